// The components' data set against SQLite doing the same work on the same machine; each
// run reports the ratio data set time / SQLite time with its settings, and, separately,
// the component layer's overhead: data set time / bare cursor time for the same work.
//   Scroll  100k rows from first to last reading every field: TVellumDataSet (First,
//           Next, each field's value) | the bare TDataCursor (GetNextRecord, GetField)
//           | SELECT * ... ORDER BY id stepping every column
//   Append  100k rows appended through the data set (Append, field setters, Post) on a
//           shared table inside one transaction of its engine directory | the bare
//           cursor's InsertRecord in a transaction | one SQLite transaction of
//           prepared INSERTs
// Rows are (id INTEGER primary key, name CHAR(20), amount FLOAT, day DATE). The engine's
// commit writes its caches and syncs the data and index files (fdatasync), with no
// journal file; SQLite runs with journal_mode=OFF and synchronous=FULL (its database
// file synced at commit) to match. Both sides take the best of the same runs.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/bench_tables.h"
#include "classlib/core/object.h"
#include "classlib/data/field.h"
#include "components/vellum_database.h"
#include "components/vellum_session.h"
#include "engine/data_cursor.h"
#include "engine/data_directory.h"
#include "engine/file_integers.h"

namespace {

using namespace vellum;
using namespace vellum::bench;
using namespace classlib;

constexpr std::int32_t kRows = 100000;
const char kName[] = "a name of twenty....";
constexpr std::int32_t kDay = 730000;  // a date as its day number

const std::vector<TBenchColumn> kColumns = {{"ID", kFieldTypeInteger, 0},
                                            {"NAME", kFieldTypeString, 20},
                                            {"AMOUNT", kFieldTypeFloat, 0},
                                            {"DAY", kFieldTypeDate, 0}};

void RowValues(std::int32_t id, std::vector<std::int64_t>& numbers, std::string& text) {
  numbers = {id, id / 2, kDay + id % 1000};
  text = kName;
}

class TBench : public TComponentBenchFolder {
 public:
  explicit TBench(TFlushing flushing) : TComponentBenchFolder(flushing) {}

  void CreateEmpty(const std::string& name) {
    MakeTable(name, kColumns, {1}, {}, 0, [](std::int32_t, auto&, auto&) {});
  }
  void CreateFilled(const std::string& name) {
    MakeTable(name, kColumns, {1}, {}, kRows,
              [](std::int32_t i, std::vector<std::int64_t>& numbers, std::string& text) {
                RowValues(i + 1, numbers, text);
              });
  }

  TBenchDataSet* NewDataSet(const std::string& name) {
    auto* dataSet = Create<TBenchDataSet>(nullptr);
    dataSet->SetDatabaseName(DatabaseName());
    dataSet->TableName = name;
    return dataSet;
  }

  // The record image of row id.
  static void Row(TDataCursor& c, std::vector<std::uint8_t>& image, std::int32_t id) {
    c.InitRecord(image.data());
    std::uint8_t value[kFieldValueSize + 1] = {};
    file_integers::PutI32(value, id);
    c.PutField(1, image.data(), false, value);
    std::memset(value, 0, sizeof value);
    std::memcpy(value, kName, sizeof kName - 1);
    c.PutField(2, image.data(), false, value);
    const double amount = id / 2;
    std::memcpy(value, &amount, sizeof amount);
    c.PutField(3, image.data(), false, value);
    const std::int32_t day = kDay + id % 1000;
    std::memcpy(value, &day, sizeof day);
    c.PutField(4, image.data(), false, value);
  }

  // Fills the engine table through a bare shared cursor in one transaction, timed as
  // a run of the comparison's engine side.
  void CursorInsertAll(const std::string& name, TComparison& comparison) {
    TVellumDatabase* database = DefaultSession().AcquireDatabase(DatabaseName(), nullptr);
    TDataDirectory* directory = database->EngineDirectory();
    const TStopwatch watch;
    {
      TDataCursor c(directory);
      c.SetTableName(name);
      c.Open();
      std::vector<std::uint8_t> image(c.GetRecordSize());
      directory->StartTransaction();
      for (std::int32_t id = 1; id <= kRows; ++id) {
        Row(c, image, id);
        c.InsertRecord(image.data(), false);
      }
      directory->Commit(true);
    }
    comparison.Ours(watch);
    DefaultSession().ReleaseDatabase(database);
  }

