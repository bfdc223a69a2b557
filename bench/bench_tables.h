#pragma once
// Shared by the SQL benchmarks: the folder with both engines on it, and one table made with the same rows in the engine (through
// an exclusive cursor) and in SQLite (in one transaction), with an optional unique
// primary index and one secondary index named BYX.
#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "engine/data_cursor.h"
#include "engine/data_directory.h"
#include "engine/data_session.h"
#include "engine/engine_start.h"
#include "engine/file_integers.h"
#include "engine/table_definition.h"

namespace vellum::bench {

// A fresh folder with the engine started and its directory open, and a SQLite database
// there with the peer's journal and synchronous settings; all gone again at the end.
class TSqlBenchFolder {
 public:
  explicit TSqlBenchFolder(const char* sqlitePragmas) {
    std::string pattern = (std::filesystem::temp_directory_path() / "vellum-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    folder_ = pattern;
    StartEngine();
    TDataSession* session = CurrentEngineSession();
    session->SetPrivateDir(folder_.string());
    directory_ = session->OpenDirectory("BENCH", folder_.string());
    sqlite3_open((folder_ / "peer.db").c_str(), &db_);
    Exec(db_, sqlitePragmas);
  }
  ~TSqlBenchFolder() {
    sqlite3_close(db_);
    StopEngine();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  TSqlBenchFolder(const TSqlBenchFolder&) = delete;
  TSqlBenchFolder& operator=(const TSqlBenchFolder&) = delete;

 protected:
  std::filesystem::path folder_;
  TDataDirectory* directory_ = nullptr;
  sqlite3* db_ = nullptr;
};

struct TBenchColumn {
  const char* Name;
  std::uint8_t Type;
  std::uint8_t Size;
};

// fill(i, ints, text) gives row i: the integer columns in order and the one text.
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
                   (c.Type == kFieldTypeString ? " TEXT" : " INTEGER");
    if (!primary.empty() && fields.size() == primary[0]) liteColumns += " PRIMARY KEY";
  }
  std::vector<const TEngineFieldDesc*> fieldList;
  for (auto& f : fields) fieldList.push_back(f.get());
  TEngineIndexDesc primaryIndex;
  for (std::size_t i = 0; i < primary.size(); ++i) primaryIndex.FieldNumbers[i] = primary[i];
  primaryIndex.FieldCount = static_cast<std::uint8_t>(primary.size());
  primaryIndex.Unique = 1;
  TEngineIndexDesc secondaryIndex;
  secondaryIndex.SetName("BYX");
  for (std::size_t i = 0; i < secondary.size(); ++i) secondaryIndex.FieldNumbers[i] = secondary[i];
  secondaryIndex.FieldCount = static_cast<std::uint8_t>(secondary.size());
  const TEngineIndexDesc* indexes[] = {&primaryIndex, &secondaryIndex};
  TTableDefinition definition;
  definition.FieldCount = static_cast<std::uint16_t>(fields.size());
  definition.Fields = fieldList.data();
  definition.Indexes = indexes;
  definition.SecondaryCount = secondary.empty() ? 0 : 1;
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
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, ("INSERT INTO " + name + " VALUES (" + marks + ")").c_str(), -1, &insert, nullptr);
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
      } else {
        fi::PutI32(value, static_cast<std::int32_t>(ints[next]));
        sqlite3_bind_int64(insert, static_cast<int>(c + 1), ints[next]);
        ++next;
      }
      cursor.PutField(static_cast<std::uint16_t>(c + 1), image.data(), false, value);
    }
    cursor.InsertRecord(image.data(), false);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  Exec(db, "COMMIT");
  sqlite3_finalize(insert);
  if (!secondary.empty())
    Exec(db, ("CREATE INDEX " + name + "_X ON " + name + " (" + columns[secondary[0] - 1].Name + ")").c_str());
  cursor.Close(false);
}

}  // namespace vellum::bench
