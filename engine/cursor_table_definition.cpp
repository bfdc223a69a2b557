// TDataCursor: table definitions. Creating, deleting, renaming and emptying tables, the
// checks of field and index definitions with every limit, the record layout (field
// offsets), the field list of a query result and the data file header of a closed table.
#include <cstring>
#include <string>
#include <vector>

#include "classlib/core/string_utils.h"
#include "engine/data_cursor.h"
#include "engine/data_directory.h"
#include "engine/data_file_header.h"
#include "engine/data_session.h"
#include "engine/data_table.h"
#include "engine/engine_settings.h"
#include "engine/record_image.h"
#include "engine/scramble.h"
#include "engine/table_definition.h"
#include "expressions/value_conversions.h"
#include "platform/languages.h"
#include "support/char_classes.h"
#include "support/file_handler.h"
#include "support/file_names.h"
#include "support/format_settings_lock.h"
#include "support/language_settings.h"

namespace vellum {
namespace {

// Creating a table and reading a closed table's header both force this extension onto tableName_,
// so the name may be given with or without it.
constexpr std::string_view kDataExtension = ".DAT";
// Shown in error messages only. The primary index itself is stored with an empty name.
constexpr std::string_view kPrimaryName = "Primary";
// The most decimal places a BCD value's stored form can carry (its last digit).
constexpr std::uint8_t kMaxBCDScale = 9;

// A name starts like an identifier once upper-cased under the user's language.
bool StartsLikeName(const std::string& trimmed) {
  // Without this return, upper[0] below would be taken from a name that has no first character.
  if (trimmed.empty()) return false;
  const std::string upper = classlib::AnsiUpperCase(trimmed.substr(0, 1));
  return IsIdentStart(upper[0]);
}

// For the types named here the definition's Size counts and is checked against kMaxFieldSize;
// CheckFieldDefs sets it to 0 for the others.
bool TakesSize(std::uint8_t type) {
  return type == kFieldTypeString || type == kFieldTypeBytes || type == kFieldTypeVarBytes;
}

// Copies of a definition's descriptors, which the checks fill in, so that the caller's
// definition stays as it was given.
class TDefinitionCopy {
 public:
  // Entry 0 of indexes_ is the primary index, hence the one extra element. An index array or entry
  // that is null leaves a default descriptor in its place. The vector gets its full length before
  // addresses are taken from it and must not grow later, or indexPointers_ would dangle.
  TDefinitionCopy(const TTableDefinition& definition) : indexes_(1u + definition.SecondaryCount) {
    fields_.reserve(definition.FieldCount);
    for (std::int32_t i = 0; i < definition.FieldCount; ++i) fields_.push_back(new TEngineFieldDesc(*definition.Fields[i]));
    for (std::size_t i = 0; i < indexes_.size(); ++i) {
      if (definition.Indexes && definition.Indexes[i]) indexes_[i] = *definition.Indexes[i];
      indexPointers_.push_back(&indexes_[i]);
    }
  }
  // The field descriptors are owned here, so pointers obtained from Fields() or Indexes() must not
  // be used once the copy is gone.
  ~TDefinitionCopy() {
    for (TEngineFieldDesc* desc : fields_) delete desc;
  }
  // A copied object would delete the same field descriptors a second time.
  TDefinitionCopy(const TDefinitionCopy&) = delete;
  TDefinitionCopy& operator=(const TDefinitionCopy&) = delete;

  TEngineFieldDesc* const* Fields() { return fields_.data(); }
  TEngineIndexDesc* const* Indexes() { return indexPointers_.data(); }

