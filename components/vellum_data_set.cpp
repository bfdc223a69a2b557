/*
 * Puts the record-buffer operations of the class library's data set on top of one engine cursor.
 * Opening creates the cursor, reads its sizes, field and index descriptions, binds the fields and
 * only then lays out and allocates the buffers, because the layout depends on those sizes. After
 * that, records travel from the cursor into buffers through GetRecord, field access finds the
 * buffer for the current state through StateBuffer, and posting hands the active buffer back to
 * the cursor. Key ranges are prepared in one pair of key buffers and compared with a second pair
 * that remembers what the cursor was last given.
 */
#include "components/vellum_data_set.h"

#include <algorithm>
#include <cstring>

#include "classlib/core/property_table.h"
#include "classlib/data/blob_fields.h"
#include "classlib/data/field.h"
#include "components/field_type_map.h"
#include "components/session_messages.h"
#include "components/vellum_blob_stream.h"
#include "engine/data_cursor.h"
#include "engine/index_layout.h"
#include "support/bcd_storage.h"
#include "support/engine_errors.h"
#include "support/engine_heap.h"

namespace vellum {

using namespace classlib;

namespace {

// The record information after the calculated fields: record number, bookmark flag.
constexpr std::int32_t kRecordInfoSize = 5;

}  // namespace

const TClassInfo& TVellumDataSet::StaticClass() {
  // Built once, on the first call, and shared by all instances; each property is tied to its
  // getter and setter by name.
  static const TClassInfo info = MakeClassInfo<TVellumDataSet, TDataSet>(
      "TVellumDataSet",
      {Property("AutoDisplayLabels", &TVellumDataSet::AutoDisplayLabels, &TVellumDataSet::SetAutoDisplayLabels),
       Property("CopyOnAppend", &TVellumDataSet::CopyOnAppend, &TVellumDataSet::SetCopyOnAppend)});
  return info;
}

TVellumDataSet::TVellumDataSet(TComponent* owner) : TDataSet(owner) {}

TVellumDataSet::~TVellumDataSet() { FreeWorkBuffers(); }

// ---- Opening and closing ------------------------------------------------------------

void TVellumDataSet::OpenCursor(bool infoQuery) {
  // The cursor must exist before the base class goes on, since InternalOpen and
  // InternalInitFieldDefs use it without a check. The default CreateEngineCursor returns nullptr,
  // so a class that doesn't override it ends in the error below.
  cursor_ = CreateEngineCursor();
  if (!cursor_) DatabaseError(session_messages::kNoTableHandle, this);
  TDataSet::OpenCursor(infoQuery);
}

void TVellumDataSet::CloseCursor() {
  // The base class closes first, while cursor_ is still set. IsCursorOpen looks only at this
  // pointer, so clearing it is what marks the cursor as closed.
  TDataSet::CloseCursor();
  if (cursor_) {
    FreeEngineCursor();
    cursor_ = nullptr;
  }
}

void TVellumDataSet::FreeEngineCursor() {
  // A query result belongs to its statement, so it is neither closed nor deleted here; the caller
  // merely drops its pointer.
  if (cursor_->IsQueryResult()) return;
  cursor_->Close(true);
  delete cursor_;
}

// The order matters: field definitions come before the default fields made from them, and
// ComputePositions must precede AllocateWorkBuffers, which allocates bufferSize_ bytes. The cursor
// is put on its first record before PrepareEngineCursor, which relies on an opened and positioned
// cursor.
void TVellumDataSet::InternalOpen() {
  recordSize_ = cursor_->GetRecordSize();
  bookmarkSize_ = cursor_->GetBookmarkSize();
  canModify_ = !cursor_->IsReadOnly();
  InternalInitFieldDefs();
  FieldDefs().SetUpdated(true);
  ReadIndexInfo();
  if (DefaultFields()) CreateFields();
  BindFields(true);
  ApplyDisplayLabels();
  ComputePositions();
  AllocateWorkBuffers();
  cursor_->First();
  PrepareEngineCursor();
  OpenFilters();
}

void TVellumDataSet::InternalClose() {
  // The filter handles are only forgotten here, not deleted. The cursor itself outlives this
  // method and goes in CloseCursor.
  expressionFilter_ = nullptr;
  callbackFilter_ = nullptr;
  FreeWorkBuffers();
  BindFields(false);
  if (DefaultFields()) DestroyFields();
  indexFieldCount_ = 0;
  keySize_ = 0;
  canModify_ = false;
  indexCaseInsensitive_ = false;
}

void TVellumDataSet::InternalInitFieldDefs() {
  FieldDefs().BeginInternalUpdate();
  // The internal update has to be ended on both paths, so a failure while reading the cursor's
  // fields ends it before the exception passes on.
  try {
    FieldDefs().Clear();
    AddFieldDefFromEngine();
  } catch (...) {
    FieldDefs().EndInternalUpdate();
    throw;
  }
  FieldDefs().EndInternalUpdate();
}

void TVellumDataSet::AddFieldDefFromEngine() {
  const std::uint16_t count = cursor_->GetFieldCount();
  // Engine field numbers start at 1, so slot 0 stays unused and the vector can be indexed directly
  // by field number.
  valueSizes_.assign(static_cast<std::size_t>(count) + 1, 0);
  TEngineFieldDesc desc;
  for (std::uint16_t i = 1; i <= count; ++i) {
    cursor_->GetFieldDesc(i, desc);
    // Auto-increment and BLOB fields count as 4 bytes whatever their stored size. The size is
    // recorded before internal or unknown fields are skipped, so the table has an entry for every
    // field number. GetFieldData depends on it to see whether a value fits the caller's buffer.
    valueSizes_[i] = desc.IsAutoIncrement() || desc.DataType == kFieldTypeBlob ? 4 : desc.StoredSize;
    if (desc.Internal != 0) continue;
    const std::string base = desc.GetName();
    std::string name = base;
    // Field definition names must be unique, so a repeated name gets the first free suffix: three
    // columns called NAME become NAME, NAME_1 and NAME_2.
    for (int n = 1; FieldDefs().IndexOf(name) >= 0; ++n) name = base + "_" + std::to_string(n);
    const TFieldType type = EngineTypeToFieldType(desc.DataType, desc.SubType);
    if (type == ftUnknown) continue;
    // Only strings and byte fields carry a length, and a BCD field carries its scale, which
    // DataConvert later reads back from the field's size. Other types keep 0.
    int size = 0;
    if (desc.DataType == kFieldTypeString || desc.DataType == kFieldTypeBytes || desc.DataType == kFieldTypeVarBytes)
      size = desc.Size;
    else if (desc.DataType == kFieldTypeBCD)
      size = desc.Scale;
    TFieldDef* def = FieldDefs().Add(name, type, size, desc.Required != 0, desc.Number);
    if (type == ftBCD) def->SetPrecision(20);
  }
}

void TVellumDataSet::SetAutoDisplayLabels(bool value) {
  if (value == autoDisplayLabels_) return;
  autoDisplayLabels_ = value;
  // Switching the option off leaves the labels already set, because ApplyDisplayLabels returns at
  // once when the option is off.
  ApplyDisplayLabels();
}

void TVellumDataSet::ApplyDisplayLabels() {
  if (!cursor_ || cursor_->IsQueryResult() || !autoDisplayLabels_) return;
  TEngineFieldDesc desc;
  for (TField* field : Fields()) {
    // Calculated and lookup fields have no column in the cursor to describe them. A column with an
    // empty description leaves the field's label as it is.
    if (field->Calculated() || field->Lookup() || field->FieldNo() < 1) continue;
    cursor_->GetFieldDesc(static_cast<std::uint16_t>(field->FieldNo()), desc);
    std::string description = desc.GetDescription();
    if (!description.empty()) field->SetDisplayLabel(description);
  }
}

// With a 100-byte record image and 20 bytes of calculated fields, the record information starts at
// 120, the bookmark at 125, and the buffer takes 125 + kMaxKeySize bytes. The record number may
// therefore lie at an unaligned address.
void TVellumDataSet::ComputePositions() {
  recordInfoPosition_ = recordSize_ + CalcFieldsSize();
  bookmarkPosition_ = recordInfoPosition_ + kRecordInfoSize;
  bufferSize_ = bookmarkPosition_ + kMaxKeySize;
}

void TVellumDataSet::AllocateWorkBuffers() {
  // Buffers of an earlier open are released first, as their size may differ. If any allocation or
  // blanking fails, everything obtained so far is released again before the exception goes on.
  FreeWorkBuffers();
  try {
    oldRecord_ = AllocRecordBuffer();
    for (std::uint8_t*& key : keyBuffers_) {
      key = static_cast<std::uint8_t*>(EngineAlloc(kKeyHeaderSize + recordSize_));
      // Each key buffer starts with its modified flag clear, so CancelKeyRange finds no applied
      // range until ApplyKeyRange has set one.
      ClearKeyBuffer(key);
    }
  } catch (...) {
    FreeWorkBuffers();
    throw;
  }
  // Room for two keys of kMaxKeySize bytes, the low and the high bound that ApplyKeyRange builds.
  rangeKeys_.assign(2 * static_cast<std::size_t>(kMaxKeySize), 0);
}

void TVellumDataSet::FreeWorkBuffers() {
  if (oldRecord_) FreeRecordBuffer(oldRecord_);
  for (std::uint8_t*& key : keyBuffers_)
    if (key) EngineFree(key);
  keyBuffer_ = nullptr;
}

// Zeroing the header clears the modified flag and the field count. The image behind it is blanked
// by the cursor, not by zeroing, so this needs an open cursor.
void TVellumDataSet::ClearKeyBuffer(std::uint8_t* key) {
  std::memset(key, 0, kKeyHeaderSize);
  cursor_->BlankRecord(key + kKeyHeaderSize);
}

// ---- Record buffers -----------------------------------------------------------------

TRecordBuffer TVellumDataSet::AllocRecordBuffer() { return static_cast<TRecordBuffer>(EngineAlloc(bufferSize_)); }

void TVellumDataSet::FreeRecordBuffer(TRecordBuffer& buffer) { EngineFree(buffer); }

std::int32_t TVellumDataSet::RecordNumberOf(TRecordBuffer buffer) const {
  std::int32_t number;
  // Copied bytewise because the position follows the record and calculated field sizes and need
  // not be a multiple of 4.
  std::memcpy(&number, buffer + recordInfoPosition_, sizeof number);
  return number;
}

void TVellumDataSet::SetRecordInfo(TRecordBuffer buffer, std::int32_t recordNumber, std::uint8_t flag) const {
  std::memcpy(buffer + recordInfoPosition_, &recordNumber, sizeof recordNumber);
  buffer[recordInfoPosition_ + 4] = static_cast<char>(flag);
}

void TVellumDataSet::InternalInitRecord(TRecordBuffer buffer) {
  cursor_->InitRecord(reinterpret_cast<std::uint8_t*>(buffer));
}

void TVellumDataSet::InitRecord(TRecordBuffer buffer) {
  TDataSet::InitRecord(buffer);
  // A new record has no number yet, so RecNo gives -1 for it, and the bfInserted flag makes
  // GetCurrentRecord refuse it until it is read back through GetRecord.
  SetRecordInfo(buffer, -1, bfInserted);
}

void TVellumDataSet::ClearCalcFields(TRecordBuffer buffer) {
  std::memset(buffer + recordSize_, 0, static_cast<std::size_t>(CalcFieldsSize()));
}

void TVellumDataSet::CheckCursorCode(std::int32_t code) {
  if (code != 0) CheckEngineError(code);
}

TGetResult TVellumDataSet::GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck) {
  auto* image = reinterpret_cast<std::uint8_t*>(buffer);
  TEngineErrorCode code = 0;
  switch (mode) {
    case gmCurrent: code = cursor_->GetCurrentRecord(image, false); break;
    case gmNext: code = cursor_->GetNextRecord(image); break;
    case gmPrior: code = cursor_->GetPriorRecord(image); break;
  }
  // Running off either end is a normal result for the caller, not an error, so these two codes are
  // taken out before doCheck can raise anything.
  if (code == kErrBOF) return grBOF;
  if (code == kErrEOF) return grEOF;
  if (code != 0) {
    if (doCheck) CheckCursorCode(code);
    return grError;
  }
  // Number, calculated fields and bookmark are filled only after a successful read, and they
  // describe the record the cursor stands on now. On the failure paths above, these parts of the
  // buffer keep their former contents.
  SetRecordInfo(buffer, cursor_->GetRecordNumber(), bfCurrent);
  GetCalcFields(buffer);
  cursor_->GetBookmark(reinterpret_cast<std::uint8_t*>(buffer + bookmarkPosition_));
  return grOK;
}

