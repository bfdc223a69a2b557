/*
 * Opens and closes a cursor on a shared table, notices changes made by others, clones cursors and
 * computes calculated fields. Options are set while closed; Open then takes the table, copies its
 * descriptors, borrows a record and a page buffer, chooses an order and stands on the first
 * record, and Close undoes this. Change detection compares the shared table's counters with the
 * cursor's own snapshot. On a difference the current place is saved as a bookmark, the range
 * bounds and bitmaps are computed again, and the cursor returns to the bookmark. The fetch
 * wrappers near the end turn a failed fetch into TStartOver, which sends the running operation
 * back to its first step.
 */
#include "engine/data_cursor.h"

#include <cstring>
#include <exception>
#include <memory>

#include "engine/block.h"
#include "engine/cursor_read_scope.h"
#include "engine/data_directory.h"
#include "engine/data_file_header.h"
#include "engine/data_session.h"
#include "engine/data_table.h"
#include "engine/expression_handles.h"
#include "engine/failure_sequence.h"
#include "engine/file_integers.h"
#include "engine/page.h"
#include "engine/record.h"
#include "engine/record_image.h"
#include "engine/scramble.h"
#include "expressions/exp_token_stack.h"
#include "expressions/expression_evaluator.h"
#include "expressions/expression_parser.h"
#include "support/engine_heap.h"
#include "support/file_names.h"
#include "support/records_bitmap.h"

