#pragma once
// TBufferPool: the free buffers of one table file (records, index pages, BLOB blocks).
// Buffers cycle between the file's caches and the pool and are freed only with it; a
// popped buffer is the most recently pushed one, made ready for a new use by its own
// ReadyForReuse, and a pushed one leaves the cache chain by its own LeaveChain.
#include <cstdint>

#include "support/engine_heap.h"
#include "support/system_list.h"

namespace vellum {

template <class TBuffer, class TOwner>
class TBufferPool : public TEngineHeapObject {
 public:
  TBufferPool(TOwner* owner, std::int32_t firstCapacity) : owner_(owner) { list_.SetCapacity(firstCapacity); }
  ~TBufferPool() { FreeAll(); }
  TBufferPool(const TBufferPool&) = delete;
  TBufferPool& operator=(const TBufferPool&) = delete;

  // The last pooled buffer, ready for a new use, or a new one.
  TBuffer* Pop() {
    if (list_.Count == 0) return new TBuffer(owner_);
    TBuffer* buffer = list_.template At<TBuffer>(list_.Count - 1);
    list_.Delete(list_.Count - 1);
    buffer->ReadyForReuse();
    return buffer;
  }
  // Pools the buffer and clears the reference; nullptr does nothing.
  void Push(TBuffer*& buffer) {
    if (!buffer) return;
    buffer->LeaveChain();
    list_.Add(buffer);
    buffer = nullptr;
  }
  // Frees every pooled buffer; the capacity stays.
  void FreeAll() {
    for (std::int32_t i = 0; i < list_.Count; ++i) delete list_.template At<TBuffer>(i);
    list_.SetCount(0);
  }
  std::int32_t Count() const { return list_.Count; }

 private:
  TOwner* owner_;
  TSystemList list_;
};

}  // namespace vellum
