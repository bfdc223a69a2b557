/*
 * Stores the rows as fixed-layout byte images and serves them to TDataSet through its
 * record-buffer hooks. A read moves cursor_ to a row that passes the filter, copies its image into
 * a buffer and adds the row id as bookmark; field access then picks the buffer that fits the
 * current state. Posting copies the buffer back into a row, found again by id. BLOB text lives
 * outside the images in blobs_, under handles that are dropped once no row holds them.
 * InternalOpen must run before buffers are allocated, because it computes the offsets and
 * recordSize_ they depend on.
 */
#include "classlib/data/memory_data_set.h"

#include <algorithm>
#include <cstring>

#include "classlib/core/stream.h"
#include "classlib/core/string_utils.h"
#include "classlib/data/blob_fields.h"
#include "classlib/data/field.h"

namespace classlib::testing {
namespace {

// Gives the bytes a value takes in the record image, not counting the null byte in front of it. A
// string of size 10 takes 11 bytes, and a BLOB takes the 4 bytes of its handle whatever its
// declared size. A type not listed takes 0, which leaves its slot with the null byte alone.
int ColumnDataSize(TFieldType type, int size) {
  switch (type) {
    case ftString: case ftFixedChar: return size + 1;
    case ftSmallint: case ftWord: case ftBoolean: return 2;
    case ftInteger: case ftAutoInc: case ftDate: case ftTime: return 4;
    case ftFloat: case ftCurrency: case ftBCD: case ftDateTime: return 8;
    case ftBytes: return size;
    case ftVarBytes: return size + 2;
    default: return IsBlobType(type) ? 4 : 0;
  }
}

// The bookmark is the raw 32-bit row id, so this must stay equal to the size of TRow::Id.
constexpr int kBookmarkSize = 4;

}  // namespace

// A stream over one BLOB of the store. Writing goes to a copy of the record's BLOB
// that the record buffer then refers to, so that cancelling leaves the row alone.
class TMemoryBlobStream : public TStream {
 public:
  TMemoryBlobStream(TMemoryDataSet& dataSet, TBlobField& field, TRecordBuffer buffer, TBlobStreamMode mode)
      : dataSet_(dataSet), field_(field), buffer_(buffer) {
    // handle_ stays 0 here, which makes Read and Write return 0 and Size give 0. written_ then
    // stays false too, so the destructor does not touch the null buffer.
    if (!buffer) return;  // no record: nothing to read, writes go nowhere
    const auto& column = dataSet.ColumnOf(&field);
    handle_ = dataSet.BlobHandle(buffer, column);
    if (mode == bmRead) return;
    // The first writing stream of an edit makes the copy. A later one finds the field modified and
    // goes on with the handle already in the buffer. If the row holds handle 3 and nextBlob_ is 8,
    // the buffer gets 8 while the row keeps 3 until the post.
    if (!field.Modified()) {
      std::int32_t copy = dataSet.nextBlob_++;
      dataSet.blobs_[copy] = handle_ ? dataSet.blobs_[handle_] : std::string();
      handle_ = copy;
      std::memcpy(buffer + column.Offset + 1, &handle_, sizeof handle_);
    }
    // Opening for bmWrite counts as a change by itself, so a stream closed without a single Write
    // leaves the field null.
    if (mode == bmWrite) {
      Blob().clear();
      written_ = true;
    }
  }

  // The change takes effect when the stream is destroyed: the null byte is set from the final
  // length, so zero bytes mean null, and then the field is marked modified and the change
  // announced. Until then the buffer keeps its earlier null byte.
  ~TMemoryBlobStream() override {
    if (!written_) return;
    const auto& column = dataSet_.ColumnOf(&field_);
    buffer_[column.Offset] = Blob().empty() ? 0 : 1;
    field_.SetModified(true);
    dataSet_.DataEvent(deFieldChange, reinterpret_cast<std::intptr_t>(&field_));
  }

