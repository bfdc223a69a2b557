// Raw record writes through a shared open table in its three write modes, each with and
// without forced flushing, against SQLite doing the same inserts in the matching mode:
//   shared        each change written through before it returns  | SQLite autocommit
//   exclusive     changes cached, written once per batch as a      | one transaction per batch
//                 close writes them (no flush)                        in exclusive locking mode
//   transaction   a directory transaction committed per batch     | one transaction per batch
// SQLite writes no journal (neither does the engine) and syncs where the engine flushes:
// a commit flushes the files, and forced flushing (the session's ForceBufferFlush)
// flushes after every write-back; there SQLite runs with synchronous=FULL, elsewhere
// with synchronous=OFF. Each run reports the ratio of the best batches, table time /
// SQLite time, with the settings.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <string>

#include "bench/bench_support.h"
#include "engine/data_session.h"
#include "engine/engine_start.h"
#include "tests/engine/raw_records.h"

namespace {

using namespace vellum;
using namespace vellum::bench;

constexpr int kBatch = 200;

enum TMode { kShared = 0, kExclusive = 1, kTransaction = 2 };

// What the engine side flushes in the mode.
TFlushing Flushing(TMode mode, bool forceFlush) {
  if (forceFlush) return TFlushing::kEveryWrite;
  if (mode == kTransaction) return TFlushing::kCommitFlushes;
  return mode == kExclusive ? TFlushing::kExclusiveAtClose : TFlushing::kWriteThrough;
}

class TBenchTable {
 public:
  TBenchTable(TMode mode, bool forceFlush) : mode_(mode) {
    StartEngine();
    CurrentEngineSession()->ForceBufferFlush = forceFlush;
    directory_ = CurrentEngineSession()->OpenDirectory("", folder_.Path().string());
    testing::CreateTestTable(*directory_, "BENCH", false);
    table_ = &testing::OpenTestTable(*directory_, "BENCH", mode == kExclusive);

    sqlite3_open((folder_ / "bench.sqlite").c_str(), &db_);
    ApplyPeerSettings(db_, Flushing(mode, forceFlush));
    Exec("CREATE TABLE t (id INTEGER, name TEXT)");
    insert_ = Prepare(db_, "INSERT INTO t (id, name) VALUES (?, ?)");
  }
  ~TBenchTable() {
    sqlite3_finalize(insert_);
    sqlite3_close(db_);
    static_cast<void>(directory_->ReleaseTable(table_, false));
    StopEngine();
  }

  void OursBatch() {
    if (mode_ == kTransaction) directory_->StartTransaction();
    for (int i = 0; i < kBatch; ++i) testing::AppendRecord(*table_, ++id_, "a name of twenty");
    if (mode_ == kTransaction) directory_->Commit(true);
    // What a close writes, so that the batch's records reach the file; a close flushes
    // nothing (forced flushing flushes each write of it).
    if (mode_ == kExclusive) table_->WriteCache(false, false, false);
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
  void Exec(const char* sql) { bench::Exec(db_, sql); }

  TMode mode_;
  TBenchFolder folder_;
  TDataDirectory* directory_ = nullptr;
  TDataTable* table_ = nullptr;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
  std::int32_t id_ = 0;
  std::int32_t peerId_ = 0;
};

void BM_RecordWrites(benchmark::State& state) {
  const auto mode = static_cast<TMode>(state.range(0));
  const bool forceFlush = state.range(1) != 0;
  TBenchTable bench(mode, forceFlush);
  static const char* const kWork[] = {"200 inserts, autocommit", "200 inserts to a close | one transaction",
                                      "200 inserts in a transaction | one transaction"};
  TComparison comparison(Flushing(mode, forceFlush), kWork[mode]);
  for (auto _ : state) {
    comparison.TimeOurs([&] { bench.OursBatch(); });
    comparison.TimePeer([&] { bench.PeerBatch(); });
  }
  comparison.Report(state, kBatch);
}

void Modes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"mode", "flush"});
  for (int mode : {kShared, kExclusive, kTransaction})
    for (int flush : {0, 1}) b->Args({mode, flush});
}

BENCHMARK(BM_RecordWrites)->Apply(Modes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
