// Cursor filters against SQLite on the same rows in the same process: an indexed
// integer comparison over 1M rows at 1%, 50% and 90% selectivity (the view's record
// count against SELECT COUNT(*) ... WHERE on an indexed column; the index-served
// filter must read no record), the 1% view walked to its end in the index's order
// reading every record against SELECT * ... WHERE on the indexed column read to its
// last row, and LOWER(memo) LIKE '%word%' over 10k rows of 4 KB memos against SQLite's
// LIKE. Both sides only read (SQLite with journal_mode=OFF, synchronous=OFF) and take
// the best of the same runs.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/data_cursor.h"
#include "engine/data_directory.h"
#include "engine/data_session.h"
#include "engine/data_table.h"
#include "engine/engine_start.h"
#include "engine/file_integers.h"
#include "engine/filter.h"
#include "engine/table_definition.h"
#include "bench/bench_support.h"

namespace {

using namespace vellum::bench;

using namespace vellum;
namespace fi = file_integers;

// The two fixtures below each hold the engine; it stops when the last of them is
// destroyed at exit, not while the other still has its cursor open.
struct TEngine {
  static inline std::int32_t holders = 0;
  TEngine() {
    if (holders++ == 0) StartEngine();
  }
  ~TEngine() {
    if (--holders == 0) StopEngine();
  }
};

// A table definition held with its descriptors.
struct TDefinition {
  std::vector<std::unique_ptr<TEngineFieldDesc>> Fields;
  std::vector<const TEngineFieldDesc*> FieldList;
  std::vector<std::unique_ptr<TEngineIndexDesc>> Indexes;
  std::vector<const TEngineIndexDesc*> IndexList;
  TTableDefinition Definition;

  std::uint16_t Field(const char* name, std::uint8_t type, std::uint8_t size = 0, std::uint8_t subType = 0) {
    auto desc = std::make_unique<TEngineFieldDesc>();
    desc->Number = static_cast<std::uint16_t>(Fields.size() + 1);
    desc->SetName(name);
    desc->DataType = type;
    desc->SubType = subType;
    desc->Size = size;
    Fields.push_back(std::move(desc));
    return Fields.back()->Number;
  }
  TEngineIndexDesc& Index(const char* name, std::uint16_t field, bool unique) {
    auto desc = std::make_unique<TEngineIndexDesc>();
    desc->SetName(name);
    desc->FieldNumbers[0] = field;
    desc->FieldCount = field ? 1 : 0;
    desc->Unique = unique ? 1 : 0;
    Indexes.push_back(std::move(desc));
    return *Indexes.back();
  }
  const TTableDefinition& Get() {
    FieldList.clear();
    for (auto& f : Fields) FieldList.push_back(f.get());
    IndexList.clear();
    for (auto& i : Indexes) IndexList.push_back(i.get());
    Definition.FieldCount = static_cast<std::uint16_t>(FieldList.size());
    Definition.Fields = FieldList.data();
    Definition.SecondaryCount = static_cast<std::uint8_t>(IndexList.size() - 1);
    Definition.Indexes = IndexList.data();
    Definition.BlobBlockSize = 512;
    Definition.AllowEmptyPrimary = true;
    return Definition;
  }
};

// The count of a prepared COUNT(*), timed as one run of the peer.
std::int64_t SqliteCount(sqlite3_stmt* statement, TComparison& comparison) {
  std::int64_t count = -1;
  comparison.TimePeer([&] {
    if (sqlite3_step(statement) == SQLITE_ROW) count = sqlite3_column_int64(statement, 0);
    sqlite3_reset(statement);
  });
  return count;
}

// ---- An indexed integer over a million rows ---------------------------------------

constexpr std::int32_t kRows = 1'000'000;

struct TIndexedTables {
  TBenchFolder Folder;
  TEngine Engine;
  TDataDirectory* Directory = nullptr;
  std::unique_ptr<TDataCursor> Cursor;
  sqlite3* Db = nullptr;

