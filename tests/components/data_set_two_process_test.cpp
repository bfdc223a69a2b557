// A second process changes the table while the data set is open: the data set sees the
// change after its refresh.
#include <gtest/gtest.h>

#include "classlib/data/field.h"
#include "components_test_support.h"
#include "support/file_peer_client.h"

namespace vellum::testing {
namespace {

using namespace classlib;

class DataSetTwoProcessTest : public ComponentsTest {
 protected:
  DataSetTwoProcessTest() : peer_("cursor_peer", VELLUM_CURSOR_PEER) {}
  void TearDown() override {
    peer_.Ask("close");
    module_.reset();
    ComponentsTest::TearDown();
  }
  TOwned<TTestModule> module_{Create<TTestModule>(nullptr)};
  TFilePeer peer_;
};

TEST_F(DataSetTwoProcessTest, RowsAnotherProcessChangesAppearAfterARefresh) {
  // The peer's table: a INTEGER primary, b CHAR(10).
  TTableBuilder b;
  std::uint16_t a = b.Field("a", kFieldTypeInteger);
  b.Field("b", kFieldTypeString, 10);
  b.Primary({a});
  CreateTable("T", b);
  auto* dataSet = Create<TTestDataSet>(module_.get());
  dataSet->SetDatabaseName(Folder());
  dataSet->TableName = "T";
  dataSet->Open();
  dataSet->AppendRecord({TVariant(std::int32_t{1}), TVariant("mine")});
  ASSERT_EQ(peer_.Ask("open " + dir_.Path().string() + " T shared strict"), "ok");
  ASSERT_EQ(peer_.Ask("insert 2 theirs"), "ok");
  ASSERT_EQ(peer_.Ask("modify 1 changed"), "ok");
  dataSet->Refresh();
  EXPECT_EQ(dataSet->RecordCount(), 2);
  dataSet->First();
  EXPECT_EQ(dataSet->FieldByName("b")->AsString(), "changed");
  dataSet->Next();
  EXPECT_EQ(dataSet->FieldByName("a")->AsInteger(), 2);
  EXPECT_EQ(dataSet->FieldByName("b")->AsString(), "theirs");
  ASSERT_EQ(peer_.Ask("delete 2"), "ok");
  dataSet->Refresh();
  EXPECT_EQ(dataSet->RecordCount(), 1);
  // An edit of ours reaches the peer at once on a shared table.
  dataSet->First();
  dataSet->Edit();
  dataSet->FieldByName("b")->SetAsString("ours");
  dataSet->Post();
  EXPECT_EQ(peer_.Ask("read 1"), "ok 1 ours");
}

}  // namespace
}  // namespace vellum::testing
