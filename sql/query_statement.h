#pragma once
// TQueryStatement: the door into the SQL engine. The query component creates one per
// prepared SQL text for an open database directory and through it prepares the text,
// binds the "?" parameters, executes and reads back the row count and the execution
// time. The statement owns the expression parser that serves as its lexer and as the
// parser of every expression in it, the parameter list and the parsed queries; it is
// the parser's owner, so it collects the parameter nodes and parses sub-selects.
#include <cstdint>
#include <string_view>

#include "engine/data_cursor.h"
#include "engine/engine_field_desc.h"
#include "expressions/expression_parser.h"
#include "expressions/expression_parser_owner.h"
#include "support/engine_heap.h"
#include "support/system_list.h"
#include "sql/data_query.h"

namespace vellum {

class TDataDirectory;

// One bound parameter's description: its type, subtype, stored size and scale, and in
// Offset the place of its slot in the parameter buffer.
using TParameterDescriptor = TEngineFieldDesc;

// The parameter buffer: at each slot's offset a presence byte (1 a value, 0 NULL),
// then the value in its stored size; for a BLOB a 32-bit length at offset + 1 and at
// offset + 5 a 32-bit handle of the caller's data (RegisterParameterBlob); both
// little-endian, as file_integers writes them.
inline constexpr std::int32_t kParameterBlobLengthOffset = 1;
inline constexpr std::int32_t kParameterBlobHandleOffset = 5;

class TQueryStatement : public TEngineHeapObject, public TExpressionParserOwner {
 public:
  explicit TQueryStatement(TDataDirectory* database);
  // Every query from the last to the first, then the parameter list and the parser.
  ~TQueryStatement() override;
  TQueryStatement(const TQueryStatement&) = delete;
  TQueryStatement& operator=(const TQueryStatement&) = delete;

  // Kept in the main query only; nested queries keep their own.
  void SetRequestLive(bool value);
  void SetMaxRowCount(std::int32_t value);
  void SetPasswordCallback(void* userData, TPasswordCallback callback);
  void SetProgressCallback(void* userData, TQueryProgressCallback callback);

  // Parses the first statement of the text and prepares every query, the nested ones
  // first; adds to endOffset the offset of the token after the statement's ";" (or of
  // the end of the text).
  void Prepare(std::string_view text, std::int32_t& endOffset);
  // Binds the first count parameters in text order; the others keep their values.
  std::int16_t SetParams(std::int16_t count, const TParameterDescriptor* const* descriptors,
                         const std::uint8_t* buffer);
  // Executes the nested queries from the last to the second, then the main query into
  // the caller's cursor (set by SELECT only). A parameter that no SetParams has bound
  // since the statement was prepared raises.
  void Execute(TDataCursor*& cursor);
  std::int32_t GetRowsAffected() const;
  double GetExecutionTime() const;
  void AddQuery(TDataQuery* query);

  // TExpressionParserOwner.
  void AddParameterNode(TExpToken* node) override;
  TDataQuery* ParseSubSelect(TExpressionParser& parser) override;

  // Frees every query and makes a new main query with the same settings.
  void StartOver();

  TDataQuery* QueryAt(std::int32_t index) const { return Queries.At<TDataQuery>(index); }
  TExpToken* ParameterAt(std::int32_t index) const { return Parameters.At<TExpToken>(index); }

  TDataDirectory* Database;
  TExpressionParser* Parser = nullptr;
  TDataQuery* MainQuery = nullptr;
  TSystemList Queries;     // TDataQuery, the main query first
  TSystemList Parameters;  // the "?" nodes in text order; the trees own them
  // How many parameters (from the first) a SetParams has bound since Prepare.
  std::int32_t BoundParameters = 0;

 private:
  std::int32_t subSelectDepth_ = 0;
};

}  // namespace vellum
