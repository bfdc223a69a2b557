#include "engine/data_table.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "classlib/core/string_utils.h"
#include "engine/bytewise_index_cursor.h"
#include "engine/data_directory.h"
#include "engine/data_session.h"
#include "engine/engine_settings.h"
#include "engine/failure_sequence.h"
#include "engine/file_lock_retry.h"
#include "engine/index_builder.h"
#include "engine/index_maintenance.h"
#include "engine/page.h"
#include "engine/table_definition.h"
#include "expressions/value_conversions.h"
#include "support/engine_errors.h"
#include "support/file_list.h"
#include "support/file_names.h"
#include "support/key_encoding.h"

namespace vellum {
namespace {

constexpr std::string_view kDataExtension = ".DAT";
constexpr std::string_view kIndexExtension = ".IDX";
constexpr std::string_view kBlobExtension = ".BLB";
constexpr std::string_view kDataBackupExtension = ".DBK";
constexpr std::string_view kIndexBackupExtension = ".IBK";
constexpr std::string_view kBlobBackupExtension = ".BBK";

}  // namespace

TDataTable::TDataTable(TDataDirectory* directory)
    : directory_(directory), dataFile_(this), indexFile_(this, this), blobFile_(this) {
  fileLocks_.SetRecordCount(kInitialBitmapRecords);
  cursorLocks_.SetRecordCount(kInitialBitmapRecords);
  deferredUnlocks_.SetRecordCount(kInitialBitmapRecords);
}

TDataTable::~TDataTable() {
  try {
    // A transaction still running is not written by the close.
    if (inTransaction_) Rollback();
    users_ = 0;
    Close(true);
    CloseFiles();
  } catch (...) {
    // A destructor cannot report: the directory closes its tables before freeing them
    // wherever a failure can still be raised.
  }
}

TDataSession* TDataTable::Session() const { return directory_ ? directory_->Session() : nullptr; }

void TDataTable::Fail(std::int32_t code) const {
  SignalEngineError(static_cast<TEngineErrorCode>(code), TableName(), "", "", "");
}

// ---------------------------------------------------------------------------------
// Life and files

void TDataTable::SetName(std::string_view name) { name_ = ForceExtension(name, kDataExtension); }

std::string TDataTable::FileNameWith(std::string_view extension) const {
  std::string base = inMemory_ || !directory_ ? std::string() : directory_->Path();
  return ForceExtension(base + name_, extension);
}

void TDataTable::ApplyFileOptions(TFileHandler& file, std::string_view extension) {
  file.FileName = FileNameWith(extension);
  file.Exclusive = exclusive_;
  file.ReadOnly = readOnly_;
  file.InMemory = inMemory_;
  file.Temporary = temporary_;
}

void TDataTable::BuildFileNames() {
  ApplyFileOptions(dataFile_, kDataExtension);
  ApplyFileOptions(indexFile_, kIndexExtension);
  ApplyFileOptions(blobFile_, kBlobExtension);
}

void TDataTable::Open() {
  users_ = 1;
  if (open_) return;
  indexRecreated_ = false;
  open_ = true;
  try {
    BuildFileNames();
    dataFile_.Open();
    try {
      indexFile_.Open();
    } catch (const EVellumEngineError& e) {
      if (e.ErrorCode() != kErrInvalidPath) throw;
      // The index file is missing: a new, empty one is made, and the first cursor
      // rebuilds the index entries.
      indexFile_.CreateNew();
      indexFile_.WriteHeader(true);
      indexFile_.Close();
      indexFile_.Open();
      indexRecreated_ = true;
    }
    if (HasBlobFields()) {
      blobFile_.SetBlockSize(dataFile_.BlobBlockSize());
      blobFile_.Open();
    }
  } catch (...) {
    try {
      Close(true);
    } catch (...) {
    }
    throw;
  }
  filesReadOnly_ = dataFile_.ReadOnly || indexFile_.ReadOnly || (blobFile_.Opened && blobFile_.ReadOnly);
  readOnly_ = filesReadOnly_;
  for (std::uint16_t& byte : readerBytes_) byte = 0;
}

void TDataTable::CloseFiles() {
  // Every file is closed whatever happens to the others; closing writes nothing.
  std::exception_ptr failure;
  RunKeepingFirstFailure(failure, [&] { indexFile_.Close(); });
  RunKeepingFirstFailure(failure, [&] { blobFile_.Close(); });
  RunKeepingFirstFailure(failure, [&] { dataFile_.Close(); });
  if (failure) std::rethrow_exception(failure);
}

void TDataTable::Close(bool final) {
  if (!open_) return;
  if (users_ > 0) --users_;
  // A table whose last cursor leaves during a transaction stays open until the
  // directory commits or rolls back.
  if (inTransaction_ || users_ > 0) return;
  std::exception_ptr failure;
  if (exclusive_ && !readOnly_) {
    if (final && temporary_)
      RunKeepingFirstFailure(failure, [&] { DropCache(true, false); });
    else
      RunKeepingFirstFailure(failure, [&] { WriteCache(true, false, false); });
  }
  RunKeepingFirstFailure(failure, [&] { ReleaseRecordLocks(false); });
  cursorLocks_.ClearAll();
  RunKeepingFirstFailure(failure, [&] { ReadUnlock(); });
  RunKeepingFirstFailure(failure, [&] { WriteUnlock(); });
  RunKeepingFirstFailure(failure, [&] { ModifyUnlock(); });
  for (std::uint16_t& byte : readerBytes_) byte = 0;
  RunKeepingFirstFailure(failure, [&] { CloseFiles(); });
  // Whatever failed, the lock states are gone with the files.
  readerLock_ = statementLock_ = modifyLock_ = transactionLock_ = false;
  firstUnseenRecord_ = 0;
  open_ = false;
  indexRecreated_ = false;
  modified_ = false;
  if (failure) std::rethrow_exception(failure);
}

void TDataTable::CreateFiles(const TTableDefinition& definition) {
  users_ = 1;
  open_ = true;
  BuildFileNames();
  dataFile_.CreateTableHeader(definition.LanguageID, definition.SortID, definition.UserMajorVersion,
                              definition.UserMinorVersion, definition.Encrypted, definition.Password,
                              definition.Description, definition.BlobBlockSize, definition.FieldCount,
                              definition.Fields);
  indexFile_.CreateNew();
  indexFile_.SetPrimaryIndex(*definition.Indexes[0]);
  for (std::int32_t i = 1; i <= definition.SecondaryCount; ++i) indexFile_.AddSecondaryIndex(*definition.Indexes[i]);
  if (HasBlobFields()) {
    blobFile_.SetBlockSize(dataFile_.BlobBlockSize());
    blobFile_.CreateNew();
  }
}

void TDataTable::DeleteFiles() {
  BuildFileNames();
  dataFile_.Delete();
  indexFile_.Delete();
  if (blobFile_.Exists()) blobFile_.Delete();
}

void TDataTable::RenameFiles(std::string_view newName, bool toBackup) {
  BuildFileNames();
  std::string target =
      HasPathPart(newName) || inMemory_ || !directory_ ? std::string(newName) : directory_->Path() + std::string(newName);
  struct TRenaming {
    TFileHandler& file;
    std::string_view extension;
    std::string_view backupExtension;
  };
  TRenaming files[] = {{dataFile_, kDataExtension, kDataBackupExtension},
                       {indexFile_, kIndexExtension, kIndexBackupExtension},
                       {blobFile_, kBlobExtension, kBlobBackupExtension}};
  for (TRenaming& r : files) {
    if (!r.file.Exists()) continue;
    std::string to = ForceExtension(target, toBackup ? r.backupExtension : r.extension);
    if (toBackup && FileExistsOrOpen(to, inMemory_)) {
      std::int32_t result = GlobalFileList->DeleteFile(to, inMemory_);
      if (result < 0) SignalEngineError(static_cast<TEngineErrorCode>(-result), to, "", "", "");
    }
    r.file.Rename(to);
  }
}

void TDataTable::BackupIndexFile() {
  WriteCache(false, false, false);
  indexFile_.CopyTo(FileNameWith(kIndexBackupExtension));
}

void TDataTable::RestoreIndexFile(bool noCopy, bool deleteBackup) {
  std::string backup = FileNameWith(kIndexBackupExtension);
  if (!noCopy) indexFile_.CopyFrom(backup);
  if (deleteBackup && FileExistsOrOpen(backup, inMemory_)) {
    std::int32_t result = GlobalFileList->DeleteFile(backup, inMemory_);
    if (result < 0) SignalEngineError(static_cast<TEngineErrorCode>(-result), backup, "", "", "");
  }
}

void TDataTable::EmptyFiles() {
  if (dataFile_.Opened) dataFile_.EmptyTable();
  if (indexFile_.Opened) indexFile_.EmptyIndexFile();
  if (blobFile_.Opened) blobFile_.EmptyBlobFile();
}

void TDataTable::Empty() {
  EmptyFiles();
  DropCache(true, false);
}

void TDataTable::CheckHeaders() {
  dataFile_.CheckHeader();
  if (!indexRecreated_) indexFile_.CheckHeader();
  if (HasBlobFields()) blobFile_.CheckHeader();
}

void TDataTable::SortRecords(const TSortRequest& request) {
  TDataSession* session = Session();
  TSortedRowIds kept;
  dataFile_.SortRecords(request, session ? session->GetPrivateDir() : std::string(), &kept);
  RebuildSlotIndex(kept);
}

void TDataTable::RebuildSlotIndex(const TSortedRowIds& rowIds) {
  const std::int32_t count = rowIds.Count();
  // Each entry is its key's row-id bytes over its record number; sorted, they are in
  // the order of the index.
  auto* entries = static_cast<std::uint64_t*>(
      EngineAlloc(std::max(count, 1) * static_cast<std::int32_t>(sizeof(std::uint64_t))));
  struct TFreeEntries {
    std::uint64_t*& entries;
    ~TFreeEntries() { EngineFree(entries); }
  } freeEntries{entries};
  for (std::int32_t i = 0; i < count; ++i)
    entries[i] = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(rowIds.At(i)) ^ 0x80000000u) << 32) |
                 static_cast<std::uint32_t>(i + 1);
  std::sort(entries, entries + count);
  indexFile_.SetActiveCount(count);
  // A sort that kept every slot leaves the keys as they are: only their record numbers
  // change.
  if (RenumberSlotIndex(entries, count)) return;
  TBytewiseIndexCursor cursor(kSysDeletedIndex);
  IndexFreePageTree(indexFile_, cursor);
  indexFile_.SetRootPage(kSysDeletedIndex, 0);
  // The entries are in key order: the tree is filled bottom up from them.
  TIndexBuilder builder(indexFile_, cursor);
  std::uint8_t key[kSysDeletedKeySize] = {};
  for (std::int32_t i = 0; i < count; ++i) {
    key[0] = kRecordActive;
    EncodeIntegerKey(static_cast<std::int32_t>(static_cast<std::uint32_t>(entries[i] >> 32) ^ 0x80000000u), key + 1);
    builder.Add(key, static_cast<std::int32_t>(entries[i] & 0xFFFFFFFFu));
  }
  builder.Finish();
}

