// The grammar of INSERT, UPDATE and DELETE: what each statement parses into, and the
// messages of texts it refuses.
#include <string>

#include "sql_test_support.h"

namespace vellum {
namespace {

using testing::SqlTest;

// Parses statement texts without executing them and looks at the query objects that come out.
// ParseOnly hands back the statement's first query, while statement_ gives access to the rest of
// the same parse: a nested SELECT and the list of parameters. Refused texts are checked for their
// exact message and for leaving no syntax nodes behind.
class RowChangeParserTest : public SqlTest {};

TEST_F(RowChangeParserTest, InsertWithoutColumnListHasOneStarField) {
  TDataQuery& q = ParseOnly("INSERT INTO t VALUES (1, 'a')");
  EXPECT_EQ(q.Kind, skInsert);
  EXPECT_EQ(q.RequestLive, 1);
  ASSERT_EQ(q.UpdateFields.Count, 1);
  // The star stands for the list that was left out, so one field faces two values here. Whether
  // the number of values fits the table is settled later, when the statement is prepared against
  // it.
  EXPECT_EQ(q.UpdateFieldAt(0)->ColumnName.Str(), "*");
  ASSERT_EQ(q.UpdateValues.Count, 2);
  EXPECT_EQ(q.UpdateValueAt(0)->Text.Str(), "1");
  // Text keeps the value as written, quotes included.
  EXPECT_EQ(q.UpdateValueAt(1)->Text.Str(), "'a'");
  ASSERT_EQ(q.Sources.Count, 1);
  EXPECT_EQ(q.SourceAt(0)->TableName.Str(), "t");
  EXPECT_EQ(q.SourceAt(0)->TextOrder, 1);
}

TEST_F(RowChangeParserTest, ColumnsMayBeNamedByStringsAndQualified) {
  // A name with a space in it can be given as a string. The quotes are dropped and the node
  // becomes a column, with a flag that remembers where it came from.
  TDataQuery& q = ParseOnly("INSERT INTO MEMORY t x ('First Name', x.b) VALUES ('x', 2 + 3)");
  EXPECT_EQ(q.SourceAt(0)->InMemory, 1);
  EXPECT_EQ(q.SourceAt(0)->CorrelationName.Str(), "x");
  ASSERT_EQ(q.UpdateFields.Count, 2);
  EXPECT_EQ(q.UpdateFieldAt(0)->ColumnName.Str(), "First Name");
  EXPECT_EQ(q.UpdateFieldAt(0)->Column->Kind, etColumn);
  EXPECT_TRUE(q.UpdateFieldAt(0)->Column->FromStringConstant);
  EXPECT_EQ(q.UpdateFieldAt(1)->ColumnName.Str(), "b");
  EXPECT_EQ(q.UpdateFieldAt(1)->CorrelationName.Str(), "x");
  // The expression keeps its source text and isn't folded to 5.
  EXPECT_EQ(q.UpdateValueAt(1)->Text.Str(), "2 + 3");
}

TEST_F(RowChangeParserTest, InsertSelectLeavesItsOptionsToTheInsert) {
  TDataQuery& q = ParseOnly("INSERT INTO t SELECT * FROM s NOAUTOINC COMMIT INTERVAL 100");
  // Both options stand after the SELECT, yet they are read from q, the INSERT: the nested SELECT
  // must stop before them.
  EXPECT_EQ(q.InsertSelect, 1);
  EXPECT_EQ(q.NoAutoInc, 1);
  EXPECT_EQ(q.CommitIntervalGiven, 1);
  EXPECT_EQ(q.CommitInterval, 100);
  ASSERT_EQ(statement_->Queries.Count, 2);
  // Query 0 is the INSERT and its SELECT follows as query 1.
  TDataQuery* select = statement_->QueryAt(1);
  EXPECT_EQ(select->Nested, 1);
  EXPECT_EQ(select->RequestLive, 1);
  // Without a name of its own a source goes by its table name.
  EXPECT_EQ(select->SourceAt(0)->CorrelationName.Str(), "s");
}

TEST_F(RowChangeParserTest, UpdateCollectsParametersInTextOrder) {
  // The closing semicolon is accepted after the last option.
  TDataQuery& q = ParseOnly("UPDATE t AS u SET a = 1, b = ? WHERE c = ? COMMIT INTERVAL 7;");
  EXPECT_EQ(q.Kind, skUpdate);
  EXPECT_EQ(q.SourceAt(0)->CorrelationName.Str(), "u");
  ASSERT_EQ(q.UpdateFields.Count, 2);
  ASSERT_EQ(q.UpdateValues.Count, 2);
  EXPECT_EQ(q.HasConditions, 1);
  ASSERT_EQ(statement_->Parameters.Count, 2);
  // Parameters are the very nodes of the tree, listed as they stand in the text: the value of b
  // first, the right side of the WHERE second. The constant 1 takes no place among them. Callers
  // of SetParams line up their descriptors by this order.
  EXPECT_EQ(statement_->ParameterAt(0), q.UpdateValueAt(1)->Expression);
  EXPECT_EQ(statement_->ParameterAt(1), q.WhereTree->Right);
  EXPECT_EQ(q.CommitInterval, 7);
}

TEST_F(RowChangeParserTest, DeleteTakesItsCorrelationNameAndInterval) {
  TDataQuery& q = ParseOnly("DELETE FROM t d WHERE d.x = 1 COMMIT INTERVAL 10");
  EXPECT_EQ(q.Kind, skDelete);
  EXPECT_EQ(q.SourceAt(0)->CorrelationName.Str(), "d");
  EXPECT_EQ(q.CommitInterval, 10);
  // COMMIT right after the table name must be read as the option, not as a correlation name, so
  // the table name t is used. The first query isn't touched after this second parse.
  TDataQuery& all = ParseOnly("DELETE FROM t COMMIT INTERVAL 10");
  EXPECT_EQ(all.SourceAt(0)->CorrelationName.Str(), "t");
  EXPECT_EQ(all.HasConditions, 0);
}

// The message is compared whole, spacing included, so any change of wording in the parser has to
// be repeated here.
struct TRefusal {
  const char* text;
  const char* message;
};

TEST_F(RowChangeParserTest, RefusedTextsNameWhatWasExpected) {
  // A text that breaks off gets an "is empty" message, as there is no token to name as found. A
  // minus sign is read as part of the interval, giving -5, while a word such as x counts as 0, so
  // both fail the same check for a number above 0.
  const TRefusal cases[] = {
      {"INSERT t VALUES (1)", "INTO keyword expected, instead found 't'"},
      {"INSERT INTO (a) VALUES (1)", "Table name expected after INTO clause, instead found '('"},
      {"INSERT INTO MEMORY 5 VALUES (1)", "Table name expected after INTO keyword, instead found '5'"},
      // AS is the correlation name here.
      {"INSERT INTO t AS x VALUES (1)", "VALUES or SELECT  keyword expected, instead found 'x'"},
      {"INSERT INTO t (a VALUES (1)", "Right parentheses expected after list of table columns, instead found 'VALUES'"},
      {"INSERT INTO t VALUES 1", "Left parentheses expected after VALUES keyword, instead found '1'"},
      {"INSERT INTO t VALUES (1 2)", "Right parentheses expected after list of values, instead found '2'"},
      {"INSERT INTO t VALUES (1) x", "End of INSERT statement expected, instead found 'x'"},
      {"INSERT INTO t (", "Table column name is empty"},
      {"INSERT INTO t VALUES (", "Value expression is empty"},
      {"UPDATE 5 SET a = 1", "Table name expected, instead found '5'"},
      {"UPDATE MEMORY (a) SET a = 1", "Table name expected, instead found '('"},
      {"UPDATE t AS 5 SET a = 1", "Symbol or string expected after AS keyword, instead found '5'"},
      {"UPDATE t x y", "SET keyword expected, instead found 'y'"},
      {"UPDATE t SET a 1", "Assignment (=) operator expected after column name, instead found '1'"},
      {"UPDATE t SET a =", "Value expression is empty"},
      {"UPDATE t SET a = 1 x", "End of UPDATE statement expected, instead found 'x'"},
      // The options come in their order.
      {"UPDATE t SET a = 1 COMMIT INTERVAL 5 NOAUTOINC", "End of UPDATE statement expected, instead found 'NOAUTOINC'"},
      {"DELETE t", "FROM keyword expected, instead found 't'"},
      {"DELETE FROM t NOJOINOPTIMIZE", "End of DELETE statement expected, instead found 'NOJOINOPTIMIZE'"},
      {"DELETE FROM t COMMIT 5", "INTERVAL keyword expected after COMMIT keyword, instead found '5'"},
      {"DELETE FROM t COMMIT INTERVAL 0", "COMMIT INTERVAL specified (0) is invalid, it must be greater than 0"},
      {"DELETE FROM t COMMIT INTERVAL -5", "COMMIT INTERVAL specified (-5) is invalid, it must be greater than 0"},
      {"DELETE FROM t COMMIT INTERVAL x", "COMMIT INTERVAL specified (0) is invalid, it must be greater than 0"},
      {"INSERT INTO t VALUES (1) COMMIT INTERVAL", "Commit interval is empty"},
  };
  for (const TRefusal& c : cases) {
    EXPECT_EQ(ErrorOf([&] { ParseOnly(c.text); }), c.message) << c.text;
    // A refusal must free what was parsed up to that point. Checked after each text, so a leak is
    // reported with the text that first caused it.
    EXPECT_EQ(NodesInUse(), 0) << c.text;
  }
}

}  // namespace
}  // namespace vellum
