// The data set's filters and record searches over a fixture table: Filter and Filtered,
// OnFilterRecord (its exceptions and its copy of the record), find first / next,
// Locate and Lookup through the index and through the temporary filter giving the same
// records, and the tree that a search on two fields builds.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "classlib/core/application_exception.h"
#include "classlib/data/field.h"
#include "components/vellum_database.h"
#include "components/vellum_session.h"
#include "components_test_support.h"
#include "engine/data_cursor.h"
#include "engine/filter.h"
#include "support/engine_errors.h"

namespace vellum::testing {
namespace {

using namespace classlib;

// Exposes the filter handles and the search tree of the data set.
class TFilterDataSet : public TTestDataSet {
 public:
  using TTestDataSet::TTestDataSet;
  using TVellumDataSet::BuildLookupFilter;
  int FilterRecordCalls = 0;
  bool ThrowInHandler = false;
  bool WriteInHandler = false;
  std::string RejectCity;
  void OnFilter(TDataSet* dataSet, bool& accept) {
    ++FilterRecordCalls;
    if (WriteInHandler) dataSet->FieldByName("CITY")->SetAsString("Nowhere");
    if (ThrowInHandler) {
      accept = false;
      throw std::runtime_error("handler failed");
    }
    accept = dataSet->FieldByName("CITY")->AsString() != RejectCity;
  }
};

struct TPerson {
  int id;
  const char* name;
  const char* city;
};

const TPerson kPeople[] = {{1, "Adam", "Praha"},   {2, "Bara", "Brno"},     {3, "abcdef", "Praha"},
                           {4, "Cyril", "Ostrava"}, {5, "abc", "Brno"},      {6, "Dana", ""},
                           {7, "Emil", "Praha"},    {8, "ADAM", "Plzen"},    {9, "abx", "Brno"}};

class DataSetFiltersTest : public ComponentsTest {
 protected:
  void SetUp() override {
    ComponentsTest::SetUp();
    TTableBuilder people;
    std::uint16_t id = people.Field("ID", kFieldTypeInteger);
    std::uint16_t name = people.Field("NAME", kFieldTypeString, 20);
    people.Field("CITY", kFieldTypeString, 10);
    people.Primary({id});
    people.Secondary("ByName", {name});
    CreateTable("PEOPLE", people);
    dataSet_ = Create<TFilterDataSet>(module_.get());
    dataSet_->SetDatabaseName(Folder());
    dataSet_->TableName = "PEOPLE";
    dataSet_->Open();
    for (const TPerson& p : kPeople) {
      dataSet_->Append();
      dataSet_->FieldByName("ID")->SetAsInteger(p.id);
      dataSet_->FieldByName("NAME")->SetAsString(p.name);
      dataSet_->FieldByName("CITY")->SetAsString(p.city);
      dataSet_->Post();
    }
    dataSet_->First();
  }
  void TearDown() override {
    module_.reset();
    ComponentsTest::TearDown();
  }
  std::vector<int> Ids() {
    std::vector<int> ids;
    for (dataSet_->First(); !dataSet_->Eof(); dataSet_->Next()) ids.push_back(dataSet_->FieldByName("ID")->AsInteger());
    return ids;
  }
  int CurrentId() { return dataSet_->FieldByName("ID")->AsInteger(); }

