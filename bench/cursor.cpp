// Cursor work against SQLite doing the same on the same machine, each run reporting both
// rates and the ratio cursor time / SQLite time:
//   BulkInsert/exclusive    100k rows into an exclusive table, caches written at the end
//                           | one SQLite transaction
//   BulkInsert/transaction  100k rows into a shared table inside a directory transaction
//                           | one SQLite transaction
//   ShuffledInsert          1M rows with their keys in random order into an exclusive
//                           table, caches written at the end | one SQLite transaction
//   TransactionMemory       the heap that 100k inserts into a shared table hold inside a
//                           directory transaction before its commit, per row (no peer)
//   FindKey/exclusive:0|1   100k random key lookups in 100k rows (large:1 200k in 1M) on
//                           a shared or an exclusive cursor | prepared SELECT ... WHERE
//                           id = ?, in the normal or the exclusive locking mode
//   ScanIndexOrder          every row of 100k (large:1 1M) in primary-key order
//                           | SELECT * ... ORDER BY id
//   Blob1MB                 writing a 1 MB BLOB with its record, and reading it back
//                           | INSERT and SELECT of a 1 MB BLOB
// Rows are (id INTEGER primary key, name CHAR(20)). SQLite writes no journal (neither
// does the engine) and syncs where the engine flushes: never for an exclusive table
// (written at close) or a shared one outside transactions, at the commit of a
// transaction (synchronous=FULL). Both sides take the best of the same runs.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "engine/data_cursor.h"
#include "engine/data_directory.h"
#include "engine/data_session.h"
#include "engine/engine_start.h"
#include "engine/file_integers.h"
#include "tests/engine/table_definition_builder.h"

namespace {

using namespace vellum;
using namespace vellum::bench;

constexpr std::int32_t kRows = 100000;
constexpr std::int32_t kBlobSize = 1 << 20;
const char kName[] = "a name of twenty....";

class TBench {
 public:
  TBench(bool withBlob, TFlushing flushing) : withBlob_(withBlob), sequential_(kRows) {
    for (std::int32_t i = 0; i < kRows; ++i) sequential_[static_cast<std::size_t>(i)] = i + 1;
    StartEngine();
    directory_ = CurrentEngineSession()->OpenDirectory("", folder_.Path().string());
    sqlite3_open((folder_ / "bench.sqlite").c_str(), &db_);
    ApplyPeerSettings(db_, flushing);
  }
  ~TBench() {
    cursor_.reset();
    for (sqlite3_stmt* s : statements_) sqlite3_finalize(s);
    sqlite3_close(db_);
    StopEngine();
  }

  // A new table of that name in both engines.
  void CreateTables(const std::string& name) {
    cursor_.reset();
    testing::TTableBuilder b;
    std::uint16_t id = b.Field("ID", kFieldTypeInteger);
    b.Field("NAME", kFieldTypeString, 20);
    if (withBlob_) b.Field("DATA", kFieldTypeBlob);
    b.Primary({id});
    b.Header().BlobBlockSize = 4096;
    TDataCursor creator(directory_);
    creator.SetTableName(name);
    creator.SetExclusive(true);
    creator.CreateTable(b.Definition());
    Exec("DROP TABLE IF EXISTS " + name);
    Exec("CREATE TABLE " + name + " (id INTEGER PRIMARY KEY, name TEXT" + (withBlob_ ? ", data BLOB)" : ")"));
  }

  TDataCursor& OpenCursor(const std::string& name, bool exclusive) {
    cursor_ = std::make_unique<TDataCursor>(directory_);
    cursor_->SetTableName(name);
    cursor_->SetExclusive(exclusive);
    cursor_->Open();
    image_.assign(cursor_->GetRecordSize(), 0);
    return *cursor_;
  }
  void CloseCursor() { cursor_.reset(); }

  // The image of row id (the name fixed, no BLOB).
  std::uint8_t* Row(std::int32_t id) {
    TDataCursor& c = *cursor_;
    std::memset(image_.data(), 0, image_.size());
    const TEngineFieldDesc* a = c.FieldDescAt(1);
    const TEngineFieldDesc* n = c.FieldDescAt(2);
    image_[a->Offset] = 1;
    file_integers::PutI32(image_.data() + a->Offset + 1, id);
    image_[n->Offset] = 1;
    std::memcpy(image_.data() + n->Offset + 1, kName, sizeof kName - 1);
    return image_.data();
  }
  std::vector<std::uint8_t>& Image() { return image_; }

