#pragma once
// Copies of a table definition's descriptors, which the definition checks fill in, so
// that the caller's definition stays as it was given.
#include <cstdint>
#include <vector>

#include "engine/engine_field_desc.h"
#include "engine/index_layout.h"
#include "engine/table_definition.h"

namespace vellum {

class TDefinitionCopy {
 public:
  TDefinitionCopy(const TTableDefinition& definition) : indexes_(1u + definition.SecondaryCount) {
    fields_.reserve(definition.FieldCount);
    for (std::int32_t i = 0; i < definition.FieldCount; ++i) fields_.push_back(new TEngineFieldDesc(*definition.Fields[i]));
    for (std::size_t i = 0; i < indexes_.size(); ++i) {
      if (definition.Indexes && definition.Indexes[i]) indexes_[i] = *definition.Indexes[i];
      indexPointers_.push_back(&indexes_[i]);
    }
  }
  ~TDefinitionCopy() {
    for (TEngineFieldDesc* desc : fields_) delete desc;
  }
  TDefinitionCopy(const TDefinitionCopy&) = delete;
  TDefinitionCopy& operator=(const TDefinitionCopy&) = delete;

  TEngineFieldDesc* const* Fields() { return fields_.data(); }
  TEngineIndexDesc* const* Indexes() { return indexPointers_.data(); }

 private:
  std::vector<TEngineFieldDesc*> fields_;
  std::vector<TEngineIndexDesc> indexes_;
  std::vector<TEngineIndexDesc*> indexPointers_;
};

}  // namespace vellum
