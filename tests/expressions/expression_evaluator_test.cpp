/*
 * Checks the values that expression texts give for rows of a sample table, from arithmetic and
 * string functions to sub-select membership and very long operator chains. A text is first checked
 * into a tree, then the tree is evaluated against one row, giving either a constant compared as
 * "type:value" or a pass or fail answer for a condition. Tests may overwrite the table's rows,
 * zero its read counters and switch the language before they evaluate. The sub-select tests also
 * install a service outside the fixture, which must be in place before the tree is checked and is
 * cleared afterwards.
 */
#include "expressions/expression_evaluator.h"

#include <gtest/gtest.h>

#include <string>

#include "classlib/core/convert_error.h"
#include "expressions/expression_tree.h"
#include "expressions/sub_select_service.h"
#include "sample_table.h"
#include "sample_table_fixture.h"
#include "value_text.h"

namespace vellum {
namespace {

// Cannot be a row index, so Value can tell it apart from a real row and pass a null record. It
// suits texts that read no column.
constexpr int kNoRecord = -1;

// Adds one-call evaluation to the sample table. Tests that need the same tree for several rows, or
// the read counts of a single evaluation, call Check and Passes themselves.
class EvaluatorTest : public SampleTableTest {
 protected:
  // The value of the checked expression (as a calculated field: no boolean rewrite) for
  // the row, as "type:value".
  std::string Value(std::string_view text, int row = kNoRecord) {
    // The two flags let LIKE, IN, BETWEEN and the aggregate functions through, so one helper
    // serves the tables of cases below. Sub-selects need the parser set up in SubSelectTest
    // instead.
    TExpTreeHolder tree(harness->Check(text, false, pfExtendedPredicates | pfAggregates));
    // The result is a node of its own with its own holder, released separately from the tree.
    // Rows.at throws for an index past the table instead of reading beyond it.
    TExpTreeHolder value(harness->Evaluate(tree.Get(), row == kNoRecord ? nullptr : &table->Rows.at(row)));
    // Whatever the shape of the text, the answer has to be one constant without operands hanging
    // from it.
    EXPECT_EQ(value->Kind, etConstant) << text;
    EXPECT_EQ(value->Left, nullptr);
    EXPECT_EQ(value->Right, nullptr);
    return ValueText(value.Get());
  }

