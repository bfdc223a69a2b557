// Restructuring against SQLite on the same 1M rows (id INTEGER primary key, name
// CHAR(20) of varied text), each run reporting both times and the ratios:
//   AddColumn     AlterTable adding an integer column: every record copied into a new
//                 table (no backups kept) | SQLite's ALTER TABLE ... ADD COLUMN, which
//                 only rewrites the schema (ratio_alter), and a rebuild of the table
//                 with CREATE TABLE ... AS SELECT plus its primary-key index
//                 (ratio_rebuild)
//   CreateIndex   AddIndex on the text column | SQLite's CREATE INDEX
//   RebuildIndex  AlterTable making that index descending: only the index is rebuilt |
//                 SQLite's DROP INDEX and CREATE INDEX ... DESC in one transaction
// The engine runs on an exclusive table, written at its close without flushing; SQLite
// with journal_mode=OFF and synchronous=OFF to match. Both take the best of the same
// runs. VELLUM_BENCH_ROWS changes the row count.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/data_cursor.h"
#include "engine/data_directory.h"
#include "engine/data_session.h"
#include "engine/engine_start.h"
#include "engine/file_integers.h"
#include "bench/bench_support.h"
#include "engine/table_definition.h"
#include "tests/engine/table_definition_builder.h"

namespace {

using namespace vellum;
using Clock = std::chrono::steady_clock;

std::int32_t Rows() {
  const char* text = ::getenv("VELLUM_BENCH_ROWS");
  return text ? std::atoi(text) : 1000000;
}

// A varied name of up to 20 characters for row i.
std::string NameOf(std::int32_t i) {
  std::uint32_t x = static_cast<std::uint32_t>(i) * 2654435761u;
  return "name-" + std::to_string(x % 1000003u) + "-" + std::to_string(i % 97);
}

class TBench {
 public:
  TBench() {
    StartEngine();
    CurrentEngineSession()->SetPrivateDir(folder_.Path().string());
    directory_ = CurrentEngineSession()->OpenDirectory("", folder_.Path().string());
    sqlite3_open((folder_ / "bench.sqlite").c_str(), &db_);
    bench::ApplyPeerSettings(db_, bench::TFlushing::kExclusiveAtClose);
    Fill();
  }
  ~TBench() {
    sqlite3_close(db_);
    StopEngine();
  }

  void Exec(const std::string& sql) { bench::Exec(db_, sql.c_str()); }

  // The table's definition as it stands, with one integer column more.
  void AddColumn(const std::string& name) {
    Alter([&](std::vector<TEngineFieldDesc>& fields, std::vector<TEngineIndexDesc>&) {
      std::uint16_t largest = 0;
      for (const TEngineFieldDesc& f : fields) largest = std::max(largest, f.Number);
      TEngineFieldDesc added;
      added.Number = static_cast<std::uint16_t>(largest + 1);
      added.SetName(name);
      added.DataType = kFieldTypeInteger;
      fields.push_back(added);
    });
  }
  // The name index (the first secondary one) turned the other way round.
  void FlipNameIndex() {
    Alter([](std::vector<TEngineFieldDesc>&, std::vector<TEngineIndexDesc>& indexes) {
      indexes[1].Descending = indexes[1].Descending ? 0 : 1;
    });
  }
  // AlterTable with the table's definition as change makes it.
  template <class TChange>
  void Alter(TChange change) {
    TDataCursor c(directory_);
    c.SetTableName("T");
    c.SetExclusive(true);
    c.Open();
    std::vector<TEngineFieldDesc> fields(c.GetFieldCount());
    for (std::uint16_t f = 1; f <= c.GetFieldCount(); ++f) c.GetFieldDescByPosition(f, fields[f - 1]);
    std::vector<TEngineIndexDesc> indexes(1 + c.GetSecondaryIndexCount());
    for (std::size_t i = 0; i < indexes.size(); ++i) c.GetIndexDesc(static_cast<std::uint8_t>(i), indexes[i]);
    c.Close(false);
    change(fields, indexes);
    std::vector<const TEngineFieldDesc*> fieldPointers;
    for (const auto& f : fields) fieldPointers.push_back(&f);
    std::vector<const TEngineIndexDesc*> indexPointers;
    for (const auto& i : indexes) indexPointers.push_back(&i);
    TTableDefinition definition;
    definition.BlobBlockSize = 512;
    definition.FieldCount = static_cast<std::uint16_t>(fields.size());
    definition.Fields = fieldPointers.data();
    definition.SecondaryCount = static_cast<std::uint8_t>(indexes.size() - 1);
    definition.Indexes = indexPointers.data();
    c.AlterTable(definition, -1, true);
  }

  void AddNameIndex() {
    TDataCursor c(directory_);
    c.SetTableName("T");
    c.SetExclusive(true);
    c.Open();
    TEngineIndexDesc desc;
    desc.SetName("BY_NAME");
    desc.FieldNumbers[0] = 2;
    c.AddIndex(desc);
    c.Close(false);
  }
  void DropNameIndex() {
    TDataCursor c(directory_);
    c.SetTableName("T");
    c.SetExclusive(true);
    c.Open();
    c.DeleteIndex("BY_NAME", true);
    c.Close(false);
  }

