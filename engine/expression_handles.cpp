#include "engine/expression_handles.h"

#include <vector>

#include "platform/critical_section.h"

namespace vellum {
namespace {

// Slots are reused once released; handle h names slot h - 1.
struct THandleTable {
  platform::TCriticalSection lock;
  std::vector<const TExpToken*> trees;
  std::vector<std::uint32_t> freeSlots;
};

THandleTable& Table() {
  static THandleTable table;
  return table;
}

}  // namespace

std::uint32_t RegisterExpressionTree(const TExpToken* tree) {
  THandleTable& t = Table();
  platform::TCriticalSectionGuard guard(t.lock);
  if (!t.freeSlots.empty()) {
    std::uint32_t slot = t.freeSlots.back();
    t.freeSlots.pop_back();
    t.trees[slot] = tree;
    return slot + 1;
  }
  t.trees.push_back(tree);
  return static_cast<std::uint32_t>(t.trees.size());
}

const TExpToken* ExpressionTreeOf(std::uint32_t handle) {
  THandleTable& t = Table();
  platform::TCriticalSectionGuard guard(t.lock);
  if (handle == 0 || handle > t.trees.size()) return nullptr;
  return t.trees[handle - 1];
}

void ReleaseExpressionHandle(std::uint32_t handle) {
  THandleTable& t = Table();
  platform::TCriticalSectionGuard guard(t.lock);
  if (handle == 0 || handle > t.trees.size() || t.trees[handle - 1] == nullptr) return;
  t.trees[handle - 1] = nullptr;
  t.freeSlots.push_back(handle - 1);
}

}  // namespace vellum
