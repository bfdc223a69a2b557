// Binding of SELECT: result names and types, "*" expansion, the limits and failures of
// the select list, ORDER BY, GROUP BY, DISTINCT and HAVING, and the live ORDER BY's
// match against the indexes of its table.
#include <string>

#include "sql_test_support.h"

namespace vellum {
namespace {

using testing::SqlTest;
using testing::V;

// Two small tables for binding tests. Both have a column a, at different field numbers, so an
// unqualified a shows which table is searched first; the other names occur in one table only.
class ResolutionTest : public SqlTest {
 protected:
  void SetUp() override {
    SqlTest::SetUp();
    MakeTable("t",
              {{"a", kFieldTypeInteger},
               {"b", kFieldTypeString, 10},
               {"m", kFieldTypeBlob, 0, kFieldSubTypeMemo},
               {"s", kFieldTypeSmallInt}},
              {{V(1), V("x")}});
    MakeTable("u", {{"k", kFieldTypeInteger}, {"a", kFieldTypeInteger}}, {});
  }

  // "name:type/size" of every result column, in order.
  static std::string Columns(const TDataQuery& q) {
    std::string text;
    for (std::int32_t i = 0; i < q.ResultFields.Count; ++i) {
      const TResultField* f = q.ResultFieldAt(i);
      if (i) text += ", ";
      // Size is that of the result field, not the declared length: b, declared with 10, shows as
      // 1/11 and the two-character constant 'zz' as 1/3.
      text += f->ResultName.Str() + ":" + std::to_string(f->DataType) + "/" + std::to_string(f->Size);
    }
    return text;
  }
};

struct TColumnsCase {
  const char* text;
  const char* columns;
};

TEST_F(ResolutionTest, ResultNamesAndTypes) {
  // The last 30 start with a letter, as a result table's field name must.
  const std::string alias40 = "abcdefghijklmnopqrstABCDEFGHIJ0123456789";
  // Exactly 30 characters, the longest name kept whole, so any suffix must push characters out at
  // the front.
  const std::string name30 = "nabcdefghijklmnopqrstuvwxyzABC";
  // Among columns written one by one, the earlier of two equal names gets the suffix and the last
  // keeps its name. Generated names and the columns of one star go the other way: the first stays
  // plain and the later one is numbered. Names are compared without regard to case, so in a, A, a
  // the second item cannot take A_1 beside a_1 and becomes A_2.
  const TColumnsCase cases[] = {
      {"SELECT a, b, m, s FROM t", "a:6/4, b:1/11, m:3/8, s:5/2"},
      {"SELECT a, a FROM t", "a_1:6/4, a:6/4"},
      {"SELECT a, b AS a FROM t", "a_1:6/4, a:1/11"},
      // A new name is tested against the names of the other items as they stand.
      {"SELECT a, A, a FROM t", "a_1:6/4, A_2:6/4, a:6/4"},
      {"SELECT SUM(a), SUM(a) FROM t", "Sum Of a:6/4, Sum Of a_1:6/4"},
      {"SELECT a + 1, a + 2 FROM t", "Expression:6/4, Expression_1:6/4"},
      {"SELECT COUNT(*) FROM t", "Count Of *:6/4"},
      {"SELECT COUNT(*) AS n, COUNT(b) FROM t", "n:6/4, Count Of b:6/4"},
      {"SELECT AVG(a), MIN(a), MAX(s), SUM(a * 2), COUNT(a + 1) FROM t",
       "Average Of a:6/4, Min Of a:6/4, Max Of s:5/2, Sum Of Expr:6/4, Count Of Expr:6/4"},
      {"SELECT UPPER(b) FROM t", "Expression:1/11"},
      // A string that names a column is that column.
      // The constant first gets a default name; it keeps the column's name as written.
      {"SELECT 'b', 'b' AS c, 'zz' FROM t", "b:1/11, c:1/11, Expression_1:1/3"},
      {"SELECT t.* FROM t", "a:6/4, b:1/11, m:3/8, s:5/2"},
      {"SELECT * FROM u, t", "k:6/4, a:6/4, a_1:6/4, b:1/11, m:3/8, s:5/2"},
      {"SELECT u.*, k FROM u", "k_1:6/4, a:6/4, k:6/4"},
      // The order the statement names its tables in, whatever drives the join.
      {"SELECT * FROM t RIGHT JOIN u ON t.a = u.a", "a:6/4, b:1/11, m:3/8, s:5/2, k:6/4, a_1:6/4"},
      {"SELECT u.a, t.a FROM t, u", "a_1:6/4, a:6/4"},
  };
  for (const TColumnsCase& c : cases) {
    EXPECT_EQ(Columns(Prepare(c.text)), c.columns) << c.text;
    // Drops the prepared statement so that the next case starts afresh.
    statement_.reset();
  }
  // An alias keeps its last 30 characters; a suffix keeps the base's last 28.
  EXPECT_EQ(Columns(Prepare("SELECT a AS " + alias40 + " FROM t")), alias40.substr(10) + ":6/4");
  // Both items ask for the same 30 characters. The first gives way: 28 kept characters and _1 make
  // 30 again.
  EXPECT_EQ(Columns(Prepare("SELECT a AS " + name30 + ", b AS " + name30 + " FROM t")),
            name30.substr(2) + "_1:6/4, " + name30 + ":1/11");
  EXPECT_EQ(TDataQuery::SuffixedName("Expression", "1"), "Expression_1");
  // A two-digit suffix takes three characters with its underscore, leaving 27 for the base.
  EXPECT_EQ(TDataQuery::SuffixedName(name30, "12"), name30.substr(3) + "_12");
}

TEST_F(ResolutionTest, ItemsAreBoundToTheirTablesAndFields) {
  TDataQuery& q = Prepare("SELECT COUNT(*) FROM u, t");
  // COUNT(*) still needs a source column, and it is given the first column of the first table,
  // here k of u.
  const TResultField* count = q.ResultFieldAt(0);
  EXPECT_EQ(count->CountStar, 1);
  EXPECT_EQ(count->SourceColumn.Str(), "k");
  EXPECT_EQ(count->CorrelationName.Str(), "u");
  EXPECT_EQ(count->ResultName.Str(), "Count Of *");
  // Counting rows alone is a special case for a single table; with the join of u and t it does not
  // apply, as the one-table query below shows.
  EXPECT_FALSE(q.CountOnly);
  EXPECT_TRUE(q.AllAggregates);
  // A select list of aggregates counts as grouped even without GROUP BY, since it folds all rows
  // into one.
  EXPECT_TRUE(q.Grouped);
  EXPECT_TRUE(Prepare("SELECT COUNT(*) FROM t").CountOnly);

  TDataQuery& plain = Prepare("SELECT t.b, s FROM u, t");
  EXPECT_EQ(plain.ResultFieldAt(0)->SourceTable, plain.SourceAt(1));
  // Field numbers start at 1, so b, the second column of t, is 2. SourceAt and ResultFieldAt count
  // from 0.
  EXPECT_EQ(plain.ResultFieldAt(0)->SourceFieldNo, 2);
  // The item was written without a table; binding fills in the one where s was found.
  EXPECT_EQ(plain.ResultFieldAt(1)->CorrelationName.Str(), "t");
  EXPECT_EQ(plain.ResultFieldAt(1)->ResultFieldNo, 2);
  EXPECT_FALSE(plain.ResultHasBlobs);

  TDataQuery& named = Prepare("SELECT 'b' FROM t");
  // A quoted text that matches a column name is bound as that column, so it is not a calculated
  // item.
  EXPECT_EQ(named.ResultFieldAt(0)->Calculated, 0);
  EXPECT_EQ(named.ResultFieldAt(0)->SourceColumn.Str(), "b");
  EXPECT_EQ(named.ResultFieldAt(0)->SourceFieldNo, 2);

  EXPECT_TRUE(Prepare("SELECT m FROM t").ResultHasBlobs);
  // A memo column passed straight through is a blob in the result but not a calculated one; the
  // same column coming out of an IF expression is.
  EXPECT_FALSE(Prepare("SELECT m FROM t").HasCalculatedBlob);
  EXPECT_TRUE(Prepare("SELECT IF(a = 1 THEN m ELSE m) FROM t").HasCalculatedBlob);
}

TEST_F(ResolutionTest, SourceColumnLookups) {
  TDataQuery& q = Prepare("SELECT * FROM u, t x");
  TSourceTable* u = q.SourceAt(0);
  TSourceTable* x = q.SourceAt(1);
  // 77 is no field number of either table, so finding it unchanged later proves that the lookups
  // did not write to it.
  std::uint16_t field = 77;
  // All columns and empty names answer with the table, leaving the number alone.
  EXPECT_EQ(q.FindSourceColumn("x", "*", field), x);
  EXPECT_EQ(q.FindSourceColumn("X", "", field), x);
  EXPECT_EQ(q.FindSourceColumn("", "*", field), u);
  EXPECT_EQ(q.FindSourceColumn("", "", field), u);
  EXPECT_EQ(field, 77);
  // The first table with the column wins.
  EXPECT_EQ(q.FindSourceColumn("", "A", field), u);
  EXPECT_EQ(field, 2);
  EXPECT_EQ(q.FindSourceColumn("x", "a", field), x);
  EXPECT_EQ(field, 1);
  EXPECT_EQ(q.FindSourceColumn("", "m", field), x);
  EXPECT_EQ(field, 3);
  // A table name limits the search: m exists in x, but the lookup does not go on to it.
  EXPECT_EQ(q.FindSourceColumn("u", "m", field), nullptr);
  // Once t has the alias x, its own name no longer finds it.
  EXPECT_EQ(q.FindSourceColumn("t", "a", field), nullptr);
  EXPECT_EQ(q.FindSourceTable(""), u);
  EXPECT_EQ(q.FindSourceTable("nothing"), nullptr);
}

struct TFailureCase {
  const char* text;
  const char* message;
};

// Each text breaks one rule of binding, and the exact message is compared because it names the
// clause and the item at fault. Parts the statement did not write appear as empty quotes.
TEST_F(ResolutionTest, BindingFailures) {
  // Some refusals are less direct than they look. ORDER BY 0 is reported as an empty column name,
  // not as a bad number. ORDER BY 2 on a memo column is reported as an invalid number, while GROUP
  // BY names the BLOB column. With GROUP BY s, ordering by a fails because a occurs only inside
  // SUM. HAVING can use only aggregates that are also in the select list, so AVG(a) is refused
  // beside SUM(a).
  const TFailureCase cases[] = {
      {"SELECT z FROM t", "Invalid column name 'z' or table correlation name '' specified in source columns"},
      {"SELECT x.a FROM t", "Invalid column name 'a' or table correlation name 'x' specified in source columns"},
      {"SELECT x.* FROM t", "Invalid column name '*' or table correlation name 'x' specified in source columns"},
      {"SELECT COUNT(x.*) FROM t", "Invalid column name '*' or table correlation name 'x' specified in source columns"},
      {"SELECT [] FROM t", "Invalid column name '' or table correlation name '' specified in source columns"},
      {"SELECT t.[] FROM t", "Invalid column name '' or table correlation name 't' specified in source columns"},
      {"SELECT a + z FROM t", "Invalid column name 'z' or table correlation name '' specified in source columns"},
      {"SELECT t.* AS x FROM t", "Invalid use of column correlation name 'x' for '*' specified in source columns"},
      {"SELECT * x FROM t", "Invalid use of column correlation name 'x' for '*' specified in source columns"},
      {"SELECT b, SUM(a) FROM t", "Invalid use of aggregate function(s), the necessary GROUP BY clause is missing"},
      {"SELECT *, COUNT(*) FROM t", "Invalid use of aggregate function(s), the necessary GROUP BY clause is missing"},
      {"SELECT SUM(a) FROM t HAVING SUM(a) > 1", "A GROUP BY clause must exist in order to use the HAVING clause"},
      {"SELECT a FROM t WHERE a = 1 ORDER BY 5", "Invalid column number '5' specified in ORDER BY clause"},
      {"SELECT a, b, s FROM t ORDER BY 9", "Invalid column number '9' specified in ORDER BY clause"},
      {"SELECT a, m FROM t ORDER BY 2", "Invalid column number '2' specified in ORDER BY clause"},
      {"SELECT a FROM t ORDER BY 0", "Invalid column name '' or table correlation name '' specified in ORDER BY clause"},
      {"SELECT a FROM t ORDER BY x.a", "Invalid column name 'a' or table correlation name 'x' specified in ORDER BY clause"},
      {"SELECT s, SUM(a) FROM t GROUP BY s ORDER BY a",
       "Invalid column name 'a' or table correlation name '' specified in ORDER BY clause"},
      {"SELECT a FROM t GROUP BY 2", "Invalid column number '2' specified in GROUP BY clause"},
      {"SELECT a FROM t GROUP BY z", "Invalid column name 'z' or table correlation name '' specified in GROUP BY clause"},
      {"SELECT a, m FROM t GROUP BY m", "Invalid BLOB column 'm' specified in GROUP BY clause"},
      {"SELECT a, m FROM t GROUP BY a, 2", "Invalid BLOB column 'm' specified in GROUP BY clause"},
      {"SELECT DISTINCT a, m FROM t", "Invalid BLOB column 'm' specified in DISTINCT clause"},
      {"SELECT s, SUM(a) FROM t GROUP BY s HAVING AVG(a) > 1",
       "Expression in HAVING clause not found in source columns"},
      {"SELECT s, SUM(a) FROM t GROUP BY s HAVING SUM(a + 1) > 1",
       "Expression in HAVING clause not found in source columns"},
      {"SELECT s, SUM(a) FROM t GROUP BY s HAVING s", "HAVING clause must be a boolean expression"},
      {"SELECT s FROM t GROUP BY s HAVING z > 1",
       "Invalid column name 'z' or table correlation name '' specified in HAVING clause"},
      {"SELECT SUM(b) FROM t",
       "SUM aggregate function must contain a numeric, date, time, or timestamp expression in source columns"},
  };
  for (const TFailureCase& c : cases) {
    EXPECT_EQ(ErrorOf([&] { Prepare(c.text); }), c.message) << c.text;
    // A refused statement must give back every expression node it had built before the error.
    EXPECT_EQ(NodesInUse(), 0) << c.text;
  }
  // Aggregates only need no GROUP BY.
  EXPECT_EQ(ErrorOf([&] { Prepare("SELECT SUM(a), COUNT(*) FROM t"); }), "(no error)");
}

TEST_F(ResolutionTest, TheLimitsOfTheSelectList) {
  // The longest text constant that passes; one more character is refused below.
  const std::string x250(250, 'x');
  EXPECT_EQ(ErrorOf([&] { Prepare("SELECT '" + x250 + "' FROM t"); }), "(no error)");
  const std::string message = ErrorOf([&] { Prepare("SELECT '" + x250 + "x' FROM t"); });
  // The message quotes the whole long expression, so only its beginning is compared.
  EXPECT_EQ(message.rfind("Column expression ''xxx", 0), 0u) << message;

  std::string columns;
  // Every item gets an alias of its own, c1 to c1024, so the limits are reached without any
  // renaming.
  for (int i = 1; i <= 1024; ++i) columns += (i > 1 ? ", a AS c" : "a AS c") + std::to_string(i);
  // 1024 items pass; the result table then holds at most 1023 fields.
  const std::string limit = ErrorOf([&] { Prepare("SELECT " + columns + " FROM t"); });
  EXPECT_EQ(limit.rfind("Vellum Engine Error # 9492 ", 0), 0u) << limit;
  // The added b is item 1025, and this limit is reported before the result table is tried.
  EXPECT_EQ(ErrorOf([&] { Prepare("SELECT " + columns + ", b FROM t"); }),
            "Maximum number of columns (1024) in result set exceeded");
  // The same column over and over: repeated items are legal in both clauses and each counts
  // towards the limit.
  std::string items = "a";
  for (int i = 2; i <= 1024; ++i) items += ", a";
  EXPECT_EQ(ErrorOf([&] { Prepare("SELECT a FROM t GROUP BY " + items + " ORDER BY " + items); }), "(no error)");
  EXPECT_EQ(ErrorOf([&] { Prepare("SELECT a FROM t GROUP BY " + items + ", a"); }),
            "Maximum number of columns (1024) in GROUP BY clause exceeded");
  EXPECT_EQ(ErrorOf([&] { Prepare("SELECT a FROM t ORDER BY " + items + ", a"); }),
            "Maximum number of columns (1024) in ORDER BY clause exceeded");
}

TEST_F(ResolutionTest, ClausesAreBoundToResultColumns) {
  TDataQuery& q = Prepare("SELECT s, b AS name, MIN(a), MAX(a) FROM t GROUP BY s, name HAVING MAX(a) > 10 "
                          "ORDER BY 1, name DESC");
  // Items are numbered from 0 in the clause lists but result columns from 1: entry 1 is name,
  // which is the second result column. The alias works in GROUP BY and ORDER BY alike.
  EXPECT_EQ(q.GroupBy.At<TGroupByField>(1)->ColumnNumber, 2);
  EXPECT_EQ(q.OrderBy.At<TOrderByField>(1)->ColumnNumber, 2);
  // HAVING tests the MAX column of the result, not the MIN one.
  const TExpToken* max = q.HavingTree->Left;
  // The aggregate in HAVING is replaced by a plain reference to the result column that already
  // holds its value. MAX(a) is the fourth item, hence field 4, and its argument is gone from the
  // tree.
  EXPECT_EQ(max->Kind, etColumn);
  EXPECT_EQ(max->FieldNo, 4);
  EXPECT_EQ(max->ColumnName.Str(), "Max Of a");
  EXPECT_EQ(max->Left, nullptr);
  // A select-list aggregate is found by its name only.
  EXPECT_EQ(ErrorOf([&] { Prepare("SELECT s, SUM(a) FROM t GROUP BY s ORDER BY 'Sum Of a'"); }), "(no error)");
  // DISTINCT goes when GROUP BY already makes the rows distinct.
  EXPECT_FALSE(Prepare("SELECT DISTINCT s FROM t GROUP BY s").Distinct);
}

// One table with indexes that differ in fields, direction and case handling, so that each ORDER BY
// below can match only for the right reason.
class LiveOrderTest : public SqlTest {
 protected:
  // The order of these definitions matters, because the tests name an index by its position: 0 is
  // the primary on a, 1 ABC, 2 BDOWN, 3 CDOWN and 4 SNOCASE.
  void SetUp() override {
    SqlTest::SetUp();
    testing::TTableBuilder b;
    const std::uint16_t a = b.Field("a", kFieldTypeInteger);
    const std::uint16_t f = b.Field("b", kFieldTypeInteger);
    const std::uint16_t c = b.Field("c", kFieldTypeInteger);
    const std::uint16_t s = b.Field("s", kFieldTypeString, 10);
    b.Primary({a});
    b.Secondary("ABC", {a, f, c});
    // BDOWN carries both marks, the one for the whole index and the one for its field, and it is
    // the one that serves ORDER BY b DESC.
    TEngineIndexDesc& down = b.Secondary("BDOWN", {f});
    down.Descending = 1;
    down.FieldDescending[0] = 1;
    // Descending as a whole only: its field's own flag does not say so.
    b.Secondary("CDOWN", {c}).Descending = 1;
    b.Secondary("SNOCASE", {s}).CaseInsensitive = 1;
    TDataCursor creator(directory_);
    creator.SetTableName("ix");
    // Set before the table is created through this cursor, which lives only until the end of
    // SetUp.
    creator.SetExclusive(true);
    creator.CreateTable(b.Definition());
  }
};

// live is the answer expected after a live result was asked for, and index is the position of the
// index that gives the order.
struct TLiveCase {
  const char* text;
  bool live;
  int index;  // -1: no index serves
};

TEST_F(LiveOrderTest, ALiveOrderByIsTheLeadingFieldsOfAnIndex) {
  // The first index that fits is taken: a alone is served by the primary, though ABC starts with a
  // too, and a, b needs ABC. Field order, direction and case handling must all agree, so b, a and
  // a DESC and s without NOCASE find none. Without ORDER BY no index is needed and the result is
  // still live. Calculated order columns, DISTINCT, joins, aggregates, GROUP BY, INTO and
  // subqueries rule it out.
  const TLiveCase cases[] = {
      {"SELECT * FROM ix", true, -1},
      {"SELECT * FROM ix ORDER BY a", true, 0},
      {"SELECT * FROM ix ORDER BY a, b", true, 1},
      {"SELECT a, b, c FROM ix ORDER BY a ASC, b, c", true, 1},
      {"SELECT * FROM ix ORDER BY b, a", false, -1},
      {"SELECT * FROM ix ORDER BY a DESC", false, -1},
      {"SELECT * FROM ix ORDER BY b DESC", true, 2},
      {"SELECT * FROM ix ORDER BY c DESC", false, -1},
      {"SELECT * FROM ix ORDER BY s NOCASE", true, 4},
      {"SELECT * FROM ix ORDER BY s", false, -1},
      {"SELECT a + 1 AS x FROM ix ORDER BY x", false, -1},
      {"SELECT DISTINCT a FROM ix", false, -1},
      {"SELECT * FROM ix, ix x", false, -1},
      {"SELECT COUNT(*) FROM ix", false, -1},
      {"SELECT a FROM ix GROUP BY a", false, -1},
      {"SELECT a INTO r FROM ix", false, -1},
      {"SELECT a FROM ix WHERE a IN (SELECT b FROM ix x)", false, -1},
  };
  for (const TLiveCase& c : cases) {
    // The second argument asks for a live result in every case, including those that must be
    // refused.
    TDataQuery& q = Prepare(c.text, true);
    EXPECT_EQ(q.Live != 0, c.live) << c.text;
    // A refusal also takes back the request, so this flag tells what was granted and not what was
    // asked.
    EXPECT_EQ(q.LiveRequested != 0, c.live) << c.text;
    EXPECT_EQ(q.OrderByIndexed != 0, c.index >= 0) << c.text;
    // The position is compared only when an index serves the order.
    if (c.index >= 0) {
      EXPECT_EQ(q.LiveIndex, c.index) << c.text;
    }
    statement_.reset();
  }
  // Without the request nothing is matched.
  TDataQuery& q = Prepare("SELECT * FROM ix ORDER BY a");
  EXPECT_FALSE(q.Live);
  EXPECT_FALSE(q.OrderByIndexed);
  // A wrong column number stays an error; asking for a live result does not turn it into a mere
  // refusal.
  EXPECT_EQ(ErrorOf([&] { Prepare("SELECT a FROM ix ORDER BY 3", true); }),
            "Invalid column number '3' specified in ORDER BY clause");
}

}  // namespace
}  // namespace vellum