  std::int64_t Read(void* buffer, std::int64_t count) override {
    // The handle is tested before Blob() is called, because the map's operator[] would add an
    // entry for handle 0 and so change BlobStoreCount().
    if (!handle_ || count <= 0 || position_ >= static_cast<std::int64_t>(Blob().size())) return 0;
    std::int64_t available = static_cast<std::int64_t>(Blob().size()) - position_;
    count = std::min(count, available);
    std::memcpy(buffer, Blob().data() + position_, static_cast<std::size_t>(count));
    position_ += count;
    return count;
  }

  std::int64_t Write(const void* buffer, std::int64_t count) override {
    if (count <= 0 || !handle_) return 0;
    std::string& blob = Blob();
    // Writing past the end fills the gap with zero bytes. With 4 bytes stored and the position at
    // 10, writing 3 bytes makes the BLOB 13 long, bytes 4 to 9 being zero.
    if (blob.size() < static_cast<std::size_t>(position_ + count)) blob.resize(static_cast<std::size_t>(position_ + count));
    std::memcpy(blob.data() + position_, buffer, static_cast<std::size_t>(count));
    position_ += count;
    written_ = true;
    return count;
  }

  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override {
    position_ = SeekTarget(offset, origin, position_, Size());
    return position_;
  }

  std::int64_t Size() override { return handle_ ? static_cast<std::int64_t>(Blob().size()) : 0; }

 private:
  // Looked up again on each use rather than kept as a reference, so the stream depends on the
  // handle alone.
  std::string& Blob() { return dataSet_.blobs_[handle_]; }

