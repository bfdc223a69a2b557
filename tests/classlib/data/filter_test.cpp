// Filtering through OnFilterRecord: the base data set stores the filter properties and
// the in-memory data set applies the handler through the base's hooks.
#include "data_set_fixture.h"

namespace classlib::testing {
namespace {

// Accepts the records whose ID is even, reading the field in the filter state.
class TEvenFilter : public TObject {
 public:
  void Filter(TDataSet* dataSet, bool& accept) {
    states.push_back(dataSet->State());
    accept = dataSet->FieldByName("ID")->AsInteger() % 2 == 0;
  }
  std::vector<TDataSetState> states;
};

class FilterTest : public DataSetTest {
 protected:
  void SetUp() override {
    DataSetTest::SetUp();
    dataSet->LoadRows(PeopleRows(9));
    dataSet->SetOnFilterRecord(TFilterRecordEvent::Bind<&TEvenFilter::Filter>(&filter));
  }
  TEvenFilter filter;
};

TEST_F(FilterTest, TheBaseStoresTheFilterPropertiesOnly) {
  TOwned<TMemoryDataSet> plain(Create<TMemoryDataSet>(nullptr));
  plain->SetFilterText("ID > 3");
  plain->SetFilterOptions({foCaseInsensitive});
  plain->SetFiltered(true);
  EXPECT_EQ(plain->Filter(), "ID > 3");
  EXPECT_EQ(plain->FilterOptions(), TFilterOptions{foCaseInsensitive});
  EXPECT_TRUE(plain->Filtered());
}

TEST_F(FilterTest, FilteredShowsOnlyTheAcceptedRecordsAndCountsThem) {
  EXPECT_EQ(dataSet->RecordCount(), 9);
  EXPECT_TRUE(filter.states.empty());  // the handler runs only while filtering is on
  dataSet->SetFiltered(true);
  dataSet->First();
  EXPECT_EQ(ScrollIds(*dataSet), (std::vector<int>{2, 4, 6, 8}));
  EXPECT_EQ(dataSet->RecordCount(), 4);
  EXPECT_FALSE(dataSet->IsSequenced());
  for (TDataSetState state : filter.states) EXPECT_EQ(state, dsFilter);
  dataSet->Last();
  dataSet->Prior();
  EXPECT_EQ(Id(), 6);
  EXPECT_EQ(dataSet->State(), dsBrowse);
  dataSet->SetFiltered(false);
  EXPECT_EQ(ScrollIds(*dataSet), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(FilterTest, FindSearchesThroughTheFilterWhileFilteredIsOff) {
  EXPECT_TRUE(dataSet->FindFirst());
  EXPECT_EQ(Id(), 2);
  EXPECT_TRUE(dataSet->FindNext());
  EXPECT_EQ(Id(), 4);
  EXPECT_TRUE(dataSet->FindLast());
  EXPECT_EQ(Id(), 8);
  EXPECT_TRUE(dataSet->FindPrior());
  EXPECT_EQ(Id(), 6);
  EXPECT_TRUE(dataSet->Found());
  dataSet->Next();
  EXPECT_EQ(Id(), 7);  // every record is there again
  EXPECT_EQ(dataSet->RecordCount(), 9);
  dataSet->Last();
  EXPECT_FALSE(dataSet->FindNext());
  EXPECT_FALSE(dataSet->Found());
  EXPECT_EQ(Id(), 9);
}

TEST_F(FilterTest, LocateAndLookupScanTheVisibleRecords) {
  EXPECT_TRUE(dataSet->Locate("Name", TVariant("name7"), {loCaseInsensitive}));
  EXPECT_EQ(Id(), 7);
  EXPECT_FALSE(dataSet->Locate("Name", TVariant("name7"), {}));
  EXPECT_EQ(Id(), 7);
  EXPECT_TRUE(dataSet->Locate("ID;City", VarArrayOf({3, "City3"}), {}));
  EXPECT_EQ(Id(), 3);
  EXPECT_EQ(dataSet->Lookup("ID", TVariant(5), "Name;City"), VarArrayOf({"Name5", "City5"}));
  EXPECT_TRUE(dataSet->Lookup("ID", TVariant(50), "Name").IsNull());
  EXPECT_EQ(Id(), 3);  // lookups leave the current record
  dataSet->SetFiltered(true);
  EXPECT_FALSE(dataSet->Locate("ID", TVariant(3), {}));
}

}  // namespace
}  // namespace classlib::testing
