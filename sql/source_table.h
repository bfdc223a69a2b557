#pragma once
// TSourceTable: a table that a statement reads or changes: where it lies, the names by
// which the statement refers to it, its cursor, the record buffer that holds its
// current row while the statement runs, and the joins that lead from it to other
// tables, with the nested-loop walk over every combination of joined rows.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/data_cursor.h"
#include "support/engine_heap.h"
#include "support/short_string.h"
#include "support/system_list.h"
#include "sql/table_join.h"

namespace vellum {

class TDataDirectory;
class TDataQuery;

class TSourceTable : public TEngineHeapObject {
 public:
  explicit TSourceTable(TDataQuery* query);
  // Joins, record buffer, then the cursor (closed with discard) and the directory.
  ~TSourceTable();
  TSourceTable(const TSourceTable&) = delete;
  TSourceTable& operator=(const TSourceTable&) = delete;

  void FreeJoins();
  void FreeRecordBuffer();
  // Names are taken only while the table is not open. A name with a path part keeps
  // the path as the table's directory; MEMORY puts it in the in-memory database; the
  // correlation name defaults to the file name without extension.
  void SetTableName(std::string_view name);
  void SetCorrelationName(std::string_view name);
  // Opens the directory and a cursor on the table, read-only unless a live result is
  // requested; the password callback is removed again whether or not opening works.
  void Open(void* passwordData, TPasswordCallback passwordCallback, bool requestLive);
  void AllocRecordBuffer();
  // 0 when the table has no field of the name (compared without regard to case).
  std::uint16_t FieldNumberByName(std::string_view name) const;
  void GetFirstField(std::uint16_t& number, std::string& name) const;

  // The other names the same table: both in the in-memory database, or in the same
  // folder, and the same data file as the file layer resolves the names.
  bool SameTableAs(const TSourceTable& other) const;

  void AddJoin(TJoinKind kind, TExpToken* condition, TSourceTable* target);
  bool HasJoinTo(const TSourceTable* target) const;
  void CheckJoinConditions();
  TTableJoin* JoinAt(std::int32_t index) const { return Joins.At<TTableJoin>(index); }

  // The walk: each reads the current row into RecordBuffer; a table past its end
  // reads as a blank record (every column NULL).
  void FirstRow();
  void NextRow();
  bool FirstJoinedRow();
  bool NextJoinedRow();
  // Advances join i of this table, or an earlier one (the later ones then start
  // again), like the wheels of an odometer; false when none can.
  bool AdvanceJoins(std::int32_t i);
  // This table and every table reached from it through its joins stand past their
  // end with a blank record.
  void StandOnNullRow();

  TDataQuery* Query;
  TDataDirectory* Directory = nullptr;
  TDataCursor* Cursor = nullptr;
  std::uint8_t InMemory = 0;
  std::uint16_t Position = 0;
  std::uint16_t TextOrder = 0;
  TString255 DatabasePath;
  TString255 TableName;
  TString255 CorrelationName;
  std::uint16_t RecordSize = 0;
  std::uint8_t* RecordBuffer = nullptr;
  TSystemList Joins;
  std::uint8_t AtEnd = 0;
  // Set while the join to this table holds its rows in memory: the walk reads the
  // rows matching the owner's current row from there instead of from the cursor.
  TJoinMatches* Matches = nullptr;

 private:
  // Set between a successful open and the close: names are fixed meanwhile.
  bool opened_ = false;
};

// For TSystemList::Sort: by TextOrder and by Position, ascending.
std::int32_t CompareTextOrder(void* a, void* b);
std::int32_t ComparePosition(void* a, void* b);

}  // namespace vellum
