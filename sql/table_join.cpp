#include "sql/table_join.h"

#include "engine/data_cursor.h"
#include "expressions/exp_token_stack.h"
#include "expressions/expression_tree.h"
#include "expressions/filter_preparation.h"
#include "sql/data_query.h"
#include "sql/source_table.h"

namespace vellum {
namespace {

void SwapComparisons(TExpToken* node) {
  while (node) {
    if (node->Kind == etUnary) {
      node = node->Left;
    } else if (node->Kind == etBinary && IsComparison(node->Operator)) {
      std::swap(node->Left, node->Right);
      node->Operator = MirroredComparison(node->Operator);
      return;
    } else if (node->Kind == etBinary) {
      SwapComparisons(node->Left);
      node = node->Right;
    } else {
      return;
    }
  }
}

}  // namespace

TTableJoin::TTableJoin(TSourceTable* owner, TJoinKind kind, TExpToken* condition, TSourceTable* target)
    : Owner(owner), Kind(kind), Target(target), Condition(condition) {}

TTableJoin::~TTableJoin() {
  try {
    DropFilter();
  } catch (...) {
    // The target's cursor drops every filter itself when it closes.
  }
  FreeExpressionTree(Condition);
}

void TTableJoin::AddCondition(TJoinKind kind, TExpToken* condition) {
  if (!condition) return;
  if (Kind == jkPlaceholder) {
    Kind = kind;
    Condition = condition;
    return;
  }
  TExpToken* both = GetExpToken();
  both->Kind = etBinary;
  both->DataType = fldBoolean;
  // Two comparisons of one pair of tables keep the operator that joined them.
  if (const TExpToken* parent = condition->Parent) {
    both->Text = parent->Text;
    both->Operator = parent->Operator;
  } else {
    both->Text = "AND";
    both->Operator = opAnd;
  }
  both->Left = Condition;
  both->Right = condition;
  Condition = both;
}

void TTableJoin::SwapSides() { SwapComparisons(Condition); }

void TTableJoin::DropFilter() {
  if (!Filter) return;
  TFilter* filter = Filter;
  Filter = nullptr;
  Target->Cursor->DropFilter(filter);
}

void TTableJoin::ApplyFilter() {
  TExpTreeHolder tree(BuildTargetFilter(Condition));
  if (!tree.Get()) return;
  TDataCursor* cursor = Target->Cursor;
  if (Filter) {
    cursor->ReplaceFilterTree(tree.Release(), Filter);
    return;
  }
  // A dependent filter: it narrows only what the target's own filters let through and
  // never takes the complement of a key range.
  Filter = cursor->AddFilter(nullptr, {}, tree.Get(), true, nullptr, true, false, false, false);
  tree.Release();
  cursor->ActivateFilter(Filter);
}

void TTableJoin::DropMatches() {
  if (MatchesLoaded && Target->Matches == &Matches) Target->Matches = nullptr;
  MatchesLoaded = false;
  Matches.Clear();
}

void TTableJoin::LoadMatches() {
  DropMatches();
  if (!TJoinMatches::Serves(*this) || !Matches.Load(*this)) return;
  MatchesLoaded = true;
  Target->Matches = &Matches;
}

TExpToken* TTableJoin::BuildTargetFilter(const TExpToken* node) {
  if (!node) return nullptr;
  const bool function = node->Kind == etFunction;
  const TExpOperator op = node->Operator;
  const bool built = node->Kind == etUnary || node->Kind == etBinary ||
                     (function && ((op >= opUpper && op <= opLower) || (op >= opExtractYear && op <= opExtractSecond) ||
                                   op == opAbs || op == opSubstring || op == opReplace || op == opPos ||
                                   op == opOccurs || (op >= opTrimLeading && op <= opTrimBoth) || op == opCast ||
                                   op == opRound || op == opIf));
  if (!built) return CopyExpressionTree(node);

  // The copy must not share the condition's children, also while it is being built.
  TExpToken* copy = GetExpTokenCopy(*node);
  copy->Parent = copy->Left = copy->Right = copy->Third = nullptr;
  TExpTreeHolder held(copy);
  auto hang = [copy](TExpToken*& link, TExpToken* child) {
    link = child;
    if (child) child->Parent = copy;
  };
  // A chained argument list: the element built, then the next element for its link.
  auto hangChain = [&](TExpToken*& link, const TExpToken* element) {
    hang(link, BuildTargetFilter(element));
    if (!link || !element) return;
    FreeExpressionTree(link->Right);
    link->Right = BuildTargetFilter(element->Right);
    if (link->Right) link->Right->Parent = link;
  };

  if (node->Kind == etUnary) {
    hang(copy->Left, BuildTargetFilter(node->Left));
  } else if (node->Kind == etBinary && IsComparison(op)) {
    // The target's side goes left; the owner's side becomes a constant of its type.
    hang(copy->Left, BuildTargetFilter(node->Right));
    TDataQuery* query = Owner->Query;
    hang(copy->Right, EvaluateConstantAsType(node->Right, node->Left, query, query->GetLanguageID(),
                                             query->GetSortID(), &TDataQuery::SourceColumnValueCallback));
    copy->Operator = MirroredComparison(op);
  } else if (node->Kind == etBinary) {
    hang(copy->Left, BuildTargetFilter(node->Left));
    hang(copy->Right, BuildTargetFilter(node->Right));
  } else if (op == opSubstring || op == opReplace || op == opCast) {
    hang(copy->Left, BuildTargetFilter(node->Left));
    hangChain(copy->Right, node->Right);
  } else if (op == opIf) {
    hang(copy->Left, CopyExpressionTree(node->Left));
    hang(copy->Right, CopyExpressionTree(node->Right));
    hang(copy->Third, CopyExpressionTree(node->Third));
  } else {
    hang(copy->Left, BuildTargetFilter(node->Left));
    hang(copy->Right, BuildTargetFilter(node->Right));
  }
  return held.Release();
}

bool TTableJoin::StartTarget(bool applyFilter) {
  NullRow = false;
  if (applyFilter && Kind != jkPlaceholder) {
    if (MatchesLoaded)
      Matches.Find();
    else
      ApplyFilter();
  }
  if (Target->FirstJoinedRow()) return true;
  if (Kind != jkLeftOuter) return false;
  // The owner's row comes out once, with the target and everything joined to it NULL.
  Target->StandOnNullRow();
  NullRow = true;
  return true;
}

bool TTableJoin::FirstMatch() { return StartTarget(true); }

}  // namespace vellum
