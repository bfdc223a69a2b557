#pragma once
// Small tests and rewrites of condition nodes shared by the join objects and the WHERE
// planner: which operators compare, and turning a comparison around.
#include <utility>

#include "expressions/exp_token.h"

namespace vellum {

inline bool IsComparison(TExpOperator op) { return op >= opEqual && op <= opLessEqual; }

inline bool IsComparisonNode(const TExpToken* node) {
  return node && node->Kind == etBinary && IsComparison(node->Operator);
}

inline bool IsAndOrNode(const TExpToken* node) {
  return node && node->Kind == etBinary && (node->Operator == opAnd || node->Operator == opOr);
}

// The operator that compares the same with the operands exchanged.
inline TExpOperator Mirrored(TExpOperator op) {
  switch (op) {
    case opGreater: return opLess;
    case opLess: return opGreater;
    case opGreaterEqual: return opLessEqual;
    case opLessEqual: return opGreaterEqual;
    default: return op;
  }
}

// Exchanges a comparison's operands and mirrors its operator: the same condition.
inline void TurnComparison(TExpToken* node) {
  std::swap(node->Left, node->Right);
  node->Operator = Mirrored(node->Operator);
}

}  // namespace vellum