  // Call it after Check and right before Passes, so that the counts cover one evaluation and
  // nothing that happened earlier.
  void ResetCalls() { std::fill(table->ValueCalls.begin(), table->ValueCalls.end(), 0); }
};

// One line of a table of cases: a text, the row it is evaluated for and the expected result.
struct ValueCase {
  const char* text;
  // Index into table->Rows, counted from 0, or kNoRecord for a text without columns.
  int row;
  // The type is part of the expectation, so a right number in a wrong type fails. A NULL keeps its
  // type, as in "float:NULL", which differs from the empty text "string:".
  const char* value;
};

// The result type follows from the operands and the operator. Integer division gives a float (7 /
// 2 is 3.5) and division by zero gives NULL, not an error. Two smallints subtract to an integer,
// while negating a smallint keeps its type. BCD with an integer stays BCD, but BCD with a float
// becomes a float. A NULL operand makes the arithmetic result NULL.
TEST_F(EvaluatorTest, ArithmeticAndItsResultTypes) {
  // Row 3 has Qty 2, so 2147483647 + 2 = 2147483649, which wraps by 4294967296 to -2147483647. Row
  // 0 has Stock 3 and Qty 5, so the word result of -2 is 65536 - 2 = 65534. Dates count in days
  // and times in milliseconds: 120000 added to 23:59:00 is two minutes. A timestamp minus a date
  // gives whole days, so 10:00 on January 31 minus January 31 is 0, while two timestamps differ in
  // milliseconds, as a float.
  const ValueCase cases[] = {
      {"7 / 2", kNoRecord, "float:3.5"},
      {"7 / 0", kNoRecord, "float:NULL"},
      {"7.0 / 0", kNoRecord, "float:NULL"},
      {"7 - 2 * 3", kNoRecord, "integer:1"},
      {"2147483647 + Qty", 3, "integer:-2147483647"},  // 32-bit arithmetic wraps
      {"Small - Small", 0, "integer:0"},
      {"Small - Qty", 4, "integer:-32765"},
      {"Stock - Qty", 0, "word:65534"},  // a word result keeps the low 16 bits
      {"Stock + Qty", 1, "integer:65547"},
      {"Stock * 2", 4, "integer:80000"},
      {"1 - Qty", 2, "integer:NULL"},
      {"Qty * Price", 0, "float:247.5"},
      {"Price / 0", 0, "float:NULL"},
      {"Qty / Qty", 2, "float:NULL"},
      {"Amount + 1", 0, "BCD:3.50"},
      {"1 + Amount", 0, "BCD:3.50"},
      {"Amount - 3", 1, "BCD:-1.75"},
      {"3 - Amount", 1, "BCD:1.75"},
      {"Amount * 2", 1, "BCD:2.50"},
      {"Amount * Amount", 0, "BCD:6.25"},
      {"10 / Amount", 3, "BCD:2.50"},
      {"Amount / 4", 0, "BCD:0.63"},  // 0.625 stored at scale 2, half away from zero
      {"Amount / Amount", 1, "BCD:1.00"},
      {"Amount / 0", 0, "BCD:NULL"},
      {"1 / Amount", 5, "BCD:NULL"},
      {"Amount + Price", 0, "float:52"},
      {"Amount + 1", 2, "BCD:NULL"},
      {"-Amount", 4, "BCD:12.30"},
      {"+Amount", 4, "BCD:-12.30"},
      {"-Qty", 4, "integer:3"},
      {"-Small", 4, "smallint:-32768"},  // negated as 32 bits, read back as 16
      {"-Price", 0, "float:-49.5"},
      {"-Qty", 2, "integer:NULL"},
      {"+Stock", 1, "word:65535"},
      {"Cost + 1", 0, "money:11"},
      {"Born + 1", 3, "date:2000-03-01"},
      {"1 + Born", 4, "date:2000-01-01"},
      {"Born - 1", 0, "date:2001-01-31"},
      {"Born - Born", 1, "integer:0"},
      {"CAST('2001-03-01' AS DATE) - CAST('2001-02-01' AS DATE)", kNoRecord, "integer:28"},
      {"Alarm + 120000", 1, "time:24:01:00"},  // no wrap at midnight
      {"Alarm - Alarm", 0, "integer:0"},
      {"Alarm - 1000", 5, "time:00:00:00"},
      {"Seen + 1", 0, "timestamp:2001-02-01 10:00:00"},
      {"2 + Seen", 3, "timestamp:2000-03-02 23:59:59"},
      {"Seen - 31", 1, "timestamp:2001-01-29 00:00:00"},
      {"Seen - Born", 0, "integer:-1"},
      {"Seen - CAST('2001-01-31' AS DATE)", 0, "integer:0"},
      {"Seen - Alarm", 0, "integer:-7200000"},
      {"Seen - Seen", 4, "float:0"},
      {"Seen - CAST('1999-12-31' AS TIMESTAMP)", 4, "float:1000"},
      {"Born + 1", 2, "date:NULL"},
  };
  // EXPECT_EQ goes on after a failure, so one run reports each wrong case, with its text and row.
  for (const ValueCase& c : cases) EXPECT_EQ(Value(c.text, c.row), c.value) << c.text << " @ " << c.row;
}

// Equality with NULL is a plain test for NULL that answers TRUE or FALSE, and the empty literal
// counts as NULL too. Order comparisons ignore the NULL mark and read the stored value: the NULL
// Qty of row 2 holds 0, so it is greater than -1 and less than 1, yet Qty = 0 is FALSE.
TEST_F(EvaluatorTest, ComparisonsAndTheirNullRules) {
  // Operands of different types have to be brought to a common one first. Read as an unsigned
  // 16-bit number, the -1 of Small would be 65535 and not below 3; read as a signed one, the 65535
  // of Stock would be -1 and not above 7. Likewise Amount is 1.25 in row 1, and equality with 125
  // would hold if its scale were left out.
  const ValueCase cases[] = {
      {"Name = NULL", 2, "boolean:TRUE"},
      {"Name <> NULL", 2, "boolean:FALSE"},
      {"Name = NULL", 0, "boolean:FALSE"},
      {"Name <> NULL", 0, "boolean:TRUE"},
      {"Name = ''", 2, "boolean:TRUE"},
      {"Qty > -1", 2, "boolean:TRUE"},  // the stored value of a NULL, compared as it stands
      {"Qty < 1", 2, "boolean:TRUE"},
      {"Qty = 0", 2, "boolean:FALSE"},
      {"Small = -1", 0, "boolean:TRUE"},
      {"Small < Stock", 0, "boolean:TRUE"},  // -1 < 3
      {"Stock > Small", 1, "boolean:TRUE"},  // 65535 > 7
      {"Stock > Small", 4, "boolean:TRUE"},  // 40000 > -32768
      {"CAST(-1 AS SMALLINT) < CAST(1 AS WORD)", kNoRecord, "boolean:TRUE"},
      {"CAST(65535 AS WORD) > CAST(-1 AS SMALLINT)", kNoRecord, "boolean:TRUE"},
      {"Amount = 2.5", 0, "boolean:TRUE"},
      {"Amount = 125", 1, "boolean:FALSE"},
      {"Amount > 1", 1, "boolean:TRUE"},
      {"Amount < Price", 0, "boolean:TRUE"},
      {"Amount = Amount", 1, "boolean:TRUE"},
      {"CAST(4 AS DECIMAL(5, 2)) = 4", kNoRecord, "boolean:TRUE"},
      {"Price = 10", 1, "boolean:TRUE"},
      {"Price > Qty", 0, "boolean:TRUE"},
      {"Born = Seen", 1, "boolean:TRUE"},  // 2001-03-01 and 2001-03-01 00:00
      {"Born < Seen", 0, "boolean:FALSE"},
      {"Alarm > Alarm", 0, "boolean:FALSE"},
      {"Name > City", 0, "boolean:TRUE"},
      {"Name = 'summer'", 0, "boolean:FALSE"},
      {"Active = TRUE", 0, "boolean:TRUE"},
      {"Active = TRUE", 5, "boolean:FALSE"},  // NULL, though its stored value is 1
      {"Active <> FALSE", 2, "boolean:TRUE"},
      {"Notes = 'gamma'", 1, "boolean:TRUE"},
      {"Notes > Name", 0, "boolean:TRUE"},
      {"TRUE AND Active", 5, "boolean:TRUE"},  // the stored value of the NULL side
      {"FALSE OR Active", 2, "boolean:FALSE"},
      {"NOT Active", 5, "boolean:FALSE"},
      {"NOT Active", 2, "boolean:TRUE"},
  };
  for (const ValueCase& c : cases) EXPECT_EQ(Value(c.text, c.row), c.value) << c.text << " @ " << c.row;
}

// Positions count from 1: in 'Prague' two characters from 3 are "ag". A string function left with
// no characters returns NULL, while CAST turns a NULL operand into an empty text or zero. ABS and
// CAST to INTEGER cut the fraction off (-2.7 gives 2, 49.5 gives 49), but ROUND takes halves away
// from zero (-2.5 gives -3). A memo operand makes the text result a memo.
TEST_F(EvaluatorTest, StringsFunctionsAndCast) {
  // Used by the three checks after the table, which need an operand longer than 256 bytes.
  std::string longText(290, 'x');
  // OCCURS goes on behind a match, so 'aa' is found twice in 'aaaa', not three times. REPLACE does
  // not search what it inserted: 'banana' with 'a' replaced by 'xy' is b-xy-n-xy-n-xy. DAYOFWEEK
  // runs from 1 for Sunday to 7 for Saturday. A date has hour 0 and a time has year 0.
  const ValueCase cases[] = {
      {"'ab' + Name", 2, "string:ab"},
      {"Name + '!'", 0, "string:Summer!"},
      {"Name + Notes", 0, "memo:Summeralpha beta"},
      {"Notes + Notes", 1, "memo:gammagamma"},
      {"UPPER(Name)", 0, "string:SUMMER"},
      {"LOWER(City)", 0, "string:praha"},
      {"UPPER(Notes)", 3, "memo:BETA"},
      {"UPPER(Name)", 2, "string:NULL"},
      {"SUBSTRING('Prague' FROM 3 FOR 2)", kNoRecord, "string:ag"},
      {"SUBSTRING('abc' FROM 4)", kNoRecord, "string:NULL"},
      {"SUBSTRING('abc' FROM 3)", kNoRecord, "string:c"},
      {"SUBSTRING(Name FROM 2 FOR 100)", 0, "string:ummer"},
      {"SUBSTRING(Name FROM 40)", 0, "string:NULL"},
      {"SUBSTRING(Notes FROM 7)", 0, "memo:beta"},
      {"TRIM(BOTH ' ' FROM '  ')", kNoRecord, "string:NULL"},
      {"TRIM(LEADING 'x' FROM 'xxaxx')", kNoRecord, "string:axx"},
      {"TRIM(TRAILING 'x' FROM 'xxaxx')", kNoRecord, "string:xxa"},
      {"TRIM(BOTH 'x' FROM 'xxaxx')", kNoRecord, "string:a"},
      {"POS('b' IN 'abc')", kNoRecord, "integer:2"},
      {"POS('z' IN 'abc')", kNoRecord, "integer:0"},
      {"POS('mm' IN Name)", 0, "integer:3"},
      {"OCCURS('aa' IN 'aaaa')", kNoRecord, "integer:2"},
      {"OCCURS('a' IN Notes)", 0, "integer:3"},
      {"OCCURS('' IN 'abc')", kNoRecord, "integer:0"},  // an empty search text occurs nowhere
      {"POS('' IN 'abc')", kNoRecord, "integer:0"},
      {"REPLACE('a' WITH 'xy' IN 'banana')", kNoRecord, "string:bxynxynxy"},
      {"REPLACE('' WITH 'x' IN 'abc')", kNoRecord, "string:abc"},  // and is replaced nowhere
      {"REPLACE('abc' WITH '' IN 'abc')", kNoRecord, "string:NULL"},
      {"REPLACE('m' WITH 'M' IN Name)", 0, "string:SuMMer"},
      {"EXTRACT(YEAR FROM Born)", 3, "integer:2000"},
      {"EXTRACT(MONTH FROM Seen)", 0, "integer:1"},
      {"EXTRACT(DAY FROM Seen)", 0, "integer:31"},
      {"EXTRACT(DAYOFWEEK FROM CAST('2001-02-04' AS DATE))", kNoRecord, "integer:1"},  // a Sunday
      {"EXTRACT(DAYOFWEEK FROM CAST('2001-02-10' AS DATE))", kNoRecord, "integer:7"},
      {"EXTRACT(HOUR FROM Born)", 0, "integer:0"},
      {"EXTRACT(YEAR FROM Alarm)", 0, "integer:0"},
      {"EXTRACT(HOUR FROM Seen)", 3, "integer:23"},
      {"EXTRACT(MINUTE FROM Seen)", 3, "integer:59"},
      {"EXTRACT(SECOND FROM Seen)", 3, "integer:59"},
      {"EXTRACT(HOUR FROM Alarm)", 3, "integer:8"},
      {"EXTRACT(MINUTE FROM Alarm)", 3, "integer:30"},
      {"EXTRACT(DAYOFWEEK FROM Alarm)", 3, "integer:1"},
      {"ABS(-2.7)", kNoRecord, "integer:2"},
      {"ABS(-5)", kNoRecord, "integer:5"},
      {"ABS(Small)", 0, "integer:1"},
      {"ABS(Amount)", 4, "integer:12"},
      {"ABS(Stock)", 1, "integer:65535"},
      {"ROUND(2.125 TO 2)", kNoRecord, "float:2.13"},
      {"ROUND(-2.5)", kNoRecord, "float:-3"},
      {"ROUND(2.5)", kNoRecord, "float:3"},
      {"ROUND(Amount TO 1)", 1, "float:1.3"},
      {"IF(Active THEN 'yes' ELSE 'no')", 0, "string:yes"},
      {"IF(Active THEN 'yes' ELSE 'no')", 1, "string:no"},
      {"IF(Qty > 3 THEN Qty ELSE -Qty)", 4, "integer:3"},
      {"CAST('12' AS INTEGER)", kNoRecord, "integer:12"},
      {"CAST('abcdef' AS CHAR(3))", kNoRecord, "string:abc"},
      {"CAST(Qty AS CHAR(10))", 1, "string:12"},
      {"CAST(Qty AS FLOAT)", 1, "float:12"},
      {"CAST(Price AS INTEGER)", 0, "integer:49"},
      {"CAST(Price AS DECIMAL(10, 2))", 3, "BCD:50.25"},
      {"CAST(TRUE AS SMALLINT)", kNoRecord, "smallint:1"},
      {"CAST(Name AS CHAR(5))", 2, "string:"},  // a NULL operand gives a value, never NULL
      {"CAST(Qty AS CHAR(5))", 2, "string:0"},
      {"CAST(Notes AS BLOB(0, 1))", 0, "memo:alpha beta"},
      {"CAST(Born AS TIMESTAMP)", 0, "timestamp:2001-02-01 00:00:00"},
      {"CAST(Seen AS TIME)", 0, "time:10:00:00"},
      {"CAST(Name + Name AS CHAR(4))", 0, "string:Summ"},
      {"SUM(Qty)", 1, "integer:12"},
      {"COUNT(Name)", 2, "integer:NULL"},  // the argument's value as it is
  };
  for (const ValueCase& c : cases) EXPECT_EQ(Value(c.text, c.row), c.value) << c.text << " @ " << c.row;

  // A concatenation longer than the usual 256-byte work buffer.
  EXPECT_EQ(Value("CAST('" + longText + "' + Name AS CHAR(250))", 0), "string:" + longText.substr(0, 250));
  // The long operand is now on the right. The six letters of Summer leave room for two more in
  // CHAR(8).
  EXPECT_EQ(Value("CAST(Name + '" + longText + "' AS CHAR(8))", 0), "string:Summerxx");
  // Without a CAST nothing is cut: 290 + 6 = 296 characters come back.
  EXPECT_EQ(Value("'" + longText + "' + Name", 0), "string:" + longText + "Summer");
}

// The NOT forms are the plain opposite of the positive ones, also for a NULL, so a row with a NULL
// passes NOT LIKE and NOT IN. There is no third, unknown outcome as in standard SQL.
TEST_F(EvaluatorTest, PredicatesAndTheirNullRules) {
  // Both bounds of BETWEEN belong to the range: Qty 5 lies between 2 and 5. Bounds in the wrong
  // order match nothing, since 5 is not at least 6. Text bounds are compared with a date column as
  // dates. List elements may differ in type from the tested value, as 2.0 does from an integer 2.
  const ValueCase cases[] = {
      {"Name LIKE 'Su%'", 0, "boolean:TRUE"},
      {"Name LIKE 'su%'", 0, "boolean:FALSE"},
      {"Name LIKE '%mm%'", 3, "boolean:TRUE"},
      {"Name LIKE 'S_mmer'", 0, "boolean:TRUE"},
      {"Name LIKE 'a%'", 2, "boolean:FALSE"},
      {"Name NOT LIKE 'a%'", 2, "boolean:TRUE"},  // NOT LIKE holds for a NULL
      {"Name LIKE ''", 0, "boolean:FALSE"},       // a NULL pattern never matches
      {"Name NOT LIKE ''", 0, "boolean:TRUE"},
      {"Notes LIKE '%beta%'", 0, "boolean:TRUE"},
      {"Notes LIKE '%'", 5, "boolean:TRUE"},
      {"Qty IN (1, 2, 3)", 3, "boolean:TRUE"},
      {"Qty IN (1, 3)", 3, "boolean:FALSE"},
      {"Qty NOT IN (1, 3)", 3, "boolean:TRUE"},
      {"Qty IN (1, 2.0)", 3, "boolean:TRUE"},
      {"Qty IN (0)", 2, "boolean:FALSE"},  // NULL equals no element
      {"Qty NOT IN (0)", 2, "boolean:TRUE"},
      {"Name IN ('Winter', 'Summer')", 0, "boolean:TRUE"},
      {"Qty BETWEEN 2 AND 5", 0, "boolean:TRUE"},
      {"Qty BETWEEN 6 AND 5", 0, "boolean:FALSE"},
      {"Qty NOT BETWEEN 2 AND 5", 1, "boolean:TRUE"},
      {"Qty BETWEEN -1 AND 1", 2, "boolean:TRUE"},  // stored values, as the order comparisons read them
      {"Born BETWEEN '2001-01-01' AND '2001-12-31'", 0, "boolean:TRUE"},
      {"Born BETWEEN '2001-01-01' AND '2001-12-31'", 3, "boolean:FALSE"},
      {"Name BETWEEN 'A' AND 'T'", 0, "boolean:TRUE"},
  };
  for (const ValueCase& c : cases) EXPECT_EQ(Value(c.text, c.row), c.value) << c.text << " @ " << c.row;
}

// Passes evaluates the right operand of AND and OR first and leaves the left one alone when that
// settles the result. The read counters are what makes this visible, since the result would be the
// same either way.
TEST_F(EvaluatorTest, OnlyWhatDecidesIsEvaluated) {
  TExpTreeHolder filter(harness->Check("(Qty = 1) AND (Small = 2)"));
  // Checking is already done here, so what is counted next comes from the one Passes call.
  ResetCalls();
  EXPECT_FALSE(harness->Passes(filter.Get(), table->Rows[1]));  // Small is 7
  EXPECT_EQ(table->ValueCalls[sfSmall], 1);
  // Small = 2 is false for 7, so the left side of AND is not needed and its column is not fetched.
  EXPECT_EQ(table->ValueCalls[sfQty], 0);

  // For OR it is a true right side that settles the result: Small is 7, so Qty stays unread.
  TExpTreeHolder either(harness->Check("(Qty = 1) OR (Small = 7)"));
  ResetCalls();
  EXPECT_TRUE(harness->Passes(either.Get(), table->Rows[1]));
  EXPECT_EQ(table->ValueCalls[sfQty], 0);

  // Active is TRUE in row 0, so the ELSE branch, and with it City, must not be read.
  TExpTreeHolder choice(harness->Check("IF(Active THEN Name ELSE City) = 'x'"));
  ResetCalls();
  // The answer is of no interest; the call is made for its effect on the counters.
  harness->Passes(choice.Get(), table->Rows[0]);
  EXPECT_EQ(table->ValueCalls[sfName], 1);
  EXPECT_EQ(table->ValueCalls[sfCity], 0);

  // BETWEEN reads its high bound only when the low one holds; the tested value once.
  TExpTreeHolder range(harness->Check("Qty BETWEEN 100 AND 200"));
  ResetCalls();
  EXPECT_FALSE(harness->Passes(range.Get(), table->Rows[0]));
  // Qty is 5 in row 0 and fails the low bound of 100. One read shows that the tested value is not
  // fetched again for its bounds.
  EXPECT_EQ(table->ValueCalls[sfQty], 1);
}

TEST_F(EvaluatorTest, CastOfNullWhoseBytesDoNotConvert) {
  // A NULL field whose stored bytes are no number converts to the target's zero value;
  // the same text that is not NULL raises the conversion error.
  table->Rows[2][sfName - 1] = fake::NullOver(fake::Text("xyz"));
  // Field numbers start at 1 and a row's values at 0, hence the - 1. ValueCalls is indexed by the
  // field number itself.
  table->Rows[1][sfName - 1] = fake::Text("xyz");
  EXPECT_EQ(Value("CAST(Name AS INTEGER)", 2), "integer:0");
  // The zero value depends on the target type: 0 for an integer, day 0 for a date.
  EXPECT_EQ(Value("CAST(Name AS DATE)", 2), "date:day0");
  // Row 1 holds the same bytes without the NULL mark, so the conversion error has to come out of
  // the evaluation.
  EXPECT_THROW(Value("CAST(Name AS INTEGER)", 1), classlib::EConvertError);
}

TEST_F(EvaluatorTest, MemoValuesWithoutATerminator) {
  // A callback may hand a BLOB over as its bytes alone, filling its buffer exactly (255
  // and 510 bytes are whole buffer blocks); every text routine stops at the size.
  table->BlobTerminator = false;
  // The last byte differs from the rest, so a routine that stops one byte early, or runs on past
  // the end, gives a visibly different result.
  std::string a255(254, 'a'), b510(509, 'b');
  a255 += 'z';
  b510 += 'z';
  table->Rows[0][sfNotes - 1] = fake::Text(a255);
  table->Rows[1][sfNotes - 1] = fake::Text(b510);
  // An empty memo is the smallest case: no bytes and no terminator either.
  table->Rows[5][sfNotes - 1] = fake::Text("");
  // In the 510-byte memo the z is at position 510 after 509 b's, and taking the b's out leaves
  // just "z". From position 254 the shorter memo still has "az". Concatenation binds tighter than
  // LIKE, so the pattern is matched against the joined text, and '%zb%z' finds the seam between
  // the two halves.
  const ValueCase cases[] = {
      {"Notes LIKE '%z'", 0, "boolean:TRUE"},
      {"Notes LIKE '%bz'", 1, "boolean:TRUE"},
      {"Notes LIKE '%'", 5, "boolean:TRUE"},
      {"Notes = 'x'", 5, "boolean:FALSE"},
      {"POS('z' IN Notes)", 1, "integer:510"},
      {"OCCURS('b' IN Notes)", 1, "integer:509"},
      {"SUBSTRING(Notes FROM 254)", 0, "memo:az"},
      {"SUBSTRING(Notes FROM 510 FOR 5)", 1, "memo:z"},
      {"TRIM(BOTH 'a' FROM Notes)", 0, "memo:z"},
      {"REPLACE('b' WITH '' IN Notes)", 1, "memo:z"},
      {"UPPER(Notes) LIKE '%BZ'", 1, "boolean:TRUE"},
      {"Notes + 'y' LIKE '%zy'", 0, "boolean:TRUE"},
      {"'y' + Notes LIKE 'y%z'", 1, "boolean:TRUE"},
      {"Notes + Notes LIKE '%zb%z'", 1, "boolean:TRUE"},
      {"Notes > 'a'", 0, "boolean:TRUE"},
  };
  for (const ValueCase& c : cases) EXPECT_EQ(Value(c.text, c.row), c.value) << c.text << " @ " << c.row;
  // Both operands are 255 bytes, and the second has to start right behind the z of the first.
  EXPECT_EQ(Value("Notes + Notes", 0), "memo:" + a255 + a255);
  EXPECT_EQ(Value("CAST(Notes AS BLOB(0, 1))", 1), "memo:" + b510);
}

// The text passes the check, where Qty is resolved, and fails only when its value is asked for
// without anything to fetch it.
TEST_F(EvaluatorTest, ColumnsNeedACallback) {
  TExpTreeHolder tree(harness->Check("Qty + 1", false));
  try {
    TExpToken* value = EvaluateExpression(tree.Get(), nullptr, nullptr, 0, 0, nullptr);
    // Reached only if nothing was thrown. The value goes back first, because FAIL leaves the test
    // at once.
    PutExpToken(value);
    FAIL();
  } catch (const EVellumEngineError& e) {
    // The evaluator reports this under the SQL error code, with the column named in the message.
    EXPECT_EQ(e.ErrorCode(), kErrSql);
    EXPECT_EQ(e.GetErrorEntry(0).Message, "SQL error - Internal error: Column 'Qty' specified illegally");
  }
}

TEST_F(EvaluatorTest, ValuesAndOperandsGoBackToThePool) {
  // Errors in the middle of an evaluation give back what was taken so far.
  table->Rows[1][sfName - 1] = fake::Text("xyz");
  // The right side runs first and Small is 7 in row 1, so AND goes on to the left side, where the
  // CAST raises. With a false right side the CAST would not be reached.
  TExpTreeHolder tree(harness->Check("(CAST(Name AS INTEGER) + Qty > 1) AND (Small = 7)"));
  // Taken after the check, so the tree's own nodes are in the count and only what the evaluation
  // took can change it.
  std::int32_t before = InUse();
  EXPECT_THROW(harness->Passes(tree.Get(), table->Rows[1]), classlib::EConvertError);
  EXPECT_EQ(InUse(), before);
}

TEST_F(EvaluatorTest, CzechCollationAndCaseMapping) {
  // 1029 selects Czech and has to be set before the values are asked for, since collation and case
  // mapping follow the harness's language.
  harness->SetLanguage(1029);
  const ValueCase cases[] = {
      {"City > 'H'", 2, "boolean:TRUE"},      // ch sorts after h in Czech
      {"Name = 'Pavel'", 5, "boolean:TRUE"},  // accents are ignored, case is not
      {"Name = 'pavel'", 5, "boolean:FALSE"},
      {"Name LIKE 'Pa%'", 5, "boolean:TRUE"},
      // Texts with a common beginning: the same bytes are equal, a difference after
      // them still counts.
      {"City = 'Cheb'", 5, "boolean:TRUE"},
      {"City = 'Chec'", 5, "boolean:FALSE"},
      {"City = 'Che'", 5, "boolean:FALSE"},
      {"City < 'Chebb'", 5, "boolean:TRUE"},
      {"City >= 'Cheb'", 5, "boolean:TRUE"},
  };
  for (const ValueCase& c : cases) EXPECT_EQ(Value(c.text, c.row), c.value) << c.text << " @ " << c.row;
  // The expected texts pass through Cp1250 so that they are compared as the bytes the table's
  // columns hold.
  EXPECT_EQ(Value("UPPER(Name)", 4), "string:" + Cp1250("ČÁP"));
  EXPECT_EQ(Value("LOWER(City)", 4), "string:" + Cp1250("ústí"));
  // The same two questions turn FALSE under language 0: there C comes before H, and an accented
  // letter is not equal to its plain one.
  harness->SetLanguage(0);
  EXPECT_EQ(Value("City > 'H'", 2), "boolean:FALSE");
  EXPECT_EQ(Value("Name = 'Pavel'", 5), "boolean:FALSE");
}

// Operands of AND and OR, constants and function arguments are evaluated in light
// copies; a whole condition must agree with its parts evaluated one by one as roots,
// also after a long memo value has left its bytes in the recycled nodes.
TEST_F(EvaluatorTest, ConditionsAgreeWithTheirPartsEvaluatedAlone) {
  // The long memo is in row 0, so the rows after it are evaluated with nodes that may have held
  // its bytes.
  table->Rows[0][sfNotes - 1] = fake::Text(std::string(600, 'n'));
  // A mix of functions, comparisons, predicates and NOT. A part added here joins the combinations
  // below by itself.
  const char* parts[] = {
      "SUBSTRING(Name FROM 1 FOR 2) = 'Su'", "SUBSTRING(City FROM 2 FOR 1) = 'r'", "Name = 'Pavel'",
      "Name > 'summer'",      "UPPER(City) = 'BRNO'", "TRIM(LEADING 'C' FROM City) = 'heb'",
      "Notes LIKE 'n%'",      "Qty IN (2, 5, 12)",    "Price BETWEEN 10 AND 50",
      "NOT (Active)",
  };
  constexpr int kParts = sizeof(parts) / sizeof(parts[0]);
  // Both languages are run because string comparisons differ between them; what a part gives is
  // worked out anew for each language and row.
  for (std::uint16_t language : {0, 1029}) {
    harness->SetLanguage(language);
    for (int row = 0; row < static_cast<int>(table->Rows.size()); ++row) {
      bool holds[kParts];
      for (int i = 0; i < kParts; ++i) {
        // IF turns the truth of the part into an integer, so Value can return it as text,
        // "integer:1" when it holds.
        std::string v = Value("IF((" + std::string(parts[i]) + ") THEN 1 ELSE 0)", row);
        holds[i] = v == "integer:1";
      }
      // Each part against the next: both connectives, and chains that short-cut.
      for (int i = 0; i < kParts; ++i) {
        // The steps of 1 and 3 pick three different parts and wrap around: for i = 9 of ten parts,
        // j is 0 and k is 2.
        int j = (i + 1) % kParts, k = (i + 3) % kParts;
        std::string a = parts[i], b = parts[j], c = parts[k];
        // The expected result comes from C++'s own && and || on the separate answers. The third
        // form uses part a in both halves, so it may be evaluated twice within one condition.
        const struct {
          std::string text;
          bool expected;
        } cases[] = {
            {"(" + a + ") AND (" + b + ")", holds[i] && holds[j]},
            {"(" + a + ") OR (" + b + ")", holds[i] || holds[j]},
            {"((" + a + ") OR (" + b + ")) AND ((" + c + ") OR (" + a + "))",
             (holds[i] || holds[j]) && (holds[k] || holds[i])},
        };
        for (const auto& t : cases) {
          TExpTreeHolder tree(harness->Check(t.text));
          EXPECT_EQ(harness->Passes(tree.Get(), table->Rows[row]), t.expected)
              << t.text << " @ " << row << " language " << language;
        }
      }
    }
  }
}

// The value handed back keeps the root's own text and names.
TEST_F(EvaluatorTest, TheResultCarriesTheRootsTextAndNames) {
  // City is no condition, so it is checked with false, as Value does.
  TExpTreeHolder tree(harness->Check("City", false));
  TExpTreeHolder value(harness->Evaluate(tree.Get(), &table->Rows.at(1)));
  EXPECT_EQ(value->ColumnName, tree->ColumnName.View());
  EXPECT_EQ(value->Text, tree->Text);
  EXPECT_EQ(value->StringValue(), "Brno");
  TExpTreeHolder compare(harness->Check("City = 'Brno'"));
  TExpTreeHolder result(harness->Evaluate(compare.Get(), &table->Rows.at(1)));
  EXPECT_EQ(result->Text, compare->Text);
  // A boolean is stored as a 16-bit number, 1 for TRUE.
  EXPECT_EQ(result->GetValue<std::uint16_t>(), 1);
}

// A stand-in for the SQL engine's sub-select: a list of values and a count of the
// membership tests it ran.
struct FakeSubSelect {
  // What the sub-select would return; duplicates would raise the count, which still means a
  // member.
  std::vector<std::int32_t> values;
  // Column count reported to the check, which refuses anything but one.
  int columns = 1;
  int tests = 0;
};

// Replaces the SQL engine behind IN (SELECT ...): the parser's owner supplies a handle to the
// fake, and the installed service answers questions about that handle.
class SubSelectTest : public EvaluatorTest {
 protected:
  class Statement : public TExpressionParserOwner {
   public:
    explicit Statement(FakeSubSelect* select) : select_(select) {}
    // Skips to the closing parenthesis and leaves it for the parser, which expects to find it. It
    // stops at the first one, so the sub-select texts here hold no inner parentheses.
    TDataQuery* ParseSubSelect(TExpressionParser& parser) override {
      while (!parser.IsTokenKind(ltEnd) && !parser.IsTokenKind(')')) parser.NextToken();
      // The pointer serves as a handle; the service functions cast it back to FakeSubSelect.
      return reinterpret_cast<TDataQuery*>(select_);
    }

