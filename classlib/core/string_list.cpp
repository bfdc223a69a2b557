/*
 * Keeps texts with their objects in one vector, in insertion order or, when sorted, in the order
 * of CompareStrings. Edits check their index or the sorted state first, then run Changing, the
 * edit and Changed, so a refused call notifies nobody. A sorted list takes new texts through
 * AddObject, which asks Find for the place; Find's binary search relies on that order. The objects
 * are plain pointers and are not freed here.
 */
#include "classlib/core/string_list.h"

#include <algorithm>

#include "classlib/core/errors.h"
#include "classlib/core/string_utils.h"

namespace classlib {
namespace {

[[noreturn]] void RaiseSortedListError() { throw EStringListError("Operation not allowed on sorted list"); }

}  // namespace

const TClassInfo& TStringList::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TStringList, TStrings>("TStringList");
  return info;
}

std::size_t TStringList::Checked(int index) const {
  if (index < 0 || index >= Count()) RaiseStringListIndexError(index);
  return static_cast<std::size_t>(index);
}

std::string TStringList::Get(int index) const { return items_[Checked(index)].Text; }

void TStringList::Put(int index, const std::string& text) {
  if (sorted_) RaiseSortedListError();
  std::size_t at = Checked(index);
  Changing();
  items_[at].Text = text;
  Changed();
}

TObject* TStringList::GetObject(int index) const { return items_[Checked(index)].Object; }

// Allowed in a sorted list too, because the order depends on the texts alone.
void TStringList::PutObject(int index, TObject* object) {
  std::size_t at = Checked(index);
  Changing();
  items_[at].Object = object;
  Changed();
}

void TStringList::Insert(int index, const std::string& text) { InsertObject(index, text, nullptr); }

void TStringList::InsertObject(int index, const std::string& text, TObject* object) {
  if (sorted_) RaiseSortedListError();
  // An index equal to Count is valid and appends.
  if (index < 0 || index > Count()) RaiseStringListIndexError(index);
  InsertItem(index, text, object);
}

// Does not test sorted_, so that AddObject can insert into a sorted list; callers must pass an
// index from 0 to Count.
void TStringList::InsertItem(int index, const std::string& text, TObject* object) {
  Changing();
  items_.insert(items_.begin() + index, TItem{text, object});
  Changed();
}

void TStringList::Delete(int index) {
  std::size_t at = Checked(index);
  Changing();
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(at));
  Changed();
}

void TStringList::Clear() {
  if (items_.empty()) return;
  Changing();
  items_.clear();
  Changed();
}

int TStringList::Add(const std::string& text) { return AddObject(text, nullptr); }

int TStringList::AddObject(const std::string& text, TObject* object) {
  int index = Count();
  // In a sorted list Find sets index even when it fails, to the place for the new text; otherwise
  // index stays at Count and the item is appended.
  if (sorted_ && Find(text, index)) {
    // The existing item keeps its own object; the one passed in is not stored.
    if (duplicates_ == dupIgnore) return index;
    if (duplicates_ == dupError) throw EStringListError("String list does not allow duplicates");
  }
  InsertItem(index, text, object);
  return index;
}

void TStringList::Exchange(int index1, int index2) {
  std::size_t a = Checked(index1), b = Checked(index2);
  Changing();
  std::swap(items_[a], items_[b]);
  Changed();
}

void TStringList::Move(int currentIndex, int newIndex) {
  if (sorted_) RaiseSortedListError();
  TStrings::Move(currentIndex, newIndex);
}

int TStringList::IndexOf(std::string_view text) const {
  if (!sorted_) return TStrings::IndexOf(text);
  int index = 0;
  return Find(text, index) ? index : -1;
}

// An equal text does not end the search but moves high below it, to look for an earlier one. For
// "b" in a, b, b, c: middle 1 matches and high becomes 0, middle 0 is less and low becomes 1, so
// index is 1.
bool TStringList::Find(std::string_view text, int& index) const {
  // The leftmost equal text, so that duplicates accepted go before their equals.
  int low = 0, high = Count() - 1;
  bool found = false;
  while (low <= high) {
    int middle = low + (high - low) / 2;
    int c = CompareStrings(items_[static_cast<std::size_t>(middle)].Text, text);
    if (c < 0) {
      low = middle + 1;
    } else {
      high = middle - 1;
      if (c == 0) found = true;
    }
  }
  index = low;
  return found;
}

void TStringList::Sort() {
  CustomSort([](const TStringList& list, int a, int b) {
    return list.CompareStrings(list.items_[static_cast<std::size_t>(a)].Text,
                               list.items_[static_cast<std::size_t>(b)].Text);
  });
}

void TStringList::CustomSort(const std::function<int(const TStringList&, int, int)>& compare) {
  if (Count() < 2) return;
  Changing();
  // Sort a permutation so that compare sees the list as it stands.
  std::vector<int> order(items_.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  // Holds old indexes in their new order: c, a, b gives 1, 2, 0. Being stable, it keeps equal
  // items in their previous order, and an exception from compare leaves items_ untouched.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return compare(*this, a, b) < 0; });
  std::vector<TItem> sorted;
  sorted.reserve(items_.size());
  for (int i : order) sorted.push_back(std::move(items_[static_cast<std::size_t>(i)]));
  items_ = std::move(sorted);
  Changed();
}

void TStringList::SetSorted(bool sorted) {
  if (sorted_ == sorted) return;
  // Sorting comes before the flag, so Find is not used on a list still unsorted. Turning the flag
  // off keeps the present order.
  if (sorted) Sort();
  sorted_ = sorted;
}

void TStringList::SetCaseSensitive(bool caseSensitive) {
  if (caseSensitive_ == caseSensitive) return;
  // Must be set before Sort, which compares through it.
  caseSensitive_ = caseSensitive;
  if (sorted_) Sort();
}

void TStringList::SetUpdateState(bool updating) {
  if (updating)
    Changing();
  else
    Changed();
}

int TStringList::CompareStrings(std::string_view a, std::string_view b) const {
  return caseSensitive_ ? AnsiCompareStr(a, b) : AnsiCompareText(a, b);
}

// Silent while UpdateCount is not 0, as Changed is, so edits inside an update send no events of
// their own.
void TStringList::Changing() {
  if (UpdateCount() == 0) OnChanging(this);
}

void TStringList::Changed() {
  if (UpdateCount() == 0) OnChange(this);
}

}  // namespace classlib