  TMemoryDataSet& dataSet_;
  TBlobField& field_;
  TRecordBuffer buffer_;
  // 0 means that there is no BLOB; real handles start at 1.
  std::int32_t handle_ = 0;
  std::int64_t position_ = 0;
  bool written_ = false;
};

TMemoryDataSet::TMemoryDataSet(TComponent* owner) : TDataSet(owner) { bookmarkSize_ = kBookmarkSize; }

TMemoryDataSet::~TMemoryDataSet() = default;

// The images are laid out from columns_, so a new column is refused once rows exist, even while
// the data set is closed. Clearing the updated mark tells the field definitions that they no
// longer match the columns.
void TMemoryDataSet::DefineField(const std::string& name, TFieldType type, int size, bool required) {
  CheckInactive();
  if (!rows_.empty()) throw EDatabaseError("Fields can only be defined before the first row");
  columns_.push_back(TColumn{name, type, size, required});
  FieldDefs().SetUpdated(false);
}

void TMemoryDataSet::LoadRows(const std::vector<std::vector<TVariant>>& rows) {
  if (!Active()) Open();
  // Each path out must pair this with EnableControls, hence the catch block. First runs while the
  // controls are still disabled, so they do not follow the rows being appended.
  DisableControls();
  try {
    for (const auto& row : rows) AppendRecord(row);
    First();
  } catch (...) {
    EnableControls();
    throw;
  }
  EnableControls();
}

void TMemoryDataSet::InternalInitFieldDefs() {
  // The update is closed on failure as well, so a rejected definition does not leave the list in
  // its updating state.
  FieldDefs().BeginInternalUpdate();
  try {
    FieldDefs().Clear();
    for (const TColumn& column : columns_)
      FieldDefs().Add(column.Name, column.Type, IsBlobType(column.Type) ? 0 : column.Size, column.Required);
  } catch (...) {
    FieldDefs().EndInternalUpdate();
    throw;
  }
  FieldDefs().EndInternalUpdate();
}

// The order matters: definitions come first, then the fields made from them, then the binding,
// then the offsets. Allocating oldBuffer_ comes after these because its size uses recordSize_ and
// CalcFieldsSize().
void TMemoryDataSet::InternalOpen() {
  InternalInitFieldDefs();
  FieldDefs().SetUpdated(true);
  if (DefaultFields()) CreateFields();
  BindFields(true);
  recordSize_ = 0;
  for (TColumn& column : columns_) {
    // Slots follow each other without padding. An integer followed by a string of size 10 gives
    // offsets 0 and 5 and a record size of 17: 1 + 4 for the first and 1 + 11 for the second.
    column.Offset = recordSize_;
    column.DataSize = ColumnDataSize(column.Type, column.Size);
    recordSize_ += 1 + column.DataSize;
  }
  // Rows written under another layout cannot be read under this one.
  for (TRow& row : rows_) row.Image.resize(static_cast<std::size_t>(recordSize_), '\0');
  oldBuffer_ = AllocRecordBuffer();
  filterBuffer_ = nullptr;
  // -1 is the position before the first row and RowCount() the one after the last.
  cursor_ = -1;
  open_ = true;
}

void TMemoryDataSet::InternalClose() {
  if (oldBuffer_) FreeRecordBuffer(oldBuffer_);
  BindFields(false);
  if (DefaultFields()) DestroyFields();
  open_ = false;
}

// The parts lie in this order: image, calculated fields, TRecordInfo, bookmark. The methods that
// read or write a part compute its address from the same sum, so a change of order has to be made
// in all of them. The buffer starts zeroed, which makes its data fields null.
TRecordBuffer TMemoryDataSet::AllocRecordBuffer() {
  std::size_t size = static_cast<std::size_t>(recordSize_ + CalcFieldsSize()) + sizeof(TRecordInfo) + kBookmarkSize;
  return new char[size]();
}

void TMemoryDataSet::FreeRecordBuffer(TRecordBuffer& buffer) {
  delete[] buffer;
  buffer = nullptr;
}

// Copied with memcpy because the image can have an odd length, which leaves this part unaligned.
TMemoryDataSet::TRecordInfo TMemoryDataSet::InfoOf(TRecordBuffer buffer) const {
  TRecordInfo info;
  std::memcpy(&info, buffer + recordSize_ + CalcFieldsSize(), sizeof info);
  return info;
}

void TMemoryDataSet::SetInfo(TRecordBuffer buffer, const TRecordInfo& info) const {
  std::memcpy(buffer + recordSize_ + CalcFieldsSize(), &info, sizeof info);
}

// Zero null bytes make each data field null. Row id -1 matches no stored row, since ids start at
// 1, so a new record has no old value to look up.
void TMemoryDataSet::InternalInitRecord(TRecordBuffer buffer) {
  std::memset(buffer, 0, static_cast<std::size_t>(recordSize_));
  SetInfo(buffer, TRecordInfo{-1, bfInserted});
}

void TMemoryDataSet::ClearCalcFields(TRecordBuffer buffer) {
  std::memset(buffer + recordSize_, 0, static_cast<std::size_t>(CalcFieldsSize()));
}

TBookmark TMemoryDataSet::GetBookmarkData(TRecordBuffer buffer) {
  return TBookmark(buffer + recordSize_ + CalcFieldsSize() + sizeof(TRecordInfo), kBookmarkSize);
}

void TMemoryDataSet::SetBookmarkData(TRecordBuffer buffer, const TBookmark& bookmark) {
  // A bookmark of another size is ignored and the buffer keeps the one it has.
  if (bookmark.size() != kBookmarkSize) return;
  std::memcpy(buffer + recordSize_ + CalcFieldsSize() + sizeof(TRecordInfo), bookmark.data(), kBookmarkSize);
}

TBookmarkFlag TMemoryDataSet::GetBookmarkFlag(TRecordBuffer buffer) { return InfoOf(buffer).Flag; }
void TMemoryDataSet::SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) {
  TRecordInfo info = InfoOf(buffer);
  info.Flag = flag;
  SetInfo(buffer, info);
}

