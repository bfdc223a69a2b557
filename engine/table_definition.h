#pragma once
// The definition a new table is created from: its language, header values, field
// descriptors and index descriptors (the primary index first).
#include <cstdint>
#include <string>

#include "engine/engine_field_desc.h"
#include "engine/index_layout.h"

namespace vellum {

struct TTableDefinition {
  std::uint16_t LanguageID = 0;
  std::uint16_t SortID = 0;
  std::uint16_t UserMajorVersion = 0;
  std::uint16_t UserMinorVersion = 0;
  bool Encrypted = false;
  std::string Password;
  std::string Description;
  std::uint16_t BlobBlockSize = 0;
  std::uint16_t FieldCount = 0;
  const TEngineFieldDesc* const* Fields = nullptr;
  // Indexes holds 1 + SecondaryCount descriptors.
  std::uint8_t SecondaryCount = 0;
  const TEngineIndexDesc* const* Indexes = nullptr;
  bool AllowEmptyPrimary = false;
  bool AllowOverwrite = false;
};

}  // namespace vellum