bool TVellumDataSet::GetCurrentRecord(TRecordBuffer buffer) {
  // A record being inserted has no counterpart in the table, so only a buffer flagged bfCurrent is
  // read afresh. UpdateCursorPos then brings the cursor to the active record before the read.
  if (IsEmpty() || GetBookmarkFlag(ActiveBuffer()) != bfCurrent) return false;
  UpdateCursorPos();
  return cursor_->GetCurrentRecord(reinterpret_cast<std::uint8_t*>(buffer), false) == 0;
}

void TVellumDataSet::InternalFirst() { cursor_->First(); }
void TVellumDataSet::InternalLast() { cursor_->Last(); }

int TVellumDataSet::RecordCount() {
  CheckActive();
  return cursor_->GetRecordCount();
}

int TVellumDataSet::RecNo() {
  CheckActive();
  // While calculated fields are being computed, the record in question is in the calculation
  // buffer, which need not be the active one.
  TRecordBuffer buffer = State() == dsCalcFields ? CalcBuffer() : ActiveBuffer();
  if (!buffer) return -1;
  return RecordNumberOf(buffer);
}

void TVellumDataSet::SetRecNo(int recNo) {
  CheckBrowseMode();
  // Moving to the number already shown does nothing, so no scroll events are raised.
  if (recNo == RecNo()) return;
  DoBeforeScroll();
  cursor_->SetRecordNumber(recNo);
  // The cursor stands on the new record: the buffers are filled around it as it is.
  Resync({rmExact, rmCenter});
  DoAfterScroll();
}

