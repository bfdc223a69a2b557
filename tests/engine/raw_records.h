#pragma once
// Raw record work on a shared open table, done the way a cursor does it: a change takes
// the modify lock, changes the cached record and, on a table that is not exclusive,
// writes the caches through before it returns; a read takes the reader lock, which
// reloads what another process changed. Used by the engine tests, their peer process
// and the benchmarks. The test table has the fields ID (integer) and NAME (string of
// 20), and with a BLOB the field MEMO.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data_directory.h"
#include "engine/data_table.h"
#include "engine/file_integers.h"
#include "engine/table_definition.h"
#include "support/engine_errors.h"

namespace vellum::testing {

// A definition with the storage its descriptors live in.
struct TTestDefinition {
  std::vector<std::unique_ptr<TEngineFieldDesc>> Fields;
  std::vector<const TEngineFieldDesc*> FieldList;
  TEngineIndexDesc Primary;  // without fields: records stay in insertion order
  const TEngineIndexDesc* IndexList[1] = {&Primary};
  TTableDefinition Definition;

  explicit TTestDefinition(bool withBlob) {
    struct TFieldSpec {
      const char* name;
      std::uint8_t type;
      std::uint8_t size;
    };
    std::vector<TFieldSpec> specs = {{"ID", kFieldTypeInteger, 0}, {"NAME", kFieldTypeString, 20}};
    if (withBlob) specs.push_back({"MEMO", kFieldTypeBlob, 0});
    std::uint16_t offset = TRecordHeader::kStoredSize;
    for (std::size_t i = 0; i < specs.size(); ++i) {
      auto desc = std::make_unique<TEngineFieldDesc>();
      desc->Number = static_cast<std::uint16_t>(i + 1);
      desc->SetName(specs[i].name);
      desc->DataType = specs[i].type;
      desc->Size = specs[i].size;
      SetStoredFieldSize(*desc);
      SetStoredFieldScale(*desc);
      desc->Offset = offset;
      offset = static_cast<std::uint16_t>(offset + desc->StoredSize + 1);
      FieldList.push_back(desc.get());
      Fields.push_back(std::move(desc));
    }
    Definition.FieldCount = static_cast<std::uint16_t>(Fields.size());
    Definition.Fields = FieldList.data();
    Definition.Indexes = IndexList;
    Definition.AllowEmptyPrimary = true;
  }
};

inline const TEngineFieldDesc& TestField(TDataTable& table, std::int32_t position) {
  const TEngineFieldDesc* desc = table.DataFile().FieldDesc(position);
  if (!desc) throw std::runtime_error("no such field");
  return *desc;
}

// Creates the table's files and closes it again, as a creating cursor does.
inline void CreateTestTable(TDataDirectory& directory, std::string_view name, bool withBlob, bool inMemory = false,
                            bool temporary = false) {
  TTestDefinition definition(withBlob);
  TDataTable* table = nullptr;
  std::int32_t result = directory.CreateTable(name, definition.Definition, inMemory, temporary, table);
  if (result < 0) RaiseEngineError(-result);
  CheckEngineError(directory.ReleaseTable(table, false));
}

inline TDataTable& OpenTestTable(TDataDirectory& directory, std::string_view name, bool exclusive,
                                 bool inMemory = false) {
  TDataTable* table = nullptr;
  std::int32_t result = directory.OpenTable(name, exclusive, false, inMemory, false, table);
  if (result < 0) RaiseEngineError(-result);
  return *table;
}

// Holds the modify lock for a change and writes a shared table through at its end.
class TRawChange {
 public:
  explicit TRawChange(TDataTable& table) : table_(table) { table_.ModifyLock(); }
  ~TRawChange() {
    if (!finished_) {
      try {
        table_.ModifyUnlock();
      } catch (...) {
      }
    }
  }
  TRawChange(const TRawChange&) = delete;
  TRawChange& operator=(const TRawChange&) = delete;