// Rows are found by id because their index shifts with inserts and deletes. The scan is linear,
// and -1 means that the row is gone or was never stored.
int TMemoryDataSet::RowIndex(std::int32_t id) const {
  for (int i = 0; i < RowCount(); ++i)
    if (rows_[static_cast<std::size_t>(i)].Id == id) return i;
  return -1;
}

bool TMemoryDataSet::RowVisible(int index, bool forceFilter) {
  // Without a handler each row is visible, even with Filtered on. forceFilter applies the handler
  // while Filtered is off.
  if (!(Filtered() || forceFilter) || !OnFilterRecord()) return true;
  // The handler reads the row through the fields, in the filter state.
  TRecordBuffer buffer = AllocRecordBuffer();
  bool accept = true;
  // The state and filterBuffer_ change together, because StateBuffer returns filterBuffer_ in
  // dsFilter. The previous pair is saved, so a call made while another row is being read puts that
  // row back on both the normal and the throwing path.
  TDataSetState previous = SetTempState(dsFilter);
  TRecordBuffer previousFilter = filterBuffer_;
  try {
    FillBuffer(buffer, index);
    filterBuffer_ = buffer;
    OnFilterRecord()(this, accept);
  } catch (...) {
    filterBuffer_ = previousFilter;
    RestoreState(previous);
    FreeRecordBuffer(buffer);
    throw;
  }
  filterBuffer_ = previousFilter;
  RestoreState(previous);
  FreeRecordBuffer(buffer);
  return accept;
}

void TMemoryDataSet::FillBuffer(TRecordBuffer buffer, int index) {
  const TRow& row = rows_[static_cast<std::size_t>(index)];
  std::memcpy(buffer, row.Image.data(), static_cast<std::size_t>(recordSize_));
  SetInfo(buffer, TRecordInfo{row.Id, bfCurrent});
  // The id is written a second time as the bookmark, so GetBookmarkData gives a value that
  // InternalGotoBookmark can find.
  std::memcpy(buffer + recordSize_ + CalcFieldsSize() + sizeof(TRecordInfo), &row.Id, kBookmarkSize);
}

// Moves cursor_ as a side effect, also when no row is found: it then rests at RowCount() or -1,
// from where a move the other way finds the nearest visible row. With IDs 1 to 9 and only even
// ones accepted, gmNext from -1 skips index 0 and stops at index 1, which is ID 2.
TGetResult TMemoryDataSet::GetRecord(TRecordBuffer buffer, TGetMode mode, bool) {
  bool filter = forceFilter_;
  int count = RowCount();
  switch (mode) {
    case gmCurrent:
      if (cursor_ < 0) return grBOF;
      if (cursor_ >= count || !RowVisible(cursor_, filter)) return grEOF;
      break;
    case gmNext: {
      int i = std::max(cursor_ + 1, 0);
      while (i < count && !RowVisible(i, filter)) ++i;
      cursor_ = std::min(i, count);
      if (i >= count) return grEOF;
      break;
    }
    case gmPrior: {
      // The lower of the two bounds brings a cursor that stands after the last row back to the
      // last index: with 9 rows and cursor_ at 9 the scan starts at 8.
      int i = std::min(cursor_ - 1, count - 1);
      while (i >= 0 && !RowVisible(i, filter)) --i;
      cursor_ = std::max(i, -1);
      if (i < 0) return grBOF;
      break;
    }
  }
  FillBuffer(buffer, cursor_);
  GetCalcFields(buffer);
  return grOK;
}

void TMemoryDataSet::InternalGotoBookmark(const TBookmark& bookmark) {
  // A bookmark of the wrong size leaves id at 0, which no row has, so it ends in the same error as
  // a deleted row.
  std::int32_t id = 0;
  if (bookmark.size() == kBookmarkSize) std::memcpy(&id, bookmark.data(), kBookmarkSize);
  int index = RowIndex(id);
  if (index < 0) DatabaseError(db_messages::kBookmarkNotFound, this);
  cursor_ = index;
}

