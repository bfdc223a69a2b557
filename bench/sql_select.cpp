// SELECT through the SQL engine against SQLite on the same rows in the same process,
// each result read to its last row on both sides: a join of 100k rows to 10k through
// the smaller table's index, GROUP BY with SUM, COUNT and AVG over 1M rows into 100
// groups, ORDER BY on an unindexed text column of 500k rows into a built result, and a
// live SELECT * over an indexed range of 1% of 1M rows.
//
// The engine's tables are opened shared by the statement and only read, so nothing is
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

namespace {

using vellum::bench::Exec;
using vellum::bench::Seconds;

using namespace vellum;
namespace fi = file_integers;

struct TColumn {
  const char* Name;
  std::uint8_t Type;
  std::uint8_t Size;
};

// The folder, the engine and the peer database; each benchmark's tables are made once.
class TFixture {
 public:
  TFixture() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vellum-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    folder_ = pattern;
    StartEngine();
    TDataSession* session = CurrentEngineSession();
    session->SetPrivateDir(folder_.string());
    directory_ = session->OpenDirectory("BENCH", folder_.string());
    sqlite3_open((folder_ / "peer.db").c_str(), &db_);
    Exec(db_, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF");
  }
  ~TFixture() {
    sqlite3_close(db_);
    StopEngine();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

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
    std::int64_t rows = 0;
    std::int64_t sum = 0;
    cursor->First();
    while (cursor->GetNextRecord(image.data()) == 0) {
      bool isNull = false;
      cursor->GetField(1, image.data(), isNull, value);
      sum += value[0];
      ++rows;
    }
    benchmark::DoNotOptimize(sum);
    seconds = Seconds(start);
    return rows;
  }

  std::int64_t RunSqlite(const char* text, double& seconds) {
    const auto start = std::chrono::steady_clock::now();
    sqlite3_stmt* select = nullptr;
    if (sqlite3_prepare_v2(db_, text, -1, &select, nullptr) != SQLITE_OK) std::abort();
    std::int64_t rows = 0;
    std::int64_t sum = 0;
    while (sqlite3_step(select) == SQLITE_ROW) {
      for (int i = 0; i < sqlite3_column_count(select); ++i) benchmark::DoNotOptimize(sqlite3_column_text(select, i));
      sum += sqlite3_column_int(select, 0);
      ++rows;
    }
    sqlite3_finalize(select);
    benchmark::DoNotOptimize(sum);
    seconds = Seconds(start);
    return rows;
  }

