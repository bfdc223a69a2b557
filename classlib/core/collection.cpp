/*
 * Items and their collection stay linked from both sides: an item enters or leaves through
 * SetCollection, which calls InsertItem and RemoveItem, and its constructor and destructor take
 * the same way. So Add stores nothing itself, and the loops that free the last item end because a
 * freed item takes itself out of the list. Changes reach Update through Changed, which stays
 * silent while updateCount_ is above zero.
 */
#include "classlib/core/collection.h"

#include <algorithm>

#include "classlib/core/errors.h"

namespace classlib {

const TClassInfo& TCollectionItem::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TCollectionItem, TPersistent>("TCollectionItem");
  return info;
}

TCollectionItem::TCollectionItem(TCollection* collection) { SetCollection(collection); }

TCollectionItem::~TCollectionItem() { SetCollection(nullptr); }

void TCollectionItem::SetCollection(TCollection* collection) {
  if (collection_ == collection) return;
  if (collection_) collection_->RemoveItem(this);
  if (collection) collection->InsertItem(this);
}

int TCollectionItem::Index() const {
  if (!collection_) return -1;
  auto& items = collection_->items_;
  return static_cast<int>(std::find(items.begin(), items.end(), this) - items.begin());
}

// The index is the place the item has afterwards, because the insertion counts places after the
// erase: in A B C D, moving A to 2 gives B C A D. An index beyond either end is clamped, so 10
// means 3 there.
void TCollectionItem::SetIndex(int index) {
  int current = Index();
  if (current < 0 || current == index) return;
  auto& items = collection_->items_;
  index = std::clamp(index, 0, static_cast<int>(items.size()) - 1);
  items.erase(items.begin() + current);
  items.insert(items.begin() + index, this);
  Changed(true);
}

TPersistent* TCollectionItem::GetOwner() const { return collection_; }

std::string TCollectionItem::GetNamePath() const {
  if (!collection_) return ClassName();
  return collection_->GetNamePath() + "[" + std::to_string(Index()) + "]";
}

void TCollectionItem::Changed(bool allItems) {
  if (collection_ && collection_->updateCount_ == 0) collection_->Update(allItems ? nullptr : this);
}

const TClassInfo& TCollection::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TCollection, TPersistent>("TCollection");
  return info;
}

TCollection::TCollection(const TClassInfo& itemClass) : itemClass_(&itemClass) {
  if (!itemClass.InheritsFrom(TCollectionItem::StaticClass()) || !itemClass.Construct) RaiseInvalidCast();
}

TCollection::~TCollection() {
  updateCount_ = 1;  // no updates while the collection goes
  while (!items_.empty()) items_.back()->Free();
}

TCollectionItem* TCollection::Items(int index) const {
  if (index < 0 || index >= Count()) RaiseListIndexError(index);
  return items_[static_cast<std::size_t>(index)];
}

TCollectionItem* TCollection::Add() {
  TObject* object = itemClass_->Construct(this);
  auto* item = dynamic_cast<TCollectionItem*>(object);
  if (!item) {
    if (object) object->Free();
    RaiseInvalidCast();
  }
  // The item's constructor has already put it into the list. InsertItem reports no update, so
  // Update first sees the item here, when it is whole.
  Changed();
  return item;
}

TCollectionItem* TCollection::Insert(int index) {
  if (index < 0 || index > Count()) RaiseListIndexError(index);
  TCollectionItem* item = Add();
  item->SetIndex(index);
  return item;
}

void TCollection::Delete(int index) {
  TCollectionItem* item = Items(index);
  // The item is still whole and in the list here; freeing it then sends cnExtracting as well, from
  // its base destructor.
  Notify(item, cnDeleting);
  item->Free();
  Changed();
}

void TCollection::Clear() {
  if (items_.empty()) return;
  // Each freed item calls Changed through RemoveItem; the raised count folds those calls into one
  // update at the end.
  BeginUpdate();
  try {
    while (!items_.empty()) items_.back()->Free();
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

TCollectionItem* TCollection::FindItemID(int id) const {
  for (TCollectionItem* item : items_)
    if (item->id_ == id) return item;
  return nullptr;
}

void TCollection::BeginUpdate() { ++updateCount_; }

void TCollection::EndUpdate() {
  if (updateCount_ == 0) return;
  if (--updateCount_ == 0) Changed();
}

void TCollection::Assign(const TPersistent* source) {
  const auto* other = dynamic_cast<const TCollection*>(source);
  if (!other) {
    TPersistent::Assign(source);
    return;
  }
  // Without this test, Clear would free the very items that are to be copied.
  if (other == this) return;
  BeginUpdate();
  try {
    Clear();
    for (TCollectionItem* item : other->items_) Add()->Assign(item);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

std::string TCollection::GetNamePath() const {
  if (TPersistent* owner = GetOwner()) return owner->GetNamePath() + "." + ClassName();
  return ClassName();
}

void TCollection::Changed() {
  if (updateCount_ == 0) Update(nullptr);
}

// An item coming from another collection gets a new ID here. For an item under construction,
// cnAdded is sent from its base constructor, before its derived part exists.
void TCollection::InsertItem(TCollectionItem* item) {
  items_.push_back(item);
  item->collection_ = this;
  item->id_ = nextId_++;
  Notify(item, cnAdded);
}

void TCollection::RemoveItem(TCollectionItem* item) {
  // Sent before the erase, so a handler can still ask for the item's Index.
  Notify(item, cnExtracting);
  items_.erase(std::remove(items_.begin(), items_.end(), item), items_.end());
  item->collection_ = nullptr;
  Changed();
}

const TClassInfo& TOwnedCollection::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TOwnedCollection, TCollection>("TOwnedCollection");
  return info;
}

}  // namespace classlib