bool TDataTable::RenumberSlotIndex(const std::uint64_t* entries, std::int32_t count) {
  TBytewiseIndexCursor cursor(kSysDeletedIndex);
  std::int32_t offset = indexFile_.RootPage(kSysDeletedIndex);
  if (offset == 0) return count == 0;
  // Down the first entries to the first leaf, then along the leaves.
  for (std::int32_t depth = 0;; ++depth) {
    TPage* page = nullptr;
    if (depth >= kMaxTreeDepth || !indexFile_.GetPage(cursor, offset, page, false) || !page) return false;
    const bool leaf = page->IsLeaf();
    const std::int32_t child = leaf || page->EntryCount() == 0 ? 0 : page->PointerAt(1);
    indexFile_.ReleasePage(page);
    if (leaf) break;
    if (child == 0) return false;
    offset = child;
  }
  std::int32_t k = 0;
  for (std::int32_t pages = 0; offset != 0; ++pages) {
    TPage* page = nullptr;
    if (!indexFile_.GetPage(cursor, offset, page, false) || !page) return false;
    bool same = page->IsLeaf();
    for (std::int32_t i = 1; same && i <= page->EntryCount(); ++i, ++k) {
      const std::uint8_t* key = page->KeyAt(i);
      std::uint8_t expected[4];
      const std::uint32_t rowIdBits = k < count ? static_cast<std::uint32_t>(entries[k] >> 32) : 0;
      for (int b = 0; b < 4; ++b) expected[b] = static_cast<std::uint8_t>(rowIdBits >> (24 - 8 * b));
      same = k < count && key[0] == kRecordActive && std::memcmp(key + 1, expected, 4) == 0;
      const auto number = static_cast<std::int32_t>(entries[k < count ? k : 0] & 0xFFFFFFFFu);
      if (same && page->PointerAt(i) != number) page->SetPointerAt(i, number);
    }
    const std::int32_t next = page->Next();
    indexFile_.ReleasePage(page);
    if (!same || pages > count) return false;
    offset = next;
  }
  return k == count;
}

