// INSERT, UPDATE and DELETE over small fixture tables: the rows each statement leaves
// and its RowsAffected, the failures found when it is prepared, statements that read
// their own target, the statement's own transaction and the caller's, progress and
// BLOB values.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "engine/blob_buffer.h"
#include "result_rows.h"
#include "sql/parameter_blobs.h"
#include "sql_test_support.h"

namespace vellum {
namespace {

using testing::Joined;
using testing::kNull;
using testing::ResultRows;
using testing::SqlTest;
using testing::V;

// Runs change statements through Prepare and Execute on small tables built in the test's own
// directory, then compares the rows left behind as one line of text. SetUp builds the tables, Exec
// runs one statement and gives its count, and Rows reads a table back through a cursor of its own,
// so the check doesn't depend on the statement under test. The latest statement stays alive in
// statement_ until a test resets it, which the tests do before they look at rows or files. Tests
// that need an error code, parameters or a progress callback go through RunChange or drive the
// statement by hand.
class RowChangeTest : public SqlTest {
 protected:
  void SetUp() override {
    SqlTest::SetUp();
    session_->SetPrivateDir(dir_.Path().string());
    MakeFixtures();
  }

  void MakeFixtures() {
    // The last argument makes id the key, so a second row with the same id fails. Row 4 has NULL
    // in name and qty: a condition such as qty > 15 doesn't hold for it, and AVG and SUM pass over
    // it.
    MakeTable("item", {{"id", fldInteger}, {"name", fldString, 10}, {"qty", fldInteger}, {"grp", fldInteger}},
              {{V(1), V("a"), V(10), V(1)},
               {V(2), V("b"), V(21), V(1)},
               {V(3), V("c"), V(30), V(2)},
               {V(4), kNull, kNull, V(2)}},
              {1});
    // No key here, so equal rows may stand side by side and Rows shows them in physical order. The
    // two rows mirror each other: every a is found among the b values, which the cases with a
    // subselect on t depend on.
    MakeTable("t", {{"a", fldInteger}, {"b", fldInteger}}, {{V(1), V(2)}, {V(2), V(1)}});
    MakeTable("s", {{"g", fldInteger}, {"x", fldFloat}}, {});
  }
  // The fixtures as they were, for the next case.
  void RemakeFixtures() {
    // The statement goes first, as it may still hold the tables whose files are removed next.
    statement_.reset();
    // Not every table has all three files. remove returns false for a missing one instead of
    // throwing, so the list can name them all.
    for (const char* name : {"item", "t", "s"})
      for (const char* ext : {".DAT", ".IDX", ".BLB"}) std::filesystem::remove(dir_.Path() / (std::string(name) + ext));
    MakeFixtures();
  }

