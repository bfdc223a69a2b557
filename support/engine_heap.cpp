/*
 * Wraps the platform heap so that a failed request for memory surfaces as engine error 11016.
 * Reallocations and releases advance one shared counter that triggers compaction; plain
 * allocations do not. The resize function builds on these calls and updates the owner's pointer
 * and capacity only after the memory was obtained.
 */
#include "support/engine_heap.h"

#include "platform/heap.h"
#include "support/engine_errors.h"

namespace vellum {
namespace {

constexpr std::uint32_t kCompactionInterval = 1020;

// Updated without a lock: the engine runs on one thread, and an occasional lost count
// only moves a compaction.
std::uint32_t compactionCounter = 0;

void CountCompaction() {
  if (++compactionCounter >= kCompactionInterval) {
    compactionCounter = 0;
    platform::HeapCompact();
  }
}

}  // namespace

void* EngineAlloc(std::int32_t size) {
  void* block = platform::HeapAllocZero(size > 0 ? static_cast<std::size_t>(size) : 0);
  if (!block && size > 0) SignalEngineError(kErrNoMemory, "", "", "", "");
  return block;
}

void* EngineRealloc(void* block, std::int32_t size) {
  void* result = platform::HeapReallocZero(block, size > 0 ? static_cast<std::size_t>(size) : 0);
  CountCompaction();
  if (!result) {
    if (size > 0) SignalEngineError(kErrNoMemory, "", "", "", "");
    return block;
  }
  return result;
}

// A nullptr returns before the counter, so only real releases count toward a compaction.
void EngineFreeBlock(void*& block) {
  if (!block) return;
  platform::HeapFree(block);
  block = nullptr;
  CountCompaction();
}

void ResizeBufferBlock(std::int32_t newSize, std::int32_t blockSize, void*& buffer, std::int32_t& capacity) {
  if (newSize < 1) {
    if (capacity >= 1) {
      EngineFreeBlock(buffer);
      buffer = nullptr;
      capacity = 0;
    }
    return;
  }
  // Rounded in 64 bits so that a size near the 32-bit limit cannot overflow before the check
  // below. With blocks of 64, a size of 100 becomes 128 and 128 stays 128.
  std::int64_t rounded = newSize;
  if (blockSize > 0 && rounded % blockSize != 0) rounded += blockSize - rounded % blockSize;
  if (rounded > INT32_MAX) SignalEngineError(kErrNoMemory, "", "", "", "");
  if (capacity >= rounded) return;
  // Capacity 0 stands for no buffer yet, so capacity must always travel with its pointer.
  void* grown = capacity == 0 ? EngineAlloc(static_cast<std::int32_t>(rounded))
                              : EngineRealloc(buffer, static_cast<std::int32_t>(rounded));
  buffer = grown;
  capacity = static_cast<std::int32_t>(rounded);
}

std::uint32_t EngineHeapCompactionCounter() { return compactionCounter; }
void ResetEngineHeap() { compactionCounter = 0; }

// Checked before the narrowing to a signed 32-bit size, which could otherwise turn negative.
void* TEngineHeapObject::operator new(std::size_t size) {
  if (size > static_cast<std::size_t>(INT32_MAX)) SignalEngineError(kErrNoMemory, "", "", "", "");
  return EngineAlloc(static_cast<std::int32_t>(size));
}

void TEngineHeapObject::operator delete(void* block) { EngineFreeBlock(block); }

}  // namespace vellum