   private:
    FakeSubSelect* select_;
  };

  void SetUp() override {
    EvaluatorTest::SetUp();
    TSubSelectService service;
    // The functions capture nothing and reach the fake through the query pointer they are given.
    service.ResultColumnCount = [](TDataQuery* q) { return reinterpret_cast<FakeSubSelect*>(q)->columns; };
    // Gives the sub-select's column a 4-byte integer type, which the tested value has to match.
    // Returning true reports the column as found.
    service.ResolveColumn = [](TDataQuery*, TExpToken* node) {
      node->DataType = fldInteger;
      node->SetSize(4);
      return true;
    };
    // Asked as "value = column": the left side already holds the row's value, and the right side
    // is still the column. The number of equal values is returned, and more than 0 means the row's
    // value is a member.
    service.FilterAndCount = [](TDataQuery* q, TExpToken* comparison) {
      auto* select = reinterpret_cast<FakeSubSelect*>(q);
      ++select->tests;
      EXPECT_EQ(comparison->Kind, etBinary);
      EXPECT_EQ(comparison->Operator, opEqual);
      EXPECT_EQ(comparison->Right->Kind, etColumn);
      std::int32_t value = comparison->Left->GetValue<std::int32_t>();
      return static_cast<std::int32_t>(std::count(select->values.begin(), select->values.end(), value));
    };
    SetSubSelectService(service);
  }
  void TearDown() override {
    // The service outlives the fixture, so it is emptied here or later tests would still call
    // these functions.
    SetSubSelectService({});
    EvaluatorTest::TearDown();
  }

