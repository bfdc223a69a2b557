/*
 * Ties one data set to a list of data links and keeps a cached state for them. Events enter
 * through DataEvent, which passes them to the links first and then fires the matching event of the
 * source. A state event goes to UpdateState instead, which compares the data set's state with the
 * cached one and reports real changes only. Changing the data set or the enabled flag ends there
 * too. Data set and links are plain pointers, so the code unhooks them when one side goes.
 */
#include "classlib/data/data_source.h"

#include "classlib/core/property_table.h"
#include "classlib/data/data_link.h"
#include "classlib/data/data_set.h"
#include "classlib/data/database_error.h"

namespace classlib {

const TClassInfo& TDataSource::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TDataSource, TComponent>(
      "TDataSource", {Property("AutoEdit", &TDataSource::AutoEdit, &TDataSource::SetAutoEdit).Default(true),
                      Property("DataSet", &TDataSource::dataSet_, &TDataSource::SetDataSet),
                      Property("Enabled", &TDataSource::Enabled, &TDataSource::SetEnabled).Default(true),
                      Property("OnStateChange", &TDataSource::OnStateChange),
                      Property("OnDataChange", &TDataSource::OnDataChange),
                      Property("OnUpdateData", &TDataSource::OnUpdateData)});
  return info;
}

TDataSource::TDataSource(TComponent* owner) : TComponent(owner) {}

TDataSource::~TDataSource() {
  // Cleared first, so that the UpdateState inside SetDataSet finds neither handler to call.
  OnStateChange = nullptr;
  OnDataChange = nullptr;
  SetDataSet(nullptr);
  while (!links_.empty()) {
    TDataLink* link = links_.back();
    // Taking the link off the list is what ends the loop. Its pointer back is cleared before its
    // UpdateState, so the link then sees no source.
    RemoveDataLink(link);
    link->dataSource_ = nullptr;
    link->UpdateState();
  }
}

void TDataSource::SetDataSet(TDataSet* dataSet) {
  if (dataSet == dataSet_) return;
  // Checked before anything changes: when this throws, the old data set is still connected.
  if (IsLinkedTo(dataSet)) DatabaseError(db_messages::kCircularDataLink, this);
  if (dataSet_) {
    dataSet_->RemoveDataSource(this);
    dataSet_->RemoveFreeNotification(this);
  }
  dataSet_ = dataSet;
  if (dataSet_) {
    dataSet_->FreeNotification(this);
    dataSet_->AddDataSource(this);
  }
  UpdateState();
}

void TDataSource::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  UpdateState();
}

void TDataSource::Edit() {
  if (autoEdit_ && state_ == dsBrowse && dataSet_) dataSet_->Edit();
}

bool TDataSource::IsLinkedTo(const TDataSet* dataSet) const {
  // A chain of master sources that ended in a loop elsewhere stops after this many.
  for (int guard = 0; dataSet && guard < 1000; ++guard) {
    TDataSource* master = dataSet->GetDataSource();
    if (!master) return false;
    if (master == this) return true;
    dataSet = master->DataSet();
  }
  return false;
}

void TDataSource::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove && component == dataSet_) ForgetDataSet(dataSet_);
}

void TDataSource::ForgetDataSet(const TDataSet* dataSet) {
  // A call for a data set that has since been replaced changes nothing.
  if (dataSet != dataSet_ || !dataSet_) return;
  dataSet_ = nullptr;
  UpdateState();
}

void TDataSource::DataEvent(TDataEvent event, std::intptr_t info) {
  // Handled before the inactive check below, because this event is what can bring an inactive
  // source back to life.
  if (event == deUpdateState) {
    UpdateState();
    return;
  }
  if (state_ == dsInactive) return;
  NotifyDataLinks(event, info);
  switch (event) {
    case deFieldChange:
      OnDataChange(this, reinterpret_cast<TField*>(info));
      break;
    case deRecordChange:
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange:
      OnDataChange(this, nullptr);
      break;
    case deUpdateRecord:
      OnUpdateData(this);
      break;
    default:
      break;
  }
}

void TDataSource::NotifyDataLinks(TDataEvent event, std::intptr_t info) {
  // Runs over a copy, so a link that adds or removes links while handling the event does not upset
  // the loop.
  for (TDataLink* link : std::vector<TDataLink*>(links_)) link->DataEvent(event, info);
}

void TDataSource::UpdateState() {
  TDataSetState state = enabled_ && dataSet_ ? dataSet_->State() : dsInactive;
  if (state == state_) return;
  TDataSetState prior = state_;
  // Stored before anyone is told, so a nested call finds the state unchanged and returns.
  state_ = state;
  NotifyDataLinks(deUpdateState, 0);
  if (ComponentState().Contains(csDestroying)) return;
  OnStateChange(this);
  // Going from dsInactive to dsBrowse fires both events; from dsBrowse to dsEdit only
  // OnStateChange.
  if (prior == dsInactive) OnDataChange(this, nullptr);
}

void TDataSource::AddDataLink(TDataLink* link) {
  links_.push_back(link);
  if (dataSet_) dataSet_->UpdateBufferCount();
}

void TDataSource::RemoveDataLink(TDataLink* link) {
  std::erase(links_, link);
  if (dataSet_) dataSet_->UpdateBufferCount();
}

}  // namespace classlib