// ---------------------------------------------------------------------------------
// Change detection

bool TDataTable::ReloadIfChanged() {
  bool changed = false;
  if (indexFile_.HeaderChanged()) {
    indexFile_.DropPages();
    dataFile_.ReadHeader();
    dataFile_.DropCache();
    changed = true;
  } else if (dataFile_.HeaderChanged()) {
    dataFile_.DropCache();
    changed = true;
  }
  if (BlobFileInUse() && blobFile_.HeaderChanged()) {
    blobFile_.DropBlocks();
    changed = true;
  }
  return changed;
}

// ---------------------------------------------------------------------------------
// Record locks

TRecordsBitmap& TDataTable::PreparedBitmap(TRecordsBitmap& bitmap, std::int32_t atLeast) {
  std::int32_t count = dataFile_.NextRecordNumber();
  if (atLeast > count) count = atLeast;
  if (bitmap.RecordCount() < count) bitmap.SetRecordCount(count);
  return bitmap;
}

bool TDataTable::LockRecord(std::int32_t recordNumber) {
  if (filesReadOnly_ || (exclusive_ && !transactionLock_)) return false;
  if (recordNumber <= 0) Fail(kErrRecordLocked);
  TRecordsBitmap& fileLocks = PreparedBitmap(fileLocks_, recordNumber);
  TRecordsBitmap& deferred = PreparedBitmap(deferredUnlocks_, recordNumber);
  if (transactionLock_ && fileLocks.IsSet(recordNumber)) {
    // Held in the file since an unlock that the transaction deferred: locked again, it
    // is no longer given back at the commit.
    deferred.Exclude(recordNumber);
    return false;
  }
  if (IsUnseenRecord(recordNumber)) {
    // No other process can see the record, so none can ask for its lock: the byte is
    // taken only when the record is about to become visible.
    fileLocks.Include(recordNumber);
    deferred.Exclude(recordNumber);
    return false;
  }
  bool changed = false;
  if (!exclusive_ && !StrictChangeDetection()) changed = ReadLock();
  TDataSession* session = Session();
  const std::int32_t retries = session ? session->LockRetryCount : EngineSettings().LockRetryCount;
  const std::uint32_t wait = session ? session->LockWaitTime : EngineSettings().LockWaitTime;
  for (std::int32_t attempt = 0;; ++attempt) {
    if (dataFile_.LockRecord(recordNumber)) break;
    if (attempt >= retries) Fail(kErrRecordLocked);
    // The holder of the record needs the writer ranges, which cover this process's
    // reader byte, to finish its change: the byte is given up while waiting and taken
    // again to look, and whatever the holder wrote meanwhile is reported as changed.
    const bool heldReader = readerLock_;
    if (heldReader) ReadUnlock();
    FileLockSleep(wait);
    if (heldReader && ReadLock()) changed = true;
  }
  fileLocks.Include(recordNumber);
  deferred.Exclude(recordNumber);
  return changed;
}

