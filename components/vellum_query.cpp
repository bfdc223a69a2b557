/*
 * Runs one SQL statement for a data set, from the edited SQL lines to an open result cursor. A
 * change of the lines rebuilds text_, where named markers become "?" and fill params_ in the same
 * order; that text is what gets prepared into statement_. Opening then goes through preparing,
 * copying values from the master for unbound parameters, binding all values into one buffer, and
 * executing. The cursor must be closed before the statement can be freed or made anew, so changes
 * of the SQL text or the database name first take the query out of use.
 */
#include "components/vellum_query.h"

#include <cstring>

#include "classlib/core/filer.h"
#include "classlib/core/property_table.h"
#include "classlib/core/stream.h"
#include "classlib/data/data_source.h"
#include "classlib/data/database_error.h"
#include "classlib/data/field.h"
#include "components/field_type_map.h"
#include "components/vellum_database.h"
#include "components/vellum_session.h"
#include "engine/data_cursor.h"
#include "sql/parameter_blobs.h"
#include "sql/query_statement.h"
#include "support/engine_errors.h"

namespace vellum {

using namespace classlib;

namespace {

// The lines joined with CR LF, none after the last.
std::string JoinLines(const TStrings& lines) {
  std::string text;
  for (int i = 0; i < lines.Count(); ++i) {
    if (i > 0) text += "\r\n";
    text += lines.Get(i);
  }
  return text;
}

// Any other character belongs to the name, operators and tabs included: in ":a+1" the name is
// "a+1".
bool EndsMarkerName(char c) { return c == 0 || c == '\n' || c == '\r' || c == ' ' || c == ')' || c == ',' || c == ';'; }

// Strips the first and last characters when both are the quote.
void Unquote(std::string& name, char quote) {
  // The size test keeps a name that is a single quote character from counting as both its own
  // opening and closing quote.
  if (name.size() >= 2 && name.front() == quote && name.back() == quote) name = name.substr(1, name.size() - 2);
}

// The handles of the memo and BLOB values of one binding, released however it ends.
struct TBlobHandles {
  std::vector<std::uint32_t> handles;
  ~TBlobHandles() {
    for (std::uint32_t handle : handles) ReleaseParameterBlob(handle);
  }
};

}  // namespace

const TClassInfo& TVellumQuery::StaticClass() {
  // Built once, at the first call. EngineVersion has a setter that ignores its argument, so a
  // stored version can be read without changing anything.
  static const TClassInfo info = MakeClassInfo<TVellumQuery, TVellumDBDataSet>(
      "TVellumQuery",
      {Property("EngineVersion", &TVellumQuery::EngineVersion, &TVellumQuery::SetEngineVersion),
       Property("DataSource", &TVellumQuery::DataSource, &TVellumQuery::SetDataSource),
       Property("ParamCheck", &TVellumQuery::ParamCheck, &TVellumQuery::SetParamCheck).Default(true),
       Property("RequestLive", &TVellumQuery::RequestLive, &TVellumQuery::SetRequestLive).Default(false),
       Property("MaxRowCount", &TVellumQuery::MaxRowCount, &TVellumQuery::SetMaxRowCount),
       Property("SQL", &TVellumQuery::SQL), Property("SQLScript", &TVellumQuery::SQLScript),
       Property("Params", &TVellumQuery::Params), Property("OnQueryProgress", &TVellumQuery::OnQueryProgress),
       Property("OnSaveProgress", &TVellumQuery::OnSaveProgress),
       Property("OnScriptError", &TVellumQuery::OnScriptError)});
  return info;
}

TVellumQuery::TVellumQuery(TComponent* owner)
    : TVellumDBDataSet(owner),
      sql_(std::make_unique<TStringList>()),
      sqlScript_(std::make_unique<TStringList>()),
      params_(std::make_unique<TVellumParams>()) {
  sql_->OnChange = TNotifyEvent::Bind<&TVellumQuery::SQLChanged>(this);
}

void TVellumQuery::BeforeDestruction() {
  // statement_ is a raw pointer that the destructor does not delete; this detaching is what frees
  // it.
  DetachFromDatabase();
  TVellumDBDataSet::BeforeDestruction();
}

TVellumQuery::~TVellumQuery() { sql_->OnChange = nullptr; }

// ---- Properties ---------------------------------------------------------------------

TDataSource* TVellumQuery::DataSource() const { return dataLink_.DataSource(); }

void TVellumQuery::SetDataSource(TDataSource* source) {
  // Refused when the source's data set is this query or takes its values, through
  // its chain of masters, from a source of this query.
  TDataSet* master = source ? source->DataSet() : nullptr;
  // The limit ends the walk when the masters form a loop among themselves that does not contain
  // this query. A null source skips the walk and just clears the link.
  for (int guard = 0; master && guard < 1000; ++guard) {
    if (master == this) DatabaseError(db_messages::kCircularDataLink, this);
    TDataSource* next = master->GetDataSource();
    master = next ? next->DataSet() : nullptr;
  }
  dataLink_.SetDataSource(source);
}

void TVellumQuery::SetMaxRowCount(std::int32_t value) {
  if (value == maxRowCount_) return;
  maxRowCount_ = value;
  // An unprepared query needs no call here, since CreateStatement hands over maxRowCount_ when it
  // makes the statement.
  if (prepared_ && statement_) statement_->SetMaxRowCount(value);
}

void TVellumQuery::SetSQL(const TStrings& lines) {
  // The line counts are compared as well because different lists can join to the same text: an
  // empty list and a list of one empty line both give "".
  if (JoinLines(lines) == JoinLines(*sql_) && lines.Count() == sql_->Count()) return;
  DetachFromDatabase();
  sql_->Update([&] { sql_->Assign(&lines); });
}

void TVellumQuery::SetSQLScript(const TStrings& lines) {
  // No change handler is attached to the script lines, so they can change without touching the
  // prepared statement or the parameters.
  if (lines.Equals(*sqlScript_)) return;
  sqlScript_->Assign(&lines);
}

void TVellumQuery::SetDatabaseName(const std::string& name) {
  if (name != DatabaseName()) {
    // The statement was made on the old database's directory, so it has to go before the name
    // changes. Setting the same name again keeps it.
    CheckInactive();
    Unprepare();
  }
  TVellumDBDataSet::SetDatabaseName(name);
}

void TVellumQuery::DefineProperties(TFiler& filer) {
  TVellumDBDataSet::DefineProperties(filer);
  filer.DefineBinaryProperty(
      "Data",
      [this](TStream& stream) {
        // The bytes are kept uninterpreted and written back as they came. A stored property of
        // length zero still sets hasFormData_, so being held and being empty are separate states.
        formData_.assign(static_cast<std::size_t>(stream.Size()), 0);
        if (!formData_.empty()) stream.ReadBuffer(formData_.data(), static_cast<std::int64_t>(formData_.size()));
        hasFormData_ = true;
      },
      [this](TStream& stream) {
        if (!formData_.empty()) stream.WriteBuffer(formData_.data(), static_cast<std::int64_t>(formData_.size()));
      },
      hasFormData_);
}

// ---- The SQL text and its markers -------------------------------------------------

void TVellumQuery::SQLChanged(TObject*) {
  // text_ starts again from the lines as typed, because ParseParamMarkers rewrites it in place.
  // With ParamCheck off, outside loading and designing, the markers stay in it and params_ is left
  // alone.
  text_ = JoinLines(*sql_);
  if (ComponentState().Contains(csLoading)) {
    // The parameters come from the form.
    ParseParamMarkers(nullptr, text_);
    return;
  }
  DetachFromDatabase();
  formData_.clear();
  hasFormData_ = false;
  if (paramCheck_ || ComponentState().Contains(csDesigning)) {
    auto fresh = std::make_unique<TVellumParams>();
    ParseParamMarkers(fresh.get(), text_);
    // Values survive an edit of the SQL by name; a marker with a new name stays ftUnknown until it
    // is set. The old list is destroyed by the move below, so pointers taken from Params() or
    // ParamByName() before the edit are no longer valid.
    fresh->AssignValues(*params_);
    params_ = std::move(fresh);
  }
  DataEvent(dePropertyChange, 0);
}

void TVellumQuery::ParseParamMarkers(TVellumParams* params, std::string& text) {
  // One pass from left to right, editing text as it goes. For "a=:id)" the colon is at 2 and the
  // name ends at 5, which gives "id" and "a=?)"; i moves to 4, the new end.
  bool inLiteral = false;
  char quote = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (inLiteral) {
      // Only the kind of quote that opened the literal closes it. A doubled quote closes and at
      // once reopens it, so the colon in 'it''s :x' is left alone.
      if (c == quote) inLiteral = false;
      ++i;
      continue;
    }
    if (c == '\'' || c == '"') {
      inLiteral = true;
      quote = c;
      ++i;
      continue;
    }
    if (c != ':') {
      ++i;
      continue;
    }
    // A doubled colon stands for one literal colon: "a::b" becomes "a:b" with no marker. In ":::x"
    // the first two become one colon and the third starts the marker x.
    if (i + 1 < text.size() && text[i + 1] == ':') {
      text.erase(i, 1);
      ++i;
      continue;
    }
    // A marker: the name runs to the first ending character outside quotes.
    std::size_t end = i + 1;
    bool quoted = false;
    // Quotes let a name contain ending characters: :"Order No" gives the name Order No, where the
    // unquoted form would stop at the space.
    while (end < text.size() && (quoted || !EndsMarkerName(text[end]))) {
      if (text[end] == '\'' || text[end] == '"') quoted = !quoted;
      ++end;
    }
    std::string name = text.substr(i + 1, end - i - 1);
    if (!name.empty() && (name.front() == '\'' || name.front() == '"')) {
      Unquote(name, '\'');
      Unquote(name, '"');
    }
    // Each marker gets its own entry, even for a repeated name, so that the list index matches the
    // position of the "?" in the text.
    if (params) params->CreateParam(ftUnknown, name, 0);
    text.replace(i, end - i, "?");
    // Past the "?" and the character that ended the name.
    i += 2;
  }
}

