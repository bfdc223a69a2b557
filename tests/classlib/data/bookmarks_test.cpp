// Bookmarks of the base data set over the in-memory rows.
#include "data_set_fixture.h"

namespace classlib::testing {
namespace {

// Opens the people table with IDs 1 to 8 and the cursor on the first, so a MoveBy of n lands on ID
// n + 1. The tests take bookmarks, then move, insert or delete, and check that a bookmark still
// finds its own record or is refused once that is gone.
class BookmarksTest : public DataSetTest {
 protected:
  void SetUp() override {
    // The base creates the data set and its columns, which LoadRows needs.
    DataSetTest::SetUp();
    dataSet->LoadRows(PeopleRows(8));
  }
};

TEST_F(BookmarksTest, GotoBookmarkReturnsToTheRecordAfterOtherChanges) {
  dataSet->MoveBy(4);
  TBookmark five = dataSet->GetBookmark();
  ASSERT_FALSE(five.empty());
  dataSet->First();
  dataSet->Insert();
  dataSet->FieldByName("ID")->SetAsInteger(100);
  dataSet->Post();
  dataSet->Last();
  dataSet->GotoBookmark(five);
  EXPECT_EQ(Id(), 5);
  EXPECT_EQ(dataSet->Bookmark(), five);
}

TEST_F(BookmarksTest, NoBookmarkForANewRecordOrAnEmptyDataSet) {
  dataSet->Insert();
  EXPECT_FALSE(dataSet->BookmarkAvailable());
  EXPECT_TRUE(dataSet->GetBookmark().empty());
  dataSet->Cancel();
  TOwned<TMemoryDataSet> empty(Create<TMemoryDataSet>(nullptr));
  DefinePeople(*empty);
  empty->Open();
  EXPECT_TRUE(empty->GetBookmark().empty());
  // An empty bookmark goes nowhere.
  empty->GotoBookmark(TBookmark());
  EXPECT_TRUE(empty->IsEmpty());
}

TEST_F(BookmarksTest, CompareAndValidity) {
  TBookmark first = dataSet->GetBookmark();
  dataSet->MoveBy(3);
  TBookmark fourth = dataSet->GetBookmark();
  EXPECT_LT(dataSet->CompareBookmarks(first, fourth), 0);
  EXPECT_GT(dataSet->CompareBookmarks(fourth, first), 0);
  EXPECT_EQ(dataSet->CompareBookmarks(fourth, fourth), 0);
  // An empty bookmark sorts after a real one, and two empty ones are equal.
  EXPECT_EQ(dataSet->CompareBookmarks(TBookmark(), TBookmark()), 0);
  EXPECT_EQ(dataSet->CompareBookmarks(TBookmark(), first), 1);
  EXPECT_EQ(dataSet->CompareBookmarks(first, TBookmark()), -1);
  EXPECT_TRUE(dataSet->BookmarkValid(fourth));
  // ID 4 goes and the cursor comes to rest on ID 5, from which the Next below reaches 6.
  dataSet->Delete();
  EXPECT_FALSE(dataSet->BookmarkValid(fourth));
  EXPECT_THROW(dataSet->GotoBookmark(fourth), EDatabaseError);
  // The data set is usable after the failed move: the cursor is put back.
  dataSet->Next();
  EXPECT_EQ(Id(), 6);
}

}  // namespace
}  // namespace classlib::testing