void TDataTable::UnlockRecord(std::int32_t recordNumber) {
  if (filesReadOnly_ || (exclusive_ && !transactionLock_)) return;
  if (recordNumber <= 0) Fail(kErrUnlock);
  TRecordsBitmap& fileLocks = PreparedBitmap(fileLocks_, recordNumber);
  if (transactionLock_) {
    // Others may see the record unlocked only when the transaction ends.
    PreparedBitmap(deferredUnlocks_, recordNumber).Include(recordNumber);
    return;
  }
  if (!fileLocks.IsSet(recordNumber) || !dataFile_.UnlockRecord(recordNumber)) Fail(kErrUnlock);
  fileLocks.Exclude(recordNumber);
  PreparedBitmap(deferredUnlocks_, recordNumber).Exclude(recordNumber);
}

void TDataTable::SettleUnseenRecordLocks() {
  if (!transactionLock_ || firstUnseenRecord_ <= 0) return;
  TRecordsBitmap& fileLocks = PreparedBitmap(fileLocks_);
  TRecordsBitmap& deferred = PreparedBitmap(deferredUnlocks_, fileLocks.RecordCount());
  bool refused = false;
  std::int32_t n = firstUnseenRecord_ - 1;
  std::int32_t passed = 0;
  while (fileLocks.FindNext(n, 1, passed)) {
    const bool givenBack = deferred.IsSet(n);
    if (!givenBack && dataFile_.LockRecord(n)) continue;
    refused = refused || !givenBack;
    fileLocks.Exclude(n);
    deferred.Exclude(n);
  }
  // Every lock from here on is one that other processes could ask for.
  firstUnseenRecord_ = dataFile_.NextRecordNumber();
  if (refused) Fail(kErrRecordLocked);
}

