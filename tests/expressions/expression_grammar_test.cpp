/*
 * Checks what the expression parser makes of a text: the shape of the tree, the text, type and
 * size of its nodes, and the exact message when it refuses. The fixture keeps one parser, one tree
 * and a fake statement that receives parameters and sub-selects. Helpers load a text, fetch its
 * first token and parse, then print the tree together with the first token left over, or return
 * the error message. The number of nodes in use is compared with the tree again and again, so a
 * node lost on success or after an error makes a test fail.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_fixture.h"
#include "expressions/expression_parser.h"
#include "expressions/expression_tree.h"
#include "classlib/core/date_time.h"
#include "support/format_settings_lock.h"
#include "tree_printer.h"

namespace vellum {
namespace {

// Stands in for an SQL statement: collects parameters and "parses" a sub-select by
// skipping to its closing parenthesis.
class FakeStatement : public TExpressionParserOwner {
 public:
  // Keeps plain pointers to nodes that belong to the tree, so they are good only until that tree
  // is freed.
  void AddParameterNode(TExpToken* node) override { parameters.push_back(node); }
  // Leaves the closing parenthesis as the current token, because the parser itself checks for it
  // after the sub-select.
  TDataQuery* ParseSubSelect(TExpressionParser& parser) override {
    ++subSelects;
    // Depth tells inner parentheses from the closing one. In "SELECT b FROM t WHERE c IN (1, 2))"
    // the "(" raises it to 1, the first ")" brings it back to 0 and is skipped, and the second one
    // is met at depth 0 and ends the loop. The check for the end of the text stops an unclosed
    // sub-select.
    int depth = 0;
    while (!parser.IsTokenKind(ltEnd) && !(depth == 0 && parser.IsTokenKind(')'))) {
      if (parser.IsTokenKind('(')) ++depth;
      if (parser.IsTokenKind(')')) --depth;
      parser.NextToken();
    }
    // The counter's address serves as a recognizable handle, which SubSelectsGoToTheOwner compares
    // with the one in the tree.
    return reinterpret_cast<TDataQuery*>(&subSelects);
  }
  std::vector<TExpToken*> parameters;
  int subSelects = 0;
};

// Walks the tree with its own stack instead of recursion, so a long chain of nodes cannot exhaust
// the call stack. Empty links are pushed too and dropped when taken off, which also makes a null
// root count as 0.
int CountNodes(const TExpToken* root) {
  std::vector<const TExpToken*> stack{root};
  int n = 0;
  while (!stack.empty()) {
    const TExpToken* t = stack.back();
    stack.pop_back();
    if (!t) continue;
    ++n;
    stack.push_back(t->Left);
    stack.push_back(t->Right);
    stack.push_back(t->Third);
  }
  return n;
}

// What a filter may hold: LIKE, BETWEEN, IN and IS NULL, but no aggregates, parameters,
// sub-selects or "*".
constexpr TParseFlags kFilter = pfExtendedPredicates;
// Opens the further constructs as well, for texts as an SQL statement may hold them.
constexpr TParseFlags kAll = pfAggregates | pfAllColumns | pfExtendedPredicates | pfParameters | pfSubSelects;

// Holds the state of one parse at a time. Each new parse frees the tree before it, so a test must
// not keep node pointers across two calls of Parse.
class GrammarTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The code and the context are parts of each message: the code gives the "SQL error - " prefix
    // and the context the closing "in filter expression".
    parser.ErrorCode = kErrSql;
    parser.Context = "filter expression";
  }
  void TearDown() override {
    // The last tree goes back before the base class takes the engine down.
    FreeExpressionTree(tree);
    EngineTest::TearDown();
  }

  void ParseOnly(std::string_view text, TParseFlags flags = kFilter) {
    // Error and TearDown free the same member, so the helpers rely on this call leaving tree null.
    // If the parse below throws, tree then stays null.
    FreeExpressionTree(tree);
    // Emptied together with the tree, since the collected pointers go into it.
    statement.parameters.clear();
    parser.SetText(text);
    // ParseExpression works from the current token, so the first one has to be fetched by hand.
    parser.NextToken();
    tree = parser.ParseExpression(flags);
  }

  // The tree of the text, and what was left after the expression.
  std::string Parse(std::string_view text, TParseFlags flags = kFilter) {
    ParseOnly(text, flags);
    std::string printed = PrintTree(tree);
    // The parser stops where the expression ends and does not insist on the end of the text. Only
    // the next token is shown: "a b" prints as "a ~b".
    if (!parser.IsTokenKind(ltEnd)) printed += " ~" + parser.TokenText();
    return printed;
  }

  // The message of the text's error; every node built before it must be back.
  std::string Error(std::string_view text, TParseFlags flags = kFilter) {
    // Frees the earlier tree, so that the count of 0 after the error speaks of this text alone.
    FreeExpressionTree(tree);
    try {
      ParseOnly(text, flags);
    } catch (const EVellumEngineError& e) {
      EXPECT_EQ(e.ErrorCode(), kErrSql);
      // Nodes built before the error are in no tree a caller could free, so the parser must have
      // returned them itself.
      EXPECT_EQ(InUse(), 0) << "nodes left after the error in " << text;
      std::string message = e.GetErrorEntry(0).Message;
      const std::string prefix = "SQL error - ";
      EXPECT_EQ(message.compare(0, prefix.size(), prefix), 0);
      // The prefix is checked once here and cut off, which keeps the expected messages in the
      // tables short.
      return message.substr(prefix.size());
    }
    // A text that parses after all returns its tree in place of a message, so the failed
    // comparison shows what it was taken for.
    return "parsed as " + PrintTree(tree);
  }

  // Declared before the parser, which is constructed with its address.
  FakeStatement statement;
  TExpressionParser parser{&statement};
  // Owned by the fixture; null when nothing has been parsed or the last parse failed.
  TExpToken* tree = nullptr;
};

// One text with the flags it is parsed under and its tree as PrintTree writes it. In that
// notation, list elements and further arguments follow the tested operand after a semicolon, as in
// "in(a; 1, 2, 3)".
struct ParseCase {
  const char* text;
  TParseFlags flags;
  const char* tree;
};

// Operators of equal rank group to the left, AND binds tighter than OR, and a sign binds tighter
// than "*". Comparisons do not chain: in "a = b = c" the expression ends before the second "=".
TEST_F(GrammarTest, TextsThatParse) {
  // After a first NOT a second one is read as a column name, which leaves "a" over. In "a NOT
  // BETWEEN 1 AND 2 AND b" the first AND belongs to BETWEEN and the second joins conditions.
  // 2147483647 is the largest integer constant; one more becomes a float. A function name counts
  // as one only before a parenthesis or without brackets, so "[upper]" is a column. A path in
  // front of a column is reduced to the bare table name, and "||" gives the same node as "+".
  const ParseCase cases[] = {
      // precedence and shape
      {"a OR b AND c", kFilter, "or(a, and(b, c))"},
      {"a AND b OR c AND d", kFilter, "or(and(a, b), and(c, d))"},
      {"a OR b OR c", kFilter, "or(or(a, b), c)"},
      {"NOT a = b", kFilter, "not(=(a, b))"},
      {"NOT a AND b", kFilter, "and(not(a), b)"},
      {"NOT NOT a", kFilter, "not(NOT) ~a"},
      {"-2 * 3", kFilter, "*(neg(2), 3)"},
      {"+a", kFilter, "plus(a)"},
      {"a + b * c - d / e", kFilter, "-(+(a, *(b, c)), /(d, e))"},
      {"(a + b) * c", kFilter, "*(+(a, b), c)"},
      {"((a))", kFilter, "a"},
      {"a || b || c", kFilter, "+(+(a, b), c)"},
      {"a | | b", kFilter, "+(a, b)"},
      {"a = b = c", kFilter, "=(a, b) ~="},
      {"a b", kFilter, "a ~b"},
      // comparisons
      {"x = 5", kFilter, "=(x, 5)"},
      {"x <> 5", kFilter, "<>(x, 5)"},
      {"x < > 5", kFilter, "<>(x, 5)"},
      {"x <= 5", kFilter, "<=(x, 5)"},
      {"x < = 5", kFilter, "<=(x, 5)"},
      {"x >= 5", kFilter, ">=(x, 5)"},
      {"x < 5", kFilter, "<(x, 5)"},
      {"x > 5", kFilter, ">(x, 5)"},
      // predicates
      {"x IS NULL", kFilter, "=(x, NULL)"},
      {"x is not null", kFilter, "<>(x, NULL)"},
      {"a LIKE 'x%'", kFilter, "like(a, 'x%')"},
      {"a NOT LIKE 'x%'", kFilter, "not-like(a, 'x%')"},
      {"a BETWEEN 1 AND 2", kFilter, "between(a; 1, 2)"},
      {"a NOT BETWEEN 1 AND 2 AND b", kFilter, "and(not-between(a; 1, 2), b)"},
      {"a IN (1, 2, 3)", kFilter, "in(a; 1, 2, 3)"},
      {"a NOT IN ('x')", kFilter, "not-in(a; 'x')"},
      {"a IN (-1, +2)", kFilter, "in(a; neg(1), plus(2))"},
      {"a IN (SELECT b FROM t WHERE c IN (1, 2))", kAll, "in-select(a, SELECT)"},
      {"a NOT IN (SELECT b FROM t)", kAll, "not-in-select(a, SELECT)"},
      {"a LIKE 'x' AND b BETWEEN 1 AND 2 AND c IN (1, 2) AND d IS NULL", kFilter,
       "and(and(and(like(a, 'x'), between(b; 1, 2)), in(c; 1, 2)), =(d, NULL))"},
      // constants
      {"''", kFilter, "''"},
      {"'abc'", kFilter, "'abc'"},
      {"\"abc\"", kFilter, "'abc'"},
      {"#0", kFilter, "'\\0'"},
      {"#65", kFilter, "'A'"},
      {"#255", kFilter, "'\xFF'"},
      {"#007", kFilter, "'\\7'"},
      {"2147483647", kFilter, "2147483647"},
      {"2147483648", kFilter, "2147483648f"},
      {"0", kFilter, "0"},
      {"12.5", kFilter, "12.5f"},
      {".5", kFilter, "0.5f"},
      {"1e+5", kFilter, "100000f"},
      {"TRUE", kFilter, "TRUE"},
      {"false", kFilter, "FALSE"},
      {"NULL", kFilter, "NULL"},
      {"CURRENT_DATE", kFilter, "date"},
      {"current_time", kFilter, "time"},
      {"CURRENT_TIMESTAMP", kFilter, "timestamp"},
      {"a = ?", kAll, "=(a, ?)"},
      // columns
      {"upper(Name)", kFilter, "upper(Name)"},
      {"[upper]", kFilter, "upper"},
      {"'upper'", kFilter, "'upper'"},
      {"customer.Name", kFilter, "customer.Name"},
      {"[customer].[Name]", kFilter, "customer.Name"},
      {"'c:\\data\\customer.dat'.Name", kFilter, "customer.Name"},
      {"\"/data/customer.dat\".'Name'", kFilter, "customer.Name"},
      {"t.*", kAll, "t.*"},
      {"*", kAll, "*"},
      {"a /* note */ = /**/ 1", kFilter, "=(a, 1)"},
      // functions
      {"LOWER(a || 'x')", kFilter, "lower(+(a, 'x'))"},
      {"SUBSTRING(Name FROM 2 FOR 3)", kFilter, "substring(Name; 2, 3)"},
      {"SUBSTRING(Name FROM 2)", kFilter, "substring(Name; 2)"},
      {"REPLACE('a' WITH 'b' IN Name)", kFilter, "replace(Name; 'a', 'b')"},
      {"POS('a' IN Name)", kFilter, "pos(Name, 'a')"},
      {"OCCURS('a' IN Name)", kFilter, "occurs(Name, 'a')"},
      {"TRIM(LEADING '_' FROM Name)", kFilter, "trim-leading(Name, '_')"},
      {"TRIM(trailing '_' FROM Name)", kFilter, "trim-trailing(Name, '_')"},
      {"TRIM(BOTH ' ' FROM a || b)", kFilter, "trim-both(+(a, b), ' ')"},
      {"EXTRACT(YEAR FROM d)", kFilter, "year(d)"},
      {"EXTRACT(MONTH FROM d)", kFilter, "month(d)"},
      {"EXTRACT(DAY FROM d)", kFilter, "day(d)"},
      {"EXTRACT(DAYOFWEEK FROM d)", kFilter, "dayofweek(d)"},
      {"EXTRACT(HOUR FROM d)", kFilter, "hour(d)"},
      {"EXTRACT(MINUTE FROM d)", kFilter, "minute(d)"},
      {"EXTRACT(SECOND FROM d)", kFilter, "second(d)"},
      {"ABS(-x)", kFilter, "abs(neg(x))"},
      {"ROUND(x)", kFilter, "round(x)"},
      {"ROUND(x TO 2)", kFilter, "round(x, 2)"},
      {"IF(a = 1 OR b THEN 'x' ELSE 'y')", kFilter, "if(or(=(a, 1), b), 'x', 'y')"},
      {"SUM(a + 1)", kAll, "sum(+(a, 1))"},
      {"count(*)", kAll, "count(*)"},
      {"MIN(a) + MAX(b) - AVG(c)", kAll, "-(+(min(a), max(b)), avg(c))"},
      // data types of CAST
      {"CAST(x AS SMALLINT)", kFilter, "cast<5.0>(x)"},
      {"CAST(x AS WORD)", kFilter, "cast<12.0>(x)"},
      {"CAST(x AS INTEGER)", kFilter, "cast<6.0>(x)"},
      {"CAST(x AS AUTOINC)", kFilter, "cast<6.29>(x)"},
      {"CAST(x AS DECIMAL)", kFilter, "cast<8.0>(x)"},
      {"CAST(x AS DECIMAL(10))", kFilter, "cast<8.0>(x; 10)"},
      {"CAST(x AS DECIMAL(10, 2))", kFilter, "cast<8.0>(x; 10, 2)"},
      {"CAST(x AS NUMERIC(10, 2))", kFilter, "cast<7.0>(x; 10, 2)"},
      {"CAST(x AS FLOAT(5))", kFilter, "cast<7.0>(x; 5)"},
      {"CAST(x AS MONEY)", kFilter, "cast<7.21>(x)"},
      {"CAST(x AS CHARACTER(5))", kFilter, "cast<1.0>(x; 5)"},
      {"CAST(x AS char(5))", kFilter, "cast<1.0>(x; 5)"},
      {"CAST(x AS VARCHAR(5))", kFilter, "cast<1.0>(x; 5)"},
      {"CAST(x AS DATE)", kFilter, "cast<2.0>(x)"},
      {"CAST(x AS TIME)", kFilter, "cast<10.0>(x)"},
      {"CAST(x AS TIMESTAMP)", kFilter, "cast<11.0>(x)"},
      {"CAST(x AS BOOLEAN)", kFilter, "cast<4.0>(x)"},
      {"CAST(x AS BYTES)", kFilter, "cast<9.0>(x)"},
      {"CAST(x AS BYTES(4))", kFilter, "cast<9.0>(x; 4)"},
      {"CAST(x AS BLOB(0, 1))", kFilter, "cast<3.0>(x; 0, 1)"},
      {"CAST(a = b AS BOOLEAN)", kFilter, "cast<4.0>(=(a, b))"},
  };
  for (const ParseCase& c : cases) {
    EXPECT_EQ(Parse(c.text, c.flags), c.tree) << c.text;
    // More nodes in use than in the tree would mean that the parser dropped one without giving it
    // back.
    EXPECT_EQ(InUse(), CountNodes(tree)) << "every node in use belongs to the tree of " << c.text;
  }
}