  TOwned<TTestModule> module_{Create<TTestModule>(nullptr)};
  TFilterDataSet* dataSet_ = nullptr;
};

TEST_F(DataSetFiltersTest, FilterTextIsStoredInactiveUntilFilteredAndAnEmptyTextDropsIt) {
  dataSet_->SetFilterText("CITY = 'Praha'");
  ASSERT_NE(dataSet_->ExpressionFilter(), nullptr);
  EXPECT_FALSE(dataSet_->ExpressionFilter()->Active());
  EXPECT_EQ(dataSet_->RecordCount(), 9);
  dataSet_->Next();
  dataSet_->SetFiltered(true);
  EXPECT_EQ(CurrentId(), 1);  // moved to the first record
  EXPECT_EQ(Ids(), (std::vector<int>{1, 3, 7}));
  EXPECT_EQ(dataSet_->RecordCount(), 3);

  // The same text and options change nothing in the engine.
  TFilter* before = dataSet_->ExpressionFilter();
  dataSet_->SetFilterText("CITY = 'Praha'");
  EXPECT_EQ(dataSet_->ExpressionFilter(), before);
  // Setting Filtered to its current value still moves to the first record.
  dataSet_->Last();
  dataSet_->SetFiltered(true);
  EXPECT_EQ(CurrentId(), 1);

  // Case-insensitive options make a new filter.
  dataSet_->SetFilterText("NAME = 'adam'");
  EXPECT_EQ(Ids(), (std::vector<int>{}));
  dataSet_->SetFilterOptions(TFilterOptions{foCaseInsensitive});
  EXPECT_EQ(Ids(), (std::vector<int>{1, 8}));

  dataSet_->SetFilterText("");
  EXPECT_EQ(dataSet_->ExpressionFilter(), nullptr);
  EXPECT_EQ(dataSet_->EngineCursor()->FilterCount(), 0);
  EXPECT_EQ(Ids().size(), 9u);
}

TEST_F(DataSetFiltersTest, ARefusedFilterTextKeepsTheOldFilterAndText) {
  dataSet_->SetFilterText("CITY = 'Brno'");
  dataSet_->SetFiltered(true);
  EXPECT_THROW(dataSet_->SetFilterText("CITY = "), EVellumEngineError);
  EXPECT_EQ(dataSet_->Filter(), "CITY = 'Brno'");
  EXPECT_EQ(Ids(), (std::vector<int>{2, 5, 9}));
  EXPECT_THROW(dataSet_->SetFilterText("ID + 1"), EVellumEngineError);
  EXPECT_EQ(Ids(), (std::vector<int>{2, 5, 9}));
}

TEST_F(DataSetFiltersTest, FiltersAreAddedAtOpenAndCombineWithOnFilterRecord) {
  dataSet_->Close();
  dataSet_->SetFilterText("CITY <> 'Ostrava'");
  dataSet_->RejectCity = "Brno";
  dataSet_->SetOnFilterRecord(TFilterRecordEvent::Bind<&TFilterDataSet::OnFilter>(dataSet_));
  dataSet_->SetFiltered(true);
  dataSet_->Open();
  EXPECT_EQ(Ids(), (std::vector<int>{1, 3, 6, 7, 8}));
  // The callback runs only for records the expression filter lets through.
  dataSet_->FilterRecordCalls = 0;
  dataSet_->SetFiltered(false);
  dataSet_->SetFiltered(true);
  EXPECT_EQ(dataSet_->FilterRecordCalls, 8);
  // A new handler while open replaces the callback filter.
  dataSet_->SetOnFilterRecord(nullptr);
  EXPECT_EQ(dataSet_->CallbackFilter(), nullptr);
  EXPECT_EQ(Ids(), (std::vector<int>{1, 2, 3, 5, 6, 7, 8, 9}));
}

TEST_F(DataSetFiltersTest, AnExceptionInOnFilterRecordGoesToTheApplicationAndAcceptKeepsItsValue) {
  int reported = 0;
  TApplicationExceptionHandler previous =
      SetApplicationExceptionHandler([&](TObject*, std::exception_ptr) { ++reported; });
  dataSet_->ThrowInHandler = true;
  dataSet_->SetOnFilterRecord(TFilterRecordEvent::Bind<&TFilterDataSet::OnFilter>(dataSet_));
  dataSet_->SetFiltered(true);
  // The handler set Accept to false before it raised.
  EXPECT_EQ(Ids(), (std::vector<int>{}));
  EXPECT_EQ(reported, 9);
  SetApplicationExceptionHandler(previous);
}

TEST_F(DataSetFiltersTest, OnFilterRecordWritesIntoACopyNeverIntoTheTablesRecord) {
  dataSet_->WriteInHandler = true;
  dataSet_->RejectCity = "Praha";
  dataSet_->SetOnFilterRecord(TFilterRecordEvent::Bind<&TFilterDataSet::OnFilter>(dataSet_));
  dataSet_->SetFiltered(true);
  // Every record read "Nowhere" in the handler and passed.
  EXPECT_EQ(Ids().size(), 9u);
  dataSet_->SetFiltered(false);
  dataSet_->First();
  EXPECT_EQ(dataSet_->FieldByName("CITY")->AsString(), "Praha");
  dataSet_->Refresh();
  EXPECT_EQ(dataSet_->FieldByName("CITY")->AsString(), "Praha");
}

TEST_F(DataSetFiltersTest, FindFirstAndNextSearchThroughTheFiltersWhileFilteredIsOff) {
  dataSet_->SetFilterText("CITY = 'Brno'");
  EXPECT_TRUE(dataSet_->FindFirst());
  EXPECT_EQ(CurrentId(), 2);
  EXPECT_TRUE(dataSet_->FindNext());
  EXPECT_EQ(CurrentId(), 5);
  EXPECT_TRUE(dataSet_->FindLast());
  EXPECT_EQ(CurrentId(), 9);
  EXPECT_TRUE(dataSet_->FindPrior());
  EXPECT_EQ(CurrentId(), 5);
  dataSet_->FindLast();
  EXPECT_FALSE(dataSet_->FindNext());
  EXPECT_FALSE(dataSet_->Found());
  // Afterwards the data set shows all records again.
  EXPECT_EQ(dataSet_->RecordCount(), 9);
  EXPECT_FALSE(dataSet_->ExpressionFilter()->Active());
}

// Locate through the index (the data set's current index matches) and through the
// temporary filter (it does not) finds the same record.
struct TLocateCase {
  const char* value;
  TLocateOptions options;
  int id;  // 0: not found
};

TEST_F(DataSetFiltersTest, LocateThroughTheIndexAndThroughTheFilterFindsTheSameRecords) {
  const TLocateCase cases[] = {
      {"Cyril", {}, 4},
      {"abc", {}, 5},
      {"Bar", {loPartialKey}, 2},
      {"abcd", {loPartialKey}, 3},
      {"ab", {}, 0},
      {"zzz", {loPartialKey}, 0},
  };
  for (bool indexed : {false, true}) {
    dataSet_->SwitchIndex(indexed ? "ByName" : "");
    for (const TLocateCase& c : cases) {
      SCOPED_TRACE(std::string(c.value) + (indexed ? " indexed" : " filtered"));
      dataSet_->First();
      const bool found = dataSet_->Locate("NAME", TVariant(c.value), c.options);
      EXPECT_EQ(found, c.id != 0);
      if (found) EXPECT_EQ(CurrentId(), c.id);
    }
  }
  // The temporary filter is gone after every search.
  EXPECT_EQ(dataSet_->EngineCursor()->FilterCount(), 0);
}

TEST_F(DataSetFiltersTest, APartialSearchThroughTheFilterFindsThePrefixInTheDataSetsOrder) {
  // In ID order abcdef (3) comes before abc (5); a trailing asterisk is the prefix.
  for (const char* value : {"abc", "abc*"}) {
    SCOPED_TRACE(value);
    EXPECT_TRUE(dataSet_->Locate("NAME", TVariant(value), {loPartialKey}));
    EXPECT_EQ(CurrentId(), 3);
  }
  EXPECT_FALSE(dataSet_->Locate("NAME", TVariant("abc*"), {}));
  dataSet_->SwitchIndex("ByName");
  EXPECT_TRUE(dataSet_->Locate("NAME", TVariant("abc"), {loPartialKey}));
  EXPECT_EQ(CurrentId(), 5);
}

TEST_F(DataSetFiltersTest, LocateOfAnEmptyTextFindsTheNullFieldAndWorksWithinTheFilters) {
  EXPECT_TRUE(dataSet_->Locate("CITY", TVariant(""), {}));
  EXPECT_EQ(CurrentId(), 6);
  // The data set's own filter stays in force during the search.
  dataSet_->SetFilterText("CITY = 'Praha'");
  dataSet_->SetFiltered(true);
  EXPECT_FALSE(dataSet_->Locate("NAME", TVariant("Cyril"), {}));
  EXPECT_TRUE(dataSet_->Locate("NAME;CITY", TVariant::ArrayOf({TVariant("Emil"), TVariant("Praha")}), {}));
  EXPECT_EQ(CurrentId(), 7);
  // Through the primary index.
  EXPECT_TRUE(dataSet_->Locate("ID", TVariant(std::int32_t{3}), {}));
  EXPECT_EQ(CurrentId(), 3);
}

TEST_F(DataSetFiltersTest, LookupGivesTheResultFieldsOrNullAndLeavesTheCurrentRecord) {
  dataSet_->First();
  dataSet_->Next();
  EXPECT_EQ(dataSet_->Lookup("NAME", TVariant("Cyril"), "CITY").AsString(), "Ostrava");
  const TVariant both = dataSet_->Lookup("ID", TVariant(std::int32_t{7}), "NAME;CITY");
  ASSERT_TRUE(both.IsArray());
  EXPECT_EQ(both[0].AsString(), "Emil");
  EXPECT_EQ(both[1].AsString(), "Praha");
  EXPECT_TRUE(dataSet_->Lookup("NAME", TVariant("nobody"), "CITY").IsNull());
  EXPECT_EQ(CurrentId(), 2);
  dataSet_->Next();
  EXPECT_EQ(CurrentId(), 3);
}

TEST_F(DataSetFiltersTest, UnknownKeyFieldsAreRefused) {
  EXPECT_THROW(dataSet_->Locate("NOPE", TVariant("x"), {}), EDatabaseError);
}

TEST_F(DataSetFiltersTest, TheSearchTreeOfTwoFieldsIsAnAndOfTwoComparisons) {
  TList<TField*> fields;
  dataSet_->GetFieldList(fields, "NAME;ID");
  TFilter* filter = dataSet_->BuildLookupFilter(
      fields, TVariant::ArrayOf({TVariant("ab*"), TVariant(std::int32_t{4})}), TLocateOptions{loPartialKey, loCaseInsensitive});
  const TExpToken* root = filter->Tree();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->Kind, etBinary);
  EXPECT_EQ(root->Operator, opAnd);
  EXPECT_EQ(root->Text, "AND");
  // The index optimiser may put the better-answered side first.
  const TExpToken* name = root->Left->Left->FieldNo == 2 ? root->Left : root->Right;
  const TExpToken* id = name == root->Left ? root->Right : root->Left;
  EXPECT_EQ(name->Kind, etCompare);
  EXPECT_EQ(name->Operator, opEqual);
  EXPECT_TRUE(name->CaseInsensitive);
  EXPECT_EQ(name->PartialLength, 2);
  EXPECT_EQ(name->Left->Kind, etColumn);
  EXPECT_EQ(name->Left->ColumnName.Str(), "NAME");
  EXPECT_EQ(name->Left->Size, 21);
  EXPECT_EQ(name->Right->Kind, etConstant);
  EXPECT_EQ(name->Right->Size, 2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(name->Right->Value)), "ab");
  EXPECT_EQ(id->Left->FieldNo, 1);
  EXPECT_EQ(id->Right->GetValue<std::int32_t>(), 4);
  EXPECT_EQ(id->PartialLength, 0);
  dataSet_->EngineCursor()->DropFilter(filter);
}

}  // namespace
}  // namespace vellum::testing