void TMemoryDataSet::InternalSetToRecord(TRecordBuffer buffer) { InternalGotoBookmark(GetBookmarkData(buffer)); }

bool TMemoryDataSet::BookmarkValid(const TBookmark& bookmark) {
  if (!open_ || bookmark.size() != kBookmarkSize) return false;
  std::int32_t id;
  std::memcpy(&id, bookmark.data(), kBookmarkSize);
  CursorPosChanged();
  return RowIndex(id) >= 0;
}

// Orders by the present position of the rows and not by id: a row with id 10 inserted at the front
// sorts before id 1. An empty bookmark sorts after the others, and one whose row is gone has index
// -1 and sorts before existing rows.
int TMemoryDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) {
  if (a.empty() && b.empty()) return 0;
  if (a.empty()) return 1;
  if (b.empty()) return -1;
  std::int32_t ida = 0, idb = 0;
  std::memcpy(&ida, a.data(), std::min<std::size_t>(a.size(), kBookmarkSize));
  std::memcpy(&idb, b.data(), std::min<std::size_t>(b.size(), kBookmarkSize));
  int ia = RowIndex(ida), ib = RowIndex(idb);
  return ia < ib ? -1 : ia > ib ? 1 : 0;
}

std::int32_t TMemoryDataSet::BlobHandle(TRecordBuffer buffer, const TColumn& column) const {
  std::int32_t handle = 0;
  std::memcpy(&handle, buffer + column.Offset + 1, sizeof handle);
  return handle;
}

// Erases the BLOB unless a stored row still holds its handle. Edit buffers are not searched, so
// callers must first take the handle out of the row that gave it up.
void TMemoryDataSet::ForgetUnusedBlob(std::int32_t handle) {
  if (handle == 0) return;
  for (const TRow& row : rows_)
    for (const TColumn& column : columns_)
      if (IsBlobType(column.Type) && BlobHandle(const_cast<char*>(row.Image.data()), column) == handle) return;
  blobs_.erase(handle);
}

void TMemoryDataSet::StoreRow(TRecordBuffer buffer, int index, bool replace) {
  std::string image(buffer, static_cast<std::size_t>(recordSize_));
  if (replace) {
    std::string old = std::move(rows_[static_cast<std::size_t>(index)].Image);
    // The new image goes in before the old handles are checked; otherwise the row itself would
    // still hold them and nothing would be erased. A handle that did not change is skipped.
    rows_[static_cast<std::size_t>(index)].Image = image;
    for (const TColumn& column : columns_)
      if (IsBlobType(column.Type)) {
        std::int32_t before = BlobHandle(old.data(), column);
        if (before != BlobHandle(buffer, column)) ForgetUnusedBlob(before);
      }
  } else {
    // Ids grow by one for each new row and are not reused after a delete, so an old bookmark
    // cannot land on a newer row.
    rows_.insert(rows_.begin() + index, TRow{nextRowId_++, image});
  }
  cursor_ = index;
}

void TMemoryDataSet::InternalPost() {
  TRecordBuffer buffer = ActiveBuffer();
  if (State() == dsEdit) {
    // The row is looked up by the id in the buffer because cursor_ may stand elsewhere after reads
    // made during the edit.
    int index = RowIndex(InfoOf(buffer).RowId);
    if (index < 0) DatabaseError(db_messages::kBookmarkNotFound, this);
    StoreRow(buffer, index, true);
    return;
  }
  // The cursor is where the new record goes: before the record it was inserted at.
  StoreRow(buffer, std::clamp(cursor_, 0, RowCount()), false);
}

void TMemoryDataSet::InternalAddRecord(TRecordBuffer buffer, bool append) {
  StoreRow(buffer, append ? RowCount() : std::clamp(cursor_, 0, RowCount()), false);
}