// With a comma as the decimal sign, the blank behind it decides: "1,5" is one number, "1, 2" two
// list elements. Hence "(1,2)" is a list with the single element 1.2.
TEST_F(GrammarTest, NumbersUnderADecimalComma) {
  // The settings hold for this object's lifetime, which is the rest of the test.
  TFormatSettingsScope czech(1029, 0);
  EXPECT_EQ(Parse("a = 1,5"), "=(a, 1.5f)");
  EXPECT_EQ(Parse("a IN (1 , 2)"), "in(a; 1, 2)");
  EXPECT_EQ(Parse("a IN (1, 2)"), "in(a; 1, 2)");
  EXPECT_EQ(Parse("a IN (1,5, 2)"), "in(a; 1.5f, 2)");
  EXPECT_EQ(Parse("a IN (1,2)"), "in(a; 1.2f)");
  // The point is no decimal sign here, so the number ends after 1 and the point is left over.
  EXPECT_EQ(Parse("a = 1.5"), "=(a, 1) ~.");
  // The digits and commas are collected as one token before it is converted, so the message quotes
  // the whole of it.
  EXPECT_EQ(Error("1,2,3"), "Constant '1,2,3' is not a valid number  in filter expression");
}

// The three constants get their values from the clock while the text is parsed, not when the tree
// is evaluated later.
TEST_F(GrammarTest, CurrentDateAndTimeAreTakenWhenParsed) {
  // 45296000 milliseconds are 12:34:56 (12 * 3600 + 34 * 60 + 56 = 45296 seconds); 730000 is the
  // day number. It is static so that the clock function can read it without a capture.
  static classlib::TTimeStamp fixed{45296000, 730000};
  // The clock is shared by the whole program, so the previous one is kept and put back at the end.
  classlib::TClockFunction previous = classlib::SetClockFunction([] { return fixed; });
  Parse("CURRENT_DATE = CURRENT_TIMESTAMP OR CURRENT_TIME");
  fixed = {0, 1};  // the clock moves on; the parsed constants stay
  EXPECT_EQ(tree->Left->Left->GetValue<std::int32_t>(), 730000);
  // A timestamp is a double in milliseconds: days times 86400000 plus the time of day, here
  // 63072045296000. A date and a time are 32-bit integers, in days and in milliseconds.
  EXPECT_EQ(tree->Left->Right->GetValue<double>(), 730000 * 86400000.0 + 45296000);
  EXPECT_EQ(tree->Right->GetValue<std::int32_t>(), 45296000);
  classlib::SetClockFunction(previous);
}

