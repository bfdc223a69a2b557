// SELECT execution: queries over small fixture tables with their result columns (names
// and types) and rows, the choice between live and built results, the edits of a live
// result, the temporary result table's files, the membership filter of IN (SELECT ...)
// and the failures of join planning.
#include <filesystem>
#include <set>
#include <string>

#include "result_rows.h"
#include "sql_test_support.h"

namespace vellum {
namespace {

using testing::kNull;
using testing::SqlTest;
using testing::V;

// Runs SQL text against three tiny tables and compares the printed columns, rows, plans and error
// messages with literal strings. SetUp builds the tables afresh for each test, so a test may edit
// or add tables without disturbing the next. The base class keeps the current statement in
// statement_. Resetting it ends the result as well, so a cursor reference is used before the reset
// and the folder is checked for leftovers after it. Some tests stop at parsing or preparing, and
// the others execute and read the cursor.
class SelectTest : public SqlTest {
 protected:
  // Pointing the private directory at the tables' own folder puts temporary result files where
  // ExtraFiles can see them. The rows of emp cover the edge cases the tests rely on: NULL in name,
  // dept, pay and bonus, two people called Bob, and negative bonus values. Changing a row changes
  // expected strings throughout the tests below.
  void SetUp() override {
    SqlTest::SetUp();
    session_->SetPrivateDir(dir_.Path().string());
    MakeTable("emp",
              {{"id", fldInteger}, {"name", fldString, 10}, {"dept", fldInteger}, {"pay", fldInteger},
               {"bonus", fldSmallInt}},
              {{V(1), V("Ann"), V(10), V(100), V(-1)},
               {V(2), V("Bob"), V(10), V(200), V(-2)},
               {V(3), V("Cid"), V(20), kNull, V(5)},
               {V(4), kNull, V(20), V(300), kNull},
               {V(5), V("Bob"), kNull, V(50), V(3)}},
              {1});
    // Department 30 has no employee and no site, which gives left joins an unmatched row.
    MakeTable("dept", {{"id", fldInteger}, {"title", fldString, 10}},
              {{V(10), V("Sales")}, {V(20), V("Dev")}, {V(30), V("Ops")}}, {1});
    // No key is given for this table, and department 20 appears twice. Boss 9 is nobody's id, so a
    // join from site to emp has an unmatched row for Ostrava.
    MakeTable("site", {{"dept", fldInteger}, {"city", fldString, 10}, {"boss", fldInteger}},
              {{V(10), V("Brno"), V(1)}, {V(20), V("Praha"), V(3)}, {V(20), V("Ostrava"), V(9)}});
  }

