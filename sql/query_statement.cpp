#include "sql/query_statement.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "engine/file_integers.h"
#include "sql/parameter_blobs.h"
#include "sql/sub_select.h"
#include "support/engine_errors.h"

namespace vellum {

TQueryStatement::TQueryStatement(TDataDirectory* database) : Database(database) {
  InstallSubSelectService();
  Parser = new TExpressionParser(this);
  Parser->ErrorCode = kErrSql;
  MainQuery = new TDataQuery(this);
  AddQuery(MainQuery);
}

TQueryStatement::~TQueryStatement() {
  // Nested queries go first: the main query's trees point to them.
  for (std::int32_t i = Queries.Count - 1; i >= 0; --i) delete QueryAt(i);
  Queries.Clear();
  MainQuery = nullptr;
  Parameters.Clear();
  delete Parser;
}

void TQueryStatement::SetRequestLive(bool value) { MainQuery->RequestLive = value ? 1 : 0; }

void TQueryStatement::SetMaxRowCount(std::int32_t value) { MainQuery->MaxRowCount = value; }

void TQueryStatement::SetPasswordCallback(void* userData, TPasswordCallback callback) {
  MainQuery->SetPasswordCallback(userData, callback);
}

void TQueryStatement::SetProgressCallback(void* userData, TQueryProgressCallback callback) {
  MainQuery->SetProgressCallback(userData, callback);
}

void TQueryStatement::AddQuery(TDataQuery* query) { Queries.Add(query); }

void TQueryStatement::StartOver() {
  // A text prepared again starts from a new main query with the caller's settings;
  // the old queries' nodes, tables and results go.
  TDataQuery* old = MainQuery;
  auto* fresh = new TDataQuery(this);
  fresh->RequestLive = old->RequestLive;
  fresh->MaxRowCount = old->MaxRowCount;
  fresh->SetPasswordCallback(old->PasswordData, old->PasswordCallback);
  fresh->SetProgressCallback(old->ProgressData, old->ProgressCallback);
  Parameters.Clear();
  BoundParameters = 0;
  for (std::int32_t i = Queries.Count - 1; i >= 0; --i) delete QueryAt(i);
  Queries.Clear();
  MainQuery = fresh;
  AddQuery(fresh);
}

void TQueryStatement::AddParameterNode(TExpToken* node) { Parameters.Add(node); }

TDataQuery* TQueryStatement::ParseSubSelect(TExpressionParser& parser) {
  // Each sub-select parses inside the one around it: the depth stays bounded, as the
  // grammar bounds its own nesting.
  if (subSelectDepth_ >= TExpressionParser::kMaxNesting)
    parser.RaiseError("Expression nested too deeply in " + parser.Context.Str());
  auto* query = new TDataQuery(this);
  AddQuery(query);
  query->RequestLive = 1;  // a nested query is live when its own rules allow it
  struct TDepth {
    std::int32_t& depth;
    explicit TDepth(std::int32_t& d) : depth(d) { ++depth; }
    ~TDepth() { --depth; }
  } depth(subSelectDepth_);
  query->Parse(true);
  return query;
}

void TQueryStatement::Prepare(std::string_view text, std::int32_t& endOffset) {
  if (MainQuery->Kind != skNone) StartOver();
  Parser->SetText(text);
  Parameters.Clear();
  BoundParameters = 0;
  try {
    Parser->NextToken();
    MainQuery->Parse(false);
  } catch (...) {
    // The failed parse gave its nodes back, parameter nodes included.
    Parameters.Clear();
    throw;
  }
  for (std::int32_t i = Queries.Count - 1; i >= 0; --i) QueryAt(i)->Prepare();
  endOffset += Parser->Position();
}

std::int16_t TQueryStatement::SetParams(std::int16_t count, const TParameterDescriptor* const* descriptors,
                                        const std::uint8_t* buffer) {
  for (std::int32_t i = 0; i < count; ++i) {
    if (i >= Parameters.Count) RaiseSqlError("Internal parameter error");
    TExpToken* node = ParameterAt(i);
    const TParameterDescriptor& d = *descriptors[i];
    const std::uint8_t* slot = buffer + d.Offset;
    node->SubType = d.SubType;
    node->IsNull = (slot[0] ^ 1) != 0;
    if (d.DataType != fldBlob) {
      if (d.StoredSize == 0) RaiseSqlError("Internal parameter error");
      node->DataType = d.DataType;
      node->SetSize(d.StoredSize);
      node->Scale = d.StoredScale;
      std::memcpy(node->Value, slot + 1, d.StoredSize);
    } else {
      const std::int32_t length = file_integers::GetI32(slot + kParameterBlobLengthOffset);
      const auto handle = static_cast<std::uint32_t>(file_integers::GetI32(slot + kParameterBlobHandleOffset));
      const void* data = ParameterBlobData(handle);
      // A length without data to read it from is the caller's fault, not a value.
      if (length < 0 || length == INT32_MAX || (length > 0 && !node->IsNull && !data))
        RaiseSqlError("Internal parameter error");
      node->DataType = fldBlob;
      node->Scale = 0;
      // One zero byte behind the value, and never a freed buffer for an empty one.
      node->ResizeValue(length + 1);
      node->Size = length;
      node->Value[length] = 0;
      if (length > 0 && data) std::memcpy(node->Value, data, static_cast<std::size_t>(length));
    }
    if (i + 1 > BoundParameters) BoundParameters = i + 1;
  }
  return 0;
}

void TQueryStatement::Execute(TDataCursor*& cursor) {
  cursor = nullptr;
  if (BoundParameters < Parameters.Count)
    RaiseSqlError("No value for parameter " + std::to_string(BoundParameters + 1));
  for (std::int32_t i = Queries.Count - 1; i >= 1; --i) {
    TDataCursor* scratch = nullptr;
    QueryAt(i)->Execute(scratch);
  }
  MainQuery->Execute(cursor);
}

std::int32_t TQueryStatement::GetRowsAffected() const { return MainQuery ? MainQuery->RowsAffected : 0; }

double TQueryStatement::GetExecutionTime() const { return MainQuery ? MainQuery->ExecutionTime : 0; }

}  // namespace vellum
