/*
 * Frees the expression trees that the update nodes own, upon their destruction.
 */
#include "sql/update_nodes.h"

#include "expressions/expression_tree.h"

namespace vellum {

TUpdateField::~TUpdateField() { FreeExpressionTree(Column); }

TUpdateValue::~TUpdateValue() { FreeExpressionTree(Expression); }

}  // namespace vellum
