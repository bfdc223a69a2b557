/*
 * Checks the step that rewrites a checked filter tree before rows are evaluated. Texts go through
 * the harness's parse, check and prepare steps over the sample table; some tests then compare the
 * selected row numbers with hand-written lists or with the unprepared tree, while others look at
 * the node kinds, operators and constants of the prepared tree. The harness remembers its language
 * between calls, so the fixture's helpers set it on each call. The last tests strip NULL tests
 * from prepared trees, where what is left may pass more rows but must not lose one.
 */
#include "expressions/filter_preparation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expressions/expression_tree.h"
#include "sample_table.h"
#include "sample_table_fixture.h"
#include "value_text.h"

namespace vellum {
namespace {

constexpr std::uint16_t kCzech = 1029;
using TRows = std::vector<int>;

class FilterTest : public SampleTableTest {
 protected:
  // The text goes through Cp1250 before parsing, which Prepare does not do, so texts with accented
  // letters belong here. The language stays set in the harness afterwards.
  TRows Select(std::string_view text, std::uint16_t language, TFilterOptions options = {}) {
    harness->SetLanguage(language);
    return harness->Select(Cp1250(std::string(text).c_str()), options);
  }

  // Returns a tree that the caller must free, hence the TExpTreeHolder around most calls.
  TExpToken* Prepare(std::string_view text, TFilterOptions options = {}) {
    harness->SetLanguage(0);
    return harness->Prepare(text, options);
  }
};

// Row 2 belongs here although its Qty is NULL: the stored 0 takes part in comparisons, so "Qty >
// -3.5" lets it through.
const TRows kAll = {0, 1, 2, 3, 4, 5};

// An empty czech list has two meanings in RowsThatFiltersSelect: a text with CAST(' is not run
// under Czech at all, while another text is run and must select nothing.
struct FilterCase {
  const char* text;
  TRows ansi;   // language 0
  TRows czech;  // language 1029
};

// Rows: 0 Summer/Praha, 1 Winter/Brno, 2 NULL/Chrudim, 3 summer/Hradec, 4 Čáp/Ústí,
// 5 Pável/Cheb (see sample_table.h for the other columns).
TEST_F(FilterTest, RowsThatFiltersSelect) {
  // NULL names compare by their stored empty text, so row 2 passes both "Name = ''" and "Name <>
  // 'Su*'". Where the two lists differ, the collation decides: 'Pavel' equals Pável (row 5) under
  // Czech only, and Chrudim and Cheb (rows 2 and 5) move behind 'H' there.
  const FilterCase cases[] = {
      {"Name = 'Summer'", {0}, {0}},
      {"Name = 'summer'", {3}, {3}},
      {"Name = 'Su*'", {0}, {0}},
      {"Name <> 'Su*'", {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}},
      {"Name LIKE 'Su%'", {0}, {0}},
      {"Name NOT LIKE 'Su%'", {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}},
      {"Name LIKE '%mmer'", {0, 3}, {0, 3}},
      {"Name LIKE '_ummer'", {0, 3}, {0, 3}},
      {"Name IS NULL", {2}, {2}},
      {"Name IS NOT NULL", {0, 1, 3, 4, 5}, {0, 1, 3, 4, 5}},
      {"Name = ''", {2}, {2}},
      {"Name = 'Pavel'", {}, {5}},
      {"Name LIKE 'Pa%'", {}, {5}},
      {"Name > 'R'", {0, 1, 3, 4}, {0, 1, 3}},     // Č sorts before R in Czech
      {"City > 'H'", {0, 3, 4}, {0, 2, 3, 4, 5}},  // Czech sorts ch after h
      {"City < 'D'", {1, 2, 5}, {1}},
      {"UPPER(Name) = 'SUMMER'", {0, 3}, {0, 3}},
      {"UPPER(Name) = 'ČÁP'", {4}, {4}},
      {"Qty > 2", {0, 1, 5}, {0, 1, 5}},
      {"Price * 2 + 1 > 100", {2, 3}, {2, 3}},
      {"Amount > 1", {0, 1, 3}, {0, 1, 3}},
      {"Cost > 5", {0, 5}, {0, 5}},
      {"Active", {0, 3}, {0, 3}},
      {"NOT Active", {1, 2, 4, 5}, {1, 2, 4, 5}},
      {"Active AND Qty > 2", {0}, {0}},
      {"(Qty = 1) OR (Name = 'Winter')", {1}, {1}},
      {"Born >= CAST('2001-01-31 10:00' AS TIMESTAMP)", {0, 1, 5}, {}},
      {"Seen < CAST('2000-01-01' AS DATE)", {2, 4}, {}},
      {"Notes LIKE '%beta%'", {0}, {0}},
      {"LOWER(Notes) LIKE '%beta%'", {0, 3}, {0, 3}},
      {"Notes = ''", {2}, {2}},
      {"Notes = 'ga*'", {1}, {1}},
      {"SUBSTRING(Name FROM 2 FOR 3) = 'umm'", {0, 3}, {0, 3}},
      {"POS('e' IN City) > 0", {3, 5}, {3, 5}},
      {"EXTRACT(MONTH FROM Born) = 2", {0, 3, 5}, {0, 3, 5}},
      // Under Czech the comma is the decimal separator: "5," would be one number.
      {"Qty IN (5 , 12)", {0, 1}, {0, 1}},
      {"Name IN ('Winter', 'summer')", {1, 3}, {1, 3}},
      {"Qty BETWEEN 2 AND 12", {0, 1, 3}, {0, 1, 3}},
  };
  for (const FilterCase& c : cases) {
    EXPECT_EQ(Select(c.text, 0), c.ansi) << c.text << " under language 0";
    // Texts that hold a date or time text in the ISO form run under language 0 only.
    if (!c.czech.empty() || std::string(c.text).find("CAST('") == std::string::npos)
      EXPECT_EQ(Select(c.text, kCzech), c.czech) << c.text << " under Czech";
  }
  // Date and decimal texts are read in the language's own format, so these filters need one
  // spelling per language. Both spellings must select the same rows, for instance 0, 1 and 5 for
  // Born.
  EXPECT_EQ(Select("Born > '1.1.2001'", kCzech), (TRows{0, 1, 5}));
  EXPECT_EQ(Select("Born > '2001-01-01'", 0), (TRows{0, 1, 5}));
  EXPECT_EQ(Select("Price > 2,5", kCzech), (TRows{0, 1, 2, 3}));
  EXPECT_EQ(Select("Amount = 2,5", kCzech), (TRows{0}));
  EXPECT_EQ(Select("Amount = 2.5", 0), (TRows{0}));
  EXPECT_EQ(Select("Price > 2.5", 0), (TRows{0, 1, 2, 3}));
}

// Each text is evaluated through both trees, so no expected rows are needed. The constants are
// chosen to be awkward for their column: fractions against whole numbers, 40000 against a
// smallint, -1 against an unsigned word, 3000000000 against a 32-bit integer. An error that both
// paths share would not show here, which is why the next test has hand-written rows.
TEST_F(FilterTest, PreparedTreesSelectWhatCheckedTreesSelect) {
  // Preparation changes how a filter is evaluated, never which rows it lets through
  // (the partial comparisons and options aside, which the checked tree lacks).
  const char* texts[] = {
      "Name LIKE 'Su%'",
      "Name NOT LIKE 'Su%'",
      "Qty >= 2.5",
      "Qty = 2.5",
      "Qty <> 2.5",
      "Qty < 2.5",
      "Qty <= -3.5",
      "Qty > -3.5",
      "Small > 40000",
      "Small < 40000",
      "Stock > -1",
      "Stock < -1",
      "Qty > 3000000000",
      "Qty IN (2, 2.5, 12)",
      "Qty NOT IN (2.5)",
      "Small IN (40000, 7)",
      "Qty BETWEEN 1.5 AND 5.5",
      "Small BETWEEN -40000 AND 0",
      "Stock BETWEEN -5 AND 2.5",
      "Small NOT BETWEEN 40000 AND 50000",
      "Price > 10",
      "Amount < 3",
      "Born > Seen",
      "Name = 'Winter' OR Qty = 2",
  };
  for (const char* text : texts) {
    harness->SetLanguage(0);
    EXPECT_EQ(harness->Select(text), harness->SelectUnprepared(text)) << text;
  }
}

TEST_F(FilterTest, ConstantsComparedWithWholeNumbersStayExact) {
  // Only the ansi lists are read here, so the Czech ones stay empty. Cutting 40000 to 16 bits
  // would give -25536, and "Small > 40000" would then let rows through. Stock is unsigned, so the
  // same 40000 is an ordinary value for it and finds row 4.
  const FilterCase cases[] = {
      {"Qty >= 2.5", {0, 1, 5}, {}},  // Qty >= 3, never Qty >= 2
      {"Qty > 2.5", {0, 1, 5}, {}},
      {"Qty = 2.5", {}, {}},  // matches nothing
      {"Qty <> 2.5", kAll, {}},
      {"Qty < 2.5", {2, 3, 4}, {}},  // row 2 is NULL, its stored 0 compares
      {"Qty <= 2.5", {2, 3, 4}, {}},
      {"Qty <= -3.5", {}, {}},
      {"Qty > -3.5", kAll, {}},
      {"Qty > 3000000000", {}, {}},
      {"Qty < 3000000000", kAll, {}},
      {"Small > 40000", {}, {}},  // never compared with 40000's low 16 bits
      {"Small < 40000", kAll, {}},
      {"Small >= -40000", kAll, {}},
      {"Small = -40000", {}, {}},
      {"Small <> 40000", kAll, {}},
      {"Stock > -1", kAll, {}},
      {"Stock < -1", {}, {}},
      {"Stock = 40000", {4}, {}},
      {"Small = 40000", {}, {}},
      {"Qty = CAST(2.75 AS DECIMAL(5, 2))", {}, {}},
      {"Qty < CAST(2.75 AS DECIMAL(5, 2))", {2, 3, 4}, {}},
      {"Qty > CAST(-2.75 AS DECIMAL(5, 2))", {0, 1, 2, 3, 5}, {}},
      {"Qty IN (2, 2.5, 12)", {1, 3}, {}},
      {"Qty IN (2.5, 3.5)", {}, {}},
      {"Qty NOT IN (2.5)", kAll, {}},
      {"Small IN (40000, 7)", {1}, {}},
      {"Small NOT IN (40000, 7)", {0, 2, 3, 4, 5}, {}},
      {"Qty BETWEEN 1.5 AND 5.5", {0, 3}, {}},
      {"Small BETWEEN -40000 AND 0", {0, 2, 4}, {}},
      {"Small BETWEEN 40000 AND 50000", {}, {}},
      {"Small NOT BETWEEN 40000 AND 50000", kAll, {}},
      {"Stock BETWEEN -5 AND 2.5", {2, 3, 5}, {}},
      {"Stock BETWEEN 2 AND 70000", {0, 1, 3, 4}, {}},
  };
  for (const FilterCase& c : cases) EXPECT_EQ(Select(c.text, 0), c.ansi) << c.text;

  // The prepared comparison is one of the column's type with an in-range value.
  TExpTreeHolder ceiling(Prepare("Qty >= 2.5"));
  // No whole number lies between 2.5 and 3, so ">= 3" selects the same rows as ">= 2.5" and can be
  // compared as a 4-byte integer.
  EXPECT_EQ(ceiling->Operator, opGreaterEqual);
  EXPECT_EQ(ValueText(ceiling->Right), "integer:3");
  EXPECT_EQ(ceiling->Right->Size, 4);
  // A comparison that can't be true stays a comparison of the column's type: nothing is less than
  // -32768, the smallest smallint. Its counterpart below uses ">= 0", which holds for every word.
  TExpTreeHolder never(Prepare("Small > 40000"));
  EXPECT_EQ(never->Operator, opLess);
  EXPECT_EQ(ValueText(never->Right), "smallint:-32768");
  TExpTreeHolder always(Prepare("Stock > -1"));
  EXPECT_EQ(always->Operator, opGreaterEqual);
  EXPECT_EQ(ValueText(always->Right), "word:0");
  // List items are chained through Right. 2.5 equals no integer and is dropped, 12.0 becomes 12,
  // and the chain must end right after it.
  TExpTreeHolder list(Prepare("Qty IN (2, 2.5, 12.0)"));
  EXPECT_EQ(ValueText(list->Right), "integer:2");
  EXPECT_EQ(ValueText(list->Right->Right), "integer:12");
  EXPECT_EQ(list->Right->Right->Right, nullptr);
  // The bounds move inwards, 1.5 up to 2 and 5.5 down to 5, so that no whole number outside the
  // original range gets in.
  TExpTreeHolder range(Prepare("Qty BETWEEN 1.5 AND 5.5"));
  EXPECT_EQ(ValueText(range->Right), "integer:2");
  EXPECT_EQ(ValueText(range->Right->Right), "integer:5");
}

TEST_F(FilterTest, FilterOptions) {
  // The flags are positional: CaseInsensitive comes first, then NoPartialCompare.
  TFilterOptions caseInsensitive{true, false};
  TFilterOptions literalStar{false, true};
  EXPECT_EQ(Select("Name = 'SUMMER'", 0, caseInsensitive), (TRows{0, 3}));
  EXPECT_EQ(Select("Name = 'sum*'", 0, caseInsensitive), (TRows{0, 3}));
  EXPECT_EQ(Select("Name <> 'SUMMER'", 0, caseInsensitive), (TRows{1, 2, 4, 5}));
  EXPECT_EQ(Select("Name LIKE 'sum%'", 0, caseInsensitive), (TRows{3}));  // LIKE prefixes keep case
  // Folding case also works on accented letters in both languages, but it does not remove accents:
  // 'PAVEL' finds Pável only under Czech, where the collation already treats a and á as equal.
  EXPECT_EQ(Select("Name = 'čáp'", 0, caseInsensitive), (TRows{4}));
  EXPECT_EQ(Select("Name = 'čáp'", kCzech, caseInsensitive), (TRows{4}));
  EXPECT_EQ(Select("Name = 'PAVEL'", kCzech, caseInsensitive), (TRows{5}));
  EXPECT_EQ(Select("Name = 'PAVEL'", 0, caseInsensitive), (TRows{}));
  EXPECT_EQ(Select("Name = 'Su*'", 0, literalStar), (TRows{}));
  EXPECT_EQ(Select("Name <> 'Su*'", 0, literalStar), kAll);
  // Puts a real star into row 1, which held Winter, to tell the two readings apart: taken
  // literally 'Su*' finds only this row, as a prefix it finds Summer too. This has to follow the
  // kAll check above, which would otherwise lose row 1. Field numbers start at 1 and row positions
  // at 0, hence the subtraction.
  table->Rows[1][sfName - 1] = fake::Text("Su*");
  EXPECT_EQ(Select("Name = 'Su*'", 0, literalStar), (TRows{1}));
  EXPECT_EQ(Select("Name = 'Su*'", 0), (TRows{0, 1}));
}

TEST_F(FilterTest, ShapeOfPreparedComparisons) {
  // The star is removed from the constant and PartialLength holds the two letters left to compare.
  // Size is 3 because strings count their terminator.
  TExpTreeHolder prefix(Prepare("Name = 'Su*'"));
  EXPECT_EQ(prefix->Kind, etCompare);
  EXPECT_EQ(prefix->Operator, opEqual);
  EXPECT_EQ(prefix->PartialLength, 2);
  EXPECT_FALSE(prefix->CaseInsensitive);
  EXPECT_EQ(prefix->Right->StringValue(), "Su");
  EXPECT_EQ(prefix->Right->Size, 3);

  TExpTreeHolder literal(Prepare("Name = 'Su*'", {false, true}));
  EXPECT_EQ(literal->Kind, etCompare);
  EXPECT_EQ(literal->PartialLength, 0);
  EXPECT_EQ(literal->Right->StringValue(), "Su*");

  TExpTreeHolder folded(Prepare("Name <> 'summer'", {true, false}));
  EXPECT_EQ(folded->Kind, etCompare);
  EXPECT_EQ(folded->Operator, opNotEqual);
  EXPECT_TRUE(folded->CaseInsensitive);
  EXPECT_EQ(folded->PartialLength, 0);

  // With no option set and no star at the end, there is nothing special to compare, so the node
  // stays an ordinary binary one.
  TExpTreeHolder plain(Prepare("Name = 'x'"));
  EXPECT_EQ(plain->Kind, etBinary);
  TExpTreeHolder star(Prepare("Name = '*'"));  // ends in "*", but nothing is left to compare partly
  EXPECT_EQ(star->Kind, etCompare);
  EXPECT_EQ(star->PartialLength, 0);

  // A LIKE whose only wildcard is a final % becomes a prefix comparison, and NOT LIKE turns into
  // opNotEqual. It stays case-sensitive even though the option asks for folding.
  TExpTreeHolder like(Prepare("Name NOT LIKE 'Su%'", {true, false}));
  EXPECT_EQ(like->Kind, etCompare);
  EXPECT_EQ(like->Operator, opNotEqual);
  EXPECT_EQ(like->PartialLength, 2);
  EXPECT_FALSE(like->CaseInsensitive);
  EXPECT_EQ(like->Right->StringValue(), "Su");
  EXPECT_EQ(like->Right->Size, 3);
  // These patterns can't become a prefix comparison: a wildcard comes first or in the middle, no
  // text is left before the %, or there is no % at the end.
  for (const char* text :
       {"Name LIKE '%mmer'", "Name LIKE 'S_%'", "Name LIKE '%'", "Name LIKE 'a%b%'", "Name LIKE 'ab'"}) {
    TExpTreeHolder tree(Prepare(text));
    EXPECT_EQ(tree->Kind, etPredicate) << text;
  }
}

TEST_F(FilterTest, ConstantsTakeTheTypeOfWhatTheyAreComparedWith) {
  struct Case {
    const char* text;
    const char* right;
  };
  // The type comes from the other operand, be it a column or an expression. 2.555 is rounded to
  // two decimals, 2.56, for Amount, while "> 2.5" against a whole-number difference becomes "> 2",
  // which selects the same values.
  const Case cases[] = {
      {"Price > 1", "float:1"},
      {"Amount > 1", "BCD:1.00"},
      {"Amount > 2.555", "BCD:2.56"},
      {"Amount = Qty", "integer:?"},                    // not a constant: left as it is
      {"Born > CURRENT_TIMESTAMP", "date:2001-01-31"},  // the day of the moment
      {"Seen > CURRENT_DATE", "timestamp:2001-01-31 00:00:00"},
      {"Alarm > CURRENT_TIME", "time:10:30:00"},
      {"Qty = NULL", "null:NULL"},  // a NULL stays as it is
      {"Name = NULL", "null:NULL"},
      {"Name = 'x'", "string:x"},
      {"Qty > -2", "integer:-2"},
      {"Price > -2", "float:-2"},
      {"Stock = +3", "word:3"},
      {"Small - Small > 2.5", "integer:2"},
  };
  // Fixes the clock at 10:30 on 2001-01-31, so that the CURRENT_ functions turn into constants
  // with a known value.
  classlib::SetClockFunction([] {
    return classlib::TTimeStamp{fake::Milliseconds(10, 30), fake::DayNumber(2001, 1, 31)};
  });
  for (const Case& c : cases) {
    TExpTreeHolder tree(Prepare(c.text));
    // The text "integer:?" is only a marker: it asks for a column node on the right and no value
    // is compared.
    if (std::string(c.right) == "integer:?") {
      EXPECT_EQ(tree->Right->Kind, etColumn) << c.text;
      continue;
    }
    EXPECT_EQ(tree->Right->Kind, etConstant) << c.text;
    EXPECT_EQ(ValueText(tree->Right), c.right) << c.text;
  }
  // The clock function is shared beyond this test, so it has to be put back. The loop uses EXPECT,
  // not ASSERT, so a failed case does not return before this line.
  classlib::SetClockFunction(nullptr);
  // A reference whose size is smaller than its type still gets every byte of the value.
  TExpTreeHolder narrow(Prepare("Small - Small > 70000.5"));
  // The node's Size is that of a smallint, but 70000 needs more than 16 bits: its low two bytes
  // alone would read as 4464.
  EXPECT_EQ(narrow->Right->Size, 2);
  EXPECT_EQ(narrow->Right->GetValue<std::int32_t>(), 70000);
}

TEST_F(FilterTest, PreparedTreeIsACopy) {
  TExpTreeHolder checked(harness->Check("(SUBSTRING(Name FROM 2 FOR 3) = 'umm') AND IF(Active THEN TRUE ELSE FALSE)"));
  // Calls PrepareFilterTree directly because harness->Prepare frees its checked tree before
  // returning, and both trees are needed here.
  TExpTreeHolder prepared(PrepareFilterTree(checked.Get(), table.get(), TFakeTable::ColumnValue, 0, 0, false, false));
  // Walks the tree with a stack instead of recursion. Null children are pushed as well and skipped
  // when they are popped.
  std::vector<const TExpToken*> a{checked.Get()}, seen;
  while (!a.empty()) {
    const TExpToken* n = a.back();
    a.pop_back();
    if (!n) continue;
    seen.push_back(n);
    a.insert(a.end(), {n->Left, n->Right, n->Third});
  }
  std::vector<const TExpToken*> b{prepared.Get()};
  int count = 0;
  while (!b.empty()) {
    const TExpToken* n = b.back();
    b.pop_back();
    if (!n) continue;
    ++count;
    EXPECT_EQ(std::find(seen.begin(), seen.end(), n), seen.end()) << "a node shared with the checked tree";
    b.insert(b.end(), {n->Left, n->Right, n->Third});
  }
  // Equal counts show that no node was lost or added on the way; the check inside the loop only
  // shows that none is shared.
  EXPECT_EQ(count, static_cast<int>(seen.size()));
  // The path leads from AND to "=" to SUBSTRING. Its FROM operand hangs on Right and the FOR
  // operand, 3, on that node's Right, a chain that a copy could easily cut short.
  const TExpToken* substring = prepared->Left->Left;
  ASSERT_NE(substring->Right, nullptr);
  ASSERT_NE(substring->Right->Right, nullptr);
  EXPECT_EQ(substring->Right->Right->GetValue<std::int32_t>(), 3);
  // The original goes first, so that evaluation depends on the copy alone. Row 0 gives 'umm' from
  // Summer and is active; row 1 gives 'int' from Winter and fails.
  checked.Reset();
  EXPECT_TRUE(harness->Passes(prepared.Get(), table->Rows[0]));
  EXPECT_FALSE(harness->Passes(prepared.Get(), table->Rows[1]));
}

class NullTestsTest : public FilterTest {
 protected:
  // The prepared filter with its NULL tests removed, printed as what is left of it by
  // comparison with the prepared form of the expected text ("" when nothing is left).
  void ExpectLeft(const char* text, const char* left) {
    TExpToken* tree = Prepare(text);
    // The call changes the tree in place and may clear the pointer, so the tree goes into a holder
    // only afterwards. When nothing is left the pointer is null and there is nothing to free.
    bool gone = RemoveNullTests(tree);
    if (*left == 0) {
      EXPECT_TRUE(gone) << text;
      EXPECT_EQ(tree, nullptr) << text;
      return;
    }
    ASSERT_FALSE(gone) << text;
    TExpTreeHolder holder(tree);
    // The expected text is prepared as well, so that its constants have the same converted form as
    // those in the reduced tree.
    TExpTreeHolder expected(Prepare(left));
    EXPECT_TRUE(SameExpressionTree(tree, expected.Get())) << text << " should leave " << left;
  }
};

TEST_F(NullTestsTest, RemovedWithoutNarrowing) {
  // Dropping one side of an AND can only let more rows through, so the other side may stay. "Name
  // = ''" counts as a NULL test too, but "Name = 'Su*'" does not.
  ExpectLeft("(Qty = NULL) AND (Small = 1)", "Small = 1");
  ExpectLeft("(Small = 1) AND (Qty IS NOT NULL)", "Small = 1");
  ExpectLeft("(Qty IS NULL) OR (Small IS NULL)", "");
  ExpectLeft("IF(Qty IS NULL THEN TRUE ELSE FALSE) AND (Small = 1)", "Small = 1");
  ExpectLeft("Name = ''", "");
  ExpectLeft("(Name = '') AND (Name = 'Su*')", "Name = 'Su*'");
  ExpectLeft("Qty + 1 > 2", "Qty + 1 > 2");
  ExpectLeft("(Qty = 1) AND (Small = 2) AND (Stock IS NULL)", "(Qty = 1) AND (Small = 2)");
  // An operand dropped from an OR, or from an AND under a NOT, takes the whole node.
  ExpectLeft("(Qty IS NULL) OR (Small = 1)", "");
  ExpectLeft("NOT ((Qty IS NULL) AND (Small = 1))", "");
  // An OR goes as a whole under a NOT too, although NOT (Small = 1) alone would not lose rows
  // either.
  ExpectLeft("NOT ((Qty IS NULL) OR (Small = 1))", "");
  ExpectLeft("(Qty = 1) AND ((Small IS NULL) OR (Stock = 2))", "Qty = 1");
  // The two NOTs cancel out, so the inner AND is treated like one at the top and loses just its
  // NULL test.
  ExpectLeft("(Qty = 1) AND NOT (NOT ((Small IS NULL) AND (Stock = 2)))", "(Qty = 1) AND NOT (NOT (Stock = 2))");
  // Here a condition is an operand of "=", where dropping one side has no predictable effect on
  // the result, so the whole comparison goes.
  ExpectLeft("(Qty = 1) AND ((Qty IS NULL) = (Small = 1))", "Qty = 1");
}

TEST_F(NullTestsTest, WhatIsLeftLetsThroughAtLeastTheOriginalRows) {
  const char* texts[] = {
      "(Name IS NULL) OR (Qty > 3)",
      "NOT ((Name IS NULL) AND (Qty > 3))",
      "(Qty > 0) AND NOT ((Name = NULL) OR (Small < 0))",
      "((Name IS NULL) OR (Qty > 3)) AND (Small <> 7)",
      "IF(Name IS NULL THEN (Qty > 0) ELSE (Small > 0)) OR (Stock = 2)",
      "NOT (NOT (Name IS NOT NULL) AND (Qty < 10))",
  };
  for (const char* text : texts) {
    TExpTreeHolder original(Prepare(text));
    // Prepared a second time because RemoveNullTests alters its tree, and the original is still
    // needed for comparison.
    TExpToken* reduced = Prepare(text);
    bool gone = RemoveNullTests(reduced);
    TExpTreeHolder holder(reduced);
    for (std::size_t i = 0; i < table->Rows.size(); ++i) {
      if (!harness->Passes(original.Get(), table->Rows[i])) continue;
      // The order matters: when gone is true, reduced is null and must not be evaluated.
      EXPECT_TRUE(gone || harness->Passes(reduced, table->Rows[i])) << text << " loses row " << i;
    }
  }
}

}  // namespace
}  // namespace vellum
