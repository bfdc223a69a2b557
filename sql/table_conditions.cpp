// The conditions of one execution: the single-table conditions left in the WHERE tree
// are handed to each table's cursor as engine filters, answered through indexes where
// the table engine can, or collected into the join post-filter; and the re-planning
// that lets the smallest filtered inner-join target drive the nested loop.
#include <string>
#include <vector>

#include "classlib/core/string_utils.h"
#include "expressions/exp_token_stack.h"
#include "expressions/expression_checker.h"
#include "expressions/expression_tree.h"
#include "expressions/filter_preparation.h"
#include "sql/condition_nodes.h"
#include "sql/data_query.h"
#include "sql/source_table.h"

namespace vellum {
namespace {

[[noreturn]] void RaiseTableFilter() { RaiseSqlError("Internal table filter error"); }

bool SameName(std::string_view a, std::string_view b) { return classlib::AnsiSameText(a, b); }

// Whether the owner of an inner join could be looked up through one of its indexes
// once the join is turned around: a probe with the owner's side of each comparison
// compared with a constant of its type. A turned join that only scans would walk the
// whole owner for every row of the new driving table.
bool OwnerSideIndexed(const TTableJoin& join) {
  TExpTreeHolder probe(CopyExpressionTree(join.Condition));
  std::vector<TExpToken*> stack;
  if (probe.Get()) stack.push_back(probe.Get());
  while (!stack.empty()) {
    TExpToken* node = stack.back();
    stack.pop_back();
    if (IsComparisonNode(node)) {
      if (!node->Left) return false;
      TExpToken* constant = GetExpToken();
      constant->Kind = etConstant;
      constant->DataType = node->Left->DataType;
      constant->SubType = node->Left->SubType;
      constant->SetSize(node->Left->Size);
      constant->Scale = node->Left->Scale;
      constant->Parent = node;
      FreeExpressionTree(node->Right);
      node->Right = constant;
    } else if (node->Kind == etUnary || node->Kind == etBinary) {
      if (node->Left) stack.push_back(node->Left);
      if (node->Right) stack.push_back(node->Right);
    }
  }
  return probe.Get() && join.Owner->Cursor->OptimizeLevel(opNone, probe.Get(), false) > 0;
}

}  // namespace

void TDataQuery::ApplyWhere(std::int32_t pass) {
  if (WhereTree) ApplyNode(pass, WhereTree);
}

void TDataQuery::ApplyNode(std::int32_t pass, TExpToken* node) {
  TString255 name;
  bool whole = false;
  if (node->Kind == etUnary && node->Operator == opNot) {
    if (ConditionTable(name, node->Left) == 0 && !ContainsJoinCondition(node->Left)) {
      whole = true;
    } else {
      ApplyNode(pass, node->Left);
      return;
    }
  } else if (IsAndOrNode(node)) {
    TString255 right;
    if (ConditionTable(name, node->Left) == 0 && ConditionTable(right, node->Right) == 0 &&
        !ContainsJoinCondition(node->Left) && !ContainsJoinCondition(node->Right) &&
        (SameName(name, right) || name.Empty() || right.Empty())) {
      // A side without columns goes with the other side's table.
      if (name.Empty()) name = right;
      whole = true;
    } else {
      ApplyNode(pass, node->Left);
      ApplyNode(pass, node->Right);
      return;
    }
  } else if (IsComparisonNode(node)) {
    const bool leftColumn = ReferencesColumn(node->Left);
    const bool rightColumn = ReferencesColumn(node->Right);
    TString255 right;
    if (leftColumn && rightColumn) {
      if (ConditionTable(name, node->Left) != 0 || ConditionTable(right, node->Right) != 0 || !SameName(name, right))
        RaiseTableFilter();
    } else if (leftColumn || rightColumn) {
      if (ConditionTable(name, leftColumn ? node->Left : node->Right) != 0) RaiseTableFilter();
    }
    whole = true;
  } else if (node->Kind == etPredicate) {
    if (ConditionTable(name, node->Left) != 0) RaiseTableFilter();
    whole = true;
  }
  if (!whole) return;
  TSourceTable* table = FindSourceTable(name);
  if (!table)
    RaiseSqlError("Table correlation name '" + name.Str() + "'" + " referenced in WHERE clause is not defined in the " +
                  "FROM clause");
  AddTableCondition(pass, node, table);
}

void TDataQuery::AddTableCondition(std::int32_t pass, TExpToken* condition, TSourceTable* table) {
  TExpTreeHolder filter(PrepareFilterTree(condition, this, &SourceColumnValueCallback, GetLanguageID(), GetSortID(),
                                          false, false));
  TDataCursor* cursor = table->Cursor;
  if (Live || CountOnly || condition->Planned) {
    // Straight to a filter, once: a built result's first pass already counts it.
    if (!Live && pass == 0) return;
  } else {
    const std::uint8_t level = cursor->OptimizeLevel(opNone, filter.Get(), false);
    if (level == 0) {
      if (pass == 1) return;
      if (!MultiTable || IsInnerJoinTarget(nullptr, table)) {
        AddJoinPostFilter(filter.Release());
        HasJoinPostFilter = 1;
        return;
      }
    } else if (pass == 0) {
      return;
    }
    if (MultiTable && IsLeftJoinTarget(nullptr, table)) {
      // The joined row, the target's NULL row included, is tested exactly; the filter
      // on the target only narrows its rows.
      AddJoinPostFilter(CopyExpressionTree(filter.Get()));
      HasJoinPostFilter = 1;
      TExpToken* rest = filter.Release();
      if (RemoveNullTests(rest)) return;
      filter.Reset(rest);
    }
  }
  TFilter* handle = cursor->AddFilter(nullptr, {}, filter.Get(), true, nullptr, false, true, false, false);
  filter.Release();
  cursor->ActivateFilter(handle);
}

TSourceTable* TDataQuery::ReplanCandidate(std::int32_t& count) const {
  TSourceTable* best = nullptr;
  count = 0;
  for (std::int32_t i = 0; i < Sources.Count; ++i) {
    TSourceTable* table = SourceAt(i);
    if (!IsInnerJoinTarget(nullptr, table)) continue;
    const TSourceTable* owner = InnerJoinOwner(table);
    if (!owner || IsLeftJoinTarget(nullptr, owner)) continue;
    // Only a chain of inner joins that starts at the driving table can be turned
    // around so that every table is still reached from the new first one.
    const TSourceTable* root = owner;
    for (std::int32_t steps = 0; steps < Sources.Count; ++steps) {
      const TSourceTable* up = InnerJoinOwner(root);
      if (!up) break;
      root = up;
    }
    if (root != FirstSource) continue;
    const TTableJoin* join = nullptr;
    for (std::int32_t j = 0; j < owner->Joins.Count && !join; ++j)
      if (owner->JoinAt(j)->Kind == jkInner && owner->JoinAt(j)->Target == table) join = owner->JoinAt(j);
    if (!join || !OwnerSideIndexed(*join)) continue;
    const std::int32_t n = table->Cursor->GetRecordCount();
    if (!best || n < count) {
      best = table;
      count = n;
    }
  }
  return best;
}

bool TDataQuery::ShouldReplan() const {
  if (NoJoinOptimize || !FirstSource) return false;
  std::int32_t count = 0;
  const TSourceTable* candidate = ReplanCandidate(count);
  return candidate && count < FirstSource->Cursor->GetRecordCount();
}

void TDataQuery::Replan() {
  std::int32_t count = 0;
  TSourceTable* candidate = ReplanCandidate(count);
  if (!candidate || count >= FirstSource->Cursor->GetRecordCount()) return;
  ReverseJoinChain(candidate);
  for (std::int32_t i = 0; i < Sources.Count; ++i) SourceAt(i)->Position = static_cast<std::uint16_t>(i + 1);
  FirstSource = SourceAt(0);
}

void TDataQuery::ReverseJoinChain(TSourceTable* table) {
  TSourceTable* owner = InnerJoinOwner(table);
  if (!owner) return;
  ReverseJoinChain(owner);
  const bool more = owner->Joins.Count > 1;
  std::int32_t index = -1;
  for (std::int32_t j = 0; j < owner->Joins.Count && index < 0; ++j)
    if (owner->JoinAt(j)->Target == table) index = j;
  if (index < 0) RaiseSqlError("Internal join optimization error");
  TTableJoin* join = owner->JoinAt(index);
  owner->Joins.Delete(index);
  table->Joins.Add(join);
  join->Owner = table;
  join->Target = owner;
  join->SwapSides();
  MoveSourceBefore(owner, table, more);
}

void TDataQuery::MoveSourceBefore(TSourceTable* owner, TSourceTable* table, bool ownerHasMore) {
  const std::int32_t ownerIndex = Sources.IndexOf(owner);
  const std::int32_t tableIndex = Sources.IndexOf(table);
  if (ownerIndex < 0 || tableIndex < 0) RaiseSqlError("Internal join optimization error");
  if (ownerHasMore) {
    Sources.Delete(tableIndex);
    Sources.Insert(ownerIndex, table);
  } else {
    Sources.Exchange(ownerIndex, tableIndex);
  }
}

}  // namespace vellum