  // The parser needs an owner that can take a sub-select, so the text is parsed here and checked
  // by the caller. Statement and parser are gone on return, but the tree's handle points to the
  // select member, which lives as long as the test.
  TExpToken* ParseWithSubSelect(std::string_view text) {
    Statement statement(&select);
    TExpressionParser parser(&statement);
    parser.ErrorCode = kErrSql;
    parser.Context = "WHERE or JOIN clause";
    parser.SetText(text);
    // Loads the first token; ParseExpression starts from the current one.
    parser.NextToken();
    return parser.ParseExpression(pfExtendedPredicates | pfSubSelects);
  }

  FakeSubSelect select;
};

TEST_F(SubSelectTest, MembershipIsAskedOfTheSqlEngine) {
  select.values = {2, 5};
  TExpTreeHolder tree(ParseWithSubSelect("Qty IN (SELECT x FROM t)"));
  // Must come before Passes: it resolves Qty and the sub-select's column and compares their types.
  CheckExpression(kErrSql, "", "WHERE or JOIN clause", tree.Get(), nullptr, table.get(), TFakeTable::Resolve, true);
  std::vector<int> rows;
  for (int i = 0; i < static_cast<int>(table->Rows.size()); ++i)
    if (harness->Passes(tree.Get(), table->Rows[i])) rows.push_back(i);
  EXPECT_EQ(rows, (std::vector<int>{0, 3}));
  // The sub-select is asked once for each of the six rows; no answer is kept from one row to the
  // next.
  EXPECT_EQ(select.tests, 6);

  TExpTreeHolder negated(ParseWithSubSelect("Qty NOT IN (SELECT x FROM t)"));
  CheckExpression(kErrSql, "", "WHERE or JOIN clause", negated.Get(), nullptr, table.get(), TFakeTable::Resolve, true);
  // Row 1 has Qty 12, which is not in the list, so a count of 0 makes NOT IN hold.
  EXPECT_TRUE(harness->Passes(negated.Get(), table->Rows[1]));
}

TEST_F(SubSelectTest, CheckingTheSubSelect) {
  // Set before the check, which is when the number of columns is asked for.
  select.columns = 2;
  TExpTreeHolder tree(ParseWithSubSelect("Qty IN (SELECT x, y FROM t)"));
  try {
    CheckExpression(kErrSql, "", "WHERE or JOIN clause", tree.Get(), nullptr, table.get(), TFakeTable::Resolve, true);
    FAIL();
  } catch (const EVellumEngineError& e) {
    EXPECT_EQ(e.GetErrorEntry(0).Message,
              "SQL error - More than 1 column for sub-select  specified in WHERE or JOIN clause");
  }
  // Back to one column, so that the next check gets as far as comparing types: Name is a string
  // and the sub-select's column an integer.
  select.columns = 1;
  TExpTreeHolder text(ParseWithSubSelect("Name IN (SELECT x FROM t)"));
  try {
    CheckExpression(kErrSql, "", "WHERE or JOIN clause", text.Get(), nullptr, table.get(), TFakeTable::Resolve, true);
    FAIL();
  } catch (const EVellumEngineError& e) {
    EXPECT_EQ(e.GetErrorEntry(0).Message,
              "SQL error - Type mismatch between IN operator and expression 'SELECT' in WHERE or JOIN clause");
  }
}

}  // namespace
}  // namespace vellum