  TIndexedTables() {
    Directory = CurrentEngineSession()->OpenDirectory("BENCH", Folder.Path().string());
    TDefinition d;
    const std::uint16_t id = d.Field("ID", kFieldTypeInteger);
    const std::uint16_t v = d.Field("V", kFieldTypeInteger);
    d.Field("PAD", kFieldTypeString, 20);
    d.Index("", id, true);
    d.Index("BY_V", v, false);
    {
      TDataCursor creator(Directory);
      creator.SetTableName("NUMBERS");
      creator.SetExclusive(true);
      creator.CreateTable(d.Get());
    }
    Cursor = std::make_unique<TDataCursor>(Directory);
    Cursor->SetTableName("NUMBERS");
    Cursor->SetExclusive(true);
    Cursor->Open();

    sqlite3_open((Folder / "numbers.db").c_str(), &Db);
    ApplyPeerSettings(Db, TFlushing::kReadOnly);
    Exec(Db, "CREATE TABLE t(id INTEGER PRIMARY KEY, v INTEGER, pad TEXT)");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(Db, "INSERT INTO t VALUES(?, ?, 'padding text here')", -1, &insert, nullptr);
    Exec(Db, "BEGIN");

    // The values 0 .. 999999 in random order.
    std::vector<std::int32_t> values(kRows);
    for (std::int32_t i = 0; i < kRows; ++i) values[i] = i;
    std::shuffle(values.begin(), values.end(), std::mt19937(7));
    std::vector<std::uint8_t> image(Cursor->GetRecordSize());
    std::uint8_t value[kFieldValueSize] = {};
    for (std::int32_t i = 0; i < kRows; ++i) {
      Cursor->InitRecord(image.data());
      fi::PutI32(value, i + 1);
      Cursor->PutField(id, image.data(), false, value);
      fi::PutI32(value, values[i]);
      Cursor->PutField(v, image.data(), false, value);
      std::memset(value, 0, sizeof value);
      std::memcpy(value, "padding text here", 17);
      Cursor->PutField(3, image.data(), false, value);
      Cursor->InsertRecord(image.data(), false);
      sqlite3_bind_int(insert, 1, i + 1);
      sqlite3_bind_int(insert, 2, values[i]);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    Exec(Db, "COMMIT");
    sqlite3_finalize(insert);
    Exec(Db, "CREATE INDEX t_v ON t(v)");
    Cursor->WriteTableCache(true, true, true);
  }
  ~TIndexedTables() {
    sqlite3_close(Db);
    Cursor.reset();
  }
};

TIndexedTables& Indexed() {
  static TIndexedTables tables;
  return tables;
}

void BM_IndexedFilter(benchmark::State& state) {
  TIndexedTables& t = Indexed();
  const std::int32_t limit = static_cast<std::int32_t>(state.range(0)) * (kRows / 100);
  const std::string text = "V < " + std::to_string(limit);
  sqlite3_stmt* statement = Prepare(t.Db, "SELECT COUNT(*) FROM t WHERE v < " + std::to_string(limit));
  TComparison comparison(TFlushing::kReadOnly, "an index-served filter's count | COUNT(*)");
  std::int32_t count = 0;
  std::int64_t sqliteCount = 0;
  std::int32_t recordsRead = 0;
  for (auto _ : state) {
    // Nothing of the data file is cached: a record read would show in the cache.
    t.Cursor->Table()->DataFile().DropCache();
    const TStopwatch watch;
    TFilter* filter = t.Cursor->AddFilter(nullptr, text, nullptr, true, nullptr, false, true, false, false);
    t.Cursor->ActivateFilter(filter);
    count = t.Cursor->GetRecordCount();
    const double taken = watch.Seconds();
    comparison.Ours(watch);
    recordsRead = t.Cursor->Table()->DataFile().CachedCount();
    t.Cursor->DropFilter(filter);
    state.SetIterationTime(taken);
    sqliteCount = SqliteCount(statement, comparison);
  }
  sqlite3_finalize(statement);
  if (sqliteCount != count || count != limit) state.SkipWithError("the counts differ");
  // The cursor reads its current record when it re-positions; the filter reads none.
  if (recordsRead > 1) state.SkipWithError("the index-served filter read records");
  state.counters["rows"] = count;
  state.counters["records_read"] = recordsRead;
  comparison.Report(state, count);
}
BENCHMARK(BM_IndexedFilter)
    ->Arg(1)
    ->Arg(50)
    ->Arg(90)
    ->ArgName("percent")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// Reading every record of the 1% view walked in the filtered index's own order, against
// SELECT ... WHERE v < limit ORDER BY v (or a band in the middle of the values, as BETWEEN
// or as two comparisons) read to its end through SQLite's index on v. Nothing is written;
// the filter's activation is timed with the reads, as SQLite's statement preparation is
// with its steps. bounded:0 walks every key of the index as the cursor did before it kept
// to the keys of the filter's range.
void BM_IndexedFilterReadAll(benchmark::State& state) {
  TIndexedTables& t = Indexed();
  const std::int32_t limit = static_cast<std::int32_t>(state.range(0)) * (kRows / 100);
  const std::int32_t from = state.range(1) != 0 ? (kRows - limit) / 2 : 0;
  // middle 1: V BETWEEN a AND b; middle 2: V >= a AND V < b + 1.
  const std::string condition =
      state.range(1) == 0   ? " < " + std::to_string(limit)
      : state.range(1) == 1 ? " BETWEEN " + std::to_string(from) + " AND " + std::to_string(from + limit - 1)
                            : " >= " + std::to_string(from) + " AND V < " + std::to_string(from + limit);
  const std::string text = "V" + condition;
  const std::string sql = "SELECT id, v, pad FROM t WHERE v" + condition + " ORDER BY v";
  TComparison comparison(TFlushing::kReadOnly, "a 1% filter on an index read to its end | SELECT ... WHERE ... ORDER BY");
  t.Cursor->SwitchIndexByName("BY_V");
  t.Cursor->SetBoundedViewWalk(state.range(2) != 0);
  std::vector<std::uint8_t> image(t.Cursor->GetRecordSize());
  const std::int32_t padOffset = t.Cursor->FieldDescAt(3)->Offset + 1;
  std::int64_t ours = 0, theirs = 0, sum = 0;
  for (auto _ : state) {
    ours = theirs = 0;
    const TStopwatch watch;
    TFilter* filter = t.Cursor->AddFilter(nullptr, text, nullptr, true, nullptr, false, true, false, false);
    t.Cursor->ActivateFilter(filter);
    t.Cursor->First();
    bool isNull = false;
    std::uint8_t value[kFieldValueSize] = {};
    while (t.Cursor->GetNextRecord(image.data()) == 0) {
      t.Cursor->GetField(2, image.data(), isNull, value);
      sum += fi::GetI32(value) + static_cast<std::int64_t>(std::strlen(reinterpret_cast<const char*>(image.data() + padOffset)));
      ++ours;
    }
    comparison.Ours(watch);
    state.SetIterationTime(watch.Seconds());
    t.Cursor->DropFilter(filter);
    comparison.TimePeer([&] {
      sqlite3_stmt* statement = Prepare(t.Db, sql);
      while (sqlite3_step(statement) == SQLITE_ROW) {
        sum -= sqlite3_column_int(statement, 1) + sqlite3_column_bytes(statement, 2);
        benchmark::DoNotOptimize(sqlite3_column_int(statement, 0));
        ++theirs;
      }
      sqlite3_finalize(statement);
    });
  }
  t.Cursor->SetBoundedViewWalk(true);
  t.Cursor->SwitchIndex(0);
  if (ours != theirs || sum != 0 || ours != limit) state.SkipWithError("the rows differ");
  state.counters["rows"] = static_cast<double>(ours);
  comparison.Report(state, static_cast<double>(ours));
}
BENCHMARK(BM_IndexedFilterReadAll)
    ->Args({1, 0, 1})
    ->Args({1, 1, 1})
    ->Args({1, 2, 1})
    ->Args({1, 0, 0})
    ->Args({1, 1, 0})
    ->ArgNames({"percent", "middle", "bounded"})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// ---- LOWER(memo) LIKE '%word%' over 4 KB memos ------------------------------------

constexpr std::int32_t kMemoRows = 10'000;
constexpr std::size_t kMemoBytes = 4096;

struct TMemoTables {
  TBenchFolder Folder;
  TEngine Engine;
  TDataDirectory* Directory = nullptr;
  std::unique_ptr<TDataCursor> Cursor;
  sqlite3* Db = nullptr;
  std::int64_t Expected = 0;

