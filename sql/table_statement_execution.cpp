// Execution of the table and index statements: the parsed nodes become arrays of field
// and index descriptors that the table engine's cursor operations take (CreateTable,
// AlterTable, AddIndex, DeleteIndex, DeleteTable), on the target cursor that Prepare
// made. No statement leaves its table open.
#include <memory>
#include <string>
#include <vector>

#include "classlib/core/string_utils.h"
#include "engine/data_cursor.h"
#include "engine/engine_field_desc.h"
#include "engine/index_layout.h"
#include "engine/table_definition.h"
#include "sql/data_query.h"
#include "sql/query_statement.h"
#include "support/engine_errors.h"

namespace vellum {
namespace {

// The descriptor arrays of one statement: each descriptor its own zero-filled
// allocation, freed when the statement has run, also on failure.
class TDescriptors {
 public:
  std::vector<std::unique_ptr<TEngineFieldDesc>> Fields;
  std::vector<std::unique_ptr<TEngineIndexDesc>> Indexes;

  TTableDefinition Definition() {
    fieldPointers_.clear();
    indexPointers_.clear();
    for (const auto& f : Fields) fieldPointers_.push_back(f.get());
    for (const auto& i : Indexes) indexPointers_.push_back(i.get());
    TTableDefinition definition;
    definition.FieldCount = static_cast<std::uint16_t>(Fields.size());
    definition.Fields = fieldPointers_.data();
    definition.SecondaryCount = static_cast<std::uint8_t>(Indexes.size() - 1);
    definition.Indexes = indexPointers_.data();
    return definition;
  }

 private:
  std::vector<const TEngineFieldDesc*> fieldPointers_;
  std::vector<const TEngineIndexDesc*> indexPointers_;
};

// The descriptor of a column definition, as CREATE TABLE and ADD make it; stored size
// and offset are left to the table engine.
std::unique_ptr<TEngineFieldDesc> DescribeColumn(const TCreateField& field) {
  auto desc = std::make_unique<TEngineFieldDesc>();
  desc->Number = field.FieldNo;
  desc->SetName(field.Name.View());
  desc->SetDescription(field.Description.View());
  desc->DataType = field.DataType;
  desc->SubType = field.SubType;
  if (field.DataType == fldString || field.DataType == fldBytes || field.DataType == fldVarBytes)
    desc->Size = field.Size;
  if (field.DataType == fldBCD) desc->Scale = field.Scale;
  desc->Calculated = 0;
  desc->CharCase = field.CharCase;
  desc->Required = field.Required;
  desc->SetDefaultValue(field.Default.View());
  desc->SetMinValue(field.Minimum.View());
  desc->SetMaxValue(field.Maximum.View());
  return desc;
}

// The index descriptor of a key clause or CREATE INDEX; numberOf gives the field number
// of a column name (0 when no field has it, which the table engine then judges).
template <class NumberOf>
std::unique_ptr<TEngineIndexDesc> DescribeIndex(TCreateIndex& index, std::string_view tableName, NumberOf&& numberOf) {
  index.CollectColumnNames();
  // More key columns than a descriptor holds are refused before it is filled.
  if (index.ColumnNames.size() > static_cast<std::size_t>(kMaxIndexFields))
    SignalEngineError(kErrIndexLimits, tableName, "", index.Name.View(), "");
  auto desc = std::make_unique<TEngineIndexDesc>();
  desc->SetName(index.Name.View());
  desc->Unique = index.Unique;
  desc->Descending = index.Descending;
  desc->CaseInsensitive = index.NoCase;
  desc->Compression = index.Compression;
  desc->FieldCount = static_cast<std::uint8_t>(index.ColumnNames.size());
  for (std::size_t i = 0; i < index.ColumnNames.size(); ++i) desc->FieldNumbers[i] = numberOf(index.ColumnNames[i]);
  return desc;
}

// Closes the target cursor (discarding) on every way out.
class TCloseTarget {
 public:
  explicit TCloseTarget(TDataCursor* cursor) : cursor_(cursor) {}
  ~TCloseTarget() {
    try {
      if (cursor_) cursor_->Close(true);
    } catch (...) {
      // Only reached while another failure unwinds.
    }
  }
  void Close() {
    TDataCursor* cursor = cursor_;
    cursor_ = nullptr;
    cursor->Close(true);
  }
  TCloseTarget(const TCloseTarget&) = delete;
  TCloseTarget& operator=(const TCloseTarget&) = delete;

