#pragma once
// TDataDirectory: an open database directory of an engine session: one folder on disk,
// or the in-memory database. It owns the shared open tables of the folder, names
// temporary tables and runs transactions over all of its open tables. Operations that
// fail return the negated engine code, which the calling cursor raises with the table
// name; failures of the files themselves raise at once.
#include <cstdint>
#include <string>
#include <string_view>

#include "support/engine_heap.h"
#include "support/system_list.h"

namespace vellum {

class TDataSession;
class TDataTable;
struct TTableDefinition;

class TDataDirectory : public TEngineHeapObject {
 public:
  explicit TDataDirectory(TDataSession* session);
  TDataDirectory(const TDataDirectory&) = delete;
  TDataDirectory& operator=(const TDataDirectory&) = delete;
  // Rolls back, then frees every table (closing its files).
  ~TDataDirectory();

  TDataSession* Session() const { return session_; }
  const std::string& DatabaseName() const { return databaseName_; }
  // The folder with a trailing separator; empty for the in-memory database.
  const std::string& Path() const { return path_; }
  // The universal name of the path (or the path); empty for the in-memory database.
  const std::string& Key() const { return key_; }
  void SetNames(std::string_view databaseName, std::string_view path, std::string_view key);
  bool IsInMemory() const { return path_.empty() && key_.empty(); }

  // Creates the table's files, exclusive, with one user. 0, -11010 (no file name) or
  // -11013 (the table is in use).
  [[nodiscard]] std::int32_t CreateTable(std::string_view name, const TTableDefinition& definition, bool inMemory, bool temporary,
                           TDataTable*& table);
  // The table shared or newly opened, one user more. 0 or -11013 (exclusivity
  // conflict); joinExclusive lets a cursor's clone share an exclusive table.
  [[nodiscard]] std::int32_t OpenTable(std::string_view name, bool exclusive, bool joinExclusive, bool inMemory, bool temporary,
                         TDataTable*& table);
  // One user less (final lets a temporary table drop its cache); the table is freed
  // when it has no users and no transaction. 0 or -11010 (not in the list).
  [[nodiscard]] std::int32_t ReleaseTable(TDataTable* table, bool final);
  // 0 or -11013 (open by a cursor).
  [[nodiscard]] std::int32_t RenameTable(std::string_view name, std::string_view newName, bool toBackup, bool inMemory);
  [[nodiscard]] std::int32_t DeleteTable(std::string_view name, bool inMemory);
  // Open in the directory, or its data file exists.
  bool TableExists(std::string_view name, bool inMemory);
  // A table name ("<thread id prefix><counter>.DAT", no folder) that is not taken;
  // empty when every counter is.
  std::string GetTempTableName(bool inMemory);

  // Transactions over every open table. A start that fails on any table rolls every
  // table back and raises the failure (10249 when another process holds a
  // transaction). A commit over several tables is not atomic: each table commits on
  // its own, and the first failure is raised after all have been tried.
  void StartTransaction();
  void Rollback();
  void Commit(bool final);
  bool InTransaction() const { return inTransaction_; }

  std::int32_t TableCount() const { return tables_.Count; }
  TDataTable* Table(std::int32_t index) const { return tables_.At<TDataTable>(index); }
  // The listed table of that name (".DAT" forced) and kind; nullptr when none.
  TDataTable* FindTable(std::string_view name, bool inMemory) const;

  // Users: database components, statements and source tables that opened it.
  std::int32_t Uses = 0;

 private:
  void RemoveAndFree(TDataTable* table);

  TDataSession* session_;
  std::string databaseName_;
  std::string path_;
  std::string key_;
  TSystemList tables_;
  bool inTransaction_ = false;
};

}  // namespace vellum