 private:
  template <class Fill>
  void Make(const std::string& name, const std::vector<TColumn>& columns, std::vector<std::uint16_t> primary,
            std::vector<std::uint16_t> secondary, std::int32_t rows, Fill fill) {
    std::vector<std::unique_ptr<TEngineFieldDesc>> fields;
    std::string liteColumns;
    for (const TColumn& c : columns) {
      auto desc = std::make_unique<TEngineFieldDesc>();
      desc->Number = static_cast<std::uint16_t>(fields.size() + 1);
      desc->SetName(c.Name);
      desc->DataType = c.Type;
      desc->Size = c.Size;
      fields.push_back(std::move(desc));
      liteColumns += std::string(liteColumns.empty() ? "" : ", ") + c.Name +
                     (c.Type == kFieldTypeString ? " TEXT" : " INTEGER");
      if (!primary.empty() && fields.size() == primary[0]) liteColumns += " PRIMARY KEY";
    }
    std::vector<const TEngineFieldDesc*> fieldList;
    for (auto& f : fields) fieldList.push_back(f.get());
    TEngineIndexDesc primaryIndex;
    for (std::size_t i = 0; i < primary.size(); ++i) primaryIndex.FieldNumbers[i] = primary[i];
    primaryIndex.FieldCount = static_cast<std::uint8_t>(primary.size());
    primaryIndex.Unique = 1;
    TEngineIndexDesc secondaryIndex;
    secondaryIndex.SetName("BYX");
    for (std::size_t i = 0; i < secondary.size(); ++i) secondaryIndex.FieldNumbers[i] = secondary[i];
    secondaryIndex.FieldCount = static_cast<std::uint8_t>(secondary.size());
    const TEngineIndexDesc* indexes[] = {&primaryIndex, &secondaryIndex};
    TTableDefinition definition;
    definition.FieldCount = static_cast<std::uint16_t>(fields.size());
    definition.Fields = fieldList.data();
    definition.Indexes = indexes;
    definition.SecondaryCount = secondary.empty() ? 0 : 1;
    definition.AllowEmptyPrimary = primary.empty();
    definition.BlobBlockSize = 512;
    {
      TDataCursor creator(directory_);
      creator.SetTableName(name);
      creator.SetExclusive(true);
      creator.CreateTable(definition);
    }
    TDataCursor cursor(directory_);
    cursor.SetTableName(name);
    cursor.SetExclusive(true);
    cursor.Open();

    Exec(db_, ("CREATE TABLE " + name + " (" + liteColumns + ")").c_str());
    std::string marks;
    for (std::size_t i = 0; i < columns.size(); ++i) marks += i ? ", ?" : "?";
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db_, ("INSERT INTO " + name + " VALUES (" + marks + ")").c_str(), -1, &insert, nullptr);
    Exec(db_, "BEGIN");
    std::vector<std::uint8_t> image(cursor.GetRecordSize());
    std::uint8_t value[kFieldValueSize] = {};
    std::vector<std::int64_t> ints;
    std::string text;
    for (std::int32_t i = 0; i < rows; ++i) {
      fill(i, ints, text);
      cursor.InitRecord(image.data());
      std::size_t next = 0;
      for (std::size_t c = 0; c < columns.size(); ++c) {
        std::memset(value, 0, sizeof value);
        if (columns[c].Type == kFieldTypeString) {
          std::memcpy(value, text.data(), text.size());
          sqlite3_bind_text(insert, static_cast<int>(c + 1), text.c_str(), -1, SQLITE_TRANSIENT);
        } else {
          fi::PutI32(value, static_cast<std::int32_t>(ints[next]));
          sqlite3_bind_int64(insert, static_cast<int>(c + 1), ints[next]);
          ++next;
        }
        cursor.PutField(static_cast<std::uint16_t>(c + 1), image.data(), false, value);
      }
      cursor.InsertRecord(image.data(), false);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    Exec(db_, "COMMIT");
    sqlite3_finalize(insert);
    if (!secondary.empty())
      Exec(db_, ("CREATE INDEX " + name + "_X ON " + name + " (" + columns[secondary[0] - 1].Name + ")").c_str());
    cursor.Close(false);
  }

  std::filesystem::path folder_;
  TDataDirectory* directory_ = nullptr;
  sqlite3* db_ = nullptr;
  std::set<std::string> made_;
};

TFixture& Fixture() {
  static TFixture fixture;
  return fixture;
}

void Compare(benchmark::State& state, const char* tables, const char* engineText, const char* sqliteText,
             bool live) {
  TFixture& f = Fixture();
  f.Ensure(tables);
  double seconds = 0;
  std::int64_t rows = 0;
  for (auto _ : state) {
    rows = f.RunEngine(engineText, live, seconds);
    state.SetIterationTime(seconds);
  }
  double sqliteSeconds = 1e9;
  std::int64_t sqliteRows = 0;
  for (int run = 0; run < 3; ++run) {
    double s = 0;
    sqliteRows = f.RunSqlite(sqliteText, s);
    sqliteSeconds = std::min(sqliteSeconds, s);
  }
  if (rows != sqliteRows) state.SkipWithError("the engines gave different row counts");
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["sqlite_ms"] = sqliteSeconds * 1e3;
  state.counters["sqlite_ratio"] = seconds / sqliteSeconds;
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

BENCHMARK(BM_JoinThroughIndex)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupBy)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrderByText)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiveIndexedRange)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
