// Field and index definitions: names, the updated flag, the change notification and
// the search for an index that serves a list of fields.
#include "classlib/core/string_list.h"
#include "classlib/data/index_defs.h"
#include "data_set_fixture.h"

namespace classlib::testing {
namespace {

// Checks the lists of field and index definitions: lookup by name, the updated flag, change
// notifications and the choice of an index for given fields. The data set defined here counts
// calls of DefChanged, which both kinds of list reach when a definition is added or altered. A
// change also clears the updated flag, so the tests watch counter and flag together. The index
// search runs as a table of cases against one fixed set of indexes that belongs to no data set.
class TDefinitionsDataSet : public TMemoryDataSet {
 public:
  using TMemoryDataSet::TMemoryDataSet;
  void DefChanged(TObject* sender) override { ++changes; }
  int changes = 0;
};

TEST(FieldDefs, AreReadFromTheClosedDataSetAndMarkedUpdated) {
  TOwned<TDefinitionsDataSet> dataSet(Create<TDefinitionsDataSet>(nullptr));
  DefinePeople(*dataSet);
  EXPECT_FALSE(dataSet->FieldDefs().Updated());
  dataSet->FieldDefs().Update();
  EXPECT_TRUE(dataSet->FieldDefs().Updated());
  EXPECT_FALSE(dataSet->Active());
  ASSERT_EQ(dataSet->FieldDefs().Count(), 4);
  // Names are compared without regard to case, so "id" finds "ID"; for the same reason adding
  // "name" below clashes with "Name".
  const TFieldDef* id = dataSet->FieldDefs().Find("id");
  EXPECT_EQ(id->Name(), "ID");
  // Field numbers count from 1, so "Extra", added after four definitions, gets 5.
  EXPECT_EQ(id->FieldNo(), 1);
  EXPECT_TRUE(id->Required());
  EXPECT_EQ(dataSet->FieldDefs().Find("Name")->Size(), 20);
  EXPECT_EQ(dataSet->changes, 0);  // the data set's own reading notifies nobody
  EXPECT_THROW(dataSet->FieldDefs().Find("Nope"), EDatabaseError);
  EXPECT_THROW(dataSet->FieldDefs().Add("name", ftString, 5), EDatabaseError);
  dataSet->FieldDefs().Add("Extra", ftInteger);
  // One change, from "Extra"; the refused duplicate before it was not notified.
  EXPECT_EQ(dataSet->changes, 1);
  EXPECT_FALSE(dataSet->FieldDefs().Updated());
  EXPECT_EQ(dataSet->FieldDefs().Find("Extra")->FieldNo(), 5);
}

TEST(FieldDefs, GetFieldNamesOfAClosedDataSetComesFromTheDefinitions) {
  TOwned<TMemoryDataSet> dataSet(Create<TMemoryDataSet>(nullptr));
  DefinePeople(*dataSet);
  TOwned<TStringList> names(Create<TStringList>());
  dataSet->GetFieldNames(*names);
  EXPECT_EQ(names->Text(), "ID\r\nName\r\nCity\r\nSalary\r\n");
  TList<TField*> list;
  dataSet->Open();
  // Blanks around a name are ignored, and the result follows the order of the request, not that of
  // the fields.
  dataSet->GetFieldList(list, "City; ID");
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Items(0)->FieldName(), "City");
  EXPECT_EQ(list.Items(1)->FieldName(), "ID");
}

TEST(IndexDefs, ChangesAreNotifiedAndClearTheUpdatedFlag) {
  TOwned<TDefinitionsDataSet> dataSet(Create<TDefinitionsDataSet>(nullptr));
  TIndexDefs defs(dataSet.get());
  // Set by hand so that the clearing done by Add can be seen.
  defs.SetUpdated(true);
  TIndexDef* def = defs.Add("ByName", "Name", {});
  EXPECT_FALSE(defs.Updated());
  def->SetOptions({ixUnique});
  // One notification from Add and one from SetOptions.
  EXPECT_EQ(dataSet->changes, 2);
  EXPECT_EQ(defs.Find("byname"), def);
  try {
    defs.Find("Other");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Index 'Other' not found");
  }
}

// An empty Expected means that an index was found and its name is empty, as the primary index's is
// here; null alone means that none serves.
struct TIndexCase {
  const char* Fields;
  bool CaseInsensitive;
  const char* Expected;  // index name, or null for none
};

class IndexForFieldsTest : public ::testing::TestWithParam<TIndexCase> {};

TEST_P(IndexForFieldsTest, FindsTheIndexThatServes) {
  TIndexDefs defs(nullptr);
  defs.Add("", "ID", {ixPrimary, ixUnique});
  defs.Add("ByNameDesc", "Name", {ixDescending});
  defs.Add("ByName", "Name;City", {});
  defs.Add("ByCityCI", "City", {ixCaseInsensitive});
  defs.Add("ByCityZip", "City;Zip", {});
  defs.Add("ByExpr", "Zip", {ixExpression});
  const TIndexCase& c = GetParam();
  TIndexDef* found = defs.GetIndexForFields(c.Fields, c.CaseInsensitive);
  if (!c.Expected) {
    EXPECT_EQ(found, nullptr) << c.Fields;
    // FindIndexForFields raises where GetIndexForFields returns null. It is called with the fields
    // alone, so case-insensitive searches are left out.
    if (!c.CaseInsensitive) EXPECT_THROW(defs.FindIndexForFields(c.Fields), EDatabaseError);
    return;
  }
  ASSERT_NE(found, nullptr) << c.Fields;
  EXPECT_EQ(found->Name(), c.Expected) << c.Fields;
}

// A case-insensitive index may serve an ordinary search, but not the reverse: "City;Zip" without
// regard to case finds nothing, although ByCityZip has those fields. "Zip" fails because ByExpr is
// an expression index and ByCityZip has Zip second, not as a prefix. "Name;Zip" fails because
// ByName continues with City.
const TIndexCase kIndexCases[] = {
    {"ID", false, ""},
    {"id", false, ""},
    {"Name", false, "ByName"},  // descending indexes never serve; a prefix does
    {"Name;City", false, "ByName"},
    {" name ; city ", false, "ByName"},
    {"City", false, "ByCityCI"},  // exact match before a prefix
    {"City", true, "ByCityCI"},
    {"City;Zip", true, nullptr},
    {"City;Zip", false, "ByCityZip"},
    {"Zip", false, nullptr},
    {"Name;Zip", false, nullptr},
    {"", false, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Cases, IndexForFieldsTest, ::testing::ValuesIn(kIndexCases));

}  // namespace
}  // namespace classlib::testing
