// The components' data set against SQLite doing the same work on the same machine; each
// run reports the rates, the ratio data set time / SQLite time, and, separately, the
// component layer's overhead: data set time / bare cursor time for the same work.
//   Scroll  100k rows from first to last reading every field: TVellumDataSet (First,
//           Next, each field's value) | the bare TDataCursor (GetNextRecord, GetField)
//           | SELECT * ... ORDER BY id stepping every column
//   Append  100k rows appended through the data set (Append, field setters, Post) on a
//           shared table inside one transaction of its engine directory | the bare
//           cursor's InsertRecord in a transaction | one SQLite transaction of
//           prepared INSERTs
// Rows are (id INTEGER primary key, name CHAR(20), amount FLOAT, day DATE). The engine's
// commit writes its caches and syncs the data and index files (fdatasync), with no
// journal file; SQLite runs with journal_mode=MEMORY (no journal file) and
// synchronous=FULL (its database file synced at commit) to match.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "classlib/core/date_time.h"
#include "classlib/core/object.h"
#include "classlib/data/field.h"
#include "components/vellum_database.h"
#include "components/vellum_db_data_set.h"
#include "components/vellum_session.h"
#include "engine/data_cursor.h"
#include "engine/data_directory.h"
#include "engine/data_session.h"
#include "engine/file_integers.h"
#include "tests/engine/table_definition_builder.h"

namespace {

using namespace vellum;
using namespace classlib;
using Clock = std::chrono::steady_clock;

constexpr std::int32_t kRows = 100000;
const char kName[] = "a name of twenty....";
const double kDay = 730000.0;  // a date as its day number

// A data set over one table of its database (tables come with their own component).
class TBenchDataSet : public TVellumDBDataSet {
 public:
  using TVellumDBDataSet::TVellumDBDataSet;
  std::string TableName;

 protected:
  TDataCursor* CreateEngineCursor() override {
    auto* cursor = new TDataCursor(Database()->EngineDirectory());
    cursor->SetTableName(TableName);
    cursor->Open();
    return cursor;
  }
};

class TBench {
 public:
  TBench() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vellum-bench-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
    folder_ = dir_.string() + "/";
    DefaultSession().SetActive(true);
    sqlite3_open((dir_ / "bench.sqlite").c_str(), &db_);
    Exec("PRAGMA journal_mode=MEMORY");
    Exec("PRAGMA synchronous=FULL");
  }
  ~TBench() {
    for (sqlite3_stmt* s : statements_) sqlite3_finalize(s);
    sqlite3_close(db_);
    StopDataAccess();
    std::filesystem::remove_all(dir_);
  }

  void CreateTables(const std::string& name) {
    testing::TTableBuilder b;
    std::uint16_t id = b.Field("ID", kFieldTypeInteger);
    b.Field("NAME", kFieldTypeString, 20);
    b.Field("AMOUNT", kFieldTypeFloat);
    b.Field("DAY", kFieldTypeDate);
    b.Primary({id});
    TDataSession* session = DefaultSession().GetEngineSession();
    TDataDirectory* directory = session->OpenDirectory("", folder_);
    {
      TDataCursor creator(directory);
      creator.SetTableName(name);
      creator.SetExclusive(true);
      creator.CreateTable(b.Definition());
    }
    static_cast<void>(session->CloseDirectory(directory));
    Exec("CREATE TABLE " + name + " (id INTEGER PRIMARY KEY, name TEXT, amount REAL, day REAL)");
  }

  TBenchDataSet* NewDataSet(const std::string& name) {
    auto* dataSet = Create<TBenchDataSet>(nullptr);
    dataSet->SetDatabaseName(folder_);
    dataSet->TableName = name;
    return dataSet;
  }

  // The record image of row id.
  static void Row(TDataCursor& c, std::vector<std::uint8_t>& image, std::int32_t id) {
    std::memset(image.data(), 0, image.size());
    std::uint8_t value[kFieldValueSize + 1] = {};
    file_integers::PutI32(value, id);
    c.PutField(1, image.data(), false, value);
    std::memset(value, 0, sizeof value);
    std::memcpy(value, kName, sizeof kName - 1);
    c.PutField(2, image.data(), false, value);
    const double amount = id * 0.5;
    std::memcpy(value, &amount, sizeof amount);
    c.PutField(3, image.data(), false, value);
    const std::int32_t day = static_cast<std::int32_t>(kDay) + id % 1000;
    std::memcpy(value, &day, sizeof day);
    c.PutField(4, image.data(), false, value);
  }

  // Fills the engine table through a bare cursor in one transaction.
  Clock::duration CursorInsertAll(const std::string& name) {
    TVellumDatabase* database = DefaultSession().AcquireDatabase(folder_, nullptr);
    TDataDirectory* directory = database->EngineDirectory();
    auto t0 = Clock::now();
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
    auto t1 = Clock::now();
    DefaultSession().ReleaseDatabase(database);
    return t1 - t0;
  }

