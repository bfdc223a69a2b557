/*
 * Recycles expression nodes through a list used as a stack: the last node returned is the first
 * handed out. The lock guards the list and created_, which counts the living nodes the pool made,
 * whether pooled or in use. The free functions forward to the one process-wide pool and define
 * what happens while there is none.
 */
#include "expressions/exp_token_stack.h"

#include "support/engine_errors.h"

namespace vellum {
namespace {

TExpTokenStack* pool = nullptr;

}  // namespace

TExpTokenStack::TExpTokenStack() { free_.SetCapacity(kInitialCapacity); }

TExpTokenStack::~TExpTokenStack() {
  while (free_.Count > 0) {
    // Taken from the end, so no remaining entries have to move.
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
  // Cleared while still listed: if Clear throws, the node stays in the pool and is not lost.
  node->Clear();
  free_.Delete(free_.Count - 1);
  return node;
}

TExpToken* TExpTokenStack::PopCopyOf(const TExpToken& source) {
  TExpToken* node = nullptr;
  {
    platform::TCriticalSectionGuard guard(lock_);
    if (free_.Count == 0) {
      node = new TExpToken;
      ++created_;
    } else {
      node = free_.At<TExpToken>(free_.Count - 1);
      free_.Delete(free_.Count - 1);
    }
  }
  // Cleared and copied outside the lock: the node belongs to the caller now.
  try {
    node->Renew(source);
  } catch (...) {
    // A failed copy returns the node to the pool before the error passes on; its half-copied state
    // does no harm, because nodes are cleared or renewed on leaving.
    Push(node);
    throw;
  }
  return node;
}

std::int32_t TExpTokenStack::TakeSpare(TExpToken** nodes, std::int32_t count) {
  platform::TCriticalSectionGuard guard(lock_);
  std::int32_t n = 0;
  while (n < count && free_.Count > 0) {
    // created_ is unchanged, so nodes taken here count as in use until they are pushed back.
    nodes[n++] = free_.At<TExpToken>(free_.Count - 1);
    free_.Delete(free_.Count - 1);
  }
  return n;
}

void TExpTokenStack::PushAll(TExpToken** nodes, std::int32_t count) {
  if (count <= 0) return;
  platform::TCriticalSectionGuard guard(lock_);
  for (std::int32_t i = 0; i < count; ++i) {
    try {
      free_.Add(nodes[i]);
    } catch (...) {
      // A node that cannot be listed is freed, and the loop goes on with the rest.
      delete nodes[i];
      --created_;
    }
    nodes[i] = nullptr;
  }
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
  // With 5 nodes made and 3 pooled, 2 are in use.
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

TExpToken* GetExpTokenCopy(const TExpToken& source) {
  if (!pool) SignalEngineError(kErrNotInitialized, "", "", "", "");
  return pool->PopCopyOf(source);
}

std::int32_t TakeSpareExpTokens(TExpToken** nodes, std::int32_t count) {
  return pool ? pool->TakeSpare(nodes, count) : 0;
}

void PutExpTokens(TExpToken** nodes, std::int32_t count) {
  if (!pool) {
    for (std::int32_t i = 0; i < count; ++i) PutExpToken(nodes[i]);
    return;
  }
  pool->PushAll(nodes, count);
}

void CreateExpTokenPool() {
  if (!pool) pool = new TExpTokenStack;
}

void DestroyExpTokenPool() {
  // Nodes still in use survive this and are freed when PutExpToken later finds no pool.
  delete pool;
  pool = nullptr;
}

}  // namespace vellum
