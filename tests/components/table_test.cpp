// The table component over fixture tables: index selection by name and by fields, the
// table's definitions, master-detail ranges, the lookup cursor, definitions stored in a
// form text, and in-memory tables created and dropped at design time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classlib/core/exception.h"
#include "classlib/core/form_reader.h"
#include "classlib/core/form_writer.h"
#include "classlib/data/data_source.h"
#include "classlib/data/field.h"
#include "classlib/data/field_defs.h"
#include "components/vellum_table.h"
#include "components_test_support.h"
#include "engine/data_cursor.h"
#include "support/engine_errors.h"

namespace vellum::testing {
namespace {

using namespace classlib;

// Opens the lookup slot to the tests.
class TLookupTable : public TVellumTable {
 public:
  using TVellumTable::TVellumTable;
  using TVellumTable::GetLookupCursor;
};

class TableTest : public ComponentsTest {
 protected:
  void SetUp() override {
    ComponentsTest::SetUp();
    TTableBuilder rows;
    std::uint16_t i = rows.Field("I", kFieldTypeInteger);
    std::uint16_t s = rows.Field("S", kFieldTypeString, 10);
    std::uint16_t n = rows.Field("N", kFieldTypeInteger);
    rows.Primary({i});
    rows.Secondary("BYS", {s});
    rows.Secondary("BYNS", {n, s});
    CreateTable("ROWS", rows);
    TTableBuilder detail;
    std::uint16_t m = detail.Field("M", kFieldTypeInteger);
    std::uint16_t k = detail.Field("K", kFieldTypeInteger);
    detail.Primary({m, k});
    CreateTable("DETAIL", detail);
  }
  void TearDown() override {
    // The tables are created with the module as their owner, so it goes first, before the base
    // fixture is torn down under them.
    module_.reset();
    ComponentsTest::TearDown();
  }

  // Returns a closed table owned by module_. The folder is set before the name because a name that
  // carries a path replaces the database name as well; in the other order the folder would
  // overwrite it.
  template <class T = TVellumTable>
  T* NewTable(const std::string& name) {
    auto* table = Create<T>(module_.get());
    table->SetDatabaseName(Folder());
    table->SetTableName(name);
    return table;
  }
  // Fills ROWS with (I, S, N).
  void FillRows() {
    // The rows are chosen so that each index gives a different order of I: the primary 1 2 3 4,
    // BYS (a b c d) 3 2 4 1, and BYNS 2 4 3 1, since N = 1 holds b and c and N = 2 holds a and d.
    TVellumTable* table = NewTable("ROWS");
    table->Open();
    const struct {
      int i;
      const char* s;
      int n;
    } rows[] = {{1, "d", 2}, {2, "b", 1}, {3, "a", 2}, {4, "c", 1}};
    for (const auto& row : rows) {
      table->Append();
      table->FieldByName("I")->SetAsInteger(row.i);
      table->FieldByName("S")->SetAsString(row.s);
      table->FieldByName("N")->SetAsInteger(row.n);
      table->Post();
    }
    // Closed again, so that a test can open its own tables on ROWS with other settings.
    table->Close();
  }
  // Collects one integer field over the whole set in its current order. It moves the table's own
  // position and leaves it at the end, so a caller that needs a certain row must go there again.
  static std::vector<int> Walk(TDataSet& dataSet, const char* field = "I") {
    std::vector<int> seen;
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) seen.push_back(dataSet.FieldByName(field)->AsInteger());
    return seen;
  }

  TOwned<TTestModule> module_{Create<TTestModule>(nullptr)};
};

TEST_F(TableTest, TheIndexIsChosenByNameOrByFieldsOpenAndClosed) {
  FillRows();
  struct TCase {
    const char* text;
    bool byFields;
    std::vector<int> order;
  } const cases[] = {
      {"BYS", false, {3, 2, 4, 1}}, {"N;S", true, {2, 4, 3, 1}}, {"S", true, {3, 2, 4, 1}},
      {"", true, {1, 2, 3, 4}},     {"", false, {1, 2, 3, 4}},
  };
  for (bool openFirst : {false, true}) {
    TVellumTable* table = NewTable("ROWS");
    if (openFirst) table->Open();
    // The cases run one after another on the same table, so each one also tests the switch away
    // from the index before it. The two empty texts come last and must bring back primary key
    // order.
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(c.text) + (c.byFields ? " by fields" : " by name") + (openFirst ? ", open" : ""));
      if (c.byFields)
        table->SetIndexFieldNames(c.text);
      else
        table->SetIndexName(c.text);
      // The two properties exclude each other: setting one clears the other, even when the
      // previous case had filled it.
      EXPECT_EQ(table->IndexName(), c.byFields ? "" : c.text);
      EXPECT_EQ(table->IndexFieldNames(), c.byFields ? c.text : "");
      // In the pass with openFirst the table is already active here, so the order found by Walk
      // comes from the index change itself and not from a new opening.
      table->Open();
      EXPECT_EQ(Walk(*table), c.order);
      if (!openFirst) table->Close();
    }
    table->Close();
  }
}

