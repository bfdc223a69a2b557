// Cursor work against SQLite doing the same on the same machine, each run reporting both
// rates and the ratio cursor time / SQLite time:
//   BulkInsert/exclusive    100k rows into an exclusive table, caches written at the end
//                           | one SQLite transaction
//   BulkInsert/transaction  100k rows into a shared table inside a directory transaction
//                           | one SQLite transaction
//   FindKey                 100k random key lookups | prepared SELECT ... WHERE id = ?
//   ScanIndexOrder          every row in primary-key order | SELECT * ... ORDER BY id
//   Blob1MB                 writing a 1 MB BLOB with its record, and reading it back
//                           | INSERT and SELECT of a 1 MB BLOB
// Rows are (id INTEGER primary key, name CHAR(20)); SQLite runs with synchronous=OFF
// and the engine without forced flushing.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/data_cursor.h"
#include "engine/data_directory.h"
#include "engine/data_session.h"
#include "engine/engine_start.h"
#include "engine/file_integers.h"
#include "tests/engine/table_definition_builder.h"

namespace {

using namespace vellum;
using Clock = std::chrono::steady_clock;

constexpr std::int32_t kRows = 100000;
constexpr std::int32_t kBlobSize = 1 << 20;
const char kName[] = "a name of twenty....";

class TBench {
 public:
  explicit TBench(bool withBlob) : withBlob_(withBlob) {
    std::string pattern = (std::filesystem::temp_directory_path() / "vellum-bench-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
    StartEngine();
    directory_ = CurrentEngineSession()->OpenDirectory("", dir_.string());
    sqlite3_open((dir_ / "bench.sqlite").c_str(), &db_);
    Exec("PRAGMA synchronous=OFF");
    Exec("PRAGMA journal_mode=MEMORY");
  }
  ~TBench() {
    cursor_.reset();
    for (sqlite3_stmt* s : statements_) sqlite3_finalize(s);
    sqlite3_close(db_);
    StopEngine();
    std::filesystem::remove_all(dir_);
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
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr);
    statements_.push_back(s);
    return s;
  }
  void Exec(const std::string& sql) { sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr); }
  TDataDirectory* Directory() const { return directory_; }

  void SqliteInsertAll(const std::string& name, std::int32_t rows = kRows) {
    sqlite3_stmt* insert = Prepare("INSERT INTO " + name + " (id, name) VALUES (?, ?)");
    Exec("BEGIN");
    for (std::int32_t id = 1; id <= rows; ++id) {
      sqlite3_bind_int(insert, 1, id);
      sqlite3_bind_text(insert, 2, kName, -1, SQLITE_STATIC);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    Exec("COMMIT");
  }

 private:
  bool withBlob_;
  std::filesystem::path dir_;
  TDataDirectory* directory_ = nullptr;
  std::unique_ptr<TDataCursor> cursor_;
  std::vector<std::uint8_t> image_;
  sqlite3* db_ = nullptr;
  std::vector<sqlite3_stmt*> statements_;
};

void Report(benchmark::State& state, Clock::duration ours, Clock::duration peer, double items) {
  const double oursSeconds = std::chrono::duration<double>(ours).count();
  const double peerSeconds = std::chrono::duration<double>(peer).count();
  state.counters["cursor_per_s"] = items / oursSeconds;
  state.counters["sqlite_per_s"] = items / peerSeconds;
  state.counters["ratio"] = oursSeconds / peerSeconds;
}

// Both tables of that name filled with rows 1 to rows: ours through an exclusive cursor
// written at close, SQLite's in one transaction.
void FillTables(TBench& bench, const std::string& name, std::int32_t rows) {
  bench.CreateTables(name);
  TDataCursor& c = bench.OpenCursor(name, true);
  for (std::int32_t id = 1; id <= rows; ++id) c.InsertRecord(bench.Row(id), false);
  bench.CloseCursor();
  bench.SqliteInsertAll(name, rows);
}

// Random primary-key lookups on a shared or an exclusive cursor; an exclusive table is
// compared with SQLite holding its file lock between statements.
void RunFindKey(benchmark::State& state, std::int32_t rows, std::int32_t lookups, bool exclusive) {
  TBench bench(false);
  FillTables(bench, "LOOKUP", rows);
  TDataCursor& c = bench.OpenCursor("LOOKUP", exclusive);
  if (exclusive) bench.Exec("PRAGMA locking_mode=EXCLUSIVE");
  sqlite3_stmt* select = bench.Prepare("SELECT id, name FROM LOOKUP WHERE id = ?");
  std::vector<std::int32_t> keys(static_cast<std::size_t>(lookups));
  std::mt19937 random(42);
  for (std::int32_t& k : keys) k = static_cast<std::int32_t>(random() % static_cast<std::uint32_t>(rows)) + 1;
  std::vector<std::uint8_t> key(bench.Image().size()), out(bench.Image().size());
  Clock::duration ours{}, peer{};
  std::int64_t found = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (std::int32_t k : keys) {
      std::memcpy(key.data(), bench.Row(k), key.size());
      found += c.FindKey(key.data(), false, 0, 0, false, out.data()) ? 1 : 0;
    }
    auto t1 = Clock::now();
    for (std::int32_t k : keys) {
      sqlite3_bind_int(select, 1, k);
      if (sqlite3_step(select) == SQLITE_ROW) found += sqlite3_column_int(select, 0) == k ? 1 : 0;
      sqlite3_reset(select);
    }
    auto t2 = Clock::now();
    ours += t1 - t0;
    peer += t2 - t1;
  }
  if (found != static_cast<std::int64_t>(state.iterations()) * 2 * lookups) state.SkipWithError("a key went missing");
  Report(state, ours, peer, static_cast<double>(state.iterations()) * lookups);
}

