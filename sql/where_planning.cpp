// The plan of a SELECT's WHERE tree, made once at prepare: comparisons between two
// tables become joins, conditions over several tables that cannot be joins become the
// post-filter, and the source tables are put into their join order.
#include <string>
#include <vector>

#include "classlib/core/string_utils.h"
#include "expressions/exp_token_stack.h"
#include "expressions/expression_checker.h"
#include "expressions/expression_tree.h"
#include "sql/condition_nodes.h"
#include "sql/data_query.h"
#include "sql/source_table.h"

namespace vellum {
namespace {

bool SameName(std::string_view a, std::string_view b) { return classlib::AnsiSameText(a, b); }

[[noreturn]] void RaiseOuterJoinOr() {
  RaiseSqlError("Outer join condition with OR or NOT is not supported in WHERE or JOIN clause");
}

// The node takes the place of its parent's operand: the operand's fields and children
// move into the node, which keeps its own parent, and the operand's node is freed.
void ReplaceByOperand(TExpToken* node, TExpToken* operand) {
  TExpToken* parent = node->Parent;
  node->Assign(*operand);
  node->Parent = parent;
  for (TExpToken* child : {node->Left, node->Right, node->Third})
    if (child) child->Parent = node;
  PutExpToken(operand);
}

// Sets every node's parent again after the tree was rewritten.
void RelinkParents(TExpToken* root) {
  if (!root) return;
  root->Parent = nullptr;
  std::vector<TExpToken*> stack{root};
  while (!stack.empty()) {
    TExpToken* node = stack.back();
    stack.pop_back();
    for (TExpToken* child : {node->Left, node->Right, node->Third}) {
      if (!child) continue;
      child->Parent = node;
      stack.push_back(child);
    }
  }
}

}  // namespace

std::int32_t TDataQuery::ConditionTable(TString255& name, TExpToken* node) const {
  name.Clear();
  bool named = false;
  std::vector<TExpToken*> stack;
  if (node) stack.push_back(node);
  while (!stack.empty()) {
    TExpToken* n = stack.back();
    stack.pop_back();
    switch (n->Kind) {
      case etColumn: {
        std::uint16_t field = 0;
        if (TSourceTable* table = FindSourceColumn(n->TableName, n->ColumnName, field)) {
          n->SourceTable = table;
          n->TableName = table->CorrelationName;
          n->FieldNo = static_cast<std::int16_t>(field);
        }
        // An unknown table still counts by its name, so that it is reported as such.
        if (n->TableName.Empty()) break;
        if (!named) {
          name = n->TableName;
          named = true;
        } else if (!SameName(name, n->TableName)) {
          return 1;
        }
        break;
      }
      case etConstant:
        // A string that names a column is resolved; it stays a constant here.
        if (n->DataType == fldString && !n->IsNull) {
          std::uint16_t field = 0;
          if (TSourceTable* table = FindSourceColumn("", n->StringValue(), field)) {
            n->TableName = table->CorrelationName;
            n->FieldNo = static_cast<std::int16_t>(field);
          }
        }
        break;
      case etUnary:
      case etFunction:
      case etPredicate:
        if (n->Left) stack.push_back(n->Left);
        break;
      case etBinary:
        if (n->Right) stack.push_back(n->Right);
        if (n->Left) stack.push_back(n->Left);
        break;
      default:
        break;
    }
  }
  return 0;
}

namespace {

// Through NOT, AND and OR down to the comparisons that join two tables.
template <class Test>
bool ContainsJoinComparison(const TDataQuery& query, TExpToken* node, Test test) {
  while (node) {
    if (node->Kind == etUnary && node->Operator == opNot) {
      node = node->Left;
    } else if (IsAndOrNode(node)) {
      if (ContainsJoinComparison(query, node->Left, test)) return true;
      node = node->Right;
    } else if (IsComparisonNode(node)) {
      TString255 name;
      return query.ConditionTable(name, node) == 1 && ReferencesColumn(node->Left) && ReferencesColumn(node->Right) &&
             test(node);
    } else {
      return false;
    }
  }
  return false;
}

}  // namespace

bool TDataQuery::ContainsJoinCondition(TExpToken* node) const {
  return ContainsJoinComparison(*this, node, [](const TExpToken*) { return true; });
}

bool TDataQuery::ContainsOuterJoinCondition(TExpToken* node) const {
  return ContainsJoinComparison(*this, node,
                                [](const TExpToken* n) { return n->JoinMark == 2 || n->JoinMark == 3; });
}

namespace {

template <class Test>
bool AnyJoinTargets(const TSystemList& sources, const TTableJoin* except, const TSourceTable* table, Test test) {
  for (std::int32_t i = 0; i < sources.Count; ++i) {
    const auto* owner = sources.At<TSourceTable>(i);
    for (std::int32_t j = 0; j < owner->Joins.Count; ++j) {
      const TTableJoin* join = owner->JoinAt(j);
      if (join != except && join->Target == table && test(join->Kind)) return true;
    }
  }
  return false;
}

}  // namespace

bool TDataQuery::IsJoinTarget(const TTableJoin* except, const TSourceTable* table) const {
  return AnyJoinTargets(Sources, except, table, [](TJoinKind k) { return k != jkPlaceholder; });
}

bool TDataQuery::IsInnerJoinTarget(const TTableJoin* except, const TSourceTable* table) const {
  return AnyJoinTargets(Sources, except, table, [](TJoinKind k) { return k == jkInner; });
}

bool TDataQuery::IsLeftJoinTarget(const TTableJoin* except, const TSourceTable* table) const {
  return AnyJoinTargets(Sources, except, table, [](TJoinKind k) { return k == jkLeftOuter; });
}

TSourceTable* TDataQuery::InnerJoinOwner(const TSourceTable* table) const {
  for (std::int32_t i = 0; i < Sources.Count; ++i) {
    TSourceTable* owner = SourceAt(i);
    for (std::int32_t j = 0; j < owner->Joins.Count; ++j)
      if (owner->JoinAt(j)->Kind == jkInner && owner->JoinAt(j)->Target == table) return owner;
  }
  return nullptr;
}

bool TDataQuery::Connected(const TSourceTable* a, const TSourceTable* b) const {
  std::vector<const TSourceTable*> reached{a};
  for (std::size_t k = 0; k < reached.size(); ++k) {
    const TSourceTable* at = reached[k];
    if (at == b) return true;
    for (std::int32_t i = 0; i < Sources.Count; ++i) {
      const TSourceTable* owner = SourceAt(i);
      for (std::int32_t j = 0; j < owner->Joins.Count; ++j) {
        const TTableJoin* join = owner->JoinAt(j);
        if (join->Kind == jkPlaceholder) continue;
        const TSourceTable* other = join->Owner == at ? join->Target : join->Target == at ? join->Owner : nullptr;
        if (!other) continue;
        bool known = false;
        for (const TSourceTable* seen : reached) known = known || seen == other;
        if (!known) reached.push_back(other);
      }
    }
  }
  return false;
}

bool TDataQuery::TurnJoin(TSourceTable* q, TSourceTable* r, TJoinKind kind) {
  // A left join runs from the table with the lower position unless one of the two
  // already joins the other; an inner join may turn so that no table becomes the
  // target of two joins.
  if (q->HasJoinTo(r)) {
    if (q->Position > r->Position) r->Position = static_cast<std::uint16_t>(q->Position + 1);
    return false;
  }
  if (r->HasJoinTo(q)) {
    if (r->Position > q->Position) q->Position = static_cast<std::uint16_t>(r->Position + 1);
    return true;
  }
  if (q->Position > r->Position) {
    if (kind != jkInner || !IsJoinTarget(nullptr, q)) return true;
    r->Position = static_cast<std::uint16_t>(q->Position + 1);
    return false;
  }
  if (IsJoinTarget(nullptr, r) && kind == jkInner && !IsJoinTarget(nullptr, q)) {
    q->Position = static_cast<std::uint16_t>(r->Position + 1);
    return true;
  }
  return false;
}

void TDataQuery::MakePlaceholderJoins() {
  for (std::int32_t i = 0; i + 1 < Sources.Count; ++i) SourceAt(i)->AddJoin(jkPlaceholder, nullptr, SourceAt(i + 1));
}

void TDataQuery::PlanWhere() {
  if (!WhereTree) return;
  if (PlanNode(WhereTree, nullptr)) {
    WhereTree = nullptr;
    HasConditions = 0;
    return;
  }
  // Operands moved into their parents' places: their children point to them again.
  RelinkParents(WhereTree);
}

bool TDataQuery::PlanNode(TExpToken* node, TExpToken* parent) {
  node->Parent = parent;
  TString255 name;
  if (IsComparisonNode(node)) {
    const bool leftColumn = ReferencesColumn(node->Left);
    const bool rightColumn = ReferencesColumn(node->Right);
    if (MultiTable && leftColumn && rightColumn) return PlanJoinComparison(node);
    // The column goes on the left, where filters look for it.
    if (!leftColumn && rightColumn) TurnComparison(node);
    return false;
  }
  if (IsAndOrNode(node)) {
    const bool outer = ContainsOuterJoinCondition(node);
    // An OR of an outer join's comparisons stays an OR inside the join.
    if (outer && node->Operator == opOr) return PlanOuterJoinOr(node);
    if (outer || ConditionTable(name, node) == 0 || !IsOrCondition(node)) {
      const bool left = PlanNode(node->Left, node);
      const bool right = PlanNode(node->Right, node);
      if (left && right) {
        PutExpToken(node);
        return true;
      }
      if (left) ReplaceByOperand(node, node->Right);
      else if (right) ReplaceByOperand(node, node->Left);
      return false;
    }
    AddPostFilter(node);
    HasPostFilter = 1;
    return true;
  }
  if (node->Kind == etUnary) {
    // A NOT over an outer join's comparison would be read as something else entirely.
    if (ContainsOuterJoinCondition(node)) RaiseOuterJoinOr();
    if (ConditionTable(name, node) == 0) {
      if (!node->Left || !PlanNode(node->Left, node)) return false;
      PutExpToken(node);
      return true;
    }
    // Over several tables the NOT is tested whole on every joined row.
    AddPostFilter(node);
    HasPostFilter = 1;
    return true;
  }
  if (node->Kind == etPredicate && ConditionTable(name, node->Left) == 1) {
    AddPostFilter(node);
    HasPostFilter = 1;
    return true;
  }
  return false;
}

bool TDataQuery::PlanJoinComparison(TExpToken* node) {
  TString255 leftName;
  TString255 rightName;
  if (ConditionTable(leftName, node->Left) != 0 || ConditionTable(rightName, node->Right) != 0)
    RaiseSqlError(
        "The join condition cannot contain multiple table correlation names in either the left or right operand in "
        "WHERE or JOIN clause");
  if (SameName(leftName, rightName)) return false;
  TSourceTable* q = leftName.Empty() ? nullptr : FindSourceTable(leftName);
  TSourceTable* r = rightName.Empty() ? nullptr : FindSourceTable(rightName);
  if (!q || !r) RaiseSqlError("Internal join error attempting to validate table correlation names involved in join");
  TJoinKind k = node->JoinMark == 0 ? jkInner : node->JoinMark == 3 ? jkLeftOuter : node->JoinMark;
  node->JoinMark = k;

  // Inner joins form a tree: a further link between two tables that are joined already
  // through other tables is a condition on the joined rows.
  if (k == jkInner && !q->HasJoinTo(r) && !r->HasJoinTo(q) && Connected(q, r)) {
    AddPostFilter(node);
    HasPostFilter = 1;
    return true;
  }

  if (TurnJoin(q, r, k)) {
    TurnComparison(node);
    std::swap(q, r);
  }
  q->AddJoin(k, node, r);
  return true;
}

bool TDataQuery::PlanOuterJoinOr(TExpToken* node) {
  // Every operand, through nested ORs, must be an outer join comparison of one pair of
  // tables; anything else has no reading as a join.
  std::vector<TExpToken*> comparisons;
  std::vector<TExpToken*> stack{node};
  while (!stack.empty()) {
    TExpToken* n = stack.back();
    stack.pop_back();
    if (n->Kind == etBinary && n->Operator == opOr) {
      n->Left->Parent = n;
      n->Right->Parent = n;
      stack.push_back(n->Right);
      stack.push_back(n->Left);
    } else if (IsComparisonNode(n) && (n->JoinMark == 2 || n->JoinMark == 3) && ReferencesColumn(n->Left) &&
               ReferencesColumn(n->Right)) {
      comparisons.push_back(n);
    } else {
      RaiseOuterJoinOr();
    }
  }
  TSourceTable* q = nullptr;
  TSourceTable* r = nullptr;
  for (TExpToken* c : comparisons) {
    TString255 leftName;
    TString255 rightName;
    if (ConditionTable(leftName, c->Left) != 0 || ConditionTable(rightName, c->Right) != 0 || leftName.Empty() ||
        rightName.Empty() || SameName(leftName, rightName))
      RaiseOuterJoinOr();
    TSourceTable* a = FindSourceTable(leftName);
    TSourceTable* b = FindSourceTable(rightName);
    if (!a || !b) RaiseSqlError("Internal join error attempting to validate table correlation names involved in join");
    if (!q) {
      q = a;
      r = b;
    } else if (!((a == q && b == r) || (a == r && b == q))) {
      RaiseOuterJoinOr();
    }
  }
  // The direction of a left join between the two, as for a single comparison.
  if (TurnJoin(q, r, jkLeftOuter)) std::swap(q, r);
  // Each comparison puts the owner's side on the left.
  for (TExpToken* c : comparisons) {
    TString255 leftName;
    ConditionTable(leftName, c->Left);
    if (FindSourceTable(leftName) != q) TurnComparison(c);
    c->JoinMark = jkLeftOuter;
  }
  q->AddJoin(jkLeftOuter, node, r);
  return true;
}

void TDataQuery::OrderSources() {
  Sources.Sort(&ComparePosition);
  for (std::int32_t i = 0; i < Sources.Count; ++i) SourceAt(i)->Position = static_cast<std::uint16_t>(i + 1);
  FirstSource = Sources.Count > 0 ? SourceAt(0) : nullptr;
}

void TDataQuery::RemoveRedundantJoins() {
  for (std::int32_t i = 0; i < Sources.Count; ++i) {
    TSourceTable* table = SourceAt(i);
    for (std::int32_t j = table->Joins.Count - 1; j >= 0; --j) {
      TTableJoin* join = table->JoinAt(j);
      bool remove = false;
      if (IsJoinTarget(join, join->Target)) {
        if (join->Kind != jkPlaceholder)
          RaiseSqlError("Internal join error - table correlation name \"" + join->Target->CorrelationName.Str() +
                        "\" is target of multiple join conditions in WHERE or JOIN clause");
        remove = true;
      } else {
        remove = join->Kind == jkPlaceholder && join->Target->Position == 1;
      }
      if (!remove) continue;
      table->Joins.Delete(j);
      delete join;
    }
  }
}

void TDataQuery::AddPostFilter(TExpToken* condition) { AndCondition(PostFilterTree, condition); }

void TDataQuery::AddJoinPostFilter(TExpToken* condition) { AndCondition(JoinPostFilterTree, condition); }

}  // namespace vellum