// The two ways to choose an index fail in different places: an unknown name raises the engine's
// error with its code, while fields without an index raise a message that quotes them. After both
// the table must be inactive.
TEST_F(TableTest, AnUnknownIndexLeavesTheTableClosedWithTheEnginesError) {
  TVellumTable* table = NewTable("ROWS");
  table->SetIndexName("NOSUCH");
  try {
    table->Open();
    FAIL() << "opened";
  } catch (const EVellumEngineError& e) {
    EXPECT_EQ(e.ErrorCode(), 10022);
  }
  EXPECT_FALSE(table->Active());
  // Setting the fields also clears the bad name, so the second Open fails for its own reason. ROWS
  // has indexes on I, S and N;S, and none of them begins with I;N.
  table->SetIndexFieldNames("I;N");
  EXPECT_EQ(RaisedMessage([&] { table->Open(); }), "No index for fields 'I;N'");
  EXPECT_FALSE(table->Active());
}

TEST_F(TableTest, DefinitionsOfAClosedTableListThePrimaryIndexFirst) {
  TVellumTable* table = NewTable("ROWS");
  // Update reads the definitions from the file of a closed table and must not leave it open.
  table->IndexDefs().Update();
  EXPECT_FALSE(table->Active());
  ASSERT_EQ(table->IndexDefs().Count(), 3);
  // The primary index has an empty name and comes first; the secondary ones follow in the order in
  // which SetUp defined them.
  const struct {
    const char* name;
    const char* fields;
    bool primary;
  } expected[] = {{"", "I", true}, {"BYS", "S", false}, {"BYNS", "N;S", false}};
  for (int i = 0; i < 3; ++i) {
    const TIndexDef* def = table->IndexDefs().Items(i);
    EXPECT_EQ(def->Name(), expected[i].name);
    EXPECT_EQ(def->Fields(), expected[i].fields);
    EXPECT_EQ(def->Options().Contains(ixPrimary), expected[i].primary);
  }
  // Only IndexDefs was updated, yet the field definitions are filled too. Item 1 is S with its 10
  // characters.
  ASSERT_EQ(table->FieldDefs().Count(), 3);
  EXPECT_EQ(table->FieldDefs().Items(1)->Size(), 10);
  EXPECT_EQ(table->UsageFlags(), 0);
  // Definitions read from the file don't switch storing on, whereas definitions added by hand do,
  // as the in-memory test shows.
  EXPECT_FALSE(table->StoreDefs());
}

TEST_F(TableTest, NamesAndPropertiesFollowTheirRules) {
  // The name carries its folder: the table splits it and keeps only ROWS as the table name.
  TVellumTable* table = NewTable(Folder() + "ROWS");
  EXPECT_EQ(table->TableName(), "ROWS");
  EXPECT_EQ(table->DatabaseName(), Folder());
  EXPECT_TRUE(table->TableExists());
  table->SetTableName("C:\\data\\OTHER");
  EXPECT_EQ(table->TableName(), "OTHER");
  EXPECT_EQ(table->DatabaseName(), "C:\\data\\");
  EXPECT_FALSE(table->TableExists());
  // While a table is in memory its database name reads "Memory". A path in a new table name then
  // loses its folder part, and a new database name has no effect.
  table->SetInMemory(true);
  EXPECT_EQ(table->DatabaseName(), "Memory");
  table->SetTableName("X:\\MEM");
  EXPECT_EQ(table->TableName(), "MEM");
  EXPECT_EQ(table->DatabaseName(), "Memory");
  table->SetDatabaseName(Folder());
  EXPECT_EQ(table->DatabaseName(), "Memory");
  EXPECT_EQ(table->EngineVersion(), "2.10");

  TVellumTable* rows = NewTable("ROWS");
  rows->SetReadOnly(true);
  rows->Open();
  EXPECT_FALSE(rows->CanModify());
  // Exclusive use can't be switched on while the table is open, so the call raises.
  EXPECT_EQ(RaisedMessage([&] { rows->SetExclusive(true); }), "Cannot perform this operation on an open dataset");
  rows->Close();
  TVellumTable* unnamed = NewTable("");
  EXPECT_EQ(RaisedMessage([&] { unnamed->Open(); }), "Missing table name.");
  // A missing name makes Open raise, but the question whether the table exists is simply answered
  // with false.
  EXPECT_FALSE(unnamed->TableExists());

  auto* source = Create<TDataSource>(module_.get());
  source->SetDataSet(rows);
  // The source already shows rows, so taking it as the master of rows would make the table follow
  // itself.
  EXPECT_EQ(RaisedMessage([&] { rows->SetMasterSource(source); }), "Circular datalinks are not allowed");
}

