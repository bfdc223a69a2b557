/*
 * Puts a header with the size in front of every block taken from the C allocator, so that a resize
 * can tell which tail bytes are new. Callers hold the address just past the header, and resizing,
 * freeing and size queries step back from it, so they accept only pointers this heap handed out.
 * Compaction goes through an atomic hook that can be swapped at run time.
 */
#include "platform/heap.h"

#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

// The header keeps the block's size and the alignment of what follows it.
struct alignas(std::max_align_t) BlockHeader {
  // The size asked for, without the header.
  std::size_t size;
};

BlockHeader* HeaderOf(const void* block) {
  return reinterpret_cast<BlockHeader*>(const_cast<char*>(static_cast<const char*>(block)) -
                                        sizeof(BlockHeader));
}

void DefaultCompact() {
  using Clock = std::chrono::steady_clock;
  static std::atomic<Clock::rep> last{0};
  Clock::rep now = Clock::now().time_since_epoch().count();
  Clock::rep before = last.load(std::memory_order_relaxed);
  // Zero means that no compaction has run yet, so the first call is not held back.
  if (before != 0 && now - before < std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)).count())
    return;
  last.store(now, std::memory_order_relaxed);
  malloc_trim(0);
}

std::atomic<HeapCompactHook> compactHook{&DefaultCompact};

}  // namespace

void* HeapAllocZero(std::size_t size) {
  void* raw = std::calloc(1, sizeof(BlockHeader) + size);
  if (!raw) return nullptr;
  auto* header = static_cast<BlockHeader*>(raw);
  header->size = size;
  return header + 1;
}

void* HeapReallocZero(void* block, std::size_t size) {
  if (!block) return HeapAllocZero(size);
  BlockHeader* header = HeaderOf(block);
  std::size_t old = header->size;
  void* raw = std::realloc(header, sizeof(BlockHeader) + size);
  if (!raw) return nullptr;
  header = static_cast<BlockHeader*>(raw);
  header->size = size;
  // Growing from 16 to 40 bytes clears 24 bytes from offset 16; shrinking clears none.
  if (size > old) std::memset(reinterpret_cast<char*>(header + 1) + old, 0, size - old);
  return header + 1;
}

void HeapFree(void* block) {
  if (block) std::free(HeaderOf(block));
}

std::size_t HeapBlockSize(const void* block) { return block ? HeaderOf(block)->size : 0; }

void HeapCompact() { compactHook.load()(); }

HeapCompactHook SetHeapCompactHook(HeapCompactHook hook) {
  // Returns the previous hook so that a caller can restore it.
  return compactHook.exchange(hook ? hook : &DefaultCompact);
}

}  // namespace platform
