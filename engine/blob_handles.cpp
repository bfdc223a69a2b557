/*
 * Maps positive integer handles to BLOB buffers through a vector of slots guarded by one lock.
 * Registering takes a slot from the free list before it grows the vector. Unregistering raises the
 * slot's generation and puts the slot at the head of that list, so the slot freed last is reused
 * first. A lookup splits the handle and accepts it only when slot and generation both match. The
 * buffers themselves are not owned or deleted here.
 */
#include "engine/blob_handles.h"

#include <vector>

#include "platform/critical_section.h"
#include "support/engine_errors.h"

namespace vellum {
namespace {

// handle = generation << 20 | (slot + 1); the generation keeps bit 31 clear.
constexpr std::int32_t kSlotBits = 20;
constexpr std::uint32_t kSlotMask = (1u << kSlotBits) - 1;
// Eleven bits above the 20 slot bits leave the sign bit clear: slot 0 in generation 1 gives
// 1048577.
constexpr std::uint32_t kGenerationMask = 0x7FF;

struct TSlot {
  TBlobBuffer* Buffer = nullptr;
  std::uint32_t Generation = 0;
  std::int32_t NextFree = -1;
};

class TBlobHandleTable {
 public:
  std::int32_t Register(TBlobBuffer* buffer, std::string_view tableName) {
    platform::TCriticalSectionGuard guard(lock_);
    std::int32_t slot = freeHead_;
    if (slot >= 0) {
      freeHead_ = slots_[slot].NextFree;
    } else {
      // The last slot allowed is 1048574, whose slot + 1 is 0xFFFFF and just fits below the
      // generation bits.
      if (static_cast<std::int32_t>(slots_.size()) >= kMaxBlobHandles)
        SignalEngineError(kErrTooManyBlobs, tableName, "", "", "");
      slot = static_cast<std::int32_t>(slots_.size());
      slots_.emplace_back();
    }
    TSlot& entry = slots_[slot];
    entry.Buffer = buffer;
    entry.NextFree = -1;
    ++used_;
    return static_cast<std::int32_t>((entry.Generation << kSlotBits) | static_cast<std::uint32_t>(slot + 1));
  }

  void Unregister(std::int32_t handle) {
    platform::TCriticalSectionGuard guard(lock_);
    TSlot* entry = Lookup(handle);
    if (!entry) return;
    entry->Buffer = nullptr;
    entry->Generation = (entry->Generation + 1) & kGenerationMask;
    std::int32_t slot = static_cast<std::int32_t>((static_cast<std::uint32_t>(handle) & kSlotMask) - 1);
    entry->NextFree = freeHead_;
    freeHead_ = slot;
    --used_;
  }

  TBlobBuffer* Find(std::int32_t handle) {
    platform::TCriticalSectionGuard guard(lock_);
    TSlot* entry = Lookup(handle);
    return entry ? entry->Buffer : nullptr;
  }

  std::int32_t Count() {
    platform::TCriticalSectionGuard guard(lock_);
    return used_;
  }

 private:
  // The caller must hold lock_ and keep it while using the result, since growing slots_ may move
  // the entries.
  TSlot* Lookup(std::int32_t handle) {
    if (handle <= 0) return nullptr;
    const std::uint32_t value = static_cast<std::uint32_t>(handle);
    const std::uint32_t slot = value & kSlotMask;
    if (slot == 0 || slot > slots_.size()) return nullptr;
    TSlot& entry = slots_[slot - 1];
    // A freed slot already carries its next generation, so the buffer test is what rejects a
    // handle not yet given out.
    if (!entry.Buffer || entry.Generation != (value >> kSlotBits)) return nullptr;
    return &entry;
  }

  platform::TCriticalSection lock_;
  std::vector<TSlot> slots_;
  std::int32_t freeHead_ = -1;
  std::int32_t used_ = 0;
};

TBlobHandleTable* table = nullptr;

}  // namespace

void CreateBlobHandleTable() {
  if (!table) table = new TBlobHandleTable();
}

void DestroyBlobHandleTable() {
  delete table;
  table = nullptr;
}

std::int32_t RegisterBlobHandle(TBlobBuffer* buffer, std::string_view tableName) {
  if (!table) SignalEngineError(kErrNotInitialized, "", "", "", "");
  return table->Register(buffer, tableName);
}
void UnregisterBlobHandle(std::int32_t handle) {
  if (table) table->Unregister(handle);
}
TBlobBuffer* FindBlobHandle(std::int32_t handle) { return table ? table->Find(handle) : nullptr; }
std::int32_t BlobHandleCount() { return table ? table->Count() : 0; }

}  // namespace vellum
