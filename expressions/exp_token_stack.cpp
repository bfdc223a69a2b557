#include "expressions/exp_token_stack.h"

#include "support/engine_errors.h"

namespace vellum {
namespace {

TExpTokenStack* pool = nullptr;

}  // namespace

TExpTokenStack::TExpTokenStack() { free_.SetCapacity(kInitialCapacity); }

TExpTokenStack::~TExpTokenStack() {
  while (free_.Count > 0) {
    auto* node = free_.At<TExpToken>(free_.Count - 1);
    free_.Delete(free_.Count - 1);
    delete node;
  }
  free_.Clear();
}

TExpToken* TExpTokenStack::Pop() {
  platform::TCriticalSectionGuard guard(lock_);
  if (free_.Count == 0) {
    auto* node = new TExpToken;
    ++created_;
    return node;
  }
  auto* node = free_.At<TExpToken>(free_.Count - 1);
  node->Clear();
  free_.Delete(free_.Count - 1);
  return node;
}

void TExpTokenStack::Push(TExpToken*& node) {
  if (!node) return;
  platform::TCriticalSectionGuard guard(lock_);
  try {
    free_.Add(node);
  } catch (...) {
    // The list could not grow: the node is freed instead of being lost.
    delete node;
    --created_;
  }
  node = nullptr;
}

std::int32_t TExpTokenStack::PooledCount() const {
  platform::TCriticalSectionGuard guard(lock_);
  return free_.Count;
}

std::int32_t TExpTokenStack::InUseCount() const {
  platform::TCriticalSectionGuard guard(lock_);
  return created_ - free_.Count;
}

TExpTokenStack* ExpTokenPool() { return pool; }

TExpToken* GetExpToken() {
  if (!pool) SignalEngineError(kErrNotInitialized, "", "", "", "");
  return pool->Pop();
}

void PutExpToken(TExpToken*& node) {
  if (!node) return;
  if (!pool) {
    delete node;
    node = nullptr;
    return;
  }
  pool->Push(node);
}

void CreateExpTokenPool() {
  if (!pool) pool = new TExpTokenStack;
}

void DestroyExpTokenPool() {
  delete pool;
  pool = nullptr;
}

}  // namespace vellum
