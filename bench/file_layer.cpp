// The file layer against the raw system calls on the same machine: byte-range lock and
// unlock pairs, and 4 KB reads and writes at random positions. Each benchmark runs both
// in turns and reports their rates and the ratio layer time / raw time (the overhead).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "support/file_handler.h"
#include "support/support_library.h"

namespace {

using Clock = std::chrono::steady_clock;

// Both batches passed to Compare must do exactly this many operations, because the rates are
// worked out from it. A lock together with its unlock counts as one.
constexpr int kBatch = 1000;
constexpr std::int32_t kBlock = 4096;
// 16 MB, which is 4096 blocks of 4096 bytes. It has to stay a multiple of kBlock, or the fill loop
// would write past it.
constexpr std::int32_t kFileSize = 16 << 20;

class TBenchFiles {
 public:
  TBenchFiles() {
    // mkdtemp replaces the X's in place, so the pattern has to be a writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "vellum-bench-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
    vellum::StartSupportLibrary();
    layer_.FileName = (dir_ / "LAYER.DAT").string();
    layer_.CreateNew();
    std::vector<char> block(kBlock, 'v');
    for (std::int32_t p = 0; p < kFileSize; p += kBlock) layer_.Write(block.data(), kBlock);
    // Flushed before the copy, because copy_file opens the file by name and sees only what has
    // reached the system.
    layer_.Flush();
    std::filesystem::copy_file(dir_ / "LAYER.DAT", dir_ / "RAW.DAT");
    // The raw side has a file of its own, so locks and writes at equal offsets never meet those of
    // the layer.
    raw_ = ::open((dir_ / "RAW.DAT").c_str(), O_RDWR | O_CLOEXEC);
    std::mt19937 random(7);
    // Block-aligned offsets from a fixed seed, the same in each run. A random value of 5000 gives
    // 5000 % 4096 = 904, so offset 3702784. Every block lies wholly inside the file, so writes
    // never extend it.
    for (int i = 0; i < kBatch; ++i)
      positions_.push_back(static_cast<std::int32_t>(random() % (kFileSize / kBlock)) * kBlock);
  }
  // The layer's file is closed while the support library still runs, and the directory goes last,
  // once both files are closed.
  ~TBenchFiles() {
    ::close(raw_);
    layer_.Close();
    vellum::StopSupportLibrary();
    std::filesystem::remove_all(dir_);
  }

  vellum::TFileHandler& Layer() { return layer_; }
  int Raw() const { return raw_; }
  const std::vector<std::int32_t>& Positions() const { return positions_; }