  // Prepares and executes the text; the RowsAffected.
  std::int32_t Exec(const std::string& text) {
    TQueryStatement& s = NewStatement();
    std::int32_t end = 0;
    s.Prepare(text, end);
    // Starts null and must still be null after Execute: a change hands back no result cursor.
    TDataCursor* cursor = nullptr;
    s.Execute(cursor);
    EXPECT_EQ(cursor, nullptr) << text;
    return s.GetRowsAffected();
  }
  // Every row of the table in its primary index's order (physical without one).
  std::string Rows(const std::string& table) {
    // Opened on the same directory object as the statements, so inside an open transaction it also
    // shows rows not yet committed. An empty table gives an empty string.
    TDataCursor cursor(directory_);
    cursor.SetTableName(table);
    cursor.Open();
    return Joined(ResultRows(cursor));
  }
  std::string FileBytes(const std::string& name) const {
    // Binary mode keeps line-end translation from altering the bytes. A file that can't be opened
    // reads as an empty string.
    std::ifstream in(dir_.Path() / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
};

// One statement run on fresh fixtures. The rows are those of the whole table afterwards, while
// rowsAffected counts just the ones the statement touched.
struct TChangeCase {
  const char* text;
  std::int32_t rowsAffected;
  const char* table;
  const char* rows;
};

TEST_F(RowChangeTest, StatementsLeaveTheirRowsAndCountThem) {
  // In "a = b, b = a" the row 1,2 first gets a = 2, and b then takes that new a, giving 2,2. With
  // "id + 10" row 1 becomes 11 and moves behind 4 in key order, so a walk along the live index
  // would meet it again. In the delete on t, removing 1,2 takes the 2 out of the b values, and row
  // 2,1 goes as well only because the subselect was read beforehand. AVG(qty) is (10 + 21) / 2 =
  // 15.5 for group 1 and 30 for group 2, whose other qty is NULL.
  const TChangeCase cases[] = {
      {"INSERT INTO item VALUES (5, 'e', 50, 3)", 1, "item", "1,a,10,1|2,b,21,1|3,c,30,2|4,NULL,NULL,2|5,e,50,3"},
      {"INSERT INTO item (qty, id) VALUES (7, 0)", 1, "item", "0,NULL,7,NULL|1,a,10,1|2,b,21,1|3,c,30,2|4,NULL,NULL,2"},
      {"INSERT INTO item ('name', id) VALUES ('q', 9)", 1, "item",
       "1,a,10,1|2,b,21,1|3,c,30,2|4,NULL,NULL,2|9,q,NULL,NULL"},
      // A value longer than its field is cut to the field.
      {"INSERT INTO item (id, name) VALUES (6, 'abcdefghijklmno')", 1, "item",
       "1,a,10,1|2,b,21,1|3,c,30,2|4,NULL,NULL,2|6,abcdefghij,NULL,NULL"},
      {"INSERT INTO item (id, name) VALUES (6, NULL)", 1, "item", "1,a,10,1|2,b,21,1|3,c,30,2|4,NULL,NULL,2|6,NULL,NULL,NULL"},
      {"UPDATE item SET qty = qty + 1 WHERE grp = 1", 2, "item", "1,a,11,1|2,b,22,1|3,c,30,2|4,NULL,NULL,2"},
      {"UPDATE item SET name = 'z' WHERE id IN (2, 3)", 2, "item", "1,a,10,1|2,z,21,1|3,z,30,2|4,NULL,NULL,2"},
      {"UPDATE item i SET i.qty = 0 WHERE i.id = 1", 1, "item", "1,a,0,1|2,b,21,1|3,c,30,2|4,NULL,NULL,2"},
      {"UPDATE item SET qty = NULL, name = 'n' WHERE qty > 20", 2, "item", "1,a,10,1|2,n,NULL,1|3,n,NULL,2|4,NULL,NULL,2"},
      // Every row once, whatever key it changes.
      {"UPDATE item SET id = id + 10", 4, "item", "11,a,10,1|12,b,21,1|13,c,30,2|14,NULL,NULL,2"},
      {"UPDATE item SET id = id * 10", 4, "item", "10,a,10,1|20,b,21,1|30,c,30,2|40,NULL,NULL,2"},
      {"UPDATE item SET qty = 1 WHERE id > 100", 0, "item", "1,a,10,1|2,b,21,1|3,c,30,2|4,NULL,NULL,2"},
      // Each value sees the columns assigned before it.
      {"UPDATE t SET a = b, b = a", 2, "t", "2,2|1,1"},
      {"UPDATE t SET a = a + 10 WHERE a < 2 COMMIT INTERVAL 1", 1, "t", "11,2|2,1"},
      {"DELETE FROM item WHERE qty > 15", 2, "item", "1,a,10,1|4,NULL,NULL,2"},
      {"DELETE FROM item WHERE name IS NULL", 1, "item", "1,a,10,1|2,b,21,1|3,c,30,2"},
      {"DELETE FROM item COMMIT INTERVAL 1", 4, "item", ""},
      {"DELETE FROM item x WHERE x.id BETWEEN 2 AND 3", 2, "item", "1,a,10,1|4,NULL,NULL,2"},
      // Statements that read their own target see it as it was before they began.
      {"INSERT INTO t SELECT * FROM t", 2, "t", "1,2|2,1|1,2|2,1"},
      {"INSERT INTO t SELECT a + 10, b FROM t WHERE b IN (SELECT a FROM t)", 2, "t", "1,2|2,1|11,2|12,1"},
      {"DELETE FROM t WHERE a IN (SELECT b FROM t)", 2, "t", ""},
      {"UPDATE t SET b = 0 WHERE a IN (SELECT b FROM t WHERE b = 1 OR b = 2)", 2, "t", "1,0|2,0"},
      {"INSERT INTO t (b, a) SELECT id, qty FROM item WHERE id < 3", 2, "t", "1,2|2,1|10,1|21,2"},
      // An aggregate column is read as its result holds it: AVG a float.
      {"INSERT INTO s SELECT grp, AVG(qty) FROM item GROUP BY grp", 2, "s", "1,15.5|2,30"},
      {"INSERT INTO s (x, g) SELECT SUM(qty), COUNT(*) FROM item", 1, "s", "4,61"},
      {"INSERT INTO t SELECT a, b FROM t WHERE a > 5", 0, "t", "1,2|2,1"},
  };
  for (const TChangeCase& c : cases) {
    // Each case starts from the same rows, so cases can be added, dropped or moved without
    // changing the others.
    RemakeFixtures();
    EXPECT_EQ(Exec(c.text), c.rowsAffected) << c.text;
    statement_.reset();
    EXPECT_EQ(Rows(c.table), c.rows) << c.text;
  }
}

TEST_F(RowChangeTest, ParametersGiveTheValuesAndTheCondition) {
  // Driven by hand because Exec has no place to hand over parameters between Prepare and Execute.
  TQueryStatement& s = NewStatement();
  std::int32_t end = 0;
  s.Prepare("UPDATE item SET name = ? WHERE id = ?", end);
  TParameterDescriptor name, id;
  name.DataType = fldString;
  // Ten characters and the closing zero. With the flag byte in front the parameter fills bytes 0
  // to 11, so id starts at 12: its flag there, its four value bytes at 13 to 16, 17 bytes in all.
  name.StoredSize = 11;
  name.Offset = 0;
  id.DataType = fldInteger;
  id.StoredSize = 4;
  id.Offset = 12;
  std::uint8_t buffer[17] = {};
  // The byte at a parameter's offset is its flag, set to 1 where a value follows.
  buffer[0] = 1;
  // Only the three letters are copied; the closing zero comes from the cleared buffer.
  std::memcpy(buffer + 1, "new", 3);
  buffer[12] = 1;
  const std::int32_t three = 3;
  // Copied bytewise, since offset 13 isn't aligned for an integer.
  std::memcpy(buffer + 13, &three, 4);
  // In the order of the question marks in the text: the name of the SET part, then the id of the
  // WHERE part.
  const TParameterDescriptor* descriptors[] = {&name, &id};
  s.SetParams(2, descriptors, buffer);
  TDataCursor* cursor = nullptr;
  s.Execute(cursor);
  EXPECT_EQ(s.GetRowsAffected(), 1);
  // Executed again with other values.
  const std::int32_t one = 1;
  // Only the id changes. The name bytes are left as they were, so row 1 gets 'new' as well.
  std::memcpy(buffer + 13, &one, 4);
  s.SetParams(2, descriptors, buffer);
  s.Execute(cursor);
  // Still 1, not 2: the count starts over with each Execute.
  EXPECT_EQ(s.GetRowsAffected(), 1);
  statement_.reset();
  EXPECT_EQ(Rows("item"), "1,new,10,1|2,b,21,1|3,new,30,2|4,NULL,NULL,2");
}

TEST_F(RowChangeTest, BindingFailuresAreFoundWhenPrepared) {
  // The fixtures have no date column, and the last case needs one.
  MakeTable("d", {{"id", fldInteger}, {"day", fldDate}}, {});
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"INSERT INTO item VALUES (1, 'a')", "The number of values must match the number of table columns"},
      {"INSERT INTO item (id, qty) VALUES (1)", "The number of values must match the number of table columns"},
      {"INSERT INTO item (nope) VALUES (1)",
       "Invalid column name 'nope' or table correlation name '' specified in table columns"},
      {"UPDATE item SET x.qty = 1", "Invalid column name 'qty' or table correlation name 'x' specified in table columns"},
      // A name that finds the table but no field binds nothing, not the field before it.
      {"UPDATE item SET qty = 1, '' = 2",
       "Invalid column name '' or table correlation name '' specified in table columns"},
      {"INSERT INTO item (id, qty) VALUES (1, 'abc')", "Type mismatch between column 'qty' and constant 'abc' in update values"},
      {"INSERT INTO d (day) VALUES ('2001-13-45')",
       "Date, time, or timestamp expression expected, instead found '2001-13-45' in update values"},
  };
  // Exec would go on to Execute if Prepare let a text through, so the unchanged rows checked below
  // show that each refusal came before a write.
  for (const auto& c : cases) EXPECT_EQ(ErrorOf([&] { Exec(c.text); }), c.message) << c.text;
  EXPECT_EQ(Rows("item"), "1,a,10,1|2,b,21,1|3,c,30,2|4,NULL,NULL,2");
}

TEST_F(RowChangeTest, ADateTextIsReadInTheSessionsFormat) {
  MakeTable("d", {{"id", fldInteger}, {"day", fldDate}}, {});
  // With 24 in second place the text is a date only when read as month, day, year.
  EXPECT_EQ(Exec("INSERT INTO d VALUES (1, '12/24/2001')"), 1);
  EXPECT_EQ(Exec("UPDATE d SET day = day + 1"), 1);
  // FieldText has no case for dates, so the day is checked through a condition: 12/24 plus 1 must
  // equal 12/25, and the id of the row found is printed. The statement isn't reset until the rows
  // have been read from its cursor.
  TDataCursor& result = [&]() -> TDataCursor& {
    TQueryStatement& s = NewStatement();
    std::int32_t end = 0;
    s.Prepare("SELECT id FROM d WHERE day = '12/25/2001'", end);
    TDataCursor* cursor = nullptr;
    s.Execute(cursor);
    return *cursor;
  }();
  EXPECT_EQ(Joined(ResultRows(result)), "1");
}

TEST_F(RowChangeTest, AFailureInItsOwnTransactionLeavesTheFilesAsTheyWere) {
  // Bytes are a stricter measure than rows: a change in a header or an index page would show here
  // though the rows read the same.
  const std::string data = FileBytes("item.DAT");
  const std::string index = FileBytes("item.IDX");
  // A value no run can give, so a count that was never set is noticed.
  std::int32_t rows = -1;
  // The first row takes 100, the second one fails on the key.
  EXPECT_EQ(RunChange("UPDATE item SET id = 100", rows), kErrDuplicateKey);
  EXPECT_EQ(rows, 0);
  statement_.reset();
  EXPECT_EQ(FileBytes("item.DAT"), data);
  EXPECT_EQ(FileBytes("item.IDX"), index);
  EXPECT_EQ(Rows("item"), "1,a,10,1|2,b,21,1|3,c,30,2|4,NULL,NULL,2");

  // Committed intervals stay; the count says so.
  EXPECT_EQ(RunChange("UPDATE item SET id = 100 COMMIT INTERVAL 1", rows), kErrDuplicateKey);
  EXPECT_EQ(rows, 1);
  statement_.reset();
  EXPECT_EQ(Rows("item"), "2,b,21,1|3,c,30,2|4,NULL,NULL,2|100,a,10,1");
  EXPECT_FALSE(directory_->InTransaction());

  // 2 + 97 = 99 is free but 3 + 97 = 100 is taken by now. Without an interval the whole insert is
  // one transaction, so 99 must not stay.
  EXPECT_EQ(RunChange("INSERT INTO item SELECT id + 97, name, qty, grp FROM item", rows), kErrDuplicateKey);
  EXPECT_EQ(rows, 0);
  statement_.reset();
  EXPECT_EQ(Rows("item"), "2,b,21,1|3,c,30,2|4,NULL,NULL,2|100,a,10,1");
}

TEST_F(RowChangeTest, InTheCallersTransactionNothingIsRolledBackOrCommitted) {
  directory_->StartTransaction();
  EXPECT_EQ(Exec("UPDATE item SET qty = 0"), 4);
  std::int32_t rows = -1;
  EXPECT_EQ(RunChange("UPDATE item SET id = 100", rows), kErrDuplicateKey);
  EXPECT_EQ(rows, 1);  // the rows changed, none rolled back
  statement_.reset();
  EXPECT_TRUE(directory_->InTransaction());
  // Read before the rollback: both statements' changes are visible, the failed one's first row
  // included.
  EXPECT_EQ(Rows("item"), "2,b,0,1|3,c,0,2|4,NULL,0,2|100,a,0,1");
  // Undoes both statements at once, as neither of them committed.
  directory_->Rollback();
  EXPECT_EQ(Rows("item"), "1,a,10,1|2,b,21,1|3,c,30,2|4,NULL,NULL,2");

  // With COMMIT INTERVAL the caller's transaction is committed in chunks as well.
  directory_->StartTransaction();
  // Three rows with an interval of 2: rows 1 and 2 are committed together, and row 3 is left in
  // the open transaction. The rollback below therefore gives back only row 3's 30.
  EXPECT_EQ(Exec("UPDATE item SET qty = 0 WHERE id < 4 COMMIT INTERVAL 2"), 3);
  statement_.reset();
  directory_->Rollback();
  EXPECT_EQ(Rows("item"), "1,a,0,1|2,b,0,1|3,c,30,2|4,NULL,NULL,2");
}

TEST_F(RowChangeTest, ProgressCountsTheViewAndAnAbortEndsTheWalk) {
  std::vector<std::pair<std::int32_t, std::int32_t>> calls;
  // The callback captures nothing and reaches the test's state through the data pointer it is
  // registered with.
  struct TContext {
    std::vector<std::pair<std::int32_t, std::int32_t>>* calls;
    std::int32_t abortAt;
  } context{&calls, 3};
  auto callback = [](void* data, std::int32_t record, std::int32_t percent, bool& abort) {
    auto* c = static_cast<TContext*>(data);
    c->calls->emplace_back(record, percent);
    // Set on each call, so only the record equal to abortAt asks for the end.
    abort = record == c->abortAt;
    return true;
  };
  auto run = [&](const std::string& text) {
    TQueryStatement& s = NewStatement();
    std::int32_t end = 0;
    s.Prepare(text, end);
    s.SetProgressCallback(&context, callback);
    TDataCursor* cursor = nullptr;
    s.Execute(cursor);
    return s.GetRowsAffected();
  };
  // The abort at record 3 comes before that row is changed, which leaves 2. Percent is record *
  // 100 / 4, and a closing call with 4 and 100 follows even after the abort.
  EXPECT_EQ(run("UPDATE item SET qty = 1"), 2);
  const std::vector<std::pair<std::int32_t, std::int32_t>> expected = {{1, 25}, {2, 50}, {3, 75}, {4, 100}};
  EXPECT_EQ(calls, expected);
  // An abort isn't a failure: the rows changed so far are committed, as the last check of item
  // shows.
  EXPECT_FALSE(directory_->InTransaction());

  // No row to go through: no quotient, no call.
  calls.clear();
  EXPECT_EQ(run("DELETE FROM item WHERE id > 100"), 0);
  EXPECT_TRUE(calls.empty());
  statement_.reset();
  EXPECT_EQ(Rows("item"), "1,a,1,1|2,b,1,1|3,c,30,2|4,NULL,NULL,2");
}

TEST_F(RowChangeTest, BlobValuesAreWrittenWholeAndReplaced) {
  MakeTable("m", {{"id", fldInteger}, {"body", fldBlob, 0, fldstMemo}, {"raw", fldBlob, 0, fldstBinary}}, {}, {1});
  EXPECT_EQ(Exec("INSERT INTO m (id, body) VALUES (1, 'a longer text')"), 1);
  EXPECT_EQ(Exec("INSERT INTO m VALUES (2, NULL, NULL)"), 1);
  // Shorter than the text it replaces, so bytes left over from the old value would show in the
  // final comparison.
  EXPECT_EQ(Exec("UPDATE m SET body = 'short' WHERE id = 1"), 1);
  // The new value is built from the one it replaces, so the old text has to be read before it is
  // overwritten.
  EXPECT_EQ(Exec("UPDATE m SET body = body + '!' WHERE id = 1"), 1);
  {
    // Binary bytes with zeros among them, from a parameter.
    const std::uint8_t bytes[] = {0, 1, 0, 2};
    // The parameter buffer carries only this handle and the length, not the bytes themselves. The
    // handle is released after the statement is gone.
    const std::uint32_t handle = RegisterParameterBlob(bytes);
    TQueryStatement& s = NewStatement();
    std::int32_t end = 0;
    s.Prepare("INSERT INTO m (id, raw) VALUES (3, ?)", end);
    TParameterDescriptor raw;
    raw.DataType = fldBlob;
    raw.SubType = fldstBinary;
    raw.Offset = 0;
    // One flag byte, then four bytes each for length and handle, placed by the two offset
    // constants.
    std::uint8_t buffer[9] = {1};
    const std::int32_t length = sizeof bytes;
    std::memcpy(buffer + kParameterBlobLengthOffset, &length, 4);
    std::memcpy(buffer + kParameterBlobHandleOffset, &handle, 4);
    const TParameterDescriptor* descriptors[] = {&raw};
    s.SetParams(1, descriptors, buffer);
    TDataCursor* cursor = nullptr;
    s.Execute(cursor);
    EXPECT_EQ(s.GetRowsAffected(), 1);
    statement_.reset();
    ReleaseParameterBlob(handle);
  }
  // A copy of a BLOB column is the same bytes, not one more.
  EXPECT_EQ(Exec("UPDATE m SET raw = raw, body = body WHERE id = 3"), 1);
  statement_.reset();
  // Read by hand, as FieldText prints just a marker for a BLOB.
  TDataCursor cursor(directory_);
  cursor.SetTableName("m");
  cursor.Open();
  std::vector<std::uint8_t> image(cursor.GetRecordSize());
  std::map<std::string, std::string> values;
  cursor.First();
  while (cursor.GetNextRecord(image.data()) == 0) {
    std::int32_t id = 0;
    bool isNull = false;
    std::uint8_t value[kFieldValueSize + 1] = {};
    cursor.GetField(1, image.data(), isNull, value);
    std::memcpy(&id, value, 4);
    for (std::uint16_t field : {2, 3}) {
      const std::string key = std::to_string(id) + (field == 2 ? ".body" : ".raw");
      // Without a value buffer, as only the null flag is wanted. A NULL BLOB is noted and never
      // opened.
      cursor.GetField(field, image.data(), isNull, nullptr);
      if (isNull) {
        values[key] = "NULL";
        continue;
      }
      // Open, size, read, free, in that order, and freed while image still holds the record it was
      // opened for; the next GetNextRecord overwrites it.
      ASSERT_EQ(cursor.OpenBlob(field, image.data(), kBlobRead, true, 1), 0);
      std::int32_t length = 0;
      ASSERT_EQ(cursor.GetBlobSize(field, image.data(), true, length), 0);
      // Sized by the stored length, so zero bytes inside the value are kept.
      std::string bytes(static_cast<std::size_t>(length), '\0');
      std::int32_t read = 0;
      ASSERT_EQ(cursor.ReadBlob(field, image.data(), true, 0, bytes.data(), length, read), 0);
      cursor.FreeBlob(field, image.data(), 1, true);
      values[key] = bytes;
    }
  }
  EXPECT_EQ(values["1.body"], "short!");
  EXPECT_EQ(values["1.raw"], "NULL");
  EXPECT_EQ(values["2.body"], "NULL");
  EXPECT_EQ(values["3.body"], "NULL");
  // The length is given because the literal begins with a zero byte and would otherwise make an
  // empty string.
  EXPECT_EQ(values["3.raw"], std::string("\0\1\0\2", 4));
}

TEST_F(RowChangeTest, NoAutoIncStoresTheGivenCounter) {
  // The NULL ids of the two rows are filled in by the counter, as 1 and 2.
  MakeTable("c", {{"id", fldInteger, 0, fldstAutoInc}, {"n", fldInteger}}, {{kNull, V(1)}, {kNull, V(2)}}, {1});
  EXPECT_EQ(Exec("INSERT INTO c (n) VALUES (3)"), 1);
  // The given 40 is stored as it stands and the counter moves up to it, so the next insert without
  // an id gets 41, not 4.
  EXPECT_EQ(Exec("INSERT INTO c VALUES (40, 4) NOAUTOINC"), 1);
  EXPECT_EQ(Exec("INSERT INTO c (n) VALUES (5)"), 1);
  statement_.reset();
  EXPECT_EQ(Rows("c"), "1,1|2,2|3,3|40,4|41,5");
}

}  // namespace
}  // namespace vellum
