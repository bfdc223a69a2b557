// INSERT, UPDATE and DELETE through the SQL engine against SQLite on the same rows in
// the same process:
//   InsertValues   100k rows by one prepared INSERT ... VALUES (?, ?, ?) executed with
//                  bound parameters inside one transaction of the caller (directory
//                  transaction | BEGIN ... COMMIT), into an empty table with a primary
//                  and a secondary index;
//   UpdateRange    UPDATE ... SET V = V + 1 WHERE X BETWEEN ... over 10% of 1M rows, X
//                  indexed, in the statement's own transaction (autocommit in SQLite);
//   DeleteRange    DELETE ... WHERE X BETWEEN ... over another 10% of the same table in
//                  each iteration, likewise.
//
// Flushing matched: the engine writes no journal and syncs the data and index files
// (fdatasync) at every commit, the statement's intermediate commits included (every
// min(262140 div record size, 8191) rows; here 8191); SQLite runs with journal_mode=OFF
// and synchronous=FULL, which syncs the database file at each commit. The tables are
// shared (as a statement opens them), so every change takes the engine's file locks.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "bench/bench_support.h"
#include "bench/bench_tables.h"
#include "engine/data_cursor.h"
#include "engine/data_directory.h"
#include "engine/data_session.h"
#include "engine/engine_start.h"
#include "engine/file_integers.h"
#include "sql/query_statement.h"

namespace {

using namespace vellum::bench;

using namespace vellum;
namespace fi = file_integers;

constexpr std::int32_t kInsertRows = 100'000;
constexpr std::int32_t kTableRows = 1'000'000;
constexpr std::int32_t kSlice = kTableRows / 10;

const std::vector<TBenchColumn> kColumns = {
    {"ID", kFieldTypeInteger, 0}, {"X", kFieldTypeInteger, 0}, {"V", kFieldTypeInteger, 0}};

class TFixture : public vellum::bench::TSqlBenchFolder {
 public:
  TFixture() : TSqlBenchFolder(TFlushing::kCommitFlushes) {}

  // An empty table of the name in both engines.
  void MakeEmpty(const std::string& name) {
    MakeBenchTable(directory_, db_, name, kColumns, {1}, {2}, 0, [](std::int32_t, auto&, auto&) {});
  }
  // RANGED(ID primary, X indexed, V): X a permutation of 0 .. 1M - 1, so that each
  // tenth of its range holds exactly 100k rows.
  void EnsureRanged() {
    if (ranged_) return;
    ranged_ = true;
    std::vector<std::int32_t> xs(kTableRows);
    for (std::int32_t i = 0; i < kTableRows; ++i) xs[i] = i;
    std::shuffle(xs.begin(), xs.end(), std::mt19937(7));
    MakeBenchTable(directory_, db_, "RANGED", kColumns, {1}, {2}, kTableRows,
                   [&](std::int32_t i, std::vector<std::int64_t>& ints, std::string&) {
                     ints = {i + 1, xs[i], i % 977};
                   });
  }

  // 100k inserts with parameters in one transaction of the caller.
  double EngineInserts(const std::string& table) {
    const auto start = std::chrono::steady_clock::now();
    TQueryStatement statement(directory_);
    std::int32_t end = 0;
    statement.Prepare("INSERT INTO " + table + " VALUES (?, ?, ?)", end);
    TParameterDescriptor descriptors[3];
    const TParameterDescriptor* list[3];
    for (int i = 0; i < 3; ++i) {
      descriptors[i].DataType = kFieldTypeInteger;
      descriptors[i].StoredSize = 4;
      descriptors[i].Offset = static_cast<std::uint16_t>(i * 5);
      list[i] = &descriptors[i];
    }
    std::uint8_t buffer[15] = {};
    directory_->StartTransaction();
    for (std::int32_t i = 0; i < kInsertRows; ++i) {
      const std::int32_t values[3] = {i + 1, (i * 7919) % kInsertRows, i % 977};
      for (int k = 0; k < 3; ++k) {
        buffer[k * 5] = 1;
        fi::PutI32(buffer + k * 5 + 1, values[k]);
      }
      statement.SetParams(3, list, buffer);
      TDataCursor* cursor = nullptr;
      statement.Execute(cursor);
    }
    directory_->Commit(true);
    return Seconds(start);
  }
  double SqliteInserts(const std::string& table) {
    const auto start = std::chrono::steady_clock::now();
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db_, ("INSERT INTO " + table + " VALUES (?, ?, ?)").c_str(), -1, &insert, nullptr);
    Exec(db_, "BEGIN");
    for (std::int32_t i = 0; i < kInsertRows; ++i) {
      sqlite3_bind_int(insert, 1, i + 1);
      sqlite3_bind_int(insert, 2, (i * 7919) % kInsertRows);
      sqlite3_bind_int(insert, 3, i % 977);
      if (sqlite3_step(insert) != SQLITE_DONE) std::abort();
      sqlite3_reset(insert);
    }
    Exec(db_, "COMMIT");
    sqlite3_finalize(insert);
    return Seconds(start);
  }