 private:
  std::vector<TEngineFieldDesc*> fields_;
  std::vector<TEngineIndexDesc> indexes_;
  std::vector<TEngineIndexDesc*> indexPointers_;
};

// A password the session did not hold, added for the length of an operation.
class TPasswordForOperation {
 public:
  // Does nothing without a session, with an empty password, or when the session already holds the
  // password. In those cases added_ stays false and the destructor leaves the session's passwords
  // as they were.
  TPasswordForOperation(TDataSession* session, std::string_view password) : session_(session) {
    if (session_ && !password.empty() && !session_->HasPassword(password)) {
      session_->AddPassword(password);
      password_ = password;
      added_ = true;
    }
  }
  // Runs on an exception too, so a failed operation does not leave its password in the session.
  // The session must outlive this object.
  ~TPasswordForOperation() {
    if (added_) session_->RemovePassword(password_);
  }
  TPasswordForOperation(const TPasswordForOperation&) = delete;
  TPasswordForOperation& operator=(const TPasswordForOperation&) = delete;

 private:
  TDataSession* session_;
  std::string password_;
  bool added_ = false;
};

// The stored password of a data file header, unscrambled as the header texts are.
std::string HeaderPassword(const TDataFileHeader& header) {
  // Byte 0 holds the length and the text follows it. Work is done on a copy because
  // UnscrambleBuffer changes the bytes in place.
  std::uint8_t copy[TDataFileHeader::kPasswordCapacity + 1];
  std::memcpy(copy, header.Password, sizeof copy);
  // The length comes from the file. Cutting it to the capacity keeps the unscrambling and the
  // string below inside the copy.
  if (copy[0] > TDataFileHeader::kPasswordCapacity) copy[0] = TDataFileHeader::kPasswordCapacity;
  UnscrambleBuffer(copy + 1, copy[0], EngineSettings().HeaderTextSeeds);
  return std::string(reinterpret_cast<const char*>(copy + 1), copy[0]);
}

}  // namespace

// ---- Checks ------------------------------------------------------------------------------

void TDataCursor::CheckExclusive() const {
  if (!exclusive_) SignalEngineError(kErrExclusive, tableName_, "", "", "");
}

void TDataCursor::CheckWritable() const {
  if (readOnly_) SignalEngineError(kErrAccessDenied, tableName_, "", "", "");
}

void TDataCursor::CheckClosed() const {
  if (open_) SignalEngineError(kErrTableInUse, tableName_, "", "", "");
}

// Needs an attached table, as table_ is used without a null test.
void TDataCursor::CheckHeaders() { table_->CheckHeaders(); }

// Checks the limits of the whole definition first, then the fields, then the indexes. The
// descriptors are changed on the way (names trimmed, sizes, offsets and key sizes filled in), so a
// caller that wants its own kept must pass copies, as CreateTable does.
void TDataCursor::CheckTableDefinition(std::uint16_t languageId, std::uint16_t sortId, bool allowEmptyPrimary,
                                       TEngineIndexDesc* const* indexes, std::int32_t secondaryCount,
                                       TEngineFieldDesc* const* fields, std::int32_t fieldCount,
                                       std::int32_t lastAutoInc, std::int32_t blobBlockSize,
                                       std::string_view password, bool encrypted) {
  if (encrypted) {
    // The trimmed text is only measured: a password of nothing but blanks counts as missing, and
    // surrounding blanks do not count towards the capacity.
    const std::string trimmed = classlib::Trim(password);
    if (trimmed.empty() || trimmed.size() > TDataFileHeader::kPasswordCapacity)
      SignalEngineError(kErrPassword, tableName_, "", "", "");
  }
  // Language 0 skips the locale test and is accepted with whatever sort id comes with it.
  if (languageId != 0 && !platform::IsValidLocale(MakeLocaleId(languageId, sortId)))
    SignalEngineError(kErrLanguageDriver, tableName_, "", "", "");
  if (fieldCount < 0 || fieldCount > TDataFileHeader::kMaxFields || lastAutoInc < -1)
    SignalEngineError(kErrFieldLimits, tableName_, "", "", "");
  // The index file holds 30 secondary indexes; a definition with more is refused here,
  // before any file exists.
  if (secondaryCount < 0 || secondaryCount > kMaxSecondaryIndexes)
    SignalEngineError(kErrIndexLimits, tableName_, "", "", "");
  // Both ends are allowed: 64 and 65535 pass, 63 and 65536 are refused.
  if (blobBlockSize < 64 || blobBlockSize > UINT16_MAX) SignalEngineError(kErrBlobDefinition, tableName_, "", "", "");
  // Must come before the index check, which adds up the StoredSize values that are set here.
  CheckFieldDefs(languageId, sortId, true, fields, fieldCount);
  CheckIndexDefs(allowEmptyPrimary, indexes, secondaryCount, fields, fieldCount);
}

// Normalises and checks each field in place, comparing it with those before it. With
// computeOffsets false the offsets are left as given, which DefineFields relies on for fields that
// lie inside the table's record.
void TDataCursor::CheckFieldDefs(std::uint16_t languageId, std::uint16_t sortId, bool computeOffsets,
                                 TEngineFieldDesc* const* fields, std::int32_t fieldCount) {
  // Default, minimum and maximum texts are checked under the formats of the table's language, so
  // the scope has to last through the whole loop.
  TFormatSettingsScope formats(languageId, sortId);
  std::int64_t nextOffset = TRecordHeader::kStoredSize;
  for (std::int32_t i = 0; i < fieldCount; ++i) {
    TEngineFieldDesc& field = *fields[i];
    std::string name = classlib::Trim(field.GetName());
    field.SetName(name);
    // The duplicate test below uses the shortened name, so two long names that differ only after
    // the 30th character are refused as the same.
    name = field.GetName();  // cut to 30 characters
    auto fail = [&](TEngineErrorCode code) { SignalEngineError(code, tableName_, name, "", ""); };

    if (!StartsLikeName(name)) fail(kErrFieldName);
    for (std::int32_t j = 0; j < i; ++j)
      if (classlib::AnsiSameText(fields[j]->GetName(), name)) fail(kErrFieldName);
    // Index definitions refer to fields by Number, and the lookup in CheckIndexDefs takes the
    // first match, so a number may occur only once.
    for (std::int32_t j = 0; j < i; ++j)
      if (fields[j]->Number == field.Number) fail(kErrFieldDefinition);
    if (field.DataType == 0) fail(kErrFieldDefinition);
    if (TakesSize(field.DataType)) {
      if (field.Size > kMaxFieldSize) fail(kErrFieldDefinition);
    } else {
      field.Size = 0;
    }
    if (!IsValidValueText(field.GetDefaultValue(), field.DataType) ||
        !IsValidValueText(field.GetMinValue(), field.DataType) ||
        !IsValidValueText(field.GetMaxValue(), field.DataType))
      fail(kErrValidity);
    if (field.DataType != kFieldTypeBCD) field.Scale = 0;
    // The stored form keeps the scale in one decimal digit.
    if (field.Scale > kMaxBCDScale) fail(kErrFieldDefinition);
    // Size and Scale have reached their final values by now; the stored forms are derived after
    // that.
    SetStoredFieldSize(field);
    SetStoredFieldScale(field);
    // Only a query result may have calculated fields. Clearing the mark before the next test means
    // that every field of a table definition gets an offset.
    if (!queryResult_) field.Calculated = 0;
    if (field.Calculated == 0 && computeOffsets) {
      if (field.IsAutoIncrement()) {
        // An auto-increment field shares the row id in the record header. It takes no room of its
        // own and nextOffset does not move.
        field.Offset = TRecordHeader::kRowIdOffset;
      } else {
        // A record beyond 65535 bytes is refused when the data file is created; the
        // offsets of such a definition are never used.
        field.Offset = static_cast<std::uint16_t>(nextOffset);
        // Each field takes one byte more than its stored size. With stored sizes 4 and 10, the
        // first field lies at kStoredSize, the second at kStoredSize + 5, and the next would start
        // at kStoredSize + 16.
        nextOffset += field.StoredSize + 1;
      }
    }
  }
}

// Expects secondaryCount + 1 descriptors with the primary index at 0, and fields that have already
// passed CheckFieldDefs. It fills in FieldCount and KeySize and resets the page links of each
// index.
void TDataCursor::CheckIndexDefs(bool allowEmptyPrimary, TEngineIndexDesc* const* indexes,
                                 std::int32_t secondaryCount, TEngineFieldDesc* const* fields,
                                 std::int32_t fieldCount) {
  auto fieldOf = [&](std::uint16_t number) -> const TEngineFieldDesc* {
    for (std::int32_t k = 0; k < fieldCount; ++k)
      if (fields[k]->Number == number) return fields[k];
    return nullptr;
  };
  for (std::int32_t i = 0; i <= secondaryCount; ++i) {
    TEngineIndexDesc& index = *indexes[i];
    const bool primary = i == 0;
    std::string name = index.GetName();
    if (primary) {
      // The primary index is unnamed and unique whatever the definition said; the local name
      // serves the messages below.
      index.SetName("");
      index.Unique = 1;
      name = std::string(kPrimaryName);
    } else {
      if (!StartsLikeName(classlib::Trim(name))) SignalEngineError(kErrIndexName, tableName_, "", name, "");
      // Starts at 1 because the primary index has no name to clash with.
      for (std::int32_t j = 1; j < i; ++j)
        if (classlib::AnsiSameText(classlib::Trim(indexes[j]->GetName()), classlib::Trim(name)))
          SignalEngineError(kErrIndexExists, tableName_, "", name, "");
    }

    std::int32_t keySize = 0;
    std::int32_t count = 0;
    for (; count < kMaxIndexFields && index.FieldNumbers[count] != 0; ++count) {
      const std::uint16_t number = index.FieldNumbers[count];
      const TEngineFieldDesc* field = fieldOf(number);
      if (!field) {
        // Where an empty primary index is allowed, an unknown field number ends its list instead
        // of raising. The fields before it stay in the key and the rest is cleared below.
        if (primary && allowEmptyPrimary) break;
        SignalEngineError(kErrIndexField, tableName_, std::to_string(number), name, "");
      }
      if (field->DataType == kFieldTypeBlob) SignalEngineError(kErrIndexFieldType, tableName_, "", name, "");
      keySize += field->StoredSize + 1;
    }
    // The limit applies to the field bytes alone, before the 4 bytes of a non-unique index are
    // added. A key without fields passes only for a primary index that may be empty.
    if (keySize > kMaxKeyFieldBytes || (keySize == 0 && !(primary && allowEmptyPrimary)))
      SignalEngineError(kErrKeySize, tableName_, "", name, "");
    // Fields with stored sizes 4 and 10 give 5 + 11 = 16 key bytes in a unique index and 20 in one
    // that is not.
    if (index.Unique == 0) keySize += 4;
    // The list ends at its first 0; what stood behind it means nothing.
    for (std::int32_t k = count; k < kMaxIndexFields; ++k) {
      index.FieldNumbers[k] = 0;
      index.FieldDescending[k] = 0;
    }
    index.FieldCount = static_cast<std::uint8_t>(count);
    index.KeySize = static_cast<std::uint16_t>(count == 0 ? 0 : keySize);
    index.RootPage = 0;
    index.FreePageHead = 0;
  }
}

// ---- Creating, deleting, renaming, emptying -----------------------------------------

void TDataCursor::CreateTable(const TTableDefinition& definition) {
  CheckExclusive();
  CheckWritable();
  // Held until the function returns or throws, so the password is in the session both while the
  // table is created and while it is released.
  TPasswordForOperation password(directory_->Session(), definition.Encrypted ? definition.Password : "");

  TDefinitionCopy copy(definition);
  CheckTableDefinition(definition.LanguageID, definition.SortID, definition.AllowEmptyPrimary, copy.Indexes(),
                       definition.SecondaryCount, copy.Fields(), definition.FieldCount, 0, definition.BlobBlockSize,
                       definition.Password, definition.Encrypted);
  // The data file's own limits, checked before any file is made.
  std::int64_t recordSize = TRecordHeader::kStoredSize;
  // Counted over the checked copies, since the stored sizes used here exist only after
  // CheckTableDefinition.
  std::int32_t blobFields = 0;
  for (std::int32_t i = 0; i < definition.FieldCount; ++i) {
    const TEngineFieldDesc& field = *copy.Fields()[i];
    if (field.DataType == kFieldTypeBlob) ++blobFields;
    if (field.HasRecordSlot()) recordSize += field.StoredSize + 1;
  }
  if (blobFields > TDataFileHeader::kMaxBlobFields) SignalEngineError(kErrBlobDefinition, tableName_, "", "", "");
  if (recordSize > kMaxRecordSize) SignalEngineError(kErrRecordSize, tableName_, "", "", "");

  const bool existed = directory_->TableExists(ForceExtension(tableName_, kDataExtension), inMemory_);
  if (existed && !definition.AllowOverwrite) SignalEngineError(kErrTableExists, tableName_, "", "", "");

  // A shallow copy whose Fields and Indexes point into copy, which therefore has to stay alive
  // through the directory's CreateTable call.
  TTableDefinition checked = definition;
  checked.Fields = copy.Fields();
  checked.Indexes = copy.Indexes();
  // A table that was new when the creation failed leaves no files behind.
  auto removeNewFiles = [&] {
    // A table that was there before is never deleted here, even if overwriting it failed halfway.
    if (existed) return;
    try {
      static_cast<void>(directory_->DeleteTable(tableName_, inMemory_));
    } catch (...) {
      // The failure of the creation is the one reported.
    }
  };
  TDataTable* table = nullptr;
  std::int32_t result;
  try {
    // A negative result is an engine error code with its sign turned: -n is raised as code n. The
    // other directory calls in this file follow the same convention.
    result = directory_->CreateTable(tableName_, checked, inMemory_, temporary_, table);
  } catch (...) {
    removeNewFiles();
    throw;
  }
  if (result < 0) SignalEngineError(static_cast<TEngineErrorCode>(-result), tableName_, "", "", "");
  // Closing the new exclusive table writes its header, definitions and index header.
  try {
    result = directory_->ReleaseTable(table, false);
  } catch (...) {
    removeNewFiles();
    throw;
  }
  if (result < 0) SignalEngineError(static_cast<TEngineErrorCode>(-result), tableName_, "", "", "");
}

// The cursor must be closed. The directory works from the name and the in-memory flag, without
// using table_.
void TDataCursor::DeleteTable() {
  CheckClosed();
  const std::int32_t result = directory_->DeleteTable(tableName_, inMemory_);
  if (result < 0) SignalEngineError(static_cast<TEngineErrorCode>(-result), tableName_, "", "", "");
}

void TDataCursor::RenameTable(std::string_view newName) {
  CheckClosed();
  const std::int32_t result = directory_->RenameTable(tableName_, newName, false, inMemory_);
  if (result < 0) SignalEngineError(static_cast<TEngineErrorCode>(-result), tableName_, "", "", "");
}

// The table is emptied first; the change counters, the view count and the position are then taken
// from the empty table, as they still described the old records.
void TDataCursor::EmptyTable() {
  CheckExclusive();
  CheckWritable();
  table_->Empty();
  SnapshotChangeCounters();
  RecountView();
  First();
}

// ---- Field list of a query result -------------------------------------------------------

void TDataCursor::DefineFields(std::uint16_t fieldCount, const TEngineFieldDesc* const* fields) {
  // Tested before anything is allocated, and it keeps the writes to fieldDescs_ below within
  // kMaxCursorFields.
  if (fieldCount > kMaxCursorFields) SignalEngineError(kErrFieldLimits, tableName_, "", "", "");
  // The new list is built and checked completely on the side. A definition that is refused leaves
  // the cursor's present fields and record size untouched.
  std::vector<TEngineFieldDesc*> copies;
  copies.reserve(fieldCount);
  try {
    for (std::int32_t i = 0; i < fieldCount; ++i) copies.push_back(new TEngineFieldDesc(*fields[i]));
    CheckFieldDefs(languageId_, sortId_, false, copies.data(), fieldCount);
  } catch (...) {
    for (TEngineFieldDesc* desc : copies) delete desc;
    throw;
  }
  // Fields behind the table's record image start after it, whatever an earlier field
  // list had placed there.
  const std::int32_t tableFields = table_ ? table_->FieldCount() : 0;
  std::int64_t size = table_ ? table_->RecordSize() : recordSize_;
  for (std::int32_t i = 0; i < fieldCount; ++i) {
    TEngineFieldDesc& desc = *copies[i];
    // A field is placed behind the table's record if it is calculated or if its position lies past
    // the table's own fields. With a record size of 50 and 3 table fields, a fourth field of
    // stored size 4 gets offset 50 and the next one 55. The other fields keep the offsets they
    // came with.
    if (desc.Calculated != 0 || i + 1 > tableFields) {
      desc.Offset = static_cast<std::uint16_t>(size);
      size += desc.StoredSize + 1;
    }
  }
  // The sum is 64 bits wide, so it is still exact when the 16-bit offsets have wrapped; such a
  // list is dropped here before use.
  if (size > kMaxRecordSize) {
    for (TEngineFieldDesc* desc : copies) delete desc;
    SignalEngineError(kErrRecordSize, tableName_, "", "", "");
  }

  // From here on the old list is gone. The descriptors in copies pass to fieldDescs_, so they are
  // not deleted at the end of this function.
  FreeFieldDescs();
  hasCalculatedFields_ = false;
  fieldCount_ = fieldCount;
  recordSize_ = static_cast<std::uint16_t>(size);
  const std::string tableName = BaseFileName(tableName_);
  for (std::int32_t i = 0; i < fieldCount; ++i) {
    TEngineFieldDesc* desc = copies[i];
    if (desc->Calculated != 0) hasCalculatedFields_ = true;
    desc->SetQualifiedName(tableName + "." + desc->GetName());
    fieldDescs_[i] = desc;
  }
}

// ---- Header of the table ---------------------------------------------------------------

void TDataCursor::ReadTableHeader(std::uint8_t* header) {
  if (open_ && table_) {
    table_->CopyHeader(header);
    return;
  }
  TFileHandler file;
  file.InMemory = inMemory_;
  // Tables in memory are known by file name alone, without the directory's path.
  file.FileName = (inMemory_ ? std::string() : directory_->Path()) + ForceExtension(tableName_, kDataExtension);
  file.Exclusive = false;
  file.Open();
  {
    // The inner block ends the access guard before the file is closed.
    TFileAccessGuard access(file);
    file.Seek(0, 0);
    file.Read(header, TDataFileHeader::kStoredSize, false);
  }
  file.Close();
  TDataFileHeader decoded;
  decoded.Decode(header);
  if (decoded.Encrypted == 0) return;
  const std::string password = HeaderPassword(decoded);
  TDataSession* session = directory_->Session();
  // The session is tested again after each answer, so a wrong password leads to another question.
  // The loop ends when the session holds the right one or when AskPassword returns false, which
  // raises the error.
  while (!session || !session->HasPassword(password)) {
    if (!AskPassword()) SignalEngineError(kErrPasswordRequired, tableName_, "", "", "");
  }
}

// ---- BLOB chains, for the BLOB buffers ----------------------------------------------------

bool TDataCursor::FreeBlobChain(std::int32_t blobId, std::int32_t& firstBlock) {
  // The cursor passes itself along with the request. Both BLOB calls need an attached table, as
  // table_ is not tested.
  return table_->FreeBlobChain(this, blobId, firstBlock);
}

bool TDataCursor::FreeChainFrom(std::int32_t blobId, std::int32_t count, TBlock* block) {
  return table_->FreeChainFrom(this, blobId, count, block);
}

}  // namespace vellum
