#pragma once
// TDataQuery: one parsed statement of a TQueryStatement with its plan and execution
// state: the main query, or a nested one (an IN (SELECT ...) or the SELECT of an
// INSERT ... SELECT). The operations are spread over files by group: life, dispatch
// and locks (data_query.cpp), the element convention and number readers
// (element_parsing.cpp), the SELECT grammar (select_parser.cpp), the source tables
// (query_sources.cpp), column lookups and type checks (column_resolution.cpp), the
// select list (select_list.cpp), ORDER BY, GROUP BY and HAVING binding
// (clause_binding.cpp), column values (column_values.cpp), the plan and execution of
// SELECT (select_execution.cpp), the WHERE decomposition and join order
// (where_planning.cpp), the conditions of one execution and re-planning
// (table_conditions.cpp), result tables and live field lists (result_table.cpp), the
// executors of built results (built_result.cpp), the grouping callbacks (grouping.cpp)
// and the membership filter of IN (SELECT ...) (membership_filter.cpp).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data_cursor.h"
#include "engine/index_layout.h"
#include "expressions/exp_token.h"
#include "expressions/expression_checker.h"
#include "expressions/expression_parser.h"
#include "support/engine_heap.h"
#include "support/short_string.h"
#include "support/system_list.h"
#include "sql/statement_nodes.h"
#include "sql/table_join.h"

namespace vellum {

class TDataDirectory;
class TFilter;
class TQueryStatement;
class TSourceTable;
class TTableJoin;

using TStatementKind = std::uint8_t;
inline constexpr TStatementKind skNone = 0;
inline constexpr TStatementKind skSelect = 1;
inline constexpr TStatementKind skInsert = 2;
inline constexpr TStatementKind skUpdate = 3;
inline constexpr TStatementKind skDelete = 4;
inline constexpr TStatementKind skCreateTable = 5;
inline constexpr TStatementKind skAlterTable = 6;
inline constexpr TStatementKind skDropTable = 7;
inline constexpr TStatementKind skCreateIndex = 8;
inline constexpr TStatementKind skDropIndex = 9;

// Called for every row an executor visits; abort set to true stops it. The result is
// not used.
using TQueryProgressCallback = bool (*)(void* userData, std::int32_t currentRecord, std::int32_t percentDone,
                                        bool& abort);

// The most result columns, ORDER BY items and GROUP BY items of a SELECT.
inline constexpr std::int32_t kMaxResultColumns = 1024;
// The longest string, bytes or varbytes result column.
inline constexpr std::int32_t kMaxResultFieldSize = 250;
// Result names are made unique within this many characters.
inline constexpr std::int32_t kResultNameLength = 30;

// Raises code 11949 "SQL error - " + message.
[[noreturn]] void RaiseSqlError(std::string_view message);

class TDataQuery : public TEngineHeapObject {
 public:
  explicit TDataQuery(TQueryStatement* statement);
  // Sources first to last, the result, then every node list and tree.
  ~TDataQuery();
  TDataQuery(const TDataQuery&) = delete;
  TDataQuery& operator=(const TDataQuery&) = delete;

  // ---- Life and dispatch (data_query.cpp) -------------------------------------------
  // The defaults of a new query; the live request, the row limit, the callbacks, the
  // lists and the trees stay.
  void Reset();
  void CloseResult();
  // Parses the statement at the parser's current token under the session's language;
  // nothing once a SELECT has been executed.
  void Parse(bool nested);
  void Prepare();
  // The caller's cursor is set only by SELECT.
  void Execute(TDataCursor*& cursor);
  void DoProgress(std::int32_t currentRecord, std::int32_t percentDone, bool& abort);
  void SetPasswordCallback(void* userData, TPasswordCallback callback);
  void SetProgressCallback(void* userData, TQueryProgressCallback callback);
  std::uint16_t GetLanguageID() const;
  std::uint16_t GetSortID() const;
  // The write lock of every source table, in Sources order.
  void LockSources();
  void UnlockSources();
  TExpressionParser& Parser() const;

  // ---- Elements and number readers (element_parsing.cpp) ---------------------------
  enum class TEntry { Expression, Primary, Unary };
  // One element by the shared convention: context words, a mark of its start (unless
  // it is a condition), the parse with the flags, and the empty message when the text
  // has ended.
  TExpToken* ParseElement(std::string_view context, TEntry entry, TParseFlags flags, std::string_view emptyMessage,
                          bool markStart);
  std::int16_t ReadColumnPosition();
  std::int16_t ReadBlobBlockSize();
  std::int32_t ReadLastAutoInc();
  std::int32_t ReadCommitInterval();
  std::int16_t ReadUserVersion();