 private:
  void Fill() {
    const std::int32_t rows = Rows();
    testing::TTableBuilder b;
    std::uint16_t id = b.Field("ID", kFieldTypeInteger);
    b.Field("NAME", kFieldTypeString, 20);
    b.Primary({id});
    {
      TDataCursor creator(directory_);
      creator.SetTableName("T");
      creator.SetExclusive(true);
      creator.CreateTable(b.Definition());
    }
    TDataCursor c(directory_);
    c.SetTableName("T");
    c.SetExclusive(true);
    c.Open();
    std::vector<std::uint8_t> image(c.GetRecordSize());
    const TEngineFieldDesc* a = c.FieldDescAt(1);
    const TEngineFieldDesc* n = c.FieldDescAt(2);
    Exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT)");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db_, "INSERT INTO t (id, name) VALUES (?, ?)", -1, &insert, nullptr);
    Exec("BEGIN");
    for (std::int32_t i = 1; i <= rows; ++i) {
      const std::string name = NameOf(i);
      std::memset(image.data(), 0, image.size());
      image[a->Offset] = 1;
      file_integers::PutI32(image.data() + a->Offset + 1, i);
      image[n->Offset] = 1;
      std::memcpy(image.data() + n->Offset + 1, name.data(), name.size());
      c.InsertRecord(image.data(), false);
      sqlite3_bind_int(insert, 1, i);
      sqlite3_bind_text(insert, 2, name.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    Exec("COMMIT");
    sqlite3_finalize(insert);
    c.Close(false);
  }

  bench::TBenchFolder folder_;
  TDataDirectory* directory_ = nullptr;
  sqlite3* db_ = nullptr;
};

TBench& Bench() {
  static TBench bench;
  return bench;
}

void BM_AddColumn(benchmark::State& state) {
  TBench& bench = Bench();
  bench::TComparison rebuild(bench::TFlushing::kExclusiveAtClose,
                             "a column added, every record copied | CREATE TABLE AS SELECT and its key index");
  double alter = std::numeric_limits<double>::infinity();
  int round = 0;
  for (auto _ : state) {
    const std::string column = "C" + std::to_string(++round);
    rebuild.TimeOurs([&] { bench.AddColumn(column); });
    auto start = Clock::now();
    bench.Exec("ALTER TABLE t ADD COLUMN " + column + " INTEGER");
    alter = std::min(alter, bench::Seconds(start));
    rebuild.TimePeer([&] {
      bench.Exec("BEGIN");
      bench.Exec("CREATE TABLE t2 AS SELECT * FROM t");
      bench.Exec("CREATE UNIQUE INDEX t2_id ON t2 (id)");
      bench.Exec("COMMIT");
    });
    bench.Exec("DROP TABLE t2");
  }
  // SQLite's own ALTER TABLE only rewrites its schema: a figure beside the comparison.
  state.counters["sqlite_alter_ms"] = alter * 1e3;
  state.counters["ratio_alter"] = rebuild.OursBest() / alter;
  rebuild.Report(state, Rows());
}

void BM_CreateIndex(benchmark::State& state) {
  TBench& bench = Bench();
  bench::TComparison comparison(bench::TFlushing::kExclusiveAtClose, "a secondary index on the text column | CREATE INDEX");
  for (auto _ : state) {
    comparison.TimeOurs([&] { bench.AddNameIndex(); });
    comparison.TimePeer([&] { bench.Exec("CREATE INDEX t_name ON t (name)"); });
    state.PauseTiming();
    bench.DropNameIndex();
    bench.Exec("DROP INDEX t_name");
    state.ResumeTiming();
  }
  comparison.Report(state, Rows());
}

// A separate comparison: the index rebuild of a restructure.
void BM_RebuildIndex(benchmark::State& state) {
  TBench& bench = Bench();
  bench.AddNameIndex();
  bench.Exec("CREATE INDEX t_name ON t (name)");
  bench::TComparison comparison(bench::TFlushing::kExclusiveAtClose,
                                "the text index made descending, only it rebuilt | DROP INDEX and CREATE INDEX in one transaction");
  bool descending = false;
  for (auto _ : state) {
    descending = !descending;
    comparison.TimeOurs([&] { bench.FlipNameIndex(); });
    comparison.TimePeer([&] {
      bench.Exec("BEGIN");
      bench.Exec("DROP INDEX t_name");
      bench.Exec(std::string("CREATE INDEX t_name ON t (name") + (descending ? " DESC)" : ")"));
      bench.Exec("COMMIT");
    });
  }
  bench.DropNameIndex();
  bench.Exec("DROP INDEX t_name");
  comparison.Report(state, Rows());
}

BENCHMARK(BM_AddColumn)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateIndex)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildIndex)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