  sqlite3_stmt* Prepare(const std::string& sql) {
    statements_.push_back(bench::Prepare(db_, sql));
    return statements_.back();
  }
  void Exec(const std::string& sql) { bench::Exec(db_, sql.c_str()); }
  TDataDirectory* Directory() const { return directory_; }

  // Rows with the ids in that order, one transaction.
  void SqliteInsert(const std::string& name, const std::vector<std::int32_t>& ids) {
    sqlite3_stmt* insert = Prepare("INSERT INTO " + name + " (id, name) VALUES (?, ?)");
    Exec("BEGIN");
    for (std::int32_t id : ids) {
      sqlite3_bind_int(insert, 1, id);
      sqlite3_bind_text(insert, 2, kName, -1, SQLITE_STATIC);
      if (sqlite3_step(insert) != SQLITE_DONE) std::abort();
      sqlite3_reset(insert);
    }
    Exec("COMMIT");
  }

  // Rows 1 .. kRows in one transaction.
  void SqliteInsertAll(const std::string& name) { SqliteInsert(name, sequential_); }
  // The table of that name filled with rows 1 .. rows in both engines: ours through an
  // exclusive cursor written at close, SQLite's in one transaction.
  void FillTables(const std::string& name, std::int32_t rows = kRows) {
    CreateTables(name);
    TDataCursor& c = OpenCursor(name, true);
    for (std::int32_t id = 1; id <= rows; ++id) c.InsertRecord(Row(id), false);
    CloseCursor();
    std::vector<std::int32_t> ids(static_cast<std::size_t>(rows));
    for (std::int32_t i = 0; i < rows; ++i) ids[static_cast<std::size_t>(i)] = i + 1;
    SqliteInsert(name, ids);
  }