void TDataTable::ReleaseRecordLocks(bool deferredOnly) {
  TRecordsBitmap& fileLocks = PreparedBitmap(fileLocks_);
  TRecordsBitmap& deferred = PreparedBitmap(deferredUnlocks_, fileLocks.RecordCount());
  std::int32_t n = 0;
  std::int32_t passed = 0;
  while (fileLocks.FindNext(n, 1, passed)) {
    if (deferredOnly && !deferred.IsSet(n)) continue;
    UnlockRecord(n);
  }
}

// ---------------------------------------------------------------------------------
// Reader, statement and modify locks

bool TDataTable::ReadLock() {
  if (statementLock_ || transactionLock_ || modifyLock_ || readerLock_ || exclusive_ || filesReadOnly_) return false;
  if (!indexFile_.ReadLock(readerBytes_[kReaderIndexByte])) Fail(kErrLockFailure);
  if (BlobFileInUse() && !blobFile_.ReadLock(readerBytes_[kReaderBlobByte])) {
    indexFile_.ReadUnlock(readerBytes_[kReaderIndexByte]);
    Fail(kErrLockFailure);
  }
  readerLock_ = true;
  return ReloadIfChanged();
}

void TDataTable::ReadUnlock() {
  if (!readerLock_ || exclusive_ || filesReadOnly_) return;
  bool released = true;
  if (BlobFileInUse()) released = blobFile_.ReadUnlock(readerBytes_[kReaderBlobByte]);
  released = indexFile_.ReadUnlock(readerBytes_[kReaderIndexByte]) && released;
  readerLock_ = false;
  if (!released) Fail(kErrUnlock);
}

bool TDataTable::WriteLock() {
  if (statementLock_ || transactionLock_ || modifyLock_ || exclusive_ || filesReadOnly_) return false;
  if (!indexFile_.ReadLock(readerBytes_[kStatementIndexByte])) Fail(kErrLockFailure);
  if (BlobFileInUse() && !blobFile_.ReadLock(readerBytes_[kStatementBlobByte])) {
    indexFile_.ReadUnlock(readerBytes_[kStatementIndexByte]);
    Fail(kErrLockFailure);
  }
  statementLock_ = true;
  return ReloadIfChanged();
}

void TDataTable::WriteUnlock() {
  if (!statementLock_ || exclusive_ || filesReadOnly_) return;
  bool released = true;
  if (BlobFileInUse()) released = blobFile_.ReadUnlock(readerBytes_[kStatementBlobByte]);
  released = indexFile_.ReadUnlock(readerBytes_[kStatementIndexByte]) && released;
  statementLock_ = false;
  if (!released) Fail(kErrUnlock);
}