// ---- Bookmarks ----------------------------------------------------------------------

TBookmark TVellumDataSet::GetBookmarkData(TRecordBuffer buffer) {
  // Takes only the bookmarkSize_ bytes in use for the current index, not the whole reserved area
  // of kMaxKeySize bytes.
  return TBookmark(buffer + bookmarkPosition_, static_cast<std::size_t>(bookmarkSize_));
}

void TVellumDataSet::SetBookmarkData(TRecordBuffer buffer, const TBookmark& bookmark) {
  // A longer bookmark is cut to the current size, and a shorter one overwrites only its own
  // length, leaving the bytes after it unchanged.
  std::size_t size = std::min(bookmark.size(), static_cast<std::size_t>(bookmarkSize_));
  std::memcpy(buffer + bookmarkPosition_, bookmark.data(), size);
}

TBookmarkFlag TVellumDataSet::GetBookmarkFlag(TRecordBuffer buffer) {
  return static_cast<TBookmarkFlag>(static_cast<std::uint8_t>(buffer[recordInfoPosition_ + 4]));
}

void TVellumDataSet::SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) {
  buffer[recordInfoPosition_ + 4] = static_cast<char>(flag);
}

void TVellumDataSet::InternalGotoBookmark(const TBookmark& bookmark) {
  // The cursor receives a bare pointer without a length, so a bookmark shorter than the current
  // size is rejected before the cursor could read past its end.
  if (bookmark.size() < static_cast<std::size_t>(bookmarkSize_)) DatabaseError(db_messages::kBookmarkNotFound, this);
  cursor_->GotoBookmark(reinterpret_cast<const std::uint8_t*>(bookmark.data()), true, false);
}

