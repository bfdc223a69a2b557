// Lists, thread lists and bit sets.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "classlib/core/bits.h"
#include "classlib/core/errors.h"
#include "classlib/core/list.h"
#include "classlib/core/thread_list.h"

namespace classlib {
namespace {

TEST(ListTest, IndexesOutsideTheListRaiseWithTheIndex) {
  TList<int*> list;
  int a = 1, b = 2;
  list.Add(&a);
  list.Add(&b);
  // With two items the valid indexes are 0 and 1, so 2 is the first one past the end.
  const int bad[] = {-1, 2, 100};
  for (int index : bad) {
    SCOPED_TRACE(index);
    try {
      list.Items(index);
      ADD_FAILURE();
    } catch (const EListError& e) {
      EXPECT_EQ(e.Message(), "List index out of bounds (" + std::to_string(index) + ")");
    }
    EXPECT_THROW(list.Delete(index), EListError);
  }
  // Insert accepts one position more than Items does, from 0 up to Count. With two items, 3 fails
  // and 2 appends.
  EXPECT_THROW(list.Insert(3, &a), EListError);
  list.Insert(2, &a);  // at the end is allowed
  EXPECT_EQ(list.Count(), 3);
}

TEST(ListTest, EditingKeepsOrder) {
  TList<int> list;
  for (int i = 0; i < 5; ++i) list.Add(i);
  // The target is the item's final index, counted after it has been taken out.
  list.Move(0, 4);
  EXPECT_EQ(std::vector<int>(list.begin(), list.end()), (std::vector<int>{1, 2, 3, 4, 0}));
  list.Exchange(0, 1);
  // Remove returns the index where the item stood, or -1 when it is absent. The exchange left 2,
  // 1, 3, 4, 0, so the 4 is found at 3.
  EXPECT_EQ(list.Remove(4), 3);
  EXPECT_EQ(list.Remove(42), -1);
  EXPECT_EQ(std::vector<int>(list.begin(), list.end()), (std::vector<int>{2, 1, 3, 0}));
  // Only the sign of the result matters: negative puts x before y.
  list.Sort([](const int& x, const int& y) { return x - y; });
  EXPECT_EQ(std::vector<int>(list.begin(), list.end()), (std::vector<int>{0, 1, 2, 3}));
  list.Pack();  // drops the zero
  EXPECT_EQ(list.Count(), 3);
  // Extract hands back the item itself, where Remove gives its index.
  EXPECT_EQ(list.Extract(2), 2);
  EXPECT_EQ(list.IndexOf(2), -1);
}

TEST(ThreadListTest, DuplicatesAndConcurrentAdds) {
  TThreadList<int> list;
  list.Add(1);
  list.Add(1);
  // A second equal item is dropped silently until SetDuplicates chooses otherwise. Each LockList
  // needs its UnlockList, or adds from other threads would wait forever.
  EXPECT_EQ(list.LockList().Count(), 1);
  list.UnlockList();
  list.SetDuplicates(dupError);
  EXPECT_THROW(list.Add(1), EListError);
  list.SetDuplicates(dupAccept);
  list.Clear();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&list, t] {
      // Thread t adds the numbers from t * 1000 to t * 1000 + 499. The ranges do not overlap, so
      // the total must be 4 * 500 = 2000, and a lower count means a lost add.
      for (int i = 0; i < 500; ++i) list.Add(t * 1000 + i);
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(list.LockList().Count(), 2000);
  list.UnlockList();
}

TEST(BitsTest, GrowsOnWriteAndFindsTheFirstClearBit) {
  TBits bits;
  EXPECT_EQ(bits.OpenBit(), 0);
  EXPECT_FALSE(bits.Bits(1000));  // beyond the size reads as clear
  // Writing bit 69 brings the size to 70, while the read of bit 1000 above did not grow it. With
  // every bit set, OpenBit answers the size itself.
  for (int i = 0; i < 70; ++i) bits.SetBits(i, true);
  EXPECT_EQ(bits.Size(), 70);
  EXPECT_EQ(bits.OpenBit(), 70);
  bits.SetBits(65, false);
  EXPECT_EQ(bits.OpenBit(), 65);
  bits.SetSize(60);
  bits.SetSize(70);  // bits dropped by shrinking come back clear
  EXPECT_FALSE(bits.Bits(61));
  EXPECT_EQ(bits.OpenBit(), 60);
  try {
    // A negative index is an error for reading and writing alike, unlike one beyond the size.
    bits.SetBits(-1, true);
    ADD_FAILURE();
  } catch (const EBitsError& e) {
    EXPECT_EQ(e.Message(), "Bits index out of range");
  }
  EXPECT_THROW(bits.Bits(-1), EBitsError);
}

}  // namespace
}  // namespace classlib
