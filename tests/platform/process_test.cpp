/*
 * Checks the process services: the tick counter and Sleep, thread identifiers, the critical
 * section and the zeroing heap. Short-lived threads are joined at once, so their results can be
 * read without further locking.
 */
#include "platform/process.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/critical_section.h"
#include "platform/heap.h"

namespace platform {
namespace {

TEST(ProcessTest, TickCountAdvancesWithSleep) {
  std::uint32_t before = GetTickCount();
  Sleep(20);
  std::uint32_t elapsed = GetTickCount() - before;  // unsigned difference survives the wrap
  EXPECT_GE(elapsed, 20u);
  EXPECT_LT(elapsed, 2000u);
}

TEST(ProcessTest, ThreadIdsDifferBetweenThreads) {
  std::uint32_t mine = GetCurrentThreadId();
  std::uint32_t other = 0;
  std::thread([&] { other = GetCurrentThreadId(); }).join();
  EXPECT_NE(mine, 0u);
  EXPECT_NE(mine, other);
}

TEST(ProcessTest, CriticalSectionIsReentrant) {
  TCriticalSection section;
  TCriticalSectionGuard outer(section);
  TCriticalSectionGuard inner(section);
  bool enteredElsewhere = true;
  // The try has to come from another thread, because the owner may enter again. Both guards still
  // hold the section here.
  std::thread([&] { enteredElsewhere = section.TryEnter(); }).join();
  EXPECT_FALSE(enteredElsewhere);
}

TEST(ProcessTest, HeapKeepsSizesAndZeroesGrowth) {
  auto* p = static_cast<unsigned char*>(HeapAllocZero(10));
  EXPECT_EQ(HeapBlockSize(p), 10u);
  p[9] = 1;
  p = static_cast<unsigned char*>(HeapReallocZero(p, 100000));
  EXPECT_EQ(HeapBlockSize(p), 100000u);
  EXPECT_EQ(p[9], 1);
  // Samples the added bytes from the first one, 10, in steps of 997.
  for (int i = 10; i < 100000; i += 997) ASSERT_EQ(p[i], 0);
  HeapFree(p);
  HeapFree(nullptr);
}

}  // namespace
}  // namespace platform