TEST_F(TableTest, ADetailTableShowsTheRowsOfItsMasterAndTakesItsKeyForNewRows) {
  FillRows();
  TVellumTable* master = NewTable("ROWS");
  master->SetIndexName("BYS");
  auto* source = Create<TDataSource>(module_.get());
  source->SetDataSet(master);
  TVellumTable* detail = NewTable("DETAIL");
  detail->Open();
  // Filled before the link exists, so M can be set freely. K is numbered 1 to 6 over all rows,
  // which gives K 1, 2 for M = 1, K 3 for M = 2 and K 4, 5, 6 for M = 3.
  for (int m : {1, 1, 2, 3, 3, 3}) {
    detail->Append();
    detail->FieldByName("M")->SetAsInteger(m);
    detail->FieldByName("K")->SetAsInteger(detail->RecordCount() + 1);
    detail->Post();
  }
  detail->Close();
  detail->SetMasterSource(source);
  detail->SetMasterFields("I");
  master->Open();
  detail->Open();
  // Master in S order: I = 3, 2, 4, 1.
  const std::vector<std::vector<int>> expected = {{4, 5, 6}, {3}, {}, {1, 2}};
  int row = 0;
  for (master->First(); !master->Eof(); master->Next(), ++row) {
    SCOPED_TRACE(row);
    // Every move of the master sets a new range in the detail. I = 4 has no detail rows and must
    // give an empty walk, not the rows of the master row before.
    EXPECT_EQ(Walk(*detail, "K"), expected[static_cast<std::size_t>(row)]);
  }
  master->First();
  detail->Append();
  // The new row has M = 3 before the test sets anything, taken from the master's current row.
  EXPECT_EQ(detail->FieldByName("M")->AsInteger(), 3);
  detail->FieldByName("K")->SetAsInteger(7);
  detail->Post();
  EXPECT_EQ(Walk(*detail, "K"), (std::vector<int>{4, 5, 6, 7}));
  master->Close();
  // Closing the master lifts the range without closing the detail. All seven rows appear in M;K
  // order, and the new K = 7 comes last because it belongs to M = 3.
  EXPECT_EQ(Walk(*detail, "K"), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(TableTest, TheLookupCursorIsACachedCloneAndNoneWhileARangeIsApplied) {
  FillRows();
  auto* table = NewTable<TLookupTable>("ROWS");
  table->Open();
  TDataCursor* cursor = table->GetLookupCursor("S", false);
  ASSERT_NE(cursor, nullptr);
  // Moving the lookup cursor must not move the table, so it can't be the table's own cursor. A
  // second request for the same field returns the same pointer.
  EXPECT_NE(cursor, table->EngineCursor());
  EXPECT_EQ(table->GetLookupCursor("S", false), cursor);
  EXPECT_EQ(table->GetLookupCursor("S", true), nullptr);
  // ROWS has no index on N alone; BYNS, which begins with N, is the only one that can serve this
  // lookup.
  EXPECT_NE(table->GetLookupCursor("N", false), nullptr);
  TVellumTable* master = NewTable("ROWS");
  auto* source = Create<TDataSource>(module_.get());
  source->SetDataSet(master);
  table->SetMasterSource(source);
  table->SetMasterFields("I");
  master->Open();
  // With the master open the table shows only one value of I. A lookup has to see all rows, so no
  // cursor is given.
  EXPECT_EQ(table->GetLookupCursor("S", false), nullptr);
}

TEST_F(TableTest, StoredDefinitionsComeBackFromTheFormText) {
  TVellumTable* table = NewTable("ROWS");
  table->SetName("Rows");
  table->SetIndexFieldNames("N;S");
  // The definitions are loaded before the first WriteForm, so their absence from that text is due
  // to StoreDefs being off and not to empty lists.
  table->IndexDefs().Update();
  std::string unstored = WriteForm(*module_);
  EXPECT_EQ(unstored.find("FieldDefs"), std::string::npos) << unstored;
  table->SetStoreDefs(true);
  const std::string text = WriteForm(*module_);
  EXPECT_NE(text.find("IndexDefs"), std::string::npos) << text;

  TOwned<TTestModule> copy{Create<TTestModule>(nullptr)};
  ReadForm(*copy, text, "copy.form");
  auto* read = As<TVellumTable>(copy->FindComponent("Rows"));
  ASSERT_NE(read, nullptr);
  EXPECT_TRUE(read->StoreDefs());
  EXPECT_EQ(read->IndexFieldNames(), "N;S");
  ASSERT_EQ(read->FieldDefs().Count(), 3);
  ASSERT_EQ(read->IndexDefs().Count(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(read->FieldDefs().Items(i)->Name(), table->FieldDefs().Items(i)->Name());
    EXPECT_EQ(read->FieldDefs().Items(i)->DataType(), table->FieldDefs().Items(i)->DataType());
    EXPECT_EQ(read->FieldDefs().Items(i)->Size(), table->FieldDefs().Items(i)->Size());
    EXPECT_EQ(read->IndexDefs().Items(i)->Name(), table->IndexDefs().Items(i)->Name());
    EXPECT_EQ(read->IndexDefs().Items(i)->Fields(), table->IndexDefs().Items(i)->Fields());
    EXPECT_EQ(read->IndexDefs().Items(i)->Options(), table->IndexDefs().Items(i)->Options());
  }
  // Writing the copy must give the same text again, which also catches stored properties that the
  // loop doesn't compare.
  EXPECT_EQ(WriteForm(*copy), text);
}

TEST_F(TableTest, ADesignTimeInMemoryTableIsCreatedOnOpenAndDroppedOnClose) {
  TVellumTable* table = NewTable("MEMROWS");
  table->SetInMemory(true);
  table->SetDesigning(true);
  try {
    // Opening in design mode creates the table from its definitions, so without a field it has
    // nothing to build and raises.
    table->Open();
    FAIL() << "opened";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "You must define at least one field before you can open an in-memory table at design-time");
  }
  table->FieldDefs().Add("A", ftInteger, 0, true);
  table->FieldDefs().Add("B", ftString, 12);
  // The secondary index is added before the primary on purpose: after Open the primary must be
  // item 0 all the same.
  table->IndexDefs().Add("BYB", "B", TIndexOptions{ixCaseInsensitive});
  table->IndexDefs().Add("", "A", TIndexOptions{ixPrimary});
  // Adding definitions by hand turned storing on, but created nothing yet; the table exists only
  // from Open on.
  EXPECT_TRUE(table->StoreDefs());
  EXPECT_FALSE(table->TableExists());
  table->SetIndexName("BYB");
  table->Open();
  EXPECT_TRUE(table->TableExists());
  for (const auto& [a, b] : std::vector<std::pair<int, std::string>>{{1, "z"}, {2, "Y"}, {3, "x"}}) {
    table->Append();
    table->FieldByName("A")->SetAsInteger(a);
    table->FieldByName("B")->SetAsString(b);
    table->Post();
  }
  // Ignoring case, the order is x, Y, z, so A reads 3, 2, 1. By character codes Y would come
  // before x and give 2, 3, 1.
  EXPECT_EQ(Walk(*table, "A"), (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(table->FieldByName("B")->Size(), 12);
  ASSERT_EQ(table->IndexDefs().Count(), 2);
  EXPECT_TRUE(table->IndexDefs().Items(0)->Options().Contains(ixPrimary));
  EXPECT_EQ(table->IndexDefs().Items(1)->Name(), "BYB");
  EXPECT_TRUE(table->IndexDefs().Items(1)->Options().Contains(ixCaseInsensitive));
  table->Close();
  EXPECT_FALSE(table->TableExists());
}

TEST_F(TableTest, AnInMemoryCreateChecksTheDescriptorLimitsBeforeNarrowing) {
  struct TCase {
    // 1024 fields are the most that are accepted; 1025 fields or 33 indexes are refused. The index
    // case has two fields because its indexes are all on F1.
    int fields, indexes;
    std::int32_t code;
  } const cases[] = {{1025, 0, kErrFieldLimits}, {2, 33, kErrIndexLimits}, {1024, 0, 0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.fields);
    TVellumTable* table = NewTable("LIMITS");
    table->SetInMemory(true);
    for (int i = 0; i < c.fields; ++i) table->FieldDefs().Add("F" + std::to_string(i), ftInteger);
    for (int i = 0; i < c.indexes; ++i) table->IndexDefs().Add("X" + std::to_string(i), "F1", {});
    try {
      table->CreateInMemoryTable();
      // Reached only when the create didn't raise, so a case that expects an error fails here.
      EXPECT_EQ(c.code, 0);
      table->Open();
      EXPECT_EQ(table->FieldDefs().Count(), c.fields);
      table->Close();
      table->DropInMemoryTable();
    } catch (const EVellumEngineError& e) {
      EXPECT_EQ(e.ErrorCode(), c.code);
    }
    // True for refused and for accepted cases: a refused create leaves nothing behind, and the
    // accepted table was dropped. All cases share one name, so a leftover would disturb the next.
    EXPECT_FALSE(table->TableExists());
  }
}

}  // namespace
}  // namespace vellum::testing
