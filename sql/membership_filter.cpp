// The membership test of IN (SELECT ...): for each outer value the sub-select's result
// (or, for a live sub-select, its source table) gets one filter "column = value",
// replaced for every further value, and the view's record count answers.
#include "engine/data_cursor.h"
#include "expressions/exp_token_stack.h"
#include "expressions/expression_tree.h"
#include "expressions/filter_preparation.h"
#include "sql/data_query.h"

namespace vellum {

TExpToken* TDataQuery::BuildMembershipFilter(const TExpToken* node) {
  // The comparison keeps its operator: the sub-select's column on the left, the outer
  // value converted to the column's type on the right.
  TExpToken* copy = GetExpTokenCopy(*node);
  copy->Parent = copy->Left = copy->Right = copy->Third = nullptr;
  TExpTreeHolder held(copy);
  copy->Left = CopyExpressionTree(node->Right);
  if (copy->Left) copy->Left->Parent = copy;
  copy->Right = EvaluateConstantAsType(node->Right, node->Left, this, GetLanguageID(), GetSortID(),
                                       &ResultColumnValueCallback);
  if (copy->Right) copy->Right->Parent = copy;
  return held.Release();
}

std::int32_t TDataQuery::FilterSubSelect(TExpToken* comparison) {
  TExpTreeHolder tree(BuildMembershipFilter(comparison));
  SubSelectFilter = tree.Get();
  if (SubSelectFilterHandle) {
    ResultCursor->ReplaceFilterTree(tree.Release(), SubSelectFilterHandle);
  } else {
    // A dependent filter, as a join's: it narrows what the result's other filters pass.
    SubSelectFilterHandle = ResultCursor->AddFilter(nullptr, {}, tree.Get(), true, nullptr, true, false, false, false);
    tree.Release();
    ResultCursor->ActivateFilter(SubSelectFilterHandle);
  }
  return ResultCursor->GetRecordCount();
}

}  // namespace vellum
