#pragma once
// The data source: the component between one data set and the data links of the
// controls that show it. It passes the data set's events on to its links while it is
// enabled, reports state and data changes through its own events, and puts the data
// set into edit mode for a control when AutoEdit allows it.
#include <cstdint>
#include <vector>

#include "classlib/core/component.h"
#include "classlib/core/event.h"
#include "classlib/data/data_types.h"

namespace classlib {

class TDataLink;
class TDataSet;
class TField;

// Sender and the field that changed (null when the record or the whole data changed).
using TDataChangeEvent = TEvent<TObject*, TField*>;

class TDataSource : public TComponent {
 public:
  explicit TDataSource(TComponent* owner);
  ~TDataSource() override;

  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  TDataSet* DataSet() const { return dataSet_; }
  // EDatabaseError "Circular datalinks are not allowed" when the data set already takes
  // its master values from this source, directly or through other data sets.
  void SetDataSet(TDataSet* dataSet);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool AutoEdit() const { return autoEdit_; }
  void SetAutoEdit(bool autoEdit) { autoEdit_ = autoEdit; }
  // The data set's state while enabled, else inactive.
  TDataSetState State() const { return state_; }

  // Puts a browsing data set into edit mode when AutoEdit is on.
  void Edit();
  // Whether dataSet takes its values from this source, directly or through a chain of
  // master data sources.
  bool IsLinkedTo(const TDataSet* dataSet) const;

  int DataLinkCount() const { return static_cast<int>(links_.size()); }

  TDataChangeEvent OnDataChange;
  TNotifyEvent OnStateChange;
  TNotifyEvent OnUpdateData;

  void Notification(TComponent* component, TOperation operation) override;

 private:
  friend class TDataSet;
  friend class TDataLink;

  void DataEvent(TDataEvent event, std::intptr_t info);
  void NotifyDataLinks(TDataEvent event, std::intptr_t info);
  void UpdateState();
  // The data set is going: forget it (if it is still this source's) without asking
  // anything of it.
  void ForgetDataSet(const TDataSet* dataSet);
  void AddDataLink(TDataLink* link);
  void RemoveDataLink(TDataLink* link);

  TDataSet* dataSet_ = nullptr;
  bool enabled_ = true;
  bool autoEdit_ = true;
  TDataSetState state_ = dsInactive;
  std::vector<TDataLink*> links_;
};

}  // namespace classlib