// Two symbols join into one operator only as "<>", "<=" or ">=", with or without a blank between
// them.
TEST_F(GrammarTest, TwoSymbolsInTheWrongOrder) {
  // ">" then "<": the "<" cannot start an operand.
  EXPECT_EQ(Error("x >< 5"), "Unknown or unexpected symbol '<' found in filter expression");
}

// A node's text is put together from its tokens, so an operator of two symbols gets a blank even
// where the source has none: ">=" becomes "> =". Letter case stays as written. BETWEEN and IS keep
// their NOT in the text, while LIKE and IN do not.
TEST_F(GrammarTest, NodeTextsAreTheTokensAsWritten) {
  Parse("a < > b");
  EXPECT_EQ(tree->Text, "< >");
  EXPECT_EQ(tree->Kind, etBinary);
  EXPECT_EQ(tree->DataType, fldBoolean);
  Parse("a >= b");
  EXPECT_EQ(tree->Text, "> =");
  Parse("a Is Not Null");
  EXPECT_EQ(tree->Text, "Is Not Null");
  // IS NULL and IS NOT NULL get a NULL constant as right operand, without a type, and become
  // comparisons with it.
  EXPECT_EQ(tree->Right->Text, "NULL");
  EXPECT_EQ(tree->Right->DataType, fldUnknown);
  EXPECT_TRUE(tree->Right->IsNull);
  Parse("a not between 1 and 2");
  EXPECT_EQ(tree->Text, "not between");
  EXPECT_EQ(tree->Kind, etPredicate);
  Parse("a not Like 'x'");
  EXPECT_EQ(tree->Text, "Like");
  Parse("a Not In (1)");
  EXPECT_EQ(tree->Text, "In");
  Parse("a || b");
  EXPECT_EQ(tree->Text, "||");
  Parse("Upper(x) or y");
  EXPECT_EQ(tree->Text, "or");
  EXPECT_EQ(tree->Left->Text, "Upper");
  EXPECT_EQ(tree->Left->Kind, etFunction);
  Parse("[Order Date]");
  EXPECT_EQ(tree->Text, "Order Date");
  EXPECT_EQ(tree->Kind, etColumn);
  Parse("'c:\\data\\customer.dat'.Name");
  // The text keeps the full path without its quotes, while ColumnName and TableName hold the parts
  // that are looked up.
  EXPECT_EQ(tree->Text, "c:\\data\\customer.dat.Name");
  EXPECT_EQ(tree->ColumnName, "Name");
  EXPECT_EQ(tree->TableName, "customer");
  Parse("#13");
  EXPECT_EQ(tree->Text, "13");
  // One character plus the terminator.
  EXPECT_EQ(tree->Size, 2);
  Parse("?", kAll);
  EXPECT_EQ(tree->Text, "?");
  // A parameter is known by this mark as well as by its "?" text.
  EXPECT_TRUE(tree->IsParameter);
}