void TVellumDataSet::InternalSetToRecord(TRecordBuffer buffer) { InternalGotoBookmark(GetBookmarkData(buffer)); }

int TVellumDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) {
  // Empty bookmarks are settled here and never reach the cursor: two are equal, and one empty
  // bookmark sorts after any other. The cursor's answer is then reduced to its sign, so -7 becomes
  // -1.
  if (a.empty() && b.empty()) return 0;
  if (a.empty()) return 1;
  if (b.empty()) return -1;
  const std::int32_t result = cursor_->CompareBookmarks(reinterpret_cast<const std::uint8_t*>(a.data()),
                                                        reinterpret_cast<const std::uint8_t*>(b.data()));
  return result < 0 ? -1 : result > 0 ? 1 : 0;
}

bool TVellumDataSet::BookmarkValid(const TBookmark& bookmark) {
  if (!cursor_ || bookmark.size() < static_cast<std::size_t>(bookmarkSize_)) return false;
  // The test really moves the cursor, so the base class is told beforehand that the cursor may no
  // longer stand on the active record.
  CursorPosChanged();
  return cursor_->GotoBookmark(reinterpret_cast<const std::uint8_t*>(bookmark.data()), false, false);
}

// ---- Editing ------------------------------------------------------------------------

void TVellumDataSet::InternalEdit() {
  // The active buffer is overwritten with a fresh read, so editing starts from the table's present
  // contents. The second argument is true only here; InternalCancel and InternalDelete release the
  // record lock when the state is dsEdit.
  CheckCursorCode(cursor_->GetCurrentRecord(reinterpret_cast<std::uint8_t*>(ActiveBuffer()), true));
}

