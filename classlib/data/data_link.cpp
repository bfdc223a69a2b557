/*
 * Keeps a link's view of its data set current: whether it is active and editing, and which stretch
 * of the record buffers it shows. Events arrive in DataEvent, which updates this state first and
 * then calls the virtual notifications, so an override sees the new values. While the link is
 * inactive, state changes are the one kind of event it acts on.
 */
#include "classlib/data/data_link.h"

#include <algorithm>

#include "classlib/data/data_set.h"
#include "classlib/data/data_source.h"
#include "classlib/data/database_error.h"

namespace classlib {

TDataLink::~TDataLink() {
  // The subclass is gone: leave without notifications.
  if (dataSource_) dataSource_->RemoveDataLink(this);
}

TDataSet* TDataLink::DataSet() const { return dataSource_ ? dataSource_->DataSet() : nullptr; }

void TDataLink::SetDataSource(TDataSource* source) {
  if (source == dataSource_) return;
  // The equality test comes first, so assigning the present source again is accepted even when the
  // source is fixed.
  if (dataSourceFixed_) DatabaseError("Operation not allowed in a DBCtrlGrid");
  if (dataSource_) dataSource_->RemoveDataLink(this);
  dataSource_ = source;
  if (dataSource_) dataSource_->AddDataLink(this);
  UpdateState();
}

void TDataLink::SetReadOnly(bool readOnly) {
  if (readOnly_ == readOnly) return;
  readOnly_ = readOnly;
  UpdateState();
}

int TDataLink::ActiveRecord() const {
  if (!active_ || dataSource_->State() == dsSetKey) return 0;
  // Converts from the data set's buffer index to a row of the window: active buffer 7 with
  // firstRecord_ 3 is row 4.
  return DataSet()->ActiveRecord() - firstRecord_;
}

void TDataLink::SetActiveRecord(int index) {
  if (active_) DataSet()->SetActiveRecord(index + firstRecord_);
}

int TDataLink::RecordCount() const {
  if (!active_) return 0;
  // With 12 filled buffers, firstRecord_ 3 and a window of 5, the 9 remaining records are cut to
  // 5.
  return std::clamp(DataSet()->BufferRecordCount() - firstRecord_, 0, bufferCount_);
}

void TDataLink::SetBufferCount(int count) {
  if (count < 1) count = 1;
  if (count == bufferCount_) return;
  bufferCount_ = count;
  if (!DataSet()) return;
  // The window is fitted to the new size before the data set resizes its buffers, and again
  // afterwards because the resize can change the indexes it was computed from.
  if (active_) UpdateRange();
  DataSet()->UpdateBufferCount();
  if (active_) UpdateRange();
}

bool TDataLink::Edit() {
  if (!readOnly_ && dataSource_) dataSource_->Edit();
  // This method does not set editing_ itself; the flag rises when the data source's state change
  // comes back through UpdateState.
  return editing_;
}

void TDataLink::UpdateRecord() {
  // While the control writes its value, DataEvent holds back RecordChanged, so the control is not
  // told to reload what it is just writing. The flag must also drop on an exception, or later
  // field changes would go unnoticed.
  updating_ = true;
  try {
    UpdateData();
  } catch (...) {
    updating_ = false;
    throw;
  }
  updating_ = false;
}

void TDataLink::UpdateState() {
  TDataSet* dataSet = DataSet();
  // SetActive must run before SetEditing, whose argument reads the active_ it has just set.
  SetActive(dataSource_ && dataSource_->Enabled() && dataSet && dataSet->Active());
  TDataSetState state = dataSource_ ? dataSource_->State() : dsInactive;
  SetEditing(active_ && (state == dsEdit || state == dsInsert || state == dsSetKey) && !readOnly_);
}

void TDataLink::SetActive(bool active) {
  if (active_ == active) return;
  active_ = active;
  if (active)
    UpdateRange();
  else
    firstRecord_ = 0;
  ActiveChanged();
}

void TDataLink::SetEditing(bool editing) {
  if (editing_ == editing) return;
  editing_ = editing;
  EditingChanged();
}

void TDataLink::UpdateRange() {
  TDataSet* dataSet = DataSet();
  int active = dataSet->ActiveRecord();
  // The window may start no lower than puts the active record on its last row, and no higher than
  // the active record itself. With a window of 5, 10 buffers and active record 7, the range is 3
  // to 5, so a start of 0 becomes 3.
  int lowest = std::max(active - bufferCount_ + 1, 0);
  int highest = std::min(std::max(dataSet->BufferCount() - bufferCount_, 0), active);
  firstRecord_ = std::clamp(firstRecord_, lowest, std::max(lowest, highest));
}

void TDataLink::DataEvent(TDataEvent event, std::intptr_t info) {
  if (event == deUpdateState) {
    UpdateState();
    return;
  }
  if (!active_) return;
  switch (event) {
    case deFieldChange:
    case deRecordChange:
      if (!updating_) RecordChanged(reinterpret_cast<TField*>(info));
      break;
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange: {
      // The window follows the buffers' move, then moves as little as keeps the active
      // record inside it; that second move is what the control scrolls.
      int moved = 0;
      if (dataSource_->State() != dsSetKey) {
        int active = DataSet()->ActiveRecord();
        // A scroll's info is how far the buffers moved. With firstRecord_ 2, a window of 5 and
        // info -1, the window first covers 1 to 5; an active record at 6 then gives moved = 1 and
        // a start of 2 again.
        int first = firstRecord_ + (event == deDataSetScroll ? static_cast<int>(info) : 0);
        int last = first + bufferCount_ - 1;
        if (active > last)
          moved = active - last;
        else if (active < first)
          moved = active - first;
        firstRecord_ = first + moved;
      }
      if (event == deDataSetChange)
        DataSetChanged();
      else if (event == deDataSetScroll)
        DataSetScrolled(moved);
      else
        LayoutChanged();
      break;
    }
    case deUpdateRecord:
      UpdateRecord();
      break;
    case deCheckBrowseMode:
      CheckBrowseMode();
      break;
    case deFocusControl:
      FocusControl(reinterpret_cast<TField*>(info));
      break;
    default:
      break;
  }
}

}  // namespace classlib
