// The nested-loop walk over joined rows of small fixture tables: cross products,
// inner, left outer and chained left outer joins, as tables of the rows each
// combination stands on.
#include <string>
#include <vector>

#include "expressions/exp_token_stack.h"
#include "expressions/expression_tree.h"
#include "sql_test_support.h"

namespace vellum {
namespace {

using testing::kNull;
using testing::SqlTest;
using testing::V;

class JoinWalkTest : public SqlTest {
 protected:
  void SetUp() override {
    SqlTest::SetUp();
    MakeTable("a", {{"k", kFieldTypeInteger}, {"n", kFieldTypeString, 5}},
              {{V(1), V("a1")}, {V(2), V("a2")}, {V(3), V("a3")}});
    MakeTable("b", {{"k", kFieldTypeInteger}, {"v", kFieldTypeString, 5}},
              {{V(1), V("b1")}, {V(1), V("b1x")}, {V(3), V("b3")}, {kNull, V("bn")}});
    MakeTable("c", {{"k", kFieldTypeInteger}, {"w", kFieldTypeString, 5}}, {{V(1), V("c1")}, {V(9), V("c9")}});
    MakeTable("e", {{"k", kFieldTypeInteger}}, {});
    MakeTable("d", {{"k", kFieldTypeInteger}}, {{V(2)}, {V(3)}});
    MakeTable("f", {{"k", kFieldTypeInteger}, {"w", kFieldTypeString, 5}}, {{V(1), V("f1")}, {V(1), V("f1x")}});
  }

