// The result of a SELECT: the table a built result is filled into (the INTO table or a
// temporary table in the session's private directory, or in the in-memory database),
// and the field list through which a live result shows its source table.
#include <memory>
#include <string>
#include <vector>

#include "engine/data_directory.h"
#include "engine/data_session.h"
#include "engine/engine_field_desc.h"
#include "engine/expression_handles.h"
#include "engine/table_definition.h"
#include "sql/data_query.h"
#include "sql/query_statement.h"
#include "sql/source_table.h"
#include "support/engine_errors.h"
#include "support/file_names.h"
#include "support/text_helpers.h"

namespace vellum {
namespace {

// Temporary names tried before creating a result table gives up.
constexpr std::int32_t kTemporaryNameAttempts = 100;

// The fields every result field has the same way.
void FinishResultField(TEngineFieldDesc& desc, std::uint16_t number, std::string_view name) {
  // A copied auto-increment column holds values; its result column numbers nothing.
  if (desc.IsAutoIncrement()) desc.SubType = 0;
  desc.Number = number;
  // A longer name is cut to kResultNameLength characters.
  desc.SetName(LeftPart(name, kResultNameLength));
  desc.Calculated = 0;
  desc.Required = 0;
  desc.CharCase = 0;
  // A description copied from a source column brings its limits and default along; emptied here,
  // they do not apply to the result's rows.
  desc.SetMinValue("");
  desc.SetMaxValue("");
  desc.SetDefaultValue("");
}

// Removes a password added for the time of one open on every way out.
class TPasswordForOpen {
 public:
  TPasswordForOpen(TDataSession* session, bool encrypted, std::string_view password) {
    // When any of these tests returns early, session_ stays null and the destructor removes
    // nothing. A password the session already had therefore survives the open.
    if (!encrypted || password.empty() || session->HasPassword(password)) return;
    session->AddPassword(password);
    session_ = session;
    password_ = password;
  }
  ~TPasswordForOpen() {
    if (session_) session_->RemovePassword(password_);
  }
  // A copy would remove the same password a second time.
  TPasswordForOpen(const TPasswordForOpen&) = delete;
  TPasswordForOpen& operator=(const TPasswordForOpen&) = delete;

