// Built results in particular: BLOB columns copied into the result, a Czech table's
// order, the hidden count field of AVG, sums that wrap, the re-planning of the join
// order, the progress callback's abort, an encrypted INTO table and the temporary
// name taken by someone else.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/process.h"
#include "result_rows.h"
#include "sql_test_support.h"

namespace vellum {
namespace {

using testing::kNull;
using testing::SqlTest;
using testing::V;

class SelectResultTest : public SqlTest {
 protected:
  // Runs the statement and flattens its result: commas between the values of a row, "|" between
  // rows, NULL for a null. Two rows of two values read "2,2|1,1", and an empty result gives "".
  std::string Rows(const std::string& text) { return testing::Joined(testing::ResultRows(Run(text))); }
};

TEST_F(SelectResultTest, BlobColumnsAreCopiedWhole) {
  testing::TTableBuilder b;
  const std::uint16_t id = b.Field("id", fldInteger);
  const std::uint16_t memo = b.Field("memo", fldBlob, 0, 22);
  b.Primary({id});
  {
    TDataCursor creator(directory_);
    creator.SetTableName("notes");
    // The exclusive cursor lives only in this block, so it is gone before the second cursor opens
    // the same table.
    creator.SetExclusive(true);
    creator.CreateTable(b.Definition());
  }
  TDataCursor c(directory_);
  c.SetTableName("notes");
  c.Open();
  std::vector<std::uint8_t> image(c.GetRecordSize());
  // More rows than a cursor may keep BLOBs open at once.
  for (std::int32_t i = 1; i <= 70; ++i) {
    // Starts each row from an empty image; otherwise the rows without a memo would still carry the
    // BLOB field of the row before.
    c.InitRecord(image.data());
    c.PutField(id, image.data(), false, reinterpret_cast<const std::uint8_t*>(&i));
    // Rows 10, 20, up to 70 keep a NULL memo, seven in all, which gives the 63 counted at the end
    // of the test.
    if (i % 10 != 0) {
      // The length grows by 20 dots a row and the text holds the row number, so a truncated memo
      // or one attached to the wrong row shows up. Row 69 has 7 + 1380 = 1387 characters.
      const std::string text = "note " + std::to_string(i) + std::string(static_cast<std::size_t>(i * 20), '.');
      ASSERT_EQ(c.OpenBlob(memo, image.data(), kBlobWrite, false, 1), 0);
      ASSERT_EQ(c.WriteBlob(memo, image.data(), false, 0, text.data(), static_cast<std::int32_t>(text.size())), 0);
    }
    c.InsertRecord(image.data(), false);
    // Needed after each insert: with 70 rows the BLOBs left open would pass the cursor's limit.
    c.FreeBlobBuffers(true);
  }
  c.Close(false);

  // The select list turns the columns around, so in the result memo is field 1 and id is field 2.
  TDataCursor& result = Run("SELECT memo, id FROM notes WHERE id > 2 ORDER BY id DESC");
  EXPECT_EQ(testing::ResultColumns(result), "memo:blob id:int");
  std::vector<std::uint8_t> row(result.GetRecordSize());
  result.First();
  std::int32_t expected = 70;
  while (result.GetNextRecord(row.data()) == 0) {
    bool isNull = false;
    std::uint8_t value[kFieldValueSize + 1] = {};
    result.GetField(2, row.data(), isNull, value);
    std::int32_t n = 0;
    std::memcpy(&n, value, sizeof n);
    EXPECT_EQ(n, expected);
    // Passes no buffer, because only the null flag is wanted; the memo itself is read through the
    // BLOB calls below.
    result.GetField(1, row.data(), isNull, nullptr);
    EXPECT_EQ(isNull, n % 10 == 0) << n;
    if (!isNull) {
      ASSERT_EQ(result.OpenBlob(1, row.data(), kBlobRead, false, 1), 0);
      std::int32_t length = 0;
      ASSERT_EQ(result.GetBlobSize(1, row.data(), false, length), 0);
      std::string text(static_cast<std::size_t>(length), '\0');
      std::int32_t read = 0;
      ASSERT_EQ(result.ReadBlob(1, row.data(), false, 0, text.data(), length, read), 0);
      EXPECT_EQ(text, "note " + std::to_string(n) + std::string(static_cast<std::size_t>(n * 20), '.'));
      // Releases the BLOB before the next row, as the loop reads more memos than may stay open at
      // once.
      result.FreeBlob(1, row.data(), 1, false);
    }
    --expected;
  }
  // Counts down from 70 to 3, the last id above 2, and so ends at 2. This catches a result that
  // stops early, which the checks inside the loop would not notice.
  EXPECT_EQ(expected, 2);
  statement_.reset();
  EXPECT_EQ(ErrorOf([&] { Prepare("SELECT DISTINCT memo FROM notes"); }),
            "Invalid BLOB column 'memo' specified in DISTINCT clause");
  EXPECT_EQ(Rows("SELECT COUNT(memo), COUNT(*) FROM notes"), "63,70");
}

TEST_F(SelectResultTest, ACzechTableSortsByItsLanguage) {
  // Code page 1250: \xE8 is c with caron; "ch" sorts after "h".
  MakeTable("cz", {{"w", fldString, 10}, {"n", fldInteger}},
            {{V("zima"), V(1)}, {V("chata"), V(2)}, {V("hrad"), V(3)}, {V("\xE8" "as"), V(4)}, {V("cena"), V(5)},
             {V("hrad"), V(6)}},
            {}, 1029);
  // Byte order would put "chata" right after "cena" and \xE8 behind "zima". The expected text has
  // c, c with caron, h, ch, z, so it proves that the result is sorted by the source table's
  // language.
  EXPECT_EQ(Rows("SELECT w FROM cz ORDER BY w"), "cena|\xE8" "as|hrad|hrad|chata|zima");
  EXPECT_EQ(Rows("SELECT DISTINCT w FROM cz ORDER BY w DESC"), "zima|chata|hrad|\xE8" "as|cena");
  EXPECT_EQ(Rows("SELECT w, COUNT(n) FROM cz GROUP BY w HAVING COUNT(n) > 1"), "hrad,2");
}

TEST_F(SelectResultTest, EmptyTablesAndTheFirstFieldsNulls) {
  MakeTable("nul", {{"a", fldInteger}, {"x", fldInteger}}, {{kNull, V(1)}, {V(2), V(2)}, {kNull, V(-4)}});
  MakeTable("none", {{"a", fldInteger}, {"x", fldInteger}}, {});
  // Without GROUP BY an aggregate query gives one row even from an empty table, while a plain
  // column gives none. In that row COUNT(*) and AVG are 0, but MIN, MAX and COUNT(x) are NULL.
  // With GROUP BY the NULLs form one group that comes first: its values 1 and -4 give the maximum
  // 1.
  const struct {
    const char* text;
    const char* rows;
  } cases[] = {
      {"SELECT COUNT(*), SUM(x) FROM nul", "3,-1"},
      {"SELECT COUNT(*) FROM nul", "3"},
      {"SELECT COUNT(*) FROM nul WHERE x < 2", "2"},
      {"SELECT MAX(x) FROM nul WHERE x < 0", "-4"},
      {"SELECT a, MAX(x) FROM nul GROUP BY a", "NULL,1|2,2"},
      {"SELECT MIN(x), MAX(x) FROM none", "NULL,NULL"},
      {"SELECT COUNT(x) FROM none", "NULL"},
      {"SELECT COUNT(*) FROM none", "0"},
      {"SELECT AVG(x) FROM none", "0"},
      {"SELECT COUNT(*), MAX(a) FROM none", "0,NULL"},
      {"SELECT x FROM none", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Rows(c.text), c.rows) << c.text;
    statement_.reset();
  }
}

TEST_F(SelectResultTest, AnOrderTheGroupingGivesIsNotSortedAgain) {
  MakeTable("t", {{"g", fldInteger}, {"h", fldInteger}}, {{V(2), V(1)}, {V(1), V(1)}, {V(2), V(3)}});
  // Grouping leaves the rows ascending by the group fields, so the sort is skipped only when ORDER
  // BY names the same fields in the same order, ascending. DESC or "h, g" against "g, h" needs the
  // sort, and after DISTINCT even the shorter list "g" does.
  EXPECT_TRUE(Prepare("SELECT g, COUNT(*) FROM t GROUP BY g ORDER BY g").OrderBySatisfied);
  EXPECT_FALSE(Prepare("SELECT g, COUNT(*) FROM t GROUP BY g ORDER BY g DESC").OrderBySatisfied);
  EXPECT_FALSE(Prepare("SELECT g, h FROM t GROUP BY g, h ORDER BY h, g").OrderBySatisfied);
  EXPECT_TRUE(Prepare("SELECT DISTINCT g, h FROM t ORDER BY g, h").OrderBySatisfied);
  EXPECT_FALSE(Prepare("SELECT DISTINCT g, h FROM t ORDER BY g").OrderBySatisfied);
  EXPECT_EQ(Rows("SELECT g, COUNT(*) FROM t GROUP BY g ORDER BY g DESC"), "2,2|1,1");
  EXPECT_EQ(Rows("SELECT g, h FROM t GROUP BY g, h ORDER BY h DESC, g"), "2,3|1,1|2,1");
}

TEST_F(SelectResultTest, AnAverageKeepsAHiddenCountField) {
  // Group 1 holds 2, NULL and 5, which averages to 7 / 2 = 3.5; counting the NULL would give 7 /
  // 3.
  MakeTable("t", {{"g", fldInteger}, {"x", fldSmallInt}}, {{V(1), V(2)}, {V(1), kNull}, {V(1), V(5)}, {V(2), kNull}});
  TDataCursor& result = Run("SELECT g, AVG(x) FROM t GROUP BY g");
  // Two selected columns make three fields, the third being the count. ResultColumns and
  // ResultRows below show only two, so they leave out fields marked Internal.
  ASSERT_EQ(result.GetFieldCount(), 3);
  TEngineFieldDesc hidden;
  result.GetFieldDesc(3, hidden);
  EXPECT_EQ(hidden.GetName(), "Sys__Avg__Count3");
  EXPECT_EQ(hidden.Internal, 1);
  EXPECT_EQ(testing::ResultColumns(result), "g:int Average Of x:float");
  // The count leaves out the NULLs; a group of NULLs averages to 0.
  EXPECT_EQ(testing::Joined(testing::ResultRows(result)), "1,3.5|2,0");
}

TEST_F(SelectResultTest, AnAggregateSubSelectIsReadAsItsResultField) {
  // The sub-selects work out to (1 + 2 + 3) / 3 = 2 and 30000 + 30000 + 5 = 60005.
  MakeTable("t", {{"x", fldInteger}, {"s", fldSmallInt}}, {{V(1), V(30000)}, {V(2), V(30000)}, {V(3), V(5)}});
  // The average is a float, the smallint sum an integer beyond the smallint range.
  EXPECT_EQ(Rows("SELECT x FROM t WHERE x IN (SELECT AVG(x) FROM t)"), "2");
  // The condition does not depend on the outer row, so a correct sum lets all three rows through
  // and a sum cut to 16 bits would let none.
  EXPECT_EQ(Rows("SELECT x FROM t WHERE 60005 IN (SELECT SUM(s) FROM t)"), "1|2|3");
  EXPECT_EQ(Rows("SELECT s, SUM(s) FROM t GROUP BY s HAVING SUM(s) > 32767"), "30000,60000");
}

TEST_F(SelectResultTest, SumsWrapAroundTheirWidth) {
  // The rows are chosen to cross each limit by a little: 2147483647 + 1 wraps to -2147483648,
  // 32767 + 32767 = 65534 still fits 32 bits, and 65535 + 2 = 65537 leaves 1 in 16 bits.
  MakeTable("w", {{"i", fldInteger}, {"s", fldSmallInt}, {"u", fldWord}},
            {{V(2147483647), V(32767), V(65535)}, {V(1), V(32767), V(2)}});
  // A smallint sums into 32 bits; a word into 16.
  EXPECT_EQ(Rows("SELECT SUM(i), SUM(s) FROM w"), "-2147483648,65534");
  TDataCursor& words = Run("SELECT SUM(u) FROM w");
  std::vector<std::uint8_t> image(words.GetRecordSize());
  words.First();
  ASSERT_EQ(words.GetNextRecord(image.data()), 0);
  std::uint8_t value[kFieldValueSize + 1] = {};
  bool isNull = false;
  words.GetField(1, image.data(), isNull, value);
  std::uint16_t sum = 0;
  // Copies just the two bytes of a word, so the check sees the stored 16-bit sum itself.
  std::memcpy(&sum, value, sizeof sum);
  EXPECT_EQ(sum, 1);
}

TEST_F(SelectResultTest, TheSmallestIndexServedInnerTargetDrivesTheLoop) {
  MakeTable("few", {{"eid", fldInteger}, {"note", fldString, 10}}, {{V(3), V("three")}, {V(1), V("one")}});
  MakeTable("many", {{"id", fldInteger}, {"name", fldString, 10}},
            {{V(1), V("a")}, {V(2), V("b")}, {V(3), V("c")}, {V(4), V("d")}, {V(5), V("e")}}, {1});
  for (const bool optimize : {true, false}) {
    const std::string text = std::string("SELECT m.name, f.note FROM many m, few f WHERE m.id = f.eid") +
                             (optimize ? "" : " NOJOINOPTIMIZE");
    TDataCursor& result = Run(text);
    std::vector<std::string> rows = testing::ResultRows(result);
    // The order of the rows depends on which table drives the loop, so they are sorted before one
    // expected text can serve both plans.
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(testing::Joined(rows), "a,one|c,three") << text;
    // With optimizing, "few" with its 2 rows drives and "many" is looked up by id; NOJOINOPTIMIZE
    // keeps the written order, with m first.
    EXPECT_EQ(statement_->MainQuery->FirstSource->CorrelationName.Str(), optimize ? "f" : "m") << text;
    statement_.reset();
  }
  // Without an index on the owner's side the join is not turned around: it would scan
  // the owner for every row.
  Run("SELECT m.name, f.note FROM many m, few f WHERE m.name = f.note");
  EXPECT_EQ(statement_->MainQuery->FirstSource->CorrelationName.Str(), "m");
}

TEST_F(SelectResultTest, AnAbortLeavesAPartlyFilledSortedResult) {
  MakeTable("t", {{"n", fldInteger}}, {{V(5)}, {V(3)}, {V(9)}, {V(1)}});
  TQueryStatement& s = NewStatement();
  std::int32_t end = 0;
  s.Prepare("SELECT n FROM t ORDER BY n", end);
  std::vector<std::int32_t> calls;
  // The callback captures nothing and reaches the list through the data pointer, so the list must
  // outlive Execute. Row and percent are packed into one number: 2050 is row 2 at 50 percent.
  s.SetProgressCallback(&calls, [](void* data, std::int32_t row, std::int32_t percent, bool& abort) -> bool {
    auto* seen = static_cast<std::vector<std::int32_t>*>(data);
    seen->push_back(row * 1000 + percent);
    abort = row >= 3;
    return true;
  });
  TDataCursor* cursor = nullptr;
  s.Execute(cursor);
  // The abort is asked for at row 3, so only the first two rows, 5 and 3, are in the result, and
  // they are still sorted. A last call with row 4 and 100 percent comes even after the abort.
  EXPECT_EQ(testing::Joined(testing::ResultRows(*cursor)), "3|5");
  EXPECT_EQ(calls, (std::vector<std::int32_t>{2050, 3075, 4100}));
}

TEST_F(SelectResultTest, AnEncryptedIntoTableLeavesNoPasswordBehind) {
  MakeTable("t", {{"n", fldInteger}}, {{V(1)}, {V(2)}});
  EXPECT_EQ(Rows("SELECT n INTO secret FROM t WHERE n > 1 ENCRYPTED WITH 'pw'"), "2");
  // The password given in the statement must not stay in the session, where it would open the
  // table for later statements.
  EXPECT_FALSE(session_->HasPassword("pw"));
  statement_.reset();
  // The session needs the password again before a cursor can look at the table; it is taken out
  // afterwards so that the next statement runs without it.
  session_->AddPassword("pw");
  {
    TDataCursor check(directory_);
    check.SetTableName("secret");
    EXPECT_TRUE(check.IsEncrypted());
  }
  session_->RemovePassword("pw");
  // A second statement may not overwrite the table.
  const std::string again = ErrorOf([&] { Prepare("SELECT n INTO secret FROM t"); });
  // A search limited to position 0 tests the beginning only, so the wording after the error number
  // is left open.
  EXPECT_EQ(again.rfind("Vellum Engine Error # 13060", 0), 0u) << again;
}

TEST_F(SelectResultTest, ATemporaryNameTakenMeanwhileGivesWayToTheNext) {
  MakeTable("t", {{"n", fldInteger}}, {{V(7)}});
  // Another process took the name that the directory offers first: its index file
  // is there, though no data file is.
  auto id = static_cast<std::int32_t>(platform::GetCurrentThreadId());
  // Rebuilds the first name to be tried: up to five leading digits of the thread ID, then 0. An ID
  // of 1234567 gives "123450.IDX". Widening before llabs avoids overflow for the smallest 32-bit
  // value.
  const std::string prefix = std::to_string(std::llabs(static_cast<long long>(id))).substr(0, 5);
  const std::filesystem::path taken = dir_.Path() / (prefix + "0.IDX");
  // The stream is a temporary and closes at the end of this line, so the file is complete on disk
  // before the query looks for a name.
  std::ofstream(taken.string()) << "taken";
  EXPECT_EQ(Rows("SELECT n FROM t ORDER BY n"), "7");
  // The right rows alone are not enough: the file of the other process must not be deleted when
  // the statement picks its own name.
  EXPECT_TRUE(std::filesystem::exists(taken));
}

}  // namespace
}  // namespace vellum
