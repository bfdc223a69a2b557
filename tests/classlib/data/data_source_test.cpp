// Data sources and data links: circular links, enabling, AutoEdit, and the links'
// view of the state.
#include <algorithm>

#include "classlib/data/data_source.h"
#include "data_set_fixture.h"

namespace classlib::testing {
namespace {

// A data set whose master values come from a data source (a detail data set).
class TDetailDataSet : public TMemoryDataSet {
 public:
  using TMemoryDataSet::TMemoryDataSet;
  TDataSource* GetDataSource() const override { return master; }
  TDataSource* master = nullptr;
};

TEST(DataSource, ACircleOfMasterSourcesIsRefused) {
  TOwned<TDetailDataSet> a(Create<TDetailDataSet>(nullptr));
  TOwned<TDetailDataSet> b(Create<TDetailDataSet>(nullptr));
  TOwned<TDataSource> sourceA(Create<TDataSource>(nullptr));
  TOwned<TDataSource> sourceB(Create<TDataSource>(nullptr));
  sourceA->SetName("SourceA");
  sourceA->SetDataSet(a.get());
  sourceB->SetDataSet(b.get());
  b->master = sourceA.get();  // b takes its values from a
  EXPECT_TRUE(sourceA->IsLinkedTo(b.get()));
  EXPECT_FALSE(sourceB->IsLinkedTo(a.get()));
  a->master = sourceB.get();  // and a from b: a circle
  sourceA->SetDataSet(nullptr);
  try {
    sourceA->SetDataSet(b.get());
    FAIL() << "nothing raised";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "SourceA: Circular datalinks are not allowed");
  }
  EXPECT_EQ(sourceA->DataSet(), nullptr);
}

class DataSourceTest : public DataSetTest {
 protected:
  void SetUp() override {
    DataSetTest::SetUp();
    OpenWithLink(4, 1);
  }
};

TEST_F(DataSourceTest, ADisabledSourceMakesItsLinksInactive) {
  EXPECT_TRUE(link->Active());
  source->SetEnabled(false);
  EXPECT_FALSE(link->Active());
  EXPECT_EQ(source->State(), dsInactive);
  log.clear();
  dataSet->Next();
  EXPECT_EQ(log, TLog{});
  source->SetEnabled(true);
  EXPECT_TRUE(link->Active());
  EXPECT_EQ(link->ActiveRecord(), 0);
  EXPECT_EQ(Id(), 2);
}

TEST_F(DataSourceTest, AutoEditPutsTheDataSetIntoEditModeForALink) {
  EXPECT_TRUE(link->Edit());
  EXPECT_EQ(dataSet->State(), dsEdit);
  EXPECT_TRUE(link->Editing());
  dataSet->Cancel();
  source->SetAutoEdit(false);
  EXPECT_FALSE(link->Edit());
  EXPECT_EQ(dataSet->State(), dsBrowse);
  link->SetReadOnly(true);
  source->SetAutoEdit(true);
  EXPECT_FALSE(link->Edit());
  dataSet->Edit();
  EXPECT_FALSE(link->Editing());  // a read-only link never edits
}

TEST_F(DataSourceTest, AControlWritingItsValueDoesNotHearItsOwnChange) {
  // The link writes a field from UpdateData, as an edit control does on posting.
  class TWritingLink : public TRecordingLink {
   public:
    using TRecordingLink::TRecordingLink;
    TField* field = nullptr;

   protected:
    void UpdateData() override {
      TRecordingLink::UpdateData();
      field->SetAsString("typed");
    }
  };
  TWritingLink writer(log);
  writer.field = dataSet->FieldByName("Name");
  writer.SetDataSource(source);
  dataSet->Edit();
  log.clear();
  dataSet->Post();
  EXPECT_EQ(dataSet->FieldByName("Name")->AsString(), "typed");
  // The other link hears of the change; the writer only of the rest.
  EXPECT_EQ(std::count(log.begin(), log.end(), "link:RecordChanged(Name)"), 1);
  writer.SetDataSource(nullptr);
}

TEST_F(DataSourceTest, FreeingTheDataSetLeavesTheSourceEmpty) {
  dataSet->Free();
  dataSet = nullptr;
  EXPECT_EQ(source->DataSet(), nullptr);
  EXPECT_FALSE(link->Active());
  EXPECT_EQ(link->RecordCount(), 0);
}

TEST_F(DataSourceTest, FreeingTheSourceLeavesTheLinkWithoutOne) {
  FreeAndNil(source);
  EXPECT_EQ(link->DataSource(), nullptr);
  EXPECT_FALSE(link->Active());
  dataSet->Next();  // nobody to tell
  EXPECT_EQ(Id(), 2);
}

TEST_F(DataSourceTest, NestedDisableControlsTellTheLinksOnceAtTheEnd) {
  dataSet->DisableControls();
  dataSet->DisableControls();
  dataSet->Next();
  dataSet->EnableControls();
  EXPECT_EQ(log, TLog{});
  dataSet->Edit();
  dataSet->EnableControls();
  EXPECT_FALSE(dataSet->ControlsDisabled());
  EXPECT_EQ(log, (TLog{"link:EditingChanged", "link:DataSetChanged"}));
}

}  // namespace
}  // namespace classlib::testing
