#pragma once
// Shared by the table, SQL and component benchmarks: the folder with both engines on it
// (the engine started on its own, or through the components' default session), and one
// table made with the same rows in the engine (through an exclusive cursor) and in
// SQLite (in one transaction), with an optional unique primary index and one secondary
// index named BYX.
#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "components/vellum_database.h"
#include "components/vellum_db_data_set.h"
#include "components/vellum_session.h"
#include "engine/data_cursor.h"
#include "engine/data_directory.h"
#include "engine/data_session.h"
#include "engine/engine_start.h"
#include "engine/file_integers.h"
#include "engine/table_definition.h"

namespace vellum::bench {

// A fresh folder with a SQLite database in it, run with the settings matched to the
// engine side's flushing; both gone at the end.
class TPeerFolder {
 public:
  explicit TPeerFolder(TFlushing flushing) {
    sqlite3_open((folder_ / "peer.db").c_str(), &db_);
    ApplyPeerSettings(db_, flushing);
  }
  ~TPeerFolder() { sqlite3_close(db_); }
  TPeerFolder(const TPeerFolder&) = delete;
  TPeerFolder& operator=(const TPeerFolder&) = delete;
  sqlite3* Db() const { return db_; }

 protected:
  TBenchFolder folder_;
  sqlite3* db_ = nullptr;
};

// The peer's folder with the engine started and its directory open there.
class TSqlBenchFolder : public TPeerFolder {
 public:
  explicit TSqlBenchFolder(TFlushing flushing) : TPeerFolder(flushing) {
    StartEngine();
    TDataSession* session = CurrentEngineSession();
    session->SetPrivateDir(folder_.Path().string());
    directory_ = session->OpenDirectory("BENCH", folder_.Path().string());
  }
  ~TSqlBenchFolder() { StopEngine(); }

 protected:
  TDataDirectory* directory_ = nullptr;
};

struct TBenchColumn {
  const char* Name;
  std::uint8_t Type;
  std::uint8_t Size;
};

// fill(i, ints, text) gives row i: the numeric columns in order (a float column takes its
// value as a double, a date column as its day number) and the one text.
template <class Fill>
void MakeBenchTable(TDataDirectory* directory, sqlite3* db, const std::string& name,
                    const std::vector<TBenchColumn>& columns, std::vector<std::uint16_t> primary,
                    std::vector<std::uint16_t> secondary, std::int32_t rows, Fill fill) {
  namespace fi = file_integers;
  std::vector<std::unique_ptr<TEngineFieldDesc>> fields;
  std::string liteColumns;
  for (const TBenchColumn& c : columns) {
    auto desc = std::make_unique<TEngineFieldDesc>();
    desc->Number = static_cast<std::uint16_t>(fields.size() + 1);
    desc->SetName(c.Name);
    desc->DataType = c.Type;
    desc->Size = c.Size;
    fields.push_back(std::move(desc));
    liteColumns += std::string(liteColumns.empty() ? "" : ", ") + c.Name +
                   (c.Type == kFieldTypeString ? " TEXT" : c.Type == kFieldTypeFloat ? " REAL" : " INTEGER");
    if (!primary.empty() && fields.size() == primary[0]) liteColumns += " PRIMARY KEY";
  }
  std::vector<const TEngineFieldDesc*> fieldList;
  for (auto& f : fields) fieldList.push_back(f.get());
  TEngineIndexDesc primaryIndex;
  for (std::size_t i = 0; i < primary.size(); ++i) primaryIndex.FieldNumbers[i] = primary[i];
  primaryIndex.FieldCount = static_cast<std::uint8_t>(primary.size());
  primaryIndex.Unique = 1;
  const TEngineIndexDesc* indexes[] = {&primaryIndex};
  TTableDefinition definition;
  definition.FieldCount = static_cast<std::uint16_t>(fields.size());
  definition.Fields = fieldList.data();
  definition.Indexes = indexes;
  definition.AllowEmptyPrimary = primary.empty();
  definition.BlobBlockSize = 512;
  {
    TDataCursor creator(directory);
    creator.SetTableName(name);
    creator.SetExclusive(true);
    creator.CreateTable(definition);
  }
  TDataCursor cursor(directory);
  cursor.SetTableName(name);
  cursor.SetExclusive(true);
  cursor.Open();

  Exec(db, ("CREATE TABLE " + name + " (" + liteColumns + ")").c_str());
  std::string marks;
  for (std::size_t i = 0; i < columns.size(); ++i) marks += i ? ", ?" : "?";
  sqlite3_stmt* insert = Prepare(db, "INSERT INTO " + name + " VALUES (" + marks + ")");
  Exec(db, "BEGIN");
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
      } else if (columns[c].Type == kFieldTypeFloat) {
        const double number = static_cast<double>(ints[next++]);
        std::memcpy(value, &number, sizeof number);
        sqlite3_bind_double(insert, static_cast<int>(c + 1), number);
      } else {
        fi::PutI32(value, static_cast<std::int32_t>(ints[next]));
        sqlite3_bind_int64(insert, static_cast<int>(c + 1), ints[next]);
        ++next;
      }
      cursor.PutField(static_cast<std::uint16_t>(c + 1), image.data(), false, value);
    }
    cursor.InsertRecord(image.data(), false);
    if (sqlite3_step(insert) != SQLITE_DONE) std::abort();
    sqlite3_reset(insert);
  }
  Exec(db, "COMMIT");
  sqlite3_finalize(insert);
  // The secondary index is built over the filled table on both sides, in key order.
  if (!secondary.empty()) {
    TEngineIndexDesc secondaryIndex;
    secondaryIndex.SetName("BYX");
    for (std::size_t i = 0; i < secondary.size(); ++i) secondaryIndex.FieldNumbers[i] = secondary[i];
    secondaryIndex.FieldCount = static_cast<std::uint8_t>(secondary.size());
    cursor.AddIndex(secondaryIndex);
    std::string liteFields;
    for (std::uint16_t f : secondary) liteFields += std::string(liteFields.empty() ? "" : ", ") + columns[f - 1].Name;
    Exec(db, ("CREATE INDEX " + name + "_X ON " + name + " (" + liteFields + ")").c_str());
  }
  cursor.Close(false);
}

// A data set over one table of its database, opened by name (the table component has
// its own ways of choosing its index and range; these benchmarks measure the data set).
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

// The peer's folder used as a database by the components' default session, whose
// activation starts the engine.
class TComponentBenchFolder : public TPeerFolder {
 public:
  explicit TComponentBenchFolder(TFlushing flushing)
      : TPeerFolder(flushing), name_(folder_.Path().string() + "/") {
    DefaultSession().SetActive(true);
    DefaultSession().GetEngineSession()->SetPrivateDir(folder_.Path().string());
  }
  ~TComponentBenchFolder() { StopDataAccess(); }

  // The database name of the folder, as the components' DatabaseName takes it.
  const std::string& DatabaseName() const { return name_; }

  // MakeBenchTable through a directory of the default session's engine session.
  template <class Fill>
  void MakeTable(const std::string& name, const std::vector<TBenchColumn>& columns,
                 std::vector<std::uint16_t> primary, std::vector<std::uint16_t> secondary, std::int32_t rows,
                 Fill fill) {
    TDataSession* session = DefaultSession().GetEngineSession();
    TDataDirectory* directory = session->OpenDirectory("", name_);
    MakeBenchTable(directory, db_, name, columns, std::move(primary), std::move(secondary), rows, fill);
    static_cast<void>(session->CloseDirectory(directory));
  }

 private:
  std::string name_;
};

}  // namespace vellum::bench