  Clock::duration SqliteInsertAll(const std::string& name) {
    sqlite3_stmt* insert = Prepare("INSERT INTO " + name + " (id, name, amount, day) VALUES (?, ?, ?, ?)");
    auto t0 = Clock::now();
    Exec("BEGIN");
    for (std::int32_t id = 1; id <= kRows; ++id) {
      sqlite3_bind_int(insert, 1, id);
      sqlite3_bind_text(insert, 2, kName, -1, SQLITE_STATIC);
      sqlite3_bind_double(insert, 3, id * 0.5);
      sqlite3_bind_double(insert, 4, kDay + id % 1000);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    Exec("COMMIT");
    return Clock::now() - t0;
  }

  sqlite3_stmt* Prepare(const std::string& sql) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr);
    statements_.push_back(s);
    return s;
  }
  void Exec(const std::string& sql) { sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr); }
  const std::string& Folder() const { return folder_; }

 private:
  std::filesystem::path dir_;
  std::string folder_;
  sqlite3* db_ = nullptr;
  std::vector<sqlite3_stmt*> statements_;
};

void Report(benchmark::State& state, Clock::duration dataSet, Clock::duration cursor, Clock::duration peer) {
  const double items = static_cast<double>(state.iterations()) * kRows;
  const double d = std::chrono::duration<double>(dataSet).count();
  const double c = std::chrono::duration<double>(cursor).count();
  const double p = std::chrono::duration<double>(peer).count();
  state.counters["data_set_per_s"] = items / d;
  state.counters["cursor_per_s"] = items / c;
  state.counters["sqlite_per_s"] = items / p;
  state.counters["ratio"] = d / p;
  state.counters["cursor_ratio"] = c / p;
  state.counters["layer_overhead"] = d / c;
}

void BM_Scroll(benchmark::State& state) {
  TBench bench;
  bench.CreateTables("SCROLL");
  bench.CursorInsertAll("SCROLL");
  bench.SqliteInsertAll("SCROLL");
  TOwned<TBenchDataSet> dataSet(bench.NewDataSet("SCROLL"));
  dataSet->Open();
  TField* id = dataSet->FieldByName("ID");
  TField* name = dataSet->FieldByName("NAME");
  TField* amount = dataSet->FieldByName("AMOUNT");
  TField* day = dataSet->FieldByName("DAY");
  sqlite3_stmt* select = bench.Prepare("SELECT id, name, amount, day FROM SCROLL ORDER BY id");
  TVellumDatabase* database = DefaultSession().AcquireDatabase(bench.Folder(), nullptr);
  TDataCursor cursor(database->EngineDirectory());
  cursor.SetTableName("SCROLL");
  cursor.Open();
  std::vector<std::uint8_t> image(cursor.GetRecordSize());
  Clock::duration ours{}, bare{}, peer{};
  double sum = 0;
  std::size_t length = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (dataSet->First(); !dataSet->Eof(); dataSet->Next()) {
      sum += id->AsInteger() + amount->AsFloat() + day->AsDateTime();
      length += name->AsString().size();
    }
    auto t1 = Clock::now();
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
    auto t2 = Clock::now();
    while (sqlite3_step(select) == SQLITE_ROW) {
      sum += sqlite3_column_int(select, 0) + sqlite3_column_double(select, 2) + sqlite3_column_double(select, 3);
      length += static_cast<std::size_t>(sqlite3_column_bytes(select, 1));
      benchmark::DoNotOptimize(sqlite3_column_text(select, 1));
    }
    sqlite3_reset(select);
    auto t3 = Clock::now();
    ours += t1 - t0;
    bare += t2 - t1;
    peer += t3 - t2;
  }
  benchmark::DoNotOptimize(sum);
  benchmark::DoNotOptimize(length);
  cursor.Close(true);
  DefaultSession().ReleaseDatabase(database);
  dataSet->Close();
  Report(state, ours, bare, peer);
}

void BM_Append(benchmark::State& state) {
  TBench bench;
  Clock::duration ours{}, bare{}, peer{};
  int round = 0;
  for (auto _ : state) {
    const std::string name = "APPEND" + std::to_string(++round);
    const std::string bareName = "BARE" + std::to_string(round);
    bench.CreateTables(name);
    bench.CreateTables(bareName);
    TOwned<TBenchDataSet> dataSet(bench.NewDataSet(name));
    dataSet->Open();
    TField* id = dataSet->FieldByName("ID");
    TField* text = dataSet->FieldByName("NAME");
    TField* amount = dataSet->FieldByName("AMOUNT");
    TField* day = dataSet->FieldByName("DAY");
    TDataDirectory* directory = dataSet->Database()->EngineDirectory();
    auto t0 = Clock::now();
    directory->StartTransaction();
    for (std::int32_t i = 1; i <= kRows; ++i) {
      dataSet->Append();
      id->SetAsInteger(i);
      text->SetAsString(kName);
      amount->SetAsFloat(i * 0.5);
      day->SetAsDateTime(static_cast<double>(i % 1000) + 1000.0);
      dataSet->Post();
    }
    directory->Commit(true);
    auto t1 = Clock::now();
    dataSet->Close();
    ours += t1 - t0;
    bare += bench.CursorInsertAll(bareName);
    peer += bench.SqliteInsertAll(name);
  }
  Report(state, ours, bare, peer);
}

BENCHMARK(BM_Scroll)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Append)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
