// ORDER BY, GROUP BY, DISTINCT and HAVING bound to the result columns, and the match of
// a live result's ORDER BY against the indexes of its table.
#include <string>

#include "engine/engine_field_desc.h"
#include "expressions/expression_tree.h"
#include "sql/data_query.h"
#include "sql/source_table.h"

namespace vellum {
namespace {

// Turns the names and numbers written in the clauses into one-based positions in ResultFields and
// raises an SQL error for whatever cannot be bound. PrepareSelect enters here once the select list
// is resolved. A live request first goes through MatchOrderByIndex, which leaves its answer in
// OrderByIndexed and LiveIndex. A built result then runs the GROUP BY or DISTINCT step, the ORDER
// BY step, and last the HAVING rewrite between two type checks. The bound positions are stored
// back in the clause items, so later steps need no names.
[[noreturn]] void RaiseColumnNumber(std::int32_t number, std::string_view clause) {
  RaiseSqlError("Invalid column number '" + std::to_string(number) + "'" + " specified in " + std::string(clause) +
                " clause");
}

[[noreturn]] void RaiseColumnName(const TString255& column, const TString255& correlation, std::string_view clause) {
  RaiseSqlError("Invalid column name '" + column.Str() + "'" + " or table correlation name " + "'" + correlation.Str() +
                "'" + " specified in " + std::string(clause) + " clause");
}

[[noreturn]] void RaiseBlobColumn(const TResultField& item, std::string_view clause) {
  RaiseSqlError("Invalid BLOB column '" + item.SourceColumn.Str() + "'" + " specified in " + std::string(clause) +
                " clause");
}

void CheckItemCount(std::int32_t count, std::string_view clause) {
  if (count > kMaxResultColumns)
    RaiseSqlError("Maximum number of columns (" + std::to_string(kMaxResultColumns) + ") in " + std::string(clause) +
                  " clause " + "exceeded");
}

// Relies on the aggregate operators standing side by side between opSum and opAvg. An operator
// added inside that range would count as an aggregate here.
bool IsAggregateFunction(const TExpToken* node) {
  return node->Kind == etFunction && node->Operator >= opSum && node->Operator <= opAvg;
}

}  // namespace

// Describes the index that the ORDER BY would need, then takes the first index of the first source
// that fits it. It runs before the query is known to be live, so an unknown column raises here
// already.
void TDataQuery::MatchOrderByIndex() {
  TSourceTable* table = Sources.Count > 0 ? SourceAt(0) : nullptr;
  if (!table) return;
  TEngineIndexDesc wanted;
  wanted.CaseInsensitive = OrderNoCase;
  wanted.FieldCount = static_cast<std::uint8_t>(OrderBy.Count);
  bool allDescending = true;
  for (std::int32_t k = 0; k < OrderBy.Count; ++k) {
    const TOrderByField* order = OrderBy.At<TOrderByField>(k);
    const TResultField* item = nullptr;
    // Zero means the item was given by name. Written numbers count from one, so ORDER BY 2 reads
    // ResultFieldAt(1).
    if (order->ColumnNumber != 0) {
      if (order->ColumnNumber > ResultFields.Count) RaiseColumnNumber(order->ColumnNumber, "ORDER BY");
      item = ResultFieldAt(order->ColumnNumber - 1);
    } else {
      std::uint16_t number = 0;
      // The number found is not stored in the item: if the query turns out not to be live,
      // ResolveOrderBy does its own, stricter lookup.
      item = FindResultColumn(true, order->ColumnName, number, order->CorrelationName);
      if (!item) RaiseColumnName(order->ColumnName, order->CorrelationName, "ORDER BY");
    }
    // A calculated item has no table field an index could be compared on, so the scan ends here
    // and the flag rules out a match below.
    if (item->Calculated) {
      OrderByCalculated = 1;
      break;
    }
    if (!order->Descending) allDescending = false;
    if (k >= kMaxIndexFields) continue;  // no index has that many fields
    TEngineFieldDesc desc;
    table->Cursor->FieldNumberByName(item->SourceColumn, desc);
    wanted.FieldNumbers[k] = desc.Number;
    wanted.FieldDescending[k] = order->Descending;
  }
  // Set only when every item descends: a DESC, b DESC gives 1, while a DESC, b gives 0 and leaves
  // the difference to the flags per field.
  if (!OrderByCalculated) wanted.Descending = allDescending ? 1 : 0;
  // Cleared before the early return, so that a query prepared again does not keep an earlier
  // match.
  OrderByIndexed = 0;
  // An index has at most 16 fields: a longer ORDER BY is never one index's order.
  if (!HasOrderBy || Distinct || MultiTable || Grouped || HavingGiven || OrderByCalculated || !TableName.Empty() ||
      OrderBy.Count > kMaxIndexFields)
    return;
  TEngineIndexDesc index;
  const std::int32_t last = table->Cursor->GetSecondaryIndexCount();
  // The upper bound is included because number 0 comes in addition to the secondary indexes: with
  // two of those, 0, 1 and 2 are tried.
  for (std::int32_t number = 0; number <= last; ++number) {
    table->Cursor->GetIndexDesc(static_cast<std::uint8_t>(number), index);
    // The field count is ignored because a longer index also delivers the order of its leading
    // fields: ORDER BY a can use an index on a, b.
    if (IndexMatches(table, wanted, true, index)) {
      OrderByIndexed = 1;
      LiveIndex = static_cast<std::uint8_t>(number);
      return;
    }
  }
}

// Compares the wanted fields with the leading fields of the index. Both loops stop at the first
// zero field number, so unused slots of the wanted descriptor must be zero.
bool TDataQuery::IndexMatches(const TSourceTable* table, const TEngineIndexDesc& wanted, bool ignoreFieldCount,
                              const TEngineIndexDesc& index) const {
  bool hasString = false;
  TEngineFieldDesc desc;
  for (std::int32_t k = 0; k < kMaxIndexFields && wanted.FieldNumbers[k] != 0; ++k)
    if (table->Cursor->GetTableFieldDesc(wanted.FieldNumbers[k], desc) && desc.DataType == fldString) hasString = true;
  if (!ignoreFieldCount && wanted.FieldCount != index.FieldCount) return false;
  // The flag of the whole index must agree too, even where the flags of the compared fields do.
  if (wanted.Descending != index.Descending) return false;
  // Case matters only when a string field is compared: an order on an integer field accepts an
  // index of either case setting.
  if (hasString && wanted.CaseInsensitive != index.CaseInsensitive) return false;
  for (std::int32_t k = 0; k < kMaxIndexFields && wanted.FieldNumbers[k] != 0; ++k)
    if (index.FieldNumbers[k] != wanted.FieldNumbers[k] || index.FieldDescending[k] != wanted.FieldDescending[k])
      return false;
  return true;
}

// Afterwards each item holds the one-based number of its result column, whether it was written as
// a number or a name.
void TDataQuery::ResolveOrderBy() {
  CheckItemCount(OrderBy.Count, "ORDER BY");
  for (std::int32_t k = 0; k < OrderBy.Count; ++k) {
    TOrderByField* order = OrderBy.At<TOrderByField>(k);
    if (order->ColumnNumber != 0) {
      if (order->ColumnNumber > ResultFields.Count || ResultFieldAt(order->ColumnNumber - 1)->DataType == fldBlob)
        RaiseColumnNumber(order->ColumnNumber, "ORDER BY");
      continue;
    }
    std::uint16_t number = 0;
    // With anyKind false an aggregate answers to its result name but not to its argument: beside
    // SUM(x) AS total, ORDER BY total binds to it and ORDER BY x does not.
    const TResultField* item = FindResultColumn(false, order->ColumnName, number, order->CorrelationName);
    if (!item) RaiseColumnName(order->ColumnName, order->CorrelationName, "ORDER BY");
    order->ColumnNumber = item->ResultFieldNo;
  }
}

// Both ways of naming a column end with the item in hand, so the single BLOB test at the end of
// the loop covers numbers and names alike.
void TDataQuery::ResolveGroupBy() {
  CheckItemCount(GroupBy.Count, "GROUP BY");
  for (std::int32_t k = 0; k < GroupBy.Count; ++k) {
    TGroupByField* group = GroupBy.At<TGroupByField>(k);
    const TResultField* item = nullptr;
    if (group->ColumnNumber != 0) {
      if (group->ColumnNumber > ResultFields.Count) RaiseColumnNumber(group->ColumnNumber, "GROUP BY");
      item = ResultFieldAt(group->ColumnNumber - 1);
    } else {
      std::uint16_t number = 0;
      item = FindResultColumn(false, group->ColumnName, number, group->CorrelationName);
      if (!item) RaiseColumnName(group->ColumnName, group->CorrelationName, "GROUP BY");
      group->ColumnNumber = item->ResultFieldNo;
    }
    if (item->DataType == fldBlob) RaiseBlobColumn(*item, "GROUP BY");
  }
}

// DISTINCT has no list of its own, so the column limit and the BLOB test apply to the whole select
// list.
void TDataQuery::CheckDistinct() {
  CheckItemCount(ResultFields.Count, "DISTINCT");
  for (std::int32_t k = 0; k < ResultFields.Count; ++k)
    if (ResultFieldAt(k)->DataType == fldBlob) RaiseBlobColumn(*ResultFieldAt(k), "DISTINCT");
}

// Rewrites the aggregate nodes in place, so pointers to them stay valid. With SUM(x) as the second
// result column, HAVING SUM(x) > 10 becomes a comparison of column 2 with 10. The types change as
// well, which is why the caller checks the tree again.
void TDataQuery::ResolveHavingAggregates() {
  // Each aggregate reached through NOT, AND, OR, comparisons and arithmetic becomes the
  // result column that computes it; HAVING is tested on the group records.
  auto walk = [this](auto& self, TExpToken* node, TExpToken* parent) -> void {
    if (!node) return;
    node->Parent = parent;
    if (node->Kind == etUnary) {
      self(self, node->Left, node);
    } else if (node->Kind == etBinary) {
      self(self, node->Left, node);
      self(self, node->Right, node);
    } else if (IsAggregateFunction(node)) {
      // The search compares the argument tree, so it must come before that tree is freed. An
      // aggregate used in HAVING but absent from the select list ends in the error below.
      const TResultField* item = FindAggregateColumn(node);
      if (!item) RaiseSqlError("Expression in HAVING clause not found in source columns");
      FreeExpressionTree(node->Left);
      node->Kind = etColumn;
      node->Operator = opNone;
      node->ColumnName = item->ResultName;
      node->FieldNo = static_cast<std::int16_t>(item->ResultFieldNo);
      // Read as the result field holds it (AVG a float, SUM of a smallint an integer).
      TEngineFieldDesc desc;
      DescribeResultField(*item, desc);
      node->DataType = desc.DataType;
      node->SubType = desc.SubType;
      node->SetSize(desc.StoredSize);
      node->Scale = desc.StoredScale;
    }
  };
  // The lambda receives itself as an argument because it has no name to call itself by. The root
  // gets a null parent.
  walk(walk, HavingTree, nullptr);
}

}  // namespace vellum
