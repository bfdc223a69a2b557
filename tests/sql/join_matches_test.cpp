// Equality joins whose target rows are held in memory give exactly the rows, in the
// same order, that the walk filtering the target's cursor for each owner row gives:
// whole-number keys (text keys keep the filter), duplicates on both sides, NULL keys, owners without a
// partner, left outer joins, targets with filters of their own, chains, and re-executed
// statements after the target changed.
#include <string>
#include <vector>

#include "result_rows.h"
#include "sql/join_matches.h"
#include "sql_test_support.h"

namespace vellum {
namespace {

using testing::kNull;
using testing::ResultRows;
using testing::SqlTest;
using testing::V;

// Sets the walk for the time of one statement and puts the default back.
class TMatchesSwitch {
 public:
  explicit TMatchesSwitch(bool on) { TJoinMatches::Enabled = on; }
  ~TMatchesSwitch() { TJoinMatches::Enabled = true; }
  TMatchesSwitch(const TMatchesSwitch&) = delete;
  TMatchesSwitch& operator=(const TMatchesSwitch&) = delete;
};

class JoinMatchesTest : public SqlTest {
 protected:
  void SetUp() override {
    SqlTest::SetUp();
    const std::vector<testing::TFieldSpec> fields = {
        {"k", kFieldTypeInteger}, {"t", kFieldTypeString, 6}, {"s", kFieldTypeSmallInt}, {"x", kFieldTypeInteger}};
    // Owners: duplicates, NULLs, values without a partner, texts that differ only in
    // case, trailing blanks or a '*'.
    MakeTable("o", fields,
              {{V(1), V("ab"), V(-1), V(10)},
               {V(2), V("AB"), V(2), V(20)},
               {kNull, kNull, kNull, V(30)},
               {V(1), V("ab "), V(-1), V(40)},
               {V(7), V("ab*"), V(7), V(50)},
               {V(3), V("zz"), V(3), V(60)},
               {V(0), V(""), V(0), V(70)}});
    // Targets: unindexed with duplicates and NULL keys, and keyed on k.
    MakeTable("g", fields,
              {{V(1), V("ab"), V(-1), V(1)},
               {V(3), V("zz"), V(3), V(2)},
               {kNull, kNull, kNull, V(3)},
               {V(1), V("ab"), V(5), V(4)},
               {V(2), V("ab "), V(2), V(5)},
               {V(9), V("AB"), V(9), V(6)},
               {V(0), V("abc"), V(0), V(7)}});
    MakeTable("gk", {{"k", kFieldTypeInteger}, {"x", kFieldTypeInteger}},
              {{V(3), V(3)}, {V(1), V(1)}, {V(2), V(2)}, {V(5), V(5)}, {V(0), V(0)}}, {1});
    // Texts under a language compare by the locale: those joins keep the filter.
    MakeTable("lo", {{"t", kFieldTypeString, 6}}, {{V("ab")}, {V("AB")}, {V("x")}}, {}, 1029);
    MakeTable("lg", {{"t", kFieldTypeString, 6}, {"x", kFieldTypeInteger}}, {{V("ab"), V(1)}, {V("Ab"), V(2)}}, {},
              1029);
  }

