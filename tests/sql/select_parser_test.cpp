// The SELECT grammar: statement texts into a compact print of their nodes and options,
// the failures with their exact messages (every node back in the pool once the
// statement is freed), and the number readers of the other statements.
#include <string>

#include "sql_test_support.h"
#include "support/file_names.h"

namespace vellum {
namespace {

using testing::SqlTest;

// Builds one select-list entry as aggregate prefix, then expression text or qualified column, then
// ">" and the result name. "SUM(a)" prints "sum:a", "a + 1 AS s" prints "=a + 1>s" and "t.a AS 'x
// y'" prints "t.a>x y". The "=" keeps a calculated field apart from a plain column of the same
// spelling.
std::string Item(const TResultField& f) {
  // Indexed directly by the aggregate kind, so the entries must stand in the order of the
  // enumerators, with the empty string at 0 for a field without an aggregate. A kind past the last
  // entry would read beyond the array.
  static const char* const kAggregates[] = {"", "sum:", "min:", "max:", "avg:", "count:"};
  std::string text = kAggregates[f.Aggregate];
  // A calculated field has no single source column to print, so its expression text stands in.
  // Under an aggregate both marks appear: "AVG(b + 1)" gives "avg:=AVG(b + 1)".
  if (f.Calculated)
    text += "=" + f.ExpressionText.Str();
  else
    text += (f.CorrelationName.Empty() ? "" : f.CorrelationName.Str() + ".") + f.SourceColumn.Str();
  // The flag is negative: the name is printed unless the field says that none was given.
  // "COUNT(*)" therefore stays "count:*", while "COUNT(*) AS n" becomes "count:*>n".
  if (!f.NameNotGiven) text += ">" + f.ResultName.Str();
  return text;
}

// Prints the correlation name only where it differs from the table name without its extension, so
// "FROM t" stays "t" while "'LEFT' AS x" becomes "LEFT x". A word that the grammar took as a
// correlation name thus shows up in the expected text.
std::string Source(const TSourceTable& t) {
  std::string text = (t.InMemory ? "MEMORY " : "") + t.TableName.Str();
  if (!(t.CorrelationName == StripExtension(t.TableName.Str()))) text += " " + t.CorrelationName.Str();
  return text;
}

// Comparisons of ON conditions carry their join mark as "#kind".
std::string Condition(const TExpToken* n) {
  // A null child prints as "-", so a half-built tree gives a readable mismatch instead of a crash
  // in the test.
  if (!n) return "-";
  // Only AND, OR and unary operators are walked here, because join marks sit on the comparisons
  // below them. Anything else goes to PrintTree as a whole, so a mark deeper inside a comparison
  // would not appear in the text.
  if (n->Kind == etBinary && (n->Operator == opAnd || n->Operator == opOr))
    return std::string(OperatorName(n->Operator)) + "(" + Condition(n->Left) + ", " + Condition(n->Right) + ")";
  // The mark of a unary node itself is not printed, only those of the nodes under it: "ON NOT b.z
  // <> c.z" gives "not(<>(b.z, c.z)#1)".
  if (n->Kind == etUnary) return std::string(OperatorName(n->Operator)) + "(" + Condition(n->Left) + ")";
  // Mark 0 means no join comparison and adds nothing. The expected texts show 1 for an inner join,
  // 2 for LEFT and 3 for RIGHT.
  return PrintTree(n) + (n->JoinMark ? "#" + std::to_string(n->JoinMark) : "");
}

// Prints the parts of a query in one fixed order and leaves out what is unset, so an unexpected
// option or flag changes the text and fails the comparison. A new query option stays untested by
// the tables below until it is added here.
std::string Describe(const TDataQuery& q) {
  std::string text = q.Distinct ? "DISTINCT " : "";
  for (std::int32_t i = 0; i < q.ResultFields.Count; ++i) text += (i ? ", " : "") + Item(*q.ResultFieldAt(i));
  if (!q.TableName.Empty()) text += std::string(" INTO ") + (q.InMemory ? "MEMORY " : "") + q.TableName.Str();
  text += " FROM ";
  for (std::int32_t i = 0; i < q.Sources.Count; ++i) text += (i ? ", " : "") + Source(*q.SourceAt(i));
  // ON conditions have no list of their own: they are joined by AND into the WHERE tree, and so a
  // statement with only a JOIN still prints a WHERE part.
  if (q.WhereTree) text += " WHERE " + Condition(q.WhereTree);
  for (std::int32_t i = 0; i < q.GroupBy.Count; ++i) {
    const TGroupByField* g = q.GroupBy.At<TGroupByField>(i);
    // A nonzero column number wins over the name; 0 means that the field was given by name. "GROUP
    // BY g, t.h, 2" prints as "g, t.h, 2", with the 2 coming from the number.
    text += (i ? ", " : " GROUP ") + (g->CorrelationName.Empty() ? "" : g->CorrelationName.Str() + ".") +
            (g->ColumnNumber ? std::to_string(g->ColumnNumber) : g->ColumnName.Str());
  }
  // HAVING uses PrintTree rather than Condition, since join marks belong to ON conditions and are
  // not looked for here.
  if (q.HavingTree) text += " HAVING " + PrintTree(q.HavingTree);
  for (std::int32_t i = 0; i < q.OrderBy.Count; ++i) {
    const TOrderByField* o = q.OrderBy.At<TOrderByField>(i);
    text += (i ? ", " : " ORDER ") + (o->CorrelationName.Empty() ? "" : o->CorrelationName.Str() + ".") +
            (o->ColumnNumber ? std::to_string(o->ColumnNumber) : o->ColumnName.Str()) + (o->Descending ? " desc" : "");
  }
  if (q.OrderNoCase) text += " NOCASE";
  if (q.WithLocks) text += " LOCKS";
  // The given-flag is tested rather than the ID, so the print tells a written LANGUAGE clause from
  // a default. The same holds for the sort.
  if (q.LanguageGiven) text += " LANGUAGE=" + std::to_string(q.LanguageID);
  if (q.SortGiven) text += " SORT=" + std::to_string(q.SortID);
  // "ENCRYPTED WITH ''" is expected to print nothing, so an empty password must leave this flag
  // unset.
  if (q.Encrypted) text += " ENCRYPTED=" + q.Password.Str();
  if (q.NoJoinOptimize) text += " NOJOINOPTIMIZE";
  std::string flags;
  if (q.MultiTable) flags += "multi ";
  if (q.HasConditions) flags += "conditions ";
  if (q.Grouped) flags += "grouped ";
  if (q.HavingGiven) flags += "having ";
  if (q.HasOrderBy) flags += "ordered ";
  if (q.HasCalculated) flags += "calculated ";
  if (q.HasAverage) flags += "average ";
  // Each flag adds a trailing blank, and the last one is cut off here: "multi conditions " becomes
  // "[multi conditions]". Without the test for empty, the size minus 1 would wrap around and empty
  // brackets would be printed.
  if (!flags.empty()) text += " [" + flags.substr(0, flags.size() - 1) + "]";
  return text;
}

// One statement text with the print that Describe must give for it. The two are compared exactly,
// blanks included.
struct TParseCase {
  const char* text;
  const char* nodes;
};

TEST_F(SqlTest, SelectStatementsParseIntoTheirNodes) {
  // Several rows pin how words that look like keywords are read. In "a FULL JOIN b" FULL becomes
  // the correlation name of a, and the join is an inner one with mark 1. "b WHERE ON" names b
  // WHERE, and a LANGUAGE with nothing after it names t. "a b.c" keeps only c as the result name.
  // RIGHT JOIN swaps its tables, so b comes first. ON conditions are chained by AND in text order,
  // with the WHERE condition last.
  const TParseCase cases[] = {
      {"SELECT a, b FROM t", "a, b FROM t"},
      {"select distinct a b from t", "DISTINCT a>b FROM t"},
      {"SELECT a b.c FROM t", "a>c FROM t"},
      {"SELECT ALL t.a AS 'x y', b AS [z] FROM t", "t.a>x y, b>z FROM t"},
      {"SELECT * FROM a, b x", "* FROM a, b x [multi]"},
      {"SELECT t.*, u.* FROM t, u", "t.*, u.* FROM t, u [multi]"},
      {"SELECT COUNT(*) FROM t", "count:* FROM t"},
      {"SELECT COUNT(*) AS n FROM t", "count:*>n FROM t"},
      {"SELECT SUM(a), AVG(b + 1), a + 1 AS s FROM t",
       "sum:a, avg:=AVG(b + 1), =a + 1>s FROM t [calculated average]"},
      {"SELECT a\r\n + 1 FROM t", "=a + 1 FROM t [calculated]"},
      {"SELECT 'a b' FROM t", "='a b' FROM t [calculated]"},
      {"SELECT a FROM t NOJOINOPTIMIZE", "a FROM t NOJOINOPTIMIZE"},
      {"SELECT a FROM t WHERE x = 1 NOJOINOPTIMIZE", "a FROM t WHERE =(x, 1) NOJOINOPTIMIZE [conditions]"},
      {"SELECT a FROM t LANGUAGE", "a FROM t LANGUAGE"},
      {"SELECT a INTO r FROM t", "a INTO r FROM t"},
      {"SELECT a INTO MEMORY 'r s' FROM t", "a INTO MEMORY r s FROM t"},
      {"SELECT a FROM MEMORY tmp, 'LEFT' AS x", "a FROM MEMORY tmp, LEFT x [multi]"},
      {"SELECT a FROM t 'LEFT'", "a FROM t LEFT"},
      {"SELECT * FROM a FULL JOIN b ON a.x = b.x", "* FROM a FULL, b WHERE =(a.x, b.x)#1 [multi conditions]"},
      {"SELECT * FROM a RIGHT OUTER JOIN b ON a.x = b.x", "* FROM b, a WHERE =(a.x, b.x)#3 [multi conditions]"},
      {"SELECT * FROM a LEFT OUTER JOIN b ON a.x = b.x AND a.y > 1 INNER JOIN c ON NOT b.z <> c.z WHERE a.q = 2",
       "* FROM a, b, c WHERE and(and(and(=(a.x, b.x)#2, >(a.y, 1)), not(<>(b.z, c.z)#1)), =(a.q, 2)) "
       "[multi conditions]"},
      {"SELECT * FROM a JOIN b bb ON a.x = bb.x OR a.y = bb.y, c",
       "* FROM a, b bb, c WHERE or(=(a.x, bb.x)#1, =(a.y, bb.y)#1) [multi conditions]"},
      {"SELECT * FROM a LEFT JOIN b WHERE ON a.x = 1", "* FROM a, b WHERE WHERE =(a.x, 1) [multi conditions]"},
      {"SELECT g, SUM(x) FROM t GROUP BY g, t.h, 2 HAVING SUM(x) > 5 ORDER BY t.g DESC, 2 ASC, h DESCENDING NOCASE",
       "g, sum:x FROM t GROUP g, t.h, 2 HAVING >(sum(x), 5) ORDER t.g desc, 2, h desc NOCASE "
       "[grouped having ordered]"},
      {"SELECT a FROM t WITH LOCKS LANGUAGE 'Czech' ENCRYPTED WITH secret NOJOINOPTIMIZE",
       "a FROM t LOCKS LANGUAGE=1029 ENCRYPTED=secret NOJOINOPTIMIZE"},
      {"SELECT a FROM t x LANGUAGE \"German (Standard)\" SORT 'German Phone Book Order'",
       "a FROM t x LANGUAGE=1031 SORT=1"},
      {"SELECT a FROM t ENCRYPTED WITH ''", "a FROM t"},
      {"SELECT a FROM t;", "a FROM t"},
  };
  for (const TParseCase& c : cases) {
    // The query belongs to the statement that the fixture holds, so it has to be described before
    // the reset below. The SQL text is added to a failure because the loop hides which case it
    // was.
    EXPECT_EQ(Describe(ParseOnly(c.text)), c.nodes) << c.text;
    // Frees the statement first, as its trees hold their nodes until then; counting before this
    // line would find them still in use.
    statement_.reset();
    EXPECT_EQ(NodesInUse(), 0) << c.text;
  }
}

// One faulty statement with its complete message. Any change of wording, capitals or quotes in a
// message has to be repeated here.
struct TFailureCase {
  const char* text;
  const char* message;
};

TEST_F(SqlTest, SelectFailuresHaveTheirMessages) {
  // The quoted word is the token at which parsing stopped, without its own quotes, and '' stands
  // for the end of the text. "SELECT a t" reports '' because t was already taken as a result name.
  // FULL is refused as a join only after an ON condition; straight after a table it is a name, so
  // "a FULL OUTER JOIN" stops at OUTER. Duplicate names are found regardless of case, and after
  // path and extension are removed: 'c:\d\T.dat' collides with t.
  const TFailureCase cases[] = {
      {"", "SELECT, INSERT, UPDATE, DELETE, CREATE, ALTER, or DROP keyword expected, instead found ''"},
      {"'SELECT' a FROM t", "SELECT, INSERT, UPDATE, DELETE, CREATE, ALTER, or DROP keyword expected, instead found 'SELECT'"},
      {"5", "SELECT, INSERT, UPDATE, DELETE, CREATE, ALTER, or DROP keyword expected, instead found '5'"},
      {"CREATE VIEW v", "TABLE or INDEX keyword expected, instead found 'VIEW'"},
      {"ALTER INDEX i", "TABLE keyword expected, instead found 'INDEX'"},
      {"DROP x", "TABLE or INDEX keyword expected, instead found 'x'"},
      {"SELECT", "Source column expression is empty"},
      {"SELECT a", "FROM keyword expected, instead found ''"},
      {"SELECT a t", "FROM keyword expected, instead found ''"},
      {"SELECT a FROM t ORDER BY a WHERE b = 1", "End of SELECT statement expected, instead found 'WHERE'"},
      {"SELECT a FROM t, u GROUP BY a ORDER BY a HAVING a > 1",
       "End of SELECT statement expected, instead found 'HAVING'"},
      {"SELECT * FROM a JOIN b ON a.x = b.x FULL JOIN c ON a.y = c.y",
       "Full outer joins are currently not supported in Vellum SQL SELECT statements"},
      {"SELECT * FROM a FULL OUTER JOIN b ON a.x = b.x", "End of SELECT statement expected, instead found 'OUTER'"},
      {"SELECT * FROM a, b AS A", "Duplicate table correlation name 'A' found in source tables"},
      {"SELECT * FROM t x, u x", "Duplicate table correlation name 'x' found in source tables"},
      {"SELECT * FROM t, T", "Duplicate table correlation name 'T' found in source tables"},
      {"SELECT * FROM t JOIN 'c:\\d\\T.dat' ON t.a = T.a", "Duplicate table correlation name 'T' found in source tables"},
      {"SELECT SUM(SUM(a)) FROM t", "Aggregate functions cannot be nested"},
      {"SELECT COUNT(1 + MAX(a)) FROM t", "Aggregate functions cannot be nested"},
      {"SELECT SUM(a) + 1 FROM t", "Aggregate functions cannot be used within expressions"},
      {"SELECT UPPER(MIN(b)) FROM t", "Aggregate functions cannot be used within expressions"},
      {"SELECT a AS 5 FROM t", "Symbol or string expected after AS keyword, instead found '5'"},
      {"SELECT a b.(c) FROM t", "Symbol or string expected after table correlation name, instead found '('"},
      {"SELECT a INTO 5 FROM t", "Result table name expected in INTO clause, instead found '5'"},
      {"SELECT a INTO MEMORY [x] FROM t", "Result table name expected in INTO MEMORY clause, instead found 'x'"},
      {"SELECT a FROM 5", "Table name expected after FROM keyword, instead found '5'"},
      {"SELECT a FROM MEMORY [t]", "Table name expected after FROM keyword, instead found 't'"},
      {"SELECT a FROM t AS 5", "Symbol or string expected after AS keyword, instead found '5'"},
      {"SELECT a FROM t INNER x", "JOIN keyword expected after INNER keyword, instead found 'x'"},
      {"SELECT a FROM t LEFT OUTER x", "JOIN keyword expected after LEFT or OUTER keyword, instead found 'x'"},
      {"SELECT a FROM t RIGHT x", "JOIN keyword expected after RIGHT or OUTER keyword, instead found 'x'"},
      {"SELECT a FROM t JOIN 5", "Table name expected after JOIN keyword, instead found '5'"},
      {"SELECT a FROM t JOIN u AS [v]", "Symbol or string expected after AS keyword, instead found 'v'"},
      {"SELECT a FROM t JOIN u x y", "ON keyword expected in JOIN clause, instead found 'y'"},
      {"SELECT a FROM t JOIN u ON", "WHERE or JOIN clause is empty"},
      {"SELECT a FROM t WHERE", "WHERE or JOIN clause is empty"},
      {"SELECT a FROM t GROUP a", "BY keyword expected after GROUP keyword, instead found 'a'"},
      {"SELECT a FROM t GROUP BY (a)", "Column name or column number expected in GROUP BY clause, instead found '('"},
      {"SELECT a FROM t GROUP BY a,", "Column name or column number expected in GROUP BY clause, instead found ''"},
      {"SELECT a FROM t ORDER a", "BY keyword expected after ORDER keyword, instead found 'a'"},
      {"SELECT a FROM t ORDER BY 1.5", "Column name or column number expected in ORDER BY clause, instead found '1.5'"},
      {"SELECT a FROM t GROUP BY a HAVING", "HAVING clause is empty"},
      {"SELECT a FROM t WITH x", "LOCKS keyword expected after WITH keyword, instead found 'x'"},
      {"SELECT a FROM t WHERE a = 1 LANGUAGE 'Klingon'",
       "Invalid language constant 'Klingon' specified after LANGUAGE keyword"},
      {"SELECT a FROM t WHERE a = 1 LANGUAGE 'ANSI Standard' SORT 'German Phone Book Order'",
       "Invalid sort constant 'German Phone Book Order' specified after SORT keyword"},
      {"SELECT a FROM t WHERE a = 1 ENCRYPTED x", "WITH keyword expected after ENCRYPTED keyword, instead found 'x'"},
      {"SELECT a FROM t WHERE a = 1 x", "End of SELECT statement expected, instead found 'x'"},
      // Errors of the expression grammar carry the element's context words.
      {"SELECT ? FROM t", "Parameters are not allowed in source column expression"},
      {"SELECT a FROM t WHERE SUM(a) > 1", "Aggregate functions are not allowed in WHERE or JOIN clause"},
      {"SELECT a FROM t JOIN u ON t.x IN (SELECT y FROM v)", "Sub-select queries are not allowed in WHERE or JOIN clause"},
      {"SELECT a FROM t WHERE x = 'abc", "Missing single quote after 'abc' in WHERE or JOIN clause"},
      {"SELECT a FROM t GROUP BY a HAVING a = ?", "Parameters are not allowed in HAVING clause"},
      // The sub-select's own elements do not take the enclosing clause's words away.
      {"SELECT a FROM t WHERE x IN (SELECT y FROM u", "Expected right parentheses after IN operator, instead found '' in WHERE or JOIN clause"},
      {"SELECT a FROM t WHERE x IN (SELECT y FROM u WHERE", "WHERE or JOIN clause is empty"},
      {"SELECT a FROM t WHERE x IN (SELECT y FROM u ;)", "Expected right parentheses after IN operator, instead found ';' in WHERE or JOIN clause"},
      // Statements whose parsers are not built yet.
      {"INSERT INTO t VALUES (1)", "INSERT statements are not supported yet"},
      {"update t set a = 1", "UPDATE statements are not supported yet"},
      {"DELETE FROM t", "DELETE statements are not supported yet"},
      {"CREATE TABLE t (a INTEGER)", "CREATE TABLE statements are not supported yet"},
      {"create unique index i on t (a)", "CREATE INDEX statements are not supported yet"},
      {"CREATE NOCASE INDEX i ON t (a)", "CREATE INDEX statements are not supported yet"},
      {"ALTER TABLE t DROP a", "ALTER TABLE statements are not supported yet"},
      {"DROP TABLE t", "DROP TABLE statements are not supported yet"},
      {"DROP INDEX t.i", "DROP INDEX statements are not supported yet"},
  };
  for (const TFailureCase& c : cases) {
    // ErrorOf hands back the message as text, or "(no error)" if nothing was thrown, so a
    // statement that parses by mistake fails here with a plain difference.
    EXPECT_EQ(ErrorOf([&] { ParseOnly(c.text); }), c.message) << c.text;
    // Unlike in the test above there is no reset in between: by the time ErrorOf returns, a failed
    // parse must already have given back the nodes it had built.
    EXPECT_EQ(NodesInUse(), 0) << c.text;
  }
}

TEST_F(SqlTest, ParsedFlagsAndOptions) {
  TDataQuery& into = ParseOnly("SELECT a INTO r FROM t");
  EXPECT_EQ(into.RequestLive, 0);
  TQueryStatement& s = NewStatement();
  // Set before parsing, because the query's own RequestLive is checked right after Parse, with no
  // Prepare in between.
  s.SetRequestLive(true);
  s.Parser->SetText("SELECT a FROM t");
  // Loads the first token. Parse starts from the current token, so without this step it would not
  // see the SELECT.
  s.Parser->NextToken();
  s.MainQuery->Parse(false);
  EXPECT_EQ(s.MainQuery->RequestLive, 1);
  EXPECT_EQ(s.MainQuery->Kind, skSelect);
  EXPECT_EQ(s.MainQuery->Nested, 0);

  // RIGHT JOIN puts its table first; every table keeps the place it was written in.
  TDataQuery& right = ParseOnly("SELECT * FROM a RIGHT JOIN b ON a.x = b.x, c");
  // Stops the test on a wrong count, since the lines below index the list.
  ASSERT_EQ(right.Sources.Count, 3);
  EXPECT_EQ(right.SourceAt(0)->TableName.Str(), "b");
  // TextOrder counts from 1 in the order of writing. The text has a, b, c and the list holds b, a,
  // c, so the values read 2, 1, 3.
  EXPECT_EQ(right.SourceAt(0)->TextOrder, 2);
  EXPECT_EQ(right.SourceAt(1)->TextOrder, 1);
  EXPECT_EQ(right.SourceAt(2)->TextOrder, 3);

  // ON conditions are marked as planned down to their comparisons; WHERE is not.
  TDataQuery& on = ParseOnly("SELECT * FROM a JOIN b ON NOT (a.x = b.x OR a.y = 1) WHERE a.z = 2");
  // The tree is and(ON, WHERE), so Left is the NOT of the ON condition, Left->Left the OR and
  // Left->Left->Left the comparison a.x = b.x. The Planned mark stops there: the column a.y below
  // the second comparison has none. JoinMark is narrower still, as a.y = 1 compares with a
  // constant and keeps 0.
  const TExpToken* join = on.WhereTree->Left;
  EXPECT_EQ(join->Planned, 1);
  EXPECT_EQ(join->Left->Planned, 1);
  EXPECT_EQ(join->Left->Left->Planned, 1);
  EXPECT_EQ(join->Left->Left->JoinMark, 1);
  EXPECT_EQ(join->Left->Right->JoinMark, 0);
  EXPECT_EQ(join->Left->Right->Left->Planned, 0);
  EXPECT_EQ(on.WhereTree->Right->Planned, 0);

  TDataQuery& count = ParseOnly("SELECT COUNT(*) FROM t");
  EXPECT_EQ(count.ResultFieldAt(0)->Aggregate, akCount);
  // The star is stored as the source column, which tells COUNT(*) from COUNT of a column without a
  // flag of its own.
  EXPECT_EQ(count.ResultFieldAt(0)->SourceColumn.Str(), "*");
  EXPECT_TRUE(count.ResultFieldAt(0)->ResultName.Empty());
}

// A path in a table name is split after its last separator, whether backslash or slash, and the
// directory part keeps that separator. The table name keeps its extension, but a correlation name
// derived from it does not: "parts.dat" is known as "parts".
TEST_F(SqlTest, PathsAndTheInMemoryDatabaseInTableNames) {
  TDataQuery& q = ParseOnly("SELECT * FROM 'c:\\data\\parts.dat', MEMORY tmp, plain, 'sub/x.y.dat' z");
  const TSourceTable* parts = q.SourceAt(0);
  EXPECT_EQ(parts->TableName.Str(), "parts.dat");
  EXPECT_EQ(parts->DatabasePath.Str(), "c:\\data\\");
  EXPECT_EQ(parts->CorrelationName.Str(), "parts");
  const TSourceTable* tmp = q.SourceAt(1);
  EXPECT_EQ(tmp->TableName.Str(), "tmp");
  // A MEMORY table carries the word "Memory" in place of a directory, and the name after the
  // keyword is used as it stands.
  EXPECT_EQ(tmp->DatabasePath.Str(), "Memory");
  EXPECT_EQ(tmp->CorrelationName.Str(), "tmp");
  // A name without a path gets the directory of the statement, while "sub/" below stays relative
  // as written and is not joined to that directory.
  EXPECT_EQ(q.SourceAt(2)->DatabasePath.Str(), directory_->Path());
  EXPECT_EQ(q.SourceAt(3)->DatabasePath.Str(), "sub/");
  EXPECT_EQ(q.SourceAt(3)->TableName.Str(), "x.y.dat");
  EXPECT_EQ(q.SourceAt(3)->CorrelationName.Str(), "z");
}

TEST_F(SqlTest, ParametersAndSubSelectsAreCollectedInTextOrder) {
  TDataQuery& q = ParseOnly(
      "SELECT a FROM t WHERE a = ? AND a IN (SELECT b FROM u WHERE b = ?) AND c NOT IN (SELECT d FROM v) "
      "AND a <> ?");
  TQueryStatement& s = *statement_;
  // The main query is entry 0 and the sub-selects follow as they are met, which makes three. The
  // parameters of all queries share one list, so the "?" inside the first sub-select is number 1,
  // between the two of the main query.
  ASSERT_EQ(s.Queries.Count, 3);
  ASSERT_EQ(s.Parameters.Count, 3);
  const TDataQuery& inner = *s.QueryAt(1);
  EXPECT_EQ(inner.Nested, 1);
  EXPECT_EQ(inner.RequestLive, 1);
  EXPECT_EQ(inner.Kind, skSelect);
  // Compares pointers: the list must refer to the very node in the tree, not to a copy of it.
  EXPECT_EQ(s.ParameterAt(1), inner.WhereTree->Right);
  EXPECT_EQ(s.ParameterAt(2), q.WhereTree->Right->Right);
  // AND groups to the left, so the tree is and(and(and(a = ?, a IN ...), c NOT IN ...), a <> ?).
  // Two steps left and one right reach the IN, whose right operand is the node holding the
  // sub-select.
  EXPECT_EQ(q.WhereTree->Left->Left->Right->Right->SubQuery, &inner);
}

TEST_F(SqlTest, SubSelectsNestOnlySoDeep) {
  // Wraps the same SELECT depth times and closes all parentheses at the end. Depth 1 gives "SELECT
  // a FROM t WHERE a IN (SELECT a FROM t)".
  auto nested = [](int depth) {
    std::string text = "SELECT a FROM t";
    for (int i = 0; i < depth; ++i) text += " WHERE a IN (SELECT a FROM t";
    return text + std::string(static_cast<std::size_t>(depth), ')');
  };
  // Tests both sides of the limit: exactly kMaxNesting levels parse, one more fails. Taking the
  // constant from the parser keeps the test valid if the limit changes.
  EXPECT_EQ(ErrorOf([&] { ParseOnly(nested(TExpressionParser::kMaxNesting)); }), "(no error)");
  EXPECT_EQ(ErrorOf([&] { ParseOnly(nested(TExpressionParser::kMaxNesting + 1)); }),
            "Expression nested too deeply in WHERE or JOIN clause");
  EXPECT_EQ(NodesInUse(), 0);
}

// A number as text with the value that the 16-bit readers must return, widened to 32 bits.
struct TNumberCase {
  const char* text;
  std::int32_t value;
};

TEST_F(SqlTest, NumberReadersTakeOnlyAnIntegerWithItsSign) {
  TQueryStatement& s = NewStatement();
  // Loads the text and its first token, then calls the reader through its member pointer. The cast
  // brings all results to one type, and a negative 16-bit value keeps its sign, so "-5" stays -5.
  auto read = [&](const char* text, auto reader) {
    s.Parser->SetText(text);
    s.Parser->NextToken();
    return static_cast<std::int32_t>((s.MainQuery->*reader)());
  };
  // The value keeps its low 16 bits: 70000 - 65536 = 4464. Anything but an integer with an
  // optional sign reads as 0 without an error, which includes "5.0", a quoted '5' and a number in
  // parentheses.
  const TNumberCase sixteen[] = {{"70000", 4464}, {"-5", -5},  {"+7", 7},   {"5.0", 0},
                                 {"x", 0},        {"(5)", 0}, {"-(5)", 0}, {"'5'", 0}};
  for (const TNumberCase& c : sixteen) {
    EXPECT_EQ(read(c.text, &TDataQuery::ReadColumnPosition), c.value) << c.text;
    EXPECT_EQ(read(c.text, &TDataQuery::ReadUserVersion), c.value) << c.text;
    EXPECT_EQ(read(c.text, &TDataQuery::ReadBlobBlockSize), c.value) << c.text;
  }
  // These two readers keep 32 bits, so the 70000 that wrapped above comes back whole, as does its
  // negative.
  EXPECT_EQ(read("70000", &TDataQuery::ReadCommitInterval), 70000);
  EXPECT_EQ(read("-70000", &TDataQuery::ReadLastAutoInc), -70000);
  // The readers must clear the context words again when done; otherwise a later message would
  // carry the words of an element already read.
  EXPECT_TRUE(s.Parser->Context.Empty());
  // Nothing left to read: each reader's own message.
  auto emptyOf = [&](auto reader) {
    return ErrorOf([&] {
      // Each reader starts on a fresh statement, reached through statement_. The reference s from
      // the top of the test is not used from here on.
      NewStatement();
      statement_->Parser->SetText("  ");
      statement_->Parser->NextToken();
      (statement_->MainQuery->*reader)();
    });
  };
  // The comparison is exact, so this message begins with a small letter and the others with a
  // capital one.
  EXPECT_EQ(emptyOf(&TDataQuery::ReadColumnPosition), "column position is empty");
  EXPECT_EQ(emptyOf(&TDataQuery::ReadBlobBlockSize), "BLOB block size is empty");
  EXPECT_EQ(emptyOf(&TDataQuery::ReadLastAutoInc), "Next auto-increment number is empty");
  EXPECT_EQ(emptyOf(&TDataQuery::ReadCommitInterval), "Commit interval is empty");
  EXPECT_EQ(emptyOf(&TDataQuery::ReadUserVersion), "User version number is empty");
}

}  // namespace
}  // namespace vellum