void TMemoryDataSet::InternalDelete() {
  if (cursor_ < 0 || cursor_ >= RowCount()) DatabaseError(db_messages::kRecordNotFound, this);
  // The row is taken out before its BLOBs are checked, so that it does not count as a user of
  // them. cursor_ keeps its value and so stands on the row that followed, or on RowCount() if the
  // last one was deleted.
  TRow row = std::move(rows_[static_cast<std::size_t>(cursor_)]);
  rows_.erase(rows_.begin() + cursor_);
  for (const TColumn& column : columns_)
    if (IsBlobType(column.Type)) ForgetUnusedBlob(BlobHandle(row.Image.data(), column));
}

// Field reads and writes both go through this choice. An empty data set in dsBrowse gives null,
// which GetFieldData reports as a null value.
TRecordBuffer TMemoryDataSet::StateBuffer() {
  switch (State()) {
    case dsBrowse:
      return IsEmpty() ? nullptr : ActiveBuffer();
    case dsEdit:
    case dsInsert:
    case dsNewValue:
      return ActiveBuffer();
    case dsCalcFields:
    case dsInternalCalc:
      return CalcBuffer();
    case dsFilter:
      return filterBuffer_;
    case dsOldValue:
    case dsCurValue: {
      // The row as stored, not as edited.
      int index = IsEmpty() ? -1 : RowIndex(InfoOf(ActiveBuffer()).RowId);
      if (index < 0) return nullptr;
      // oldBuffer_ is shared and filled again on each call, so the result holds until the next old
      // or current value is read.
      FillBuffer(oldBuffer_, index);
      return oldBuffer_;
    }
    default:
      return nullptr;
  }
}

const TMemoryDataSet::TColumn& TMemoryDataSet::ColumnOf(const TField* field) const {
  // Field numbers start at 1: field 3 uses columns_[2]. A field without a column, such as one
  // numbered 0, raises the error.
  int index = field->FieldNo() - 1;
  if (index < 0 || index >= static_cast<int>(columns_.size()))
    DatabaseErrorFmt(db_messages::kFieldNotFound, {field->DisplayName()}, this);
  return columns_[static_cast<std::size_t>(index)];
}

bool TMemoryDataSet::GetFieldData(TField* field, void* buffer) {
  TRecordBuffer record = StateBuffer();
  if (!record) return false;
  if (field->FieldNo() > 0) {
    const TColumn& column = ColumnOf(field);
    const char* slot = record + column.Offset;
    // The null byte decides before anything is copied, and a null buffer pointer just asks whether
    // there is a value.
    if (slot[0] == 0) return false;
    // Never more than the slot holds, whatever the field says of its size.
    if (buffer) std::memcpy(buffer, slot + 1, static_cast<std::size_t>(std::min(field->DataSize(), column.DataSize)));
    return true;
  }
  TDataSetState state = State();
  if (state != dsBrowse && state != dsEdit && state != dsInsert && state != dsCalcFields && state != dsFilter)
    return false;
  // Fields without a column live in the area behind the image, which starts at recordSize_.
  return ReadCalcField(record + recordSize_, field, buffer);
}