 private:
  TDataCursor* cursor_;
};

}  // namespace

void TDataQuery::SetUpTargetCursor() {
  ResultCursor->SetExclusive(true);
  ResultCursor->SetInMemory(InMemory != 0);
  ResultCursor->SetTemporary(false);
  ResultCursor->SetQueryResult(false);
}

void TDataQuery::TakeTableOptions(TTableDefinition& definition) const {
  definition.LanguageID = LanguageID;
  definition.SortID = SortID;
  definition.BlobBlockSize = BlobBlockSize;
  definition.Description = Description.Str();
  definition.Password = Password.Str();
  definition.Encrypted = Encrypted != 0;
  definition.UserMinorVersion = UserMinorVersion;
  definition.UserMajorVersion = UserMajorVersion;
}

void TDataQuery::ExecuteCreateTable() {
  SetUpTargetCursor();
  // The definition must fit the table engine's field list before any is described.
  if (CreateFields.Count > kMaxCursorFields) SignalEngineError(kErrFieldLimits, TableName.View(), "", "", "");
  TDescriptors descriptors;
  for (std::int32_t k = 1; k <= CreateFields.Count; ++k) {
    TCreateField* field = CreateFields.At<TCreateField>(k - 1);
    field->TakeDefinition(static_cast<std::uint16_t>(k));
    descriptors.Fields.push_back(DescribeColumn(*field));
  }
  if (CreateIndexes.Count == 0) {
    // A primary index without fields: the records stay in insertion order.
    descriptors.Indexes.push_back(std::make_unique<TEngineIndexDesc>());
  } else {
    descriptors.Indexes.push_back(
        DescribeIndex(*CreateIndexes.At<TCreateIndex>(0), TableName.View(), [&](const std::string& column) {
          for (std::int32_t k = 0; k < CreateFields.Count; ++k)
            if (classlib::AnsiSameText(CreateFields.At<TCreateField>(k)->Name.View(), column))
              return static_cast<std::uint16_t>(k + 1);
          return std::uint16_t{0};
        }));
  }
  TTableDefinition definition = descriptors.Definition();
  TakeTableOptions(definition);
  definition.AllowOverwrite = false;
  // Only a table without a key clause goes without primary index fields.
  definition.AllowEmptyPrimary = CreateIndexes.Count == 0;
  ResultCursor->CreateTable(definition);
}

void TDataQuery::ExecuteCreateIndex() {
  SetUpTargetCursor();
  ResultCursor->Open();
  TCloseTarget close(ResultCursor);
  TDataCursor& cursor = *ResultCursor;
  std::unique_ptr<TEngineIndexDesc> desc =
      DescribeIndex(*CreateIndexes.At<TCreateIndex>(0), TableName.View(), [&](const std::string& column) {
        TEngineFieldDesc field;
        for (std::uint16_t position = 1; position <= cursor.GetFieldCount(); ++position) {
          cursor.GetFieldDescByPosition(position, field);
          if (classlib::AnsiSameText(field.GetName(), column)) return field.Number;
        }
        return std::uint16_t{0};
      });
  cursor.AddIndex(*desc);
  close.Close();
}

void TDataQuery::ExecuteAlterTable() {
  SetUpTargetCursor();
  TDataQuery* main = Statement->MainQuery;
  ResultCursor->SetPasswordCallback(main->PasswordCallback, main->PasswordData);
  ResultCursor->Open();
  TCloseTarget close(ResultCursor);
  TDataCursor& cursor = *ResultCursor;

  // What the statement did not write stays as the table has it.
  if (!EncryptionGiven) {
    Encrypted = cursor.IsEncrypted() ? 1 : 0;
    Password = cursor.GetPassword();
  }
  if (!LanguageGiven) LanguageID = cursor.GetLanguageId();
  if (!SortGiven) SortID = cursor.GetSortId();
  if (!BlobBlockSizeGiven) BlobBlockSize = cursor.GetBlobBlockSize();
  if (!DescriptionGiven) Description = cursor.GetDescription();
  if (!UserMajorVersionGiven) UserMajorVersion = cursor.GetUserMajorVersion();
  if (!UserMinorVersionGiven) UserMinorVersion = cursor.GetUserMinorVersion();

  TDescriptors descriptors;
  std::uint16_t largest = 0;
  for (std::uint16_t position = 1; position <= cursor.GetFieldCount(); ++position) {
    auto desc = std::make_unique<TEngineFieldDesc>();
    cursor.GetFieldDescByPosition(position, *desc);
    largest = std::max(largest, desc->Number);
    descriptors.Fields.push_back(std::move(desc));
  }
  auto& fields = descriptors.Fields;
  auto find = [&](const TCreateField& field) {
    for (std::size_t i = 0; i < fields.size(); ++i)
      if (classlib::AnsiSameText(fields[i]->GetName(), field.Name.View())) return i;
    RaiseSqlError("Column " + field.Name.Str() + " not found");
  };
  for (std::int32_t k = 0; k < CreateFields.Count; ++k) {
    TCreateField& field = *CreateFields.At<TCreateField>(k);
    const auto count = static_cast<std::int32_t>(fields.size());
    // Positions below 1 are refused as well as those past the end.
    if (field.Position != 0 && (field.Position < 0 || field.Position > count))
      RaiseSqlError("AT column position must be between 1 and " + std::to_string(count));
    if (field.IsAdd) {
      // The table engine's field list ends at 1024; refused before it would be passed.
      if (count >= kMaxCursorFields) SignalEngineError(kErrFieldLimits, TableName.View(), "", "", "");
      field.TakeDefinition(++largest);
      auto desc = DescribeColumn(field);
      fields.insert(field.Position != 0 ? fields.begin() + (field.Position - 1) : fields.end(), std::move(desc));
    } else if (field.IsRedefine) {
      field.TakeDefinition(0);
      std::size_t at = find(field);
      field.FieldNo = fields[at]->Number;
      if (field.Position != 0) {
        auto moved = std::move(fields[at]);
        fields.erase(fields.begin() + static_cast<std::ptrdiff_t>(at));
        at = static_cast<std::size_t>(field.Position - 1);
        fields.insert(fields.begin() + static_cast<std::ptrdiff_t>(at), std::move(moved));
      }
      TEngineFieldDesc& desc = *fields[at];
      if (field.DataType != 0) {
        desc.DataType = field.DataType;
        desc.SubType = field.SubType;
        desc.Size = field.Size;
        desc.Scale = field.Scale;
      }
      if (!field.NewName.Empty()) desc.SetName(field.NewName.View());
      if (field.DescriptionGiven) desc.SetDescription(field.Description.View());
      if (field.CharCaseGiven) desc.CharCase = field.CharCase;
      if (field.RequiredGiven) desc.Required = field.Required;
      if (field.DefaultGiven) desc.SetDefaultValue(field.Default.View());
      if (field.MinimumGiven) desc.SetMinValue(field.Minimum.View());
      if (field.MaximumGiven) desc.SetMaxValue(field.Maximum.View());
      desc.Calculated = 0;
    } else if (field.IsDrop) {
      field.TakeDefinition(0);
      fields.erase(fields.begin() + static_cast<std::ptrdiff_t>(find(field)));
    }
  }

  for (std::int32_t i = 0; i <= cursor.GetSecondaryIndexCount(); ++i) {
    auto desc = std::make_unique<TEngineIndexDesc>();
    cursor.GetIndexDesc(static_cast<std::uint8_t>(i), *desc);
    descriptors.Indexes.push_back(std::move(desc));
  }
  bool keyWanted = false;
  if (CreateIndexes.Count > 0) {
    TCreateIndex& key = *CreateIndexes.At<TCreateIndex>(0);
    if (key.IsAdd || key.IsRedefine) {
      if (key.IsAdd && !cursor.HasNoPrimaryIndex())
        RaiseSqlError("Cannot REDEFINE the primary key using the ADD keyword");
      descriptors.Indexes[0] = DescribeIndex(key, TableName.View(), [&](const std::string& column) {
        for (const auto& f : fields)
          if (classlib::AnsiSameText(f->GetName(), column)) return f->Number;
        return std::uint16_t{0};
      });
      keyWanted = true;
    } else {
      descriptors.Indexes[0] = std::make_unique<TEngineIndexDesc>();
    }
  }
  close.Close();

  SetUpTargetCursor();
  ResultCursor->SetPasswordCallback(main->PasswordCallback, main->PasswordData);
  TTableDefinition definition = descriptors.Definition();
  TakeTableOptions(definition);
  // A key that was asked for must have fields.
  definition.AllowEmptyPrimary = !keyWanted;
  ResultCursor->AlterTable(definition, LastAutoInc, NoBackup != 0);
}

void TDataQuery::ExecuteDropTable() {
  SetUpTargetCursor();
  ResultCursor->DeleteTable();
}

void TDataQuery::ExecuteDropIndex() {
  SetUpTargetCursor();
  ResultCursor->Open();
  TCloseTarget close(ResultCursor);
  // PRIMARY names the primary index, whose name is empty.
  ResultCursor->DeleteIndex(classlib::AnsiSameText(IndexName.View(), "PRIMARY") ? "" : IndexName.View(), true);
  close.Close();
}

}  // namespace vellum
