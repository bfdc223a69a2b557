// The plan and execution of SELECT: the live test, the plans that follow the binding
// of the select list, and the execution of live and built results.
#include "sql/data_query.h"
#include "sql/query_statement.h"
#include "sql/source_table.h"

namespace vellum {

bool TDataQuery::IsLive() const {
  if (!RequestLive || !TableName.Empty()) return false;
  if (Distinct || MultiTable || Grouped || HavingGiven) return false;
  if (HasOrderBy && !OrderByIndexed) return false;
  if (HasCalculatedBlob) return false;
  // The cursor's field list keeps a table field's place only up to the table's field
  // count: a plain column beyond it (SELECT a, b, a) is read through a built result.
  if (Sources.Count > 0) {
    const std::uint16_t tableFields = SourceAt(0)->Cursor->GetFieldCount();
    for (std::int32_t i = 0; i < ResultFields.Count; ++i) {
      const TResultField* item = ResultFieldAt(i);
      if (!item->Calculated && item->ResultFieldNo > tableFields) return false;
    }
  }
  // The main query may be live only as the statement's one query; a nested one only
  // without calculated columns.
  const TDataQuery* main = Statement->MainQuery;
  if (this == main) return Statement->Queries.Count == 1;
  // A nested SELECT on the table that its INSERT, UPDATE or DELETE changes is built, so
  // that it never sees the statement's own changes.
  const bool changes = main->Kind == skInsert || main->Kind == skUpdate || main->Kind == skDelete;
  if (changes && main->Sources.Count > 0 && Sources.Count > 0 && SourceAt(0)->SameTableAs(*main->SourceAt(0)))
    return false;
  return !HasCalculated;
}

void TDataQuery::PlanLiveSelect() {
  if (HasConditions) PlanWhere();
  OrderSources();
  // The table's own cursor is the result.
  FirstSource->Cursor->SetQueryResult(true);
  DefineLiveFields();
}

void TDataQuery::PlanBuiltSelect() {
  AllocRecordBuffers();
  MakePlaceholderJoins();
  if (HasConditions) PlanWhere();
  OrderSources();
  RemoveRedundantJoins();
  CreateResultCursor(true);
  CreateResultTable();
}

void TDataQuery::ExecuteLiveSelect(TDataCursor*& cursor) {
  TDataCursor* source = FirstSource->Cursor;
  source->SwitchIndex(LiveIndex);
  if (HasConditions) ApplyWhere(0);
  RowsAffected = source->GetRecordCount();
  ResultCursor = source;
  cursor = source;
}

void TDataQuery::ExecuteBuiltSelect(TDataCursor*& cursor) {
  ResultCursor->DropFilter(nullptr);
  SubSelectFilterHandle = nullptr;
  ResultCursor->EmptyTable();
  if (HasConditions) ApplyWhere(1);
  if (ShouldReplan()) Replan();
  if (HasConditions) ApplyWhere(0);
  // The target filters are in place: the joins that can hold their targets' rows in
  // memory read them now.
  if (TJoinMatches::Enabled)
    for (std::int32_t i = 0; i < Sources.Count; ++i)
      for (std::int32_t j = 0; j < SourceAt(i)->Joins.Count; ++j) SourceAt(i)->JoinAt(j)->LoadMatches();
  if (Grouped && AllAggregates)
    FillAggregateRow();
  else
    FillRows();
  ResultCursor->First();
  ResultCursor->Refresh();
  RowsAffected = ResultCursor->GetRecordCount();
  cursor = ResultCursor;
}

}  // namespace vellum
