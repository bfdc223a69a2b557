// The column-value callbacks through which the evaluator reads the columns of a
// source table's current row or of a record of the query's result.
#include <cstring>

#include "engine/data_cursor.h"
#include "sql/data_query.h"
#include "sql/source_table.h"
#include "support/engine_errors.h"

namespace vellum {
namespace {

void CheckBlobCode(TEngineErrorCode code, std::string_view tableName) {
  if (code != 0) SignalEngineError(code, tableName, "", "", "");
}

void ReadNull(TExpToken* node) {
  std::memset(node->Value, 0, static_cast<std::size_t>(node->ValueCapacity));
  node->IsNull = true;
}

// The value of field FieldNo of the image, by the table's own descriptors; a BLOB is
// read whole, with one zero byte behind it.
void ReadColumn(TDataCursor& cursor, std::uint8_t* image, std::string_view tableName, TExpToken* node) {
  const auto field = static_cast<std::uint16_t>(node->FieldNo);
  bool isNull = false;
  if (node->DataType != fldBlob) {
    // Every node's value buffer holds at least a field value's 251 bytes.
    cursor.GetTableField(field, image, isNull, node->Value);
    node->IsNull = isNull;
    return;
  }
  cursor.GetTableField(field, image, isNull, nullptr);
  if (isNull) {
    node->SetSize(1);
    ReadNull(node);
    return;
  }
  CheckBlobCode(cursor.OpenBlob(field, image, kBlobRead, true, 1), tableName);
  TEngineErrorCode code = 0;
  try {
    std::int32_t length = 0;
    code = cursor.GetBlobSize(field, image, true, length);
    if (code == 0) {
      node->SetSize(length + 1);
      std::int32_t read = 0;
      code = cursor.ReadBlob(field, image, true, 0, node->Value, length, read);
      node->Value[length] = 0;
    }
  } catch (...) {
    // The failure in flight is the one reported.
    static_cast<void>(cursor.FreeBlob(field, image, 1, true));
    throw;
  }
  const TEngineErrorCode freed = cursor.FreeBlob(field, image, 1, true);
  CheckBlobCode(code != 0 ? code : freed, tableName);
  node->IsNull = false;
}

}  // namespace

void TDataQuery::SourceColumnValueCallback(void* owner, void* record, TExpToken* node) {
  TSourceTable* table = node->SourceTable;
  if (!table || !table->RecordBuffer) {
    ReadNull(node);
    return;
  }
  ReadColumn(*table->Cursor, table->RecordBuffer, table->TableName, node);
}

void TDataQuery::ResultColumnValueCallback(void* owner, void* record, TExpToken* node) {
  auto* query = static_cast<TDataQuery*>(owner);
  if (!query->ResultCursor || !record) {
    ReadNull(node);
    return;
  }
  ReadColumn(*query->ResultCursor, static_cast<std::uint8_t*>(record), query->TableName, node);
}

}  // namespace vellum