 private:
  bool withBlob_;
  std::vector<std::int32_t> sequential_;
  TBenchFolder folder_;
  TDataDirectory* directory_ = nullptr;
  std::unique_ptr<TDataCursor> cursor_;
  std::vector<std::uint8_t> image_;
  sqlite3* db_ = nullptr;
  std::vector<sqlite3_stmt*> statements_;
};

// Range 0: 0 exclusive table, 1 shared table inside a transaction.
void BM_BulkInsert(benchmark::State& state) {
  const bool transaction = state.range(0) != 0;
  const TFlushing flushing = transaction ? TFlushing::kCommitFlushes : TFlushing::kExclusiveAtClose;
  TBench bench(false, flushing);
  TComparison comparison(flushing, transaction ? "100k inserts, shared table, one transaction | one transaction"
                                               : "100k inserts, exclusive table to its close | one transaction");
  int round = 0;
  for (auto _ : state) {
    const std::string name = "BULK" + std::to_string(++round);
    bench.CreateTables(name);
    comparison.TimeOurs([&] {
      TDataCursor& c = bench.OpenCursor(name, !transaction);
      if (transaction) bench.Directory()->StartTransaction();
      for (std::int32_t id = 1; id <= kRows; ++id) c.InsertRecord(bench.Row(id), false);
      if (transaction) bench.Directory()->Commit(true);
      bench.CloseCursor();  // an exclusive table writes its caches here
    });
    comparison.TimePeer([&] { bench.SqliteInsertAll(name); });
  }
  comparison.Report(state, kRows);
}

// The heap in use, mapped blocks included.
std::size_t HeapInUse() {
  const struct mallinfo2 info = ::mallinfo2();
  return info.uordblks + info.hblkhd;
}

void BM_TransactionMemory(benchmark::State& state) {
  TBench bench(false, TFlushing::kCommitFlushes);
  int round = 0;
  double perRow = 0;
  for (auto _ : state) {
    const std::string name = "MEMORY" + std::to_string(++round);
    bench.CreateTables(name);
    TDataCursor& c = bench.OpenCursor(name, false);
    bench.Directory()->StartTransaction();
    const std::size_t before = HeapInUse();
    for (std::int32_t id = 1; id <= kRows; ++id) c.InsertRecord(bench.Row(id), false);
    const std::size_t held = HeapInUse() - before;
    bench.Directory()->Commit(true);
    state.counters["record_bytes"] = c.GetRecordSize();
    bench.CloseCursor();
    perRow = static_cast<double>(held) / kRows;
  }
  state.counters["heap_bytes_per_row"] = perRow;
}

void BM_ShuffledInsert(benchmark::State& state) {
  constexpr std::int32_t kShuffledRows = 1'000'000;
  TBench bench(false, TFlushing::kExclusiveAtClose);
  std::vector<std::int32_t> ids(kShuffledRows);
  for (std::int32_t i = 0; i < kShuffledRows; ++i) ids[static_cast<std::size_t>(i)] = i + 1;
  std::shuffle(ids.begin(), ids.end(), std::mt19937(9));
  TComparison comparison(TFlushing::kExclusiveAtClose, "1M inserts, shuffled keys, exclusive table to its close | one transaction");
  int round = 0;
  for (auto _ : state) {
    const std::string name = "SHUFFLED" + std::to_string(++round);
    bench.CreateTables(name);
    comparison.TimeOurs([&] {
      TDataCursor& c = bench.OpenCursor(name, true);
      for (std::int32_t id : ids) c.InsertRecord(bench.Row(id), false);
      bench.CloseCursor();
    });
    comparison.TimePeer([&] { bench.SqliteInsert(name, ids); });
  }
  comparison.Report(state, kShuffledRows);
}

// 1M rows for the large runs.
constexpr std::int32_t kLargeRows = 1'000'000;

// Range 0: 0 a shared cursor, 1 an exclusive one; range 1: 1 for 200k lookups in 1M rows.
void BM_FindKey(benchmark::State& state) {
  const bool exclusive = state.range(0) != 0;
  const std::int32_t rows = state.range(1) != 0 ? kLargeRows : kRows;
  const std::int32_t lookups = state.range(1) != 0 ? 200000 : kRows;
  const TFlushing flushing = exclusive ? TFlushing::kReadExclusive : TFlushing::kReadOnly;
  TBench bench(false, flushing);
  bench.FillTables("LOOKUP", rows);
  TDataCursor& c = bench.OpenCursor("LOOKUP", exclusive);
  sqlite3_stmt* select = bench.Prepare("SELECT id, name FROM LOOKUP WHERE id = ?");
  std::vector<std::int32_t> keys(static_cast<std::size_t>(lookups));
  std::mt19937 random(42);
  for (std::int32_t& k : keys) k = static_cast<std::int32_t>(random() % static_cast<std::uint32_t>(rows)) + 1;
  std::vector<std::uint8_t> key(bench.Image().size()), out(bench.Image().size());
  const std::int32_t nameOffset = c.FieldDescAt(2)->Offset + 1;
  TComparison comparison(flushing, std::to_string(lookups) + " random primary-key lookups in " + std::to_string(rows) +
                                       " rows, the record read");
  std::int64_t found = 0;
  for (auto _ : state) {
    comparison.TimeOurs([&] {
      for (std::int32_t k : keys) {
        std::memcpy(key.data(), bench.Row(k), key.size());
        if (c.FindKey(key.data(), false, 0, 0, false, out.data()))
          found += 1 + static_cast<std::int64_t>(std::strlen(reinterpret_cast<const char*>(out.data() + nameOffset)));
      }
    });
    comparison.TimePeer([&] {
      for (std::int32_t k : keys) {
        sqlite3_bind_int(select, 1, k);
        if (sqlite3_step(select) == SQLITE_ROW && sqlite3_column_int(select, 0) == k)
          found -= 1 + sqlite3_column_bytes(select, 1);
        sqlite3_reset(select);
      }
    });
  }
  if (found != 0) state.SkipWithError("the two found different rows");
  comparison.Report(state, lookups);
}

// Range 0: 1 for 1M rows.
void BM_ScanIndexOrder(benchmark::State& state) {
  const std::int32_t rows = state.range(0) != 0 ? kLargeRows : kRows;
  TBench bench(false, TFlushing::kReadOnly);
  bench.FillTables("SCAN", rows);
  TDataCursor& c = bench.OpenCursor("SCAN", false);
  sqlite3_stmt* select = bench.Prepare("SELECT * FROM SCAN ORDER BY id");
  std::vector<std::uint8_t> image(bench.Image().size());
  const std::int32_t idOffset = c.FieldDescAt(1)->Offset + 1;
  const std::int32_t nameOffset = c.FieldDescAt(2)->Offset + 1;
  TComparison comparison(TFlushing::kReadOnly, std::to_string(rows) + " rows in primary-key order, every field");
  std::int64_t sum = 0;
  for (auto _ : state) {
    comparison.TimeOurs([&] {
      c.First();
      while (c.GetNextRecord(image.data()) == 0)
        sum += file_integers::GetI32(image.data() + idOffset) +
               static_cast<std::int64_t>(std::strlen(reinterpret_cast<const char*>(image.data() + nameOffset)));
    });
    comparison.TimePeer([&] {
      while (sqlite3_step(select) == SQLITE_ROW) {
        sum -= sqlite3_column_int(select, 0) + sqlite3_column_bytes(select, 1);
        benchmark::DoNotOptimize(sqlite3_column_text(select, 1));
      }
      sqlite3_reset(select);
    });
  }
  if (sum != 0) state.SkipWithError("the two read different rows");
  comparison.Report(state, rows);
}

// Range 0: 0 writing, 1 reading.
void BM_Blob1MB(benchmark::State& state) {
  const bool reading = state.range(0) != 0;
  const TFlushing flushing = reading ? TFlushing::kReadOnly : TFlushing::kWriteThrough;
  TBench bench(true, flushing);
  bench.CreateTables("BLOBS");
  TDataCursor& c = bench.OpenCursor("BLOBS", false);
  sqlite3_stmt* insert = bench.Prepare("INSERT INTO BLOBS (id, name, data) VALUES (?, ?, ?)");
  sqlite3_stmt* select = bench.Prepare("SELECT data FROM BLOBS WHERE id = ?");
  std::vector<std::uint8_t> value(kBlobSize);
  for (std::size_t i = 0; i < value.size(); ++i) value[i] = static_cast<std::uint8_t>(i * 131 + 7);
  std::vector<std::uint8_t> readBack(kBlobSize);
  const std::uint16_t blobField = 3;

  std::int32_t id = 0;
  auto writeOurs = [&] {
    std::uint8_t* image = bench.Row(++id);
    static_cast<void>(c.OpenBlob(blobField, image, kBlobWrite, false, 1));
    static_cast<void>(c.WriteBlob(blobField, image, false, 0, value.data(), kBlobSize));
    c.InsertRecord(image, false);
  };
  auto writePeer = [&](std::int32_t key) {
    sqlite3_bind_int(insert, 1, key);
    sqlite3_bind_text(insert, 2, kName, -1, SQLITE_STATIC);
    sqlite3_bind_blob(insert, 3, value.data(), kBlobSize, SQLITE_STATIC);
    if (sqlite3_step(insert) != SQLITE_DONE) std::abort();
    sqlite3_reset(insert);
  };
  constexpr std::int32_t kStored = 8;
  if (reading) {
    for (std::int32_t k = 1; k <= kStored; ++k) {
      writeOurs();
      writePeer(k);
    }
  }
  std::vector<std::uint8_t> key(bench.Image().size()), record(bench.Image().size());
  TComparison comparison(flushing, reading ? "a 1 MB BLOB read by its key" : "a 1 MB BLOB inserted with its record, autocommit");
  std::int32_t peerId = reading ? kStored : 0;
  std::int64_t check = 0;
  std::int32_t n = 0;
  for (auto _ : state) {
    const std::int32_t k = n++ % kStored + 1;
    comparison.TimeOurs([&] {
      if (reading) {
        std::memcpy(key.data(), bench.Row(k), key.size());
        c.FindKey(key.data(), false, 0, 0, false, record.data());
        std::int32_t length = 0, got = 0;
        static_cast<void>(c.OpenBlob(blobField, record.data(), kBlobRead, false, 1));
        static_cast<void>(c.GetBlobSize(blobField, record.data(), false, length));
        static_cast<void>(c.ReadBlob(blobField, record.data(), false, 0, readBack.data(), length, got));
        static_cast<void>(c.FreeBlob(blobField, record.data(), 1, false));
        check += got + readBack[static_cast<std::size_t>(got) - 1];
      } else {
        writeOurs();
      }
    });
    comparison.TimePeer([&] {
      if (reading) {
        sqlite3_bind_int(select, 1, k);
        if (sqlite3_step(select) == SQLITE_ROW) {
          const void* data = sqlite3_column_blob(select, 0);
          const int bytes = sqlite3_column_bytes(select, 0);
          std::memcpy(readBack.data(), data, static_cast<std::size_t>(bytes));
          check -= bytes + readBack[static_cast<std::size_t>(bytes) - 1];
        }
        sqlite3_reset(select);
      } else {
        writePeer(++peerId);
      }
    });
  }
  if (check != 0) state.SkipWithError("the two read different BLOBs");
  comparison.Report(state, 1);
}

BENCHMARK(BM_BulkInsert)->ArgName("transaction")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ShuffledInsert)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TransactionMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FindKey)
    ->ArgNames({"exclusive", "large"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_ScanIndexOrder)->ArgName("large")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Blob1MB)->ArgName("read")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

BENCHMARK_MAIN();
