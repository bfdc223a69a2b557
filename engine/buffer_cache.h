#pragma once
// The buffer cache of a table file: the cached buffers in a list sorted by their key
// (a record number or a file offset) for binary search, and a most-recently-used chain
// through the buffers themselves. A buffer type gives CacheKey(), Modified(), InUse()
// and the two chain links older_ and newer_ (befriending TBufferCache).
//
// The list lies in the middle of a buffer of twice its capacity: a scan evicts low
// keys and adds high ones, so entries are taken off and put on near either end, and
// only the shorter side moves (one memmove); when a side runs out of room the entries
// are centred again, which happens once in about a capacity's worth of operations.
#include <algorithm>
// Beside each entry lies its key, so that a search reads one array of keys instead of
// every buffer on its way; a listed buffer's key never changes.
#include <cstdint>
#include <cstring>

#include "support/engine_heap.h"

namespace vellum {

template <class TBuffer>
class TBufferCache {
 public:
  TBufferCache() = default;
  TBufferCache(const TBufferCache&) = delete;
  TBufferCache& operator=(const TBufferCache&) = delete;
  ~TBufferCache() {
    EngineFree(buffer_);
    EngineFree(keys_);
  }

  template <class T = TBuffer>
  T* At(std::int32_t index) const {
    return static_cast<T*>(buffer_[start_ + index]);
  }

  void Insert(std::int32_t index, TBuffer* buffer) {
    if (Count == Capacity)  // as a TSystemList grows
      SetCapacity(Capacity <= 8 ? Capacity + 4 : Capacity <= 64 ? Capacity + 16 : Capacity + Capacity / 4);
    if (index < Count - index) {
      if (start_ == 0) Centre();
      Move(start_ - 1, start_, index);
      --start_;
    } else {
      if (start_ + Count == bufferSize_) Centre();
      Move(start_ + index + 1, start_ + index, Count - index);
    }
    buffer_[start_ + index] = buffer;
    keys_[start_ + index] = buffer->CacheKey();
    ++Count;
  }

  // Lists buffers not listed yet, given in ascending key order: from the highest down,
  // the entries above each one move once, by the number of buffers still to come.
  void InsertSorted(TBuffer* const* items, std::int32_t count) {
    if (count <= 0) return;
    if (count == 1) {
      std::int32_t position;
      Find(items[0]->CacheKey(), position);
      Insert(position, items[0]);
      return;
    }
    while (Capacity < Count + count)
      SetCapacity(Capacity <= 8 ? Capacity + 4 : Capacity <= 64 ? Capacity + 16 : Capacity + Capacity / 4);
    if (start_ + Count + count > bufferSize_) {
      std::int32_t start = (bufferSize_ - Count - count) / 2;
      Move(start, start_, Count);
      start_ = start;
    }
    std::int32_t end = Count;
    const std::int32_t* keys = keys_ + start_;
    for (std::int32_t next = count - 1; next >= 0; --next) {
      const std::int32_t key = items[next]->CacheKey();
      std::int32_t low = 0;
      std::int32_t high = end - 1;
      // A forward read adds keys above every listed one.
      if (high >= 0 && keys[high] < key) low = end;
      while (low <= high) {
        std::int32_t middle = low + (high - low) / 2;
        if (keys[middle] < key) {
          low = middle + 1;
        } else {
          high = middle - 1;
        }
      }
      Move(start_ + low + next + 1, start_ + low, end - low);
      buffer_[start_ + low + next] = items[next];
      keys_[start_ + low + next] = key;
      end = low;
    }
    Count += count;
  }

  // The buffer listed at index from, whose key has just changed, moves to the place of
  // its new key; position is where that key would be inserted with the buffer still
  // listed at from. Either the entries between the two places move, or, when that is
  // more, a deletion and an insertion each move the shorter side of the list (a scan
  // takes the lowest buffer for a key past the highest).
  void Relist(std::int32_t from, std::int32_t position) {
    void* buffer = buffer_[start_ + from];
    const std::int32_t between = from < position ? position - 1 - from : from - position;
    const std::int32_t sides =
        std::min(from, Count - 1 - from) + std::min(position, Count - position);
    if (sides < between) {
      Delete(from);
      Insert(from < position ? position - 1 : position, static_cast<TBuffer*>(buffer));
      return;
    }
    std::int32_t to = position;
    if (from < position) {
      to = position - 1;
      Move(start_ + from, start_ + from + 1, to - from);
    } else {
      Move(start_ + to + 1, start_ + to, from - to);
    }
    buffer_[start_ + to] = buffer;
    keys_[start_ + to] = static_cast<TBuffer*>(buffer)->CacheKey();
  }

  void Delete(std::int32_t index) {
    if (index < Count - 1 - index) {
      Move(start_ + 1, start_, index);
      ++start_;
    } else {
      Move(start_ + index, start_ + index + 1, Count - 1 - index);
    }
    --Count;
  }