// Every row in primary-key order through a shared cursor | SELECT * ... ORDER BY id.
void RunScanIndexOrder(benchmark::State& state, std::int32_t rows) {
  TBench bench(false);
  FillTables(bench, "SCAN", rows);
  TDataCursor& c = bench.OpenCursor("SCAN", false);
  sqlite3_stmt* select = bench.Prepare("SELECT * FROM SCAN ORDER BY id");
  std::vector<std::uint8_t> image(bench.Image().size());
  const std::int32_t idOffset = c.FieldDescAt(1)->Offset + 1;
  Clock::duration ours{}, peer{};
  std::int64_t sum = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    c.First();
    while (c.GetNextRecord(image.data()) == 0) sum += file_integers::GetI32(image.data() + idOffset);
    auto t1 = Clock::now();
    while (sqlite3_step(select) == SQLITE_ROW) {
      sum += sqlite3_column_int(select, 0);
      benchmark::DoNotOptimize(sqlite3_column_text(select, 1));
    }
    sqlite3_reset(select);
    auto t2 = Clock::now();
    ours += t1 - t0;
    peer += t2 - t1;
  }
  benchmark::DoNotOptimize(sum);
  Report(state, ours, peer, static_cast<double>(state.iterations()) * rows);
}

// Range 0: 0 exclusive table, 1 shared table inside a transaction.
void BM_BulkInsert(benchmark::State& state) {
  TBench bench(false);
  const bool transaction = state.range(0) != 0;
  Clock::duration ours{}, peer{};
  int round = 0;
  for (auto _ : state) {
    const std::string name = "BULK" + std::to_string(++round);
    bench.CreateTables(name);
    auto t0 = Clock::now();
    TDataCursor& c = bench.OpenCursor(name, !transaction);
    if (transaction) bench.Directory()->StartTransaction();
    for (std::int32_t id = 1; id <= kRows; ++id) c.InsertRecord(bench.Row(id), false);
    if (transaction) bench.Directory()->Commit(true);
    bench.CloseCursor();  // an exclusive table writes its caches here
    auto t1 = Clock::now();
    bench.SqliteInsertAll(name);
    auto t2 = Clock::now();
    ours += t1 - t0;
    peer += t2 - t1;
  }
  Report(state, ours, peer, static_cast<double>(state.iterations()) * kRows);
}

