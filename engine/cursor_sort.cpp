// Sorting the records of a cursor's table: the table's record sorter, on the
// conditions under which no index has to follow the records.
#include "engine/data_cursor.h"
#include "engine/data_table.h"
#include "engine/record_sorter.h"

namespace vellum {

void TDataCursor::SortRecords(const TSortRequest& request) {
  CheckExclusive();
  if (GetSecondaryIndexCount() != 0) return;
  if (!HasNoPrimaryIndex()) {
    TEngineIndexDesc primary;
    GetIndexDesc(0, primary);
    if (primary.FieldCount != 0) return;
  }
  table_->SortRecords(request);
  // Every record has a new number: the view and the position start afresh.
  RecountView();
  First();
}

}  // namespace vellum