// ---- Preparing ----------------------------------------------------------------------

void TVellumQuery::PrepareQuery() {
  // The flag is raised before preparing and taken back on failure, so a failed call does not leave
  // the query counted as prepared.
  SetUsageFlag(kUsageQueryPrepared, true);
  try {
    SetStatementPrepared(true);
  } catch (...) {
    SetUsageFlag(kUsageQueryPrepared, false);
    throw;
  }
}

void TVellumQuery::Unprepare() {
  SetStatementPrepared(false);
  SetUsageFlag(kUsageQueryPrepared, false);
}

void TVellumQuery::DetachFromDatabase() {
  // Closing has to come first: SetStatementPrepared raises while there is an engine cursor.
  Close();
  Unprepare();
}

void TVellumQuery::SetUsageFlag(std::uint8_t flag, bool on) {
  const auto bit = static_cast<std::uint16_t>(1u << flag);
  // flag is a bit number. The statement is freed when the last set flag is about to be cleared:
  // with bits 0 and 2 set, clearing 2 keeps it, and then clearing 0 frees it. This also covers a
  // statement that was prepared by opening, without PrepareQuery.
  if (!on && (UsageFlags() & bit) && (UsageFlags() & ~bit) == 0) SetStatementPrepared(false);
  TVellumDBDataSet::SetUsageFlag(flag, on);
}