void TVellumDataSet::InternalPost() {
  auto* image = reinterpret_cast<std::uint8_t*>(ActiveBuffer());
  // Every state other than dsEdit inserts the record.
  if (State() == dsEdit)
    cursor_->ModifyRecord(image, true, true);
  else
    cursor_->InsertRecord(image, true);
}

void TVellumDataSet::InternalAddRecord(TRecordBuffer buffer, bool) {
  cursor_->InsertRecord(reinterpret_cast<std::uint8_t*>(buffer), true);
}

void TVellumDataSet::InternalDelete() {
  if (State() == dsEdit) cursor_->UnlockRecord(0);
  cursor_->DeleteRecord(reinterpret_cast<const std::uint8_t*>(ActiveBuffer()), true);
}

void TVellumDataSet::InternalCancel() {
  // Only an edit has a lock to release, while the BLOB buffers opened during the change are
  // discarded for an insert too.
  if (State() == dsEdit) cursor_->UnlockRecord(0);
  cursor_->FreeBlobBuffers(true);
}

void TVellumDataSet::InternalRefresh() { cursor_->Refresh(); }

void TVellumDataSet::DoOnNewRecord() {
  if (copyOnAppend_) {
    // The cursor is brought to the active record, whose contents are copied into the new buffer.
    // This happens before the base class call at the end, so values set there replace the copied
    // ones.
    UpdateCursorPos();
    if (TRecordBuffer buffer = ActiveBuffer()) {
      // Beyond the last record (an append to an empty view) there is nothing to copy.
      const TEngineErrorCode code = cursor_->CopyCurrentRecord(reinterpret_cast<std::uint8_t*>(buffer));
      if (code != kErrNoCurrentRecord && code != kErrBOF && code != kErrEOF) CheckCursorCode(code);
    }
  }
  TDataSet::DoOnNewRecord();
}

// ---- Field values -------------------------------------------------------------------

TRecordBuffer TVellumDataSet::StateBuffer() {
  switch (State()) {
    case dsBrowse:
      return IsEmpty() ? nullptr : ActiveBuffer();
    case dsEdit:
    case dsInsert:
    case dsNewValue:
      return ActiveBuffer();
    case dsSetKey:
      return keyBuffer_ ? reinterpret_cast<TRecordBuffer>(keyBuffer_ + kKeyHeaderSize) : nullptr;
    case dsCalcFields:
      return lookupRecord_ ? lookupRecord_ : CalcBuffer();
    case dsFilter:
      return filterRecord_;
    case dsOldValue:
      // The record as the table holds it, not as it is being edited.
      if (IsEmpty()) return nullptr;
      // Each call in this state reads the record again into the one oldRecord_ buffer, so an
      // earlier result is overwritten.
      UpdateCursorPos();
      return cursor_->GetCurrentRecord(reinterpret_cast<std::uint8_t*>(oldRecord_), false) == 0 ? oldRecord_
                                                                                              : nullptr;
    default:
      return nullptr;
  }
}

