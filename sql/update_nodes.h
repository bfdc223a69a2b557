#pragma once
// The nodes of the row-changing statements: one TUpdateField per target column of an
// INSERT or of an UPDATE assignment, and one TUpdateValue per new value; the n-th field
// takes the n-th value. Each is created with its query, appended at once to the
// query's list (UpdateFields, UpdateValues) and freed by the query.
#include <cstdint>

#include "expressions/exp_token.h"
#include "support/engine_heap.h"
#include "support/field_types.h"
#include "support/short_string.h"

namespace vellum {

class TDataQuery;
class TSourceTable;

class TUpdateField : public TEngineHeapObject {
 public:
  explicit TUpdateField(TDataQuery* query) : Query(query) {}
  ~TUpdateField();
  TUpdateField(const TUpdateField&) = delete;
  TUpdateField& operator=(const TUpdateField&) = delete;

  TDataQuery* Query;
  // Set when the target columns are bound.
  TSourceTable* SourceTable = nullptr;
  // As written; "*" stands for every column of the table in its stored order.
  TString255 ColumnName;
  std::uint16_t FieldNo = 0;
  TString255 CorrelationName;
  TEngineFieldType DataType = 0;
  TEngineFieldSubType SubType = 0;
  std::uint8_t Size = 0;
  std::uint8_t Scale = 0;
  // The name as the table stores it.
  TString255 StoredName;
  // The parsed column, owned.
  TExpToken* Column = nullptr;
};

class TUpdateValue : public TEngineHeapObject {
 public:
  explicit TUpdateValue(TDataQuery* query) : Query(query) {}
  ~TUpdateValue();
  TUpdateValue(const TUpdateValue&) = delete;
  TUpdateValue& operator=(const TUpdateValue&) = delete;

  TDataQuery* Query;
  // The value as written, line breaks removed.
  TString255 Text;
  // Owned.
  TExpToken* Expression = nullptr;
};

}  // namespace vellum