  // The rows of the statement with the target rows in memory or not, and whether some
  // join of it held them.
  std::vector<std::string> Rows(const std::string& text, bool inMemory, bool& held) {
    TMatchesSwitch walk(inMemory);
    TDataCursor& cursor = Run(text);
    held = false;
    const TDataQuery& q = *statement_->MainQuery;
    for (std::int32_t i = 0; i < q.Sources.Count; ++i)
      for (std::int32_t j = 0; j < q.SourceAt(i)->Joins.Count; ++j) held |= q.SourceAt(i)->JoinAt(j)->MatchesLoaded;
    return ResultRows(cursor);
  }
};

TEST_F(JoinMatchesTest, GiveTheRowsOfTheFilteredWalk) {
  struct TCase {
    const char* text;
    bool held;
  };
  const TCase cases[] = {
      {"SELECT o.x, g.x FROM o, g WHERE o.k = g.k", true},
      {"SELECT o.x, g.x FROM o LEFT JOIN g ON o.k = g.k", true},
      {"SELECT o.x, g.x FROM o JOIN g ON g.k = o.k", true},
      {"SELECT o.x, g.x FROM g RIGHT JOIN o ON o.k = g.k", true},
      {"SELECT o.x, g.x FROM o, g WHERE o.s = g.s", true},
      {"SELECT o.x, gk.x FROM o, gk WHERE o.k = gk.k", true},
      {"SELECT o.x, gk.x FROM o LEFT JOIN gk ON gk.k = o.k", true},
      // The target's own conditions: unindexed (tested per joined row), indexed (a
      // filter of the target), and a left join's NULL test on the joined row.
      {"SELECT o.x, g.x FROM o, g WHERE o.k = g.k AND g.x > 2", true},
      {"SELECT o.x, gk.x FROM o, gk WHERE o.k = gk.k AND gk.k < 3", true},
      {"SELECT o.x, g.x FROM o LEFT JOIN g ON o.k = g.k WHERE g.x IS NULL", true},
      {"SELECT o.x, g.x FROM o LEFT JOIN g ON o.k = g.k AND g.x > 3", true},
      // Keys of two columns.
      {"SELECT o.x, g.x FROM o, g WHERE o.k = g.k AND g.s = o.s", true},
      {"SELECT o.x, g.x FROM o LEFT JOIN g ON o.k = g.k AND o.s = g.s", true},
      // A chain, and two joins of one owner turning like an odometer.
      {"SELECT o.x, g.x, gk.x FROM o, g, gk WHERE o.k = g.k AND g.s = gk.k", true},
      {"SELECT o.x, g.x, gk.x FROM o, g, gk WHERE o.k = g.k AND o.k = gk.k", true},
      {"SELECT o.x, g.x, gk.x FROM o LEFT JOIN g ON o.k = g.k LEFT JOIN gk ON o.s = gk.k", true},
      // Grouping and aggregates over joined rows.
      {"SELECT o.k, COUNT(*), SUM(g.x) FROM o, g WHERE o.k = g.k GROUP BY o.k", true},
      {"SELECT COUNT(*), MAX(g.x) FROM o, g WHERE o.s = g.s", true},
      {"SELECT DISTINCT g.t FROM o, g WHERE o.k = g.k ORDER BY g.t", true},
      // Not held: texts (their equality passes over trailing blanks and meets NULL
      // in an empty text), values of two types, a comparison other than equality, an
      // expression on the owner's side.
      {"SELECT o.x, g.x FROM o, g WHERE o.t = g.t", false},
      {"SELECT o.x, g.x FROM o LEFT JOIN g ON o.t = g.t", false},
      {"SELECT o.x, g.x FROM o, g WHERE o.k = g.s", false},
      {"SELECT o.x, g.x FROM o, g WHERE o.k < g.k", false},
      {"SELECT o.x, g.x FROM o, g WHERE o.k + 1 = g.k", false},
      {"SELECT o.x, g.x FROM o LEFT JOIN g ON o.k = g.k OR o.s = g.s", false},
      {"SELECT o.x, g.x FROM o LEFT JOIN g ON o.k = g.k AND o.s <= g.s", false},
      {"SELECT lo.t, lg.x FROM lo, lg WHERE lo.t = lg.t", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.text);
    bool heldBefore = false;
    bool held = false;
    const std::vector<std::string> filtered = Rows(c.text, false, heldBefore);
    const std::vector<std::string> inMemory = Rows(c.text, true, held);
    EXPECT_FALSE(heldBefore);
    EXPECT_EQ(held, c.held);
    EXPECT_EQ(inMemory, filtered);
  }
}

TEST_F(JoinMatchesTest, KeepTheFilteredWalksMeaningOfNull) {
  // NULL keys meet each other, as the filter's equality makes them, and a NULL is not
  // a zero; duplicates on both sides give every pair, in the target's order.
  bool held = false;
  EXPECT_EQ(testing::Joined(Rows("SELECT o.x, g.x FROM o, g WHERE o.k = g.k", true, held)),
            "10,1|10,4|20,5|30,3|40,1|40,4|60,2|70,7");
  EXPECT_TRUE(held);
  EXPECT_EQ(testing::Joined(Rows("SELECT o.x, g.x FROM o LEFT JOIN g ON o.s = g.s", true, held)),
            "10,1|20,5|30,3|40,1|50,NULL|60,2|70,7");
  EXPECT_TRUE(held);
}

TEST_F(JoinMatchesTest, ATargetBeyondTheBoundIsFilteredForEachRow) {
  const std::int64_t bound = TJoinMatches::MaxBytes;
  TJoinMatches::MaxBytes = 100;
  bool held = true;
  const std::vector<std::string> rows = Rows("SELECT o.x, g.x FROM o LEFT JOIN g ON o.k = g.k", true, held);
  TJoinMatches::MaxBytes = bound;
  EXPECT_FALSE(held);
  EXPECT_EQ(testing::Joined(rows), "10,1|10,4|20,5|30,3|40,1|40,4|50,NULL|60,2|70,7");
}

TEST_F(JoinMatchesTest, AReexecutedStatementReadsTheTargetAgain) {
  TQueryStatement& s = NewStatement();
  std::int32_t end = 0;
  s.Prepare("SELECT o.x, gk.x FROM o, gk WHERE o.k = gk.k", end);
  TDataCursor* cursor = nullptr;
  s.Execute(cursor);
  EXPECT_EQ(testing::Joined(ResultRows(*cursor)), "10,1|20,2|40,1|60,3|70,0");
  {
    TDataCursor gk(directory_);
    gk.SetTableName("gk");
    gk.Open();
    std::vector<std::uint8_t> image(gk.GetRecordSize());
    gk.InitRecord(image.data());
    std::uint8_t value[kFieldValueSize + 1] = {7};
    gk.PutField(1, image.data(), false, value);
    gk.PutField(2, image.data(), false, value);
    gk.InsertRecord(image.data(), false);
    gk.Close(false);
  }
  s.Execute(cursor);
  EXPECT_EQ(testing::Joined(ResultRows(*cursor)), "10,1|20,2|40,1|50,7|60,3|70,0");
}

}  // namespace
}  // namespace vellum