// Returns false for a null value or when the state has no buffer; a null buffer argument asks only
// whether there is a value. Positive field numbers are read from the record image through the
// cursor, others from the calculated area behind it.
bool TVellumDataSet::GetFieldData(TField* field, void* buffer) {
  TRecordBuffer record = StateBuffer();
  if (!record) return false;
  const int number = field->FieldNo();
  if (number > 0) {
    const auto* image = reinterpret_cast<const std::uint8_t*>(record);
    bool isNull = true;
    const std::int32_t stored =
        number < static_cast<int>(valueSizes_.size()) ? valueSizes_[static_cast<std::size_t>(number)] : 0;
    if (!buffer) {
      cursor_->GetField(static_cast<std::uint16_t>(number), image, isNull, nullptr);
    } else if (field->DataSize() >= stored) {
      cursor_->GetField(static_cast<std::uint16_t>(number), image, isNull, static_cast<std::uint8_t*>(buffer));
    } else {
      // The cursor writes the whole stored value; the field takes what it holds.
      std::uint8_t value[kFieldValueSize + 5];
      cursor_->GetField(static_cast<std::uint16_t>(number), image, isNull, value);
      std::memcpy(buffer, value, static_cast<std::size_t>(std::max(field->DataSize(), 0)));
    }
    return !isNull;
  }
  const TDataSetState state = State();
  // Key buffers end with the record image, and the old-value buffer is refreshed only in its
  // image, so calculated fields are read just in the states whose buffers carry them.
  if (state != dsBrowse && state != dsEdit && state != dsInsert && state != dsCalcFields) return false;
  return ReadCalcField(record + recordSize_, field, buffer);
}

void TVellumDataSet::SetFieldData(TField* field, const void* buffer) {
  const TDataSetState state = State();
  if (state == dsOldValue) DatabaseErrorFmt(db_messages::kFieldReadOnly, {field->DisplayName()}, this);
  if (!IsWriteState(state)) DatabaseError(db_messages::kNotEditing, this);
  // A key buffer has no calculated area, so such fields are refused here. If the index fields are
  // known, the field must be one of them; with a count of 0 any field of the record is accepted.
  if (state == dsSetKey && (field->FieldNo() < 1 || (indexFieldCount_ > 0 && !IsIndexField(field))))
    DatabaseErrorFmt(session_messages::kNotIndexField, {field->DisplayName()}, this);
  TRecordBuffer record = StateBuffer();
  if (!record) DatabaseError(db_messages::kNotEditing, this);
  if (field->FieldNo() < 1) {
    WriteCalcField(record + recordSize_, field, buffer);
  } else {
    // While calculated fields are being computed, only they may be written; the record's own
    // fields are refused.
    if (state == dsCalcFields) DatabaseError(db_messages::kNotEditing, this);
    // Read-only protects the table's data, so search keys and filter records may still be filled.
    if (field->ReadOnly() && state != dsSetKey && state != dsFilter)
      DatabaseErrorFmt(db_messages::kFieldReadOnly, {field->DisplayName()}, this);
    field->Validate(buffer);
    if (field->FieldKind() != fkInternalCalc)
      cursor_->PutField(static_cast<std::uint16_t>(field->FieldNo()), reinterpret_cast<std::uint8_t*>(record), false,
                        static_cast<const std::uint8_t*>(buffer));
  }
  // Writes made while calculating, filtering or in dsNewValue don't notify the data links.
  if (state != dsCalcFields && state != dsFilter && state != dsNewValue)
    DataEvent(deFieldChange, reinterpret_cast<std::intptr_t>(field));
}

// Only BCD is converted here. Values are copied through local variables because the untyped
// buffers carry no promise of alignment.
void TVellumDataSet::DataConvert(TField* field, const void* source, void* dest, bool toNative) {
  if (field->DataType() != ftBCD) {
    TDataSet::DataConvert(field, source, dest, toNative);
    return;
  }
  // The record holds TBCDStorage at the field's size as scale; the field exchanges a
  // currency value.
  if (toNative) {
    Currency value;
    std::memcpy(&value, source, sizeof value);
    TBCDStorage stored = CurrToBCDStorage(static_cast<std::uint8_t>(field->Size()), value);
    std::memcpy(dest, &stored, sizeof stored);
  } else {
    TBCDStorage stored;
    std::memcpy(&stored, source, sizeof stored);
    Currency value = BCDStorageToCurr(stored);
    std::memcpy(dest, &value, sizeof value);
  }
}

