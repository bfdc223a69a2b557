/*
 * Checks copying, comparing and freeing of expression trees whose nodes come from a shared pool.
 * Trees are built with a small helper, passed to the tree functions, and then given back, with
 * InUse and the pool's count showing whether nodes were lost. Each tree has to be freed once by
 * whoever holds it, and a node that hangs in no tree goes back through PutExpToken. The trees
 * range from six nodes to chains far too deep for a plain recursive walk.
 */
#include "expressions/expression_tree.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "engine_fixture.h"

namespace vellum {
namespace {

class ExpressionTreeTest : public EngineTest {};

// Children are built first and get their Parent link here. The name goes into both Text and
// ColumnName.
TExpToken* Node(TExpTokenKind kind, const char* name, TExpToken* left = nullptr, TExpToken* right = nullptr,
                TExpToken* third = nullptr) {
  TExpToken* node = GetExpToken();
  node->Kind = kind;
  node->Text = name;
  node->ColumnName = name;
  node->Left = left;
  node->Right = right;
  node->Third = third;
  for (TExpToken* child : {left, right, third})
    if (child) child->Parent = node;
  return node;
}

// Lists the nodes with a stack of its own; missing children are pushed as well and skipped when
// popped.
void Collect(const TExpToken* node, std::vector<const TExpToken*>& out) {
  std::vector<const TExpToken*> stack{node};
  while (!stack.empty()) {
    const TExpToken* n = stack.back();
    stack.pop_back();
    if (!n) continue;
    out.push_back(n);
    stack.push_back(n->Left);
    stack.push_back(n->Right);
    stack.push_back(n->Third);
  }
}

// IF(a, b + c, d) as a three-level tree.
TExpToken* SampleTree() {
  return Node(etFunction, "if", Node(etColumn, "a"),
              Node(etBinary, "+", Node(etColumn, "b"), Node(etConstant, "c")), Node(etColumn, "d"));
}

TEST_F(ExpressionTreeTest, ACopyIsEqualAndSharesNoNode) {
  TExpToken* source = SampleTree();
  // Gives the leaf "c" a value, so the copy has to carry values as well as structure.
  source->Right->Right->SetStringValue("value");
  TExpToken* copy = CopyExpressionTree(source);
  EXPECT_TRUE(SameExpressionTree(source, copy));
  std::vector<const TExpToken*> a, b;
  Collect(source, a);
  Collect(copy, b);
  // Six nodes: the function, a, the sum, b, c and d. Stopping on another count keeps the pointer
  // check below meaningful.
  ASSERT_EQ(a.size(), 6u);
  ASSERT_EQ(b.size(), 6u);
  std::set<const TExpToken*> sourceNodes(a.begin(), a.end());
  for (const TExpToken* n : b) EXPECT_EQ(sourceNodes.count(n), 0u);
  EXPECT_EQ(copy->Right->Right->StringValue(), "value");
  FreeExpressionTree(source);
  FreeExpressionTree(copy);
}

TEST_F(ExpressionTreeTest, ParentLinksOfACopyPointIntoTheCopy) {
  TExpToken* source = SampleTree();
  TExpToken* outside = GetExpToken();
  // Only the upward link is set; the outer node does not list the tree as its child, which is why
  // it is returned separately at the end.
  source->Parent = outside;  // the copied tree may be part of a larger one
  TExpToken* copy = CopyExpressionTree(source);
  EXPECT_EQ(copy->Parent, nullptr);
  EXPECT_EQ(copy->Left->Parent, copy);
  EXPECT_EQ(copy->Right->Parent, copy);
  EXPECT_EQ(copy->Third->Parent, copy);
  EXPECT_EQ(copy->Right->Left->Parent, copy->Right);
  EXPECT_EQ(copy->Right->Right->Parent, copy->Right);
  // A tree that was never checked has no parent links, and its copy has none either.
  source->Left->Parent = nullptr;
  TExpToken* second = CopyExpressionTree(source);
  EXPECT_EQ(second->Left->Parent, nullptr);
  FreeExpressionTree(source);
  FreeExpressionTree(copy);
  FreeExpressionTree(second);
  PutExpToken(outside);
}

TEST_F(ExpressionTreeTest, AChildOnOneSideOnlyMakesTreesUnequal) {
  TExpToken* a = SampleTree();
  TExpToken* b = SampleTree();
  EXPECT_TRUE(SameExpressionTree(a, b));
  TExpToken* third = b->Third;
  // Compared in both orders, because a walk led by the first tree's children alone would overlook
  // a child that only the second one has.
  b->Third = nullptr;
  EXPECT_FALSE(SameExpressionTree(a, b));
  EXPECT_FALSE(SameExpressionTree(b, a));
  // Put back so that freeing the tree returns this node too.
  b->Third = third;
  TExpToken* extra = Node(etColumn, "e");
  b->Left->Right = extra;
  EXPECT_FALSE(SameExpressionTree(a, b));
  // Unhooked before it goes back to the pool; otherwise freeing b would return the same node
  // twice.
  b->Left->Right = nullptr;
  PutExpToken(extra);
  b->Right->Left->ColumnName = "B";  // names compare without regard to case
  EXPECT_TRUE(SameExpressionTree(a, b));
  b->Right->Left->ColumnName = "x";
  EXPECT_FALSE(SameExpressionTree(a, b));
  EXPECT_TRUE(SameExpressionTree(nullptr, nullptr));
  EXPECT_FALSE(SameExpressionTree(a, nullptr));
  EXPECT_EQ(CopyExpressionTree(nullptr), nullptr);
  FreeExpressionTree(a);
  FreeExpressionTree(b);
}

TEST_F(ExpressionTreeTest, FreeReturnsEveryNodeAndClearsTheVariable) {
  std::int32_t pooled = ExpTokenPool()->PooledCount();
  TExpToken* tree = SampleTree();
  EXPECT_EQ(InUse(), 6);
  FreeExpressionTree(tree);
  EXPECT_EQ(tree, nullptr);
  EXPECT_EQ(InUse(), 0);
  // Nodes are taken from the pool first and made new only when it runs out. With 10 pooled the
  // count drops to 4 and returns to 10; with 2 pooled, four are made and the count ends at 6.
  EXPECT_EQ(ExpTokenPool()->PooledCount(), pooled > 6 ? pooled : 6);
  FreeExpressionTree(tree);  // nil does nothing
}

TEST_F(ExpressionTreeTest, VeryDeepChainsAreCopiedComparedAndFreed) {
  // A long IN list chains its elements through Right; a long sum nests through Left.
  constexpr int kLength = 100000;
  TExpToken* list = Node(etPredicate, "IN", Node(etColumn, "x"));
  TExpToken* tail = list;
  for (int i = 0; i < kLength; ++i) {
    TExpToken* element = Node(etConstant, "1");
    // Numbers the elements, since their names are all the same.
    element->SetValue<std::int32_t>(i);
    tail->Right = element;
    // Set by hand because the element is attached after Node has run.
    element->Parent = tail;
    tail = element;
  }
  TExpToken* sum = Node(etColumn, "a");
  // The sum so far becomes the left child of a new root, so the tree ends up 100000 levels deep
  // with 200001 nodes.
  for (int i = 0; i < kLength; ++i) sum = Node(etBinary, "+", sum, Node(etColumn, "b"));
  // The loop variable is only a copy of each pointer, so list and sum stay usable afterwards.
  for (TExpToken* tree : {list, sum}) {
    TExpToken* copy = CopyExpressionTree(tree);
    EXPECT_TRUE(SameExpressionTree(tree, copy));
    FreeExpressionTree(copy);
  }
  TExpToken* copy = CopyExpressionTree(list);
  TExpToken* last = copy;
  while (last->Right) last = last->Right;
  // Only the very last element differs, 99999 against -1, so the comparison has to follow the
  // chain to its end.
  last->SetValue<std::int32_t>(-1);
  EXPECT_FALSE(SameExpressionTree(list, copy));
  FreeExpressionTree(copy);
  FreeExpressionTree(list);
  FreeExpressionTree(sum);
  EXPECT_EQ(InUse(), 0);
}

TEST_F(ExpressionTreeTest, HolderFreesUnlessReleased) {
  {
    TExpTreeHolder holder(SampleTree());
    EXPECT_EQ(InUse(), 6);
  }
  EXPECT_EQ(InUse(), 0);
  TExpTreeHolder holder(SampleTree());
  // Ownership passes to the caller: the nodes stay in use, and the holder must not free them again
  // when it goes out of scope.
  TExpToken* tree = holder.Release();
  EXPECT_EQ(InUse(), 6);
  FreeExpressionTree(tree);
}

}  // namespace
}  // namespace vellum
