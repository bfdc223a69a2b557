#pragma once
// The nodes of a parsed SELECT besides its tables: one TResultField per select item,
// one TOrderByField per ORDER BY item and one TGroupByField per GROUP BY item. Each is
// created with its query, appended at once to the query's list and freed by the query.
#include <cstdint>
#include <string_view>

#include "expressions/exp_token.h"
#include "support/engine_heap.h"
#include "support/field_types.h"
#include "support/short_string.h"

namespace vellum {

class TDataQuery;
class TSourceTable;

// The aggregate of a select item.
using TAggregateKind = std::uint8_t;
inline constexpr TAggregateKind akNone = 0;
inline constexpr TAggregateKind akSum = 1;
inline constexpr TAggregateKind akMin = 2;
inline constexpr TAggregateKind akMax = 3;
inline constexpr TAggregateKind akAvg = 4;
inline constexpr TAggregateKind akCount = 5;

// The aggregate kind of an aggregate function's operator; akNone for any other.
TAggregateKind AggregateKindOf(TExpOperator op);

class TResultField : public TEngineHeapObject {
 public:
  explicit TResultField(TDataQuery* query) : Query(query) {}
  ~TResultField();
  TResultField(const TResultField&) = delete;
  TResultField& operator=(const TResultField&) = delete;

  // Stores the name when it differs; a plain column is its own default result name,
  // so an empty ResultName takes it (but never "*").
  void SetSourceColumn(std::string_view name);

  TDataQuery* Query;
  TSourceTable* SourceTable = nullptr;
  TString255 SourceColumn;
  std::uint16_t SourceFieldNo = 0;
  TString255 CorrelationName;
  TString255 ResultName;
  std::uint8_t NameNotGiven = 1;
  std::uint16_t ResultFieldNo = 0;
  std::uint8_t Calculated = 0;
  TEngineFieldType DataType = 0;
  TEngineFieldSubType SubType = 0;
  std::uint8_t Size = 0;
  std::uint8_t Scale = 0;
  TAggregateKind Aggregate = akNone;
  std::uint8_t CountStar = 0;
  TString255 ExpressionText;
  TExpToken* Expression = nullptr;
  std::uint16_t AverageCountFieldNo = 0;
};

// A GROUP BY item: a result column by name (maybe qualified) or by number.
class TGroupByField : public TEngineHeapObject {
 public:
  explicit TGroupByField(TDataQuery* query) : Query(query) {}

  TDataQuery* Query;
  TString255 ColumnName;
  TString255 CorrelationName;
  // The 1-based result column; 0 when a name was written.
  std::uint16_t ColumnNumber = 0;
};

// An ORDER BY item: the same, with its direction.
class TOrderByField : public TGroupByField {
 public:
  explicit TOrderByField(TDataQuery* query) : TGroupByField(query) {}

  std::uint8_t Descending = 0;
};

}  // namespace vellum