  void Finish() {
    finished_ = true;
    try {
      if (!table_.IsExclusive() && !table_.FilesReadOnly()) table_.WriteCache(false, true, true);
    } catch (...) {
      table_.ModifyUnlock();
      throw;
    }
    table_.ModifyUnlock();
  }

 private:
  TDataTable& table_;
  bool finished_ = false;
};

inline void PutFields(TDataTable& table, TRecord* record, std::int32_t id, std::string_view name) {
  std::uint8_t* image = record->Image();
  const TEngineFieldDesc& idField = TestField(table, 1);
  const TEngineFieldDesc& nameField = TestField(table, 2);
  image[idField.Offset] = 1;
  file_integers::PutI32(image + idField.Offset + 1, id);
  image[nameField.Offset] = 1;
  std::memset(image + nameField.Offset + 1, 0, nameField.StoredSize);
  std::memcpy(image + nameField.Offset + 1, name.data(), std::min<std::size_t>(name.size(), nameField.StoredSize - 1));
  record->SetModified(true);
}

// Appends a record; its number.
inline std::int32_t AppendRecord(TDataTable& table, std::int32_t id, std::string_view name) {
  TRawChange change(table);
  TRecord* record = nullptr;
  if (!table.TakeFreeRecord(nullptr, record)) throw std::runtime_error("no free record");
  record->Clear(true);
  PutFields(table, record, id, name);
  std::int32_t n = record->RecordNumber();
  table.ReleaseRecord(record);
  change.Finish();
  return n;
}

inline void WriteRecord(TDataTable& table, std::int32_t n, std::int32_t id, std::string_view name) {
  TRawChange change(table);
  TRecord* record = nullptr;
  if (!table.GetRecord(nullptr, n, false, false, 1, record)) throw std::runtime_error("no record");
  PutFields(table, record, id, name);
  table.ReleaseRecord(record);
  change.Finish();
}

// Appends a BLOB block of the text; its offset.
inline std::int32_t AppendBlobBlock(TDataTable& table, std::string_view text) {
  TRawChange change(table);
  TBlock* block = nullptr;
  if (!table.TakeFreeBlock(nullptr, block)) throw std::runtime_error("no free block");
  block->SetBlobId(table.NextBlobId());
  block->SetTotalLength(static_cast<std::int32_t>(text.size()));
  block->WriteData(0, static_cast<std::int32_t>(text.size()), reinterpret_cast<const std::uint8_t*>(text.data()));
  std::int32_t offset = block->Offset();
  table.ReleaseBlock(block);
  change.Finish();
  return offset;
}

struct TRawRecord {
  std::int32_t Id = 0;
  std::string Name;
  bool operator==(const TRawRecord&) const = default;
};

// Reads record n under the reader lock, which first takes in what others wrote.
inline TRawRecord ReadRecord(TDataTable& table, std::int32_t n) {
  table.ReadLock();
  TRawRecord result;
  try {
    TRecord* record = nullptr;
    if (!table.GetRecord(nullptr, n, false, false, 1, record)) throw std::runtime_error("no record");
    const std::uint8_t* image = record->Image();
    const TEngineFieldDesc& idField = TestField(table, 1);
    const TEngineFieldDesc& nameField = TestField(table, 2);
    result.Id = file_integers::GetI32(image + idField.Offset + 1);
    result.Name = reinterpret_cast<const char*>(image + nameField.Offset + 1);
    table.ReleaseRecord(record);
  } catch (...) {
    table.ReadUnlock();
    throw;
  }
  table.ReadUnlock();
  return result;
}

// The physical record count as a reader sees it after taking in others' writes.
inline std::int32_t ReadRecordCount(TDataTable& table) {
  table.ReadLock();
  std::int32_t count = table.PhysicalRecordCount();
  table.ReadUnlock();
  return count;
}

}  // namespace vellum::testing
