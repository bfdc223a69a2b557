// The data and BLOB files against SQLite on the same rows in the same process: a full
// scan of 100,000 records read from disk in runs, random reads of single records, and
// reading a 64 KB BLOB. Each benchmark runs both in turns and reports their rates and
// the ratio table-file time / SQLite time of the best runs; both sides only read (SQLite
// with journal_mode=OFF and synchronous=OFF).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "engine/blob_file.h"
#include "engine/data_file.h"
#include "engine/file_integers.h"
#include "support/support_library.h"
#include "tests/engine/table_file_fakes.h"

namespace {

using namespace vellum;

constexpr std::int32_t kRecords = 100000;
constexpr std::int32_t kRandomReads = 1000;
constexpr std::int32_t kBlobLength = 65536;

// The same table in both: a title of up to 40 characters and a count; one BLOB.
class TBenchTables {
 public:
  // Builds both stores from the same values before anything is timed. Each TBenchTables gets its
  // own temporary directory, so benchmarks share no files.
  TBenchTables() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vellum-bench-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
    // Runs before the first engine file object is made; the destructor stops the library only
    // after both objects are gone.
    StartSupportLibrary();
    auto fields = testing::LayOut({testing::MakeField(0, "Title", kFieldTypeString, 40, 0),
                                   testing::MakeField(0, "Count", kFieldTypeInteger, 0, 0),
                                   testing::MakeField(0, "Data", kFieldTypeBlob, 0, 0)});
    auto pointers = testing::Pointers(fields);
    data_ = std::make_unique<TDataFile>(&table_);
    data_->FileName = (dir_ / "BENCH.DAT").string();
    data_->Exclusive = true;
    // The 3 is the number of fields laid out above.
    data_->CreateTableHeader(0, 0, 0, 0, false, "", "", 0, 3, pointers.data());
    blob_ = std::make_unique<TBlobFile>(&table_);
    blob_->FileName = (dir_ / "BENCH.BLB").string();
    blob_->SetBlockSize(data_->BlobBlockSize());
    blob_->CreateNew();

    OpenSqlite();
    Exec("CREATE TABLE t (title TEXT, count INTEGER, data BLOB)");
    // One transaction spans every insert and the BLOB update, up to the COMMIT below.
    Exec("BEGIN");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db_, "INSERT INTO t (rowid, title, count) VALUES (?, ?, ?)", -1, &insert, nullptr);
    for (std::int32_t n = 1; n <= kRecords; ++n) {
      // The longest title, "Question number 100000", has 22 characters and so fits the 40 the
      // field allows.
      std::string title = "Question number " + std::to_string(n);
      TRecord* record = nullptr;
      data_->TakeFreeRecord(nullptr, record);
      record->Clear(true);
      std::uint8_t* image = record->Image();
      image[9] = 1;
      // The title is copied without a terminator to byte 10 of the image and the count goes to
      // byte 52. The read benchmarks use the same offset 52, so a change to the field layout must
      // change them too.
      std::memcpy(image + 10, title.data(), title.size());
      image[51] = 1;
      file_integers::PutI32(image + 52, n);
      record->SetModified(true);
      data_->ReleaseRecord(record);
      // The rowid is set to n explicitly, because BM_RandomRecords asks both sides for a row by
      // the same number.
      sqlite3_bind_int(insert, 1, n);
      sqlite3_bind_text(insert, 2, title.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(insert, 3, n);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);

    std::vector<std::uint8_t> value(kBlobLength);
    // The cast keeps the low eight bits: i = 20 gives 260, stored as 4. The largest product, 65535
    // * 13 = 851955, fits the integer.
    for (std::int32_t i = 0; i < kBlobLength; ++i) value[i] = static_cast<std::uint8_t>(i * 13);
    blobFirst_ = WriteBlob(value);
    sqlite3_stmt* update = nullptr;
    sqlite3_prepare_v2(db_, "UPDATE t SET data = ? WHERE rowid = 1", -1, &update, nullptr);
    sqlite3_bind_blob(update, 1, value.data(), kBlobLength, SQLITE_TRANSIENT);
    sqlite3_step(update);
    sqlite3_finalize(update);
    Exec("COMMIT");

    // Records and blocks are flushed and the headers written before the caches are dropped, so
    // that the timed reads find the whole table in the files.
    data_->FlushRecords();
    data_->WriteHeader(false);
    data_->WriteFieldDefs();
    blob_->FlushBlocks();
    blob_->WriteHeader(false);
    data_->DropCache();
    blob_->DropBlocks();

    // The fixed seed gives the same list on every run. The remainder is 0 to 99999, so adding 1
    // gives 1 to 100000, the numbers used at insertion; a number may occur more than once.
    std::mt19937 random(11);
    for (int i = 0; i < kRandomReads; ++i) randomNumbers_.push_back(1 + static_cast<std::int32_t>(random() % kRecords));
  }
  // A benchmark must finalize its statements before this runs, since sqlite3_close refuses a
  // connection that still has them. The files are closed on both sides before their directory is
  // removed.
  ~TBenchTables() {
    sqlite3_close(db_);
    blob_.reset();
    data_.reset();
    StopSupportLibrary();
    std::filesystem::remove_all(dir_);
  }

