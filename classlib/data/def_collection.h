#pragma once
// What field and index definitions have in common: a collection of named items of one
// data set (stored in form files as a collection), with an updated flag (the items
// match the data set's cursor) and a change notification. Changes that the data set
// makes itself while it reads the definitions from its cursor run inside
// BeginInternalUpdate/EndInternalUpdate and notify nobody; any other change marks the
// list not updated and tells the data set (DefChanged).
#include <string>
#include <string_view>

#include "classlib/core/collection.h"

namespace classlib {

class TDataSet;

// Tells the data set of a change in one of its definition lists (data_set.cpp).
void NotifyDefChanged(TDataSet* dataSet, TObject* defs);

class TNamedItem : public TCollectionItem {
 public:
  explicit TNamedItem(TCollection* collection) : TCollectionItem(collection) {}
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  const std::string& Name() const { return name_; }
  void SetName(const std::string& name);
  std::string DisplayName() const override { return name_; }

 protected:
  std::string name_;
};

class TDefCollection : public TOwnedCollection {
 public:
  TDefCollection(TDataSet* dataSet, const TClassInfo& itemClass);
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  TDataSet* DataSet() const { return dataSet_; }
  // The index of the first item of that name (without regard to case), or -1.
  int IndexOf(std::string_view name) const;

  bool Updated() const { return updated_; }
  void SetUpdated(bool updated) { updated_ = updated; }
  void BeginInternalUpdate() { ++internalUpdates_; }
  void EndInternalUpdate() { --internalUpdates_; }

 protected:
  void Update(TCollectionItem* item) override;
  // A new item set up by init, reported as one change.
  template <class TItem, class F>
  TItem* AddItem(F&& init) {
    BeginUpdate();
    try {
      auto* item = static_cast<TItem*>(Add());
      init(*item);
      EndUpdate();
      return item;
    } catch (...) {
      EndUpdate();
      throw;
    }
  }

 private:
  TDataSet* dataSet_;
  bool updated_ = false;
  int internalUpdates_ = 0;
};

}  // namespace classlib
