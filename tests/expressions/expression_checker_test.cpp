/*
 * Sends filter texts through the harness, which checks them against a sample table, and compares
 * the outcome in one of three forms: the printed tree, the type of its root, or the error message.
 * Small helpers produce these forms, and tests that need single nodes walk the checked tree
 * directly. A TExpTreeHolder takes over each checked tree, so its nodes are released when the
 * holder goes out of scope. The test of cast arguments differs: it builds its nodes by hand and
 * calls CheckCastArguments without any filter text.
 */
#include "expressions/expression_checker.h"

#include <gtest/gtest.h>

#include <string>

#include "expressions/expression_tree.h"
#include "sample_table.h"
#include "sample_table_fixture.h"
#include "tree_printer.h"
#include "value_text.h"

namespace vellum {
namespace {

// The helpers leave aggregates off by default, so a test whose text contains SUM, COUNT or the
// like has to pass these flags.
constexpr TParseFlags kWithAggregates = pfExtendedPredicates | pfAggregates;

// Turns one text into one comparable string per helper, so that the tests can be written as tables
// of input and expected output.
class CheckerTest : public SampleTableTest {
 protected:
  // The checked tree of the text, printed.
  std::string Checked(std::string_view text, bool rewrite = true, TParseFlags flags = pfExtendedPredicates) {
    TExpTreeHolder tree(harness->Check(text, rewrite, flags));
    return PrintTree(tree.Get());
  }

  // type, size and scale of the checked root.
  std::string RootType(std::string_view text, TParseFlags flags = pfExtendedPredicates) {
    // Rewriting is off here. Otherwise a boolean root such as CAST(Qty AS BOOLEAN) would be
    // wrapped in a comparison with TRUE, and the type reported would be that of the wrapper.
    TExpTreeHolder tree(harness->Check(text, false, flags));
    return TypeName(tree.Get()) + "/" + std::to_string(tree->Size) + "/" + std::to_string(tree->Scale);
  }