// A text with the type and size its root node has straight after parsing, before a check has
// resolved columns.
struct TypeCase {
  const char* text;
  TEngineFieldType type;
  std::int32_t size;
};

TEST_F(GrammarTest, TypesThatFollowFromTheSyntax) {
  // Constants know their size, with the terminator counted in for strings: 'abc' has 4. Operators
  // and functions have size 0 at this stage. Arithmetic takes its type from the left operand, so
  // "'x' + a" is a string but "a + 'x'" is unknown, because a column has no type yet. IF and the
  // aggregates stay unknown as well.
  const TypeCase cases[] = {
      {"'abc'", fldString, 4},   {"''", fldString, 1},          {"#0", fldString, 2},
      {"5", fldInteger, 4},      {"5.0", fldFloat, 8},          {"TRUE", fldBoolean, 2},
      {"NULL", fldUnknown, 0},   {"CURRENT_DATE", fldDate, 4},  {"CURRENT_TIME", fldTime, 4},
      {"CURRENT_TIMESTAMP", fldTimeStamp, 8},
      {"a = b", fldBoolean, 0},  {"NOT a", fldBoolean, 0},      {"a LIKE b", fldBoolean, 0},
      {"'x' + a", fldString, 0}, {"a + 'x'", fldUnknown, 0},    {"-5", fldInteger, 0},
      {"2.5 * a", fldFloat, 0},  {"UPPER(a)", fldString, 0},    {"POS('a' IN b)", fldInteger, 0},
      {"ABS(a)", fldInteger, 0}, {"ROUND(a)", fldFloat, 0},     {"IF(a THEN 1 ELSE 2)", fldUnknown, 0},
      {"SUM(a)", fldUnknown, 0}, {"EXTRACT(DAY FROM a)", fldInteger, 0},
      {"SUBSTRING(a FROM 1)", fldString, 0},
  };
  for (const TypeCase& c : cases) {
    Parse(c.text, kAll);
    EXPECT_EQ(tree->DataType, c.type) << c.text;
    EXPECT_EQ(tree->Size, c.size) << c.text;
  }
  // An empty literal is a NULL, while #0 is a string of one zero character. Both have 0 as their
  // first byte, so the NULL mark, and not the bytes, has to tell them apart.
  Parse("''");
  EXPECT_TRUE(tree->IsNull);
  Parse("#0");
  EXPECT_FALSE(tree->IsNull);
  EXPECT_EQ(tree->Value[0], 0);
}

