#pragma once
// What the data file and the BLOB file share in handling their buffer caches: the
// change counter step, the window of a read in progress, the ending of the cache and
// its trimming to a limit.
#include <algorithm>
#include <cstdint>

#include "engine/buffer_cache.h"

namespace vellum::cached_file {

// The change counter after one more change; it wraps around past INT32_MAX.
inline std::int32_t RaisedCounter(std::int32_t counter) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(counter) + 1u);
}

// The file range being read into the cache, which a write-back must leave alone; reset
// when the read ends, also on an exception.
struct TRunWindow {
  std::int64_t& position;
  std::int64_t& length;
  TRunWindow(std::int64_t& p, std::int64_t& l, std::int64_t start, std::int64_t count) : position(p), length(l) {
    position = start;
    length = count;
  }
  ~TRunWindow() {
    position = 0;
    length = 0;
  }
  TRunWindow(const TRunWindow&) = delete;
  TRunWindow& operator=(const TRunWindow&) = delete;
};

// Gives every cached buffer back to the pool, written or not.
template <class TBuffer, class TPool>
void DropAll(TBufferCache<TBuffer>& cache, TPool& pool) {
  for (std::int32_t i = 0; i < cache.Count; ++i) {
    TBuffer* buffer = cache.template At<TBuffer>(i);
    pool.Push(buffer);
  }
  cache.RemoveAll();
  cache.ResetChain();
}

// Pools buffers from the highest key down until at most limit stay; a buffer that is
// modified or in use stays. The capacity follows.
template <class TBuffer, class TPool>
void TrimTo(TBufferCache<TBuffer>& cache, TPool& pool, std::int32_t limit) {
  for (std::int32_t i = cache.Count - 1; i >= 0 && cache.Count > limit; --i) {
    TBuffer* buffer = cache.template At<TBuffer>(i);
    if (buffer->Modified() || buffer->InUse()) continue;
    cache.Delete(i);
    cache.Unlink(buffer);
    pool.Push(buffer);
  }
  cache.SetCapacity(std::max(limit, cache.Count));
}

}  // namespace vellum::cached_file
