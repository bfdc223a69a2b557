#pragma once
// The class library's list: an ordered, growable list of items (usually pointers) with
// index checks that raise EListError "List index out of bounds (<index>)".
#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "classlib/core/errors.h"

namespace classlib {

template <class T>
class TList {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  int Capacity() const { return static_cast<int>(items_.capacity()); }
  void SetCapacity(int capacity) {
    if (capacity < Count()) RaiseListError("List capacity out of bounds (", capacity);
    items_.reserve(static_cast<std::size_t>(capacity));
  }

  const T& Items(int index) const { return items_[Checked(index)]; }
  void SetItem(int index, const T& item) { items_[Checked(index)] = item; }
  const T& First() const { return Items(0); }
  const T& Last() const { return Items(Count() - 1); }

  // Appends and gives the new item's index.
  int Add(const T& item) {
    items_.push_back(item);
    return Count() - 1;
  }
  void Insert(int index, const T& item) {
    if (index < 0 || index > Count()) RaiseListIndexError(index);
    items_.insert(items_.begin() + index, item);
  }
  void Delete(int index) { items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(Checked(index))); }
  // Removes the first equal item; its former index, or -1.
  int Remove(const T& item) {
    int index = IndexOf(item);
    if (index >= 0) Delete(index);
    return index;
  }
  // Removes the first equal item and gives it, or a value-initialised item.
  T Extract(const T& item) {
    int index = IndexOf(item);
    if (index < 0) return T{};
    T found = items_[static_cast<std::size_t>(index)];
    Delete(index);
    return found;
  }
  int IndexOf(const T& item) const {
    auto it = std::find(items_.begin(), items_.end(), item);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
  }
  void Exchange(int index1, int index2) { std::swap(items_[Checked(index1)], items_[Checked(index2)]); }
  void Move(int currentIndex, int newIndex) {
    if (currentIndex == newIndex) return;
    T item = items_[Checked(currentIndex)];
    Checked(newIndex);
    items_.erase(items_.begin() + currentIndex);
    items_.insert(items_.begin() + newIndex, item);
  }
  void Clear() { items_.clear(); }
  // Removes the null (value-initialised) items.
  void Pack() { items_.erase(std::remove(items_.begin(), items_.end(), T{}), items_.end()); }
  // Sorts with compare (negative, 0 or positive as the first item lies before, at or
  // after the second); the order of equal items is kept.
  void Sort(const std::function<int(const T&, const T&)>& compare) {
    std::stable_sort(items_.begin(), items_.end(), [&](const T& a, const T& b) { return compare(a, b) < 0; });
  }

  typename std::vector<T>::const_iterator begin() const { return items_.begin(); }
  typename std::vector<T>::const_iterator end() const { return items_.end(); }

 private:
  std::size_t Checked(int index) const {
    if (index < 0 || index >= Count()) RaiseListIndexError(index);
    return static_cast<std::size_t>(index);
  }
  [[noreturn]] static void RaiseListError(const char* text, int value) {
    throw EListError(text + std::to_string(value) + ")");
  }

  std::vector<T> items_;
};

}  // namespace classlib
