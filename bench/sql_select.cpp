// SELECT through the SQL engine against SQLite on the same rows in the same process,
// each result read to its last row on both sides: a join of 100k rows to 10k through
// the smaller table's index, GROUP BY with SUM, COUNT and AVG over 1M rows into 100
// groups, ORDER BY on an unindexed text column of 500k rows into a built result, and a
// live SELECT * over an indexed range of 1% of 1M rows; and one point select by the
// primary key, prepared once and executed 100,000 times with new parameter values
// against a reused SQLite prepared statement (live and built results on our side).
//
// Both sides read every column of every row (the engine each field of the record, SQLite
// each column in its stored type) and take the best of the same number of runs. The
// engine's tables are opened shared by the statement and only read, so nothing is
// flushed while a query runs; its result tables are exclusive and never flushed.
// SQLite runs on a file in the same folder with journal_mode=OFF and synchronous=OFF,
// so that neither side writes a journal or syncs.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/data_cursor.h"
#include "engine/data_directory.h"
#include "engine/data_session.h"
#include "engine/engine_start.h"
#include "engine/file_integers.h"
#include "engine/table_definition.h"
#include "sql/query_statement.h"
#include "bench/bench_support.h"
#include "bench/bench_tables.h"

namespace {

using namespace vellum::bench;

using namespace vellum;
namespace fi = file_integers;

// The folder, the engine and the peer database; each benchmark's tables are made once.
class TFixture : public vellum::bench::TSqlBenchFolder {
 public:
  TFixture() : TSqlBenchFolder(TFlushing::kReadOnly) {}

