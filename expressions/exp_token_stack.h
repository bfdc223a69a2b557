#pragma once
// The process-wide pool of expression nodes: nodes are recycled, never freed, while
// the engine runs.
#include <cstdint>

#include "expressions/exp_token.h"
#include "platform/critical_section.h"
#include "support/engine_heap.h"
#include "support/system_list.h"

namespace vellum {

class TExpTokenStack : public TEngineHeapObject {
 public:
  static constexpr std::int32_t kInitialCapacity = 1024;

  TExpTokenStack();
  // Frees every pooled node, last entry first.
  ~TExpTokenStack();
  TExpTokenStack(const TExpTokenStack&) = delete;
  TExpTokenStack& operator=(const TExpTokenStack&) = delete;

  // The most recently returned node, cleared, or a new node when none is pooled.
  TExpToken* Pop();
  // A node as Pop and then Assign(source) would give it.
  TExpToken* PopCopyOf(const TExpToken& source);
  // Returns the node (nil does nothing) and sets the variable to nil. Nodes are
  // cleared when they leave the pool, not when they enter it.
  void Push(TExpToken*& node);
  // Takes up to count pooled nodes, uncleared, under one lock and gives how many; none
  // is made. Each must be renewed (TExpToken::Renew) before use.
  std::int32_t TakeSpare(TExpToken** nodes, std::int32_t count);
  // Returns count nodes under one lock; each entry becomes nil.
  void PushAll(TExpToken** nodes, std::int32_t count);

  std::int32_t PooledCount() const;
  // Nodes that the pool made and that are not back in it.
  std::int32_t InUseCount() const;

 private:
  mutable platform::TCriticalSection lock_;
  TSystemList free_;
  std::int32_t created_ = 0;
};

// The pool of the running engine; nullptr before the support library starts and after
// it stops.
TExpTokenStack* ExpTokenPool();

// A cleared node from the pool; engine error 10758 when the engine is not started.
TExpToken* GetExpToken();
// The node back to the pool; the variable becomes nil; nil does nothing. Without a
// pool (after the engine stopped) the node is freed.
void PutExpToken(TExpToken*& node);
// GetExpToken and then Assign(source), in one step.
TExpToken* GetExpTokenCopy(const TExpToken& source);
// Up to count pooled nodes, uncleared, for a caller that renews each before use;
// 0 without a pool.
std::int32_t TakeSpareExpTokens(TExpToken** nodes, std::int32_t count);
// PutExpToken for each of count nodes, under one lock.
void PutExpTokens(TExpToken** nodes, std::int32_t count);

// The pool's create and destroy routines, which the support library's start and stop
// call in their place in the order of the services.
void CreateExpTokenPool();
void DestroyExpTokenPool();

}  // namespace vellum