// The order matters because parameters are matched by position, so the nodes have to arrive as the
// question marks stand in the text.
TEST_F(GrammarTest, ParametersAreCollectedInTextOrder) {
  Parse("a = ? AND b IN (?, ?)", kAll);
  ASSERT_EQ(statement.parameters.size(), 3u);
  EXPECT_EQ(statement.parameters[0], tree->Left->Right);
  // The elements of a list hang in a chain of Right links: the first is the right operand of IN,
  // the second the Right of the first.
  EXPECT_EQ(statement.parameters[1], tree->Right->Right);
  EXPECT_EQ(statement.parameters[2], tree->Right->Right->Right);
  // A filter's parser has no statement behind it.
  TExpressionParser filterParser;
  // Without an owner the "?" is still parsed and marked; there is just nobody to collect it.
  filterParser.SetText("a = ?");
  filterParser.NextToken();
  TExpToken* t = filterParser.ParseExpression(kAll);
  EXPECT_TRUE(t->Right->IsParameter);
  // This tree is not the fixture's, so it has to be freed by hand.
  FreeExpressionTree(t);
}

TEST_F(GrammarTest, SubSelectsGoToTheOwner) {
  Parse("a IN (SELECT b FROM t) AND c = 1", kAll);
  EXPECT_EQ(statement.subSelects, 1);
  EXPECT_EQ(tree->Left->Right->Kind, etSubSelect);
  EXPECT_EQ(tree->Left->Right->Text, "SELECT");
  // The handle returned by the owner has to arrive in the node unchanged.
  EXPECT_EQ(tree->Left->Right->SubQuery, reinterpret_cast<TDataQuery*>(&statement.subSelects));
  // An owner without sub-selects refuses them like the flags do.
  TExpressionParser filterParser;
  filterParser.Context = "filter expression";
  filterParser.ErrorCode = kErrSql;
  filterParser.SetText("a IN (SELECT b FROM t)");
  filterParser.NextToken();
  try {
    // The flags allow sub-selects, so the refusal comes from the missing owner.
    filterParser.ParseExpression(kAll);
    FAIL();
  } catch (const EVellumEngineError& e) {
    EXPECT_EQ(e.GetErrorEntry(0).Message, "SQL error - Sub-select queries are not allowed in filter expression");
  }
  // AND, IN, a, SELECT, "=", c and 1 make 7. The failed second parse must not have added to them.
  EXPECT_EQ(InUse(), 7);  // the tree of the first parse
}

TEST_F(GrammarTest, ParseDataTypeOnItsOwn) {
  // Taken from the pool directly and not part of the fixture's tree; the call at the end of the
  // test returns it with its arguments.
  TExpToken* node = GetExpToken();
  parser.SetText("VARCHAR(20) x");
  parser.NextToken();
  // The last argument makes the type optional. The length becomes a constant node on the Right
  // link, and the parser stops at the word behind the type.
  parser.ParseDataType(node, 0, true);
  EXPECT_EQ(node->DataType, fldString);
  EXPECT_EQ(node->Right->GetValue<std::int32_t>(), 20);
  EXPECT_TRUE(parser.IsKeyword("x"));
  // Optional: a word that is no type leaves the node and the position alone.
  node->DataType = 0;
  parser.ParseDataType(node, 0, true);
  EXPECT_EQ(node->DataType, 0);
  EXPECT_TRUE(parser.IsKeyword("x"));
  // A second type replaces the arguments of the first instead of losing them.
  parser.SetText("CHAR(5)");
  parser.NextToken();
  // The node still carries the argument 20 from the first call, which has to be released before 5
  // takes its place.
  parser.ParseDataType(node, 0, false);
  EXPECT_EQ(node->Right->GetValue<std::int32_t>(), 5);
  // The node and its new length. A third would be the old length, left without an owner.
  EXPECT_EQ(InUse(), 2);
  FreeExpressionTree(node);
}

// Names of aggregates match in either letter case but only as whole words, so "COUNTS" is none.
TEST_F(GrammarTest, SmallHelpers) {
  EXPECT_EQ(AggregateFunctionCode("sum"), opSum);
  EXPECT_EQ(AggregateFunctionCode("Avg"), opAvg);
  EXPECT_EQ(AggregateFunctionCode("MIN"), opMin);
  EXPECT_EQ(AggregateFunctionCode("max"), opMax);
  EXPECT_EQ(AggregateFunctionCode("COUNT"), opCount);
  EXPECT_EQ(AggregateFunctionCode("COUNTS"), opNone);
  Parse("UPPER(Name) = 'X'");
  // True only for UPPER applied straight to a column. A comparison around it, a literal inside it,
  // another function and a null pointer give false, so callers may pass an operand without testing
  // it first.
  EXPECT_TRUE(IsUpperColumn(tree->Left));
  EXPECT_FALSE(IsUpperColumn(tree));
  Parse("UPPER('x')");
  EXPECT_FALSE(IsUpperColumn(tree));
  Parse("LOWER(Name)");
  EXPECT_FALSE(IsUpperColumn(tree));
  EXPECT_FALSE(IsUpperColumn(nullptr));
}

// A text, its flags and the message without the "SQL error - " prefix.
struct ErrorCase {
  const char* text;
  TParseFlags flags;
  const char* message;
};

