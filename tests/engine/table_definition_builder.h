#pragma once
// Builds table definitions for the cursor tests: fields and indexes added one by one,
// held until the builder goes, and handed out as a TTableDefinition or as the arrays
// the definition checks take.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine_field_desc.h"
#include "engine/index_layout.h"
#include "engine/table_definition.h"

namespace vellum::testing {

class TTableBuilder {
 public:
  // Returns the field's number (its position).
  std::uint16_t Field(const std::string& name, std::uint8_t type, std::uint8_t size = 0, std::uint8_t subType = 0) {
    auto desc = std::make_unique<TEngineFieldDesc>();
    desc->Number = static_cast<std::uint16_t>(fields_.size() + 1);
    desc->SetName(name);
    desc->DataType = type;
    desc->SubType = subType;
    desc->Size = size;
    fields_.push_back(std::move(desc));
    return fields_.back()->Number;
  }
  TEngineFieldDesc& FieldAt(std::uint16_t number) { return *fields_[number - 1]; }

  // The primary index's key fields (none: records stay in insertion order).
  TEngineIndexDesc& Primary(std::vector<std::uint16_t> fields = {}) {
    SetFields(primary_, fields);
    primary_.Unique = 1;
    return primary_;
  }
  TEngineIndexDesc& Secondary(const std::string& name, std::vector<std::uint16_t> fields, bool unique = false) {
    auto desc = std::make_unique<TEngineIndexDesc>();
    desc->SetName(name);
    SetFields(*desc, fields);
    desc->Unique = unique ? 1 : 0;
    secondaries_.push_back(std::move(desc));
    return *secondaries_.back();
  }
  std::int32_t SecondaryCount() const { return static_cast<std::int32_t>(secondaries_.size()); }

  // Arrays for the checks, which fill the descriptors in.
  TEngineFieldDesc* const* Fields() {
    fieldList_.clear();
    for (auto& f : fields_) fieldList_.push_back(f.get());
    return fieldList_.data();
  }
  TEngineIndexDesc* const* Indexes() {
    indexList_.assign(1, &primary_);
    for (auto& s : secondaries_) indexList_.push_back(s.get());
    return indexList_.data();
  }
  std::int32_t FieldCount() const { return static_cast<std::int32_t>(fields_.size()); }

  const TTableDefinition& Definition() {
    Fields();
    Indexes();
    constFields_.assign(fieldList_.begin(), fieldList_.end());
    constIndexes_.assign(indexList_.begin(), indexList_.end());
    definition_.FieldCount = static_cast<std::uint16_t>(fields_.size());
    definition_.Fields = constFields_.data();
    definition_.SecondaryCount = static_cast<std::uint8_t>(secondaries_.size());
    definition_.Indexes = constIndexes_.data();
    return definition_;
  }
  // Header values and flags of the definition handed out.
  TTableDefinition& Header() { return definition_; }

 private:
  static void SetFields(TEngineIndexDesc& desc, const std::vector<std::uint16_t>& fields) {
    for (std::size_t i = 0; i < fields.size() && i < kMaxIndexFields; ++i) desc.FieldNumbers[i] = fields[i];
    desc.FieldCount = static_cast<std::uint8_t>(fields.size());
  }

  std::vector<std::unique_ptr<TEngineFieldDesc>> fields_;
  TEngineIndexDesc primary_;
  std::vector<std::unique_ptr<TEngineIndexDesc>> secondaries_;
  std::vector<TEngineFieldDesc*> fieldList_;
  std::vector<TEngineIndexDesc*> indexList_;
  std::vector<const TEngineFieldDesc*> constFields_;
  std::vector<const TEngineIndexDesc*> constIndexes_;
  TTableDefinition definition_ = MakeDefaultHeader();

  static TTableDefinition MakeDefaultHeader() {
    TTableDefinition d;
    d.BlobBlockSize = 512;
    return d;
  }
};

}  // namespace vellum::testing