  TDataFile& Data() { return *data_; }
  TBlobFile& Blob() { return *blob_; }
  sqlite3* Db() { return db_; }
  std::int32_t BlobFirst() const { return blobFirst_; }
  const std::vector<std::int32_t>& RandomNumbers() const { return randomNumbers_; }

 private:
  void OpenSqlite() {
    sqlite3_open((dir_ / "bench.sqlite").c_str(), &db_);
    Exec("PRAGMA journal_mode=OFF");
    Exec("PRAGMA synchronous=OFF");
  }
  void Exec(const char* sql) { sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }

  // Splits the value over a chain of blocks linked both ways and returns the offset of the first.
  // If a block held 20,000 bytes, 65536 would take four, the last with 5536.
  std::int32_t WriteBlob(const std::vector<std::uint8_t>& value) {
    const std::int32_t per = blob_->BlockDataSize();
    std::int32_t first = 0;
    TBlock* previous = nullptr;
    for (std::int32_t written = 0; written < kBlobLength;) {
      TBlock* block = nullptr;
      blob_->TakeFreeBlock(nullptr, block);
      std::int32_t c = std::min(per, kBlobLength - written);
      block->WriteData(0, c, value.data() + written);
      block->SetBlobId(1);
      // A block stays held for one more turn, because its link forward can be set only once the
      // next block's offset is known.
      if (previous) {
        previous->SetNext(block->Offset());
        block->SetPrior(previous->Offset());
        blob_->ReleaseBlock(previous);
      } else {
        first = block->Offset();
        // Only the first block is given the length of the whole value.
        block->SetTotalLength(kBlobLength);
      }
      written += c;
      previous = block;
    }
    // The loop releases only predecessors, so the last block is still held here.
    blob_->ReleaseBlock(previous);
    return first;
  }

  std::filesystem::path dir_;
  // Declared before the two files that are given its address, so it is destroyed after them.
  testing::TFakeTable table_;
  std::unique_ptr<TDataFile> data_;
  std::unique_ptr<TBlobFile> blob_;
  sqlite3* db_ = nullptr;
  std::int32_t blobFirst_ = 0;
  std::vector<std::int32_t> randomNumbers_;
};

// Each run of the data or BLOB file starts with its cache dropped, and SQLite's with its
// connection's page cache released, so that both read from the file every time.
template <class Ours, class Peer>
void Compare(benchmark::State& state, sqlite3* db, const char* work, double operationsPerBatch, Ours oursBatch,
             Peer peerBatch) {
  bench::TComparison comparison(bench::TFlushing::kReadOnly, work);
  for (auto _ : state) {
    comparison.TimeOurs(oursBatch);
    // Called outside both timed batches, so its cost counts for neither side.
    sqlite3_db_release_memory(db);
    comparison.TimePeer(peerBatch);
  }
  comparison.Report(state, operationsPerBatch);
}

