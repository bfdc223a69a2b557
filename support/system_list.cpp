/*
 * Keeps untyped pointers in one engine-heap array, of which the first Count slots are in use and
 * Capacity are allocated. Add and Insert call Grow when the two meet, and allocation goes through
 * SetCapacity. The list doesn't own what its items point to, and indexes are not checked.
 */
#include "support/system_list.h"

#include <cstring>

namespace vellum {

// Quicksort in place; equal items may change order. The left part is sorted by recursion, the
// right by looping with l = i. For 3, 1, 2 the pivot is 1: the first pass swaps 3 and 1, the
// second sorts 3, 2.
void SortPointers(void** items, std::int32_t l, std::int32_t r, TSystemListCompare compare) {
  std::int32_t i;
  do {
    void* pivot = items[(l + r) >> 1];
    i = l;
    std::int32_t j = r;
    do {
      while (compare(items[i], pivot) < 0) ++i;
      while (compare(items[j], pivot) > 0) --j;
      if (i <= j) {
        void* swap = items[i];
        items[i] = items[j];
        items[j] = swap;
        ++i;
        --j;
      }
    } while (i <= j);
    if (l < j) SortPointers(items, l, j, compare);
    l = i;
  } while (i < r);
}

TSystemList::~TSystemList() { Clear(); }

void TSystemList::Grow() {
  // From empty the capacity runs 4, 8, 12, 28, 44, 60, 76, 95.
  std::int32_t delta = Capacity <= 8 ? 4 : Capacity <= 64 ? 16 : Capacity / 4;
  SetCapacity(Capacity + delta);
}

std::int32_t TSystemList::Add(void* item) {
  if (Count == Capacity) Grow();
  items_[Count] = item;
  return Count++;
}

void TSystemList::Insert(std::int32_t index, void* item) {
  if (Count == Capacity) Grow();
  if (index < Count) std::memmove(items_ + index + 1, items_ + index, sizeof(void*) * (Count - index));
  items_[index] = item;
  ++Count;
}

void TSystemList::Delete(std::int32_t index) {
  --Count;
  if (index < Count) std::memmove(items_ + index, items_ + index + 1, sizeof(void*) * (Count - index));
}

std::int32_t TSystemList::IndexOf(const void* item) const {
  for (std::int32_t i = 0; i < Count; ++i)
    if (items_[i] == item) return i;
  return -1;
}

void TSystemList::Exchange(std::int32_t i, std::int32_t j) {
  void* swap = items_[i];
  items_[i] = items_[j];
  items_[j] = swap;
}

// Count is left alone, so it must be lowered first when n is smaller, as Clear does.
void TSystemList::SetCapacity(std::int32_t n) {
  if (n == Capacity) return;
  if (n == 0) {
    EngineFree(items_);
  } else if (!items_) {
    items_ = static_cast<void**>(EngineAlloc(n * static_cast<std::int32_t>(sizeof(void*))));
  } else {
    items_ = static_cast<void**>(EngineRealloc(items_, n * static_cast<std::int32_t>(sizeof(void*))));
  }
  Capacity = n;
}

void TSystemList::SetCount(std::int32_t n) {
  if (n > Capacity) SetCapacity(n);
  // Slots that join the list read as nullptr, not as leftovers of deleted items.
  if (n > Count) std::memset(items_ + Count, 0, sizeof(void*) * (n - Count));
  Count = n;
}

void TSystemList::Clear() {
  SetCount(0);
  SetCapacity(0);
}

void TSystemList::Assign(const TSystemList& other) {
  if (Capacity < other.Capacity) SetCapacity(other.Capacity);
  // Just the pointers are copied, so both lists then refer to the same objects.
  if (other.Capacity > 0) std::memcpy(items_, other.items_, sizeof(void*) * other.Capacity);
  Count = other.Count;
}

void TSystemList::Sort(TSystemListCompare compare) {
  // An empty list must not get through: with r at -1 the pivot would be read from items[-1].
  if (items_ && Count > 0) SortPointers(items_, 0, Count - 1, compare);
}

}  // namespace vellum
