/*
 * Checks the engine's allocator: zero filling, buffers that grow in whole blocks, and a counter of
 * reallocations and frees that asks the platform heap to compact at every 1020th. The fixture puts
 * a counting function in place of the platform's compact hook and resets the allocator, since both
 * are global and would carry over between tests.
 */
#include "support/engine_heap.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/heap.h"

namespace vellum {
namespace {

int compactions = 0;
void CountingCompact() { ++compactions; }

class EngineHeapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = platform::SetHeapCompactHook(&CountingCompact);
    compactions = 0;
    ResetEngineHeap();
  }
  // Puts back the hook that was there before, so later tests do not call the counting one.
  void TearDown() override { platform::SetHeapCompactHook(previous_); }
  platform::HeapCompactHook previous_ = nullptr;
};

TEST_F(EngineHeapTest, EveryThousandTwentiethReallocOrFreeCompacts) {
  void* none = nullptr;
  for (int i = 0; i < 50; ++i) EngineFree(none);  // nil frees do not count
  EXPECT_EQ(EngineHeapCompactionCounter(), 0u);
  void* kept = EngineAlloc(8);
  // Even steps free and odd steps reallocate: 510 and 509 make 1019, one short of the limit. The
  // free after the loop is the 1020th.
  for (int i = 0; i < 1019; ++i) {
    if (i % 2) {
      kept = EngineRealloc(kept, 8 + i);
    } else {
      void* b = EngineAlloc(4);  // allocations do not count
      EngineFree(b);
    }
  }
  EXPECT_EQ(compactions, 0);
  EXPECT_EQ(EngineHeapCompactionCounter(), 1019u);
  EngineFree(kept);
  EXPECT_EQ(compactions, 1);
  EXPECT_EQ(EngineHeapCompactionCounter(), 0u);
}

TEST_F(EngineHeapTest, AllocZeroFillsAndReallocZeroesTheGrownTail) {
  auto* p = static_cast<unsigned char*>(EngineAlloc(64));
  for (int i = 0; i < 64; ++i) ASSERT_EQ(p[i], 0);
  std::memset(p, 0xAB, 64);
  p = static_cast<unsigned char*>(EngineRealloc(p, 4096));
  for (int i = 0; i < 64; ++i) ASSERT_EQ(p[i], 0xAB);
  for (int i = 64; i < 4096; ++i) ASSERT_EQ(p[i], 0) << i;
  p = static_cast<unsigned char*>(EngineRealloc(p, 16));
  // The bytes from 16 on held 0xAB before the block shrank; growing again must not bring them
  // back.
  p = static_cast<unsigned char*>(EngineRealloc(p, 32));
  for (int i = 16; i < 32; ++i) ASSERT_EQ(p[i], 0) << i;
  EngineFree(p);
  EXPECT_EQ(p, nullptr);
}

TEST_F(EngineHeapTest, ResizeBufferGrowsInBlocksAndNeverShrinks) {
  unsigned char* buffer = nullptr;
  std::int32_t capacity = 0;
  ResizeBuffer(100, 1024, buffer, capacity);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(capacity, 1024);
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(buffer[i], 0);
  buffer[0] = 7;
  buffer[1023] = 9;
  unsigned char* before = buffer;
  ResizeBuffer(1000, 1024, buffer, capacity);
  EXPECT_EQ(buffer, before);
  EXPECT_EQ(capacity, 1024);
  ResizeBuffer(1024, 1024, buffer, capacity);  // an exact multiple stays as it is
  EXPECT_EQ(capacity, 1024);
  // One byte over the block size takes a second whole block.
  ResizeBuffer(1025, 1024, buffer, capacity);
  EXPECT_EQ(capacity, 2048);
  EXPECT_EQ(buffer[0], 7);
  EXPECT_EQ(buffer[1023], 9);
  for (int i = 1024; i < 2048; ++i) ASSERT_EQ(buffer[i], 0);
  // A size of zero releases the buffer and clears both the pointer and the capacity.
  ResizeBuffer(0, 1024, buffer, capacity);
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(capacity, 0);
  ResizeBuffer(-5, 1024, buffer, capacity);  // nothing to release
  EXPECT_EQ(capacity, 0);
}

}  // namespace
}  // namespace vellum
