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
// 100,000 of them, KEY a permutation of 0 .. 99,999. Both sides only read (SQLite with
// journal_mode=OFF, synchronous=OFF) and take the best of the same runs.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/bench_tables.h"
#include "classlib/core/object.h"
#include "classlib/data/field.h"
#include "components/vellum_query.h"

namespace {

using namespace vellum;
using namespace vellum::bench;
using namespace classlib;

constexpr std::int32_t kRows = 100000;
constexpr std::int32_t kLocates = 10000;

class TBench : public TComponentBenchFolder {
 public:
  TBench() : TComponentBenchFolder(TFlushing::kReadOnly) {
    keys_.resize(kRows);
    for (std::int32_t i = 0; i < kRows; ++i) keys_[static_cast<std::size_t>(i)] = i;
    std::shuffle(keys_.begin(), keys_.end(), std::mt19937(7));
    MakeTable("LOC", {{"ID", kFieldTypeInteger, 0}, {"KEY", kFieldTypeInteger, 0}, {"NAME", kFieldTypeString, 20}},
              {1}, {2}, kRows, [&](std::int32_t i, std::vector<std::int64_t>& numbers, std::string& text) {
                numbers = {i + 1, keys_[static_cast<std::size_t>(i)]};
                text = "a name of twenty....";
              });
  }

 private:
  std::vector<std::int32_t> keys_;
};

void BM_LocateThroughQuery(benchmark::State& state) {
  TBench bench;
  TOwned<TVellumQuery> query(Create<TVellumQuery>(nullptr));
  query->SetDatabaseName(bench.DatabaseName());
  query->SetRequestLive(true);
  query->SQL()->SetText("SELECT * FROM LOC");
  query->Open();
  TField* id = query->FieldByName("ID");
  TField* key = query->FieldByName("KEY");
  TField* name = query->FieldByName("NAME");
  std::mt19937 random(11);
  std::vector<std::int32_t> targets(kLocates);
  for (std::int32_t& t : targets) t = static_cast<std::int32_t>(random() % kRows);
  sqlite3_stmt* select = Prepare(bench.Db(), "SELECT id, key, name FROM loc WHERE key = ?");
  TComparison comparison(TFlushing::kReadOnly, "10k Locate through a query's filter, every field read");
  std::int64_t sum = 0;
  for (auto _ : state) {
    comparison.TimeOurs([&] {
      for (std::int32_t target : targets)
        if (query->Locate("KEY", TVariant(target), {}))
          sum += id->AsInteger() + key->AsInteger() + static_cast<std::int64_t>(name->AsString().size());
    });
    comparison.TimePeer([&] {
      for (std::int32_t target : targets) {
        sqlite3_bind_int(select, 1, target);
        if (sqlite3_step(select) == SQLITE_ROW)
          sum -= sqlite3_column_int(select, 0) + sqlite3_column_int(select, 1) + sqlite3_column_bytes(select, 2);
        sqlite3_reset(select);
      }
    });
  }
  if (sum != 0) state.SkipWithError("the two found different rows");
  sqlite3_finalize(select);
  comparison.Report(state, kLocates);
}
BENCHMARK(BM_LocateThroughQuery)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FilteredOpenAndCount(benchmark::State& state) {
  TBench bench;
  TOwned<TBenchDataSet> table(Create<TBenchDataSet>(nullptr));
  table->SetDatabaseName(bench.DatabaseName());
  table->TableName = "LOC";
  table->SetFilterText("KEY < 1000");
  table->SetFiltered(true);
  sqlite3_stmt* count = Prepare(bench.Db(), "SELECT COUNT(*) FROM loc WHERE key < 1000");
  constexpr int kRounds = 100;
  TComparison comparison(TFlushing::kReadOnly, "100 opens of a 1% filter counted | COUNT(*)");
  std::int64_t sum = 0;
  for (auto _ : state) {
    comparison.TimeOurs([&] {
      for (int i = 0; i < kRounds; ++i) {
        table->Open();
        sum += table->RecordCount();
        table->Close();
      }
    });
    comparison.TimePeer([&] {
      for (int i = 0; i < kRounds; ++i) {
        sqlite3_step(count);
        sum -= sqlite3_column_int(count, 0);
        sqlite3_reset(count);
      }
    });
  }
  if (sum != 0) state.SkipWithError("the two counted differently");
  sqlite3_finalize(count);
  comparison.Report(state, kRounds);
}
BENCHMARK(BM_FilteredOpenAndCount)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
