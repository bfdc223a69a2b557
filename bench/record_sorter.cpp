// The record sorter against SQLite on the same rows in the same process: 500k rows
// sorted on an unindexed integer field (through run files, the table being larger than
// the record cache) against SELECT ... ORDER BY on that field read to its last row. One
// run on each side: the sort leaves the table in order, so a second run would sort
// sorted records. The engine's sort writes its table exclusively without flushing;
// SQLite runs with journal_mode=OFF and synchronous=OFF.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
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
#include "engine/record_sorter.h"
#include "engine/table_definition.h"
#include "bench/bench_support.h"

namespace {

using namespace vellum::bench;

using namespace vellum;
namespace fi = file_integers;

constexpr std::int32_t kRows = 500'000;

void BM_SortUnindexed(benchmark::State& state) {
  TBenchFolder benchFolder;
  const std::filesystem::path& folder = benchFolder.Path();
  StartEngine();
  TDataSession* session = CurrentEngineSession();
  session->SetPrivateDir(folder.string());
  TDataDirectory* directory = session->OpenDirectory("BENCH", folder.string());

  // ID, V (the sort field, random), NAME: a table without indexes, as the SQL engine's
  // result tables are.
  std::vector<std::unique_ptr<TEngineFieldDesc>> fields;
  for (auto [name, type, size] : {std::tuple{"ID", kFieldTypeInteger, 0}, std::tuple{"V", kFieldTypeInteger, 0},
                                   std::tuple{"NAME", kFieldTypeString, 20}}) {
    auto desc = std::make_unique<TEngineFieldDesc>();
    desc->Number = static_cast<std::uint16_t>(fields.size() + 1);
    desc->SetName(name);
    desc->DataType = type;
    desc->Size = static_cast<std::uint8_t>(size);
    fields.push_back(std::move(desc));
  }
  std::vector<const TEngineFieldDesc*> fieldList;
  for (auto& f : fields) fieldList.push_back(f.get());
  TEngineIndexDesc primary;
  const TEngineIndexDesc* indexes[] = {&primary};
  TTableDefinition definition;
  definition.FieldCount = 3;
  definition.Fields = fieldList.data();
  definition.Indexes = indexes;
  definition.AllowEmptyPrimary = true;
  definition.BlobBlockSize = 512;
  {
    TDataCursor creator(directory);
    creator.SetTableName("ROWS");
    creator.SetExclusive(true);
    creator.CreateTable(definition);
  }
  auto cursor = std::make_unique<TDataCursor>(directory);
  cursor->SetTableName("ROWS");
  cursor->SetExclusive(true);
  cursor->Open();

  sqlite3* db = nullptr;
  sqlite3_open((folder / "rows.db").c_str(), &db);
  ApplyPeerSettings(db, TFlushing::kExclusiveAtClose);
  Exec(db, "CREATE TABLE t(id INTEGER PRIMARY KEY, v INTEGER, name TEXT)");
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?, ?, ?)", -1, &insert, nullptr);
  Exec(db, "BEGIN");
  std::mt19937 random(3);
  std::vector<std::uint8_t> image(cursor->GetRecordSize());
  std::uint8_t value[kFieldValueSize] = {};
  for (std::int32_t i = 0; i < kRows; ++i) {
    const std::int32_t v = static_cast<std::int32_t>(random() % 1000000);
    char name[21];
    std::snprintf(name, sizeof name, "row %d", i);
    cursor->InitRecord(image.data());
    fi::PutI32(value, i + 1);
    cursor->PutField(1, image.data(), false, value);
    fi::PutI32(value, v);
    cursor->PutField(2, image.data(), false, value);
    std::memset(value, 0, sizeof value);
    std::memcpy(value, name, std::strlen(name));
    cursor->PutField(3, image.data(), false, value);
    cursor->InsertRecord(image.data(), false);
    sqlite3_bind_int(insert, 1, i + 1);
    sqlite3_bind_int(insert, 2, v);
    sqlite3_bind_text(insert, 3, name, -1, SQLITE_TRANSIENT);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  Exec(db, "COMMIT");
  sqlite3_finalize(insert);
  cursor->WriteTableCache(true, true, true);

  TEngineFieldDesc sortField = *cursor->FieldDescAt(2);
  const TEngineFieldDesc* sortFields[] = {&sortField};
  TSortRequest request;
  request.FieldCount = 1;
  request.Fields = sortFields;
  TComparison comparison(TFlushing::kExclusiveAtClose, "500k records sorted | ORDER BY read to its end");
  sqlite3_stmt* select = Prepare(db, "SELECT id, v, name FROM t ORDER BY v");
  for (auto _ : state) {
    const TStopwatch watch;
    cursor->SortRecords(request);
    comparison.Ours(watch);
    state.SetIterationTime(watch.Seconds());
    comparison.TimePeer([&] {
      std::int64_t sum = 0;
      while (sqlite3_step(select) == SQLITE_ROW)
        sum += sqlite3_column_int(select, 0) + sqlite3_column_int(select, 1) + sqlite3_column_bytes(select, 2);
      benchmark::DoNotOptimize(sum);
      sqlite3_reset(select);
    });
  }
  sqlite3_finalize(select);
  // The records in order, and no run file left.
  bool ordered = true;
  std::int32_t previous = INT32_MIN;
  std::int32_t read = 0;
  cursor->First();
  while (cursor->GetNextRecord(image.data()) == 0) {
    bool isNull = false;
    cursor->GetField(2, image.data(), isNull, value);
    const std::int32_t v = fi::GetI32(value);
    ordered = ordered && v >= previous;
    previous = v;
    ++read;
  }
  if (!ordered || read != kRows) state.SkipWithError("the sorted records are out of order");
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == ".TMP") state.SkipWithError("a run file was left");

  sqlite3_close(db);
  cursor.reset();
  StopEngine();
  comparison.Report(state, kRows);
}
BENCHMARK(BM_SortUnindexed)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
