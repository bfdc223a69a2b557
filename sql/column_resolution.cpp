// Column lookups of a query, the resolve callbacks that the expression checker calls,
// and the type checks of the conditions under the session's language.
#include "classlib/core/string_utils.h"
#include "engine/engine_field_desc.h"
#include "expressions/expression_checker.h"
#include "expressions/expression_tree.h"
#include "sql/data_query.h"
#include "sql/source_table.h"
#include "support/format_settings_lock.h"

namespace vellum {
namespace {

// Finds columns by name among the sources and the result columns, and copies what it finds into
// expression nodes. The condition checks all pass through CheckCondition, which hands the query to
// the expression checker as owner together with one resolve callback. WHERE, join and post-filter
// conditions resolve against the source tables, HAVING against the result columns. A callback
// fills in the node's field number, type, size and scale, or returns false when the name finds
// nothing.
bool SameName(std::string_view a, std::string_view b) { return classlib::AnsiSameText(a, b); }

bool IsAllOrEmpty(std::string_view column) { return column.empty() || column == "*"; }

}  // namespace

// Without a name the first source is the answer. Names are compared without regard to case, and
// null means no such table or no sources at all.
TSourceTable* TDataQuery::FindSourceTable(std::string_view correlationName) const {
  if (correlationName.empty()) return Sources.Count > 0 ? SourceAt(0) : nullptr;
  for (std::int32_t i = 0; i < Sources.Count; ++i)
    if (SameName(SourceAt(i)->CorrelationName, correlationName)) return SourceAt(i);
  return nullptr;
}

// The field number is written only when a named column is found. For an answer that is just a
// table it keeps its old value, so a caller must set it to zero first to tell the two apart.
TSourceTable* TDataQuery::FindSourceColumn(std::string_view correlationName, std::string_view columnName,
                                           std::uint16_t& fieldNumber) const {
  if (!correlationName.empty()) {
    TSourceTable* table = FindSourceTable(correlationName);
    // All columns, or no column at all: the table itself is the answer.
    if (!table || IsAllOrEmpty(columnName)) return table;
    // Zero means the table lacks the field. A qualified name is then not found, even if another
    // source has such a column.
    const std::uint16_t number = table->FieldNumberByName(columnName);
    if (number == 0) return nullptr;
    fieldNumber = number;
    return table;
  }
  if (IsAllOrEmpty(columnName)) return Sources.Count > 0 ? SourceAt(0) : nullptr;
  // The first table that has the column wins.
  for (std::int32_t i = 0; i < Sources.Count; ++i) {
    const std::uint16_t number = SourceAt(i)->FieldNumberByName(columnName);
    if (number != 0) {
      fieldNumber = number;
      return SourceAt(i);
    }
  }
  return nullptr;
}

// For callers that need the table but not the field number.
TSourceTable* TDataQuery::FindSourceColumn(std::string_view correlationName, std::string_view columnName) const {
  std::uint16_t unused = 0;
  return FindSourceColumn(correlationName, columnName, unused);
}

// The first match in select-list order wins, and the number is zero when nothing matches. Passing
// true for anyKind lets aggregates be found through their argument's column as well.
TResultField* TDataQuery::FindResultColumn(bool anyKind, std::string_view columnName, std::uint16_t& number,
                                           std::string_view correlationName) const {
  number = 0;
  for (std::int32_t i = 0; i < ResultFields.Count; ++i) {
    TResultField* item = ResultFieldAt(i);
    const bool kindAllowed = item->Aggregate == akNone || anyKind;
    bool match;
    // A qualified name is compared with source columns only, since a result name belongs to no
    // table. An unqualified one matches either: in SELECT a AS b, b the name b finds item 1
    // through its result name before item 2 is looked at.
    if (!correlationName.empty())
      match = kindAllowed && SameName(item->CorrelationName, correlationName) && SameName(item->SourceColumn, columnName);
    else
      match = (kindAllowed && SameName(item->SourceColumn, columnName)) || SameName(item->ResultName, columnName);
    if (match) {
      number = item->ResultFieldNo;
      return item;
    }
  }
  return nullptr;
}

// Both the kind of aggregate and its argument must agree: SUM(x * 2) in HAVING does not find
// SUM(x). The argument is the left child of the item's expression, so items without an expression
// are passed over.
TResultField* TDataQuery::FindAggregateColumn(const TExpToken* node) const {
  const TAggregateKind kind = AggregateKindOf(node->Operator);
  for (std::int32_t i = 0; i < ResultFields.Count; ++i) {
    TResultField* item = ResultFieldAt(i);
    if (item->Aggregate == kind && item->Expression && SameExpressionTree(item->Expression->Left, node->Left))
      return item;
  }
  return nullptr;
}

bool TDataQuery::ResolveSourceColumn(void* owner, TExpToken* node) {
  // A column without a name names no field, whatever table it points to.
  if (node->ColumnName.Empty()) return false;
  const auto* query = static_cast<const TDataQuery*>(owner);
  std::uint16_t fieldNumber = 0;
  TSourceTable* table = query->FindSourceColumn(node->TableName, node->ColumnName, fieldNumber);
  // Set even when the lookup fails, so the node then holds null or the table that was found
  // without a field.
  node->SourceTable = table;
  TEngineFieldDesc desc;
  // A zero field number also turns away the name *, for which a table is found but no single
  // field.
  if (!table || fieldNumber == 0 || !table->Cursor->GetTableFieldDesc(fieldNumber, desc)) return false;
  node->FieldNo = static_cast<std::int16_t>(fieldNumber);
  // An unqualified column becomes qualified here, so a later check of the same node asks for this
  // table by name.
  node->TableName = table->CorrelationName;
  node->DataType = desc.DataType;
  node->SubType = desc.SubType;
  node->SetSize(desc.StoredSize);
  node->Scale = desc.StoredScale;
  return true;
}

namespace {

// The field number is the position in the result, not in the source table, so such a node has to
// be evaluated against a record of the result.
void TakeResultColumn(const TResultField& item, TExpToken* node) {
  node->FieldNo = static_cast<std::int16_t>(item.ResultFieldNo);
  node->TableName = item.CorrelationName;
  node->DataType = item.DataType;
  node->SubType = item.SubType;
  node->SetSize(item.Size);
  node->Scale = item.Scale;
}

// An aggregate column read as its result field holds it (AVG a float, SUM of a
// smallint an integer), not with its argument's type.
void TakeAggregateColumn(const TResultField& item, TExpToken* node) {
  // The field number and table name set here stay; for an aggregate the type, size and scale are
  // replaced below.
  TakeResultColumn(item, node);
  if (item.Aggregate == akNone) return;
  TEngineFieldDesc desc;
  TDataQuery::DescribeResultField(item, desc);
  node->DataType = desc.DataType;
  node->SubType = desc.SubType;
  node->SetSize(desc.StoredSize);
  node->Scale = desc.StoredScale;
}

}  // namespace

// Aggregates may match through their argument, so the x inside HAVING SUM(x) > 10 resolves even if
// x is selected only as SUM(x).
bool TDataQuery::ResolveResultColumn(void* owner, TExpToken* node) {
  const auto* query = static_cast<const TDataQuery*>(owner);
  std::uint16_t number = 0;
  // A qualified column is the item of that table (HAVING MIN(y.v) beside AVG(x.v)).
  const TResultField* item = query->FindResultColumn(true, node->ColumnName, number, node->TableName);
  if (!item) return false;
  // The aggregate's own column, not its argument's source column.
  if (SameName(item->ResultName, node->ColumnName))
    TakeAggregateColumn(*item, node);
  else
    TakeResultColumn(*item, node);
  return true;
}

// The value of a sub-select is its first result column, whatever name the node carries. The owner
// here is the sub-select's query, and an empty select list resolves to nothing.
bool TDataQuery::ResolveSubSelectColumn(void* owner, TExpToken* node) {
  const auto* query = static_cast<const TDataQuery*>(owner);
  if (query->ResultFields.Count == 0) return false;
  const TResultField* item = query->ResultFieldAt(0);
  // PrepareSelect sets this flag, so the sub-select must be prepared before its column is
  // resolved.
  if (query->LiveRequested) {
    // A live sub-select answers from its table's own cursor.
    node->ColumnName = item->SourceColumn;
    return ResolveSourceColumn(owner, node);
  }
  TakeAggregateColumn(*item, node);
  return true;
}

// An absent condition passes. The root is received by value, so the caller's own pointer is not
// updated here.
void TDataQuery::CheckCondition(TExpToken* tree, std::string_view context, TResolveColumnCallback resolve,
                                std::string_view notBooleanMessage) {
  if (!tree) return;
  // Must stay in scope during the check, so that formats follow the session's language and sort
  // order while the tree is processed.
  TFormatSettingsScope formats(GetLanguageID(), GetSortID());
  // A lone boolean column becomes column = TRUE.
  CheckExpression(kErrSql, "", context, tree, nullptr, this, resolve, true);
  // The root has its final type only after the check. A condition such as a + 1 on a number fails
  // here.
  if (tree->DataType != fldBoolean) RaiseSqlError(notBooleanMessage);
}

void TDataQuery::CheckWhere() {
  CheckCondition(WhereTree, "WHERE or JOIN clause", &ResolveSourceColumn,
                 "WHERE or JOIN clause must be a boolean expression");
}

// The post filter names source columns as WHERE does, so it takes the same callback.
void TDataQuery::CheckPostFilter() {
  CheckCondition(PostFilterTree, "WHERE or JOIN clause", &ResolveSourceColumn,
                 "WHERE or JOIN clause must be a boolean expression");
}

// Names are looked up among all sources of the query, not just the tables being joined.
void TDataQuery::CheckJoinCondition(TExpToken* condition) {
  CheckCondition(condition, "WHERE or JOIN clause", &ResolveSourceColumn,
                 "WHERE or JOIN clause must be a boolean expression");
}

// Called before and after the aggregates are replaced: the first pass types their arguments, the
// second the result columns that took their place.
void TDataQuery::CheckHaving() {
  CheckCondition(HavingTree, "HAVING clause", &ResolveResultColumn, "HAVING clause must be a boolean expression");
}

// Tables are visited in source order, so the first one with a bad condition decides which error is
// raised.
void TDataQuery::CheckJoins() {
  for (std::int32_t i = 0; i < Sources.Count; ++i) SourceAt(i)->CheckJoinConditions();
}

}  // namespace vellum
