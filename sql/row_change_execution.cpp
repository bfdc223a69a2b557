// The execution of the row-changing statements: INSERT ... VALUES adds one row;
// INSERT ... SELECT, UPDATE and DELETE walk many rows inside a transaction of the
// target's directory, their own (committed every commit interval and rolled back to
// the last commit on failure) unless the caller already has one open.
#include <algorithm>
#include <cstring>
#include <string>

#include "engine/data_cursor.h"
#include "engine/data_directory.h"
#include "expressions/expression_tree.h"
#include "expressions/value_conversions.h"
#include "sql/data_query.h"
#include "sql/query_statement.h"
#include "sql/result_record.h"
#include "sql/source_table.h"
#include "support/engine_errors.h"
#include "support/format_settings_lock.h"

namespace vellum {
namespace {

// Trunc(row / rows × 100); 0 when there are no rows to go through.
std::int32_t ProgressPercent(std::int32_t row, std::int32_t rows) {
  return rows > 0 ? static_cast<std::int32_t>(static_cast<double>(row) / rows * 100) : 0;
}

// The bytes of a value that a BLOB field stores: a text (a string or a memo) up to its
// terminator, a value read from a BLOB column without the zero byte the read puts
// behind it, any other value (a BLOB parameter) whole.
std::int32_t BlobValueLength(const TExpToken& result, const TExpToken& expression) {
  if (result.DataType == fldString || result.SubType == fldstMemo || result.SubType == fldstFmtMemo) {
    const auto* end = static_cast<const std::uint8_t*>(std::memchr(result.Value, 0, static_cast<std::size_t>(result.Size)));
    return end ? static_cast<std::int32_t>(end - result.Value) : result.Size;
  }
  if (expression.Kind == etColumn) return result.Size > 0 ? result.Size - 1 : 0;
  return result.Size;
}

void CheckCode(TEngineErrorCode code, std::string_view tableName) {
  if (code != 0) SignalEngineError(code, tableName, "", "", "");
}

// The transaction of one row-walking execution. Without a transaction of the caller
// the statement starts its own (a failure to start, such as 10249 while another
// process holds a transaction, passes to the caller before anything is written),
// commits it every CommitInterval rows keeping it open, and rolls back what follows
// the last commit when the execution fails; RowsAffected then counts the committed
// rows. In the caller's transaction nothing is rolled back, RowsAffected counts the
// rows changed, and only a written COMMIT INTERVAL commits.
class TRowChangeTransaction {
 public:
  explicit TRowChangeTransaction(TDataQuery& query)
      : query_(query), directory_(query.FirstSource->Directory), own_(!directory_->InTransaction()) {
    if (!own_) return;
    if (!query.CommitIntervalGiven) {
      const std::int32_t recordSize = std::max<std::int32_t>(query.FirstSource->Cursor->GetRecordSize(), 1);
      query.CommitInterval = std::min(262140 / recordSize, 8191);
    }
    directory_->StartTransaction();
    open_ = true;
  }
  ~TRowChangeTransaction() {
    if (!open_) return;
    try {
      directory_->Rollback();
    } catch (...) {
      // Only reached while the statement's own failure unwinds: that one is reported.
    }
  }
  TRowChangeTransaction(const TRowChangeTransaction&) = delete;
  TRowChangeTransaction& operator=(const TRowChangeTransaction&) = delete;

  // After the n-th changed row.
  void RowChanged(std::int32_t n) {
    if (!own_) query_.RowsAffected = n;
    if ((own_ || query_.CommitIntervalGiven) && n % query_.CommitInterval == 0) {
      directory_->Commit(false);
      query_.FirstSource->Cursor->SnapshotChangeCounters();
      query_.RowsAffected = n;
    }
  }
  void Finish(std::int32_t n) {
    if (own_) {
      directory_->Commit(true);
      open_ = false;
    }
    query_.RowsAffected = n;
  }