  // Returns the message without the part common to filter errors, or "(checked)" when the text is
  // accepted, so one string comparison covers both outcomes.
  std::string Error(std::string_view text, TParseFlags flags = pfExtendedPredicates) {
    try {
      // The tree itself is not looked at, but the holder is needed to release it when the check
      // unexpectedly succeeds.
      TExpTreeHolder tree(harness->Check(text, true, flags));
    } catch (const EVellumEngineError& e) {
      EXPECT_EQ(e.ErrorCode(), kErrFilter) << text;
      std::string message = e.GetErrorEntry(0).Message;
      std::string prefix = "Filter error for table 'fake' - ";
      // A wrong prefix is reported without stopping. The substr below still needs a message at
      // least as long as the prefix, or it throws std::out_of_range.
      EXPECT_EQ(message.compare(0, prefix.size(), prefix), 0) << message;
      return message.substr(prefix.size());
    }
    return "(checked)";
  }
};

TEST_F(CheckerTest, TypesSizesAndScales) {
  struct Case {
    const char* text;
    const char* type;  // type name / size / scale
  };
  // String sizes count the terminator: Name is 21 for 20 characters. Joining two texts drops one
  // terminator, so Name + Notes is 21 + 10 - 1 = 30. SUBSTRING with FOR 3 gives 3 + 1 = 4, and
  // without FOR it gives the size less the start plus 1, so FROM 2 is 20 and FROM 21 is 1. FROM 40
  // would come to -18 and is raised to 1. Bytes have no terminator, so BYTES(6) is 6 while
  // CHAR(10) is 11. Operand order can matter: Cost * 2 stays money, but 2 - Cost is a float.
  const Case cases[] = {
      {"Name + City", "string/41/0"},  // 21 + 21 - 1
      {"Name + Notes", "memo/30/0"},
      {"Notes + Name", "memo/30/0"},
      {"Small - Small", "integer/2/0"},
      {"Stock - Qty", "word/4/0"},
      {"Stock + Qty", "integer/4/0"},
      {"Qty / Qty", "float/4/0"},
      {"Qty / Amount", "BCD/8/2"},
      {"Amount / Price", "float/8/2"},
      {"Born - Born", "integer/4/0"},
      {"Seen - Seen", "float/8/0"},
      {"Seen - Born", "integer/8/0"},
      {"Born + 1", "date/4/0"},
      {"-Born", "date/4/0"},
      {"+Stock", "word/2/0"},
      {"Cost + Qty", "money/8/0"},
      {"Qty + Cost", "money/8/0"},
      {"Cost * 2", "money/8/0"},
      {"2 - Cost", "float/8/0"},
      {"2 / Cost", "float/8/0"},
      {"Cost - Cost", "money/8/0"},
      {"Price > 1", "boolean/8/0"},
      {"Name LIKE 'a%'", "boolean/2/0"},
      {"Qty IN (1, 2)", "boolean/2/0"},
      {"UPPER(Name)", "string/21/0"},
      {"LOWER(Notes)", "memo/10/0"},
      {"SUBSTRING(Name FROM 2 FOR 3)", "string/4/0"},
      {"SUBSTRING(Name FROM 2)", "string/20/0"},
      {"SUBSTRING(Name FROM 21)", "string/1/0"},
      {"SUBSTRING(Name FROM 40)", "string/1/0"},  // never 0 or less
      {"SUBSTRING(Notes FROM 2)", "memo/9/0"},
      {"REPLACE('a' WITH 'bb' IN Name)", "string/21/0"},
      {"POS('a' IN Name)", "integer/4/0"},
      {"OCCURS('a' IN Notes)", "integer/4/0"},
      {"TRIM(BOTH ' ' FROM Name)", "string/21/0"},
      {"CAST(Qty AS CHAR(10))", "string/11/0"},
      {"CAST(Qty AS CHAR(250))", "string/251/0"},
      {"CAST(Qty AS BYTES)", "bytes/4/0"},
      {"CAST(Qty AS BYTES(6))", "bytes/6/0"},
      {"CAST(Qty AS SMALLINT)", "smallint/2/0"},
      {"CAST(Qty AS DECIMAL(10, 3))", "BCD/8/3"},
      {"CAST(Qty AS DECIMAL(10))", "BCD/8/0"},
      {"CAST(Qty AS MONEY)", "money/8/0"},
      {"CAST(Name AS TIMESTAMP)", "timestamp/8/0"},
      {"CAST(Notes AS BLOB(0, 1))", "memo/10/0"},
      {"EXTRACT(YEAR FROM Seen)", "integer/4/0"},
      {"IF(Active THEN Name ELSE City)", "string/21/0"},
      {"IF(Active THEN Amount ELSE CAST(1 AS DECIMAL(5, 4)))", "BCD/8/4"},
      {"ABS(Amount)", "integer/4/0"},
      {"ROUND(Amount TO 1)", "float/8/0"},
      {"COUNT(Name)", "integer/4/0"},
      {"SUM(Amount)", "BCD/8/2"},
      {"MAX(Born)", "date/4/0"},
  };
  // The aggregate flags are on for the whole table because its last rows use COUNT, SUM and MAX.
  for (const Case& c : cases) EXPECT_EQ(RootType(c.text, kWithAggregates), c.type) << c.text;
}

// A bare boolean standing as a condition gets a comparison with TRUE put around it, while one that
// is already an operand of a comparison is left alone.
TEST_F(CheckerTest, BooleanConditionsBecomeComparisonsWithTrue) {
  struct Case {
    const char* text;
    bool rewrite;
    const char* tree;
  };
  // In Active AND Qty = 1 only the left side is wrapped, since the right side is a comparison
  // already. Under NOT the wrapper goes inside the NOT, not around it. With rewrite off, Active
  // stays a plain column.
  const Case cases[] = {
      {"Active", true, "=(Active, TRUE)"},
      {"NOT Active", true, "not(=(Active, TRUE))"},
      {"Active AND Qty = 1", true, "and(=(Active, TRUE), =(Qty, 1))"},
      {"Active OR NOT Active", true, "or(=(Active, TRUE), not(=(Active, TRUE)))"},
      {"Active = FALSE", true, "=(Active, FALSE)"},
      {"Active", false, "Active"},
      {"CAST(Qty AS BOOLEAN)", true, "=(cast<4.0>(Qty), TRUE)"},
      // The condition of IF stands under the IF, not as a condition of its own.
      {"IF(Active THEN TRUE ELSE FALSE)", true, "=(if(Active, TRUE, FALSE), TRUE)"},
      {"IF(Active THEN Active ELSE FALSE) AND TRUE", true, "and(=(if(Active, Active, FALSE), TRUE), TRUE)"},
  };
  for (const Case& c : cases) EXPECT_EQ(Checked(c.text, c.rewrite), c.tree) << c.text;

  // The printed form does not show text, size or parent links, so the inserted nodes are examined
  // one by one.
  TExpTreeHolder tree(harness->Check("Active"));
  EXPECT_EQ(tree->Kind, etBinary);
  EXPECT_EQ(tree->Text, "=");
  EXPECT_EQ(tree->Size, 2);
  EXPECT_EQ(tree->Right->Text, "True");
  EXPECT_EQ(tree->Right->Size, 2);
  EXPECT_EQ(tree->Left->Kind, etColumn);
  EXPECT_EQ(tree->Left->FieldNo, sfActive);
  // The column has moved down one level, so its parent must now be the inserted comparison and not
  // whatever stood above it before.
  EXPECT_EQ(tree->Left->Parent, tree.Get());
}

// A quoted text may be taken as a column name, and the checker has to decide between the two
// readings for each side of a comparison.
TEST_F(CheckerTest, StringConstantsThatNameColumns) {
  // 'Name' names a column, 'Summer' does not; when both sides name columns the right
  // one is a text after all.
  EXPECT_EQ(Checked("'Name' = 'Summer'"), "=(Name, 'Summer')");
  // Both texts name columns, so the left one becomes the column and the right one goes back to
  // being a constant.
  EXPECT_EQ(Checked("'Name' = 'City'"), "=(Name, 'City')");
  EXPECT_EQ(Checked("Name = 'City'"), "=(Name, 'City')");
  // The left side turns into an integer column and the right side back into a string, so the types
  // no longer fit. The message accordingly calls one a column and the other a constant.
  EXPECT_EQ(Error("'Qty' > 'City'"), "Type mismatch between column 'Qty' and constant 'City' in filter expression");
}

// Qty is an integer column, so a right side that kept the column's type after being turned back
// would no longer fit the string column on the left.
TEST_F(CheckerTest, RestoredConstantKeepsItsOwnType) {
  TExpTreeHolder tree(harness->Check("'Name' = 'Qty'"));
  const TExpToken* right = tree->Right;
  EXPECT_EQ(tree->Left->Kind, etColumn);
  // The mark stays on the left node, which tells a column written as a quoted text from one
  // written as a plain name.
  EXPECT_TRUE(tree->Left->FromStringConstant);
  EXPECT_EQ(right->Kind, etConstant);
  EXPECT_EQ(right->DataType, fldString);
  // Three characters and the terminator, not the 4 bytes of an integer: the type above shows that
  // this is the string again.
  EXPECT_EQ(right->Size, 4);
  EXPECT_TRUE(right->ColumnName.Empty());
  EXPECT_EQ(right->SavedDataType, fldString);
}

// A text compared with a date, time or timestamp is converted during the check, so the tree
// afterwards holds a typed value instead of the string.
TEST_F(CheckerTest, DateTextsBecomeDates) {
  // With this language set, the texts below are read as day, month, year with dots between them.
  harness->SetLanguage(1029);
  TExpTreeHolder tree(harness->Check("Born > '1.1.1990'"));
  EXPECT_EQ(ValueText(tree->Right), "date:1990-01-01");
  EXPECT_EQ(tree->Right->Size, 4);
  // The constant stands on the left here, so the conversion must work in both directions. The type
  // follows the column: Seen gives a timestamp, where Born gave a date.
  TExpTreeHolder reversed(harness->Check("'31.12.1999 10:30' < Seen"));
  EXPECT_EQ(ValueText(reversed->Left), "timestamp:1999-12-31 10:30:00");
  TExpTreeHolder time(harness->Check("Alarm BETWEEN '8:00' AND '12:00:30'"));
  // The bounds of BETWEEN hang in a chain: the first is the right child of the operator and the
  // second is the right child of the first.
  EXPECT_EQ(ValueText(time->Right), "time:08:00:00");
  EXPECT_EQ(ValueText(time->Right->Right), "time:12:00:30");
  // The elements of an IN list are chained in the same way, so Right->Right is the second one. It
  // is a leap day, which is valid in 2000.
  TExpTreeHolder list(harness->Check("Born IN ('1.2.2001', '29.2.2000')"));
  EXPECT_EQ(ValueText(list->Right->Right), "date:2000-02-29");

  EXPECT_EQ(Error("Born > 'abc'"),
            "Date, time, or timestamp expression expected, instead found 'abc' in filter expression");
  // A well-formed date that is not in the calendar gets the same message as a text that is no date
  // at all.
  EXPECT_EQ(Error("Born > '31.2.2001'"),
            "Date, time, or timestamp expression expected, instead found '31.2.2001' in filter expression");
  // One bad bound is enough, even though the other one is a valid date.
  EXPECT_EQ(Error("Born BETWEEN 'x' AND '2.2.2001'"),
            "Date, time, or timestamp expression expected, instead found 'x' in filter expression");
  // After this change the text is written year first, with hyphens.
  harness->SetLanguage(0);
  TExpTreeHolder iso(harness->Check("Born > '1990-01-01'"));
  EXPECT_EQ(ValueText(iso->Right), "date:1990-01-01");
}

TEST_F(CheckerTest, ErrorMessages) {
  // The expected message starts after the prefix that Error has already checked and cut off.
  struct Case {
    const char* text;
    const char* message;
  };
  // Operands are named by what they are: a constant, a column, a function by its name, or an
  // expression by its operator, as in expression '+' for (Qty + 1). The innermost mismatch is the
  // one reported: 1 + 'x' = 1 complains about 1 and 'x', not about the comparison. Arguments have
  // separate messages for a wrong type and for a wrong range. SUBSTRING FROM 1.5 is not an
  // integer, while FROM 0 is an integer but too small.
  const Case cases[] = {
      {"1 + 'x' = 1", "Type mismatch between constant '1' and constant 'x' in filter expression"},
      {"NULL = Name", "Type mismatch between constant 'NULL' and column 'Name' in filter expression"},
      {"Code = Code", "Type mismatch between column 'Code' and column 'Code' in filter expression"},
      {"Code = NULL", "Type mismatch between column 'Code' and constant 'NULL' in filter expression"},
      {"Picture = 'x'", "Type mismatch between column 'Picture' and constant 'x' in filter expression"},
      {"(Qty + 1) = 'x'", "Type mismatch between expression '+' and constant 'x' in filter expression"},
      {"UPPER(Name) = 1", "Type mismatch between function 'UPPER' and constant '1' in filter expression"},
      {"Active > FALSE", "Type mismatch between column 'Active' and constant 'FALSE' in filter expression"},
      // Active is a condition of its own under AND, so it reads Active = TRUE already.
      {"Qty AND Active", "Type mismatch between column 'Qty' and expression '=' in filter expression"},
      {"NOT Qty", "Type mismatch between 'NOT' operator and 'Qty' in filter expression"},
      {"-Stock > 1", "Type mismatch between '-' operator and 'Stock' in filter expression"},
      {"-Name = 'a'", "Type mismatch between '-' operator and 'Name' in filter expression"},
      {"Nobody = 1", "Invalid column name 'Nobody' or table correlation name '' specified in filter expression"},
      {"other.Name = 'x'",
       "Invalid column name 'Name' or table correlation name 'other' specified in filter expression"},
      {"[Order Date] = 1",
       "Invalid column name 'Order Date' or table correlation name '' specified in filter expression"},
      {"UPPER(Qty) = 'X'", "Type mismatch between UPPER function and function argument in filter expression"},
      {"LOWER(Picture) = 'X'", "Type mismatch between LOWER function and function argument in filter expression"},
      {"SUBSTRING(Qty FROM 1) = 'a'",
       "Expression argument of SUBSTRING function must be a string or memo in filter expression"},
      {"SUBSTRING(Name FROM 0) = 'a'",
       "FROM argument of SUBSTRING function must be an integer constant greater than 0 in filter expression"},
      {"SUBSTRING(Name FROM 1.5) = 'a'",
       "FROM argument of SUBSTRING function must be an integer constant in filter expression"},
      {"SUBSTRING(Name FROM Qty) = 'a'",
       "FROM argument of SUBSTRING function must be an integer constant in filter expression"},
      {"SUBSTRING(Name FROM 1 FOR 0) = 'a'",
       "FOR argument of SUBSTRING function must be an integer constant greater than 0 in filter expression"},
      {"SUBSTRING(Name FROM 1 FOR 'x') = 'a'",
       "FOR argument of SUBSTRING function must be an integer constant in filter expression"},
      {"REPLACE('a' WITH 'b' IN Qty) = 'x'",
       "IN argument of REPLACE function must be a string or memo in filter expression"},
      {"REPLACE(Name WITH 'b' IN Name) = 'x'",
       "Search argument of REPLACE function must be a string constant in filter expression"},
      {"REPLACE('a' WITH 1 IN Name) = 'x'",
       "WITH argument of REPLACE function must be a string constant in filter expression"},
      {"POS('a' IN Qty) > 0", "Type mismatch between POS function and IN argument in filter expression"},
      {"POS(1 IN Name) > 0", "Search string argument of POS function must be a string constant in filter expression"},
      {"OCCURS('a' IN Qty) > 0", "Type mismatch between OCCURS function and IN argument in filter expression"},
      {"OCCURS(City IN Name) > 0",
       "Search string argument of OCCURS function must be a string constant in filter expression"},
      {"TRIM(LEADING 'a' FROM Qty) = 'x'",
       "FROM argument of TRIM function must be a string or memo in filter expression"},
      {"TRIM(LEADING 'ab' FROM Name) = 'x'",
       "Trim character argument of TRIM function must be a single character constant in filter expression"},
      {"TRIM(TRAILING '' FROM Name) = 'x'",
       "Trim character argument of TRIM function must be a single character constant in filter expression"},
      {"CAST(3.5 AS BOOLEAN)", "Type mismatch between constant '3.5' and AS argument in filter expression"},
      {"CAST(TRUE AS INTEGER) = 1", "Type mismatch between constant 'TRUE' and AS argument in filter expression"},
      {"CAST(NULL AS INTEGER) = 1", "Type mismatch between constant 'NULL' and AS argument in filter expression"},
      {"CAST(Notes AS CHAR(5)) = 'a'", "Type mismatch between column 'Notes' and AS argument in filter expression"},
      {"CAST(Qty + 1 AS DATE) = Born", "Type mismatch between expression '+' and AS argument in filter expression"},
      {"CAST(Name AS CHAR(251)) = 'x'",
       "Length argument must be an integer greater than 0 and less than or equal to 250 in filter expression"},
      {"CAST(Name AS VARCHAR(0)) = 'x'",
       "Length argument must be an integer greater than 0 and less than or equal to 250 in filter expression"},
      {"CAST(Name AS CHAR('a')) = 'x'", "Length argument must be an integer in filter expression"},
      {"CAST(Name AS BYTES(251)) = 'x'",
       "Length argument must be an integer greater than 0 and less than or equal to 250 in filter expression"},
      {"CAST(Price AS DECIMAL(10, 5)) > 1",
       "Scale argument must be an integer less than or equal to 4 for the BCD data type filter expression"},
      {"CAST(Price AS FLOAT(10, 'a')) > 1", "Scale argument must be an integer in filter expression"},
      {"CAST(Notes AS BLOB(0, 4)) = 'x'",
       "BLOB type argument must be an integer equal to 1,2,3,5, or 7 in filter expression"},
      {"CAST(Notes AS BLOB('a', 1)) = 'x'",
       "First BLOB type argument must be an integer with the value of 0 in filter expression"},
      {"CAST(Notes AS BLOB(0, 'x')) = 'x'", "BLOB type argument must be an integer in filter expression"},
      {"EXTRACT(YEAR FROM Name) = 1",
       "FROM argument of EXTRACT function must be a date, time, or timestamp in filter expression"},
      {"IF(Qty THEN 1 ELSE 2) = 1",
       "First expression argument of IF function must be a boolean type in filter expression"},
      {"IF(Active THEN 1 ELSE 'x') = 1",
       "Type mismatch between second and third IF expression arguments in filter expression"},
      {"IF(Active THEN Price ELSE Cost) = 1",
       "Type mismatch between second and third IF expression arguments in filter expression"},
      {"ABS(Name) = 1",
       "Expression argument of ABS function must be an integer or floating-point type in filter expression"},
      {"ROUND(Qty) = 1", "Expression argument of ROUND function must be a floating-point type in filter expression"},
      {"ROUND(Price TO 1.5) = 1",
       "Decimal places argument of ROUND function must be an integer constant in filter expression"},
      {"ROUND(Price TO 33) = 1",
       "Decimal places argument of ROUND function must be an integer constant between 0 and 32 in filter expression"},
      {"Qty LIKE 'a%'", "Type mismatch between LIKE operator and expression 'Qty' in filter expression"},
      {"Name LIKE City", "Constant expression expected after LIKE operator, instead found 'City' in filter expression"},
      {"Name NOT LIKE 5", "Type mismatch between NOT LIKE operator and expression '5' in filter expression"},
      {"Qty BETWEEN 1 AND Small",
       "Constant expression expected after BETWEEN operator, instead found 'Small' in filter expression"},
      {"Qty NOT BETWEEN 'a' AND 5",
       "Type mismatch between NOT BETWEEN operator and expression 'a' in filter expression"},
      {"Qty IN (1, 'a')", "Type mismatch between IN operator and expression 'a' in filter expression"},
      {"Qty NOT IN (1, Small)",
       "Constant expression expected after NOT IN operator, instead found 'Small' in filter expression"},
  };
  // Messages are compared in full, so a change of wording in the checker has to be made in this
  // table too.
  for (const Case& c : cases) EXPECT_EQ(Error(c.text), c.message) << c.text;

  // These two stand outside the table because they need aggregates switched on.
  EXPECT_EQ(Error("SUM(Name) > 1", kWithAggregates),
            "SUM aggregate function must contain a numeric, date, time, or timestamp expression in filter expression");
  // The function is written in lower case in the text but appears in capitals in the message.
  EXPECT_EQ(Error("avg(Active) > 1", kWithAggregates),
            "AVG aggregate function must contain a numeric, date, time, or timestamp expression in filter expression");
}

// The counterpart of the error table, to show that the checker does not reject too much.
TEST_F(CheckerTest, ValidComparisonsAndPredicates) {
  // Several entries sit close to a rejected one. Name = NULL is accepted where NULL = Name is not,
  // and Picture can be compared with NULL but not with 'x'. Signed numbers and CURRENT_DATE count
  // as constants in an IN list.
  const char* texts[] = {
      "Name = NULL",        "Name IS NOT NULL", "Picture = NULL",  "Notes = 'x'",
      "'x' = Notes",        "Notes LIKE '%a%'", "Qty IN (-1, +2)", "Small BETWEEN -5 AND 5",
      "Amount > 2",         "Price = Amount",   "Stock < Small",   "Seen >= Born",
      "Alarm <> Alarm",     "Active = NULL",    "Cost * 2 > Qty",  "Born IN (CURRENT_DATE)",
      "Name + Notes = 'x'", "COUNT(Name) > 1",
  };
  // If a text is refused, the returned message takes the place of "(checked)" and shows the reason
  // in the test output.
  for (const char* text : texts) EXPECT_EQ(Error(text, kWithAggregates), "(checked)") << text;
}

TEST_F(CheckerTest, ParentLinksAndResolvedColumns) {
  // The tree is and(>(+(Qty, 1), 2), not(=(Name, 'x'))). The parentheses leave no nodes of their
  // own, so the child links below lead straight from operator to operand.
  TExpTreeHolder tree(harness->Check("(Qty + 1 > 2) AND NOT (Name = 'x')"));
  EXPECT_EQ(tree->Parent, nullptr);
  const TExpToken* greater = tree->Left;
  EXPECT_EQ(greater->Parent, tree.Get());
  EXPECT_EQ(greater->Left->Parent, greater);
  const TExpToken* qty = greater->Left->Left;
  EXPECT_EQ(qty->Parent, greater->Left);
  // The field number and the type are not in the text: the check looks them up in the table by the
  // column's name.
  EXPECT_EQ(qty->FieldNo, sfQty);
  EXPECT_EQ(qty->DataType, fldInteger);
  // The steps are NOT, then the equality, then its left operand.
  const TExpToken* name = tree->Right->Left->Left;
  EXPECT_EQ(name->FieldNo, sfName);
  EXPECT_EQ(name->Size, 21);
  // The answer depends on what stands above a node, so the equality is under a NOT while the
  // comparison in the other branch of the same tree is not.
  EXPECT_TRUE(IsUnderNot(tree->Right->Left));
  EXPECT_FALSE(IsUnderNot(greater));
  // A null node is allowed and counts as not being under a NOT.
  EXPECT_FALSE(IsUnderNot(nullptr));
}

TEST_F(CheckerTest, TreeQueries) {
  struct Case {
    const char* text;
    bool orCondition, referencesColumn, containsAggregate;
  };
  // NOT swaps the two connectives: NOT (a AND b) means NOT a OR NOT b and so counts as an OR
  // condition, while NOT (a OR b) does not. The IF rows have their only column or aggregate in the
  // ELSE part, so they fail if a search skips the third child. The other aggregate rows place it
  // below an addition or a minus sign, away from the root.
  const Case cases[] = {
      {"Qty = 1 OR Small = 2", true, true, false},
      {"NOT (Qty = 1 OR Small = 2)", false, true, false},
      {"NOT (Qty = 1 AND Small = 2)", true, true, false},
      {"1 + 2 > 2", false, false, false},
      {"ABS(Qty) > 2", false, true, false},
      {"IF(TRUE THEN 1 ELSE Qty) > 0", false, true, false},
      {"Qty IN (1, 2)", false, true, false},
      {"SUM(Qty) > 2", false, true, true},
      {"1 + MAX(Qty) > 2", false, true, true},
      {"IF(TRUE THEN 1 ELSE COUNT(Qty)) > 0", false, true, true},
      {"-(MIN(Qty)) > 0", false, true, true},
  };
  for (const Case& c : cases) {
    // Rewriting stays on, so the queries see the tree in the form that Check returns by default.
    TExpTreeHolder tree(harness->Check(c.text, true, kWithAggregates));
    EXPECT_EQ(IsOrCondition(tree.Get()), c.orCondition) << c.text;
    EXPECT_EQ(ReferencesColumn(tree.Get()), c.referencesColumn) << c.text;
    EXPECT_EQ(ContainsAggregate(tree.Get()), c.containsAggregate) << c.text;
  }
}

TEST_F(CheckerTest, CastArgumentsOfColumnDefinitions) {
  // A column definition has no operand: strings and bytes without a length take 10.
  struct Case {
    TEngineFieldType type;
    std::int32_t length;  // 0: none given
    const char* result;   // size/scale/subtype, or the message
  };
  // A negative number means that the argument is absent, because 0 is a real value for the first
  // argument of a BLOB. The second is looked at only when the first is given.
  auto run = [&](TEngineFieldType type, std::int32_t first, std::int32_t second) -> std::string {
    TExpTreeHolder node(GetExpToken());
    node->DataType = type;
    if (first >= 0) {
      // Arguments are integer constants chained through Right, the first below the node and the
      // second below the first.
      node->Right = GetExpToken();
      node->Right->Kind = etConstant;
      node->Right->DataType = fldInteger;
      node->Right->SetValue<std::int32_t>(first);
      if (second >= 0) {
        node->Right->Right = GetExpToken();
        node->Right->Right->Kind = etConstant;
        node->Right->Right->DataType = fldInteger;
        node->Right->Right->SetValue<std::int32_t>(second);
      }
    }
    try {
      // The error code and the closing words are passed in by the caller, so the messages here
      // begin with "SQL error - " and end with "column definition" instead of speaking of a
      // filter.
      CheckCastArguments(kErrSql, "", "column definition", node.Get());
    } catch (const EVellumEngineError& e) {
      return e.GetErrorEntry(0).Message;
    }
    // On success the results are read back from the node itself, since CheckCastArguments writes
    // size, scale and subtype into it.
    return std::to_string(node->Size) + "/" + std::to_string(node->Scale) + "/" + std::to_string(node->SubType);
  };
  // The given length is 20, and one byte is added for the terminator.
  EXPECT_EQ(run(fldString, 20, -1), "21/0/0");
  EXPECT_EQ(run(fldString, -1, -1), "10/0/0");
  EXPECT_EQ(run(fldBytes, -1, -1), "10/0/0");
  // 250 is the greatest length allowed, and bytes get no terminator added to it.
  EXPECT_EQ(run(fldVarBytes, 250, -1), "250/0/0");
  // The first argument does not affect the size, which stays 8, and the second becomes the scale.
  EXPECT_EQ(run(fldBCD, 10, 4), "8/4/0");
  EXPECT_EQ(run(fldFloat, 10, 9), "8/9/0");  // only BCD limits its scale
  // The subtype is the argument plus 21, so 1 gives 22 and 7 below gives 28. With no operand to
  // take a size from, the size stays 0.
  EXPECT_EQ(run(fldBlob, 0, 1), "0/0/22");
  EXPECT_EQ(run(fldBlob, 0, 7), "0/0/28");
  // Types of fixed width need no arguments and get their size from the type alone.
  EXPECT_EQ(run(fldTimeStamp, -1, -1), "8/0/0");
  EXPECT_EQ(run(fldWord, -1, -1), "2/0/0");
  EXPECT_EQ(run(fldString, 300, -1),
            "SQL error - Length argument must be an integer greater than 0 and less than or equal to 250 in column "
            "definition");
  // 6 lies between two accepted values, so a plain range check from 1 to 7 would wrongly let it
  // pass.
  EXPECT_EQ(run(fldBlob, 0, 6),
            "SQL error - BLOB type argument must be an integer equal to 1,2,3,5, or 7 in column "
            "definition");
}

// An overlong name must give a shortened message, not a failure of the error report itself.
TEST_F(CheckerTest, LongMessagesAreCut) {
  // The name alone is longer than the limit, so the cut falls inside it and the end of the message
  // is lost.
  std::string name(300, 'q');
  std::string message = Error("[" + name + "] = 1");
  // The whole message of the code is cut to 254 characters, 32 of them the prefix.
  EXPECT_EQ(message.size(), 254u - 32u);
  // The fixed words take 21 characters and the first q is the 22nd, which shows that the beginning
  // is kept. Of the 300 letters, 222 - 21 = 201 remain.
  EXPECT_EQ(message.substr(0, 22), "Invalid column name 'q");
}

}  // namespace
}  // namespace vellum