  // ---- SELECT grammar (select_parser.cpp) -------------------------------------------
  void ParseSelect();
  void ParseResultField(TResultField* field);
  // Parses a WHERE (join false) or ON condition, ANDs it into WhereTree and returns it.
  TExpToken* ParseCondition(bool join);
  void ParseHaving();
  // Marks an ON condition's nodes as planned and its column-to-column comparisons with
  // the join's kind (1 JOIN, 2 LEFT, 3 RIGHT).
  void MarkJoinCondition(std::uint8_t kind, TExpToken* condition);

  // ---- Source tables (query_sources.cpp) --------------------------------------------
  void OpenSources();
  void AllocRecordBuffers();
  void RefreshSources();
  void ResetSourceFilters();
  bool FirstJoinedRow();
  bool NextJoinedRow();
  void CheckCorrelationName(std::string_view name, const TSourceTable* table) const;
  TSourceTable* SourceAt(std::int32_t index) const { return Sources.At<TSourceTable>(index); }

  // ---- Column lookups and type checks (column_resolution.cpp) -----------------------
  TSourceTable* FindSourceTable(std::string_view correlationName) const;
  TSourceTable* FindSourceColumn(std::string_view correlationName, std::string_view columnName,
                                 std::uint16_t& fieldNumber) const;
  TSourceTable* FindSourceColumn(std::string_view correlationName, std::string_view columnName) const;
  TResultField* FindResultColumn(bool anyKind, std::string_view columnName, std::uint16_t& number,
                                 std::string_view correlationName) const;
  TResultField* FindAggregateColumn(const TExpToken* node) const;
  // TResolveColumnCallback with the query as owner.
  static bool ResolveSourceColumn(void* owner, TExpToken* node);
  static bool ResolveResultColumn(void* owner, TExpToken* node);
  static bool ResolveSubSelectColumn(void* owner, TExpToken* node);
  void CheckWhere();
  void CheckPostFilter();
  void CheckJoinCondition(TExpToken* condition);
  void CheckHaving();
  void CheckJoins();

  // ---- The select list (select_list.cpp) --------------------------------------------
  void ResolveSelectList();
  void AddTableColumns(TSourceTable* table, std::int32_t& number);
  std::string DefaultResultName(std::string_view sourceName, std::string_view givenName, TAggregateKind kind,
                                const TResultField* item) const;
  static std::string SuffixedName(std::string_view base, std::string_view suffix);
  bool IsAllAggregates() const;
  bool IsCountOnly() const;
  TResultField* ResultFieldAt(std::int32_t index) const { return ResultFields.At<TResultField>(index); }

  // ---- ORDER BY, GROUP BY, DISTINCT and HAVING (clause_binding.cpp) ----------------
  void MatchOrderByIndex();
  bool IndexMatches(const TSourceTable* table, const TEngineIndexDesc& wanted, bool ignoreFieldCount,
                    const TEngineIndexDesc& index) const;
  void ResolveOrderBy();
  void ResolveGroupBy();
  void CheckDistinct();
  void ResolveHavingAggregates();

  // ---- Column values (column_values.cpp) --------------------------------------------
  // TColumnValueCallback with the query as owner: a column of a source table's current
  // row (the record is not used), or of a record of the query's result.
  static void SourceColumnValueCallback(void* owner, void* record, TExpToken* node);
  static void ResultColumnValueCallback(void* owner, void* record, TExpToken* node);

  // ---- Plan and execution of SELECT (select_execution.cpp) --------------------------
  bool IsLive() const;
  void PlanLiveSelect();
  void PlanBuiltSelect();
  void ExecuteLiveSelect(TDataCursor*& cursor);
  void ExecuteBuiltSelect(TDataCursor*& cursor);
  // The membership test of IN (SELECT ...) on this sub-select: sets or replaces its
  // filter for the comparison and answers its result's record count.
  std::int32_t FilterSubSelect(TExpToken* comparison);

  // ---- WHERE decomposition and join planning (where_planning.cpp) -------------------
  // 1 when the subtree references columns of two correlation names, else 0 with the
  // one name (empty for none); column references are resolved on the way.
  std::int32_t ConditionTable(TString255& name, TExpToken* node) const;
  bool ContainsJoinCondition(TExpToken* node) const;
  bool ContainsOuterJoinCondition(TExpToken* node) const;
  // Some real join other than the excepted one (nullptr: none) has the table as target.
  bool IsJoinTarget(const TTableJoin* except, const TSourceTable* table) const;
  bool IsInnerJoinTarget(const TTableJoin* except, const TSourceTable* table) const;
  bool IsLeftJoinTarget(const TTableJoin* except, const TSourceTable* table) const;
  TSourceTable* InnerJoinOwner(const TSourceTable* table) const;
  void MakePlaceholderJoins();
  void PlanWhere();
  void OrderSources();
  void RemoveRedundantJoins();
  void AddPostFilter(TExpToken* condition);
  void AddJoinPostFilter(TExpToken* condition);