// Messages are compared character for character, blanks included, so a change of wording in the
// parser has to be repeated here. A token is quoted without its own quotes, and the end of the
// text appears as ''.
TEST_F(GrammarTest, TextsThatFailWithTheirMessage) {
  // The flags choose the refusal: COUNT(*) fails as an aggregate under kFilter, but with
  // pfAggregates the parser gets as far as the "*". A missing word is reported at the token found
  // in its place. Elements of IN and the bounds of BETWEEN are linked through Right, so an element
  // such as "b + 1", which needs Right for its own operand, cannot stand there.
  const ErrorCase cases[] = {
      {"(a", kFilter, "Right parentheses expected, instead found '' in filter expression"},
      {"(a b)", kFilter, "Right parentheses expected, instead found 'b' in filter expression"},
      {"a | b", kFilter,
       "Second concatenation symbol '|' expected after first concatentation symbol, instead found 'b' in filter "
       "expression"},
      {"a BETWEEN 1 OR 2", kFilter, "Expected AND operator in BETWEEN operator, instead found 'OR' in filter expression"},
      {"a IN 1", kFilter, "Expected left parentheses after IN operator, instead found '1' in filter expression"},
      {"a NOT IN 1", kFilter, "Expected left parentheses for IN operator, instead found '1' in filter expression"},
      {"a IN (1, 2", kFilter, "Expected right parentheses after IN operator, instead found '' in filter expression"},
      {"a IN (1 2)", kFilter, "Expected right parentheses after IN operator, instead found '2' in filter expression"},
      {"a IN (SELECT b FROM t", kAll,
       "Expected right parentheses after IN operator, instead found '' in filter expression"},
      {"a IN ()", kFilter, "Unknown or unexpected symbol ')' found in filter expression"},
      {"t.+", kFilter,
       "Symbol or string expression expected after table correlation name separator '.', instead found '+' in "
       "filter expression"},
      {"LOWER x", kFilter, "Left parentheses expectedafter LOWER keyword, instead found 'x' in filter expression"},
      {"LOWER(x", kFilter, "Right parentheses expected after LOWER function argument, instead found '' in filter expression"},
      {"UPPER x", kFilter, "Left parentheses expectedafter UPPER keyword, instead found 'x' in filter expression"},
      {"UPPER(x y)", kFilter, "Right parentheses expected after UPPER function argument, instead found 'y' in filter expression"},
      {"SUBSTRING x", kFilter, "Left parentheses expected after SUBSTRING keyword, instead found 'x' in filter expression"},
      {"SUBSTRING(x 1)", kFilter,
       "FROM keyword expected after first SUBSTRING function argument, instead found '1' in filter expression"},
      {"SUBSTRING(x FROM 1 2)", kFilter,
       "Right parentheses expected after SUBSTRING function arguments, instead found '2' in filter expression"},
      {"REPLACE x", kFilter, "Left parentheses expected after REPLACE keyword, instead found 'x' in filter expression"},
      {"REPLACE('a' 'b')", kFilter,
       "WITH keyword expected after first REPLACE function argument, instead found 'b' in filter expression"},
      {"REPLACE('a' WITH 'b' x)", kFilter,
       "IN keyword expected after second REPLACE function argument, instead found 'x' in filter expression"},
      {"REPLACE('a' WITH 'b' IN x y)", kFilter,
       "Right parentheses expected after REPLACE function arguments, instead found 'y' in filter expression"},
      {"POS x", kFilter, "Left parentheses expected after POS keyword, instead found 'x' in filter expression"},
      {"POS('a' x)", kFilter, "IN keyword expected after first POS function argument, instead found 'x' in filter expression"},
      {"POS('a' IN x y)", kFilter,
       "Right parentheses expected after POS function arguments, instead found 'y' in filter expression"},
      {"OCCURS x", kFilter, "Left parentheses expected after OCCURS keyword, instead found 'x' in filter expression"},
      {"OCCURS('a' x)", kFilter,
       "IN keyword expected after first OCCURS function argument, instead found 'x' in filter expression"},
      {"OCCURS('a' IN x y)", kFilter,
       "Right parentheses expected after OCCURS function arguments, instead found 'y' in filter expression"},
      {"CAST x", kFilter, "Left parentheses expected after CAST keyword, instead found 'x' in filter expression"},
      {"CAST(x INTEGER)", kFilter,
       "AS keyword expected after first CAST function argument, instead found 'INTEGER' in filter expression"},
      {"CAST(x AS INTEGER", kFilter,
       "Right parentheses expected after CAST function arguments, instead found '' in filter expression"},
      {"CAST(x AS)", kFilter, "SQL data type keyword expected, instead found ')' in filter expression"},
      {"CAST(x AS 'INTEGER')", kFilter, "SQL data type keyword expected, instead found 'INTEGER' in filter expression"},
      {"CAST(x AS DECIMAL(10 2))", kFilter,
       "Comma expected after first DECIMAL argument, instead found '2' in filter expression"},
      {"CAST(x AS NUMERIC(10 2))", kFilter,
       "Comma expected after first NUMERIC argument, instead found '2' in filter expression"},
      {"CAST(x AS FLOAT(10 2))", kFilter, "Comma expected after first FLOAT argument, instead found '2' in filter expression"},
      {"CAST(x AS DECIMAL(10, 2", kFilter,
       "Right parentheses expected after DECIMAL data type arguments, instead found '' in filter expression"},
      {"CAST(x AS NUMERIC(10, 2 3", kFilter,
       "Right parentheses expected after NUMERIC data type arguments, instead found '3' in filter expression"},
      {"CAST(x AS FLOAT(10, 2", kFilter,
       "Right parentheses expected after FLOAT data type arguments, instead found '' in filter expression"},
      {"CAST(x AS CHAR)", kFilter,
       "Left parentheses expected after CHARACTER or CHAR data type, instead found ')' in filter expression"},
      {"CAST(x AS CHARACTER(5", kFilter,
       "Right parentheses expected after CHARACTER or CHAR data type arguments, instead found '' in filter expression"},
      {"CAST(x AS VARCHAR 5)", kFilter,
       "Left parentheses expected after VARCHAR data type, instead found '5' in filter expression"},
      {"CAST(x AS VARCHAR(5 6", kFilter,
       "Right parentheses expected after VARCHAR data type arguments, instead found '6' in filter expression"},
      {"CAST(x AS BYTES(4", kFilter,
       "Right parentheses expected after BYTES data type arguments, instead found '' in filter expression"},
      {"CAST(x AS BLOB 1)", kFilter, "Left parentheses expected after BLOB data type, instead found '1' in filter expression"},
      {"CAST(x AS BLOB(0 1))", kFilter, "Comma expected after first BLOB argument, instead found '1' in filter expression"},
      {"CAST(x AS BLOB(0, 1", kFilter,
       "Right parentheses expected after BLOB data type arguments, instead found '' in filter expression"},
      {"TRIM x", kFilter, "Left parentheses expected after TRIM keyword, instead found 'x' in filter expression"},
      {"TRIM(' ' FROM x)", kFilter,
       "LEADING, TRAILING, or BOTH keyword expected after TRIM keyword, instead found ' ' in filter expression"},
      {"TRIM(BOTH ' ' x)", kFilter,
       "FROM keyword expected after second TRIM function argument, instead found 'x' in filter expression"},
      {"TRIM(BOTH ' ' FROM x y)", kFilter,
       "Right parentheses expected after TRIM function arguments, instead found 'y' in filter expression"},
      {"EXTRACT x", kFilter, "Left parentheses expected after EXTRACT keyword, instead found 'x' in filter expression"},
      {"EXTRACT(WEEK FROM x)", kFilter,
       "YEAR, MONTH, DAY, DAYOFWEEK, HOUR, MINUTE, or SECOND keyword expected after EXTRACT keyword, instead found "
       "'WEEK' in filter expression"},
      {"EXTRACT(YEAR x)", kFilter,
       "FROM keyword expected after second EXTRACT function argument, instead found 'x' in filter expression"},
      {"EXTRACT(YEAR FROM x y)", kFilter,
       "Right parentheses expected after EXTRACT function arguments, instead found 'y' in filter expression"},
      {"ABS x", kFilter, "Left parentheses expectedafter ABS keyword, instead found 'x' in filter expression"},
      {"ABS(x y)", kFilter, "Right parentheses expected after ABS function argument, instead found 'y' in filter expression"},
      {"ROUND x", kFilter, "Left parentheses expectedafter ROUND keyword, instead found 'x' in filter expression"},
      {"ROUND(x TO 2 3)", kFilter,
       "Right parentheses expected after ROUND function arguments, instead found '3' in filter expression"},
      {"IF x", kFilter, "Left parentheses expectedafter IF keyword, instead found 'x' in filter expression"},
      {"IF(a 1)", kFilter, "THEN keyword expected after first IF function argument, instead found '1' in filter expression"},
      {"IF(a THEN 1 2)", kFilter,
       "ELSE keyword expected after second IF function argument, instead found '2' in filter expression"},
      {"IF(a THEN 1 ELSE 2 3)", kFilter,
       "Right parentheses expected after IF function arguments, instead found '3' in filter expression"},
      {"a = )", kFilter, "Unknown or unexpected symbol ')' found in filter expression"},
      {"", kFilter, "Unknown or unexpected symbol '' found in filter expression"},
      {"--2", kFilter, "Unknown or unexpected symbol '-' found in filter expression"},
      {"a = !b", kFilter, "Unknown or unexpected symbol '!' found in filter expression"},
      {"a NOT 5", kFilter, "Unknown or unexpected symbol '5' in filter expression"},
      {"a NOT", kFilter, "Unknown or unexpected symbol '' in filter expression"},
      {"a IS 5", kFilter, "Unknown or unexpected symbol '5' found in filter expression"},
      {"a IS NOT 5", kFilter, "Unknown or unexpected symbol '5' found in filter expression"},
      {"Name(1)", kFilter, "Unknown or unexpected function 'Name' found in filter expression"},
      {"a LIKE 'x'", 0, "Extended predicate operators (LIKE, BETWEEN, IN, IS NULL) are not allowed in filter expression"},
      {"a NOT LIKE 'x'", 0, "Extended predicate operators (LIKE, BETWEEN, IN, IS NULL) are not allowed in filter expression"},
      {"a BETWEEN 1 AND 2", 0,
       "Extended predicate operators (LIKE, BETWEEN, IN, IS NULL) are not allowed in filter expression"},
      {"a IN (1)", 0, "Extended predicate operators (LIKE, BETWEEN, IN, IS NULL) are not allowed in filter expression"},
      {"a IS NULL", 0, "Extended predicate operators (LIKE, BETWEEN, IN, IS NULL) are not allowed in filter expression"},
      {"a IN (SELECT b FROM t)", kFilter, "Sub-select queries are not allowed in filter expression"},
      {"COUNT(*)", kFilter, "Aggregate functions are not allowed in filter expression"},
      {"COUNT(*)", pfAggregates, "* (all columns) symbol is not allowed in filter expression"},
      {"SUM a", pfAggregates,
       "Left parentheses expectedafter aggregate function 'SUM', instead found 'a' in filter expression"},
      {"Sum(a", pfAggregates,
       "Right parentheses expected after aggregate Sum function argument, instead found '' in filter expression"},
      {"*", kFilter, "* (all columns) symbol is not allowed in filter expression"},
      {"t.*", kFilter, "* (all columns) symbol is not allowed in filter expression"},
      {"?", kFilter, "Parameters are not allowed in filter expression"},
      {"12E", kFilter, "Constant '12E' is not a valid number  in filter expression"},
      {"1.2.3", kFilter, "Constant '1.2.3' is not a valid number  in filter expression"},
      {"1E999", kFilter, "Constant '1E999' is not a valid number  in filter expression"},
      {"#256", kFilter, "Character constants (#) must be within the range of 0 to 255 in filter expression"},
      {"#", kFilter, "Character constants (#) must be within the range of 0 to 255 in filter expression"},
      {"#99999999999999999999", kFilter,
       "Character constants (#) must be within the range of 0 to 255 in filter expression"},
      {"a = 'x", kFilter, "Missing single quote after 'x' in filter expression"},
      // Operands that take a list element's or a second argument's place are refused
      // rather than losing their own right operand.
      {"a IN (b + 1, 2)", kFilter, "Constant expression expected after IN operator, instead found '+' in filter expression"},
      {"a NOT IN (1, b * 2, 3)", kFilter,
       "Constant expression expected after NOT IN operator, instead found '*' in filter expression"},
      {"a BETWEEN b - 1 AND 2", kFilter,
       "Constant expression expected after BETWEEN operator, instead found '-' in filter expression"},
      {"a NOT BETWEEN (b OR c) AND 2", kFilter,
       "Constant expression expected after NOT BETWEEN operator, instead found 'OR' in filter expression"},
      {"SUBSTRING(x FROM (1 + 2) FOR 3)", kFilter,
       "FROM argument of SUBSTRING function must be an integer constant in filter expression"},
      {"REPLACE('a' || 'b' WITH 'c' IN x)", kFilter,
       "Search argument of REPLACE function must be a string constant in filter expression"},
      {"CAST(x AS DECIMAL((1 + 2), 2))", kFilter, "Precision argument must be an integer in filter expression"},
      {"CAST(x AS BLOB((0 + 0), 1))", kFilter,
       "First BLOB type argument must be an integer with the value of 0 in filter expression"},
  };
  // Error also checks the error code and that no node is left, so each text here tests the
  // clean-up at its own point of failure.
  for (const ErrorCase& c : cases) EXPECT_EQ(Error(c.text, c.flags), c.message) << c.text;
}

