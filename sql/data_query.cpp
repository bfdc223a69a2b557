// TDataQuery: life, the dispatch of parse, prepare and execute by statement kind, the
// callbacks and the source locks.
#include "sql/data_query.h"

#include <exception>
#include <string>

#include "engine/data_directory.h"
#include "engine/data_session.h"
#include "engine/expression_handles.h"
#include "expressions/expression_tree.h"
#include "platform/process.h"
#include "sql/query_statement.h"
#include "sql/source_table.h"
#include "support/engine_errors.h"
#include "support/format_settings_lock.h"

namespace vellum {
namespace {

template <class T>
void FreeItems(TSystemList& list) {
  for (std::int32_t i = 0; i < list.Count; ++i) delete list.At<T>(i);
  list.Clear();
}

// The statements whose parsers and executors are not built yet.
[[noreturn]] void RaiseNotSupported(TStatementKind kind) {
  static const char* const kNames[] = {"",           "SELECT",      "INSERT",     "UPDATE",       "DELETE",
                                       "CREATE TABLE", "ALTER TABLE", "DROP TABLE", "CREATE INDEX", "DROP INDEX"};
  RaiseSqlError(std::string(kNames[kind]) + " statements are not supported yet");
}

}  // namespace

void RaiseSqlError(std::string_view message) { SignalEngineError(kErrSql, "", "", "", message); }

TDataQuery::TDataQuery(TQueryStatement* statement) : Statement(statement) {}

TDataQuery::~TDataQuery() {
  // Every join goes before any table, so that no join outlives its target's cursor
  // whichever table owns it; then the sources first to last, a live result cursor
  // with its table.
  for (std::int32_t i = 0; i < Sources.Count; ++i) SourceAt(i)->FreeJoins();
  for (std::int32_t i = 0; i < Sources.Count; ++i) delete SourceAt(i);
  Sources.Clear();
  FirstSource = nullptr;
  // The live cursor that evaluated them went with its table.
  for (std::uint32_t handle : liveExpressions_) ReleaseExpressionHandle(handle);
  CloseResult();
  FreeItems<TResultField>(ResultFields);
  FreeItems<TOrderByField>(OrderBy);
  FreeItems<TGroupByField>(GroupBy);
  FreeExpressionTree(WhereTree);
  FreeExpressionTree(HavingTree);
  FreeExpressionTree(PostFilterTree);
  FreeExpressionTree(JoinPostFilterTree);
}

void TDataQuery::Reset() {
  Executed = 0;
  Nested = 0;
  Kind = skNone;
  ExecutionTime = 0;
  RowsAffected = 0;
  Distinct = HasAverage = HasCalculated = HasCalculatedBlob = HasPostFilter = HasJoinPostFilter = 0;
  AverageCountFields = 0;
  MultiTable = NoJoinOptimize = HasConditions = HasHaving = HasOrderBy = OrderByIndexed = 0;
  LiveIndex = kPhysicalOrder;
  OrderByCalculated = OrderNoCase = Grouped = OrderBySatisfied = AllAggregates = CountOnly = HavingGiven = 0;
  LiveRequested = Live = InMemory = InsertSelect = 0;
  TableName.Clear();
  IndexName.Clear();
  ResultHasBlobs = WithLocks = 0;
  Encrypted = 0;
  Password.Clear();
  LanguageID = SortID = 0;
  BlobBlockSize = 512;
  Description.Clear();
  UserMajorVersion = 1;
  UserMinorVersion = 0;
  LastAutoInc = -1;
  NoAutoInc = NoBackup = 0;
  CommitInterval = 0;
  EncryptionGiven = LanguageGiven = SortGiven = BlobBlockSizeGiven = DescriptionGiven = 0;
  UserMajorVersionGiven = UserMinorVersionGiven = CommitIntervalGiven = 0;
}

void TDataQuery::CloseResult() {
  if (ResultCursor && !Live) {
    ResultCursor->Close(true);
    delete ResultCursor;
  }
  ResultCursor = nullptr;
  if (ResultDirectory) {
    // The directory was opened for this result: closing it is not checked.
    static_cast<void>(Statement->Database->Session()->CloseDirectory(ResultDirectory));
    ResultDirectory = nullptr;
  }
}

TExpressionParser& TDataQuery::Parser() const { return *Statement->Parser; }

std::uint16_t TDataQuery::GetLanguageID() const { return Statement->Database->Session()->LanguageID; }

std::uint16_t TDataQuery::GetSortID() const { return Statement->Database->Session()->SortID; }

void TDataQuery::Parse(bool nested) {
  if (Executed) return;
  Reset();
  Nested = nested ? 1 : 0;
  TExpressionParser& parser = Parser();
  parser.ErrorCode = kErrSql;
  parser.ErrorName = "";
  // Numbers, dates and times of the text are read in the session's language.
  TFormatSettingsScope formats(GetLanguageID(), GetSortID());

  auto next = [&parser]() {
    parser.NextToken();
    return &parser;
  };
  if (parser.IsKeyword("SELECT")) {
    Kind = skSelect;
    ParseSelect();
    return;
  }
  if (parser.IsKeyword("INSERT")) {
    Kind = skInsert;
  } else if (parser.IsKeyword("UPDATE")) {
    Kind = skUpdate;
  } else if (parser.IsKeyword("DELETE")) {
    Kind = skDelete;
  } else if (parser.IsKeyword("CREATE")) {
    TExpressionParser* p = next();
    if (p->IsKeyword("TABLE")) {
      Kind = skCreateTable;
    } else if (p->IsKeyword("INDEX") || p->IsKeyword("UNIQUE") || p->IsKeyword("ASC") || p->IsKeyword("ASCENDING") ||
               p->IsKeyword("DESC") || p->IsKeyword("DESCENDING") || p->IsKeyword("NOCASE")) {
      Kind = skCreateIndex;
    } else {
      RaiseSqlError("TABLE or INDEX keyword expected, instead found '" + p->TokenText() + "'");
    }
  } else if (parser.IsKeyword("ALTER")) {
    TExpressionParser* p = next();
    if (!p->IsKeyword("TABLE")) RaiseSqlError("TABLE keyword expected, instead found '" + p->TokenText() + "'");
    Kind = skAlterTable;
  } else if (parser.IsKeyword("DROP")) {
    TExpressionParser* p = next();
    if (p->IsKeyword("TABLE"))
      Kind = skDropTable;
    else if (p->IsKeyword("INDEX"))
      Kind = skDropIndex;
    else
      RaiseSqlError("TABLE or INDEX keyword expected, instead found '" + p->TokenText() + "'");
  } else {
    RaiseSqlError("SELECT, INSERT, UPDATE, DELETE, CREATE, ALTER, or DROP keyword expected, instead found '" +
                  parser.TokenText() + "'");
  }
  RaiseNotSupported(Kind);
}

void TDataQuery::Prepare() {
  switch (Kind) {
    case skNone:
      return;
    case skSelect:
      PrepareSelect();
      return;
    default:
      RaiseNotSupported(Kind);
  }
}

void TDataQuery::PrepareSelect() {
  if (Distinct && Grouped) Distinct = 0;  // the groups are distinct already
  OpenSources();
  ResolveSelectList();
  if (!Grouped) {
    if (HavingGiven) RaiseSqlError("A GROUP BY clause must exist in order to use the HAVING clause");
    AllAggregates = IsAllAggregates() ? 1 : 0;
    if (AllAggregates) Grouped = 1;
    CountOnly = IsCountOnly() ? 1 : 0;
  }
  if (RequestLive) MatchOrderByIndex();
  if (IsLive()) {
    Live = 1;
    LiveRequested = RequestLive;
    PlanLiveSelect();
    return;
  }
  Live = 0;
  LiveRequested = 0;
  // A built result binds its clauses to the result columns.
  const bool groupsResolved = Grouped && !AllAggregates;
  if (groupsResolved) ResolveGroupBy();
  if (Distinct && !groupsResolved) CheckDistinct();
  if (HasOrderBy) ResolveOrderBy();
  if (HavingGiven) {
    CheckHaving();
    ResolveHavingAggregates();
    // Checked again on the result columns, with their types, not the items'.
    CheckHaving();
  }
  PlanBuiltSelect();
}

void TDataQuery::CheckConditions() {
  if (HasConditions) CheckWhere();
  if (HasPostFilter) CheckPostFilter();
  if (MultiTable) CheckJoins();
}

void TDataQuery::Execute(TDataCursor*& cursor) {
  cursor = nullptr;
  const std::uint32_t start = platform::GetTickCount();
  switch (Kind) {
    case skSelect: {
      // A prepared statement starts each execution clean.
      ResetSourceFilters();
      HasJoinPostFilter = 0;
      FreeExpressionTree(JoinPostFilterTree);
      // Parameters have their types now.
      CheckConditions();
      RefreshSources();
      if (Live) {
        ExecuteLiveSelect(cursor);
      } else {
        TSourceLocks locks(*this, WithLocks != 0);
        ExecuteBuiltSelect(cursor);
        locks.Release();
      }
      Executed = 1;
      break;
    }
    case skNone:
      break;
    default:
      RaiseNotSupported(Kind);
  }
  const auto end = static_cast<std::int32_t>(platform::GetTickCount());
  const auto begin = static_cast<std::int32_t>(start);
  ExecutionTime = end > begin ? (static_cast<double>(end) - begin) / 1000.0 : 0;
}

void TDataQuery::DoProgress(std::int32_t currentRecord, std::int32_t percentDone, bool& abort) {
  if (ProgressCallback) ProgressCallback(ProgressData, currentRecord, percentDone, abort);
}

void TDataQuery::SetPasswordCallback(void* userData, TPasswordCallback callback) {
  PasswordData = userData;
  PasswordCallback = callback;
}

void TDataQuery::SetProgressCallback(void* userData, TQueryProgressCallback callback) {
  ProgressData = userData;
  ProgressCallback = callback;
}

void TDataQuery::LockSources() {
  for (std::int32_t i = 0; i < Sources.Count; ++i) SourceAt(i)->Cursor->LockTableForWrite();
}

void TDataQuery::UnlockSources() {
  // Every table is released; the first failure is raised after all were tried.
  std::exception_ptr failure;
  for (std::int32_t i = 0; i < Sources.Count; ++i) {
    try {
      SourceAt(i)->Cursor->UnlockTableForWrite();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
}

TSourceLocks::TSourceLocks(TDataQuery& query, bool take) {
  if (!take) return;
  try {
    query.LockSources();
  } catch (...) {
    // The tables locked before the failure are released again.
    try {
      query.UnlockSources();
    } catch (...) {
    }
    throw;
  }
  query_ = &query;
}

void TSourceLocks::Release() {
  TDataQuery* query = query_;
  query_ = nullptr;
  if (query) query->UnlockSources();
}

TSourceLocks::~TSourceLocks() {
  if (!query_) return;
  try {
    query_->UnlockSources();
  } catch (...) {
    // Only reached while another failure unwinds: that one is the one to report.
  }
}

}  // namespace vellum
