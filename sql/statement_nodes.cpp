/*
 * Maps operators to aggregate kinds, and has each select item free its own expression tree.
 */
#include "sql/statement_nodes.h"

#include "expressions/expression_tree.h"

namespace vellum {

TAggregateKind AggregateKindOf(TExpOperator op) {
  switch (op) {
    case opSum: return akSum;
    case opMin: return akMin;
    case opMax: return akMax;
    case opAvg: return akAvg;
    case opCount: return akCount;
    default: return akNone;
  }
}

TResultField::~TResultField() { FreeExpressionTree(Expression); }

void TResultField::SetSourceColumn(std::string_view name) {
  if (!(SourceColumn == name)) SourceColumn = name;
  // The first name sticks: setting "ID" and then "Total" leaves ResultName at "ID".
  if (ResultName.Empty() && name != "*") ResultName = name;
}

}  // namespace vellum