  // Makes the benchmark's tables on first use, in both engines.
  void Ensure(const std::string& what) {
    if (made_.count(what)) return;
    made_.insert(what);
    std::mt19937 random(7);
    if (what == "join") {
      // BIG(ID, K, V): K joins SMALL's key; SMALL(K primary, NAME).
      Make("BIG", {{"ID", kFieldTypeInteger, 0}, {"K", kFieldTypeInteger, 0}, {"V", kFieldTypeInteger, 0}}, {1}, {},
           100'000, [&](std::int32_t i, std::vector<std::int64_t>& ints, std::string&) {
             ints = {i + 1, static_cast<std::int64_t>(random() % 10'000) + 1,
                     static_cast<std::int64_t>(random() % 1000)};
           });
      Make("SMALL", {{"K", kFieldTypeInteger, 0}, {"NAME", kFieldTypeString, 20}}, {1}, {}, 10'000,
           [&](std::int32_t i, std::vector<std::int64_t>& ints, std::string& text) {
             ints = {i + 1};
             text = "name " + std::to_string(i + 1);
           });
    } else if (what == "group") {
      // FACTS(ID, G, V): 100 groups.
      Make("FACTS", {{"ID", kFieldTypeInteger, 0}, {"G", kFieldTypeInteger, 0}, {"V", kFieldTypeInteger, 0}}, {}, {},
           1'000'000, [&](std::int32_t i, std::vector<std::int64_t>& ints, std::string&) {
             ints = {i + 1, static_cast<std::int64_t>(random() % 100), static_cast<std::int64_t>(random() % 10'000)};
           });
    } else if (what == "words") {
      // WORDS(ID, S): S unindexed text.
      Make("WORDS", {{"ID", kFieldTypeInteger, 0}, {"S", kFieldTypeString, 20}}, {}, {}, 500'000,
           [&](std::int32_t i, std::vector<std::int64_t>& ints, std::string& text) {
             ints = {i + 1};
             text = "w" + std::to_string(random() % 100'000'000);
           });
    } else if (what == "ranged") {
      // RANGED(ID, X indexed, V).
      Make("RANGED", {{"ID", kFieldTypeInteger, 0}, {"X", kFieldTypeInteger, 0}, {"V", kFieldTypeInteger, 0}}, {1},
           {2}, 1'000'000, [&](std::int32_t i, std::vector<std::int64_t>& ints, std::string&) {
             ints = {i + 1, static_cast<std::int64_t>(random() % 1'000'000), i % 977};
           });
    }
  }

  // Prepares, executes and reads the result to its end; the rows read.
  std::int64_t RunEngine(const char* text, bool live, double& seconds) {
    const auto start = std::chrono::steady_clock::now();
    TQueryStatement statement(directory_);
    statement.SetRequestLive(live);
    std::int32_t end = 0;
    statement.Prepare(text, end);
    TDataCursor* cursor = nullptr;
    statement.Execute(cursor);
    std::vector<std::uint8_t> image(cursor->GetRecordSize());
    std::uint8_t value[kFieldValueSize + 1];
    const std::uint16_t fields = cursor->GetFieldCount();
    std::int64_t rows = 0;
    std::int64_t sum = 0;
    cursor->First();
    while (cursor->GetNextRecord(image.data()) == 0) {
      for (std::uint16_t f = 1; f <= fields; ++f) {
        bool isNull = false;
        cursor->GetField(f, image.data(), isNull, value);
        sum += value[0];
      }
      ++rows;
    }
    benchmark::DoNotOptimize(sum);
    seconds = Seconds(start);
    return rows;
  }

  // Prepares "SELECT * FROM RANGED WHERE ID = ?" once, then binds a new ID and executes
  // it count times, reading the one row each time; the sum of the V values read.
  std::int64_t RunEnginePointSelects(bool live, std::int32_t count, double& seconds) {
    const auto start = std::chrono::steady_clock::now();
    TQueryStatement statement(directory_);
    statement.SetRequestLive(live);
    std::int32_t end = 0;
    statement.Prepare("SELECT * FROM RANGED WHERE ID = ?", end);
    TParameterDescriptor descriptor;
    descriptor.DataType = kFieldTypeInteger;
    descriptor.StoredSize = 4;
    descriptor.Offset = 0;
    const TParameterDescriptor* descriptors[] = {&descriptor};
    std::uint8_t buffer[5] = {1};
    std::vector<std::uint8_t> image;
    std::uint8_t value[kFieldValueSize + 1];
    std::int64_t sum = 0;
    std::uint32_t key = 12345;
    for (std::int32_t i = 0; i < count; ++i) {
      key = key * 1103515245u + 12345u;
      fi::PutI32(buffer + 1, static_cast<std::int32_t>(key % 1'000'000) + 1);
      statement.SetParams(1, descriptors, buffer);
      TDataCursor* cursor = nullptr;
      statement.Execute(cursor);
      image.resize(cursor->GetRecordSize());
      cursor->First();
      while (cursor->GetNextRecord(image.data()) == 0) {
        bool isNull = false;
        cursor->GetField(3, image.data(), isNull, value);
        sum += fi::GetI32(value);
      }
    }
    seconds = Seconds(start);
    return sum;
  }

  std::int64_t RunSqlitePointSelects(std::int32_t count, double& seconds) {
    const auto start = std::chrono::steady_clock::now();
    sqlite3_stmt* select = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT * FROM RANGED WHERE ID = ?", -1, &select, nullptr) != SQLITE_OK)
      std::abort();
    std::int64_t sum = 0;
    std::uint32_t key = 12345;
    for (std::int32_t i = 0; i < count; ++i) {
      key = key * 1103515245u + 12345u;
      sqlite3_bind_int(select, 1, static_cast<int>(key % 1'000'000) + 1);
      while (sqlite3_step(select) == SQLITE_ROW) sum += sqlite3_column_int(select, 2);
      sqlite3_reset(select);
    }
    sqlite3_finalize(select);
    seconds = Seconds(start);
    return sum;
  }

  std::int64_t RunSqlite(const char* text, double& seconds) {
    const auto start = std::chrono::steady_clock::now();
    sqlite3_stmt* select = nullptr;
    if (sqlite3_prepare_v2(db_, text, -1, &select, nullptr) != SQLITE_OK) std::abort();
    std::int64_t rows = 0;
    std::int64_t sum = 0;
    const int columns = sqlite3_column_count(select);
    while (sqlite3_step(select) == SQLITE_ROW) {
      for (int i = 0; i < columns; ++i) {
        switch (sqlite3_column_type(select, i)) {
          case SQLITE_INTEGER: sum += sqlite3_column_int64(select, i); break;
          case SQLITE_FLOAT: sum += static_cast<std::int64_t>(sqlite3_column_double(select, i)); break;
          case SQLITE_TEXT: sum += *sqlite3_column_text(select, i) + sqlite3_column_bytes(select, i); break;
          default: break;
        }
      }
      ++rows;
    }
    sqlite3_finalize(select);
    benchmark::DoNotOptimize(sum);
    seconds = Seconds(start);
    return rows;
  }

 private:
  template <class Fill>
  void Make(const std::string& name, const std::vector<TBenchColumn>& columns, std::vector<std::uint16_t> primary,
            std::vector<std::uint16_t> secondary, std::int32_t rows, Fill fill) {
    MakeBenchTable(directory_, db_, name, columns, primary, secondary, rows, fill);
  }

  std::set<std::string> made_;
};

TFixture& Fixture() {
  static TFixture fixture;
  return fixture;
}

// Runs both sides once per iteration, keeping each side's best time; both must give the
// same answer (rows read, or values summed). Reports the comparison and returns the
// engine's answer.
template <class Engine, class Sqlite>
std::int64_t CompareRuns(benchmark::State& state, const std::string& work, Engine engine, Sqlite sqlite,
                         const char* mismatch, double items = 0) {
  TComparison comparison(TFlushing::kReadOnly, work);
  std::int64_t answer = 0, sqliteAnswer = 0;
  for (auto _ : state) {
    double seconds = 0;
    const TStopwatch engineWatch;
    answer = engine(seconds);
    comparison.Ours(seconds, engineWatch.Cpu());
    state.SetIterationTime(seconds);
    const TStopwatch sqliteWatch;
    sqliteAnswer = sqlite(seconds);
    comparison.Peer(seconds, sqliteWatch.Cpu());
  }
  if (answer != sqliteAnswer) state.SkipWithError(mismatch);
  comparison.Report(state, items > 0 ? items : static_cast<double>(answer));
  return answer;
}

void Compare(benchmark::State& state, const char* tables, const char* engineText, const char* sqliteText,
             bool live) {
  TFixture& f = Fixture();
  f.Ensure(tables);
  const std::int64_t rows = CompareRuns(
      state, std::string(live ? "live" : "built") + " result read to its end",
      [&](double& seconds) { return f.RunEngine(engineText, live, seconds); },
      [&](double& seconds) { return f.RunSqlite(sqliteText, seconds); }, "the engines gave different row counts");
  state.counters["rows"] = static_cast<double>(rows);
}

void BM_JoinThroughIndex(benchmark::State& state) {
  Compare(state, "join", "SELECT b.ID, b.V, s.NAME FROM BIG b, SMALL s WHERE b.K = s.K",
          "SELECT b.ID, b.V, s.NAME FROM BIG b, SMALL s WHERE b.K = s.K", false);
}

void BM_GroupBy(benchmark::State& state) {
  Compare(state, "group", "SELECT G, SUM(V), COUNT(*), AVG(V) FROM FACTS GROUP BY G",
          "SELECT G, SUM(V), COUNT(*), AVG(V) FROM FACTS GROUP BY G", false);
}

void BM_OrderByText(benchmark::State& state) {
  Compare(state, "words", "SELECT ID, S FROM WORDS ORDER BY S", "SELECT ID, S FROM WORDS ORDER BY S", false);
}

void BM_LiveIndexedRange(benchmark::State& state) {
  Compare(state, "ranged", "SELECT * FROM RANGED WHERE X BETWEEN 250000 AND 259999",
          "SELECT * FROM RANGED WHERE X BETWEEN 250000 AND 259999", true);
}

void PointSelects(benchmark::State& state, bool live) {
  TFixture& f = Fixture();
  f.Ensure("ranged");
  constexpr std::int32_t kCount = 100'000;
  CompareRuns(
      state, std::string("100k executions of one prepared point select, ") + (live ? "live" : "built"),
      [&](double& seconds) { return f.RunEnginePointSelects(live, kCount, seconds); },
      [&](double& seconds) { return f.RunSqlitePointSelects(kCount, seconds); }, "the engines read different values", kCount);
  state.counters["executions"] = kCount;
}

void BM_PointSelectReexecutedLive(benchmark::State& state) { PointSelects(state, true); }
void BM_PointSelectReexecutedBuilt(benchmark::State& state) { PointSelects(state, false); }

BENCHMARK(BM_JoinThroughIndex)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupBy)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrderByText)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiveIndexedRange)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PointSelectReexecutedLive)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PointSelectReexecutedBuilt)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
