#pragma once
// TTableJoin: a join from its owner to a target source table, with the condition that
// links them and the filter it keeps on the target's cursor so that the target's view
// holds exactly the rows that match the owner's current row.
#include <cstdint>

#include "expressions/exp_token.h"
#include "sql/join_matches.h"
#include "support/engine_heap.h"

namespace vellum {

class TFilter;
class TSourceTable;

// 0 only chains the tables in FROM order (a cross product without a condition);
// a RIGHT join arrives as a left outer join of the table moved to the front.
using TJoinKind = std::uint8_t;
inline constexpr TJoinKind jkPlaceholder = 0;
inline constexpr TJoinKind jkInner = 1;
inline constexpr TJoinKind jkLeftOuter = 2;

class TTableJoin : public TEngineHeapObject {
 public:
  TTableJoin(TSourceTable* owner, TJoinKind kind, TExpToken* condition, TSourceTable* target);
  ~TTableJoin();
  TTableJoin(const TTableJoin&) = delete;
  TTableJoin& operator=(const TTableJoin&) = delete;

  // ANDs (or ORs, after the operator of the new condition's parent) a further
  // condition in; a placeholder takes the kind and the condition.
  void AddCondition(TJoinKind kind, TExpToken* condition);
  // Exchanges the operands of every comparison of the condition and mirrors its
  // operator, for a join that re-planning turned around.
  void SwapSides();
  void DropFilter();
  // Forgets the target rows held for the last execution.
  void DropMatches();
  // Holds the target's rows in memory for this execution when the join allows it
  // (TJoinMatches::Serves) and they fit; the walk then reads them instead of
  // filtering the target's cursor for each owner row.
  void LoadMatches();
  // Sets or replaces the target's filter for the owner's current row.
  void ApplyFilter();
  // A new tree, owned by the caller, that selects the target rows matching the
  // owner's current row: the owner's side evaluated and converted to the target
  // side's type; it shares no node with the condition.
  TExpToken* BuildTargetFilter(const TExpToken* node);
  // Filters the target and reads its first matching joined row; a left outer join
  // without one stands on the target's NULL row and answers true.
  bool FirstMatch();
  // The target's first joined row for the owner's current row, the filter built for
  // it first when asked; the NULL row of a left outer join as in FirstMatch.
  bool StartTarget(bool applyFilter);

  TSourceTable* Owner;
  TJoinKind Kind;
  TSourceTable* Target;
  TExpToken* Condition;
  TFilter* Filter = nullptr;
  // The target and every table reached from it stand on their NULL row for the
  // owner's current row: the walk does not advance them for it.
  bool NullRow = false;
  // The target's rows by join value while MatchesLoaded is set.
  TJoinMatches Matches;
  bool MatchesLoaded = false;
};

}  // namespace vellum