 private:
  std::filesystem::path dir_;
  vellum::TFileHandler layer_;
  int raw_ = -1;
  std::vector<std::int32_t> positions_;
};

// Runs batches of the layer's operation and of the raw one in turns.
template <class Layer, class Raw>
void Compare(benchmark::State& state, Layer layerBatch, Raw rawBatch) {
  // Taking turns within one iteration spreads slow drift of the machine over both sides. The
  // benchmark's own time covers both halves together, so only the counters tell them apart.
  Clock::duration layerTime{}, rawTime{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    layerBatch();
    auto t1 = Clock::now();
    rawBatch();
    auto t2 = Clock::now();
    layerTime += t1 - t0;
    rawTime += t2 - t1;
  }
  // With 50 iterations this is 50000 operations. 0.10 s for the layer and 0.08 s raw then give
  // 500000 and 625000 per second, and an overhead of 1.25.
  double operations = static_cast<double>(state.iterations()) * kBatch;
  double layerSeconds = std::chrono::duration<double>(layerTime).count();
  double rawSeconds = std::chrono::duration<double>(rawTime).count();
  state.counters["layer_per_s"] = operations / layerSeconds;
  state.counters["raw_per_s"] = operations / rawSeconds;
  state.counters["overhead"] = layerSeconds / rawSeconds;
}

bool RawLock(int fd, short type, std::int64_t start, std::int64_t length) {
  // Zeroed because open file description locks require l_pid to be 0.
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = length;
  // F_OFD_SETLK does not wait: a conflicting lock makes it fail at once, and the result is false.
  return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// Lock and unlock pairs on bytes from 1000 on, through the layer and raw in turns.
void CompareLockPairs(benchmark::State& state, TBenchFiles& files) {
  vellum::TFileHandler& layer = files.Layer();
  int raw = files.Raw();
  Compare(
      state,
      [&] {
        for (int i = 0; i < kBatch; ++i) {
          // Each byte is released before the next is taken, so the number of locks held stays the
          // same throughout the batch.
          benchmark::DoNotOptimize(layer.LockRange(1000 + i, 1, true));
          benchmark::DoNotOptimize(layer.LockRange(1000 + i, 1, false));
        }
      },
      [&] {
        for (int i = 0; i < kBatch; ++i) {
          benchmark::DoNotOptimize(RawLock(raw, F_WRLCK, 1000 + i, 1));
          benchmark::DoNotOptimize(RawLock(raw, F_UNLCK, 1000 + i, 1));
        }
      });
}

void BM_LockUnlockPairs(benchmark::State& state) {
  TBenchFiles files;
  CompareLockPairs(state, files);
}
BENCHMARK(BM_LockUnlockPairs);

// The engine holds a few locks at a time (reader bytes, record locks); with more held,
// the in-process table is searched on every lock.
void BM_LockUnlockPairsWith100Held(benchmark::State& state) {
  TBenchFiles files;
  vellum::TFileHandler& layer = files.Layer();
  int raw = files.Raw();
  // Bytes 0 to 99 lie below the timed range, which starts at 1000, so the held locks never overlap
  // the pairs. Both sides hold the same number, and they stay held until the files close.
  for (int i = 0; i < 100; ++i) {
    layer.LockRange(i, 1, true);
    RawLock(raw, F_WRLCK, i, 1);
  }
  CompareLockPairs(state, files);
}
BENCHMARK(BM_LockUnlockPairsWith100Held);

void BM_Read4K(benchmark::State& state) {
  TBenchFiles files;
  vellum::TFileHandler& layer = files.Layer();
  int raw = files.Raw();
  std::vector<char> buffer(kBlock);
  Compare(
      state,
      [&] {
        for (std::int32_t position : files.Positions()) {
          // The guard lives for one seek and one read, so its cost is part of the layer's time.
          // The raw side needs no such pairing, as pread takes the position in the call.
          vellum::TFileAccessGuard access(layer);
          layer.Seek(position, vellum::kSeekFromStart);
          benchmark::DoNotOptimize(layer.Read(buffer.data(), kBlock, false));
        }
      },
      [&] {
        for (std::int32_t position : files.Positions())
          benchmark::DoNotOptimize(::pread(raw, buffer.data(), kBlock, position));
      });
}
BENCHMARK(BM_Read4K);

void BM_Write4K(benchmark::State& state) {
  TBenchFiles files;
  vellum::TFileHandler& layer = files.Layer();
  int raw = files.Raw();
  std::vector<char> buffer(kBlock, 'w');
  Compare(
      state,
      [&] {
        // Overwrites existing blocks at the same positions as the raw batch. Neither batch asks
        // for a flush, so reaching the disk is not what is compared.
        for (std::int32_t position : files.Positions()) {
          vellum::TFileAccessGuard access(layer);
          layer.Seek(position, vellum::kSeekFromStart);
          benchmark::DoNotOptimize(layer.Write(buffer.data(), kBlock));
        }
      },
      [&] {
        for (std::int32_t position : files.Positions())
          benchmark::DoNotOptimize(::pwrite(raw, buffer.data(), kBlock, position));
      });
}
BENCHMARK(BM_Write4K);

}  // namespace

BENCHMARK_MAIN();
