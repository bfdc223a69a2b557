/*
 * Keeps one locked table that turns 32-bit handles into pointers to BLOB data. Registering reuses
 * the slot freed last or appends one, and lookup and release both resolve the handle through
 * SlotOf. Release advances the slot's generation before listing it as free, so the old handle no
 * longer matches.
 */
#include "sql/parameter_blobs.h"

#include <vector>

#include "platform/critical_section.h"

namespace vellum {
namespace {

// The low 20 bits name the slot (slot + 1), the high 12 bits its generation.
constexpr std::uint32_t kSlotBits = 20;
constexpr std::uint32_t kSlotMask = (1u << kSlotBits) - 1;

struct TSlot {
  const void* Data = nullptr;
  std::uint32_t Generation = 0;
  bool Used = false;
};

struct TBlobTable {
  platform::TCriticalSection lock;
  std::vector<TSlot> slots;
  std::vector<std::uint32_t> freeSlots;
};

TBlobTable& Table() {
  static TBlobTable table;
  return table;
}

// The caller must hold the lock for as long as it uses the result, because a registration may move
// the slots.
TSlot* SlotOf(TBlobTable& t, std::uint32_t handle) {
  std::uint32_t slot = handle & kSlotMask;
  if (slot == 0 || slot > t.slots.size()) return nullptr;
  TSlot& s = t.slots[slot - 1];
  return s.Used && s.Generation == handle >> kSlotBits ? &s : nullptr;
}

}  // namespace

std::uint32_t RegisterParameterBlob(const void* data) {
  TBlobTable& t = Table();
  platform::TCriticalSectionGuard guard(t.lock);
  std::uint32_t slot;
  if (!t.freeSlots.empty()) {
    slot = t.freeSlots.back();
    t.freeSlots.pop_back();
  } else {
    // With all 1048575 slot numbers in use the result is 0, which names no slot.
    if (t.slots.size() >= kSlotMask) return 0;
    t.slots.emplace_back();
    slot = static_cast<std::uint32_t>(t.slots.size());
  }
  TSlot& s = t.slots[slot - 1];
  s.Data = data;
  s.Used = true;
  // Slot 3 in generation 2 gives 0x200003.
  return s.Generation << kSlotBits | slot;
}

const void* ParameterBlobData(std::uint32_t handle) {
  TBlobTable& t = Table();
  platform::TCriticalSectionGuard guard(t.lock);
  TSlot* s = SlotOf(t, handle);
  return s ? s->Data : nullptr;
}

void ReleaseParameterBlob(std::uint32_t handle) {
  TBlobTable& t = Table();
  platform::TCriticalSectionGuard guard(t.lock);
  TSlot* s = SlotOf(t, handle);
  if (!s) return;
  s->Used = false;
  s->Data = nullptr;
  // Kept to 12 bits to stay comparable with the handle's high part: 4095 is followed by 0.
  s->Generation = (s->Generation + 1) & (0xFFFu);
  t.freeSlots.push_back(handle & kSlotMask);
}

}  // namespace vellum
