// Raw record writes through a shared open table in its three write modes, each with and
// without forced flushing, against SQLite doing the same inserts in the matching mode:
//   shared        each change written through before it returns  | SQLite autocommit
//   exclusive     changes cached, written once per batch          | one transaction per batch
//   transaction   a directory transaction committed per batch     | one transaction per batch
// Forced flushing (the session's ForceBufferFlush) flushes after every write-back;
// SQLite's peer then runs with synchronous=FULL, else with synchronous=OFF. Each run
// reports both rates and the ratio table time / SQLite time.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "engine/data_session.h"
#include "engine/engine_start.h"
#include "tests/engine/raw_records.h"

namespace {

using namespace vellum;
using Clock = std::chrono::steady_clock;

constexpr int kBatch = 200;

enum TMode { kShared = 0, kExclusive = 1, kTransaction = 2 };

class TBenchTable {
 public:
  TBenchTable(TMode mode, bool forceFlush) : mode_(mode) {
    std::string pattern = (std::filesystem::temp_directory_path() / "vellum-bench-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
    StartEngine();
    CurrentEngineSession()->ForceBufferFlush = forceFlush;
    directory_ = CurrentEngineSession()->OpenDirectory("", dir_.string());
    testing::CreateTestTable(*directory_, "BENCH", false);
    table_ = &testing::OpenTestTable(*directory_, "BENCH", mode == kExclusive);

    sqlite3_open((dir_ / "bench.sqlite").c_str(), &db_);
    Exec(forceFlush ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=OFF");
    if (mode == kExclusive) Exec("PRAGMA locking_mode=EXCLUSIVE");
    Exec("CREATE TABLE t (id INTEGER, name TEXT)");
    sqlite3_prepare_v2(db_, "INSERT INTO t (id, name) VALUES (?, ?)", -1, &insert_, nullptr);
  }
  ~TBenchTable() {
    sqlite3_finalize(insert_);
    sqlite3_close(db_);
    static_cast<void>(directory_->ReleaseTable(table_, false));
    StopEngine();
    std::filesystem::remove_all(dir_);
  }

  void OursBatch() {
    if (mode_ == kTransaction) directory_->StartTransaction();
    for (int i = 0; i < kBatch; ++i) testing::AppendRecord(*table_, ++id_, "a name of twenty");
    if (mode_ == kTransaction) directory_->Commit(true);
    if (mode_ == kExclusive) {
      // What a close would write, so that the batch's records reach the file.
      table_->WriteCache(false, false, false);
      table_->FlushFiles();
    }
  }

  void PeerBatch() {
    if (mode_ != kShared) Exec("BEGIN");
    for (int i = 0; i < kBatch; ++i) {
      sqlite3_bind_int(insert_, 1, ++peerId_);
      sqlite3_bind_text(insert_, 2, "a name of twenty", -1, SQLITE_STATIC);
      sqlite3_step(insert_);
      sqlite3_reset(insert_);
    }
    if (mode_ != kShared) Exec("COMMIT");
  }

 private:
  void Exec(const char* sql) { sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }

  TMode mode_;
  std::filesystem::path dir_;
  TDataDirectory* directory_ = nullptr;
  TDataTable* table_ = nullptr;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
  std::int32_t id_ = 0;
  std::int32_t peerId_ = 0;
};

void BM_RecordWrites(benchmark::State& state) {
  TBenchTable bench(static_cast<TMode>(state.range(0)), state.range(1) != 0);
  Clock::duration oursTime{}, peerTime{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    bench.OursBatch();
    auto t1 = Clock::now();
    bench.PeerBatch();
    auto t2 = Clock::now();
    oursTime += t1 - t0;
    peerTime += t2 - t1;
  }
  double records = static_cast<double>(state.iterations()) * kBatch;
  double oursSeconds = std::chrono::duration<double>(oursTime).count();
  double peerSeconds = std::chrono::duration<double>(peerTime).count();
  state.counters["table_per_s"] = records / oursSeconds;
  state.counters["sqlite_per_s"] = records / peerSeconds;
  state.counters["ratio"] = oursSeconds / peerSeconds;
}

void Modes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"mode", "flush"});
  for (int mode : {kShared, kExclusive, kTransaction})
    for (int flush : {0, 1}) b->Args({mode, flush});
}

BENCHMARK(BM_RecordWrites)->Apply(Modes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