void BM_FindKey(benchmark::State& state) { RunFindKey(state, kRows, kRows, false); }

void BM_ScanIndexOrder(benchmark::State& state) { RunScanIndexOrder(state, kRows); }

// Range 0: 0 writing, 1 reading.
void BM_Blob1MB(benchmark::State& state) {
  TBench bench(true);
  const bool reading = state.range(0) != 0;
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
    sqlite3_step(insert);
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
  Clock::duration ours{}, peer{};
  std::int32_t peerId = reading ? kStored : 0;
  std::int64_t check = 0;
  std::int32_t n = 0;
  for (auto _ : state) {
    const std::int32_t k = n++ % kStored + 1;
    auto t0 = Clock::now();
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
    auto t1 = Clock::now();
    if (reading) {
      sqlite3_bind_int(select, 1, k);
      if (sqlite3_step(select) == SQLITE_ROW) {
        const void* data = sqlite3_column_blob(select, 0);
        const int bytes = sqlite3_column_bytes(select, 0);
        std::memcpy(readBack.data(), data, static_cast<std::size_t>(bytes));
        check += bytes + readBack[static_cast<std::size_t>(bytes) - 1];
      }
      sqlite3_reset(select);
    } else {
      writePeer(++peerId);
    }
    auto t2 = Clock::now();
    ours += t1 - t0;
    peer += t2 - t1;
  }
  benchmark::DoNotOptimize(check);
  Report(state, ours, peer, static_cast<double>(state.iterations()));
}

// On 1M rows: 200k random primary-key lookups on a shared or an exclusive cursor
// (range 0: 1 exclusive) | the prepared point SELECT (for the exclusive cursor with
// locking_mode=EXCLUSIVE); a full scan in key order
// | SELECT * ORDER BY id; 1M inserts with shuffled keys into an exclusive table, written
// at close without flushing | one SQLite transaction (synchronous=OFF, journal in memory).
constexpr std::int32_t kLargeRows = 1000000;

void BM_FindKeyLarge(benchmark::State& state) { RunFindKey(state, kLargeRows, 200000, state.range(0) != 0); }

void BM_ScanIndexOrderLarge(benchmark::State& state) { RunScanIndexOrder(state, kLargeRows); }

void BM_ShuffledInsert(benchmark::State& state) {
  TBench bench(false);
  std::vector<std::int32_t> ids(kLargeRows);
  for (std::int32_t i = 0; i < kLargeRows; ++i) ids[static_cast<std::size_t>(i)] = i + 1;
  std::shuffle(ids.begin(), ids.end(), std::mt19937(7));
  Clock::duration ours{}, peer{};
  int round = 0;
  for (auto _ : state) {
    const std::string name = "SHUF" + std::to_string(++round);
    bench.CreateTables(name);
    sqlite3_stmt* insert = bench.Prepare("INSERT INTO " + name + " (id, name) VALUES (?, ?)");
    auto t0 = Clock::now();
    TDataCursor& c = bench.OpenCursor(name, true);
    for (std::int32_t id : ids) c.InsertRecord(bench.Row(id), false);
    bench.CloseCursor();
    auto t1 = Clock::now();
    bench.Exec("BEGIN");
    for (std::int32_t id : ids) {
      sqlite3_bind_int(insert, 1, id);
      sqlite3_bind_text(insert, 2, kName, -1, SQLITE_STATIC);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    bench.Exec("COMMIT");
    auto t2 = Clock::now();
    ours += t1 - t0;
    peer += t2 - t1;
  }
  Report(state, ours, peer, static_cast<double>(state.iterations()) * kLargeRows);
}

BENCHMARK(BM_FindKeyLarge)->ArgName("exclusive")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ScanIndexOrderLarge)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ShuffledInsert)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK(BM_BulkInsert)->ArgName("transaction")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FindKey)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ScanIndexOrder)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Blob1MB)->ArgName("read")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

BENCHMARK_MAIN();
