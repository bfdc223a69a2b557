// Building condition trees: one AND node over two conditions.
#include "sql/condition_nodes.h"

#include "expressions/exp_token_stack.h"

namespace vellum {

void AndCondition(TExpToken*& tree, TExpToken* condition) {
  if (!tree) {
    tree = condition;
    condition->Parent = nullptr;
    return;
  }
  TExpToken* both = GetExpToken();
  both->Kind = etBinary;
  both->Operator = opAnd;
  both->Text = "AND";
  both->DataType = fldBoolean;
  both->Left = tree;
  both->Right = condition;
  tree->Parent = both;
  condition->Parent = both;
  tree = both;
}

}  // namespace vellum
