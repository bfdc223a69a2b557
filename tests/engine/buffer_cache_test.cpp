#include "engine/buffer_cache.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace vellum {
namespace {

struct TFakeBuffer {
  std::int32_t key = 0;
  bool modified = false;
  bool inUse = false;
  std::int32_t CacheKey() const { return key; }
  bool Modified() const { return modified; }
  bool InUse() const { return inUse; }
  TFakeBuffer* older_ = nullptr;
  TFakeBuffer* newer_ = nullptr;
};

// The ring keeps the entries in order through inserts, deletes and buffers moved to a
// new key at every place, growth and shrinking, as a plain vector does.
TEST(BufferCacheTest, RingMatchesAPlainList) {
  std::mt19937 random(5);
  std::vector<TFakeBuffer> buffers(3000);
  for (int i = 0; i < 3000; ++i) buffers[i].key = i * 2;
  TBufferCache<TFakeBuffer> cache;
  std::vector<TFakeBuffer*> reference;
  cache.SetCapacity(16);
  for (int step = 0; step < 20000; ++step) {
    int what = static_cast<int>(random() % 12);
    if (what < 5 || reference.empty()) {
      TFakeBuffer* b = &buffers[random() % buffers.size()];
      std::int32_t position;
      if (cache.Find(b->key, position) >= 0) continue;
      cache.Insert(position, b);
      reference.insert(reference.begin() + position, b);
    } else if (what < 9) {
      // scans delete at the front most often
      std::int32_t at = what < 7 ? 0 : static_cast<std::int32_t>(random() % reference.size());
      cache.Delete(at);
      reference.erase(reference.begin() + at);
    } else if (what == 9) {
      cache.SetCapacity(static_cast<std::int32_t>(reference.size() + random() % 64));
    } else {
      // A listed buffer takes a key that no buffer has (odd, and new) and moves there.
      std::int32_t from = static_cast<std::int32_t>(random() % reference.size());
      std::int32_t key = 2 * static_cast<std::int32_t>(random() % 3000) + 1;
      std::int32_t position;
      if (cache.Find(key, position) >= 0) continue;
      TFakeBuffer* b = reference[static_cast<std::size_t>(from)];
      b->key = key;
      cache.Relist(from, position);
      reference.erase(reference.begin() + from);
      reference.insert(reference.begin() + (from < position ? position - 1 : position), b);
    }
    ASSERT_EQ(cache.Count, static_cast<std::int32_t>(reference.size()));
    ASSERT_LE(cache.Count, cache.Capacity);
    if (step % 97 == 0)
      for (std::int32_t i = 0; i < cache.Count; ++i) ASSERT_EQ(cache.At(i), reference[i]) << step;
  }
  for (std::int32_t i = 0; i < cache.Count; ++i) {
    std::int32_t position;
    ASSERT_EQ(cache.Find(reference[i]->key, position), i);
  }
}

TEST(BufferCacheTest, ChainGivesTheOldestFreeBuffer) {
  TFakeBuffer a, b, c;
  TBufferCache<TFakeBuffer> cache;
  cache.PushFront(&a);
  cache.PushFront(&b);
  cache.PushFront(&c);  // c newest, a oldest
  EXPECT_EQ(cache.OldestFree(), &a);
  a.modified = true;
  b.inUse = true;
  EXPECT_EQ(cache.OldestFree(), &c);
  cache.MoveToFront(&a);
  EXPECT_EQ(cache.Head, &a);
  EXPECT_EQ(cache.Tail, &b);
  cache.Unlink(&b);
  EXPECT_EQ(cache.Tail, &c);
  c.inUse = true;
  EXPECT_EQ(cache.OldestFree(), nullptr);
}

// Stepping over the modified run at the tail finds the buffer a full walk from the tail
// finds, while buffers are used, changed, released and written back as the data file
// does: a buffer turns clean only in a write-back or after it was moved to the front.
TEST(BufferCacheTest, SteppingOverTheModifiedRunFindsTheOldestFreeBuffer) {
  std::mt19937 random(3);
  std::vector<TFakeBuffer> buffers(64);
  TBufferCache<TFakeBuffer> cache;
  for (TFakeBuffer& b : buffers) cache.PushFront(&b);
  for (int step = 0; step < 50000; ++step) {
    TFakeBuffer& b = buffers[random() % buffers.size()];
    switch (random() % 8) {
      case 0:
      case 1:
        b.modified = true;
        break;
      case 2:
        b.inUse = !b.inUse;
        break;
      case 3:
        // Used again: to the front, where it may be cleared for another record.
        cache.MoveToFront(&b);
        if (random() % 2) b.modified = false;
        break;
      case 4:
        if (random() % 16 == 0) {
          for (TFakeBuffer& each : buffers)
            if (!each.inUse) each.modified = false;
          cache.ForgetBusy();
        }
        break;
      default: {
        TFakeBuffer* expected = cache.OldestFree();
        ASSERT_EQ(cache.OldestFreePastModifiedRun(), expected) << step;
        if (expected && random() % 2) {
          cache.MoveToFront(expected);
          expected->modified = true;
        }
      }
    }
  }
}

}  // namespace
}  // namespace vellum
