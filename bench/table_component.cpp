// The table component against SQLite on the same rows in the same process, each run
// reporting the ratio component time / SQLite time with its settings:
//   Locate        100,000 random keys located on the table's current index (the
//                 primary index on ID), every field of the found row read | a prepared
//                 SELECT * ... WHERE id = ? stepped once per key, every column read
//   DetailWalk    a detail table on its index over GRP whose master (a table of the
//                 100 groups) selects 1% of 1M rows, walked from first to last reading
//                 every field, for each of 10 master rows | a prepared SELECT * ...
//                 WHERE grp = ? read to its last row for the same 10 groups
// Rows: DETAIL(ID integer primary key, GRP integer with its own index, NAME CHAR(20)),
// 1M of them, GRP = ID mod 100, so that each group's rows lie spread over the table;
// GROUPS(GRP integer primary key), 0 .. 99. The tables are shared and only read: SQLite
// runs with journal_mode=OFF and synchronous=OFF in the normal locking mode, so that it
// checks for changes at each statement as the engine does at each read of a shared
// table. Both sides take the best of the same runs. VELLUM_BENCH_ROWS changes the
// detail table's row count.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/bench_tables.h"
#include "classlib/core/object.h"
#include "classlib/data/data_source.h"
#include "classlib/data/field.h"
#include "components/vellum_table.h"

namespace {

using namespace vellum;
using namespace vellum::bench;
using namespace classlib;

// The detail table's rows; VELLUM_BENCH_ROWS changes the count.
const std::int32_t kRows = [] {
  const char* text = ::getenv("VELLUM_BENCH_ROWS");
  return text ? std::atoi(text) : 1'000'000;
}();
constexpr std::int32_t kGroups = 100;
constexpr std::int32_t kLocates = 100'000;
constexpr std::int32_t kMasterRows = 10;

class TBench : public TComponentBenchFolder {
 public:
  TBench() : TComponentBenchFolder(TFlushing::kReadOnly) {
    MakeTable("DETAIL", {{"ID", kFieldTypeInteger, 0}, {"GRP", kFieldTypeInteger, 0}, {"NAME", kFieldTypeString, 20}},
              {1}, {2}, kRows, [](std::int32_t i, std::vector<std::int64_t>& numbers, std::string& text) {
                numbers = {i + 1, (i + 1) % kGroups};
                text = "name " + std::to_string(static_cast<std::int64_t>(i) * 7919 % kRows);
              });
    MakeTable("GROUPS", {{"GRP", kFieldTypeInteger, 0}}, {1}, {}, kGroups,
              [](std::int32_t i, std::vector<std::int64_t>& numbers, std::string&) { numbers = {i}; });
  }

  TVellumTable* NewTable(const std::string& name) {
    auto* table = Create<TVellumTable>(nullptr);
    table->SetDatabaseName(DatabaseName());
    table->SetTableName(name);
    return table;
  }
};

TBench& Bench() {
  static TBench bench;
  return bench;
}

// Every field of the current record, as a sum that both sides must agree on.
std::int64_t ReadFields(TField* id, TField* group, TField* name) {
  return id->AsInteger() + group->AsInteger() + static_cast<std::int64_t>(name->AsString().size());
}
std::int64_t ReadColumns(sqlite3_stmt* select) {
  benchmark::DoNotOptimize(sqlite3_column_text(select, 2));
  return sqlite3_column_int(select, 0) + sqlite3_column_int(select, 1) + sqlite3_column_bytes(select, 2);
}

void BM_Locate(benchmark::State& state) {
  TBench& bench = Bench();
  TOwned<TVellumTable> table(bench.NewTable("DETAIL"));
  table->Open();
  TField* id = table->FieldByName("ID");
  TField* group = table->FieldByName("GRP");
  TField* name = table->FieldByName("NAME");
  sqlite3_stmt* select = Prepare(bench.Db(), "SELECT id, grp, name FROM detail WHERE id = ?");
  std::vector<std::int32_t> keys(kLocates);
  std::mt19937 random(5);
  for (std::int32_t& k : keys) k = static_cast<std::int32_t>(random() % kRows) + 1;
  TComparison comparison(TFlushing::kReadOnly, "100k Locate on the current index, every field read");
  std::int64_t sum = 0;
  for (auto _ : state) {
    comparison.TimeOurs([&] {
      for (std::int32_t key : keys)
        if (table->Locate("ID", TVariant(key), {})) sum += ReadFields(id, group, name);
    });
    comparison.TimePeer([&] {
      for (std::int32_t key : keys) {
        sqlite3_bind_int(select, 1, key);
        if (sqlite3_step(select) == SQLITE_ROW) sum -= ReadColumns(select);
        sqlite3_reset(select);
      }
    });
  }
  if (sum != 0) state.SkipWithError("the two found different rows");
  sqlite3_finalize(select);
  table->Close();
  comparison.Report(state, kLocates);
}
BENCHMARK(BM_Locate)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DetailWalk(benchmark::State& state) {
  TBench& bench = Bench();
  TOwned<TVellumTable> master(bench.NewTable("GROUPS"));
  TOwned<TDataSource> source(Create<TDataSource>(nullptr));
  source->SetDataSet(master.get());
  TOwned<TVellumTable> detail(bench.NewTable("DETAIL"));
  detail->SetIndexName("BYX");
  detail->SetMasterSource(source.get());
  detail->SetMasterFields("GRP");
  master->Open();
  detail->Open();
  TField* id = detail->FieldByName("ID");
  TField* group = detail->FieldByName("GRP");
  TField* name = detail->FieldByName("NAME");
  sqlite3_stmt* select = Prepare(bench.Db(), "SELECT id, grp, name FROM detail WHERE grp = ?");
  TComparison comparison(TFlushing::kReadOnly, "10 master rows, each a 1% detail range walked to its end");
  std::int64_t sum = 0, rows = 0;
  for (auto _ : state) {
    rows = 0;
    comparison.TimeOurs([&] {
      master->First();
      for (std::int32_t m = 0; m < kMasterRows; ++m, master->Next())
        for (detail->First(); !detail->Eof(); detail->Next()) {
          sum += ReadFields(id, group, name);
          ++rows;
        }
    });
    comparison.TimePeer([&] {
      for (std::int32_t m = 0; m < kMasterRows; ++m) {
        sqlite3_bind_int(select, 1, m);
        while (sqlite3_step(select) == SQLITE_ROW) {
          sum -= ReadColumns(select);
          --rows;
        }
        sqlite3_reset(select);
      }
    });
  }
  if (sum != 0 || rows != 0) state.SkipWithError("the two read different rows");
  sqlite3_finalize(select);
  detail->Close();
  master->Close();
  comparison.Report(state, static_cast<double>(kMasterRows) * (kRows / kGroups));
}
BENCHMARK(BM_DetailWalk)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