bool TVellumDataSet::IsIndexField(const TField* field) const {
  const int number = field->FieldNo();
  if (number <= 0) return false;
  // The second bound keeps the loop inside the 16-entry array.
  for (int i = 0; i < indexFieldCount_ && i < 16; ++i)
    if (indexFieldNumbers_[i] == number) return true;
  return false;
}

TStream* TVellumDataSet::CreateBlobStream(TField* field, TBlobStreamMode mode) {
  // The stream is newly allocated for the caller, and the data set keeps no pointer to it.
  return new TVellumBlobStream(As<TBlobField>(field), mode);
}

void TVellumDataSet::CloseBlob(TField* field) {
  TRecordBuffer buffer = ActiveBuffer();
  if (!cursor_ || !buffer || field->FieldNo() < 1) return;
  // The result is dropped on purpose, so a failure to free the BLOB raises nothing here.
  static_cast<void>(
      cursor_->FreeBlob(static_cast<std::uint16_t>(field->FieldNo()), reinterpret_cast<std::uint8_t*>(buffer), 0, false));
}

// ---- Indexes, key buffers and ranges ------------------------------------------------

void TVellumDataSet::ReadIndexInfo() {
  std::memset(indexFieldNumbers_, 0, sizeof indexFieldNumbers_);
  // A query result has no index to describe. The zero count makes GetIndexField reject every
  // position.
  if (cursor_->IsQueryResult()) {
    indexCaseInsensitive_ = false;
    indexFieldCount_ = 0;
    keySize_ = 0;
    return;
  }
  TEngineIndexDesc desc;
  cursor_->GetIndexDesc(cursor_->IndexNumber(), desc);
  indexCaseInsensitive_ = desc.CaseInsensitive != 0;
  // Indexes with more fields are treated as having 16, the size of the array.
  indexFieldCount_ = std::min<std::int32_t>(desc.FieldCount, 16);
  for (int i = 0; i < 16; ++i) indexFieldNumbers_[i] = desc.FieldNumbers[i];
  keySize_ = desc.KeySize;
}

void TVellumDataSet::SwitchIndex(std::string_view indexName) {
  // The range's keys were built for the old index, so it is cancelled before the switch. The
  // cursor is then set to the active record, so that the switch starts from there.
  CancelKeyRange();
  UpdateCursorPos();
  cursor_->SwitchIndexByName(indexName.substr(0, 255));
  // The old index's details are cleared first, so a failure in the calls below doesn't leave them
  // describing the wrong index.
  keySize_ = 0;
  indexCaseInsensitive_ = false;
  indexFieldCount_ = 0;
  // Every buffer has room for the longest bookmark (an index key), so the buffers
  // keep their layout across a switch; only the bookmark size changes.
  bookmarkSize_ = cursor_->GetBookmarkSize();
  ReadIndexInfo();
}

TField* TVellumDataSet::GetIndexField(int position) {
  if (position < 0 || position >= indexFieldCount_) DatabaseError(db_messages::kFieldIndexError, this);
  const int number = indexFieldNumbers_[position];
  TField* field = FieldByNumber(number);
  // The index may use a column for which no field object exists. The field definitions then supply
  // the name for the message, which stays empty if they lack the column too.
  if (!field) {
    std::string name;
    for (int i = 0; i < FieldDefs().Count(); ++i)
      if (FieldDefs().Items(i)->FieldNo() == number) name = FieldDefs().Items(i)->Name();
    DatabaseErrorFmt(session_messages::kIndexFieldMissing, {name}, this);
  }
  return field;
}

void TVellumDataSet::SetIndexField(int position, const TVariant& value) { GetIndexField(position)->SetAsVariant(value); }