void TMemoryDataSet::SetFieldData(TField* field, const void* buffer) {
  TDataSetState state = State();
  if (!IsWriteState(state)) DatabaseError(db_messages::kNotEditing, this);
  TRecordBuffer record = StateBuffer();
  if (!record) DatabaseError(db_messages::kNotEditing, this);
  if (field->FieldNo() < 1) {
    WriteCalcField(record + recordSize_, field, buffer);
  } else {
    // While calculated fields are being computed, only fields without a column can be written;
    // stored columns are refused.
    if (state == dsCalcFields) DatabaseError(db_messages::kNotEditing, this);
    if (field->ReadOnly() && state != dsSetKey && state != dsFilter)
      DatabaseErrorFmt(db_messages::kFieldReadOnly, {field->DisplayName()}, this);
    // Validation comes before the slot is touched, so a value refused by an exception leaves the
    // old one in place.
    field->Validate(buffer);
    const TColumn& column = ColumnOf(field);
    char* slot = record + column.Offset;
    // Clearing the whole slot removes the rest of a longer earlier value. A null buffer then
    // leaves the null byte at 0.
    std::memset(slot + 1, 0, static_cast<std::size_t>(column.DataSize));
    slot[0] = buffer ? 1 : 0;
    if (buffer) std::memcpy(slot + 1, buffer, static_cast<std::size_t>(std::min(field->DataSize(), column.DataSize)));
  }
  // Writes to calculated fields, in the filter state or to a new value are made without a change
  // event.
  if (state != dsCalcFields && state != dsFilter && state != dsNewValue)
    DataEvent(deFieldChange, reinterpret_cast<std::intptr_t>(field));
}

TStream* TMemoryDataSet::CreateBlobStream(TField* field, TBlobStreamMode mode) {
  auto* blob = As<TBlobField>(field);
  TRecordBuffer record = StateBuffer();
  if (mode != bmRead) {
    if (field->ReadOnly()) DatabaseErrorFmt(db_messages::kFieldReadOnly, {field->DisplayName()}, this);
    if (!IsEditState(State())) DatabaseError(db_messages::kNotEditing, this);
  }
  // The caller gets a heap object and must delete it; for a writing stream that is also what
  // completes the change.
  return new TMemoryBlobStream(*this, *blob, record, mode);
}

void TMemoryDataSet::CloseBlob(TField* field) {
  if (IsEmpty() && State() != dsInsert) return;
  // After an edit is cancelled the buffer can still hold the handle of the copy, which no row
  // refers to, so the copy is erased. A handle that a row holds stays.
  ForgetUnusedBlob(BlobHandle(ActiveBuffer(), ColumnOf(field)));
}

int TMemoryDataSet::RecordCount() {
  CheckActive();
  int count = 0;
  for (int i = 0; i < RowCount(); ++i)
    if (RowVisible(i)) ++count;
  return count;
}

// Counts visible rows up to and including the current one, starting at 1. With only even IDs
// accepted, ID 6 at index 5 is record 3. An inserted record that is not yet posted gives -1.
int TMemoryDataSet::RecNo() {
  CheckActive();
  TRecordBuffer buffer = State() == dsCalcFields ? CalcBuffer() : ActiveBuffer();
  if (!buffer || IsEmpty() || InfoOf(buffer).Flag != bfCurrent) return -1;
  int index = RowIndex(InfoOf(buffer).RowId);
  int number = 0;
  for (int i = 0; i <= index; ++i)
    if (RowVisible(i)) ++number;
  return number;
}

void TMemoryDataSet::SetRecNo(int recNo) {
  CheckBrowseMode();
  if (recNo == RecNo()) return;
  int number = 0;
  for (int i = 0; i < RowCount(); ++i) {
    // Hidden rows are skipped before number is raised, so the count agrees with RecNo. A number
    // beyond the visible rows changes nothing and fires no scroll events.
    if (!RowVisible(i) || ++number != recNo) continue;
    DoBeforeScroll();
    cursor_ = i;
    Resync({rmCenter});
    DoAfterScroll();
    return;
  }
}

template <class F>
auto TMemoryDataSet::ReadRow(int index, F&& read) {
  TRecordBuffer buffer = AllocRecordBuffer();
  TDataSetState previous = SetTempState(dsFilter);
  TRecordBuffer previousFilter = filterBuffer_;
  filterBuffer_ = buffer;
  // The destructor restores the state and frees the buffer after the result of read has been
  // built, and also when read throws. The result must therefore not point into the buffer.
  struct TRestore {
    TMemoryDataSet* self;
    TDataSetState state;
    TRecordBuffer filter, buffer;
    ~TRestore() {
      self->filterBuffer_ = filter;
      self->RestoreState(state);
      self->FreeRecordBuffer(buffer);
    }
  } restore{this, previous, previousFilter, buffer};
  FillBuffer(buffer, index);
  return read();
}