 private:
  TDataQuery& query_;
  TDataDirectory* directory_;
  bool own_;
  bool open_ = false;
};

}  // namespace

void TDataQuery::StoreUpdateValue(const TUpdateField& field, const TUpdateValue& value, TExpToken* result) {
  TDataCursor* cursor = FirstSource->Cursor;
  std::uint8_t* record = FirstSource->RecordBuffer;
  if (result->IsNull) {
    cursor->PutField(field.FieldNo, record, false, nullptr);
    return;
  }
  if (field.DataType == fldBlob) {
    const std::string& name = cursor->TableName();
    CheckCode(cursor->OpenBlob(field.FieldNo, record, kBlobWrite, true, 1), name);
    if (Kind == skUpdate) CheckCode(cursor->TruncateBlob(field.FieldNo, record, true, 0), name);
    const std::int32_t length = BlobValueLength(*result, *value.Expression);
    if (length > 0) CheckCode(cursor->WriteBlob(field.FieldNo, record, true, 0, result->Value, length), name);
    return;
  }
  std::int32_t size = result->Size;
  if (result->DataType != field.DataType) {
    result->ResizeValue(kConversionBufferSize);
    bool converted;
    {
      // Texts of numbers, dates and times read in the session's language.
      TFormatSettingsScope formats(GetLanguageID(), GetSortID());
      converted = ConvertFieldValue(result->DataType, static_cast<std::uint8_t>(std::min(result->Size, 255)),
                                    result->Scale, result->Value, field.DataType, field.Size, field.Scale);
    }
    if (!converted)
      RaiseSqlError("Type mismatch between column " + field.ColumnName.Str() + " and constant value " +
                    value.Text.Str() + (Kind == skUpdate ? " in UPDATE statement" : " in INSERT statement"));
    size = field.Size;
  }
  // Never more than the value holds nor more than the field takes.
  std::memset(columnValue_, 0, kFieldValueSize);
  std::memcpy(columnValue_, result->Value, static_cast<std::size_t>(std::clamp<std::int32_t>(
                                               std::min<std::int32_t>(size, field.Size), 0, kFieldValueSize)));
  cursor->PutField(field.FieldNo, record, false, columnValue_);
}

void TDataQuery::ExecuteInsertValues() {
  TDataCursor* cursor = FirstSource->Cursor;
  std::uint8_t* record = FirstSource->RecordBuffer;
  cursor->SetNoAutoInc(NoAutoInc != 0);
  RowsAffected = 0;
  cursor->InitRecord(record);
  try {
    for (std::int32_t i = 0; i < UpdateFields.Count; ++i) {
      TExpTreeHolder result(EvaluateConstant(UpdateValueAt(i)->Expression));
      StoreUpdateValue(*UpdateFieldAt(i), *UpdateValueAt(i), result.Get());
    }
    cursor->InsertRecord(record, false);
  } catch (...) {
    // The BLOBs written for the record that was not inserted go with it.
    cursor->FreeBlobBuffers(true);
    throw;
  }
  RowsAffected = 1;
}

void TDataQuery::ExecuteInsertSelect() {
  TDataQuery* select = Statement->QueryAt(1);
  TDataCursor* source = select->ResultCursor;
  TDataCursor* cursor = FirstSource->Cursor;
  std::uint8_t* record = FirstSource->RecordBuffer;
  TResultRecord row(source->GetRecordSize());
  cursor->SetNoAutoInc(NoAutoInc != 0);
  RowsAffected = 0;
  TRowChangeTransaction transaction(*this);
  const std::int32_t total = source->GetRecordCount();
  std::int32_t i = 0;
  std::int32_t changed = 0;
  bool abort = false;
  source->First();
  try {
    while (source->GetNextRecord(row.Get()) == kErrNone) {
      ++i;
      DoProgress(i, ProgressPercent(i, total), abort);
      if (abort) break;
      cursor->InitRecord(record);
      for (std::int32_t k = 0; k < UpdateFields.Count; ++k) {
        TExpTreeHolder result(EvaluateOnResult(select, row.Get(), UpdateValueAt(k)->Expression));
        StoreUpdateValue(*UpdateFieldAt(k), *UpdateValueAt(k), result.Get());
      }
      cursor->InsertRecord(record, false);
      transaction.RowChanged(++changed);
    }
  } catch (...) {
    cursor->FreeBlobBuffers(true);
    throw;
  }
  transaction.Finish(changed);
  if (i != total) DoProgress(total, 100, abort);
}

void TDataQuery::ExecuteUpdate() { ChangeRows(true); }

void TDataQuery::ExecuteDelete() { ChangeRows(false); }

void TDataQuery::ChangeRows(bool update) {
  TDataCursor* cursor = FirstSource->Cursor;
  std::uint8_t* record = FirstSource->RecordBuffer;
  if (update) cursor->SetNoAutoInc(NoAutoInc != 0);
  RowsAffected = 0;
  // First, so that the view is made under the transaction's lock.
  TRowChangeTransaction transaction(*this);
  // Physical order: a changed key or indexed field never moves a row ahead of the
  // walk, so each row of the view is changed once. Filters follow the change.
  cursor->SwitchIndex(kPhysicalOrder);
  if (HasConditions) {
    ApplyWhere(1);
    if (ShouldReplan()) Replan();
    ApplyWhere(0);
  }
  const std::int32_t total = cursor->GetRecordCount();
  std::int32_t i = 0;
  std::int32_t changed = 0;
  bool abort = false;
  for (bool more = FirstJoinedRow(); more; more = NextJoinedRow()) {
    ++i;
    DoProgress(i, ProgressPercent(i, total), abort);
    if (abort) break;
    if ((HasPostFilter && !TestPostFilter()) || (HasJoinPostFilter && !TestJoinPostFilter())) continue;
    if (!update) {
      cursor->DeleteRecord(record, false);
      transaction.RowChanged(++changed);
      continue;
    }
    const std::int32_t recordNumber = cursor->GetCurrentRecordNo();
    cursor->LockRecord(recordNumber);
    try {
      // Each value sees the columns assigned before it.
      for (std::int32_t k = 0; k < UpdateFields.Count; ++k) {
        TExpTreeHolder result(EvaluateOnSources(UpdateValueAt(k)->Expression));
        StoreUpdateValue(*UpdateFieldAt(k), *UpdateValueAt(k), result.Get());
      }
      cursor->ModifyRecord(record, false, false);
    } catch (...) {
      cursor->FreeBlobBuffers(true);
      try {
        cursor->UnlockRecord(recordNumber);
      } catch (...) {
        // The failure of the change is the one to report.
      }
      throw;
    }
    cursor->UnlockRecord(recordNumber);
    transaction.RowChanged(++changed);
  }
  transaction.Finish(changed);
  if (i != total) DoProgress(total, 100, abort);
}

}  // namespace vellum