  // Opens the statement's tables and turns its ON conditions, in the order written, into
  // joins from the named owner to the named target, as join planning will.
  struct TJoinSpec {
    const char* owner;
    TJoinKind kind;
    const char* target;
  };
  TDataQuery& Joined(const std::string& text, const std::vector<TJoinSpec>& joins) {
    TDataQuery& q = OpenOnly(text);
    std::vector<TExpToken*> conditions;
    // The parser ANDs each further condition onto the ones before it.
    TExpToken* tree = q.WhereTree;
    q.WhereTree = nullptr;
    q.HasConditions = 0;
    std::size_t count = 0;
    for (const TJoinSpec& j : joins) count += j.kind == jkPlaceholder ? 0 : 1;
    while (conditions.size() + 1 < count) {
      conditions.insert(conditions.begin(), tree->Right);
      TExpToken* both = tree;
      tree = tree->Left;
      both->Left = both->Right = nullptr;
      PutExpToken(both);
    }
    if (tree) conditions.insert(conditions.begin(), tree);
    for (std::size_t i = 0, next = 0; i < joins.size(); ++i) {
      TExpToken* condition = joins[i].kind == jkPlaceholder ? nullptr : conditions[next++];
      if (condition) condition->Parent = nullptr;
      q.FindSourceTable(joins[i].owner)->AddJoin(joins[i].kind, condition, q.FindSourceTable(joins[i].target));
    }
    q.CheckJoins();
    return q;
  }
};

using TRows = std::vector<std::string>;

TEST_F(JoinWalkTest, ACrossProductTurnsTheLastTableFastest) {
  TDataQuery& q = Joined("SELECT * FROM a, c", {{"a", jkPlaceholder, "c"}});
  EXPECT_EQ(Walk(q), (TRows{"a:1,a1 c:1,c1", "a:1,a1 c:9,c9", "a:2,a2 c:1,c1", "a:2,a2 c:9,c9", "a:3,a3 c:1,c1",
                            "a:3,a3 c:9,c9"}));
  TDataQuery& empty = Joined("SELECT * FROM a, e", {{"a", jkPlaceholder, "e"}});
  EXPECT_EQ(Walk(empty), TRows{});
  TDataQuery& single = OpenOnly("SELECT * FROM c");
  EXPECT_EQ(Walk(single), (TRows{"c:1,c1", "c:9,c9"}));
}

TEST_F(JoinWalkTest, InnerAndLeftOuterJoins) {
  TDataQuery& inner = Joined("SELECT * FROM a JOIN b ON a.k = b.k", {{"a", jkInner, "b"}});
  const TRows matched = {"a:1,a1 b:1,b1", "a:1,a1 b:1,b1x", "a:3,a3 b:3,b3"};
  EXPECT_EQ(Walk(inner), matched);
  // Walked again the join's filter is replaced for each owner row, not stacked.
  EXPECT_EQ(Walk(inner), matched);
  inner.ResetSourceFilters();
  EXPECT_EQ(Walk(inner), matched);

  TDataQuery& left = Joined("SELECT * FROM a LEFT JOIN b ON a.k = b.k", {{"a", jkLeftOuter, "b"}});
  EXPECT_EQ(Walk(left), (TRows{"a:1,a1 b:1,b1", "a:1,a1 b:1,b1x", "a:2,a2 b:NULL,NULL", "a:3,a3 b:3,b3"}));

  TDataQuery& less = Joined("SELECT * FROM a JOIN c ON a.k < c.k", {{"a", jkInner, "c"}});
  EXPECT_EQ(Walk(less), (TRows{"a:1,a1 c:9,c9", "a:2,a2 c:9,c9", "a:3,a3 c:9,c9"}));

  // The owner's value is converted to the target column's type.
  TDataQuery& text = Joined("SELECT * FROM a JOIN c ON a.n = c.w", {{"a", jkInner, "c"}});
  EXPECT_EQ(Walk(text), TRows{});
}

TEST_F(JoinWalkTest, ChainedLeftJoinsGiveTheUnmatchedRowOnceWithEverythingBelowNull) {
  TDataQuery& q = Joined("SELECT * FROM a LEFT JOIN b ON a.k = b.k LEFT JOIN c ON b.k = c.k",
                         {{"a", jkLeftOuter, "b"}, {"b", jkLeftOuter, "c"}});
  const TRows rows = {"a:1,a1 b:1,b1 c:1,c1", "a:1,a1 b:1,b1x c:1,c1", "a:2,a2 b:NULL,NULL c:NULL,NULL",
                      "a:3,a3 b:3,b3 c:NULL,NULL"};
  EXPECT_EQ(Walk(q), rows);
  EXPECT_EQ(Walk(q), rows);
}

TEST_F(JoinWalkTest, TablesBelowANullRowNeitherKeepOldValuesNorMoveOn) {
  // For a1 the inner join to d fails while f still stands on f1; for a2, b has no
  // match: f must read NULL for it, and must not move on to f1x to make a second row.
  TDataQuery& q = Joined("SELECT * FROM a LEFT JOIN b ON a.k = b.k LEFT JOIN f ON b.k = f.k JOIN d ON a.k = d.k",
                         {{"a", jkLeftOuter, "b"}, {"b", jkLeftOuter, "f"}, {"a", jkInner, "d"}});
  EXPECT_EQ(Walk(q), (TRows{"a:2,a2 b:NULL,NULL f:NULL,NULL d:2", "a:3,a3 b:3,b3 f:NULL,NULL d:3"}));
}

TEST_F(JoinWalkTest, AnInnerJoinBelowALeftJoinTargetReadsAsALeftJoinOfThePair) {
  TDataQuery& q = Joined("SELECT * FROM a LEFT JOIN b ON a.k = b.k JOIN c ON b.k = c.k",
                         {{"a", jkLeftOuter, "b"}, {"b", jkInner, "c"}});
  EXPECT_EQ(Walk(q), (TRows{"a:1,a1 b:1,b1 c:1,c1", "a:1,a1 b:1,b1x c:1,c1", "a:2,a2 b:NULL,NULL c:NULL,NULL",
                            "a:3,a3 b:NULL,NULL c:NULL,NULL"}));
}

TEST_F(JoinWalkTest, TwoJoinsOfOneOwnerTurnLikeAnOdometer) {
  // The second join never matches: every combination of the first comes out once,
  // with the second target NULL.
  TDataQuery& q = Joined("SELECT * FROM a JOIN b ON a.k = b.k LEFT JOIN c ON a.n = c.w",
                         {{"a", jkInner, "b"}, {"a", jkLeftOuter, "c"}});
  EXPECT_EQ(Walk(q), (TRows{"a:1,a1 b:1,b1 c:NULL,NULL", "a:1,a1 b:1,b1x c:NULL,NULL", "a:3,a3 b:3,b3 c:NULL,NULL"}));

  TDataQuery& both = Joined("SELECT * FROM a JOIN b ON a.k = b.k JOIN c ON a.k = c.k",
                            {{"a", jkInner, "b"}, {"a", jkInner, "c"}});
  EXPECT_EQ(Walk(both), (TRows{"a:1,a1 b:1,b1 c:1,c1", "a:1,a1 b:1,b1x c:1,c1"}));

  TDataQuery& cross = Joined("SELECT * FROM a JOIN b ON a.k = b.k, c", {{"a", jkInner, "b"}, {"a", jkPlaceholder, "c"}});
  EXPECT_EQ(Walk(cross), (TRows{"a:1,a1 b:1,b1 c:1,c1", "a:1,a1 b:1,b1 c:9,c9", "a:1,a1 b:1,b1x c:1,c1",
                                "a:1,a1 b:1,b1x c:9,c9", "a:3,a3 b:3,b3 c:1,c1", "a:3,a3 b:3,b3 c:9,c9"}));
}

TEST_F(JoinWalkTest, AJoinConditionJoinsFurtherComparisonsOfThePair) {
  TDataQuery& q = OpenOnly("SELECT * FROM a JOIN b ON a.k = b.k OR a.k = 2");
  TSourceTable* a = q.FindSourceTable("a");
  TSourceTable* b = q.FindSourceTable("b");
  TExpToken* tree = q.WhereTree;
  q.WhereTree = nullptr;
  TExpToken* first = tree->Left;
  TExpToken* second = tree->Right;
  // Set as the prepare-time walk over WHERE leaves them.
  first->Parent = second->Parent = tree;
  a->AddJoin(jkPlaceholder, nullptr, b);
  a->AddJoin(jkInner, first, b);
  a->AddJoin(jkInner, second, b);
  tree->Left = tree->Right = nullptr;
  // The joined condition takes the operator of the two comparisons' parent.
  ASSERT_EQ(a->Joins.Count, 1);
  TTableJoin* join = a->JoinAt(0);
  EXPECT_EQ(join->Kind, jkInner);
  EXPECT_EQ(join->Condition->Operator, opOr);
  EXPECT_EQ(join->Condition->Left, first);
  EXPECT_TRUE(a->HasJoinTo(b));
  EXPECT_FALSE(b->HasJoinTo(a));
  PutExpToken(tree);

  join->SwapSides();
  EXPECT_EQ(PrintTree(join->Condition), "or(=(b.k, a.k), =(2, a.k))");
}

TEST_F(JoinWalkTest, ColumnValuesAreReadFromTheCurrentRow) {
  MakeTable("g", {{"k", kFieldTypeInteger}, {"m", kFieldTypeBlob, 0, kFieldSubTypeMemo}},
            {{V(1), V("a memo of some length")}, {V(2), kNull}});
  TDataQuery& q = OpenOnly("SELECT * FROM g");
  ASSERT_TRUE(q.FirstJoinedRow());
  TExpToken* node = GetExpToken();
  node->Kind = etColumn;
  node->SourceTable = q.SourceAt(0);
  node->FieldNo = 2;
  node->DataType = fldBlob;
  TDataQuery::SourceColumnValueCallback(&q, nullptr, node);
  EXPECT_FALSE(node->IsNull);
  EXPECT_EQ(node->Size, 22);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(node->Value)), "a memo of some length");
  node->DataType = fldInteger;
  node->FieldNo = 1;
  node->SetSize(4);
  TDataQuery::SourceColumnValueCallback(&q, nullptr, node);
  EXPECT_EQ(node->GetValue<std::int32_t>(), 1);

