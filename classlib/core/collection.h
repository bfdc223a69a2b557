#pragma once
// Collections: an owned list of items of one class, stored in form files as
// "Name = < item ... end >" with each item's published properties.
#include <string>
#include <vector>

#include "classlib/core/persistent.h"

namespace classlib {

class TCollection;

enum TCollectionNotification { cnAdded, cnExtracting, cnDeleting };

class TCollectionItem : public TPersistent {
 public:
  using TOwnerType = TCollection;

  // Adds itself to the collection (when given).
  explicit TCollectionItem(TCollection* collection);
  // Takes itself out of its collection.
  ~TCollectionItem() override;

  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  TCollection* Collection() const { return collection_; }
  // Moves the item into another collection (or out of any).
  void SetCollection(TCollection* collection);
  // The place in the collection; SetIndex moves the item.
  int Index() const;
  void SetIndex(int index);
  // A number unique in its collection, never reused.
  int ID() const { return id_; }
  virtual std::string DisplayName() const { return ClassName(); }

  TPersistent* GetOwner() const override;
  std::string GetNamePath() const override;

 protected:
  // Tells the collection that this item (or, with allItems, every item) changed.
  void Changed(bool allItems);

 private:
  friend class TCollection;
  TCollection* collection_ = nullptr;
  int id_ = 0;
};

class TCollection : public TPersistent {
 public:
  // itemClass is a TCollectionItem class that can be created (MakeClassInfo with a
  // constructor taking the collection).
  explicit TCollection(const TClassInfo& itemClass);
  // Frees the items, the last first.
  ~TCollection() override;

  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  const TClassInfo& ItemClass() const { return *itemClass_; }
  int Count() const { return static_cast<int>(items_.size()); }
  // EListError for a bad index.
  TCollectionItem* Items(int index) const;
  TCollectionItem* Add();
  TCollectionItem* Insert(int index);
  void Delete(int index);
  void Clear();
  TCollectionItem* FindItemID(int id) const;

  // Changes between BeginUpdate and EndUpdate report one update of the whole collection.
  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return updateCount_; }

  // From another collection: the same number of items, each assigned from its peer.
  void Assign(const TPersistent* source) override;
  TPersistent* GetOwner() const override { return nullptr; }
  std::string GetNamePath() const override;

 protected:
  // An item changed (null: the whole collection); not called while updating.
  virtual void Update(TCollectionItem* item) {}
  virtual void Notify(TCollectionItem* item, TCollectionNotification action) {}
  void Changed();

 private:
  friend class TCollectionItem;
  void InsertItem(TCollectionItem* item);
  void RemoveItem(TCollectionItem* item);

  const TClassInfo* itemClass_;
  std::vector<TCollectionItem*> items_;
  int nextId_ = 0;
  int updateCount_ = 0;
};

// A collection that belongs to a persistent object (its owner in name paths).
class TOwnedCollection : public TCollection {
 public:
  TOwnedCollection(TPersistent* owner, const TClassInfo& itemClass) : TCollection(itemClass), owner_(owner) {}
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }
  TPersistent* GetOwner() const override { return owner_; }

 private:
  TPersistent* owner_;
};

}  // namespace classlib
