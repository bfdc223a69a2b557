// Record bitmaps: counting and stepping through set records.
#include <benchmark/benchmark.h>

#include <random>

#include "support/records_bitmap.h"

namespace {

// The fixed seed gives the same bits on every run. Records count from 1, and each is included with
// a chance of about percent in 100.
void FillRandom(vellum::TRecordsBitmap& b, int n, int percent) {
  std::mt19937 random(3);
  b.SetRecordCount(n);
  for (int r = 1; r <= n; ++r)
    if (static_cast<int>(random() % 100) < percent) b.Include(r);
}

void BM_BitmapCount(benchmark::State& state) {
  vellum::TRecordsBitmap b;
  FillRandom(b, 1'000'000, 10);
  for (auto _ : state) benchmark::DoNotOptimize(b.Count());
  state.SetItemsProcessed(state.iterations() * 1'000'000);
}
BENCHMARK(BM_BitmapCount);

void BM_BitmapWalk(benchmark::State& state) {
  vellum::TRecordsBitmap b;
  FillRandom(b, 1'000'000, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::int32_t r = 0, counter = 0;
    while (b.FindNext(r, 1, counter)) {
    }
    benchmark::DoNotOptimize(counter);
  }
  // The items are record positions, not set records, so Arg(1) with about 10,000 hits and Arg(50)
  // with about 500,000 share one scale.
  state.SetItemsProcessed(state.iterations() * 1'000'000);
}
BENCHMARK(BM_BitmapWalk)->Arg(1)->Arg(50);

}  // namespace

BENCHMARK_MAIN();
