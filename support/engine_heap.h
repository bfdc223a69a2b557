#pragma once
// The engine heap: every engine buffer comes zero-filled from one allocator, and every
// 1020th reallocation or release compacts the process heap.
#include <cstddef>
#include <cstdint>

namespace vellum {

// A zero-filled block of at least size bytes; engine error 11016 when memory runs out.
void* EngineAlloc(std::int32_t size);
// Resizes or moves block; bytes added at the end are zero; 11016 when memory runs out,
// in which case block is still valid.
void* EngineRealloc(void* block, std::int32_t size);
// Releases block and sets the variable to nullptr; a nullptr variable is left alone.
void EngineFreeBlock(void*& block);

template <class T>
void EngineFree(T*& block) {
  void* raw = const_cast<void*>(static_cast<const void*>(block));
  EngineFreeBlock(raw);
  block = nullptr;
}

// Grow-only buffer: newSize is rounded up to a multiple of blockSize and the buffer is
// enlarged to it when capacity is smaller; newSize < 1 releases the buffer.
void ResizeBufferBlock(std::int32_t newSize, std::int32_t blockSize, void*& buffer, std::int32_t& capacity);

template <class T>
void ResizeBuffer(std::int32_t newSize, std::int32_t blockSize, T*& buffer, std::int32_t& capacity) {
  void* raw = buffer;
  ResizeBufferBlock(newSize, blockSize, raw, capacity);
  buffer = static_cast<T*>(raw);
}

// How many counted calls have happened since the last compaction (for tests).
std::uint32_t EngineHeapCompactionCounter();
void ResetEngineHeap();

// Objects that live on the engine heap derive from this: their instance memory comes
// from EngineAlloc (zero-filled) and goes back through EngineFree.
struct TEngineHeapObject {
  static void* operator new(std::size_t size);
  static void operator delete(void* block);
};

}  // namespace vellum
