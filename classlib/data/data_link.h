#pragma once
// A data link: how a data-aware control (or a master-detail link) follows a data set
// through its data source. The link sees a window of BufferCount records of the data
// set's buffers, starting at its first record; its ActiveRecord is the data set's
// active record within that window. Subclasses override the notifications they need.
#include <cstdint>

#include "classlib/core/persistent.h"
#include "classlib/data/data_types.h"

namespace classlib {

class TDataSet;
class TDataSource;
class TField;

class TDataLink : public TPersistent {
 public:
  TDataLink() = default;
  ~TDataLink() override;

  TDataSource* DataSource() const { return dataSource_; }
  // Refused (EDatabaseError) while DataSourceFixed is set.
  void SetDataSource(TDataSource* source);
  bool DataSourceFixed() const { return dataSourceFixed_; }
  void SetDataSourceFixed(bool fixed) { dataSourceFixed_ = fixed; }
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool readOnly);
  // The data source is enabled and its data set open.
  bool Active() const { return active_; }
  // The data set is editing and the link is not read-only.
  bool Editing() const { return editing_; }
  TDataSet* DataSet() const;

  // The data set's active record within the link's window (0 .. RecordCount - 1);
  // setting it makes another of the window's records the data set's active one.
  int ActiveRecord() const;
  void SetActiveRecord(int index);
  int BufferCount() const { return bufferCount_; }
  // The data set's buffer count follows the largest that a link asks for.
  void SetBufferCount(int count);
  // The filled records in the window.
  int RecordCount() const;

  // Asks the data source to edit; true when the link is then editing.
  bool Edit();
  // Makes the control write its value (UpdateData) now.
  void UpdateRecord();

 protected:
  virtual void ActiveChanged() {}
  virtual void CheckBrowseMode() {}
  virtual void DataSetChanged() { RecordChanged(nullptr); }
  virtual void DataSetScrolled(int distance) { DataSetChanged(); }
  virtual void EditingChanged() {}
  virtual void FocusControl(TField* field) {}
  virtual void LayoutChanged() { DataSetChanged(); }
  virtual void RecordChanged(TField* field) {}
  virtual void UpdateData() {}

 private:
  friend class TDataSet;
  friend class TDataSource;

  void DataEvent(TDataEvent event, std::intptr_t info);
  void UpdateState();
  void SetActive(bool active);
  void SetEditing(bool editing);
  // Keeps the data set's active record inside the window.
  void UpdateRange();

  TDataSource* dataSource_ = nullptr;
  bool dataSourceFixed_ = false;
  bool readOnly_ = false;
  bool active_ = false;
  bool editing_ = false;
  bool updating_ = false;
  int bufferCount_ = 1;
  int firstRecord_ = 0;
};

}  // namespace classlib
