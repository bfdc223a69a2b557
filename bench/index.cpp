// Index B-trees: random inserts and lookups of 1M integer keys and of 100k 40-byte text
// keys under each leaf compression, with the bytes per key each compression stores.
// SQLite's B-tree (a WITHOUT ROWID table keyed by the same bytes) runs on the same keys
// as the peer.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/bytewise_index_cursor.h"
#include "engine/index_file.h"
#include "engine/index_links.h"
#include "engine/index_maintenance.h"
#include "engine/table_links.h"
#include "engine/page.h"
#include "support/support_library.h"
#include "bench/bench_support.h"

namespace {

using vellum::bench::Seconds;

using namespace vellum;
using Key = std::vector<std::uint8_t>;

// An exclusive table without a language, outside transactions.
class TBenchTable : public TTableLink, public TKeyFieldSource {
 public:
  std::string TableName() const override { return "BENCH.DAT"; }
  bool HoldsTransactionLock() const override { return false; }
  // Reports itself as modified from the start, so MarkModified has nothing to record.
  bool IsModified() const override { return true; }
  void MarkModified() override {}
  bool IsEncrypted() const override { return false; }
  bool HasPrimaryIndex() const override { return true; }
  bool ForceBufferFlush() const override { return false; }
  bool StrictChangeDetection() const override { return false; }
  bool IsValidValueText(std::string_view, std::uint8_t) const override { return true; }
  // Finds no field and leaves both output arguments untouched.
  bool FindKeyField(std::uint16_t, std::uint8_t&, std::uint8_t&) const override { return false; }
};

// Integer keys as the table stores them: the not-null byte and the value big-endian
// with its sign bit flipped, so that bytes compare as numbers.
std::vector<Key> IntegerKeys(std::size_t n) {
  std::vector<Key> keys(n);
  for (std::size_t i = 0; i < n; ++i) {
    // Odd values 1, 3, 5 and so on, so no key repeats. For i = 0 the value 1 becomes 0x80000001
    // and the key is the bytes 01 80 00 00 01. Without the flip, negative numbers would sort after
    // positive ones.
    std::uint32_t v = static_cast<std::uint32_t>(i * 2 + 1) ^ 0x80000000u;
    keys[i] = {1, static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
               static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
  }
  // The fixed seed gives the same random insertion order in each run.
  std::shuffle(keys.begin(), keys.end(), std::mt19937(1));
  return keys;
}

// 40-byte keys of a CHAR(38) field: words of 6 to 30 letters, zero-filled.
std::vector<Key> TextKeys(std::size_t n) {
  std::mt19937 random(2);
  std::vector<Key> keys;
  keys.reserve(n);
  while (keys.size() < n) {
    Key key(40, 0);
    key[0] = 1;
    // Gives 6 to 30 letters, placed from byte 1 on, so at least the last nine of the 40 bytes stay
    // zero.
    std::size_t len = 6 + random() % 25;
    for (std::size_t i = 0; i < len; ++i) key[1 + i] = static_cast<std::uint8_t>('a' + random() % 26);
    keys.push_back(key);
  }
  // Fixed-length keys: compared as 40 bytes.
  std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return std::memcmp(a.data(), b.data(), 40) < 0; });
  // A repeated key would break the unique index and SQLite's primary key. The result may therefore
  // hold fewer than n keys, so callers count with keys.size().
  keys.erase(std::unique(keys.begin(), keys.end(),
                         [](const Key& a, const Key& b) { return std::memcmp(a.data(), b.data(), 40) == 0; }),
             keys.end());
  std::shuffle(keys.begin(), keys.end(), std::mt19937(3));
  return keys;
}

// Stored bytes of the leaf entries (packed or not), walking the leaf chain.
double LeafBytes(TIndexFile& file, TIndexCursor& cursor) {
  // Goes down from the root through pointer 1 of each inner page to the leaf where the chain walk
  // starts.
  TPage* page = nullptr;
  std::int32_t offset = file.RootPage(0);
  for (;;) {
    file.GetPage(cursor, offset, page, false);
    bool leaf = page->IsLeaf();
    // The child offset is read before the page is released, since the page must not be used
    // afterwards.
    std::int32_t child = leaf ? 0 : page->PointerAt(1);
    file.ReleasePage(page);
    if (leaf) break;
    offset = child;
  }
  double bytes = 0;
  while (offset != 0) {
    file.GetPage(cursor, offset, page, false);
    // An unpacked leaf counts 4 bytes beside each key: 100 entries of 5-byte keys make 900 bytes.
    // Page headers and free space are left out.
    bytes += page->IsCompressedLeaf() ? page->PackedSize() : page->EntryCount() * (page->KeySize() + 4.0);
    offset = page->Next();
    file.ReleasePage(page);
  }
  return bytes;
}