TEST_F(GrammarTest, FilterErrorsNameTheTable) {
  // With this code the prefix names a table, taken from ErrorName, in place of "SQL error - ".
  parser.ErrorCode = kErrFilter;
  parser.ErrorName = "customer";
  parser.SetText("a LIKE");
  parser.NextToken();
  try {
    // With flags of 0, LIKE itself is refused, before its missing pattern can matter.
    parser.ParseExpression(0);
    FAIL();
  } catch (const EVellumEngineError& e) {
    // what() gives the full text: the engine's heading, the number, the prefix with the table and
    // then the parser's message.
    EXPECT_EQ(std::string(e.what()),
              "Vellum Engine Error # 10051 Filter error for table 'customer' - Extended predicate operators (LIKE, "
              "BETWEEN, IN, IS NULL) are not allowed in filter expression");
  }
  EXPECT_EQ(InUse(), 0);
}

TEST_F(GrammarTest, LongMessagesAreCutTo255Characters) {
  std::string name(300, 'n');
  try {
    // The name is quoted in the message as the token found instead of "(", which makes the message
    // longer than 255 characters.
    Parse("LOWER " + name);
    FAIL();
  } catch (const EVellumEngineError&) {
  }
  // The message itself is at most 255 characters; the full text adds its prefix and
  // is cut by the error record.
  std::string message = GetEngineErrorMessage(kErrSql);
  // Read from the engine's error record, not from the exception, so the record's own limit
  // applies.
  EXPECT_LE(message.size(), 254u);
  // The cut is at the end. The first 61 characters, 12 of prefix and 49 of message, are still
  // complete.
  EXPECT_EQ(message.substr(0, 61), "SQL error - Left parentheses expectedafter LOWER keyword, ins");
}