 private:
  TDataSession* session_ = nullptr;
  std::string password_;
};

}  // namespace

// Works out the type of a field that has no source column to copy. AVG becomes a float whatever
// its argument, and a SUM of smallints is widened to integer, since 20000 + 20000 already passes
// 32767. Other aggregates keep the item's type.
void TDataQuery::DescribeResultField(const TResultField& item, TEngineFieldDesc& desc) {
  desc = TEngineFieldDesc();
  desc.DataType = item.DataType;
  desc.SubType = item.SubType;
  if (item.Aggregate == akAvg) {
    desc.DataType = fldFloat;
    desc.SubType = 0;
  } else if (item.Aggregate == akSum && item.DataType == fldSmallInt) {
    desc.DataType = fldInteger;
    desc.SubType = 0;
  }
  // The item's size is one more than the field's: 21 gives 20, and 0 stays 0 instead of wrapping
  // round in the unsigned byte.
  if (desc.DataType == fldString)
    desc.Size = static_cast<std::uint8_t>(item.Size > 0 ? item.Size - 1 : 0);
  else if (desc.DataType == fldBytes || desc.DataType == fldVarBytes)
    desc.Size = item.Size;
  if (desc.DataType == fldBCD) desc.Scale = item.Scale;
  // Both calls work from the description itself, so type, size and scale must be final by now.
  SetStoredFieldSize(desc);
  SetStoredFieldScale(desc);
}

// Chooses the directory and the name only; CreateResultTable makes the table later through the
// cursor set here. An in-memory result ignores any path in the given name, and otherwise a path in
// the name decides the directory.
void TDataQuery::CreateResultCursor(bool forSelect) {
  TDataSession* session = Statement->Database->Session();
  TDataDirectory* directory = nullptr;
  std::string name;
  const std::string given = TableName.Str();
  if (!given.empty() && InMemory) {
    directory = session->OpenDirectory(kMemoryDatabaseName, "");
    name = ExtractFileName(given);
  } else if (!given.empty() && HasPathPart(given)) {
    directory = session->OpenDirectory("", ExtractFilePath(given));
    name = ExtractFileName(given);
  } else if (!given.empty()) {
    // A bare name goes to the session's private directory for a SELECT and to the statement's own
    // database otherwise.
    directory = session->OpenDirectory("", forSelect ? session->GetPrivateDir() : Statement->Database->Path());
    name = given;
  } else if (InMemory) {
    directory = session->OpenDirectory(kMemoryDatabaseName, "");
    name = directory->GetTempTableName(true);
  } else {
    directory = session->OpenDirectory("", session->GetPrivateDir());
    name = directory->GetTempTableName(false);
  }
  // Kept because CreateResultTable asks it for another name when a temporary one is taken.
  ResultDirectory = directory;
  ResultCursor = new TDataCursor(directory);
  ResultCursor->SetTableName(name);
}

// Needs the cursor from CreateResultCursor. The field list is completed first, hidden fields
// included, then the need for a separate sort is settled, and last the table is created and
// opened.
void TDataQuery::CreateResultTable() {
  // One field per item, then the hidden count field of each AVG.
  std::vector<TEngineFieldDesc> fields(static_cast<std::size_t>(ResultFields.Count));
  for (std::int32_t i = 0; i < ResultFields.Count; ++i) {
    TResultField* item = ResultFieldAt(i);
    TEngineFieldDesc& desc = fields[static_cast<std::size_t>(i)];
    // A plain column takes over its source's full description; aggregates and calculated items
    // have theirs derived.
    if (!item->Calculated && item->Aggregate == akNone && item->SourceTable)
      item->SourceTable->Cursor->GetTableFieldDesc(item->SourceFieldNo, desc);
    else
      DescribeResultField(*item, desc);
    FinishResultField(desc, item->ResultFieldNo, item->ResultName.View());
  }
  AverageCountFields = 0;
  for (std::int32_t i = 0; i < ResultFields.Count; ++i) {
    TResultField* item = ResultFieldAt(i);
    if (item->Aggregate != akAvg) continue;
    TEngineFieldDesc desc;
    // Hidden fields are numbered after the visible ones: with three items, two of them AVG, the
    // counts become fields 4 and 5. The item remembers the number of its own count field.
    const auto number = static_cast<std::uint16_t>(fields.size() + 1);
    desc.Number = number;
    desc.DataType = fldInteger;
    SetStoredFieldSize(desc);
    desc.SetName("Sys__Avg__Count" + std::to_string(number));
    desc.Internal = 1;
    fields.push_back(desc);
    item->AverageCountFieldNo = number;
    ++AverageCountFields;
  }
  // Tested after the hidden fields are added, because they count towards the limit too.
  if (fields.size() > static_cast<std::size_t>(kMaxCursorFields - 1))
    SignalEngineError(kErrFieldLimits, ResultCursor->TableName(), "", "", "");

  // An ORDER BY that the grouping or DISTINCT sort gives already is not sorted again.
  OrderBySatisfied = 0;
  if (HasOrderBy && !OrderNoCase) {
    auto ascendingOn = [this](std::int32_t k, std::uint16_t column) {
      const TOrderByField* order = OrderBy.At<TOrderByField>(k);
      return order->ColumnNumber == column && !order->Descending;
    };
    bool satisfied = false;
    if (Grouped && !AllAggregates) {
      // The ORDER BY must name the same columns in the same sequence, all ascending. Grouping by
      // columns 2, 1 satisfies ORDER BY 2, 1 but neither 1, 2 nor 2 alone.
      satisfied = OrderBy.Count == GroupBy.Count;
      for (std::int32_t k = 0; satisfied && k < OrderBy.Count; ++k)
        satisfied = ascendingOn(k, GroupBy.At<TGroupByField>(k)->ColumnNumber);
    } else if (Distinct) {
      // For DISTINCT the ORDER BY has to list every result column from first to last.
      satisfied = OrderBy.Count == ResultFields.Count;
      for (std::int32_t k = 0; satisfied && k < OrderBy.Count; ++k)
        satisfied = ascendingOn(k, ResultFieldAt(k)->ResultFieldNo);
    }
    OrderBySatisfied = satisfied ? 1 : 0;
  }

  // The pointers are taken only now that the list has stopped growing, since push_back could move
  // its elements.
  std::vector<const TEngineFieldDesc*> fieldList;
  for (const TEngineFieldDesc& desc : fields) fieldList.push_back(&desc);
  TEngineIndexDesc primary;
  const TEngineIndexDesc* indexes[] = {&primary};
  TTableDefinition definition;
  definition.LanguageID = LanguageID;
  definition.SortID = SortID;
  definition.UserMajorVersion = UserMajorVersion;
  definition.UserMinorVersion = UserMinorVersion;
  definition.Encrypted = Encrypted != 0;
  definition.Password = Password.Str();
  definition.Description = Description.Str();
  definition.BlobBlockSize = BlobBlockSize;
  definition.FieldCount = static_cast<std::uint16_t>(fields.size());
  definition.Fields = fieldList.data();
  definition.SecondaryCount = 0;
  definition.Indexes = indexes;
  definition.AllowEmptyPrimary = true;

  // Without a given name, the cursor carries a generated one, which may be exchanged on a clash. A
  // clash on a given name goes to the caller as an error.
  const bool temporary = TableName.Empty();
  ResultCursor->SetExclusive(true);
  ResultCursor->SetInMemory(InMemory != 0);
  ResultCursor->SetTemporary(temporary);
  ResultCursor->SetQueryResult(true);
  for (std::int32_t attempt = 1;; ++attempt) {
    try {
      ResultCursor->CreateTable(definition);
      break;
    } catch (const EVellumEngineError& e) {
      // Another process sharing the private directory took the name meanwhile.
      if (!temporary || e.ErrorCode() != kErrTableExists || attempt >= kTemporaryNameAttempts) throw;
      const std::string next = ResultDirectory->GetTempTableName(InMemory != 0);
      if (next.empty()) throw;
      ResultCursor->SetTableName(next);
    }
  }
  try {
    // Lives only for this block, so the password is gone again before the handler below runs.
    TPasswordForOpen password(Statement->Database->Session(), Encrypted != 0, Password.View());
    ResultCursor->Open();
  } catch (...) {
    // A table that cannot be opened is of no use: its files go.
    try {
      ResultCursor->Close(true);
      ResultCursor->DeleteTable();
    } catch (...) {
    }
    // Passes on the error of the failed open; one raised during the cleanup is swallowed above so
    // that it cannot replace it.
    throw;
  }
}

// Makes no table: the first source's cursor is told to show the result's fields in place of its
// own.
void TDataQuery::DefineLiveFields() {
  TSourceTable* table = FirstSource;
  std::vector<TEngineFieldDesc> fields(static_cast<std::size_t>(ResultFields.Count));
  for (std::int32_t i = 0; i < ResultFields.Count; ++i) {
    const TResultField* item = ResultFieldAt(i);
    TEngineFieldDesc& desc = fields[static_cast<std::size_t>(i)];
    // A source column changes only its number and name here and keeps its limits, default and
    // required flag, unlike a column of a built result.
    if (!item->Calculated) {
      table->Cursor->GetTableFieldDesc(item->SourceFieldNo, desc);
      desc.Number = item->ResultFieldNo;
      desc.SetName(LeftPart(item->ResultName.View(), kResultNameLength));
      continue;
    }
    DescribeResultField(*item, desc);
    FinishResultField(desc, item->ResultFieldNo, item->ResultName.View());
    desc.Calculated = 1;
    const std::uint32_t handle = RegisterExpressionTree(item->Expression);
    // The description is local to this call, so the query keeps the handle in a list of its own.
    liveExpressions_.push_back(handle);
    desc.Expression = handle;
  }
  if (fields.size() > static_cast<std::size_t>(kMaxCursorFields - 1))
    SignalEngineError(kErrFieldLimits, table->Cursor->TableName(), "", "", "");
  std::vector<const TEngineFieldDesc*> fieldList;
  for (const TEngineFieldDesc& desc : fields) fieldList.push_back(&desc);
  table->Cursor->DefineFields(static_cast<std::uint16_t>(fieldList.size()), fieldList.data());
}

}  // namespace vellum