  // ---- Conditions of one execution and re-planning (table_conditions.cpp) -----------
  // Pass 1 installs the conditions an index answers; pass 0 the rest.
  void ApplyWhere(std::int32_t pass);
  void AddTableCondition(std::int32_t pass, TExpToken* condition, TSourceTable* table);
  bool ShouldReplan() const;
  void Replan();
  void ReverseJoinChain(TSourceTable* table);
  void MoveSourceBefore(TSourceTable* owner, TSourceTable* table, bool ownerHasMore);

  // ---- Result tables and live field lists (result_table.cpp) ------------------------
  void CreateResultCursor(bool forSelect);
  void CreateResultTable();
  void DefineLiveFields();
  // The result table's field of an item: type, subtype, size and scale (number and name
  // are set by the caller).
  static void DescribeResultField(const TResultField& item, TEngineFieldDesc& desc);

  // ---- Built results (built_result.cpp) ---------------------------------------------
  void FillRows();
  void FillAggregateRow();
  void CopySourceColumns(std::uint8_t* record);
  void ComputeCalculatedColumns(std::uint8_t* record);
  bool TestPostFilter();
  bool TestJoinPostFilter();
  bool TestHaving(std::uint8_t* record);
  TExpToken* EvaluateConstant(const TExpToken* tree);
  TExpToken* EvaluateOnSources(const TExpToken* tree);
  TExpToken* EvaluateOnResult(TDataQuery* other, std::uint8_t* record, const TExpToken* tree);

  // ---- Grouping callbacks and aggregates (grouping.cpp) -----------------------------
  static bool GroupAccumulateCallback(void* query, bool first, std::uint8_t* row, std::uint8_t* group);
  static bool GroupAverageCallback(void* query, bool first, std::uint8_t* record, std::uint8_t* output);
  static bool GroupHavingCallback(void* query, bool first, std::uint8_t* record, std::uint8_t* output);
  // One aggregation step in place on the group value.
  static void Accumulate(TAggregateKind kind, TEngineFieldType type, bool groupNull, std::uint8_t* group,
                         const std::uint8_t* row, std::uint8_t scale);

  // ---- Membership filter of IN (SELECT ...) (membership_filter.cpp) -----------------
  TExpToken* BuildMembershipFilter(const TExpToken* node);

  // Identity and life.
  TQueryStatement* Statement;
  TDataDirectory* ResultDirectory = nullptr;
  std::uint8_t Executed = 0;
  std::uint8_t Nested = 0;
  TStatementKind Kind = skNone;
  double ExecutionTime = 0;
  std::uint8_t RequestLive = 0;
  std::int32_t RowsAffected = 0;
  std::int32_t MaxRowCount = -1;
  TPasswordCallback PasswordCallback = nullptr;
  void* PasswordData = nullptr;
  void* ProgressData = nullptr;
  TQueryProgressCallback ProgressCallback = nullptr;
  // Clause and plan flags of SELECT.
  std::uint8_t Distinct = 0;
  std::uint8_t HasAverage = 0;
  std::uint16_t AverageCountFields = 0;
  std::uint8_t HasCalculated = 0;
  std::uint8_t HasCalculatedBlob = 0;
  std::uint8_t HasPostFilter = 0;
  std::uint8_t HasJoinPostFilter = 0;
  std::uint8_t MultiTable = 0;
  std::uint8_t NoJoinOptimize = 0;
  std::uint8_t HasConditions = 0;
  std::uint8_t HasHaving = 0;
  std::uint8_t HasOrderBy = 0;
  std::uint8_t OrderByIndexed = 0;
  std::uint8_t LiveIndex = kPhysicalOrder;
  std::uint8_t OrderByCalculated = 0;
  TSystemList OrderBy;  // TOrderByField
  std::uint8_t OrderNoCase = 0;
  std::uint8_t Grouped = 0;
  TSystemList GroupBy;  // TGroupByField
  std::uint8_t OrderBySatisfied = 0;
  std::uint8_t AllAggregates = 0;
  std::uint8_t CountOnly = 0;
  std::uint8_t HavingGiven = 0;
  std::uint8_t LiveRequested = 0;
  std::uint8_t Live = 0;
  std::uint8_t InMemory = 0;
  std::uint8_t InsertSelect = 0;
  // Names.
  TString255 TableName;
  TString255 IndexName;
  // Result.
  TDataCursor* ResultCursor = nullptr;
  std::uint8_t ResultHasBlobs = 0;
  std::uint8_t WithLocks = 0;
  TSourceTable* FirstSource = nullptr;
  // Node lists, each owning its items. The lists of the row-changing and table
  // statements stay empty until those statements are parsed.
  TSystemList Sources;       // TSourceTable
  TSystemList ResultFields;  // TResultField
  TSystemList UpdateFields;
  TSystemList UpdateValues;
  TSystemList CreateFields;
  TSystemList CreateIndexes;
  // Trees, owned.
  TExpToken* WhereTree = nullptr;
  TExpToken* HavingTree = nullptr;
  TExpToken* PostFilterTree = nullptr;
  TExpToken* JoinPostFilterTree = nullptr;
  // The membership filter of a sub-select's result and its handle; the filter owns
  // the tree.
  TExpToken* SubSelectFilter = nullptr;
  TFilter* SubSelectFilterHandle = nullptr;
  // Table options of SELECT ... INTO results and of the table and index statements.
  std::uint8_t Encrypted = 0;
  TString255 Password;
  std::uint16_t LanguageID = 0;
  std::uint16_t SortID = 0;
  std::uint16_t BlobBlockSize = 512;
  TString255 Description;
  std::uint16_t UserMajorVersion = 1;
  std::uint16_t UserMinorVersion = 0;
  std::int32_t LastAutoInc = -1;
  std::uint8_t NoAutoInc = 0;
  std::uint8_t NoBackup = 0;
  std::int32_t CommitInterval = 0;
  // Set when the statement wrote the option.
  std::uint8_t EncryptionGiven = 0;
  std::uint8_t LanguageGiven = 0;
  std::uint8_t SortGiven = 0;
  std::uint8_t BlobBlockSizeGiven = 0;
  std::uint8_t DescriptionGiven = 0;
  std::uint8_t UserMajorVersionGiven = 0;
  std::uint8_t UserMinorVersionGiven = 0;
  std::uint8_t CommitIntervalGiven = 0;