  // Never below Count; the entries keep their order. The list has room for twice the
  // capacity. A capacity that grows in small steps (the cache of a transaction, which
  // keeps every change) finds that room made already most of the time, as the room
  // grows by half at least; it is given back when the capacity falls to a quarter.
  void SetCapacity(std::int32_t n) {
    if (n < Count) n = Count;
    if (n == Capacity) return;
    std::int32_t size = 2 * n + 2;
    if (size <= bufferSize_ && size > bufferSize_ / 4) {
      Capacity = n;
      return;
    }
    if (size > bufferSize_) size = std::max(size, bufferSize_ + bufferSize_ / 2);
    void** grown = static_cast<void**>(EngineAlloc(size * static_cast<std::int32_t>(sizeof(void*))));
    auto* grownKeys = static_cast<std::int32_t*>(EngineAlloc(size * static_cast<std::int32_t>(sizeof(std::int32_t))));
    std::int32_t start = (size - Count) / 2;
    if (Count > 0) {
      std::memcpy(grown + start, buffer_ + start_, sizeof(void*) * static_cast<std::size_t>(Count));
      std::memcpy(grownKeys + start, keys_ + start_, sizeof(std::int32_t) * static_cast<std::size_t>(Count));
    }
    EngineFree(buffer_);
    EngineFree(keys_);
    buffer_ = grown;
    keys_ = grownKeys;
    bufferSize_ = size;
    start_ = start;
    Capacity = n;
  }

  // Forgets the entries (the buffers are the owner's); the capacity stays.
  void RemoveAll() {
    Count = 0;
    start_ = bufferSize_ / 2;
  }

  // The list index of the buffer with that key, or -1; position is where it stands or
  // would be inserted.
  // The place of the last search and its neighbours are looked at first: a scan asks
  // for the keys next to it.
  std::int32_t Find(std::int32_t key, std::int32_t& position) const {
    std::int32_t low = 0;
    std::int32_t high = Count - 1;
    const std::int32_t hint = hint_ < Count ? hint_ : Count - 1;
    const std::int32_t* keys = keys_ + start_;
    if (hint >= 0) {
      const std::int32_t at = keys[hint];
      if (at == key) {
        position = hint;
        return hint;
      }
      if (at < key) {
        low = hint + 1;
        if (low <= high && keys[low] >= key) high = low;
      } else {
        high = hint - 1;
        if (high >= 0 && keys[high] <= key) low = high;
      }
    }
    while (low <= high) {
      std::int32_t middle = low + (high - low) / 2;
      std::int32_t at = keys[middle];
      if (at == key) {
        position = middle;
        hint_ = middle;
        return middle;
      }
      if (at < key) {
        low = middle + 1;
      } else {
        high = middle - 1;
      }
    }
    position = low;
    hint_ = low;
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
    if (buffer == busy_) busy_ = buffer->older_;
    if (buffer == modifiedRun_) modifiedRun_ = buffer->older_;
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

  // The same for a cache inside a transaction, whose changed buffers stay until the
  // commit: the buffers from the tail that were modified or in use at the last look
  // are not walked again (a buffer freed among them is missed, and the cache grows
  // instead). ForgetBusy, after a write-back, makes the next look start at the tail.
  TBuffer* OldestFreeSkippingBusy() {
    TBuffer* victim = busy_ ? busy_->newer_ : Tail;
    while (victim && (victim->Modified() || victim->InUse())) {
      busy_ = victim;
      victim = victim->newer_;
    }
    return victim;
  }
  // The same answer as OldestFree for a cache whose changes stay until a write-back
  // (an exclusive table): the run of modified buffers at the tail that the last look
  // found is stepped over. A buffer of that run becomes clean only by a write-back, which
  // calls ForgetBusy, or after it was used again, which moved it out of the run.
  TBuffer* OldestFreePastModifiedRun() {
    TBuffer* victim = modifiedRun_ ? modifiedRun_->newer_ : Tail;
    bool run = true;
    while (victim && (victim->Modified() || victim->InUse())) {
      run = run && victim->Modified();
      if (run) modifiedRun_ = victim;
      victim = victim->newer_;
    }
    return victim;
  }

  void ForgetBusy() {
    busy_ = nullptr;
    modifiedRun_ = nullptr;
  }

  void ResetChain() {
    Head = nullptr;
    Tail = nullptr;
    busy_ = nullptr;
    modifiedRun_ = nullptr;
  }

  std::int32_t Count = 0;
  std::int32_t Capacity = 0;
  TBuffer* Head = nullptr;
  TBuffer* Tail = nullptr;

 private:
  void Centre() {
    std::int32_t start = (bufferSize_ - Count) / 2;
    Move(start, start_, Count);
    start_ = start;
  }

  // Moves count entries with their keys from one place of the buffer to another.
  void Move(std::int32_t to, std::int32_t from, std::int32_t count) {
    std::memmove(buffer_ + to, buffer_ + from, sizeof(void*) * static_cast<std::size_t>(count));
    std::memmove(keys_ + to, keys_ + from, sizeof(std::int32_t) * static_cast<std::size_t>(count));
  }

  void** buffer_ = nullptr;
  std::int32_t* keys_ = nullptr;
  std::int32_t bufferSize_ = 0;
  std::int32_t start_ = 0;
  // The newest of the buffers from the tail found modified or in use by the last look
  // of OldestFreeSkippingBusy.
  TBuffer* busy_ = nullptr;
  // The newest of the modified buffers next to the tail found by the last look of
  // OldestFreePastModifiedRun.
  TBuffer* modifiedRun_ = nullptr;
  // Where the last search ended; only a guess, checked against the keys.
  mutable std::int32_t hint_ = 0;
};

}  // namespace vellum
