// The two executors of a built SELECT: row by row over the joined rows into the result
// table, which the record sorter then makes distinct, groups and orders; and the one
// row of an all-aggregate select list. Also the evaluations on the current joined row
// and on result records that the executors and the row-changing statements use.
#include <cstring>
#include <vector>

#include "engine/blob_buffer.h"
#include "engine/blob_handles.h"
#include "engine/engine_field_desc.h"
#include "engine/file_integers.h"
#include "engine/record_sorter.h"
#include "expressions/exp_token_stack.h"
#include "expressions/expression_evaluator.h"
#include "sql/data_query.h"
#include "sql/result_record.h"
#include "sql/source_table.h"
#include "support/engine_errors.h"

namespace vellum {
namespace {

// A value node of the evaluator, given back to the pool on every way out.
class TValueNode {
 public:
  // Takes over the node and gives it back in the destructor, also when an exception passes
  // through. Copying is deleted because two owners would give it back twice.
  explicit TValueNode(TExpToken* node) : node_(node) {}
  ~TValueNode() { PutExpToken(node_); }
  TValueNode(const TValueNode&) = delete;
  TValueNode& operator=(const TValueNode&) = delete;
  TExpToken* operator->() const { return node_; }

 private:
  TExpToken* node_;
};

bool IsTrue(TExpToken* value) { return value->GetValue<std::int16_t>() != 0; }

void CheckCode(TEngineErrorCode code, std::string_view tableName) {
  if (code != 0) SignalEngineError(code, tableName, "", "", "");
}

}  // namespace

// No record and no column callback are passed, so the tree has no columns to read. The returned
// node belongs to the caller, who gives it back with PutExpToken, as TValueNode does.
TExpToken* TDataQuery::EvaluateConstant(const TExpToken* tree) {
  return EvaluateExpression(tree, nullptr, this, GetLanguageID(), GetSortID(), nullptr);
}

TExpToken* TDataQuery::EvaluateOnSources(const TExpToken* tree) {
  return EvaluateExpression(tree, nullptr, this, GetLanguageID(), GetSortID(), &SourceColumnValueCallback);
}

// other goes to the evaluator in place of this query, but language and sort are still this
// query's.
TExpToken* TDataQuery::EvaluateOnResult(TDataQuery* other, std::uint8_t* record, const TExpToken* tree) {
  return EvaluateExpression(tree, record, other, GetLanguageID(), GetSortID(), &ResultColumnValueCallback);
}

bool TDataQuery::TestPostFilter() {
  TValueNode value(EvaluateOnSources(PostFilterTree));
  return IsTrue(value.operator->());
}

bool TDataQuery::TestJoinPostFilter() {
  TValueNode value(EvaluateOnSources(JoinPostFilterTree));
  return IsTrue(value.operator->());
}

bool TDataQuery::TestHaving(std::uint8_t* record) {
  TValueNode value(EvaluateOnResult(this, record, HavingTree));
  return IsTrue(value.operator->());
}

// Expects a record prepared with InitRecord, because a null source value is skipped and leaves its
// field as it was. Calculated columns are left to ComputeCalculatedColumns.
void TDataQuery::CopySourceColumns(std::uint8_t* record) {
  for (std::int32_t i = 0; i < ResultFields.Count; ++i) {
    const TResultField* item = ResultFieldAt(i);
    if (item->Calculated) continue;
    TSourceTable* source = item->SourceTable;
    bool isNull = false;
    // columnValue_ is one buffer for all columns, so each value is used before the next is read.
    source->Cursor->GetTableField(item->SourceFieldNo, source->RecordBuffer, isNull, columnValue_);
    if (isNull) continue;
    if (item->DataType != fldBlob) {
      ResultCursor->PutField(item->ResultFieldNo, record, false, columnValue_);
      continue;
    }
    // The source BLOB is opened; its field then names the open buffer, whose data is
    // the value written whole into the result's BLOB.
    TDataCursor* cursor = source->Cursor;
    const std::string& sourceName = cursor->TableName();
    CheckCode(cursor->OpenBlob(item->SourceFieldNo, source->RecordBuffer, kBlobRead, true, 1), sourceName);
    std::int32_t length = 0;
    CheckCode(cursor->GetBlobSize(item->SourceFieldNo, source->RecordBuffer, true, length), sourceName);
    // Read again because opening the BLOB changed the field, so the value read above no longer
    // serves.
    cursor->GetTableField(item->SourceFieldNo, source->RecordBuffer, isNull, columnValue_);
    // An open buffer is named by its negated handle: -3 means handle 3. Zero and positive values
    // name none, and INT32_MIN is excluded because negating it overflows.
    const std::int32_t reference = file_integers::GetI32(columnValue_);
    TBlobBuffer* buffer = reference < 0 && reference != INT32_MIN ? FindBlobHandle(-reference) : nullptr;
    if (!buffer || !cursor->IsOpenBlob(buffer)) SignalEngineError(kErrBlobCorrupt, sourceName, "", "", "");
    const std::string& resultName = ResultCursor->TableName();
    // Also done for a length of 0, where only the write is skipped; a null BLOB does not get this
    // far.
    CheckCode(ResultCursor->OpenBlob(item->ResultFieldNo, record, kBlobWrite, true, 1), resultName);
    if (length > 0)
      CheckCode(ResultCursor->WriteBlob(item->ResultFieldNo, record, true, 0, buffer->GetData(), length), resultName);
  }
}

void TDataQuery::ComputeCalculatedColumns(std::uint8_t* record) {
  for (std::int32_t i = 0; i < ResultFields.Count; ++i) {
    const TResultField* item = ResultFieldAt(i);
    if (!item->Calculated || !item->Expression) continue;
    // An aggregate's argument is computed per row; the callbacks aggregate it.
    const TExpToken* tree = item->Aggregate != akNone ? item->Expression->Left : item->Expression;
    // An aggregate without an argument has nothing to compute here and leaves its field as it was.
    if (!tree) continue;
    TValueNode value(EvaluateOnSources(tree));
    if (item->DataType != fldBlob) {
      ResultCursor->PutField(item->ResultFieldNo, record, false, value->IsNull ? nullptr : value->Value);
      continue;
    }
    if (value->IsNull) continue;
    const std::string& resultName = ResultCursor->TableName();
    CheckCode(ResultCursor->OpenBlob(item->ResultFieldNo, record, kBlobWrite, true, 1), resultName);
    if (value->Size > 0)
      CheckCode(ResultCursor->WriteBlob(item->ResultFieldNo, record, true, 0, value->Value, value->Size), resultName);
  }
}

void TDataQuery::ReleaseSourceBlobs() {
  for (std::int32_t i = 0; i < Sources.Count; ++i) {
    TSourceTable* table = SourceAt(i);
    if (table->Cursor->OpenBlobCount() == 0) continue;
    // Fields of open BLOBs name their buffers, so the offsets are put back before those buffers
    // are freed.
    table->Cursor->RestoreBlobOffsets(table->RecordBuffer, true);
    table->Cursor->FreeBlobBuffers(true);
  }
}

template <class Row>
void TDataQuery::ForEachQualifiedRow(Row row) {
  // Calls row for each joined row that passes the post filters, until row returns false, progress
  // reporting sets abort or the rows run out.
  TDataCursor* driving = FirstSource->Cursor;
  const std::int32_t drivingCount = driving->GetRecordCount();
  std::int32_t i = 0;
  bool abort = false;
  try {
    if (FirstJoinedRow()) {
      i = 1;
      std::int32_t drivingRecord = driving->GetRecordNumber();
      for (;;) {
        const std::int32_t current = driving->GetRecordNumber();
        if (current != drivingRecord) {
          // Progress counts rows of the driving table, not joined rows.
          ++i;
          drivingRecord = current;
          // With 8 driving rows, the move to the second reports 2 / 8 * 100 = 25. The division is
          // done in double, as integers would give 0, and a count of 0 is kept out of it.
          DoProgress(i, drivingCount > 0 ? static_cast<std::int32_t>(static_cast<double>(i) / drivingCount * 100) : 0,
                     abort);
          if (abort) break;
        }
        const bool qualifies =
            (!HasPostFilter || TestPostFilter()) && (!HasJoinPostFilter || TestJoinPostFilter());
        if (qualifies && !row()) break;
        // Done for rejected rows too, and before the next row is fetched, while the record buffers
        // still hold the row whose BLOBs were opened.
        if (ResultHasBlobs) ReleaseSourceBlobs();
        if (!NextJoinedRow()) break;
      }
    }
  } catch (...) {
    // An error must not leave source BLOBs open, so they are released before it travels on.
    if (ResultHasBlobs) ReleaseSourceBlobs();
    throw;
  }
  if (ResultHasBlobs) ReleaseSourceBlobs();
  // Driving rows that yield no joined row are not counted: if 7 of 10 do, i ends at 7 and this
  // call reports 10 and 100.
  if (drivingCount != i) DoProgress(drivingCount, 100, abort);
}

void TDataQuery::FillRows() {
  // One buffer serves all rows, reset by InitRecord for each. A negative MaxRowCount sets no
  // limit; with 5, the sixth qualifying row ends the loop.
  TResultRecord record(ResultCursor->GetRecordSize());
  std::int32_t inserted = 0;
  ForEachQualifiedRow([&] {
    ResultCursor->InitRecord(record.Get());
    CopySourceColumns(record.Get());
    if (HasCalculated) ComputeCalculatedColumns(record.Get());
    // The limit counts rows inserted, before DISTINCT and grouping.
    if (MaxRowCount >= 0 && inserted >= MaxRowCount) return false;
    ResultCursor->InsertRecord(record.Get(), false);
    ++inserted;
    return true;
  });
  SortResult();
}

void TDataQuery::SortResult() {
  // DISTINCT takes precedence over grouping, and an all-aggregate list is not grouped here. If
  // neither applies and no ORDER BY is left to do, nothing is sorted.
  const bool grouping = !Distinct && Grouped && !AllAggregates;
  if (!Distinct && !grouping && !(HasOrderBy && !OrderBySatisfied)) return;
  const std::uint16_t fieldCount = ResultCursor->GetFieldCount();
  std::vector<TEngineFieldDesc> descs(fieldCount);
  std::vector<const TEngineFieldDesc*> fields;
  auto sortOn = [&](std::uint16_t column, bool descending) {
    // fields points into descs, so descs must not be resized while fields has entries. run clears
    // fields, which makes the resize for ORDER BY below possible.
    TEngineFieldDesc& desc = descs[fields.size()];
    ResultCursor->GetFieldDesc(column, desc);
    desc.Descending = descending ? 1 : 0;
    fields.push_back(&desc);
  };
  auto run = [&](TSortRequest& request) {
    request.FieldCount = static_cast<std::uint16_t>(fields.size());
    request.Fields = fields.data();
    ResultCursor->SortRecords(request);
    fields.clear();
  };
  if (Distinct) {
    // Rows are duplicates when they agree in every result column, so all of them are sort fields.
    for (std::int32_t k = 0; k < ResultFields.Count; ++k) sortOn(ResultFieldAt(k)->ResultFieldNo, false);
    TSortRequest request;
    request.Distinct = true;
    run(request);
  } else if (grouping) {
    for (std::int32_t k = 0; k < GroupBy.Count; ++k) sortOn(GroupBy.At<TGroupByField>(k)->ColumnNumber, false);
    TSortRequest request;
    request.Context = this;
    request.Group = true;
    // The callbacks get this query as their context; averages and HAVING take part only when the
    // query has them.
    request.Accumulate = &GroupAccumulateCallback;
    request.Finish = HasAverage != 0;
    request.FinishGroup = &GroupAverageCallback;
    request.Having = HavingGiven != 0;
    request.HavingTest = &GroupHavingCallback;
    run(request);
  }
  // A pass of its own after the others, whose sort fields are ascending and may be different
  // columns.
  if (HasOrderBy && !OrderBySatisfied) {
    // ORDER BY may list more entries than the result has columns: 5 entries over 3 columns need 5
    // descriptors.
    descs.resize(static_cast<std::size_t>(OrderBy.Count > fieldCount ? OrderBy.Count : fieldCount));
    for (std::int32_t k = 0; k < OrderBy.Count; ++k) {
      const TOrderByField* order = OrderBy.At<TOrderByField>(k);
      sortOn(order->ColumnNumber, order->Descending != 0);
    }
    TSortRequest request;
    request.CaseInsensitive = OrderNoCase != 0;
    run(request);
  }
}

// Inserts one row even when no source row qualifies. row holds the current joined row, output the
// running aggregates, and MaxRowCount plays no part.
void TDataQuery::FillAggregateRow() {
  const std::int32_t size = ResultCursor->GetRecordSize();
  TResultRecord row(size);
  TResultRecord output(size);
  ResultCursor->BlankRecord(output.Get());
  bool accumulated = false;
  if (CountOnly) {
    // Every condition is a filter of the one table: its view's count is the answer.
    const std::int32_t count = FirstSource->Cursor->GetRecordCount();
    ResultCursor->PutField(ResultFieldAt(0)->ResultFieldNo, output.Get(), false,
                           reinterpret_cast<const std::uint8_t*>(&count));
    bool abort = false;
    DoProgress(count, 100, abort);
    accumulated = true;
  } else {
    ForEachQualifiedRow([&] {
      ResultCursor->InitRecord(row.Get());
      CopySourceColumns(row.Get());
      if (HasCalculated) ComputeCalculatedColumns(row.Get());
      GroupAccumulateCallback(this, false, row.Get(), output.Get());
      accumulated = true;
      return true;
    });
  }
  // The other aggregates stay as BlankRecord left them.
  if (!accumulated) {
    // COUNT(*) of no rows is 0 whatever else the list holds.
    const std::int32_t zero = 0;
    for (std::int32_t k = 0; k < ResultFields.Count; ++k)
      if (ResultFieldAt(k)->CountStar)
        ResultCursor->PutField(ResultFieldAt(k)->ResultFieldNo, output.Get(), false,
                               reinterpret_cast<const std::uint8_t*>(&zero));
  }
  // Averages are finished only after the last row has been accumulated, with output passed as both
  // records.
  if (HasAverage) GroupAverageCallback(this, false, output.Get(), output.Get());
  ResultCursor->InsertRecord(output.Get(), true);
}

}  // namespace vellum