  // One statement in its own transaction; its RowsAffected.
  std::int32_t EngineStatement(const std::string& text, double& seconds) {
    const auto start = std::chrono::steady_clock::now();
    TQueryStatement statement(directory_);
    std::int32_t end = 0;
    statement.Prepare(text, end);
    TDataCursor* cursor = nullptr;
    statement.Execute(cursor);
    const std::int32_t rows = statement.GetRowsAffected();
    seconds = Seconds(start);
    return rows;
  }
  std::int32_t SqliteStatement(const std::string& text, double& seconds) {
    const auto start = std::chrono::steady_clock::now();
    Exec(db_, text.c_str());
    const std::int32_t rows = sqlite3_changes(db_);
    seconds = Seconds(start);
    return rows;
  }

 private:
  bool ranged_ = false;
};

TFixture& Fixture() {
  static TFixture fixture;
  return fixture;
}

void BM_InsertValues(benchmark::State& state) {
  TFixture& f = Fixture();
  TComparison comparison(TFlushing::kCommitFlushes, "100k executions of a prepared INSERT in one transaction");
  int run = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string table = "INS" + std::to_string(run++);
    f.MakeEmpty(table);
    state.ResumeTiming();
    const TStopwatch engineWatch;
    const double seconds = f.EngineInserts(table);
    comparison.Ours(seconds, engineWatch.Cpu());
    state.SetIterationTime(seconds);
    const TStopwatch sqliteWatch;
    const double sqliteSeconds = f.SqliteInserts(table);
    comparison.Peer(sqliteSeconds, sqliteWatch.Cpu());
  }
  comparison.Report(state, kInsertRows);
}

// Runs statement(i) in iteration i on both sides; the engine's time is the iteration's.
template <class Statement>
void CompareStatements(benchmark::State& state, Statement statement) {
  TFixture& f = Fixture();
  f.EnsureRanged();
  TComparison comparison(TFlushing::kCommitFlushes, "one statement over 100k of 1M rows, autocommit");
  std::int32_t rows = 0;
  std::int32_t iteration = 0;
  for (auto _ : state) {
    const std::string text = statement(iteration++);
    double seconds = 0, peerSeconds = 0;
    const TStopwatch engineWatch;
    rows = f.EngineStatement(text, seconds);
    comparison.Ours(seconds, engineWatch.Cpu());
    state.SetIterationTime(seconds);
    const TStopwatch sqliteWatch;
    const std::int32_t peerRows = f.SqliteStatement(text, peerSeconds);
    comparison.Peer(peerSeconds, sqliteWatch.Cpu());
    if (rows != peerRows) state.SkipWithError("the engines changed different row counts");
  }
  state.counters["rows"] = rows;
  comparison.Report(state, rows);
}

void BM_UpdateRange(benchmark::State& state) {
  CompareStatements(state, [](std::int32_t) {
    return "UPDATE RANGED SET V = V + 1 WHERE X BETWEEN 250000 AND " + std::to_string(250000 + kSlice - 1);
  });
}

void BM_DeleteRange(benchmark::State& state) {
  // Another tenth each time, so that every iteration deletes as many rows.
  CompareStatements(state, [](std::int32_t iteration) {
    const std::int32_t low = (iteration % 10) * kSlice;
    return "DELETE FROM RANGED WHERE X BETWEEN " + std::to_string(low) + " AND " + std::to_string(low + kSlice - 1);
  });
}

BENCHMARK(BM_InsertValues)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateRange)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteRange)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