  ASSERT_TRUE(q.NextJoinedRow());
  node->DataType = fldBlob;
  node->FieldNo = 2;
  TDataQuery::SourceColumnValueCallback(&q, nullptr, node);
  EXPECT_TRUE(node->IsNull);
  // A column of no table reads as NULL.
  node->SourceTable = nullptr;
  node->IsNull = false;
  TDataQuery::SourceColumnValueCallback(&q, nullptr, node);
  EXPECT_TRUE(node->IsNull);
  PutExpToken(node);
}

struct TFilterCase {
  const char* condition;
  const char* filter;
};

TEST_F(JoinWalkTest, TheTargetsFilterHoldsTheOwnersRowAsConstants) {
  // The owner a stands on its second row (2, 'a2'); the target's side goes left.
  const TFilterCase cases[] = {
      {"a.k = b.k", "=(b.k, 2)"},
      {"a.k < b.k", ">(b.k, 2)"},
      {"a.k >= b.k", "<=(b.k, 2)"},
      {"a.k + 1 <> b.k", "<>(b.k, 3)"},
      {"NOT a.k = b.k", "not(=(b.k, 2))"},
      // A string keeps the size of the owner's column, zeros after the text.
      {"a.k = b.k AND a.n = b.v OR a.k > b.k", "or(and(=(b.k, 2), =(b.v, 'a2\\0\\0\\0')), <(b.k, 2))"},
      {"UPPER(a.n) = UPPER(b.v)", "=(upper(b.v), 'A2\\0\\0\\0')"},
      {"a.n = SUBSTRING(b.v FROM 1 FOR 2)", "=(substring(b.v; 1, 2), 'a2\\0\\0\\0')"},
      {"a.k = CAST(b.v AS INTEGER)", "=(cast<6.0>(b.v), 2)"},
  };
  for (const TFilterCase& c : cases) {
    TDataQuery& q = Joined(std::string("SELECT * FROM a JOIN b ON ") + c.condition, {{"a", jkInner, "b"}});
    TSourceTable* a = q.FindSourceTable("a");
    a->FirstRow();
    a->NextRow();
    TTableJoin* join = a->JoinAt(0);
    TExpToken* filter = join->BuildTargetFilter(join->Condition);
    EXPECT_EQ(PrintTree(filter), c.filter) << c.condition;
    FreeExpressionTree(filter);
    statement_.reset();
    EXPECT_EQ(NodesInUse(), 0) << c.condition;
  }
}

}  // namespace
}  // namespace vellum