void TVellumQuery::SetStatementPrepared(bool prepare) {
  // Tested before the comparison below, so with an open cursor even a call that would change
  // nothing raises.
  if (EngineCursor()) DatabaseError(db_messages::kDataSetOpen, this);
  if (prepared_ == prepare) return;
  if (prepare) {
    if (text_.size() < 2) DatabaseError(query_messages::kNoSqlStatement, this);
    CreateStatement(text_);
  } else {
    delete statement_;
    statement_ = nullptr;
  }
  // Reached only when CreateStatement did not throw, so prepared_ is true only with a statement in
  // place.
  prepared_ = prepare;
}

void TVellumQuery::CreateStatement(const std::string& text) {
  try {
    statement_ = new TQueryStatement(Database()->EngineDirectory());
    // requestLive_ is handed over only here; changing it on a prepared query has no effect until
    // the statement is made again.
    statement_->SetRequestLive(requestLive_);
    statement_->SetMaxRowCount(maxRowCount_);
    statement_->SetPasswordCallback(Database()->Session(), &SessionPasswordCallback);
    std::int32_t end = 0;
    statement_->Prepare(text, end);
    // A second statement would be prepared and run by nobody: refused, not dropped.
    if (end < static_cast<std::int32_t>(text.size())) DatabaseError(query_messages::kOneStatementOnly, this);
  } catch (...) {
    delete statement_;
    statement_ = nullptr;
    throw;
  }
}

