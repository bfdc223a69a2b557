// The plan and execution of SELECT: the live test and the plans that follow the
// binding of the select list, and the execution of live and built results. The WHERE
// decomposition, join planning, the result table and its filling are not built yet:
// the plans stop after what the source tables need, and execution raises.
#include "sql/data_query.h"
#include "sql/query_statement.h"
#include "sql/source_table.h"

namespace vellum {
namespace {

[[noreturn]] void RaiseNotBuilt() { RaiseSqlError("SELECT execution is not supported yet"); }

}  // namespace

bool TDataQuery::IsLive() const {
  if (!RequestLive || !TableName.Empty()) return false;
  if (Distinct || MultiTable || Grouped || HavingGiven) return false;
  if (HasOrderBy && !OrderByIndexed) return false;
  if (HasCalculatedBlob) return false;
  // The main query may be live only as the statement's one query; a nested one only
  // without calculated columns.
  if (this == Statement->MainQuery) return Statement->Queries.Count == 1;
  return !HasCalculated;
}

void TDataQuery::PlanLiveSelect() {
  FirstSource = Sources.Count > 0 ? SourceAt(0) : nullptr;
  // The table's own cursor is the result.
  if (FirstSource) FirstSource->Cursor->SetQueryResult(true);
}

void TDataQuery::PlanBuiltSelect() {
  AllocRecordBuffers();
  FirstSource = Sources.Count > 0 ? SourceAt(0) : nullptr;
}

void TDataQuery::ExecuteLiveSelect(TDataCursor*& cursor) { RaiseNotBuilt(); }

void TDataQuery::ExecuteBuiltSelect(TDataCursor*& cursor) { RaiseNotBuilt(); }

std::int32_t TDataQuery::FilterSubSelect(TExpToken* comparison) { RaiseNotBuilt(); }

}  // namespace vellum