void BM_ScanRecords(benchmark::State& state) {
  // Built outside the timed batches. The library may call the function several times to settle its
  // iteration count, and each call builds the tables anew.
  TBenchTables tables;
  TDataFile& data = tables.Data();
  sqlite3_stmt* scan = nullptr;
  sqlite3_prepare_v2(tables.Db(), "SELECT title, count FROM t", -1, &scan, nullptr);
  Compare(
      state, tables.Db(), "100k records from the file in runs", kRecords,
      [&] {
        data.DropCache();  // every run comes from the file
        std::int64_t sum = 0;
        for (std::int32_t n = 1; n <= kRecords; ++n) {
          TRecord* record = nullptr;
          // Passes true where BM_RandomRecords passes false; apart from the record number the two
          // calls are the same.
          data.GetRecord(nullptr, n, true, false, 1, record);
          // The counts add up to 100000 * 100001 / 2 = 5,000,050,000, which needs the 64-bit sum.
          sum += file_integers::GetI32(record->Image() + 52);
          data.ReleaseRecord(record);
        }
        // Uses the sum, so that the compiler cannot drop the reads as having no effect.
        benchmark::DoNotOptimize(sum);
      },
      [&] {
        std::int64_t sum = 0;
        while (sqlite3_step(scan) == SQLITE_ROW) {
          // Fetches the title as well, though only the count is summed.
          benchmark::DoNotOptimize(sqlite3_column_text(scan, 0));
          sum += sqlite3_column_int(scan, 1);
        }
        // Without the reset the next batch would not be sure to start again at the first row.
        sqlite3_reset(scan);
        benchmark::DoNotOptimize(sum);
      });
  sqlite3_finalize(scan);
}
BENCHMARK(BM_ScanRecords)->Unit(benchmark::kMillisecond);

void BM_RandomRecords(benchmark::State& state) {
  TBenchTables tables;
  TDataFile& data = tables.Data();
  sqlite3_stmt* lookup = nullptr;
  sqlite3_prepare_v2(tables.Db(), "SELECT title, count FROM t WHERE rowid = ?", -1, &lookup, nullptr);
  Compare(
      state, tables.Db(), "1000 single records at random", kRandomReads,
      [&] {
        data.DropCache();
        std::int64_t sum = 0;
        // Both sides go through the same list in the same order.
        for (std::int32_t n : tables.RandomNumbers()) {
          TRecord* record = nullptr;
          data.GetRecord(nullptr, n, false, false, 1, record);
          sum += file_integers::GetI32(record->Image() + 52);
          data.ReleaseRecord(record);
        }
        benchmark::DoNotOptimize(sum);
      },
      [&] {
        std::int64_t sum = 0;
        for (std::int32_t n : tables.RandomNumbers()) {
          sqlite3_bind_int(lookup, 1, n);
          if (sqlite3_step(lookup) == SQLITE_ROW) sum += sqlite3_column_int(lookup, 1);
          // A statement that has been stepped must be reset before a new value can be bound.
          sqlite3_reset(lookup);
        }
        benchmark::DoNotOptimize(sum);
      });
  sqlite3_finalize(lookup);
}
BENCHMARK(BM_RandomRecords);

void BM_ReadBlob64K(benchmark::State& state) {
  TBenchTables tables;
  TBlobFile& blob = tables.Blob();
  std::vector<std::uint8_t> buffer(kBlobLength);
  Compare(
      state, tables.Db(), "a 64 KB BLOB from the file", 1,
      [&] {
        blob.DropBlocks();
        std::int32_t offset = tables.BlobFirst();
        std::int32_t loaded = 0;
        const std::int64_t blocks = blob.BlockCount(kBlobLength);
        // Follows the chain until a block has no successor or the buffer is full; the length
        // passed to ReadData is capped at what is left, so nothing is written past the buffer.
        while (offset != 0 && loaded < kBlobLength) {
          TBlock* block = nullptr;
          blob.GetBlock(nullptr, offset, true, static_cast<std::int32_t>(blocks), block);
          loaded += block->ReadData(0, std::min(blob.BlockDataSize(), kBlobLength - loaded), buffer.data() + loaded);
          // The link is read while the block is still held, before its release.
          offset = block->Next();
          blob.ReleaseBlock(block);
        }
        benchmark::DoNotOptimize(buffer.data());
      },
      [&] {
        sqlite3_blob* handle = nullptr;
        // Opens the value of row 1, the only row given one, for reading only (flags 0).
        sqlite3_blob_open(tables.Db(), "main", "t", "data", 1, 0, &handle);
        sqlite3_blob_read(handle, buffer.data(), kBlobLength, 0);
        sqlite3_blob_close(handle);
        benchmark::DoNotOptimize(buffer.data());
      });
}
BENCHMARK(BM_ReadBlob64K);

}  // namespace

BENCHMARK_MAIN();