// ---- Opening ------------------------------------------------------------------------

TDataCursor* TVellumQuery::CreateEngineCursor() {
  if (sql_->Count() == 0) DatabaseError(query_messages::kNoSqlStatement, this);
  // Does nothing when PrepareQuery has already run. Master values are copied afterwards but before
  // ExecuteStatement, which binds whatever the parameters hold by then.
  SetStatementPrepared(true);
  if (DataSource()) CopyMasterValues();
  return ExecuteStatement();
}

void TVellumQuery::InternalClose() {
  // The result cursor stays the statement's: the data set's own filters leave it.
  if (TDataCursor* cursor = EngineCursor()) {
    // Done before the inherited close, while EngineCursor() still returns the cursor.
    if (callbackFilter_) cursor->DropFilter(callbackFilter_);
    if (expressionFilter_) cursor->DropFilter(expressionFilter_);
  }
  TVellumDBDataSet::InternalClose();
}

TDataCursor* TVellumQuery::ExecuteStatement() {
  // Binding is repeated at each execution, so changed values take effect without preparing again.
  if (params_->Count() > 0) BindParams();
  statement_->SetProgressCallback(this, &TVellumQuery::QueryProgressCallback);
  TDataCursor* cursor = nullptr;
  statement_->Execute(cursor);
  rowsAffected_ = statement_->GetRowsAffected();
  executionTime_ = statement_->GetExecutionTime();
  return cursor;
}

bool TVellumQuery::QueryProgressCallback(void* userData, std::int32_t currentRecord, std::int32_t percentDone,
                                         bool& abort) {
  auto* query = static_cast<TVellumQuery*>(userData);
  if (query->OnQueryProgress) query->OnQueryProgress(query, currentRecord, static_cast<std::uint16_t>(percentDone), abort);
  // The result is the same in all cases; a handler asks for a stop through abort, which it
  // receives by reference.
  return true;
}

void TVellumQuery::CopyMasterValues() {
  TDataSet* master = DataSource()->DataSet();
  if (!master) return;
  master->FieldDefs().Update();
  for (int i = 0; i < params_->Count(); ++i) {
    // At gives the entry itself, so repeated names are each visited. A parameter set through a
    // typed setter is bound and keeps its own value.
    TVellumParam* param = params_->At(i);
    if (param->Bound()) continue;
    param->AssignField(master->FieldByName(param->Name()));
    // Taken again at every opening.
    param->SetBound(false);
  }
}

void TVellumQuery::RefreshParams() {
  DisableControls();
  try {
    TDataSet* master = DataSource() ? DataSource()->DataSet() : nullptr;
    // With no active master, or one in the dsSetKey state, the query stays as it is. Otherwise it
    // is opened even if it was closed before.
    if (master && master->Active() && master->State() != dsSetKey) {
      Close();
      Open();
    }
  } catch (...) {
    EnableControls();
    throw;
  }
  EnableControls();
}

// ---- Binding ------------------------------------------------------------------------