namespace vellum {
namespace {

constexpr std::string_view kDataExtension = ".DAT";

// A header text of a closed table's data file header: the length byte is plain, the
// characters are scrambled when the table is encrypted.
std::string HeaderText(const std::uint8_t* field, std::size_t capacity, bool scrambled) {
  // One length byte and up to 255 characters fit here, so capacity must not exceed 255; the copy
  // below takes capacity + 1 bytes.
  std::uint8_t copy[256] = {};
  std::memcpy(copy, field, capacity + 1);
  // The length comes from the file and is limited before it is used as a byte count. With a
  // capacity of 40, a stored length of 200 becomes 40, so unscrambling stays within the bytes that
  // were copied.
  if (copy[0] > capacity) copy[0] = static_cast<std::uint8_t>(capacity);
  if (scrambled) UnscrambleBuffer(copy + 1, copy[0], EngineSettings().HeaderTextSeeds);
  return file_integers::GetShortString(copy, capacity);
}

}  // namespace

// ---------------------------------------------------------------------------------
// Life

TDataCursor::TDataCursor(TDataDirectory* directory) : directory_(directory) {
  parser_ = new TExpressionParser(nullptr);
  // The three bitmaps belong to the cursor for its whole life, not for one opening: Close only
  // sets their record counts to 0, and the destructor gives them back.
  viewBitmap_ = GetRecordsBitmap();
  rangeBitmap_ = GetRecordsBitmap();
  activeBitmap_ = GetRecordsBitmap();
}

TDataCursor::~TDataCursor() {
  try {
    // This has to come before the bitmaps are given back, because Close still sets their record
    // counts.
    Close(true);
  } catch (...) {
    // A destructor cannot report; the table reference is gone either way.
  }
  PutRecordsBitmap(viewBitmap_);
  PutRecordsBitmap(rangeBitmap_);
  PutRecordsBitmap(activeBitmap_);
  delete parser_;
}

void TDataCursor::Fail(TEngineErrorCode code) const { SignalEngineError(code, tableName_, "", "", ""); }

void TDataCursor::CheckDirectoryResult(std::int32_t result) const {
  // The directory reports an error as its negated code, so a result of -10031 raises 10031; zero
  // and positive results pass.
  if (result < 0) Fail(static_cast<TEngineErrorCode>(-result));
}

void TDataCursor::RequireClosed() const {
  if (open_) Fail(kErrTableInUse);
}

void TDataCursor::FreeFieldDescs() {
  // Walks every slot rather than the first fieldCount_ ones, so it also cleans up after an Open
  // that stopped partway. Deleting an empty slot does nothing.
  for (TEngineFieldDesc*& desc : fieldDescs_) {
    delete desc;
    desc = nullptr;
  }
}

void TDataCursor::ClearDerivedFlags() { hasChecks_ = hasDefaults_ = hasCalculatedFields_ = hasAutoIncField_ = false; }

void TDataCursor::Open() {
  if (open_) return;
  FreeFieldDescs();
  TDataTable* table = nullptr;
  // A failure here leaves the cursor closed: table_ and open_ are set only after the call has
  // succeeded, and the handler below is not yet in force.
  CheckDirectoryResult(
      directory_->OpenTable(tableName_, exclusive_, joinExclusive_, inMemory_, temporary_, table));
  table_ = table;
  filesReadOnly_ = table_->FilesReadOnly();
  if (filesReadOnly_) readOnly_ = true;
  // Set before the try block for two reasons: Close in the handler returns at once on a cursor
  // that is not open, and IsEncrypted and GetPassword must answer from the table instead of
  // reading the file header.
  open_ = true;
  try {
    // The headers are checked by the table's first user only, and not while a transaction holds
    // changes to the table. A second cursor on the same table finds Users() at 2 and skips the
    // check.
    if (!fieldNumbersAreIds_ && table_->Users() == 1 && (!table_->InTransaction() || !table_->IsModified())) {
      table_->ReadLock();
      // The reader byte goes back also when the check fails; the check's failure is
      // the one reported.
      std::exception_ptr failure;
      RunKeepingFirstFailure(failure, [&] { table_->CheckHeaders(); });
      RunKeepingFirstFailure(failure, [&] { table_->ReadUnlock(); });
      if (failure) std::rethrow_exception(failure);
    }

    if (IsEncrypted()) {
      // The loop asks again until the session holds the table's password. A callback that answers
      // true without adding it is simply called again; one that answers false, or no callback at
      // all, ends the open with kErrPasswordRequired.
      TDataSession* session = directory_->Session();
      // The callback is expected to add passwords to the session before it answers true.
      while (!session->HasPassword(GetPassword()))
        if (!AskPassword()) Fail(kErrPasswordRequired);
    }

    languageId_ = table_->GetLanguageID();
    sortId_ = table_->GetSortID();
    GetLanguageCharMap(languageId_, sortId_, sortMap_);
    fieldCount_ = table_->FieldCount();
    recordSize_ = table_->RecordSize();
    // From here on a counter that differs from this snapshot means the table changed after the
    // cursor opened.
    SnapshotChangeCounters();

    // The loop below sets three of these flags from the table's descriptors; hasCalculatedFields_
    // is only cleared here.
    ClearDerivedFlags();
    for (std::uint16_t i = 1; i <= fieldCount_; ++i) {
      TEngineFieldDesc* desc = new TEngineFieldDesc;
      // The descriptor is stored before it is filled, so that Close frees it if GetFieldDesc
      // throws. Field numbers start at 1 and slots at 0: field 1 lies in slot 0.
      fieldDescs_[i - 1] = desc;
      table_->GetFieldDesc(i, *desc);
      if (desc->IsAutoIncrement()) hasAutoIncField_ = true;
      if (desc->Required != 0 || desc->MinValue[0] != 0 || desc->MaxValue[0] != 0) hasChecks_ = true;
      if (desc->DefaultValue[0] != 0) hasDefaults_ = true;
    }

    record_ = table_->TakeRecordBuffer();
    record_->SetImageSize(recordSize_);
    page_ = table_->TakePageBuffer();

    // Positions count from 1, and without a range the bounds span every active record: a table
    // with 20 active records gets 1 to 20, an empty one 1 to 0.
    position_ = 1;
    rangeFirst_ = 1;
    rangeLast_ = GetTableRecordCount();
    rangeActive_ = false;
    // Both key buffers live only as long as the cursor is open; Close frees them and sets the
    // pointers to nullptr.
    rangeLowKey_ = static_cast<std::uint8_t*>(EngineAlloc(kMaxKeySize));
    rangeHighKey_ = static_cast<std::uint8_t*>(EngineAlloc(kMaxKeySize));
    useView_ = false;
    viewCount_ = 0;
    bof_ = eof_ = false;

    // The first cursor of a table whose index file had to be made anew fills the
    // index of record slots; later cursors find it filled.
    if (table_->IndexRecreated() && table_->IndexFile().RootPage(kSysDeletedIndex) == 0 &&
        table_->PhysicalRecordCount() > 0)
      RebuildIndexes();

    // A query source starts in record-number order, any other cursor on index 0. On a table
    // without a primary index, index 0 also counts as physical order and takes the branch below.
    SetIndex(querySource_ ? kPhysicalOrder : 0);
    if (IsPhysicalOrder()) {
      // Physical order has no index entries to walk, so the view bitmap decides which records are
      // visible. The range bounds come first, then the filter bitmaps, and CombineView last, since
      // it joins their results.
      useView_ = true;
      ComputeRangeBounds();
      BuildFilterBitmaps();
      CombineView();
    }
    First();
  } catch (...) {
    // A second failure while closing is swallowed so that the rethrow below passes on the one that
    // stopped the open.
    try {
      Close(true);
    } catch (...) {
    }
    throw;
  }
}

void TDataCursor::Close(bool discard) {
  if (!open_) return;
  // Open BLOBs and filters are given up while the table is still held; the table is released only
  // near the end.
  if (blobBuffers_.Count > 0) FreeBlobBuffers(true);
  DropAllFilters();
  useView_ = false;
  viewBitmap_->SetRecordCount(0);
  rangeBitmap_->SetRecordCount(0);
  activeBitmap_->SetRecordCount(0);

  rangeActive_ = false;
  EngineFree(rangeLowKey_);
  EngineFree(rangeHighKey_);
  rangeLowKey_ = rangeHighKey_ = nullptr;
  // The buffers were borrowed from the table, so they must go back before it is released.
  if (table_) {
    table_->ReturnRecordBuffer(record_);
    table_->ReturnPageBuffer(page_);
  }
  record_ = nullptr;
  page_ = nullptr;
  position_ = rangeFirst_ = rangeLast_ = viewCount_ = 0;
  recordNumber_ = 0;
  bof_ = eof_ = false;

  ClearDerivedFlags();
  FreeFieldDescs();
  languageId_ = sortId_ = fieldCount_ = recordSize_ = 0;

  std::int32_t result = 0;
  if (table_) {
    TDataTable* table = table_;
    // The member is cleared before the release, so the cursor no longer refers to the table even
    // if the call throws.
    table_ = nullptr;
    result = directory_->ReleaseTable(table, discard);
  }
  // The callbacks last for one opening only, also when Open fails and closes the cursor itself.
  // They must be set again before the next Open that needs them.
  callbacks_ = TCallbacks();
  open_ = false;
  // The result is examined last, so the cursor is completely closed when the error is raised. The
  // table name and the options are kept, and the cursor can be opened again.
  CheckDirectoryResult(result);
}

void TDataCursor::Refresh() {
  // The body makes the change check itself because it needs the answer. Without a change the view
  // is still recomputed, which is what sets this apart from an ordinary check.
  ReadingTable(*this, TReadCheck::InBody, [&] {
    // A change that the check finds has recomputed the view already.
    if (CheckChanged()) return;
    std::uint8_t bookmark[kMaxKeySize] = {};
    GetBookmark(bookmark);
    RecomputeViewAndReturn(bookmark);
  });
}

// ---------------------------------------------------------------------------------
// Options

void TDataCursor::SetExclusive(bool value) {
  RequireClosed();
  exclusive_ = value;
}

void TDataCursor::SetJoinExclusive(bool value) {
  RequireClosed();
  joinExclusive_ = value;
}

void TDataCursor::SetReadOnly(bool value) {
  RequireClosed();
  readOnly_ = value;
}

void TDataCursor::SetInMemory(bool value) {
  RequireClosed();
  inMemory_ = value;
}

void TDataCursor::SetTableName(std::string_view name) {
  RequireClosed();
  std::string forced = ForceExtension(name, kDataExtension);
  if (forced.size() > 255) forced.resize(255);
  if (forced != tableName_) tableName_ = forced;
}

void TDataCursor::SetQuerySource(bool value) {
  if (value == querySource_) return;
  RequireClosed();
  querySource_ = value;
}

void TDataCursor::SetTemporary(bool value) {
  if (value == temporary_) return;
  RequireClosed();
  temporary_ = value;
}

void TDataCursor::SetQueryResult(bool value) { queryResult_ = value; }

void TDataCursor::SetNoAutoInc(bool value) {
  if (hasAutoIncField_) noAutoInc_ = value;
}

void TDataCursor::SetPasswordCallback(TPasswordCallback callback, void* userData) {
  callbacks_.Password = callback;
  callbacks_.PasswordData = userData;
}

void TDataCursor::SetIndexProgressCallback(TEngineProgressCallback callback, void* userData) {
  callbacks_.IndexProgress = callback;
  callbacks_.IndexProgressData = userData;
}

void TDataCursor::SetRestructureProgressCallback(TEngineProgressCallback callback, void* userData) {
  callbacks_.RestructureProgress = callback;
  callbacks_.RestructureProgressData = userData;
}

void TDataCursor::SetDataLossCallback(TDataLossCallback callback, void* userData) {
  callbacks_.DataLoss = callback;
  callbacks_.DataLossData = userData;
}

void TDataCursor::SetRepairLogCallback(TRepairLogCallback callback, void* userData) {
  callbacks_.RepairLog = callback;
  callbacks_.RepairLogData = userData;
}

bool TDataCursor::AskPassword() {
  // A missing callback counts as a refusal.
  return callbacks_.Password != nullptr && callbacks_.Password(callbacks_.PasswordData);
}

// ---------------------------------------------------------------------------------
// Header values

namespace {

// The data file header of a closed cursor's table.
TDataFileHeader ClosedHeader(TDataCursor& cursor) {
  // Nothing is kept between calls, so each header value asked of a closed cursor reads the header
  // again.
  std::uint8_t stored[TDataFileHeader::kStoredSize] = {};
  cursor.ReadTableHeader(stored);
  TDataFileHeader header;
  header.Decode(stored);
  return header;
}

}  // namespace

std::uint16_t TDataCursor::GetBlobBlockSize() {
  if (open_) return static_cast<std::uint16_t>(table_->BlobBlockSize());
  TDataFileHeader header = ClosedHeader(*this);
  // A stored size of 0 stands for 512.
  return static_cast<std::uint16_t>(header.BlobBlockSize == 0 ? 512 : header.BlobBlockSize);
}

std::int32_t TDataCursor::GetBlockDataSize() {
  // What remains of a block after its own header, so a stored size of 0 gives 512 less
  // TBlockHeader::kStoredSize.
  return static_cast<std::int32_t>(GetBlobBlockSize()) - TBlockHeader::kStoredSize;
}

std::uint16_t TDataCursor::GetLanguageId() { return open_ ? languageId_ : ClosedHeader(*this).LanguageID; }

std::uint16_t TDataCursor::GetSortId() { return open_ ? sortId_ : ClosedHeader(*this).SortID; }

std::uint16_t TDataCursor::GetUserMajorVersion() {
  return open_ ? table_->UserMajorVersion() : ClosedHeader(*this).UserMajorVersion;
}

std::uint16_t TDataCursor::GetUserMinorVersion() {
  return open_ ? table_->UserMinorVersion() : ClosedHeader(*this).UserMinorVersion;
}

std::string TDataCursor::GetDescription() {
  if (open_) return table_->GetDescription();
  TDataFileHeader header = ClosedHeader(*this);
  return HeaderText(header.Description, TDataFileHeader::kDescriptionCapacity, header.Encrypted != 0);
}

bool TDataCursor::IsEncrypted() { return open_ ? table_->Encrypted() : ClosedHeader(*this).Encrypted != 0; }

std::string TDataCursor::GetPassword() {
  if (open_) return table_->GetPassword();
  TDataFileHeader header = ClosedHeader(*this);
  // The password field is not looked at unless the table is encrypted.
  if (header.Encrypted == 0) return std::string();
  return HeaderText(header.Password, TDataFileHeader::kPasswordCapacity, true);
}

std::int32_t TDataCursor::GetLastAutoInc() {
  return open_ ? table_->LastAutoIncrement() : ClosedHeader(*this).LastAutoIncrement;
}

void TDataCursor::SetLastAutoInc(std::int32_t value) {
  if (open_ && table_->LastAutoIncrement() != value) table_->SetLastAutoIncrement(value);
}

std::int32_t TDataCursor::GetPhysicalRecordCount() const { return table_ ? table_->PhysicalRecordCount() : 0; }

std::int32_t TDataCursor::GetTableRecordCount() const { return table_ ? table_->ActiveCount() : 0; }

std::int32_t TDataCursor::GetSecondaryIndexCount() const { return table_ ? table_->SecondaryCount() : 0; }

bool TDataCursor::HasNoPrimaryIndex() const { return table_ != nullptr && table_->NoPrimaryIndex(); }

bool TDataCursor::IsPhysicalOrder() const {
  return indexNumber_ == kPhysicalOrder || (indexNumber_ == 0 && HasNoPrimaryIndex());
}

// ---------------------------------------------------------------------------------
// Change check

void TDataCursor::CheckForChanges() {
  if (!table_) return;
  // Strict detection takes the reader byte and asks the table whether it changed; otherwise only
  // the counters in memory are compared, without a ReadLock.
  if (table_->StrictChangeDetection())
    CheckChanged();
  else
    CheckCounters();
}

void TDataCursor::CheckCounters() {
  if (exclusive_ || filesReadOnly_) return;
  if (!CountersChanged()) return;
  // The bookmark comes from the cursor's own copy of its page and its record number,
  // which the counters' change leaves as they were.
  std::uint8_t bookmark[kMaxKeySize] = {};
  GetBookmark(bookmark);
  RecomputeViewAndReturn(bookmark);
}

bool TDataCursor::CountersChanged() {
  // An exclusive cursor that may join others still compares, because further cursors can then work
  // on the same table; Clone opens its copy of an exclusive cursor that way.
  if ((exclusive_ && !joinExclusive_) || filesReadOnly_ || !table_) return false;
  const std::int32_t data = table_->DataChangeCounter();
  const std::int32_t index = table_->IndexChangeCounter();
  const std::int32_t blob = table_->BlobChangeCounter();
  if (data == snapshot_[0] && index == snapshot_[1] && blob == snapshot_[2]) return false;
  // The new values are stored before the caller reacts, so each change is reported once. With a
  // snapshot of 5, 3, 0 and counters of 6, 3, 0 this call answers true and the next one false.
  snapshot_[0] = data;
  snapshot_[1] = index;
  snapshot_[2] = blob;
  return true;
}

void TDataCursor::SnapshotChangeCounters() {
  if (!table_) return;
  snapshot_[0] = table_->DataChangeCounter();
  snapshot_[1] = table_->IndexChangeCounter();
  snapshot_[2] = table_->BlobChangeCounter();
}

bool TDataCursor::CheckChanged() {
  if (!table_) return false;
  // The answer tells of a change the lock itself noticed. The counters are then only copied, so
  // that the same change is not reported again next time; without one they are compared, which
  // finds changes made through other cursors of the shared table. The reader byte is still held on
  // return, and EndRead must give it back.
  bool changed = table_->ReadLock();
  if (changed)
    SnapshotChangeCounters();
  else
    changed = CountersChanged();
  if (changed) {
    // The bookmark has to be taken before the view is recomputed, since it describes the place the
    // cursor still holds.
    std::uint8_t bookmark[kMaxKeySize] = {};
    GetBookmark(bookmark);
    RecomputeViewAndReturn(bookmark);
  }
  return changed;
}

void TDataCursor::EndRead() {
  if (table_) table_->ReadUnlock();
}

void TDataCursor::RecomputeViewAndReturn(const std::uint8_t* bookmark) {
  // The bounds come before the bitmaps that depend on them. An index-order cursor that uses no
  // view skips the bitmaps, as its bounds are enough.
  ComputeRangeBounds();
  if (IsPhysicalOrder() || useView_) {
    BuildFilterBitmaps();
    CombineView();
  }
  // Back to the bookmark with the flags kept; the reader byte stays held for the
  // operation that asked.
  if (IsPhysicalOrder()) {
    // In physical order a bookmark starts with the record number as a 32-bit integer; in index
    // order it is a key. A bookmark is therefore usable only in the order in which it was taken.
    GotoRecordNumber(static_cast<std::int32_t>(file_integers::GetI32(bookmark)));
    // The bookmarked record has left the view, so the cursor goes to the first visible one, if
    // there is any.
    if (recordNumber_ == 0 && viewCount_ > 0) GoFirst();
  } else {
    // The nearest key is accepted, because the bookmarked record may have been deleted or given
    // another key.
    SearchKey(bookmark, true, true);
  }
  ReadCurrentRecord(kReadForward);
}

// ---------------------------------------------------------------------------------
// Synchronising and cloning

TEngineErrorCode TDataCursor::SyncToCursor(TDataCursor* other) {
  return ReadingTable(*this, [&] {
    TEngineErrorCode code = 0;
    // Record numbers mean the same to both cursors, so physical order compares them directly. In
    // index order the key is built from the other cursor's record with this cursor's index, so the
    // two may stand on different indexes, but must be on the same table.
    if (IsPhysicalOrder()) {
      const std::int32_t target = other->GetCurrentRecordNo();
      GotoRecordNumber(target);
      if (recordNumber_ != target) code = kErrRecordNotFound;
    } else {
      std::uint8_t key[kMaxKeySize] = {};
      BuildKey(other->CurrentImage(), key);
      if (!SearchKey(key, false, false)) code = kErrRecordNotFound;
    }
    // Also done when the record was not found, so that the record buffer matches the place where
    // the cursor now stands.
    ReadCurrentRecord(kReadForward);
    return code;
  });
}

TDataCursor* TDataCursor::Clone() {
  // Held by a unique pointer until the reader byte is back, so that a failure of that
  // does not lose the new cursor.
  std::unique_ptr<TDataCursor> clone = ReadingTable(*this, [&] {
    TDataSession* session = directory_->Session();
    const std::string password = IsEncrypted() ? GetPassword() : std::string();
    // The clone has no password callback, so its Open would fail if the session lacked the
    // password. It is added for the time of the cloning only, and not when the session already has
    // it, because the lease would otherwise take away a password that someone else added.
    const bool addPassword = !password.empty() && !session->HasPassword(password);
    struct TPasswordLease {
      TDataSession* session;
      const std::string& password;
      bool added;
      // Runs also when the clone's Open throws, so the borrowed password does not stay in the
      // session.
      ~TPasswordLease() {
        if (added) session->RemovePassword(password);
      }
    } lease{session, password, addPassword};
    if (addPassword) session->AddPassword(password);

    auto clone = std::make_unique<TDataCursor>(directory_);
    clone->SetTableName(tableName_);
    clone->SetExclusive(exclusive_);
    // Taken from exclusive_ on purpose, not from joinExclusive_: this cursor already holds the
    // table, and an exclusive clone has to join it.
    clone->SetJoinExclusive(exclusive_);
    clone->SetReadOnly(readOnly_);
    clone->SetInMemory(inMemory_);
    clone->Open();
    clone->DefineFields(fieldCount_, fieldDescs_);
    // Physical order is chosen by its number, every other index by its name. The index must be set
    // before the range, whose keys are laid out for that index.
    if (indexNumber_ == kPhysicalOrder)
      clone->SwitchIndex(kPhysicalOrder);
    else
      clone->SwitchIndexByName(indexName_);
    // The stored bounds are finished keys, which the last argument says, so no field counts are
    // needed.
    if (rangeActive_) clone->SetRange(rangeLowKey_, 0, rangeHighKey_, 0, true);
    CopyFiltersTo(*clone);
    // The clone stands where it can when this cursor's record is not in its view.
    static_cast<void>(clone->SyncToCursor(this));
    return clone;
  });
  return clone.release();
}

// ---------------------------------------------------------------------------------
// Calculated fields

void TDataCursor::ComputeCalculatedFields(std::uint8_t* image) {
  if (!hasCalculatedFields_) return;
  for (std::uint16_t i = 1; i <= fieldCount_; ++i) {
    const TEngineFieldDesc* desc = fieldDescs_[i - 1];
    if (!desc || desc->Calculated == 0) continue;
    // A calculated field without an expression tree is left as it is in the image.
    const TExpToken* tree = ExpressionTreeOf(desc->Expression);
    if (!tree) continue;
    TExpToken* result = EvaluateExpression(tree, image, this, languageId_, sortId_, &TDataCursor::CalcColumnValue);
    // Holds a reference to the pointer and gives the result node back to the pool even when
    // PutField throws.
    struct TGiveBack {
      TExpToken*& node;
      ~TGiveBack() { PutExpToken(node); }
    } giveBack{result};
    if (!result || result->IsNull)
      PutField(i, image, true, nullptr);
    else {
      // Field values are read from buffers of 251 bytes.
      std::uint8_t value[kFieldValueSize] = {};
      // At most 251 bytes are taken and the rest stays zero: a result of 4 bytes leaves 247 zeros
      // behind it, and one of 300 bytes is cut to 251.
      std::int32_t n = result->Size < kFieldValueSize ? result->Size : kFieldValueSize;
      if (n > 0 && result->Value) std::memcpy(value, result->Value, static_cast<std::size_t>(n));
      PutField(i, image, true, value);
    }
  }
}

void TDataCursor::CalcColumnValue(void* owner, void* record, TExpToken* node) {
  TDataCursor* cursor = static_cast<TDataCursor*>(owner);
  // A request that arrives while this cursor is already fetching a column value returns with the
  // node untouched, which stops the evaluation from calling itself without end.
  if (cursor->evaluating_) return;
  cursor->evaluating_ = true;
  // Clears the flag on every way out; left set after an exception, it would make all later column
  // values be skipped.
  struct TGuard {
    bool& flag;
    ~TGuard() { flag = false; }
  } guard{cursor->evaluating_};
  std::uint8_t* image = static_cast<std::uint8_t*>(record);
  const std::uint16_t field = static_cast<std::uint16_t>(node->FieldNo);
  TEngineFieldDesc desc;
  bool isNull = true;
  if (cursor->GetTableFieldDesc(field, desc) && desc.DataType == kFieldTypeBlob) {
    // Only the null flag is wanted here, so no value buffer is passed. A null BLOB is not opened,
    // and its node gets nothing but the flag.
    cursor->GetTableField(field, image, isNull, nullptr);
    if (!isNull) {
      // Opened with tag 1 and the table's own field numbering; FreeBlob below must be given the
      // same tag and numbering. The freeing guard is made only after the open has succeeded.
      TEngineErrorCode code = cursor->OpenBlob(field, image, kBlobRead, true, 1);
      if (code != 0) cursor->Fail(code);
      struct TFree {
        TDataCursor* c;
        std::uint16_t field;
        std::uint8_t* image;
        // Its code is not checked: the value was read, or its failure is the one reported.
        ~TFree() { static_cast<void>(c->FreeBlob(field, image, 1, true)); }
      } freeBlob{cursor, field, image};
      std::int32_t length = 0;
      code = cursor->GetBlobSize(field, image, true, length);
      if (code != 0) cursor->Fail(code);
      // One byte more than the BLOB holds: a BLOB of 10 bytes gives a node of 11, of which
      // ReadBlob fills the first 10, and an empty one gives a node of 1.
      node->SetSize(length + 1);
      std::int32_t bytesRead = 0;
      code = cursor->ReadBlob(field, image, true, 0, node->Value, length, bytesRead);
      if (code != 0) cursor->Fail(code);
    }
  } else {
    std::uint8_t value[kFieldValueSize] = {};
    cursor->GetTableField(field, image, isNull, value);
    const std::int32_t n = desc.StoredSize;
    node->SetSize(n);
    if (n > 0 && node->Value) std::memcpy(node->Value, value, static_cast<std::size_t>(n));
  }
  node->IsNull = isNull;
}

// ---------------------------------------------------------------------------------
// Pass-through to the table's files

std::int32_t TDataCursor::RootPage() const { return table_->IndexFile().RootPage(CurrentIndex()); }

TPage* TDataCursor::GetRootPage() {
  const std::int32_t root = RootPage();
  return root == 0 ? nullptr : GetPage(root);
}

TPage* TDataCursor::GetPage(std::int32_t offset) {
  TPage* page = nullptr;
  // A failed fetch leaves by exception, so callers need no test for nullptr. They must give back
  // whatever they already hold when TStartOver passes through them.
  if (!table_->GetPage(*this, offset, page, false) || !page) throw TStartOver();
  return page;
}

void TDataCursor::ReleasePage(TPage* page) { table_->ReleasePage(page); }

TPage* TDataCursor::AllocatePage() {
  TPage* page = nullptr;
  table_->AllocatePage(*this, page);
  return page;
}

void TDataCursor::FreePage(TPage* page) { table_->FreePage(*this, page); }

void TDataCursor::SetRootPage(std::int32_t offset) { table_->SetRootPage(CurrentIndex(), offset); }

TPage* TDataCursor::TakePageBuffer() { return table_->TakePageBuffer(); }

void TDataCursor::ReturnPageBuffer(TPage*& page) { table_->ReturnPageBuffer(page); }

TRecord* TDataCursor::GetRecord(std::int32_t recordNumber, bool readAhead, std::int32_t direction) {
  TRecord* record = nullptr;
  if (!table_->GetRecord(this, recordNumber, readAhead, true, direction, record) || !record) throw TStartOver();
  return record;
}

void TDataCursor::ReleaseRecord(TRecord* record) { table_->ReleaseRecord(record); }

bool TDataCursor::CopyActiveRecord(std::int32_t recordNumber, std::uint8_t* image) {
  TRecord* record = GetRecord(recordNumber, true, kReadForward);
  // The status is kept in a local because the record must not be touched after ReleaseRecord. For
  // a slot that is not active the caller's buffer stays unchanged.
  const bool active = record->Status() == kRecordActive;
  if (active) std::memcpy(image, record->Image(), table_->RecordSize());
  ReleaseRecord(record);
  return active;
}

TRecord* TDataCursor::TakeFreeRecord() {
  TRecord* record = nullptr;
  if (!table_->TakeFreeRecord(this, record) || !record) throw TStartOver();
  return record;
}

void TDataCursor::DeleteSlot(TRecord* record) { table_->DeleteRecord(record); }

std::int32_t TDataCursor::NextFreeRecord() const { return table_->NextFreeRecord(); }

TRecord* TDataCursor::TakeRecordBuffer() { return table_->TakeRecordBuffer(); }

void TDataCursor::ReturnRecordBuffer(TRecord*& record) { table_->ReturnRecordBuffer(record); }

TBlock* TDataCursor::GetBlock(std::int32_t offset, bool readAhead, std::int32_t count) {
  TBlock* block = nullptr;
  if (!table_->GetBlock(this, offset, readAhead, count, block) || !block) throw TStartOver();
  return block;
}

void TDataCursor::ReleaseBlock(TBlock* block) { table_->ReleaseBlock(block); }

TBlock* TDataCursor::TakeFreeBlock() {
  TBlock* block = nullptr;
  if (!table_->TakeFreeBlock(this, block) || !block) throw TStartOver();
  return block;
}

std::int32_t TDataCursor::BlobEndOfFile() const { return table_->BlobFile().EndOfFile(); }

std::int32_t TDataCursor::GetRowId(const std::uint8_t* image) { return record_image::RowId(image); }

void TDataCursor::SetRowId(std::uint8_t* image, std::int32_t rowId) { record_image::SetRowId(image, rowId); }

// A closed cursor has no record buffer and answers nullptr.
std::uint8_t* TDataCursor::CurrentImage() const { return record_ ? record_->Image() : nullptr; }

}  // namespace vellum