  TMemoTables() {
    Directory = CurrentEngineSession()->OpenDirectory("BENCH", Folder.Path().string());
    TDefinition d;
    const std::uint16_t id = d.Field("ID", kFieldTypeInteger);
    const std::uint16_t memo = d.Field("M", kFieldTypeBlob, 0, kFieldSubTypeMemo);
    d.Index("", id, true);
    {
      TDataCursor creator(Directory);
      creator.SetTableName("MEMOS");
      creator.SetExclusive(true);
      creator.CreateTable(d.Get());
    }
    Cursor = std::make_unique<TDataCursor>(Directory);
    Cursor->SetTableName("MEMOS");
    Cursor->SetExclusive(true);
    Cursor->Open();

    sqlite3_open((Folder / "memos.db").c_str(), &Db);
    ApplyPeerSettings(Db, TFlushing::kReadOnly);
    Exec(Db, "CREATE TABLE t(id INTEGER PRIMARY KEY, m TEXT)");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(Db, "INSERT INTO t VALUES(?, ?)", -1, &insert, nullptr);
    Exec(Db, "BEGIN");

    // Texts of random words in mixed case; about one in eight holds "Kordal".
    std::mt19937 random(11);
    std::vector<std::uint8_t> image(Cursor->GetRecordSize());
    std::uint8_t value[kFieldValueSize] = {};
    for (std::int32_t i = 0; i < kMemoRows; ++i) {
      std::string text;
      while (text.size() < kMemoBytes - 16) {
        const std::size_t length = 2 + random() % 9;
        for (std::size_t k = 0; k < length; ++k)
          text += static_cast<char>((random() % 7 == 0 ? 'A' : 'a') + static_cast<int>(random() % 26));
        text += ' ';
      }
      if (random() % 8 == 0) text.insert(random() % text.size(), "Kordal");
      text.resize(kMemoBytes);
      if (text.find("Kordal") != std::string::npos || text.find("kordal") != std::string::npos) ++Expected;
      Cursor->InitRecord(image.data());
      fi::PutI32(value, i + 1);
      Cursor->PutField(id, image.data(), false, value);
      static_cast<void>(Cursor->OpenBlob(memo, image.data(), kBlobWrite, false, 1));
      static_cast<void>(Cursor->WriteBlob(memo, image.data(), false, 0, text.data(), static_cast<std::int32_t>(text.size())));
      Cursor->InsertRecord(image.data(), false);
      sqlite3_bind_int(insert, 1, i + 1);
      sqlite3_bind_text(insert, 2, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    Exec(Db, "COMMIT");
    sqlite3_finalize(insert);
    Cursor->WriteTableCache(true, true, true);
  }
  ~TMemoTables() {
    sqlite3_close(Db);
    Cursor.reset();
  }
};

void BM_MemoLike(benchmark::State& state) {
  static TMemoTables t;
  sqlite3_stmt* statement = Prepare(t.Db, "SELECT COUNT(*) FROM t WHERE LOWER(m) LIKE '%kordal%'");
  TComparison comparison(TFlushing::kReadOnly, "LOWER(memo) LIKE over 10k 4 KB memos, counted | COUNT(*)");
  std::int32_t count = 0;
  std::int64_t sqliteCount = 0;
  for (auto _ : state) {
    const TStopwatch watch;
    TFilter* filter =
        t.Cursor->AddFilter(nullptr, "LOWER(M) LIKE '%kordal%'", nullptr, true, nullptr, false, true, false, false);
    t.Cursor->ActivateFilter(filter);
    count = t.Cursor->GetRecordCount();
    const double taken = watch.Seconds();
    comparison.Ours(watch);
    t.Cursor->DropFilter(filter);
    state.SetIterationTime(taken);
    sqliteCount = SqliteCount(statement, comparison);
  }
  sqlite3_finalize(statement);
  if (sqliteCount != count || count != t.Expected) state.SkipWithError("the counts differ");
  state.counters["rows"] = count;
  comparison.Report(state, kMemoRows);
}
BENCHMARK(BM_MemoLike)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