// Returns the insert time and hands the lookup time back through lookupSeconds. Keys are looked up
// in the order they were inserted, as on the engine's side.
double SqliteSeconds(const std::vector<Key>& keys, double& lookupSeconds) {
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  sqlite3_exec(db, "CREATE TABLE t(k BLOB PRIMARY KEY, r INTEGER) WITHOUT ROWID", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?, ?)", -1, &insert, nullptr);
  auto start = std::chrono::steady_clock::now();
  // One transaction around all inserts; otherwise each would commit on its own. The commit is
  // inside the timed part.
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // SQLITE_STATIC makes SQLite use the key's bytes without copying them, which holds because
    // keys outlives the statement.
    sqlite3_bind_blob(insert, 1, keys[i].data(), static_cast<int>(keys[i].size()), SQLITE_STATIC);
    sqlite3_bind_int(insert, 2, static_cast<int>(i + 1));
    sqlite3_step(insert);
    // A statement must be reset before it can be bound and stepped again.
    sqlite3_reset(insert);
  }
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  double seconds = Seconds(start);
  sqlite3_stmt* find = nullptr;
  sqlite3_prepare_v2(db, "SELECT r FROM t WHERE k = ?", -1, &find, nullptr);
  start = std::chrono::steady_clock::now();
  std::int64_t found = 0;
  for (const Key& key : keys) {
    sqlite3_bind_blob(find, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (sqlite3_step(find) == SQLITE_ROW) ++found;
    sqlite3_reset(find);
  }
  lookupSeconds = Seconds(start);
  benchmark::DoNotOptimize(found);
  // Statements are finalized first, because sqlite3_close refuses to close a connection that still
  // has some.
  sqlite3_finalize(insert);
  sqlite3_finalize(find);
  sqlite3_close(db);
  return seconds;
}

void RunIndex(benchmark::State& state, const std::vector<Key>& keys) {
  const auto compression = static_cast<std::uint8_t>(state.range(0));
  // Takes the first key's length for the whole index, so keys must not be empty and all must be
  // equally long.
  const auto k = static_cast<std::uint16_t>(keys.front().size());
  double insertSeconds = 0, lookupSeconds = 0, leafBytes = 0, fileBytes = 0;
  for (auto _ : state) {
    StartSupportLibrary();
    {
      // The inner block destroys the cursor, the file and the table before StopSupportLibrary
      // runs.
      TBenchTable table;
      TIndexFile file(&table, &table);
      file.InMemory = true;
      file.FileName = "BENCH.IDX";
      file.CreateNew();
      TEngineIndexDesc desc;
      desc.KeySize = k;
      desc.Unique = 1;
      desc.Compression = compression;
      desc.FieldCount = 1;
      desc.FieldNumbers[0] = 1;
      file.SetPrimaryIndex(desc);
      TBytewiseIndexCursor cursor(0);

      auto start = std::chrono::steady_clock::now();
      // Record numbers start at 1 and follow the insertion order, the same values SQLite stores in
      // r.
      for (std::size_t i = 0; i < keys.size(); ++i)
        IndexInsertKey(file, cursor, keys[i].data(), static_cast<std::int32_t>(i + 1));
      // Flushing counts as insert time, as the commit does for SQLite.
      file.FlushPages();
      insertSeconds = Seconds(start);

      start = std::chrono::steady_clock::now();
      std::int64_t found = 0;
      // Every key was inserted, so the sum must equal the number of keys; the check below reports
      // an error otherwise.
      for (const Key& key : keys) found += IndexKeyExists(file, cursor, key.data());
      lookupSeconds = Seconds(start);
      if (found != static_cast<std::int64_t>(keys.size())) state.SkipWithError("a key went missing");

      // Measured after both timings, so the walk over the leaves adds to neither.
      leafBytes = LeafBytes(file, cursor);
      fileBytes = file.EndOfFile();
      // Only inserts and lookups count; setup and the leaf walk stay out. This takes effect
      // through UseManualTime at the registration.
      state.SetIterationTime(insertSeconds + lookupSeconds);
    }
    StopSupportLibrary();
  }
  double sqliteLookup = 0;
  // Runs once for each compression, after the loop and so outside the benchmark's time.
  const double sqliteInsert = SqliteSeconds(keys, sqliteLookup);
  const double n = static_cast<double>(keys.size());
  // Seconds per key turned into microseconds: 2.5 s for 1000000 keys gives 2.5.
  state.counters["insert_us"] = insertSeconds / n * 1e6;
  state.counters["lookup_us"] = lookupSeconds / n * 1e6;
  state.counters["leaf_bytes_per_key"] = leafBytes / n;
  state.counters["file_bytes_per_key"] = fileBytes / n;
  // A ratio below 1 means the index was faster than SQLite.
  state.counters["sqlite_insert_ratio"] = insertSeconds / sqliteInsert;
  state.counters["sqlite_lookup_ratio"] = lookupSeconds / sqliteLookup;
  state.SetLabel("in memory on both sides (index file | SQLite :memory:), one run each");
}

void BM_IntegerKeys(benchmark::State& state) {
  // Static, so the keys are made once and every compression gets the same keys in the same order.
  static const std::vector<Key> keys = IntegerKeys(1'000'000);
  RunIndex(state, keys);
}
// Runs once for each compression value from 0 to 3. One iteration is enough, as it already builds
// and searches a whole index.
BENCHMARK(BM_IntegerKeys)->DenseRange(0, 3)->ArgName("compression")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_TextKeys(benchmark::State& state) {
  static const std::vector<Key> keys = TextKeys(100'000);
  RunIndex(state, keys);
}
BENCHMARK(BM_TextKeys)->DenseRange(0, 3)->ArgName("compression")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
