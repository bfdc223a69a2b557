// TSourceTable: names and location, opening, record buffer, field lookups, joins and
// the nested-loop walk over joined rows.
#include "sql/source_table.h"

#include "classlib/core/string_utils.h"
#include "engine/data_directory.h"
#include "engine/data_session.h"
#include "engine/engine_field_desc.h"
#include "platform/path.h"
#include "sql/data_query.h"
#include "sql/query_statement.h"
#include "support/engine_errors.h"
#include "support/file_names.h"

namespace vellum {
namespace {

// The directory name of the in-memory database in a statement, in any case.
constexpr std::string_view kMemoryPath = "Memory";

}  // namespace

TSourceTable::TSourceTable(TDataQuery* query) : Query(query) {}

TSourceTable::~TSourceTable() {
  FreeJoins();
  FreeRecordBuffer();
  if (Cursor) {
    try {
      Cursor->Close(true);
    } catch (...) {
      // Nothing is written back by a discarding close; a failure leaves nothing to keep.
    }
    delete Cursor;
    Cursor = nullptr;
  }
  // The directory was opened for this source table: closing it is not checked.
  if (Directory) static_cast<void>(Query->Statement->Database->Session()->CloseDirectory(Directory));
  Directory = nullptr;
}

void TSourceTable::FreeJoins() {
  for (std::int32_t i = Joins.Count - 1; i >= 0; --i) delete JoinAt(i);
  Joins.Clear();
}

void TSourceTable::FreeRecordBuffer() {
  EngineFree(RecordBuffer);
  RecordSize = 0;
}

void TSourceTable::SetTableName(std::string_view name) {
  if ((Cursor && opened_) || TableName == name) return;
  if (InMemory) {
    TableName = ExtractFileName(name);
    DatabasePath = kMemoryPath;
  } else if (HasPathPart(name)) {
    TableName = ExtractFileName(name);
    DatabasePath = ExtractFilePath(name);
  } else {
    TableName = name;
    const TDataDirectory* database = Query->Statement->Database;
    DatabasePath = database->IsInMemory() ? std::string(kMemoryPath) : database->Path();
  }
  if (CorrelationName.Empty()) CorrelationName = StripExtension(TableName);
}

void TSourceTable::SetCorrelationName(std::string_view name) {
  if ((Cursor && opened_) || CorrelationName == name) return;
  CorrelationName = name;
}

void TSourceTable::Open(void* passwordData, TPasswordCallback passwordCallback, bool requestLive) {
  TDataSession* session = Query->Statement->Database->Session();
  const bool memory = classlib::SameText(DatabasePath, kMemoryPath);
  Directory = memory ? session->OpenDirectory(kMemoryDatabaseName, "") : session->OpenDirectory("", DatabasePath);
  Cursor = new TDataCursor(Directory);
  Cursor->SetTableName(TableName);
  Cursor->SetReadOnly(!requestLive);
  Cursor->SetExclusive(false);
  Cursor->SetInMemory(InMemory != 0 || memory);
  Cursor->SetQuerySource(true);
  Cursor->SetPasswordCallback(passwordCallback, passwordData);
  try {
    Cursor->Open();
  } catch (...) {
    Cursor->SetPasswordCallback(nullptr, nullptr);
    throw;
  }
  Cursor->SetPasswordCallback(nullptr, nullptr);
  opened_ = true;
  FreeRecordBuffer();
}

void TSourceTable::AllocRecordBuffer() {
  FreeRecordBuffer();
  RecordSize = Cursor->GetRecordSize();
  RecordBuffer = static_cast<std::uint8_t*>(EngineAlloc(RecordSize));
}

std::uint16_t TSourceTable::FieldNumberByName(std::string_view name) const {
  // The table's own fields: a live result's field list may show fewer.
  TEngineFieldDesc desc;
  for (std::uint16_t number = 1; Cursor->GetTableFieldDesc(number, desc); ++number)
    if (classlib::AnsiSameText(desc.GetName(), name)) return number;
  return 0;
}

void TSourceTable::GetFirstField(std::uint16_t& number, std::string& name) const {
  TEngineFieldDesc desc;
  Cursor->GetTableFieldDesc(1, desc);
  number = desc.Number;
  name = desc.GetName();
}

bool TSourceTable::SameTableAs(const TSourceTable& other) const {
  const bool memory = InMemory != 0 || classlib::SameText(DatabasePath, kMemoryPath);
  const bool otherMemory = other.InMemory != 0 || classlib::SameText(other.DatabasePath, kMemoryPath);
  if (memory != otherMemory) return false;
  const std::string name = ForceExtension(TableName.View(), ".DAT");
  const std::string otherName = ForceExtension(other.TableName.View(), ".DAT");
  if (memory) return platform::SameTextAscii(name, otherName);
  std::string path;
  std::string otherPath;
  if (!platform::ResolveFileName(platform::AddTrailingSeparator(DatabasePath.View()) + name, path) ||
      !platform::ResolveFileName(platform::AddTrailingSeparator(other.DatabasePath.View()) + otherName, otherPath))
    return false;
  return path == otherPath;
}

void TSourceTable::AddJoin(TJoinKind kind, TExpToken* condition, TSourceTable* target) {
  for (std::int32_t i = 0; i < Joins.Count; ++i) {
    TTableJoin* join = JoinAt(i);
    if (join->Target == target && (join->Kind == jkPlaceholder || join->Kind == kind)) {
      join->AddCondition(kind, condition);
      return;
    }
  }
  auto* join = new TTableJoin(this, kind, condition, target);
  Joins.Add(join);
}

bool TSourceTable::HasJoinTo(const TSourceTable* target) const {
  for (std::int32_t i = 0; i < Joins.Count; ++i)
    if (JoinAt(i)->Kind != jkPlaceholder && JoinAt(i)->Target == target) return true;
  return false;
}

void TSourceTable::CheckJoinConditions() {
  for (std::int32_t i = 0; i < Joins.Count; ++i)
    if (JoinAt(i)->Kind != jkPlaceholder) Query->CheckJoinCondition(JoinAt(i)->Condition);
}

void TSourceTable::FirstRow() {
  if (Matches)
    Matches->Restart();
  else
    Cursor->First();
  NextRow();
}

void TSourceTable::NextRow() {
  if (!Matches) {
    AtEnd = Cursor->GetNextRecord(RecordBuffer) == kErrEOF ? 1 : 0;
    return;
  }
  AtEnd = Matches->Next(RecordBuffer) ? 0 : 1;
  // Past the last match the row reads as NULL, as the cursor's blank record does.
  if (AtEnd) Cursor->BlankRecord(RecordBuffer);
}

namespace {

// Every join of the table finds its first match, in order, up to the first that
// finds none.
bool MatchAllJoins(TSourceTable& table) {
  for (std::int32_t i = 0; i < table.Joins.Count; ++i)
    if (!table.JoinAt(i)->FirstMatch()) return false;
  return true;
}

}  // namespace

bool TSourceTable::FirstJoinedRow() {
  FirstRow();
  if (AtEnd) return false;
  if (Joins.Count == 0) return true;
  for (;;) {
    if (MatchAllJoins(*this)) return true;
    NextRow();
    if (AtEnd) return false;
  }
}

bool TSourceTable::NextJoinedRow() {
  if (Joins.Count == 0) {
    NextRow();
    return !AtEnd;
  }
  bool found = AdvanceJoins(Joins.Count - 1);
  while (!found) {
    NextRow();
    if (AtEnd) return false;
    found = MatchAllJoins(*this);
  }
  return true;
}

bool TSourceTable::AdvanceJoins(std::int32_t i) {
  if (i < 0) return false;
  TTableJoin* join = JoinAt(i);
  // A target on its NULL row has nothing more for this owner row.
  if (!join->NullRow && join->Target->NextJoinedRow()) return true;
  if (!AdvanceJoins(i - 1)) return false;
  // An earlier join moved on: this one starts again for the same owner row, whose
  // filter on the target still holds.
  return join->StartTarget(false);
}

void TSourceTable::StandOnNullRow() {
  AtEnd = 1;
  if (RecordBuffer) Cursor->BlankRecord(RecordBuffer);
  for (std::int32_t i = 0; i < Joins.Count; ++i) {
    JoinAt(i)->NullRow = true;
    JoinAt(i)->Target->StandOnNullRow();
  }
}

std::int32_t CompareTextOrder(void* a, void* b) {
  const auto x = static_cast<TSourceTable*>(a)->TextOrder;
  const auto y = static_cast<TSourceTable*>(b)->TextOrder;
  return x < y ? -1 : x > y ? 1 : 0;
}

std::int32_t ComparePosition(void* a, void* b) {
  const auto x = static_cast<TSourceTable*>(a)->Position;
  const auto y = static_cast<TSourceTable*>(b)->Position;
  return x < y ? -1 : x > y ? 1 : 0;
}

}  // namespace vellum