  // The same rows in one SQLite transaction, timed as a run of both comparisons' peer.
  void SqliteInsertAll(const std::string& name, TComparison& first, TComparison& second) {
    sqlite3_stmt* insert = Prepare(Db(), "INSERT INTO " + name + " (id, name, amount, day) VALUES (?, ?, ?, ?)");
    const TStopwatch watch;
    Exec(Db(), "BEGIN");
    for (std::int32_t id = 1; id <= kRows; ++id) {
      sqlite3_bind_int(insert, 1, id);
      sqlite3_bind_text(insert, 2, kName, -1, SQLITE_STATIC);
      sqlite3_bind_double(insert, 3, id / 2);
      sqlite3_bind_int(insert, 4, kDay + id % 1000);
      if (sqlite3_step(insert) != SQLITE_DONE) std::abort();
      sqlite3_reset(insert);
    }
    Exec(Db(), "COMMIT");
    first.Peer(watch);
    second.Peer(watch);
    sqlite3_finalize(insert);
  }
};

// The data set's comparison, with the bare cursor's against the same SQLite runs.
void Report(benchmark::State& state, const TComparison& dataSet, const TComparison& cursor) {
  dataSet.Report(state, kRows);
  state.counters["cursor_ratio"] = cursor.Ratio();
  state.counters["layer_overhead"] = dataSet.OursBest() / cursor.OursBest();
}

void BM_Scroll(benchmark::State& state) {
  TBench bench(TFlushing::kReadOnly);
  bench.CreateFilled("SCROLL");
  TOwned<TBenchDataSet> dataSet(bench.NewDataSet("SCROLL"));
  dataSet->Open();
  TField* id = dataSet->FieldByName("ID");
  TField* name = dataSet->FieldByName("NAME");
  TField* amount = dataSet->FieldByName("AMOUNT");
  TField* day = dataSet->FieldByName("DAY");
  sqlite3_stmt* select = Prepare(bench.Db(), "SELECT id, name, amount, day FROM SCROLL ORDER BY id");
  TVellumDatabase* database = DefaultSession().AcquireDatabase(bench.DatabaseName(), nullptr);
  TDataCursor cursor(database->EngineDirectory());
  cursor.SetTableName("SCROLL");
  cursor.Open();
  std::vector<std::uint8_t> image(cursor.GetRecordSize());
  TComparison ours(TFlushing::kReadOnly, "100k rows, every field, to the end");
  TComparison bare(TFlushing::kReadOnly, "");
  double sum = 0;
  std::size_t length = 0;
  for (auto _ : state) {
    ours.TimeOurs([&] {
      for (dataSet->First(); !dataSet->Eof(); dataSet->Next()) {
        sum += id->AsInteger() + amount->AsFloat() + day->AsDateTime();
        length += name->AsString().size();
      }
    });
    bare.TimeOurs([&] {
      cursor.First();
      std::uint8_t value[kFieldValueSize + 1];
      bool isNull;
      while (cursor.GetNextRecord(image.data()) == 0) {
        cursor.GetField(1, image.data(), isNull, value);
        sum += file_integers::GetI32(value);
        cursor.GetField(2, image.data(), isNull, value);
        length += std::strlen(reinterpret_cast<const char*>(value));
        double amountValue;
        cursor.GetField(3, image.data(), isNull, value);
        std::memcpy(&amountValue, value, sizeof amountValue);
        std::int32_t dayValue;
        cursor.GetField(4, image.data(), isNull, value);
        std::memcpy(&dayValue, value, sizeof dayValue);
        sum += amountValue + dayValue;
      }
    });
    const TStopwatch watch;
    while (sqlite3_step(select) == SQLITE_ROW) {
      sum += sqlite3_column_int(select, 0) + sqlite3_column_double(select, 2) + sqlite3_column_int(select, 3);
      length += static_cast<std::size_t>(sqlite3_column_bytes(select, 1));
      benchmark::DoNotOptimize(sqlite3_column_text(select, 1));
    }
    sqlite3_reset(select);
    ours.Peer(watch);
    bare.Peer(watch);
  }
  benchmark::DoNotOptimize(sum);
  benchmark::DoNotOptimize(length);
  sqlite3_finalize(select);
  cursor.Close(true);
  DefaultSession().ReleaseDatabase(database);
  dataSet->Close();
  Report(state, ours, bare);
}

void BM_Append(benchmark::State& state) {
  TBench bench(TFlushing::kCommitFlushes);
  TComparison ours(TFlushing::kCommitFlushes, "100k appends, shared table, one transaction");
  TComparison bare(TFlushing::kCommitFlushes, "");
  int round = 0;
  for (auto _ : state) {
    const std::string name = "APPEND" + std::to_string(++round);
    const std::string bareName = "BARE" + std::to_string(round);
    bench.CreateEmpty(name);
    bench.CreateEmpty(bareName);
    TOwned<TBenchDataSet> dataSet(bench.NewDataSet(name));
    dataSet->Open();
    TField* id = dataSet->FieldByName("ID");
    TField* text = dataSet->FieldByName("NAME");
    TField* amount = dataSet->FieldByName("AMOUNT");
    TField* day = dataSet->FieldByName("DAY");
    TDataDirectory* directory = dataSet->Database()->EngineDirectory();
    ours.TimeOurs([&] {
      directory->StartTransaction();
      for (std::int32_t i = 1; i <= kRows; ++i) {
        dataSet->Append();
        id->SetAsInteger(i);
        text->SetAsString(kName);
        amount->SetAsFloat(i / 2);
        day->SetAsDateTime(static_cast<double>(i % 1000) + 1000.0);
        dataSet->Post();
      }
      directory->Commit(true);
    });
    dataSet->Close();
    bench.CursorInsertAll(bareName, bare);
    bench.SqliteInsertAll(name, ours, bare);
  }
  Report(state, ours, bare);
}

BENCHMARK(BM_Scroll)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Append)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