bool TDataTable::ModifyLock() {
  if (modifyLock_ || exclusive_ || filesReadOnly_) return false;
  // All or nothing: what was taken is given back before the failure is reported.
  const bool takeHeader = !transactionLock_;
  if (takeHeader && !dataFile_.LockHeader()) Fail(kErrLockFailure);
  if (!indexFile_.WriteLock()) {
    if (takeHeader) dataFile_.UnlockHeader();
    Fail(kErrLockFailure);
  }
  if (BlobFileInUse() && !blobFile_.WriteLock()) {
    indexFile_.WriteUnlock();
    if (takeHeader) dataFile_.UnlockHeader();
    Fail(kErrLockFailure);
  }
  modifyLock_ = true;
  // Under the transaction lock no other process can have written since it was taken.
  if (transactionLock_) return false;
  const bool changed = ReloadIfChanged();
  // The change is written through before the lock goes: its BLOB blocks are ordered
  // around its records (WriteCache).
  if (BlobFileInUse()) blobFile_.BeginWriteThrough();
  return changed;
}

void TDataTable::ModifyUnlock() {
  if (!modifyLock_ || exclusive_ || filesReadOnly_) return;
  blobFile_.EndWriteThrough();
  bool released = true;
  if (BlobFileInUse()) released = blobFile_.WriteUnlock();
  released = indexFile_.WriteUnlock() && released;
  if (!transactionLock_) released = dataFile_.UnlockHeader() && released;
  modifyLock_ = false;
  if (!released) Fail(kErrLockFailure);
}

// ---------------------------------------------------------------------------------
// Transactions

void TDataTable::TransactionLock() {
  if (transactionLock_ || filesReadOnly_) return;
  if (!dataFile_.LockHeader()) Fail(kErrLockFailure);
  transactionLock_ = true;
  if (!exclusive_) ReloadIfChanged();
  // The slots appended from here on stay unseen by other processes until written.
  firstUnseenRecord_ = dataFile_.NextRecordNumber();
}

void TDataTable::TransactionUnlock() {
  if (!transactionLock_ || filesReadOnly_) return;
  bool released = dataFile_.UnlockHeader();
  transactionLock_ = false;
  firstUnseenRecord_ = 0;
  if (!released) Fail(kErrLockFailure);
  if (!exclusive_) ReleaseRecordLocks(true);
}

void TDataTable::StartTransaction() {
  if (readOnly_ || inTransaction_) return;
  // An exclusive table's earlier changes are written first, so that a rollback loses
  // only the transaction's own work.
  if (exclusive_) WriteCache(false, false, false);
  inTransaction_ = true;
  transactionLock_ = false;
  try {
    TransactionLock();
  } catch (...) {
    // The transaction did not start: the table is left outside one, without its lock.
    inTransaction_ = false;
    try {
      TransactionUnlock();
    } catch (...) {
    }
    throw;
  }
}

void TDataTable::Rollback() {
  if (readOnly_ || !inTransaction_) return;
  inTransaction_ = false;
  std::exception_ptr failure;
  // Before the appended slots go with the cache: a lock a cursor still holds on one
  // stays the process's, as a lock in the file.
  RunKeepingFirstFailure(failure, [&] { SettleUnseenRecordLocks(); });
  RunKeepingFirstFailure(failure, [&] { DropCache(true, true); });
  RunKeepingFirstFailure(failure, [&] { TransactionUnlock(); });
  if (failure) std::rethrow_exception(failure);
}

void TDataTable::Commit(bool final) {
  if (readOnly_ || !inTransaction_) return;
  std::exception_ptr failure;
  // The appended records become visible with the write-back: the locks still held on
  // them reach the file first. A refused one does not stop the commit.
  RunKeepingFirstFailure(failure, [&] { SettleUnseenRecordLocks(); });
  if (final) {
    inTransaction_ = false;
    RunKeepingFirstFailure(failure, [&] {
      ModifyLock();
      std::exception_ptr writing;
      RunKeepingFirstFailure(writing, [&] {
        WriteCache(true, true, true);
        FlushFiles();
      });
      ModifyUnlock();
      if (writing) std::rethrow_exception(writing);
    });
    // The transaction lock goes on every path, so that a failed commit never leaves
    // other processes waiting on the header byte.
    RunKeepingFirstFailure(failure, [&] { TransactionUnlock(); });
    if (failure) std::rethrow_exception(failure);
    return;
  }
  try {
    ModifyLock();
  } catch (...) {
    if (failure) std::rethrow_exception(failure);
    throw;
  }
  RunKeepingFirstFailure(failure, [&] {
    inTransaction_ = false;
    WriteCache(false, true, true);
    FlushFiles();
    // The deferred unlocks happen now, as the transaction lock is out of the way.
    transactionLock_ = false;
    ReleaseRecordLocks(true);
  });
  // The header byte was held throughout: the transaction goes on.
  transactionLock_ = true;
  inTransaction_ = true;
  RunKeepingFirstFailure(failure, [&] { ModifyUnlock(); });
  if (failure) std::rethrow_exception(failure);
}

