#pragma once
// The process heap: zero-filled blocks whose grown tail is zeroed on reallocation.
// Each block carries a small header with its size so that reallocation knows how
// many bytes are new.
#include <cstddef>

namespace platform {

// A zero-filled block of size bytes, or nullptr when the heap is exhausted.
void* HeapAllocZero(std::size_t size);
// Resizes block (nullptr allocates); bytes added at the end are zero. nullptr on
// failure, in which case the old block is untouched.
void* HeapReallocZero(void* block, std::size_t size);
void HeapFree(void* block);
// The usable size of a block from this heap (0 for nullptr).
std::size_t HeapBlockSize(const void* block);

// Compaction gives unused memory back to the system. The hook is replaceable so that
// tests can count compactions; the default returns free memory at most once a second,
// so that frequent calls stay cheap.
using HeapCompactHook = void (*)();
void HeapCompact();
HeapCompactHook SetHeapCompactHook(HeapCompactHook hook);

}  // namespace platform
