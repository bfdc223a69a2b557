#pragma once
// Stand-ins for the shared table and the cursor that the table files call up into, and
// helpers that build small tables, for the data and BLOB file tests.
#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine_field_desc.h"
#include "engine/table_links.h"

namespace vellum::testing {

class TFakeTable : public TTableLink {
 public:
  std::string Name = "TEST.DAT";
  bool TransactionLock = false;
  bool Modified = false;
  bool Encrypted = false;
  bool PrimaryIndex = true;
  bool Force = false;
  bool Strict = false;
  int MarkModifiedCalls = 0;

  std::string TableName() const override { return Name; }
  bool HoldsTransactionLock() const override { return TransactionLock; }
  bool IsModified() const override { return Modified; }
  void MarkModified() override {
    Modified = true;
    ++MarkModifiedCalls;
  }
  bool IsEncrypted() const override { return Encrypted; }
  bool HasPrimaryIndex() const override { return PrimaryIndex; }
  bool ForceBufferFlush() const override { return Force; }
  bool StrictChangeDetection() const override { return Strict; }

  // Integer texts must be digits; everything else passes.
  bool IsValidValueText(std::string_view text, std::uint8_t dataType) const override {
    if (dataType != kFieldTypeInteger) return true;
    for (char c : text)
      if (c < '0' || c > '9') return false;
    return true;
  }
};

class TFakeCursor : public TCursorLink {
 public:
  bool Changed = false;
  int CheckChangedCalls = 0;
  std::int32_t RunLength = 1;

  bool CheckChanged() override {
    ++CheckChangedCalls;
    return Changed;
  }
  std::int32_t ReadAheadCount(std::int32_t count, std::int32_t) override { return std::min(count, RunLength); }
};

// A field descriptor laid out as the table definition would: stored size and offset.
inline TEngineFieldDesc MakeField(std::uint16_t number, std::string_view name, std::uint8_t type, std::uint8_t size,
                                  std::uint16_t offset, std::uint8_t subType = 0) {
  TEngineFieldDesc desc;
  desc.Number = number;
  desc.SetName(name);
  desc.DataType = type;
  desc.SubType = subType;
  desc.Size = size;
  SetStoredFieldSize(desc);
  SetStoredFieldScale(desc);
  desc.Offset = offset;
  return desc;
}

// Lays out fields one after another from offset 9 (auto-increment fields at 5).
inline std::vector<TEngineFieldDesc> LayOut(std::vector<TEngineFieldDesc> fields) {
  std::uint16_t offset = 9;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    fields[i].Number = static_cast<std::uint16_t>(i + 1);
    if (fields[i].IsAutoIncrement()) {
      fields[i].Offset = 5;
    } else {
      fields[i].Offset = offset;
      offset = static_cast<std::uint16_t>(offset + fields[i].StoredSize + 1);
    }
  }
  return fields;
}

// A test-case name from a description: letters and digits, the rest as '_'.
inline std::string CaseName(const char* what) {
  std::string name(what);
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

inline std::vector<const TEngineFieldDesc*> Pointers(const std::vector<TEngineFieldDesc>& fields) {
  std::vector<const TEngineFieldDesc*> pointers;
  for (const TEngineFieldDesc& field : fields) pointers.push_back(&field);
  return pointers;
}

}  // namespace vellum::testing
