#pragma once
// What field and index definitions have in common: an owned list of named items of one
// data set, with an updated flag (the items match the data set's cursor) and a change
// notification. Changes that the data set makes itself while it reads the definitions
// from its cursor run inside BeginInternalUpdate/EndInternalUpdate and notify nobody;
// any other change marks the list not updated and tells the data set (DefChanged).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/core/errors.h"
#include "classlib/core/persistent.h"
#include "classlib/core/string_utils.h"

namespace classlib {

class TDataSet;

// Tells the data set of a change in one of its definition lists (data_set.cpp).
void NotifyDefChanged(TDataSet* dataSet, TObject* defs);

template <class TItem>
class TDefCollection : public TPersistent {
 public:
  explicit TDefCollection(TDataSet* dataSet) : dataSet_(dataSet) {}

  TDataSet* DataSet() const { return dataSet_; }
  int Count() const { return static_cast<int>(items_.size()); }
  // EListError for an index outside the list.
  TItem* Items(int index) const {
    if (index < 0 || index >= Count()) RaiseListIndexError(index);
    return items_[static_cast<std::size_t>(index)].get();
  }
  // The index of the first item of that name (without regard to case), or -1.
  int IndexOf(std::string_view name) const {
    for (int i = 0; i < Count(); ++i)
      if (AnsiSameText(items_[static_cast<std::size_t>(i)]->Name(), name)) return i;
    return -1;
  }
  void Clear() {
    if (items_.empty()) return;
    items_.clear();
    Changed();
  }
  void Delete(int index) {
    Items(index);
    items_.erase(items_.begin() + index);
    Changed();
  }

  bool Updated() const { return updated_; }
  void SetUpdated(bool updated) { updated_ = updated; }

  void BeginInternalUpdate() { ++internalUpdates_; }
  void EndInternalUpdate() { --internalUpdates_; }

  // Called by every change of the list or of one of its items.
  void Changed() {
    if (internalUpdates_ > 0) return;
    updated_ = false;
    NotifyDefChanged(dataSet_, this);
  }

 protected:
  TItem* AddItem(std::unique_ptr<TItem> item) {
    items_.push_back(std::move(item));
    Changed();
    return items_.back().get();
  }

 private:
  TDataSet* dataSet_;
  std::vector<std::unique_ptr<TItem>> items_;
  bool updated_ = false;
  int internalUpdates_ = 0;
};

}  // namespace classlib
