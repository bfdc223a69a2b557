#pragma once
// The nodes of the table and index statements: one TCreateField per column definition
// of CREATE TABLE or column action of ALTER TABLE, one TCreateIndex per key clause or
// CREATE INDEX. Each is created with its query, appended at once to the query's list
// (CreateFields, CreateIndexes) and freed by the query.
#include <cstdint>
#include <string>
#include <vector>

#include "expressions/exp_token.h"
#include "support/engine_heap.h"
#include "support/field_types.h"
#include "support/short_string.h"

namespace vellum {

class TDataQuery;

class TCreateField : public TEngineHeapObject {
 public:
  explicit TCreateField(TDataQuery* query) : Query(query) {}
  ~TCreateField();
  TCreateField(const TCreateField&) = delete;
  TCreateField& operator=(const TCreateField&) = delete;

  // Name, field number, type, size and scale from the definition node; for a REDEFINE
  // with two names the first is the old name and the second the new one. Nothing
  // without a definition.
  void TakeDefinition(std::uint16_t fieldNo);

  TDataQuery* Query;
  TString255 Name;
  TString255 NewName;
  std::uint16_t FieldNo = 0;
  TEngineFieldType DataType = 0;  // 0: no type written
  TEngineFieldSubType SubType = 0;
  std::uint8_t Size = 0;
  std::uint8_t Scale = 0;
  TString255 Description;
  std::uint8_t DescriptionGiven = 0;
  std::uint8_t Required = 0;
  std::uint8_t RequiredGiven = 0;
  std::uint8_t CharCase = 0;  // 0 NOCHANGE, 1 LOWER, 2 UPPER
  std::uint8_t CharCaseGiven = 0;
  TString255 Minimum;
  std::uint8_t MinimumGiven = 0;
  TString255 Maximum;
  std::uint8_t MaximumGiven = 0;
  TString255 Default;
  std::uint8_t DefaultGiven = 0;
  std::uint8_t IsAdd = 0;
  std::uint8_t IsRedefine = 0;
  std::uint8_t IsDrop = 0;
  std::int16_t Position = 0;  // AT position of ALTER TABLE, 0 = none
  // The column node with the type and its arguments; for a REDEFINE with two names the
  // second name's node, whose left operand is the first's. Owned.
  TExpToken* Definition = nullptr;
};

// The key compressions of an index.
using TIndexCompression = std::uint8_t;
inline constexpr TIndexCompression icNone = 0;
inline constexpr TIndexCompression icDupByte = 1;
inline constexpr TIndexCompression icTrailByte = 2;
inline constexpr TIndexCompression icFull = 3;

class TCreateIndex : public TEngineHeapObject {
 public:
  explicit TCreateIndex(TDataQuery* query) : Query(query) {}
  ~TCreateIndex();
  TCreateIndex(const TCreateIndex&) = delete;
  TCreateIndex& operator=(const TCreateIndex&) = delete;

  // ColumnNames refilled from Columns: a column node gives its column name, a string
  // constant its text.
  void CollectColumnNames();
  // Appends a key column node to the end of the chain.
  void AppendColumn(TExpToken* node);

  TDataQuery* Query;
  TString255 Name;  // never set for a primary key
  std::vector<std::string> ColumnNames;
  std::uint8_t Descending = 0;
  std::uint8_t Unique = 0;
  std::uint8_t NoCase = 0;
  TIndexCompression Compression = icNone;
  std::uint8_t IsAdd = 0;
  std::uint8_t IsRedefine = 0;
  std::uint8_t IsDrop = 0;
  // The key column nodes, each linked to the next through its left operand. Owned.
  TExpToken* Columns = nullptr;
};

}  // namespace vellum
