#include "components/query_data_link.h"

#include "components/vellum_query.h"

namespace vellum {

void TVellumQueryDataLink::ActiveChanged() {
  if (query_->Active()) query_->RefreshParams();
}

void TVellumQueryDataLink::RecordChanged(classlib::TField* field) {
  // A change of one field of the master (an edit in progress) is not a new record.
  if (!field && query_->Active()) query_->RefreshParams();
}

void TVellumQueryDataLink::CheckBrowseMode() {
  if (query_->Active()) query_->CheckBrowseMode();
}

}  // namespace vellum
