#pragma once
// What the data file and the BLOB file share in handling their buffer caches: the
// change counter step, the window of a read in progress, the ending of the cache and
// its trimming to a limit.
#include <algorithm>
#include <cstdint>

#include "engine/buffer_cache.h"
#include "support/engine_heap.h"
#include "support/file_handler.h"
#include "support/system_list.h"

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

// Writes the listed buffers back (in file order), each run of neighbours in the file
// with one write of the file's write buffer. The file gives what differs: a buffer's
// place in the file (RunPosition), its stored bytes (StoreForRun) and the code of a run
// that would pass 2 GB (kRunCorrupt). A run that fails stays modified, for a later
// write-back; each run written is flushed when the session forces it and marks the
// table modified.
template <class TBuffer, class TFile>
void WriteRuns(TFile& file, TSystemList& list, std::int64_t unit) {
  std::int32_t first = 0;
  for (std::int32_t end = 1; end <= list.Count; ++end) {
    if (end < list.Count && file.RunPosition(list.template At<TBuffer>(end)) ==
                                file.RunPosition(list.template At<TBuffer>(end - 1)) + unit)
      continue;
    const std::int32_t count = end - first;
    const std::int64_t length = count * unit;
    const std::int64_t position = file.RunPosition(list.template At<TBuffer>(first));
    if (position + length > INT32_MAX) file.Corrupt(TFile::kRunCorrupt);
    ResizeBuffer(static_cast<std::int32_t>(length), TFile::kBufferStep, file.writeBuffer_, file.writeCapacity_);
    for (std::int32_t i = 0; i < count; ++i)
      file.StoreForRun(list.template At<TBuffer>(first + i), file.writeBuffer_ + i * unit);
    try {
      TFileAccessGuard access(file);
      file.Seek(static_cast<std::int32_t>(position), kSeekFromStart);
      file.Write(file.writeBuffer_, static_cast<std::int32_t>(length));
    } catch (...) {
      // Not written: the buffers stay modified for a later write-back.
      for (std::int32_t i = first; i < end; ++i) list.template At<TBuffer>(i)->SetModified(true);
      throw;
    }
    file.FlushIfForced();
    file.table_->MarkModified();
    first = end;
  }
}

}  // namespace vellum::cached_file
