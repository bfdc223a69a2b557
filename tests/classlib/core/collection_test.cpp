// Collections of items.
#include <gtest/gtest.h>

#include "classlib/core/collection.h"
#include "classlib/core/errors.h"
#include "test_components.h"

namespace classlib::testing {
namespace {

// Counts the updates it reports.
class TCountingCollection : public TCollection {
 public:
  // The item class is fixed here, so Add creates TTestItem objects.
  TCountingCollection() : TCollection(TTestItem::StaticClass()) {}
  int Updates = 0;

 protected:
  // Ignores which item changed, since the tests compare only how often the hook runs.
  void Update(TCollectionItem*) override { ++Updates; }
};

TEST(CollectionTest, ItemsKeepTheirPlaceAndNumbers) {
  TCollection columns(TTestItem::StaticClass());
  auto* a = static_cast<TTestItem*>(columns.Add());
  auto* b = static_cast<TTestItem*>(columns.Add());
  // Inserting at 0 gives the order c, a, b, while the IDs follow creation: a 0, b 1, c 2.
  auto* c = static_cast<TTestItem*>(columns.Insert(0));
  EXPECT_EQ(columns.Count(), 3);
  EXPECT_EQ(columns.Items(0), c);
  EXPECT_EQ(a->Index(), 1);
  EXPECT_EQ(a->ID(), 0);
  EXPECT_EQ(c->ID(), 2);
  // Leaves c, b. ID 0 goes with its item, and b keeps ID 1 although its index changes.
  columns.Delete(1);  // a
  EXPECT_EQ(columns.FindItemID(0), nullptr);
  EXPECT_EQ(columns.FindItemID(1), b);
  b->SetIndex(0);
  EXPECT_EQ(columns.Items(0), b);
  EXPECT_EQ(columns.Add()->ID(), 3);  // numbers are never reused
  // The order is now b, c and the new item, so index 3 is one past the end.
  EXPECT_THROW(columns.Items(3), EListError);
  EXPECT_THROW(columns.Insert(5), EListError);
  // Freeing an item takes it out of its collection.
  b->Free();
  EXPECT_EQ(columns.Count(), 2);
  EXPECT_EQ(columns.FindItemID(1), nullptr);
  // An item can move to another collection.
  TCollection other(TTestItem::StaticClass());
  // With b freed, c is first and is the item that moves.
  TCollectionItem* moved = columns.Items(0);
  moved->SetCollection(&other);
  EXPECT_EQ(columns.Count(), 1);
  EXPECT_EQ(other.Items(0), moved);
  EXPECT_EQ(moved->Collection(), &other);
}

TEST(CollectionTest, AssignCopiesEveryItem) {
  TCollection source(TTestItem::StaticClass()), dest(TTestItem::StaticClass());
  static_cast<TTestItem*>(source.Add())->Caption = "one";
  static_cast<TTestItem*>(source.Add())->Width = 9;
  dest.Add();
  dest.Add();
  dest.Add();
  // Assign replaces the contents: the three items already there give way to copies of the two in
  // source.
  dest.Assign(&source);
  ASSERT_EQ(dest.Count(), 2);
  EXPECT_EQ(static_cast<TTestItem*>(dest.Items(0))->Caption, "one");
  EXPECT_EQ(static_cast<TTestItem*>(dest.Items(1))->Width, 9);
}

TEST(CollectionTest, OneUpdatePerBeginEndUpdate) {
  TCountingCollection columns;
  columns.Add();
  EXPECT_EQ(columns.Updates, 1);
  columns.BeginUpdate();
  columns.Add();
  columns.Add();
  columns.Delete(0);
  // The two additions and the deletion since BeginUpdate are reported here as one update, taking
  // the count from 1 to 2.
  columns.EndUpdate();
  EXPECT_EQ(columns.Updates, 2);
  columns.Clear();
  EXPECT_EQ(columns.Updates, 3);
  EXPECT_EQ(columns.Count(), 0);
}

TEST(CollectionTest, TheItemClassMustBeAnItemThatCanBeCreated) {
  // TTestFont is no collection item, so the constructor itself refuses it, before an Add is tried.
  EXPECT_THROW(TCollection{TTestFont::StaticClass()}, EInvalidCast);
}

}  // namespace
}  // namespace classlib::testing
