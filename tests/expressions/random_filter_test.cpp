// Random filters over the sample table, from a fixed seed and within a time budget:
// every text either fails its check with the filter error or checks, and then its
// prepared tree selects exactly the rows that the checked tree selects, what
// RemoveNullTests leaves of it lets through at least those rows, and every node goes
// back to the pool.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>

#include "engine_fixture.h"
#include "expressions/expression_tree.h"
#include "filter_harness.h"
#include "sample_table.h"

namespace vellum {
namespace {

// Builds filter texts by recursive descent. The depth falls with each nested call and at 0 only
// leaf forms are chosen, so a text always ends.
class RandomFilters {
 public:
  // The seed fixes the random numbers but not the texts on every platform: the standard leaves the
  // distribution's algorithm and the evaluation order of calls joined by + to the implementation.
  // The failure messages therefore print the text itself.
  explicit RandomFilters(std::uint32_t seed) : random_(seed) {}

  std::string Condition(int depth) {
    // At depth 0 only cases 0 to 2 can come up, so the calls with depth - 1 below never get a
    // negative depth.
    switch (Pick(depth > 0 ? 7 : 3)) {
      case 0:
        return Number(depth) + " " + Comparison() + " " + NumberConstant();
      case 1:
        return Text(depth) + " " + Comparison() + " " + TextConstant();
      case 2:
        return Predicate(depth);
      case 3:
        return "(" + Condition(depth - 1) + ") AND (" + Condition(depth - 1) + ")";
      case 4:
        return "(" + Condition(depth - 1) + ") OR (" + Condition(depth - 1) + ")";
      case 5:
        return "NOT (" + Condition(depth - 1) + ")";
      default:
        return Pick(2) ? "Active" : NumberConstant() + " " + Comparison() + " " + Number(depth - 1);
    }
  }

 private:
  // Both bounds are inclusive, so the result runs from 0 to n - 1 and n must be at least 1.
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  template <std::size_t N>
  const char* OneOf(const char* const (&items)[N]) {
    return items[Pick(static_cast<int>(N))];
  }

  std::string Comparison() {
    static const char* const ops[] = {"=", "<>", "<", ">", "<=", ">="};
    return OneOf(ops);
  }
  // Every form contains a column, even at depth 0, so this never yields a purely constant
  // expression.
  std::string Number(int depth) {
    static const char* const columns[] = {"Qty", "Small", "Stock", "Price"};
    switch (depth > 0 ? Pick(6) : 0) {
      case 0:
        return OneOf(columns);
      case 1:
        return "(" + Number(depth - 1) + " + " + Number(depth - 1) + ")";
      case 2:
        return "(" + Number(depth - 1) + " - " + Number(depth - 1) + ")";
      case 3:
        return "(" + Number(depth - 1) + " * " + NumberConstant() + ")";
      case 4:
        return "ABS(" + Number(depth - 1) + ")";
      default:
        return "-" + std::string(OneOf(columns));
    }
  }
  // The values gather around the limits where converting a constant to the column's type could go
  // wrong: numbers past both 16-bit ranges, halves such as 3.5, one value above and one just below
  // the 32-bit range, and the exact limits 65535 and -32768.
  std::string NumberConstant() {
    switch (Pick(5)) {
      case 0:
        return std::to_string(std::uniform_int_distribution<int>(-5, 15)(random_));
      case 1:
        return std::to_string(std::uniform_int_distribution<int>(-70000, 70000)(random_));
      case 2:
        return std::to_string(std::uniform_int_distribution<int>(-6, 14)(random_)) + ".5";
      case 3:
        return Pick(2) ? "3000000000" : "-2147483648.5";
      default:
        return Pick(2) ? "65535" : "-32768";
    }
  }
  std::string Text(int depth) {
    static const char* const texts[] = {"Name", "City", "UPPER(Name)", "LOWER(City)", "Name + City"};
    return OneOf(texts);
  }
  // None of these ends in a star. Preparation would turn that into a partial comparison, which the
  // checked tree lacks, and the two would rightly disagree.
  std::string TextConstant() {
    static const char* const constants[] = {"'Summer'", "'summer'", "'Su'", "''", "'Winter'", "'Praha'", "'x'"};
    return OneOf(constants);
  }
  std::string Predicate(int depth) {
    // Mixes prefix patterns such as 'Su%', which preparation turns into comparisons, with patterns
    // that stay predicates.
    static const char* const patterns[] = {"'Su%'", "'%mm%'", "'s%'", "'%'", "'W_nter'", "'%a'", "''"};
    switch (Pick(6)) {
      case 0:
        return Number(depth) + " IN (" + NumberConstant() + ", " + NumberConstant() + ", " + NumberConstant() + ")";
      case 1:
        return Number(depth) + (Pick(2) ? " NOT" : "") + " BETWEEN " + NumberConstant() + " AND " + NumberConstant();
      case 2:
        return Text(depth) + (Pick(2) ? " NOT" : "") + " LIKE " + OneOf(patterns);
      case 3:
        return Number(depth) + (Pick(2) ? " IS NULL" : " IS NOT NULL");
      case 4:
        return Text(depth) + " NOT IN (" + TextConstant() + ", " + TextConstant() + ")";
      default:
        return Text(depth) + (Pick(2) ? " IS NULL" : " IS NOT NULL");
    }
  }

  std::mt19937 random_;
};

class RandomFilterTest : public EngineTest {};

TEST_F(RandomFilterTest, PreparedAndCheckedTreesAgree) {
  TFakeTable table = SampleTable();
  TFilterHarness harness(table);
  RandomFilters filters(20010201);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  int checked = 0, refused = 0;
  for (int i = 0; i < 3000 && std::chrono::steady_clock::now() < deadline; ++i) {
    std::string text = filters.Condition(3);
    TExpTreeHolder tree;
    try {
      tree.Reset(harness.Check(text));
    } catch (const EVellumEngineError& e) {
      // A refused text is fine as long as the code is the filter's. An exception of an unrelated
      // type is not caught here and fails the test.
      ASSERT_EQ(e.ErrorCode(), kErrFilter) << text;
      ++refused;
      continue;
    }
    ++checked;
    TExpTreeHolder prepared(harness.Prepare(text));
    // A separate tree, because RemoveNullTests changes it while the prepared one is still
    // evaluated below.
    TExpToken* reduced = harness.Prepare(text);
    bool gone = RemoveNullTests(reduced);
    TExpTreeHolder reducedHolder(reduced);
    for (std::size_t r = 0; r < table.Rows.size(); ++r) {
      bool expected = harness.Passes(tree.Get(), table.Rows[r]);
      ASSERT_EQ(harness.Passes(prepared.Get(), table.Rows[r]), expected) << text << " on row " << r;
      if (expected && !gone) ASSERT_TRUE(harness.Passes(reduced, table.Rows[r])) << text << " loses row " << r;
    }
    // The holders would otherwise free their trees only at the end of the iteration, after the
    // count, and InUse could not be 0.
    tree.Reset();
    prepared.Reset();
    reducedHolder.Reset();
    ASSERT_EQ(InUse(), 0) << text;
  }
  // Guards against an empty success: without these a generator whose texts were all refused, or
  // all accepted, would pass. The floor is well below 3000 because the time limit may end the loop
  // early.
  EXPECT_GT(checked, 100);
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace vellum
