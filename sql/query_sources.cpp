// The source tables of a query: opening them, their record buffers, the reset of their
// filters before each execution, the walk over joined rows and the correlation names.
#include "classlib/core/string_utils.h"
#include "sql/data_query.h"
#include "sql/source_table.h"

namespace vellum {

void TDataQuery::OpenSources() {
  for (std::int32_t i = 0; i < Sources.Count; ++i) {
    TSourceTable* table = SourceAt(i);
    table->Position = static_cast<std::uint16_t>(i + 1);
    table->Open(PasswordData, PasswordCallback, RequestLive != 0);
    if (i > 0) continue;
    // The result table takes the first table's language unless the statement names one.
    if (!LanguageGiven) LanguageID = table->Cursor->GetLanguageId();
    if (!SortGiven) SortID = table->Cursor->GetSortId();
  }
}

void TDataQuery::AllocRecordBuffers() {
  for (std::int32_t i = 0; i < Sources.Count; ++i) SourceAt(i)->AllocRecordBuffer();
}

void TDataQuery::RefreshSources() {
  for (std::int32_t i = 0; i < Sources.Count; ++i) SourceAt(i)->Cursor->Refresh();
}

void TDataQuery::ResetSourceFilters() {
  for (std::int32_t i = 0; i < Sources.Count; ++i) {
    TSourceTable* table = SourceAt(i);
    // A cursor without filters has nothing to drop; the drop would still re-position
    // it, a cost each execution of a one-row INSERT would pay.
    if (table->Cursor && table->Cursor->FilterCount() > 0) table->Cursor->DropFilter(nullptr);
  }
  // Every filter is gone with its cursor's drop, so the handles only need clearing.
  for (std::int32_t i = 0; i < Sources.Count; ++i) {
    TSourceTable* table = SourceAt(i);
    for (std::int32_t j = 0; j < table->Joins.Count; ++j) {
      table->JoinAt(j)->Filter = nullptr;
      table->JoinAt(j)->NullRow = false;
      table->JoinAt(j)->DropMatches();
    }
  }
  SubSelectFilterHandle = nullptr;
}

bool TDataQuery::FirstJoinedRow() { return Sources.Count > 0 && SourceAt(0)->FirstJoinedRow(); }

bool TDataQuery::NextJoinedRow() { return Sources.Count > 0 && SourceAt(0)->NextJoinedRow(); }

void TDataQuery::CheckCorrelationName(std::string_view name, const TSourceTable* table) const {
  for (std::int32_t i = 0; i < Sources.Count; ++i) {
    const TSourceTable* other = SourceAt(i);
    if (other != table && classlib::AnsiSameText(other->CorrelationName, name))
      RaiseSqlError("Duplicate table correlation name '" + std::string(name) + "'" + " found in source tables");
  }
}

}  // namespace vellum