void TVellumQuery::BindParams() {
  // Works in three passes: resolve and check the parameters, settle types and sizes, then fill the
  // buffer and descriptors. Each slot is one null byte followed by the value.
  const int count = params_->Count();
  // Everything is checked before anything is allocated.
  if (count > kMaxBoundParams)
    DatabaseErrorFmt(query_messages::kTooManyParameters, {std::to_string(kMaxBoundParams)}, this);
  std::vector<TVellumParam*> params(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    // Items gives the first parameter with the name found at this index. In "a = :x or b = :x"
    // both positions therefore take the first x, the one ParamByName sets.
    TVellumParam* param = params_->Items(i);
    if (FieldTypeToEngineType(param->DataType()).Type == 0)
      DatabaseErrorFmt(param_messages::kNoParameterValue, {param->Name()}, this);
    params[static_cast<std::size_t>(i)] = param;
  }
  // Per parameter: the engine type and the bind size. Texts longer than a string slot
  // holds go as memos, which the engine accepts wherever it takes a string.
  std::vector<TEngineTypePair> types(static_cast<std::size_t>(count));
  std::vector<std::int32_t> sizes(static_cast<std::size_t>(count));
  std::int64_t total = 0;
  for (int i = 0; i < count; ++i) {
    const TVellumParam& param = *params[static_cast<std::size_t>(i)];
    TEngineTypePair type = FieldTypeToEngineType(param.DataType());
    std::int32_t size = param.GetDataSize();
    // A string of size 251 stays in its slot; at 252 it becomes a memo and takes only 8 bytes
    // there. This also keeps string sizes within the one-byte StoredSize.
    if (type.Type == kFieldTypeString && size > 251) type = {kFieldTypeBlob, kFieldSubTypeMemo};
    if (type.Type == kFieldTypeBlob) size = 8;
    types[static_cast<std::size_t>(i)] = type;
    sizes[static_cast<std::size_t>(i)] = size;
    // The extra byte is the null byte. Sizes 4, 251 and a memo's 8 take 5 + 252 + 9 = 266 bytes,
    // at offsets 0, 5 and 257.
    total += size + 1;
  }
  // This limit also keeps each offset within the 16 bits of the descriptor's Offset.
  if (total > kMaxParamBufferSize)
    DatabaseErrorFmt(query_messages::kParameterValuesTooLarge, {std::to_string(kMaxParamBufferSize)}, this);

  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(total), 0);
  std::vector<TParameterDescriptor> descriptors(static_cast<std::size_t>(count));
  std::vector<const TParameterDescriptor*> pointers(static_cast<std::size_t>(count));
  // The memo and BLOB bytes stay alive and registered until the statement copied them.
  std::vector<std::string> blobs;
  // Without the reserve, growing the vector could move the strings, and the bytes of short ones
  // with them, leaving registered pointers dangling.
  blobs.reserve(static_cast<std::size_t>(count));
  // Declared after blobs so that it is destroyed first: the handles are released while the bytes
  // they refer to still exist.
  TBlobHandles handles;
  std::int32_t offset = 0;
  for (int i = 0; i < count; ++i) {
    const auto n = static_cast<std::size_t>(i);
    const TVellumParam& param = *params[n];
    TParameterDescriptor& d = descriptors[n];
    d.Number = static_cast<std::uint16_t>(i + 1);
    d.SetName(std::string_view(param.Name()).substr(0, TEngineFieldDesc::kNameCapacity));
    d.DataType = types[n].Type;
    d.StoredSize = static_cast<std::uint8_t>(sizes[n]);
    // BCD values are held as Currency, which has four decimals.
    if (param.DataType() == ftBCD) d.StoredScale = 4;
    if (d.DataType == kFieldTypeBlob) d.SubType = types[n].SubType;
    d.Offset = static_cast<std::uint16_t>(offset);
    std::uint8_t* slot = buffer.data() + offset;
    // 0 marks null and 1 a value. The value bytes are filled in either way.
    slot[0] = param.IsNull() ? 0 : 1;
    if (d.DataType == kFieldTypeBlob) {
      blobs.push_back(param.AsString());
      const std::string& bytes = blobs.back();
      const std::uint32_t handle = RegisterParameterBlob(bytes.data());
      if (handle == 0) CheckEngineError(kErrNoMemory);
      handles.handles.push_back(handle);
      const auto length = static_cast<std::int32_t>(bytes.size());
      // The slot holds no memo or BLOB bytes, just their length and handle, 4 bytes each, which
      // make up the 8 counted above.
      std::memcpy(slot + kParameterBlobLengthOffset, &length, 4);
      std::memcpy(slot + kParameterBlobHandleOffset, &handle, 4);
    } else {
      param.GetData(slot + 1);
    }
    pointers[n] = &d;
    offset += sizes[n] + 1;
  }
  CheckEngineError(statement_->SetParams(static_cast<std::int16_t>(count), pointers.data(), buffer.data()));
}

}  // namespace vellum