bool TMemoryDataSet::RowMatches(int index, const TList<TField*>& keys, const TVariant& values,
                                TLocateOptions options) {
  return ReadRow(index, [&] {
    for (int k = 0; k < keys.Count(); ++k) {
      // A single key takes the plain value; several keys take the array element at the same place,
      // so "ID;City" with 3 and "City3" compares ID with 3.
      const TVariant& wanted = keys.Count() == 1 && !values.IsArray() ? values : values[k];
      TField* field = keys.Items(k);
      // A null or empty wanted value matches null fields alone.
      if (wanted.IsClear()) {
        if (!field->IsNull()) return false;
        continue;
      }
      if (field->IsNull()) return false;
      if (field->DataType() == ftString || field->DataType() == ftMemo) {
        std::string have = field->AsString(), want = wanted.AsString();
        // Cuts the field's text to the wanted length, so "Na" finds "Name7".
        if (options.Contains(loPartialKey)) have = have.substr(0, want.size());
        bool same = options.Contains(loCaseInsensitive) ? AnsiSameText(have, want) : have == want;
        if (!same) return false;
      } else if (field->AsVariant().AsString() != wanted.AsString()) {
        return false;
      }
    }
    return true;
  });
}

// Gives the first match among the visible rows, or -1, without moving cursor_. A row that the
// filter rejects is not found even if its key matches.
int TMemoryDataSet::FindRow(std::string_view keyFields, const TVariant& keyValues, TLocateOptions options) {
  CheckBrowseMode();
  TList<TField*> keys;
  GetFieldList(keys, keyFields);
  for (int i = 0; i < RowCount(); ++i)
    if (RowVisible(i) && RowMatches(i, keys, keyValues, options)) return i;
  return -1;
}

bool TMemoryDataSet::Locate(std::string_view keyFields, const TVariant& keyValues, TLocateOptions options) {
  DoBeforeScroll();
  // The before-scroll event has already fired when the search fails, but the cursor and the
  // current record stay as they were.
  int index = FindRow(keyFields, keyValues, options);
  if (index < 0) return false;
  cursor_ = index;
  Resync({rmExact, rmCenter});
  DoAfterScroll();
  return true;
}

TVariant TMemoryDataSet::Lookup(std::string_view keyFields, const TVariant& keyValues, std::string_view resultFields) {
  int index = FindRow(keyFields, keyValues, {});
  if (index < 0) return TVariant::Null();
  // The result fields are read from the found row in the filter state, so the current record does
  // not change.
  return ReadRow(index, [&] { return FieldValues(resultFields); });
}

bool TMemoryDataSet::FindRecord(bool restart, bool goForward) {
  CheckBrowseMode();
  DoBeforeScroll();
  SetFound(false);
  // Brings the cursor to the current record, so that a search without restart goes on from there.
  UpdateCursorPos();
  CursorPosChanged();
  // With filtering off the filter serves the search alone.
  forceFilter_ = !Filtered();
  TGetResult result;
  try {
    // Starts outside the rows, so that the first or last row is tested as well.
    if (restart) cursor_ = goForward ? -1 : RowCount();
    result = GetRecord(TempBuffer(), goForward ? gmNext : gmPrior, true);
  } catch (...) {
    forceFilter_ = false;
    throw;
  }
  // Must be off before Resync, which reads the neighbouring records again. With it on, the records
  // the handler rejects would be missing around the one that was found.
  forceFilter_ = false;
  if (result == grOK) {
    Resync({rmExact, rmCenter});
    SetFound(true);
    DoAfterScroll();
  }
  return Found();
}

}  // namespace classlib::testing