// ---------------------------------------------------------------------------------
// Cache write-back

void TDataTable::WriteCache(bool trim, bool forceDataHeaders, bool forceIndexHeader) {
  if (readOnly_) return;
  if (inTransaction_) {
    // Nothing reaches the files; the raised counters tell the other cursors of the
    // process that the table changed.
    if (dataFile_.Opened) dataFile_.MarkChanged();
    if (indexFile_.Opened) indexFile_.MarkChanged();
    if (blobFile_.Opened) blobFile_.MarkChanged();
    modified_ = true;
    return;
  }
  // The BLOB blocks a change took, with the header that accounts for them, reach the
  // file before the records that name them; the blocks it gave back join the free
  // chain only after the records that no longer name them. A process killed in between
  // leaves blocks unused, never named twice.
  const bool blobs = BlobFileInUse();
  const std::int32_t blobCounter = blobs ? blobFile_.ChangeCounter() : 0;
  if (blobs) blobFile_.FlushBlocks();
  if (dataFile_.Opened) {
    dataFile_.FlushRecords();
    dataFile_.WriteHeader(forceDataHeaders);
    if (dataFile_.DefinitionsChanged()) dataFile_.WriteFieldDefs();
    if (trim) dataFile_.TrimCache();
  }
  if (indexFile_.Opened) {
    indexFile_.FlushPages();
    indexFile_.WriteHeader(forceIndexHeader);
    if (trim) indexFile_.TrimPageCaches();
  }
  if (blobs) {
    blobFile_.FreeHeldBlocks();
    blobFile_.FlushBlocks();
    // A header written above already told other processes of the change.
    blobFile_.WriteHeader(forceDataHeaders && blobFile_.ChangeCounter() == blobCounter);
    if (trim) blobFile_.TrimBlockCache();
  }
}

void TDataTable::DropCache(bool trim, bool rereadHeaders) {
  if (dataFile_.Opened) {
    dataFile_.DropCache();
    if (trim) dataFile_.TrimCache();
    if (rereadHeaders) dataFile_.ReadHeader();
  }
  if (indexFile_.Opened) {
    indexFile_.DropPages();
    if (trim) indexFile_.TrimPageCaches();
    if (rereadHeaders) indexFile_.ReadHeader();
  }
  if (blobFile_.Opened) {
    blobFile_.DropBlocks();
    if (trim) blobFile_.TrimBlockCache();
    if (rereadHeaders) blobFile_.ReadHeader();
  }
}

void TDataTable::FlushFiles() {
  if (readOnly_ || ForceBufferFlush()) return;
  if (dataFile_.Opened) dataFile_.Flush();
  if (indexFile_.Opened) indexFile_.Flush();
  if (blobFile_.Opened) blobFile_.Flush();
}

// ---------------------------------------------------------------------------------
// What the files ask of the table

std::string TDataTable::TableName() const { return dataFile_.FileName.empty() ? name_ : dataFile_.FileName; }

bool TDataTable::ForceBufferFlush() const {
  TDataSession* session = Session();
  return session && session->ForceBufferFlush;
}

bool TDataTable::StrictChangeDetection() const {
  TDataSession* session = Session();
  return session && session->StrictChangeDetection;
}

bool TDataTable::IsValidValueText(std::string_view text, std::uint8_t dataType) const {
  return vellum::IsValidValueText(text, dataType);
}

bool TDataTable::FindKeyField(std::uint16_t number, std::uint8_t& dataType, std::uint8_t& storedSize) const {
  TEngineFieldDesc desc;
  if (!dataFile_.GetFieldDescByNumber(number, desc)) return false;
  dataType = desc.DataType;
  storedSize = desc.StoredSize;
  return true;
}

}  // namespace vellum