TEST_F(GrammarTest, LongListsAndDeepNesting) {
  std::string list = "a IN (";
  // Writes the numbers 0 to 19999 with ", " between them and ")" after the last.
  for (int i = 0; i < 20000; ++i) list += std::to_string(i) + (i + 1 < 20000 ? ", " : ")");
  // ParseOnly is enough, as the printed form of 20000 elements is not needed. A list is not held
  // to the nesting limit, though its elements form a chain.
  ParseOnly(list);
  int count = 0;
  for (const TExpToken* e = tree->Right; e; e = e->Right) ++count;
  EXPECT_EQ(count, 20000);
  std::string sum = "a";
  // As many "+" as a chain may have links. The text with one more is refused, so the limit is met
  // exactly.
  for (int i = 0; i < TExpressionParser::kMaxChainLinks; ++i) sum += " + a";
  ParseOnly(sum);
  EXPECT_EQ(Error(sum + " + a"), "Expression nested too deeply in filter expression");
  // Parentheses leave no node behind: 200 pairs around a column give the bare column.
  std::string nested = std::string(200, '(') + "a" + std::string(200, ')');
  EXPECT_EQ(Parse(nested), "a");
  // None of these parentheses is closed, but the depth limit is reached long before the end of the
  // text, so that is the error reported. Without the limit, the recursion could run out of stack.
  std::string deep = std::string(100000, '(') + "a";
  EXPECT_EQ(Error(deep), "Expression nested too deeply in filter expression");
  std::string signs;
  // Signs and parentheses take turns here, so the limit has to hold when the nesting goes through
  // both.
  for (int i = 0; i < 100000; ++i) signs += "-(";
  EXPECT_EQ(Error(signs), "Expression nested too deeply in filter expression");
}

}  // namespace
}  // namespace vellum
