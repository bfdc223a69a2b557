#pragma once
// The engine's growable array of untyped pointers, with its own quicksort.
#include <cstdint>

#include "support/engine_heap.h"

namespace vellum {

using TSystemListCompare = std::int32_t (*)(void* item1, void* item2);

// Sorts items[l..r] in place (quicksort around the middle item's value; not stable).
void SortPointers(void** items, std::int32_t l, std::int32_t r, TSystemListCompare compare);

// None of the operations checks its index: an index outside 0..Count-1 is the caller's
// error. The entries are not owned.
class TSystemList : public TEngineHeapObject {
 public:
  TSystemList() = default;
  TSystemList(const TSystemList&) = delete;
  TSystemList& operator=(const TSystemList&) = delete;
  virtual ~TSystemList();

  std::int32_t Add(void* item);
  void Insert(std::int32_t index, void* item);
  void Delete(std::int32_t index);
  void* Get(std::int32_t index) const { return items_[index]; }
  void Put(std::int32_t index, void* item) { items_[index] = item; }
  void* First() const { return items_[0]; }
  void* Last() const { return items_[Count - 1]; }
  std::int32_t IndexOf(const void* item) const;
  void Exchange(std::int32_t i, std::int32_t j);
  void SetCapacity(std::int32_t n);
  void SetCount(std::int32_t n);
  void Clear();
  void Assign(const TSystemList& other);
  void Sort(TSystemListCompare compare);

  void** List() const { return items_; }

  // Typed access for owners that keep one kind of object.
  template <class T>
  T* At(std::int32_t index) const {
    return static_cast<T*>(items_[index]);
  }

  std::int32_t Count = 0;
  std::int32_t Capacity = 0;

 protected:
  virtual void Grow();

 private:
  void** items_ = nullptr;
};

}  // namespace vellum
