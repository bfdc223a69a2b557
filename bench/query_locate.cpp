// Record searches and filtered data sets against SQLite on the same rows in one run;
// each reports its rate and the ratio our time / SQLite time.
//   Locate  10,000 random keys located on the indexed field KEY of a table opened
//           through a query (SELECT * FROM LOC, live): a query result matches no
//           index, so every Locate builds its temporary filter (answered through the
//           index on KEY) | SQLite's prepared SELECT ... WHERE key = ? stepped once
//   Filter  a data set over the table with Filter "KEY < 1000" (1 % of the rows,
//           answered through the index) opened and counted | SELECT COUNT(*) ...
//           WHERE key < 1000
// Rows: (ID integer primary key, KEY integer with its own index, NAME CHAR(20)),
// 100,000 of them, KEY a permutation of 0 .. 99,999.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "classlib/core/object.h"
#include "classlib/data/field.h"
#include "components/vellum_database.h"
#include "components/vellum_db_data_set.h"
#include "components/vellum_query.h"
#include "components/vellum_session.h"
#include "engine/data_cursor.h"
#include "engine/data_directory.h"
#include "engine/data_session.h"
#include "engine/file_integers.h"
#include "tests/engine/table_definition_builder.h"

namespace {

using namespace vellum;
using namespace classlib;
using Clock = std::chrono::steady_clock;

constexpr std::int32_t kRows = 100000;
constexpr std::int32_t kLocates = 10000;

class TBenchTable : public TVellumDBDataSet {
 public:
  using TVellumDBDataSet::TVellumDBDataSet;

 protected:
  TDataCursor* CreateEngineCursor() override {
    auto* cursor = new TDataCursor(Database()->EngineDirectory());
    cursor->SetTableName("LOC");
    cursor->Open();
    return cursor;
  }
};

class TBench {
 public:
  TBench() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vellum-bench-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
    folder_ = dir_.string() + "/";
    DefaultSession().SetActive(true);
    sqlite3_open((dir_ / "bench.sqlite").c_str(), &db_);
    Exec("PRAGMA journal_mode=MEMORY");
    keys_.resize(kRows);
    for (std::int32_t i = 0; i < kRows; ++i) keys_[static_cast<std::size_t>(i)] = i;
    std::shuffle(keys_.begin(), keys_.end(), std::mt19937(7));
    Fill();
  }
  ~TBench() {
    sqlite3_close(db_);
    StopDataAccess();
    std::filesystem::remove_all(dir_);
  }
  void Exec(const std::string& sql) { sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr); }
  sqlite3* Db() const { return db_; }
  const std::string& Folder() const { return folder_; }
  const std::vector<std::int32_t>& Keys() const { return keys_; }

 private:
  void Fill() {
    testing::TTableBuilder b;
    std::uint16_t id = b.Field("ID", kFieldTypeInteger);
    std::uint16_t key = b.Field("KEY", kFieldTypeInteger);
    b.Field("NAME", kFieldTypeString, 20);
    b.Primary({id});
    b.Secondary("ByKey", {key});
    TDataSession* session = DefaultSession().GetEngineSession();
    TDataDirectory* directory = session->OpenDirectory("", folder_);
    {
      TDataCursor c(directory);
      c.SetTableName("LOC");
      c.SetExclusive(true);
      c.CreateTable(b.Definition());
      c.Open();
      std::vector<std::uint8_t> image(c.GetRecordSize());
      std::uint8_t value[kFieldValueSize + 1] = {};
      for (std::int32_t i = 0; i < kRows; ++i) {
        std::memset(image.data(), 0, image.size());
        file_integers::PutI32(value, i + 1);
        c.PutField(1, image.data(), false, value);
        file_integers::PutI32(value, keys_[static_cast<std::size_t>(i)]);
        c.PutField(2, image.data(), false, value);
        std::memset(value, 0, sizeof value);
        std::memcpy(value, "a name of twenty....", 20);
        c.PutField(3, image.data(), false, value);
        c.InsertRecord(image.data(), false);
      }
    }
    static_cast<void>(session->CloseDirectory(directory));
    Exec("CREATE TABLE loc (id INTEGER PRIMARY KEY, key INTEGER, name TEXT)");
    Exec("BEGIN");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db_, "INSERT INTO loc VALUES (?, ?, 'a name of twenty....')", -1, &insert, nullptr);
    for (std::int32_t i = 0; i < kRows; ++i) {
      sqlite3_bind_int(insert, 1, i + 1);
      sqlite3_bind_int(insert, 2, keys_[static_cast<std::size_t>(i)]);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    Exec("COMMIT");
    Exec("CREATE INDEX loc_key ON loc (key)");
  }

  std::filesystem::path dir_;
  std::string folder_;
  sqlite3* db_ = nullptr;
  std::vector<std::int32_t> keys_;
};