  // The files of the folder that are not the fixtures'.
  std::set<std::string> ExtraFiles() const {
    // A set gives sorted, comparable names, so two snapshots of the folder can be tested for
    // equality.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
      const std::string name = entry.path().filename().string();
      // The dot is part of the prefix, so a table whose name merely begins with "emp" would still
      // be reported. The comparison is case-sensitive.
      if (name.rfind("emp.", 0) == 0 || name.rfind("dept.", 0) == 0 || name.rfind("site.", 0) == 0) continue;
      names.insert(name);
    }
    return names;
  }
};

// In columns, each entry is name:type with a blank between entries, and names may hold blanks
// themselves, as in "Count Of *:int". In rows, a comma separates values and a bar separates rows.
// Row order counts even for a query without ORDER BY, because the strings are compared as they
// stand.
struct TQueryCase {
  const char* text;
  const char* columns;
  const char* rows;
};

TEST_F(SelectTest, QueriesGiveTheirColumnsAndRows) {
  // The expected strings follow from the fixture. For pay < 60, row 3 has a NULL that reads as 0
  // and row 5 has 50, giving 3|5. Aggregates skip NULL: department 20 holds NULL and 300, so
  // COUNT(*) is 2 while AVG(pay) is 300. HAVING AVG(pay) > 149.5 sees 50, 150 and 300 and drops
  // the NULL department. When two result columns share a name, the earlier one gets the suffix, as
  // in id_1 and id.
  const TQueryCase cases[] = {
      {"SELECT name, pay FROM emp WHERE pay > 100 ORDER BY pay", "name:str pay:int", "Bob,200|NULL,300"},
      // A NULL compared with < reads as its type's zero value.
      {"SELECT id FROM emp WHERE pay < 60 ORDER BY id", "id:int", "3|5"},
      {"SELECT id FROM emp WHERE 150 < pay ORDER BY id DESC", "id:int", "4|2"},
      {"SELECT name FROM emp ORDER BY name DESC", "name:str", "Cid|Bob|Bob|Ann|NULL"},
      {"SELECT id, pay / 2 AS half, name + '!' FROM emp WHERE id <= 2 ORDER BY id",
       "id:int half:float Expression:str", "1,50,Ann!|2,100,Bob!"},
      {"SELECT e.name, d.title FROM emp e, dept d WHERE e.dept = d.id ORDER BY name",
       "name:str title:str", "NULL,Dev|Ann,Sales|Bob,Sales|Cid,Dev"},
      {"SELECT e.name, d.title FROM dept d JOIN emp e ON e.dept = d.id WHERE d.title = 'Dev' ORDER BY name",
       "name:str title:str", "NULL,Dev|Cid,Dev"},
      {"SELECT d.title, e.name FROM dept d LEFT JOIN emp e ON d.id = e.dept ORDER BY title, name",
       "title:str name:str", "Dev,NULL|Dev,Cid|Ops,NULL|Sales,Ann|Sales,Bob"},
      // The test against NULL goes to the joined rows: departments without anyone.
      {"SELECT d.title FROM dept d LEFT JOIN emp e ON d.id = e.dept WHERE e.id IS NULL", "title:str", "Ops"},
      {"SELECT e.name, s.city FROM emp e RIGHT JOIN site s ON e.id = s.boss ORDER BY city",
       "name:str city:str", "Ann,Brno|NULL,Ostrava|Cid,Praha"},
      {"SELECT d.title, s.city, e.name FROM dept d, site s, emp e WHERE d.id = s.dept AND s.boss = e.id ORDER BY title",
       "title:str city:str name:str", "Dev,Praha,Cid|Sales,Brno,Ann"},
      {"SELECT COUNT(*) FROM dept, site", "Count Of *:int", "9"},
      // A NOT over an OR of two tables selects exactly what it says.
      {"SELECT e.name, d.title FROM emp e, dept d WHERE e.dept = d.id AND NOT (e.pay = 100 OR d.title = 'Dev')",
       "name:str title:str", "Bob,Sales"},
      {"SELECT e.id, d.id FROM emp e, dept d WHERE NOT (e.id > 1 OR d.id > 10)", "id_1:int id:int", "1,10"},
      {"SELECT e.id, d.id FROM emp e, dept d WHERE e.id = 3 AND (d.id = 30 OR e.pay = 1) ORDER BY 2",
       "id_1:int id:int", "3,30"},
      // Three links between three tables: a tree of joins and a condition on the rows.
      {"SELECT e.name, s.city FROM emp e, dept d, site s WHERE e.dept = d.id AND d.id = s.dept AND s.boss = e.id "
       "ORDER BY city",
       "name:str city:str", "Ann,Brno|Cid,Praha"},
      {"SELECT dept, COUNT(*), SUM(pay), AVG(pay), MIN(pay), MAX(bonus) FROM emp GROUP BY dept",
       "dept:int Count Of *:int Sum Of pay:int Average Of pay:float Min Of pay:int Max Of bonus:small",
       "NULL,1,50,50,50,3|10,2,300,150,100,-1|20,2,300,300,300,5"},
      {"SELECT dept, COUNT(*) AS n FROM emp GROUP BY dept ORDER BY n DESC, dept", "dept:int n:int",
       "10,2|20,2|NULL,1"},
      {"SELECT dept, AVG(pay) FROM emp GROUP BY dept HAVING AVG(pay) > 149.5", "dept:int Average Of pay:float",
       "10,150|20,300"},
      {"SELECT dept, SUM(bonus) FROM emp GROUP BY dept HAVING SUM(bonus) < 0", "dept:int Sum Of bonus:int", "10,-3"},
      {"SELECT SUM(bonus), MIN(bonus), COUNT(bonus) FROM emp", "Sum Of bonus:int Min Of bonus:small Count Of bonus:int",
       "5,-2,4"},
      {"SELECT MAX(bonus) FROM emp WHERE bonus < 0", "Max Of bonus:small", "-1"},
      {"SELECT AVG(pay + 1), SUM(pay * 2) FROM emp WHERE dept = 10", "Average Of Expr:float Sum Of Expr:int", "151,600"},
      // No rows: COUNT(*) is 0 beside anything; COUNT(x), MIN and SUM NULL, AVG 0.
      {"SELECT COUNT(*), SUM(pay) FROM emp WHERE id > 100", "Count Of *:int Sum Of pay:int", "0,NULL"},
      {"SELECT COUNT(pay), AVG(pay), MIN(pay) FROM emp WHERE id > 100",
       "Count Of pay:int Average Of pay:float Min Of pay:int", "NULL,0,NULL"},
      {"SELECT COUNT(*) FROM emp", "Count Of *:int", "5"},
      {"SELECT COUNT(*) FROM emp WHERE name = 'Bob'", "Count Of *:int", "2"},
      {"SELECT DISTINCT dept FROM emp", "dept:int", "NULL|10|20"},
      {"SELECT DISTINCT name FROM emp ORDER BY name DESC", "name:str", "Cid|Bob|Ann|NULL"},
      {"SELECT name FROM emp WHERE dept IN (SELECT id FROM dept WHERE title = 'Dev') ORDER BY name", "name:str",
       "NULL|Cid"},
      {"SELECT id, name FROM emp WHERE dept NOT IN (SELECT id FROM dept WHERE title <> 'Dev') ORDER BY id",
       "id:int name:str", "3,Cid|4,NULL|5,Bob"},
      {"SELECT title FROM dept WHERE id IN (SELECT dept FROM emp GROUP BY dept) ORDER BY title",
       "title:str", "Dev|Sales"},
      {"SELECT id FROM emp WHERE name LIKE 'B%' AND NOT pay BETWEEN 60 AND 300 ORDER BY id", "id:int", "5"},
  };
  for (const TQueryCase& c : cases) {
    SCOPED_TRACE(c.text);
    // Catching the engine's error here turns it into a failure of this one query, and the loop
    // goes on with the rest.
    try {
      TDataCursor& cursor = Run(c.text);
      EXPECT_EQ(testing::ResultColumns(cursor), c.columns);
      EXPECT_EQ(testing::Joined(testing::ResultRows(cursor)), c.rows);
    } catch (const EVellumEngineError& e) {
      ADD_FAILURE() << e.Message();
    }
    // Placed after the try block so that a failed query also leaves no statement behind for the
    // next one.
    statement_.reset();
  }
}

// The plan a prepared statement made: each table's joins in join order, then what is
// left of WHERE and the post-filter; "a>b:1 =(a.k, b.k)" is an inner join from a to b.
std::string Plan(const TDataQuery& q) {
  // A table without joins of its own prints just its name, which is why "e>d:1 =(e.dept, d.id) d"
  // ends in a lone d.
  std::string text;
  for (std::int32_t i = 0; i < q.Sources.Count; ++i) {
    const TSourceTable* t = q.SourceAt(i);
    text += (i ? " " : "") + t->CorrelationName.Str();
    for (std::int32_t j = 0; j < t->Joins.Count; ++j) {
      const TTableJoin* join = t->JoinAt(j);
      // The kind is printed as its number. The cases below show 0 for tables with no link between
      // them, 1 for an inner join and 2 for a left join.
      text += ">" + join->Target->CorrelationName.Str() + ":" + std::to_string(join->Kind);
      // A join of unlinked tables has no condition, so nothing follows its number, as in "e>d:0
      // d".
      if (join->Condition) text += " " + PrintTree(join->Condition);
    }
  }
  if (q.WhereTree) text += " | where " + PrintTree(q.WhereTree);
  // The flag, not the tree pointer, decides whether a post-filter is printed.
  if (q.HasPostFilter) text += " | post " + PrintTree(q.PostFilterTree);
  return text;
}

TEST_F(SelectTest, WhereClausesBecomeJoinsFiltersAndPostFilters) {
  // A condition's place depends on the tables it names. Tests of one table joined by AND stay in
  // WHERE, even when they came from an inner join's ON. An OR across two tables can be decided
  // only on the joined row and becomes a post-filter. So does the third link of a cycle: with e>d
  // and d>s planned, s.boss = e.id is left over. A literal on the left changes sides and the
  // operator turns with it, so 5 < id prints as >(emp.id, 5).
  const struct {
    const char* text;
    const char* plan;
  } cases[] = {
      {"SELECT * FROM emp e, dept d WHERE d.id = e.dept", "e>d:1 =(e.dept, d.id) d"},
      {"SELECT * FROM emp WHERE 5 < id AND 5 >= pay", "emp | where and(>(emp.id, 5), <=(emp.pay, 5))"},
      {"SELECT * FROM emp e, dept d WHERE e.id = 1 OR d.id = 2", "e>d:0 d | post or(=(e.id, 1), =(d.id, 2))"},
      {"SELECT * FROM emp e, dept d WHERE e.id = 1 AND d.id = 2", "e>d:0 d | where and(=(e.id, 1), =(d.id, 2))"},
      {"SELECT * FROM dept d LEFT JOIN emp e ON d.id = e.dept WHERE e.pay IS NULL",
       "d>e:2 =(d.id, e.dept) e | where =(e.pay, NULL)"},
      {"SELECT * FROM emp e JOIN dept d ON e.dept = d.id AND d.title = 'Dev'",
       "e>d:1 =(e.dept, d.id) d | where =(d.title, 'Dev')"},
      {"SELECT * FROM emp e, dept d, site s WHERE e.dept = d.id AND d.id = s.dept AND s.boss = e.id",
       "e>d:1 =(e.dept, d.id) d>s:1 =(d.id, s.dept) s | post =(s.boss, e.id)"},
      {"SELECT * FROM dept d LEFT JOIN site s ON d.id = s.dept OR d.id = s.boss",
       "d>s:2 or(=(d.id, s.dept), =(d.id, s.boss)) s"},
      {"SELECT * FROM emp e, dept d WHERE NOT (e.id = 1 OR d.id = 2)", "e>d:0 d | post not(or(=(e.id, 1), =(d.id, 2)))"},
  };
  for (const auto& c : cases) {
    // These plans are read after Prepare alone, before any execution adds filters to the cursors.
    EXPECT_EQ(Plan(Prepare(c.text)), c.plan) << c.text;
    statement_.reset();
  }
  // At execution an unindexed condition of a single table is tested per row; one that
  // an index answers becomes a filter of the cursor.
  Run("SELECT name FROM emp WHERE pay > 100");
  EXPECT_EQ(statement_->MainQuery->SourceAt(0)->Cursor->FilterCount(), 0);
  EXPECT_EQ(PrintTree(statement_->MainQuery->JoinPostFilterTree), ">(emp.pay, 100)");
  Run("SELECT name FROM emp WHERE id > 3");
  EXPECT_EQ(statement_->MainQuery->SourceAt(0)->Cursor->FilterCount(), 1);
  // With id being the primary key, the cursor's filter answers the condition completely and no
  // test per row remains.
  EXPECT_EQ(statement_->MainQuery->HasJoinPostFilter, 0);
  // The left join's target keeps the narrowing filter without the NULL test; the
  // joined row is tested with it.
  Run("SELECT d.title FROM dept d LEFT JOIN emp e ON d.id = e.dept WHERE e.pay IS NULL");
  EXPECT_EQ(PrintTree(statement_->MainQuery->JoinPostFilterTree), "=(e.pay, NULL)");
}

TEST_F(SelectTest, LiveOrBuiltAsTheQueryAllows) {
  // A live result is the table's own cursor, so it needs one table in an order the table already
  // has. ORDER BY id qualifies through the primary key, while DESC or ORDER BY name does not. The
  // second argument of Run is true for all of these, so a false here means the query itself ruled
  // it out.
  const struct {
    const char* text;
    bool live;
  } cases[] = {
      {"SELECT * FROM emp", true},
      {"SELECT name, id FROM emp WHERE pay > 100", true},
      {"SELECT id, pay * 2 FROM emp", true},
      {"SELECT * FROM emp ORDER BY id", true},
      {"SELECT * FROM emp ORDER BY id DESC", false},
      {"SELECT * FROM emp ORDER BY name", false},
      {"SELECT DISTINCT name FROM emp", false},
      {"SELECT * FROM emp, dept", false},
      {"SELECT dept FROM emp GROUP BY dept", false},
      {"SELECT COUNT(*) FROM emp", false},
      {"SELECT * INTO r FROM emp", false},
      {"SELECT name FROM emp WHERE dept IN (SELECT id FROM dept)", false},
      // A plain column beyond the table's field count keeps its own field.
      {"SELECT id, name, dept, pay, bonus, id FROM emp", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TDataCursor& cursor = Run(c.text, true);
    EXPECT_EQ(statement_->MainQuery->Live != 0, c.live);
    // The flag alone could be set while a copy is returned, so the cursor's identity is checked
    // too.
    EXPECT_EQ(&cursor == statement_->MainQuery->SourceAt(0)->Cursor, c.live);
    statement_.reset();
  }
  // The table has five fields and k is the sixth column, so it must read id again and give 4.
  TDataCursor& again = Run("SELECT id, name, dept, pay, bonus, id AS k FROM emp WHERE id = 4", true);
  EXPECT_EQ(testing::Joined(testing::ResultRows(again)), "4,NULL,20,300,NULL,4");
}

TEST_F(SelectTest, TablesAreTheSameByFolderAndResolvedFileName) {
  const std::string folder = dir_.Path().string();
  // The sources differ in letter case, in an explicit path with "/./" and an extension, and in
  // MEMORY against disk. The folder in g is never created by this test, which only parses the
  // statement.
  TDataQuery& q = ParseOnly("SELECT * FROM emp a, EMP b, dept c, MEMORY emp d, MEMORY Emp e, '" + folder +
                            "/./emp.dat' f, '" + folder + "/none/emp' g");
  // Arguments are correlation names and must occur in the statement, since the lookup's result is
  // dereferenced at once.
  auto same = [&](const char* x, const char* y) { return q.FindSourceTable(x)->SameTableAs(*q.FindSourceTable(y)); };
  EXPECT_TRUE(same("a", "b"));
  EXPECT_TRUE(same("a", "f"));
  EXPECT_TRUE(same("d", "e"));
  EXPECT_FALSE(same("a", "c"));
  EXPECT_FALSE(same("a", "d"));
  EXPECT_FALSE(same("a", "g"));
}

TEST_F(SelectTest, LiveResultEditsReachTheTable) {
  // The select list swaps name and id against the table's order and adds a computed column, so the
  // edit below also tests how result columns map to table fields.
  TDataCursor& live = Run("SELECT name, id, pay + 1 AS more FROM emp WHERE id = 2", true);
  ASSERT_TRUE(statement_->MainQuery->Live);
  EXPECT_EQ(testing::ResultColumns(live), "name:str id:int more:int");
  EXPECT_EQ(testing::Joined(testing::ResultRows(live)), "Bob,2,201");
  std::vector<std::uint8_t> image(live.GetRecordSize());
  // First only positions the cursor; GetNextRecord then reaches the row, and GetCurrentRecord
  // reads that same row again for the edit.
  live.First();
  ASSERT_EQ(live.GetNextRecord(image.data()), 0);
  ASSERT_EQ(live.GetCurrentRecord(image.data(), true), 0);
  // Field 1 is the result's first column, name. In the table itself field 1 is id, so a missing
  // mapping would write to the wrong field.
  live.PutField(1, image.data(), false, reinterpret_cast<const std::uint8_t*>("Zed"));
  live.ModifyRecord(image.data(), true, false);
  statement_.reset();
  // Read through a new statement, so the value comes from the table and not from the edited
  // result. Row 1 is included to show that its name stayed the same.
  EXPECT_EQ(testing::Joined(testing::ResultRows(Run("SELECT id, name FROM emp WHERE id <= 2 ORDER BY id"))),
            "1,Ann|2,Zed");
}

TEST_F(SelectTest, TemporaryResultFilesLiveWithTheirCursor) {
  EXPECT_TRUE(ExtraFiles().empty());
  TDataCursor& cursor = Run("SELECT name FROM emp ORDER BY name");
  EXPECT_EQ(cursor.GetRecordCount(), 5);
  // This snapshot is compared again after the second execution: equal names mean that no further
  // temporary table was created.
  const std::set<std::string> files = ExtraFiles();
  ASSERT_FALSE(files.empty());
  std::int32_t dataFiles = 0;
  for (const std::string& name : files) dataFiles += name.find(".DAT") != std::string::npos ? 1 : 0;
  EXPECT_EQ(dataFiles, 1);
  // A second execution fills the same table again.
  TDataCursor* second = nullptr;
  // The statement is executed again without a new Prepare. Five names, not ten, show that the
  // first run's rows were cleared.
  statement_->Execute(second);
  EXPECT_EQ(testing::Joined(testing::ResultRows(*second)), "NULL|Ann|Bob|Bob|Cid");
  EXPECT_EQ(ExtraFiles(), files);
  statement_.reset();
  EXPECT_TRUE(ExtraFiles().empty());

  // An INTO table stays.
  Run("SELECT id, name INTO kept FROM emp WHERE id < 3");
  // The statement goes first, so that the check below proves the table outlives it.
  statement_.reset();
  // Either case of the extension is accepted.
  EXPECT_TRUE(ExtraFiles().count("kept.DAT") || ExtraFiles().count("kept.dat")) << *ExtraFiles().begin();
  EXPECT_EQ(testing::Joined(testing::ResultRows(Run("SELECT * FROM kept ORDER BY id"))), "1,Ann|2,Bob");
}

TEST_F(SelectTest, RowLimitCountsInsertedRowsBeforeDistinct) {
  // The third argument of Run is the row limit. Rows 1 and 2 are inserted and only then sorted,
  // which gives 2|1; a limit applied after sorting would give 5|4.
  EXPECT_EQ(testing::Joined(testing::ResultRows(Run("SELECT id FROM emp ORDER BY id DESC", false, 2))), "2|1");
  statement_.reset();
  // Two rows go in before DISTINCT: 10 and 10 leave one.
  EXPECT_EQ(testing::Joined(testing::ResultRows(Run("SELECT DISTINCT dept FROM emp", false, 2))), "10");
}

TEST_F(SelectTest, ReExecutionReplacesFiltersAndMembershipFilters) {
  TQueryStatement& s = NewStatement();
  std::int32_t end = 0;
  s.Prepare("SELECT e.name FROM emp e, dept d WHERE e.dept = d.id AND d.id IN (SELECT dept FROM site) ORDER BY name",
            end);
  // The statement is prepared once and executed three times. If an execution added its filters to
  // those of the one before, the count on the sub-select's result would grow with each run. The
  // expected names leave out employee 5, whose department is NULL and joins nothing.
  for (int run = 0; run < 3; ++run) {
    TDataCursor* cursor = nullptr;
    s.Execute(cursor);
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(testing::Joined(testing::ResultRows(*cursor)), "NULL|Ann|Bob|Cid");
    // One membership filter on the sub-select's result, however many outer rows.
    EXPECT_EQ(s.QueryAt(1)->ResultCursor->FilterCount(), 1);
  }
}

TEST_F(SelectTest, JoinPlanningFailures) {
  // The first two conditions put OR or NOT into a left join in a form the planner rejects. In the
  // third, s would be joined from both d and e. In the fourth, one side of the comparison names
  // two tables.
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"SELECT * FROM dept d LEFT JOIN emp e ON d.id = e.dept OR e.pay = 1",
       "Outer join condition with OR or NOT is not supported in WHERE or JOIN clause"},
      {"SELECT * FROM dept d LEFT JOIN emp e ON NOT d.id = e.dept",
       "Outer join condition with OR or NOT is not supported in WHERE or JOIN clause"},
      {"SELECT * FROM dept d LEFT JOIN emp e ON d.id = e.dept LEFT JOIN site s ON d.id = s.dept AND e.id = s.boss",
       "Internal join error - table correlation name \"s\" is target of multiple join conditions in WHERE or JOIN "
       "clause"},
      {"SELECT * FROM emp e, dept d WHERE e.dept + d.id = e.id",
       "The join condition cannot contain multiple table correlation names in either the left or right operand in "
       "WHERE or JOIN clause"},
  };
  for (const auto& c : cases) {
    // The error must already come from Prepare, as nothing here is executed.
    EXPECT_EQ(ErrorOf([&] { Prepare(c.text); }), c.message) << c.text;
  }
  // An OR of one pair's comparisons stays an OR inside a left join.
  TDataCursor& cursor =
      Run("SELECT d.title, s.city FROM dept d LEFT JOIN site s ON d.id = s.dept OR d.id = s.boss + 27 ORDER BY title, "
          "city");
  // Ops has id 30 and no site of its own, but the site with boss 3 gives 3 + 27 = 30, so Praha
  // appears for it through the second comparison. Dev finds both its sites through the first one.
  EXPECT_EQ(testing::Joined(testing::ResultRows(cursor)), "Dev,Ostrava|Dev,Praha|Ops,Praha|Sales,Brno");
}

}  // namespace
}  // namespace vellum