 private:
  // A correlation name after a FROM or JOIN table: not one of the words that go on
  // with the statement.
  bool IsCorrelationWord(bool afterJoinTable) const;
  // One FROM or JOIN table with its correlation name; front puts it first in Sources.
  TSourceTable* ParseSourceTable(bool front, bool afterJoin, std::string_view nameMessage);
  void ParseJoins();
  // A GROUP BY or ORDER BY item's column, by name or by number.
  void ParseOrderOrGroupItem(TGroupByField& item, std::string_view message);
  void ParseTableOptions();
  std::int32_t ReadNumber(std::string_view context, std::string_view emptyMessage);
  // The conditions' type checks of one execution, after the parameters are bound.
  void CheckConditions();
  // Checks a condition tree under the session's language; it must be boolean.
  void CheckCondition(TExpToken* tree, std::string_view context, TResolveColumnCallback resolve,
                      std::string_view notBooleanMessage);
  void PrepareSelect();
  // The walk of PlanWhere: true when it took the node out of the WHERE tree.
  bool PlanNode(TExpToken* node, TExpToken* parent);
  bool PlanJoinComparison(TExpToken* node);
  bool PlanOuterJoinOr(TExpToken* node);
  // Whether a join between the two goes from r to q instead (positions adjusted).
  bool TurnJoin(TSourceTable* q, TSourceTable* r, TJoinKind kind);
  // Whether the two tables are linked already through real joins.
  bool Connected(const TSourceTable* a, const TSourceTable* b) const;
  // The walk of ApplyWhere.
  void ApplyNode(std::int32_t pass, TExpToken* node);
  // The inner-join target with the smallest filtered view that may drive the loop.
  TSourceTable* ReplanCandidate(std::int32_t& count) const;
  void ReleaseSourceBlobs();
  // Walks the joined rows with progress and abort; row() is called for each row that
  // passes the post-filters and ends the walk by answering false.
  template <class Row>
  void ForEachQualifiedRow(Row row);
  void SortResult();
  // Handles of the calculated fields a live result's cursor evaluates.
  std::vector<std::uint32_t> liveExpressions_;
  // The value buffer of one column copy, so that a row copies without allocating.
  std::uint8_t columnValue_[kFieldValueSize + 1] = {};
};

// Holds the write locks of a query's source tables for one execution and releases
// them on every way out: Release at the normal end (it raises an unlock failure), the
// destructor when a failure unwinds.
class TSourceLocks {
 public:
  TSourceLocks(TDataQuery& query, bool take);
  ~TSourceLocks();
  void Release();
  TSourceLocks(const TSourceLocks&) = delete;
  TSourceLocks& operator=(const TSourceLocks&) = delete;

 private:
  TDataQuery* query_ = nullptr;
};

}  // namespace vellum
