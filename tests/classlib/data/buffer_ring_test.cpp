// The ring of record buffers as a data link of several buffers sees it while the data
// set scrolls down and up past the ring's size.
#include "data_set_fixture.h"

namespace classlib::testing {
namespace {

class BufferRingTest : public DataSetTest {
 protected:
  // The IDs of the records in the link's window, first to last, read by making each
  // the active record as a grid does when it paints its rows.
  std::vector<int> WindowIds() {
    std::vector<int> ids;
    int active = link->ActiveRecord();
    for (int row = 0; row < link->RecordCount(); ++row) {
      link->SetActiveRecord(row);
      ids.push_back(Id());
    }
    link->SetActiveRecord(active);
    return ids;
  }
};

struct TStep {
  int Distance;            // MoveBy
  int Id;                  // the active record afterwards
  int LinkActive;          // the link's active record
  std::vector<int> Window; // the records the link sees
  const char* Scrolled;    // what the link was told
};

TEST_F(BufferRingTest, ScrollingDownAndUpPastTheRingKeepsTheActiveRecordInTheWindow) {
  OpenWithLink(10, 4);
  ASSERT_EQ(dataSet->BufferCount(), 4);
  EXPECT_EQ(dataSet->BufferRecordCount(), 4);
  const TStep steps[] = {
      {1, 2, 1, {1, 2, 3, 4}, "link:DataSetScrolled(0)"},
      {2, 4, 3, {1, 2, 3, 4}, "link:DataSetScrolled(0)"},
      {1, 5, 3, {2, 3, 4, 5}, "link:DataSetScrolled(1)"},
      {3, 8, 3, {5, 6, 7, 8}, "link:DataSetScrolled(3)"},
      {-1, 7, 2, {5, 6, 7, 8}, "link:DataSetScrolled(0)"},
      {-3, 4, 0, {4, 5, 6, 7}, "link:DataSetScrolled(-1)"},
      {-2, 2, 0, {2, 3, 4, 5}, "link:DataSetScrolled(-2)"},
      {5, 7, 3, {4, 5, 6, 7}, "link:DataSetScrolled(2)"},
  };
  for (const TStep& step : steps) {
    log.clear();
    EXPECT_EQ(dataSet->MoveBy(step.Distance), step.Distance);
    EXPECT_EQ(Id(), step.Id) << "after MoveBy(" << step.Distance << ")";
    EXPECT_EQ(link->ActiveRecord(), step.LinkActive) << "to " << step.Id;
    EXPECT_EQ(WindowIds(), step.Window) << "to " << step.Id;
    EXPECT_EQ(log, (TLog{"link:CheckBrowseMode", step.Scrolled})) << "to " << step.Id;
  }
}

TEST_F(BufferRingTest, MovingPastEitherEndStopsThereAndSetsTheFlag) {
  OpenWithLink(6, 4);
  EXPECT_EQ(dataSet->MoveBy(10), 5);
  EXPECT_TRUE(dataSet->Eof());
  EXPECT_EQ(Id(), 6);
  EXPECT_EQ(WindowIds(), (std::vector<int>{3, 4, 5, 6}));
  EXPECT_EQ(dataSet->MoveBy(-10), -5);
  EXPECT_TRUE(dataSet->Bof());
  EXPECT_EQ(Id(), 1);
  EXPECT_EQ(WindowIds(), (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(BufferRingTest, LastFillsTheRingBackwards) {
  OpenWithLink(10, 4);
  dataSet->Last();
  EXPECT_EQ(Id(), 10);
  EXPECT_EQ(link->ActiveRecord(), 3);
  EXPECT_EQ(WindowIds(), (std::vector<int>{7, 8, 9, 10}));
  dataSet->First();
  EXPECT_EQ(WindowIds(), (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(BufferRingTest, FewerRecordsThanBuffersFillOnlyWhatThereIs) {
  OpenWithLink(2, 5);
  EXPECT_EQ(dataSet->BufferRecordCount(), 2);
  EXPECT_EQ(link->RecordCount(), 2);
  dataSet->Next();
  EXPECT_EQ(WindowIds(), (std::vector<int>{1, 2}));
  EXPECT_EQ(link->ActiveRecord(), 1);
}

TEST_F(BufferRingTest, TheRingFollowsTheLargestLinkAndShrinksAroundTheActiveRecord) {
  OpenWithLink(10, 3);
  TRecordingLink big(log, 6);
  big.SetDataSource(source);
  EXPECT_EQ(dataSet->BufferCount(), 6);
  dataSet->MoveBy(7);  // record 8
  EXPECT_EQ(Id(), 8);
  EXPECT_EQ(big.ActiveRecord(), 5);
  EXPECT_EQ(link->ActiveRecord(), 2);
  big.SetDataSource(nullptr);
  EXPECT_EQ(dataSet->BufferCount(), 3);
  EXPECT_EQ(Id(), 8);
  EXPECT_EQ(link->ActiveRecord(), 2);
  EXPECT_EQ(WindowIds(), (std::vector<int>{6, 7, 8}));
  // Growing at the end fills the new buffers with the records before.
  link->SetBufferCount(5);
  EXPECT_EQ(Id(), 8);
  EXPECT_EQ(WindowIds(), (std::vector<int>{6, 7, 8, 9, 10}));
  EXPECT_EQ(link->ActiveRecord(), 2);
}

TEST_F(BufferRingTest, ResyncCentredPutsTheRecordInTheMiddle) {
  OpenWithLink(20, 5);
  TBookmark twelve;
  dataSet->MoveBy(11);
  twelve = dataSet->GetBookmark();
  dataSet->First();
  dataSet->GotoBookmark(twelve);
  EXPECT_EQ(Id(), 12);
  EXPECT_EQ(link->ActiveRecord(), 2);
  EXPECT_EQ(WindowIds(), (std::vector<int>{10, 11, 12, 13, 14}));
}

// A subclass whose buffer size changes (as with another index) recreates the ring.
class TResizingDataSet : public TMemoryDataSet {
 public:
  using TMemoryDataSet::TMemoryDataSet;
  void ChangeLayout() {
    UpdateCursorPos();
    RecreateBuffers();
    Resync({rmCenter});
  }
};

TEST(BufferRing, RecreatedBuffersAreRefilledAroundTheCursorsRecord) {
  TLog log;
  TOwned<TResizingDataSet> dataSet(Create<TResizingDataSet>(nullptr));
  DefinePeople(*dataSet);
  dataSet->LoadRows(PeopleRows(10));
  TOwned<TDataSource> source(Create<TDataSource>(nullptr));
  source->SetDataSet(dataSet.get());
  TRecordingLink link(log, 3);
  link.SetDataSource(source.get());
  dataSet->MoveBy(5);
  dataSet->ChangeLayout();
  EXPECT_EQ(dataSet->BufferCount(), 3);
  EXPECT_EQ(dataSet->BufferRecordCount(), 3);
  EXPECT_EQ(dataSet->FieldByName("ID")->AsInteger(), 6);
  EXPECT_EQ(link.ActiveRecord(), 1);
  link.SetDataSource(nullptr);
}

}  // namespace
}  // namespace classlib::testing
