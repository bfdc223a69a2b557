#include "engine/buffer_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <random>
#include <vector>

namespace vellum {
namespace {

struct TFakeBuffer {
  std::int32_t Key = 0;
};

// Random stores and takes against a model of the bounds (oldest out first): every
// buffer released exactly once, every kept one found under its key. Page offsets
// collide in the low bits and record numbers run in sequence; both key kinds, with
// tight bounds, exercise the probe runs and their repair after a removal.
TEST(BufferStoreTest, MatchesAModelOfItsBounds) {
  for (const std::int32_t step : {4096, 1}) {
    std::mt19937 random(11);
    std::vector<TFakeBuffer> buffers(4000);
    TBufferStore<TFakeBuffer> store(64, 64 * 10);
    std::deque<std::pair<std::int32_t, std::int64_t>> model;  // key, bytes, oldest first
    std::map<std::int32_t, TFakeBuffer*> kept;
    std::vector<TFakeBuffer*> released;
    auto release = [&](TFakeBuffer* b) { released.push_back(b); };
    std::int64_t modelBytes = 0;
    for (int op = 0; op < 20000; ++op) {
      const std::int32_t key = static_cast<std::int32_t>(random() % 200) * step;
      if (random() % 3 == 0) {
        TFakeBuffer* got = store.Take(key);
        auto it = kept.find(key);
        ASSERT_EQ(got, it == kept.end() ? nullptr : it->second) << op;
        if (got) {
          kept.erase(it);
          auto m = std::find_if(model.begin(), model.end(), [&](auto& e) { return e.first == key; });
          modelBytes -= m->second;
          model.erase(m);
        }
        continue;
      }
      if (kept.count(key)) continue;  // a buffer is stored only while it is not kept
      TFakeBuffer* b = &buffers[static_cast<std::size_t>(op % 4000)];
      b->Key = key;
      const std::int64_t bytes = 1 + random() % 20;
      released.clear();
      store.Put(key, b, bytes, release);
      std::vector<TFakeBuffer*> expected;
      while (model.size() >= 64 || modelBytes + bytes > 640) {
        expected.push_back(kept[model.front().first]);
        kept.erase(model.front().first);
        modelBytes -= model.front().second;
        model.pop_front();
      }
      ASSERT_EQ(released, expected) << op;
      model.emplace_back(key, bytes);
      modelBytes += bytes;
      kept[key] = b;
      ASSERT_EQ(store.Count(), static_cast<std::int32_t>(model.size()));
      ASSERT_EQ(store.Bytes(), modelBytes);
    }
    for (auto& [key, b] : kept) ASSERT_EQ(store.Take(key), b) << key;
    EXPECT_EQ(store.Count(), 0);
    EXPECT_EQ(store.Bytes(), 0);
  }
}

TEST(BufferStoreTest, ABufferAboveTheMemoryBoundIsReleasedAtOnceAndDropAllReleasesEverything) {
  TFakeBuffer a, b, big;
  TBufferStore<TFakeBuffer> store(8, 100);
  std::vector<TFakeBuffer*> released;
  auto release = [&](TFakeBuffer* x) { released.push_back(x); };
  store.Put(1, &a, 40, release);
  store.Put(2, &b, 40, release);
  store.Put(3, &big, 101, release);
  EXPECT_EQ(released, std::vector<TFakeBuffer*>{&big});
  EXPECT_EQ(store.Take(3), nullptr);
  store.DropAll(release);
  EXPECT_EQ(released, (std::vector<TFakeBuffer*>{&big, &a, &b}));
  EXPECT_EQ(store.Count(), 0);
  EXPECT_EQ(store.Take(1), nullptr);
}

}  // namespace
}  // namespace vellum
