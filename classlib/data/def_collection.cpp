/*
 * Implements named definition items and their collection, which reports changes to its data set
 * unless the data set is making them itself.
 */
#include "classlib/data/def_collection.h"

#include "classlib/core/property_table.h"
#include "classlib/core/string_utils.h"
#include "classlib/data/data_set.h"

namespace classlib {

const TClassInfo& TNamedItem::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TNamedItem, TCollectionItem>(
      "TNamedItem", {Property("Name", &TNamedItem::Name, &TNamedItem::SetName).Default("")});
  return info;
}

void TNamedItem::SetName(const std::string& name) {
  // This comparison is case-sensitive, unlike IndexOf: renaming "id" to "ID" still counts as a
  // change.
  if (name == name_) return;
  name_ = name;
  Changed(false);
}

const TClassInfo& TDefCollection::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TDefCollection, TOwnedCollection>("TDefCollection");
  return info;
}

TDefCollection::TDefCollection(TDataSet* dataSet, const TClassInfo& itemClass)
    : TOwnedCollection(dataSet, itemClass), dataSet_(dataSet) {}

int TDefCollection::IndexOf(std::string_view name) const {
  for (int i = 0; i < Count(); ++i)
    if (AnsiSameText(static_cast<TNamedItem*>(TCollection::Items(i))->Name(), name)) return i;
  return -1;
}

void TDefCollection::Update(TCollectionItem*) {
  // A counter rather than a flag, so internal updates can nest; changes stay silent until the
  // outermost one has ended.
  if (internalUpdates_ > 0) return;
  // Cleared before the data set is told, so it already sees the list as not updated.
  updated_ = false;
  NotifyDefChanged(dataSet_, this);
}

}  // namespace classlib
