/*
 * Maps handles to tree pointers through a vector of slots and a stack of released ones. The lock
 * is part of the table, so creation and destruction must not overlap with other calls.
 */
#include "engine/expression_handles.h"

#include <vector>

#include "platform/critical_section.h"
#include "support/engine_errors.h"

namespace vellum {
namespace {

// Slots are reused once released; handle h names slot h - 1.
struct THandleTable {
  platform::TCriticalSection lock;
  std::vector<const TExpToken*> trees;
  std::vector<std::uint32_t> freeSlots;
};

THandleTable* table = nullptr;

}  // namespace

void CreateExpressionHandleTable() {
  if (!table) table = new THandleTable();
}

void DestroyExpressionHandleTable() {
  // Frees the table but none of the trees, and every handle given out before becomes meaningless.
  delete table;
  table = nullptr;
}

std::uint32_t RegisterExpressionTree(const TExpToken* tree) {
  if (!table) SignalEngineError(kErrNotInitialized, "", "", "", "");
  THandleTable& t = *table;
  platform::TCriticalSectionGuard guard(t.lock);
  if (!t.freeSlots.empty()) {
    // The slot released last is reused first: after handle 2 is released, the next registration
    // returns 2 again.
    std::uint32_t slot = t.freeSlots.back();
    t.freeSlots.pop_back();
    t.trees[slot] = tree;
    return slot + 1;
  }
  t.trees.push_back(tree);
  return static_cast<std::uint32_t>(t.trees.size());
}

const TExpToken* ExpressionTreeOf(std::uint32_t handle) {
  if (!table) return nullptr;
  THandleTable& t = *table;
  platform::TCriticalSectionGuard guard(t.lock);
  if (handle == 0 || handle > t.trees.size()) return nullptr;
  return t.trees[handle - 1];
}

void ReleaseExpressionHandle(std::uint32_t handle) {
  if (!table) return;
  THandleTable& t = *table;
  platform::TCriticalSectionGuard guard(t.lock);
  // The null test stops a second release from pushing the slot twice, which would give two trees
  // one handle.
  if (handle == 0 || handle > t.trees.size() || t.trees[handle - 1] == nullptr) return;
  t.trees[handle - 1] = nullptr;
  t.freeSlots.push_back(handle - 1);
}

}  // namespace vellum