namespace vellum {
namespace {

// The longest operator chain a text may hold is checked and evaluated without running
// out of stack; a longer one is refused at parse time.
TEST_F(EvaluatorTest, LongOperatorChainsStayWithinTheStack) {
  // Joins the given number of comparisons with one OR fewer. OR groups to the left, so the tree
  // gets one level deeper with each further term.
  auto chain = [](int terms) {
    std::string text = "Qty = 0";
    for (int i = 1; i < terms; ++i) text += " OR Qty = " + std::to_string(i);
    return text;
  };
  // One term more than the links allowed, as n links join n + 1 terms.
  std::string longest = chain(TExpressionParser::kMaxChainLinks + 1);
  TExpTreeHolder tree(harness->Check(longest));
  // The answers do not matter; coming back from each row is what is tested.
  for (const TFakeRow& row : table->Rows) harness->Passes(tree.Get(), row);
  try {
    // A single link more has to be refused, which pins the limit exactly.
    harness->Check(chain(TExpressionParser::kMaxChainLinks + 2));
    FAIL() << "no exception";
  } catch (const EVellumEngineError& e) {
    EXPECT_EQ(e.GetErrorEntry(0).ErrorCode, kErrFilter);
    EXPECT_NE(e.Message().find("Expression nested too deeply in filter expression"), std::string::npos);
  }
}

}  // namespace
}  // namespace vellum