// Prepares a range of all records whose leading index fields equal the given values. The values
// are matched by position: the first field's value goes into the first index field, and so on.
// Nothing reaches the cursor until ApplyKeyRange is called.
void TVellumDataSet::SetKeyFields(const TList<TField*>& fields) {
  const TDataSetState previous = SetTempState(dsSetKey);
  try {
    // In dsSetKey, StateBuffer leads to keyBuffer_, so the assignments below fill the start key
    // and not a record.
    keyBuffer_ = keyBuffers_[kRangeStart];
    ClearKeyBuffer(keyBuffer_);
    keyBuffer_[0] = 1;
    for (int i = 0; i < fields.Count(); ++i) GetIndexField(i)->SetAsVariant(fields.Items(i)->AsVariant());
    const std::int32_t count = fields.Count();
    // Byte 0 of the header is the modified flag and bytes 4 to 7 hold the number of fields that
    // count. For two fields out of a three-field index, the count is 2 and the third stays blank.
    std::memcpy(keyBuffer_ + 4, &count, sizeof count);
  } catch (...) {
    RestoreState(previous);
    throw;
  }
  RestoreState(previous);
  // Equal start and end keys limit the range to the matching records. The copy includes the
  // header, so flag and count agree as well.
  std::memcpy(keyBuffers_[kRangeEnd], keyBuffers_[kRangeStart], static_cast<std::size_t>(kKeyHeaderSize + recordSize_));
}

bool TVellumDataSet::ApplyKeyRange() {
  const std::size_t size = static_cast<std::size_t>(kKeyHeaderSize + recordSize_);
  // Header and image are compared for both ends; if nothing has changed, the cursor is left alone
  // and false tells the caller so.
  if (std::memcmp(keyBuffers_[kRangeStart], keyBuffers_[kAppliedStart], size) == 0 &&
      std::memcmp(keyBuffers_[kRangeEnd], keyBuffers_[kAppliedEnd], size) == 0)
    return false;
  std::uint8_t* low = nullptr;
  std::uint8_t* high = nullptr;
  std::int32_t lowCount = 0, highCount = 0;
  // An end whose flag is clear stays nullptr with a count of 0, so one bound can be given without
  // the other.
  if (KeyModified(keyBuffers_[kRangeStart])) {
    low = rangeKeys_.data();
    cursor_->BuildKey(keyBuffers_[kRangeStart] + kKeyHeaderSize, low);
    std::memcpy(&lowCount, keyBuffers_[kRangeStart] + 4, sizeof lowCount);
  }
  if (KeyModified(keyBuffers_[kRangeEnd])) {
    high = rangeKeys_.data() + std::max<std::int32_t>(keySize_, kMaxKeySize);
    cursor_->BuildKey(keyBuffers_[kRangeEnd] + kKeyHeaderSize, high);
    std::memcpy(&highCount, keyBuffers_[kRangeEnd] + 4, sizeof highCount);
  }
  cursor_->SetRange(low, lowCount, high, highCount, true);
  // Remembered only after SetRange has returned. If it throws, the applied keys still differ from
  // the wanted ones and the next call tries again.
  std::memcpy(keyBuffers_[kAppliedStart], keyBuffers_[kRangeStart], size);
  std::memcpy(keyBuffers_[kAppliedEnd], keyBuffers_[kRangeEnd], size);
  DropLookupCursor();
  return true;
}

bool TVellumDataSet::CancelKeyRange() {
  // Looks only at the applied pair, and KeyModified takes a null pointer as unmodified, so the
  // call is harmless before the buffers exist.
  if (!KeyModified(keyBuffers_[kAppliedStart]) && !KeyModified(keyBuffers_[kAppliedEnd])) return false;
  cursor_->CancelRange();
  // The wanted start and end keys are kept. If they are still set, they now differ from the
  // cleared pair, and the next ApplyKeyRange sets the range again.
  ClearKeyBuffer(keyBuffers_[kAppliedStart]);
  ClearKeyBuffer(keyBuffers_[kAppliedEnd]);
  DropLookupCursor();
  return true;
}

bool TVellumDataSet::IndexMatchesFields(const TList<TField*>& fields, bool caseInsensitive) const {
  // The fields must be the index's leading ones in the same order: an index on fields 3, 5, 7
  // matches 3, 5 but not 5, 3. An empty list matches whenever the case setting agrees.
  if (indexCaseInsensitive_ != caseInsensitive || indexFieldCount_ < fields.Count()) return false;
  for (int i = 0; i < fields.Count(); ++i)
    if (fields.Items(i)->FieldNo() != indexFieldNumbers_[i]) return false;
  return true;
}

}  // namespace vellum
