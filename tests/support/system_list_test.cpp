/*
 * Exercises a growable list of untyped pointers, from storage growth and editing to sorting with a
 * caller's comparison. The items are small integers carried as pointer values and are not
 * dereferenced here, so the tests need no allocations and can check positions by number. Sorting
 * is compared with std::sort where equal items cannot be told apart, and separately where their
 * order shows.
 */
#include "support/system_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace vellum {
namespace {

void* P(std::intptr_t v) { return reinterpret_cast<void*>(v); }
std::intptr_t V(void* p) { return reinterpret_cast<std::intptr_t>(p); }

TEST(SystemListTest, GrowsThroughTheCapacitySequence) {
  TSystemList list;
  std::vector<int> seen;
  for (int i = 0; i < 200; ++i) {
    list.Add(P(i + 1));
    if (seen.empty() || seen.back() != list.Capacity) seen.push_back(list.Capacity);
  }
  // The steps are 4 up to capacity 12, then 16 up to 76, then a quarter rounded down: 76 + 19 = 95
  // and 95 + 23 = 118.
  std::vector<int> expected = {4, 8, 12, 28, 44, 60, 76, 95, 118, 147, 183, 228};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(list.Count, 200);
}

TEST(SystemListTest, InsertDeleteIndexOfExchange) {
  TSystemList list;
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(list.Add(P(i)), i - 1);
  list.Insert(0, P(9));
  list.Insert(3, P(9));
  list.Insert(list.Count, P(7));
  std::vector<std::intptr_t> items;
  for (int i = 0; i < list.Count; ++i) items.push_back(V(list.Get(i)));
  EXPECT_EQ(items, (std::vector<std::intptr_t>{9, 1, 2, 9, 3, 4, 5, 7}));
  EXPECT_EQ(list.IndexOf(P(9)), 0);
  EXPECT_EQ(list.IndexOf(P(42)), -1);
  list.Delete(0);
  list.Delete(list.Count - 1);
  // After both deletions the list is 1, 2, 9, 3, 4, 5. Swapping the ends gives 5, 2, 9, 3, 4, 1,
  // which leaves the remaining 9 at index 2.
  list.Exchange(0, list.Count - 1);
  EXPECT_EQ(V(list.First()), 5);
  EXPECT_EQ(V(list.Last()), 1);
  EXPECT_EQ(list.IndexOf(P(9)), 2);
}

TEST(SystemListTest, SetCountClearsNewSlotsAndAssignCopies) {
  TSystemList list;
  list.Add(P(1));
  list.Add(P(2));
  // Cutting to one item leaves slot 1 outside the list after it held 2. Growing to 20 must hand
  // that slot back as null, not with its old value.
  list.SetCount(1);
  list.SetCount(20);
  EXPECT_EQ(list.Count, 20);
  EXPECT_GE(list.Capacity, 20);
  EXPECT_EQ(V(list.Get(0)), 1);
  for (int i = 1; i < 20; ++i) EXPECT_EQ(list.Get(i), nullptr) << i;

  TSystemList copy;
  copy.Assign(list);
  EXPECT_EQ(copy.Count, 20);
  EXPECT_EQ(copy.Capacity, list.Capacity);
  EXPECT_EQ(V(copy.Get(0)), 1);
  list.Clear();
  EXPECT_EQ(list.Count, 0);
  EXPECT_EQ(list.Capacity, 0);
  EXPECT_EQ(list.List(), nullptr);
}

// Shared by the comparison calls in this file, so a test that reads it has to reset it first.
int compareCalls = 0;
std::int32_t CompareValues(void* a, void* b) {
  ++compareCalls;
  return V(a) < V(b) ? -1 : V(a) > V(b) ? 1 : 0;
}

TEST(SystemListTest, SortOrdersAndSkipsEmptyLists) {
  TSystemList empty;
  compareCalls = 0;
  empty.Sort(&CompareValues);
  EXPECT_EQ(compareCalls, 0);

  std::mt19937 random(7);
  for (int size : {1, 2, 3, 17, 500}) {
    TSystemList list;
    std::vector<std::intptr_t> values;
    for (int i = 0; i < size; ++i) {
      // Five hundred values from 0 to 49 must contain duplicates, and a 0 is stored as a null
      // pointer, which sorts like any other value.
      values.push_back(static_cast<std::intptr_t>(random() % 50));
      list.Add(P(values.back()));
    }
    list.Sort(&CompareValues);
    std::sort(values.begin(), values.end());
    for (int i = 0; i < size; ++i) ASSERT_EQ(V(list.Get(i)), values[i]);
  }
}

// Items that compare equal end where the partition puts them: with keys in the high
// digits and identities in the low, equal keys {1,1} of [2a,1b,1c] come out as c, b.
TEST(SystemListTest, SortIsTheUnstableQuicksort) {
  auto key = [](void* a) { return V(a) / 10; };
  TSystemListCompare byKey = [](void* a, void* b) -> std::int32_t {
    return static_cast<std::int32_t>(V(a) / 10 - V(b) / 10);
  };
  TSystemList list;
  for (std::intptr_t v : {21, 11, 12}) list.Add(P(v));
  // A stable sort would give 11, 12, 21. The expectations below fix the swapped order of the two
  // equal keys.
  list.Sort(byKey);
  EXPECT_EQ(key(list.Get(0)), 1);
  EXPECT_EQ(V(list.Get(0)), 12);
  EXPECT_EQ(V(list.Get(1)), 11);
  EXPECT_EQ(V(list.Get(2)), 21);
}

}  // namespace
}  // namespace vellum
