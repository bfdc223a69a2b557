#pragma once
// Small tests and rewrites of condition nodes used by the WHERE planner and the
// conditions of an execution: node kinds, and turning a comparison around.
#include <utility>

#include "expressions/exp_token.h"

namespace vellum {

inline bool IsComparisonNode(const TExpToken* node) {
  return node && node->Kind == etBinary && IsComparison(node->Operator);
}

inline bool IsAndOrNode(const TExpToken* node) {
  return node && node->Kind == etBinary && (node->Operator == opAnd || node->Operator == opOr);
}

// Exchanges a comparison's operands and mirrors its operator: the same condition.
inline void TurnComparison(TExpToken* node) {
  std::swap(node->Left, node->Right);
  node->Operator = MirroredComparison(node->Operator);
}

// ANDs a condition onto a tree with a new node; the first condition is the tree.
void AndCondition(TExpToken*& tree, TExpToken* condition);

}  // namespace vellum