void Report(benchmark::State& state, double items, Clock::duration ours, Clock::duration peer) {
  const double o = std::chrono::duration<double>(ours).count();
  const double p = std::chrono::duration<double>(peer).count();
  state.counters["vellum_per_s"] = items / o;
  state.counters["sqlite_per_s"] = items / p;
  state.counters["ratio"] = o / p;
}

void BM_LocateThroughQuery(benchmark::State& state) {
  TBench bench;
  TOwned<TVellumQuery> query(Create<TVellumQuery>(nullptr));
  query->SetDatabaseName(bench.Folder());
  query->SetRequestLive(true);
  query->SQL()->SetText("SELECT * FROM LOC");
  query->Open();
  std::mt19937 random(11);
  std::vector<std::int32_t> targets(kLocates);
  for (std::int32_t& t : targets) t = static_cast<std::int32_t>(random() % kRows);
  sqlite3_stmt* select = nullptr;
  sqlite3_prepare_v2(bench.Db(), "SELECT id, key, name FROM loc WHERE key = ?", -1, &select, nullptr);
  Clock::duration ours{}, peer{};
  std::int64_t sum = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (std::int32_t key : targets)
      if (query->Locate("KEY", TVariant(key), {})) sum += query->FieldByName("ID")->AsInteger();
    auto t1 = Clock::now();
    for (std::int32_t key : targets) {
      sqlite3_bind_int(select, 1, key);
      if (sqlite3_step(select) == SQLITE_ROW) sum -= sqlite3_column_int(select, 0);
      sqlite3_reset(select);
    }
    auto t2 = Clock::now();
    ours += t1 - t0;
    peer += t2 - t1;
  }
  benchmark::DoNotOptimize(sum);
  if (sum != 0) state.SkipWithError("the two found different rows");
  sqlite3_finalize(select);
  Report(state, static_cast<double>(state.iterations()) * kLocates, ours, peer);
}
BENCHMARK(BM_LocateThroughQuery)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FilteredOpenAndCount(benchmark::State& state) {
  TBench bench;
  TOwned<TBenchTable> table(Create<TBenchTable>(nullptr));
  table->SetDatabaseName(bench.Folder());
  table->SetFilterText("KEY < 1000");
  table->SetFiltered(true);
  sqlite3_stmt* count = nullptr;
  sqlite3_prepare_v2(bench.Db(), "SELECT COUNT(*) FROM loc WHERE key < 1000", -1, &count, nullptr);
  Clock::duration ours{}, peer{};
  std::int64_t sum = 0;
  constexpr int kRounds = 100;
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (int i = 0; i < kRounds; ++i) {
      table->Open();
      sum += table->RecordCount();
      table->Close();
    }
    auto t1 = Clock::now();
    for (int i = 0; i < kRounds; ++i) {
      sqlite3_step(count);
      sum -= sqlite3_column_int(count, 0);
      sqlite3_reset(count);
    }
    auto t2 = Clock::now();
    ours += t1 - t0;
    peer += t2 - t1;
  }
  if (sum != 0) state.SkipWithError("the two counted differently");
  sqlite3_finalize(count);
  Report(state, static_cast<double>(state.iterations()) * kRounds, ours, peer);
}
BENCHMARK(BM_FilteredOpenAndCount)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
