/*
 * Resolves the master field names to fields and turns the link's notifications into the table's
 * two handlers, passing them on only while the table is open.
 */
#include "components/master_data_link.h"

#include "classlib/data/data_set.h"
#include "classlib/data/data_source.h"
#include "components/vellum_table.h"

namespace vellum {

using namespace classlib;

void TVellumMasterDataLink::SetFieldNames(const std::string& names) {
  if (names == fieldNames_) return;
  fieldNames_ = names;
  ActiveChanged();
}

void TVellumMasterDataLink::ActiveChanged() {
  fields_.Clear();
  if (Active()) {
    try {
      DataSet()->GetFieldList(fields_, fieldNames_);
    } catch (...) {
      // An unknown name leaves no half-filled list behind.
      fields_.Clear();
      throw;
    }
  }
  if (!table_->Active() || table_->ComponentState().Contains(csDestroying)) return;
  if (Active() && fields_.Count() > 0) {
    if (OnMasterChange) OnMasterChange();
  } else if (OnMasterDisable) {
    OnMasterDisable();
  }
}

void TVellumMasterDataLink::RecordChanged(TField* field) {
  if (DataSource()->State() == dsSetKey || !table_->Active() || fields_.Count() == 0) return;
  // A null field stands for the whole record; a change to a field outside the list does not affect
  // the range.
  if (field && fields_.IndexOf(field) < 0) return;
  if (OnMasterChange) OnMasterChange();
}

void TVellumMasterDataLink::CheckBrowseMode() {
  if (table_->Active()) table_->CheckBrowseMode();
}

}  // namespace vellum
