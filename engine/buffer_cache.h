#pragma once
// The buffer cache of a table file: the cached buffers in a list sorted by their key
// (a record number or a file offset) for binary search, and a most-recently-used chain
// through the buffers themselves. A buffer type gives CacheKey(), Modified(), InUse()
// and the two chain links older_ and newer_ (befriending TBufferCache).
#include <cstdint>

#include "support/system_list.h"

namespace vellum {

template <class TBuffer>
class TBufferCache : public TSystemList {
 public:
  // The list index of the buffer with that key, or -1; position is where it stands or
  // would be inserted.
  std::int32_t Find(std::int32_t key, std::int32_t& position) const {
    std::int32_t low = 0;
    std::int32_t high = Count - 1;
    while (low <= high) {
      std::int32_t middle = low + (high - low) / 2;
      std::int32_t at = At<TBuffer>(middle)->CacheKey();
      if (at == key) {
        position = middle;
        return middle;
      }
      if (at < key) {
        low = middle + 1;
      } else {
        high = middle - 1;
      }
    }
    position = low;
    return -1;
  }

  // The buffer with that key, looking at the four most recently used ones first.
  TBuffer* LookUp(std::int32_t key) const {
    TBuffer* buffer = Head;
    for (int i = 0; i < 4 && buffer; ++i, buffer = buffer->older_)
      if (buffer->CacheKey() == key) return buffer;
    std::int32_t position;
    std::int32_t index = Find(key, position);
    return index >= 0 ? At<TBuffer>(index) : nullptr;
  }

  void Unlink(TBuffer* buffer) {
    if (buffer->newer_) {
      buffer->newer_->older_ = buffer->older_;
    } else if (Head == buffer) {
      Head = buffer->older_;
    }
    if (buffer->older_) {
      buffer->older_->newer_ = buffer->newer_;
    } else if (Tail == buffer) {
      Tail = buffer->newer_;
    }
    buffer->older_ = nullptr;
    buffer->newer_ = nullptr;
  }

  void PushFront(TBuffer* buffer) {
    buffer->newer_ = nullptr;
    buffer->older_ = Head;
    if (Head) Head->newer_ = buffer;
    Head = buffer;
    if (!Tail) Tail = buffer;
  }

  void MoveToFront(TBuffer* buffer) {
    if (Head == buffer) return;
    Unlink(buffer);
    PushFront(buffer);
  }

  // The least recently used buffer that is neither modified nor in use, or nullptr.
  TBuffer* OldestFree() const {
    TBuffer* victim = Tail;
    while (victim && (victim->Modified() || victim->InUse())) victim = victim->newer_;
    return victim;
  }

  void ResetChain() {
    Head = nullptr;
    Tail = nullptr;
  }

  TBuffer* Head = nullptr;
  TBuffer* Tail = nullptr;
};

}  // namespace vellum
