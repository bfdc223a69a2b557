#pragma once
// TDataTable: the one object of the process behind all cursors on the same table of a
// directory. It owns the table's data, index and BLOB files with their caches and is
// where the process coordinates with others over the same files: byte locks for
// readers, writers, records and transactions, the change counters that tell it another
// process has written, and the write-back and flushing of cached changes.
//
// A shared table writes each change through (its cursor writes the caches back before
// the change returns); an exclusive one keeps its changes cached until it closes, a
// transaction starts or commits, or the caches are written explicitly. Inside a
// transaction nothing reaches the files before the commit.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/blob_file.h"
#include "engine/data_file.h"
#include "engine/index_file.h"
#include "engine/index_links.h"
#include "engine/table_links.h"
#include "support/records_bitmap.h"

namespace vellum {

class TDataDirectory;
class TDataSession;
struct TTableDefinition;

class TDataTable : public TTableLink, public TKeyFieldSource {
 public:
  // The record bitmaps start with room for this many records.
  static constexpr std::int32_t kInitialBitmapRecords = 8192;

  explicit TDataTable(TDataDirectory* directory);
  TDataTable(const TDataTable&) = delete;
  TDataTable& operator=(const TDataTable&) = delete;
  // Closes the table (final) and frees the files.
  ~TDataTable() override;

  // Life and files.
  // The name is kept with the extension ".DAT".
  void SetName(std::string_view name);
  const std::string& Name() const { return name_; }
  void SetExclusive(bool exclusive) { exclusive_ = exclusive; }
  void SetInMemory(bool inMemory) { inMemory_ = inMemory; }
  void SetTemporary(bool temporary) { temporary_ = temporary; }
  void AddUser() { ++users_; }

  TDataDirectory* Directory() const { return directory_; }
  TDataSession* Session() const;
  std::int32_t Users() const { return users_; }
  bool IsOpen() const { return open_; }
  bool IsExclusive() const { return exclusive_; }
  bool IsReadOnly() const { return readOnly_; }
  bool FilesReadOnly() const { return filesReadOnly_; }
  bool IsInMemory() const { return inMemory_; }
  bool IsTemporary() const { return temporary_; }
  bool IndexRecreated() const { return indexRecreated_; }
  bool InTransaction() const { return inTransaction_; }
  bool HoldsReaderLock() const { return readerLock_; }
  bool HoldsStatementLock() const { return statementLock_; }
  bool HoldsModifyLock() const { return modifyLock_; }
  bool HasBlobFields() const { return dataFile_.BlobFieldCount() > 0; }

  // Each file's name (the directory's path unless in-memory, the table name with the
  // file's extension) and open options.
  void BuildFileNames();
  // Opens the files with one user; a table whose files are open (kept by a transaction)
  // only gets its user. A missing index file is created empty (IndexRecreated); any
  // other failure closes what was opened and passes on.
  void Open();
  // One user less; the last one outside a transaction writes an exclusive table's
  // caches (a temporary one with final set drops them), releases every lock and closes
  // the files. The files are closed also when writing fails; the failure passes on.
  void Close(bool final);
  // Creates the three files with one user, exclusive.
  void CreateFiles(const TTableDefinition& definition);
  void DeleteFiles();
  // To a new name (in the directory unless it has a path part), or with toBackup to the
  // backup extensions ".DBK", ".IBK", ".BBK" of the new name.
  void RenameFiles(std::string_view newName, bool toBackup);
  void BackupIndexFile();
  void RestoreIndexFile(bool noCopy, bool deleteBackup);
  // Each open file reset to an empty table; Empty drops the caches too.
  void EmptyFiles();
  void Empty();
  void CheckHeaders();
  // Sorts the records in place (the record sorter, run files in the session's private
  // directory) and renews what depends on record numbers: the index of record slots
  // and the active record count. The caller has made sure that no other index exists.
  void SortRecords(const TSortRequest& request);

  // Change detection, locks and transactions. The operations that take a lock return
  // true when another process had changed the files (the caller re-positions).
  bool ReloadIfChanged();
  // Under the transaction lock, a slot the transaction appended (at or beyond the next
  // record number the files had when the lock was taken or last written back) is seen
  // by no other process: its lock is kept in the file-lock bitmap alone until a
  // write-back or the rollback settles it (SettleUnseenRecordLocks).
  bool LockRecord(std::int32_t recordNumber);
  void UnlockRecord(std::int32_t recordNumber);
  void ReleaseRecordLocks(bool deferredOnly);
  // Whether the lock of that record is one that only this process knows of.
  bool IsUnseenRecord(std::int32_t recordNumber) const {
    return transactionLock_ && firstUnseenRecord_ > 0 && recordNumber >= firstUnseenRecord_;
  }
  bool ReadLock();
  void ReadUnlock();
  // The statement lock: a reader byte of its own, held across a whole statement.
  bool WriteLock();
  void WriteUnlock();
  // Around every change: the data header byte (unless the transaction holds it), then
  // the writer ranges of the index and BLOB files; all or nothing.
  bool ModifyLock();
  void ModifyUnlock();
  void TransactionLock();
  void TransactionUnlock();
  void StartTransaction();
  void Rollback();
  // final ends the transaction; otherwise the changes are written and it goes on. The
  // transaction lock is released on every path of a final commit.
  void Commit(bool final);

  // Cache write-back.
  void WriteCache(bool trim, bool forceDataHeaders, bool forceIndexHeader);
  void DropCache(bool trim, bool rereadHeaders);
  void FlushFiles();

  // The record bitmaps, each made to cover the records up to the next record number.
  TRecordsBitmap& FileLocks() { return PreparedBitmap(fileLocks_); }
  TRecordsBitmap& CursorLocks() { return PreparedBitmap(cursorLocks_); }
  TRecordsBitmap& DeferredUnlocks() { return PreparedBitmap(deferredUnlocks_); }

  // The reader byte numbers: reader lock in the index and BLOB file, statement lock in
  // the index and BLOB file.
  std::uint16_t ReaderByte(int which) const { return readerBytes_[which]; }

  // The files.
  TDataFile& DataFile() { return dataFile_; }
  TIndexFile& IndexFile() { return indexFile_; }
  TBlobFile& BlobFile() { return blobFile_; }

  // Pass-through operations for the cursors, definitions, restructuring and the sorter.
  // Data file header.
  std::uint16_t FieldCount() const { return dataFile_.FieldCount(); }
  std::uint16_t RecordSize() const { return dataFile_.RecordSize(); }
  std::uint16_t BlobFieldCount() const { return dataFile_.BlobFieldCount(); }
  std::uint32_t BlobBlockSize() const { return dataFile_.BlobBlockSize(); }
  std::uint16_t GetLanguageID() const { return dataFile_.GetLanguageID(); }
  std::uint16_t GetSortID() const { return dataFile_.GetSortID(); }
  std::uint16_t UserMajorVersion() const { return dataFile_.UserMajorVersion(); }
  std::uint16_t UserMinorVersion() const { return dataFile_.UserMinorVersion(); }
  std::int32_t LastAutoIncrement() const { return dataFile_.LastAutoIncrement(); }
  void SetLastAutoIncrement(std::int32_t value) { dataFile_.SetLastAutoIncrement(value); }
  std::int32_t NextBlobId() { return dataFile_.NextBlobId(); }
  std::string GetDescription() const { return dataFile_.GetDescription(); }
  bool Encrypted() const { return dataFile_.Encrypted(); }
  std::string GetPassword() const { return dataFile_.GetPassword(); }
  void SetHeaderInfo(std::string_view password, std::string_view description, std::int32_t lastAutoIncrement,
                     std::uint16_t userMajor, std::uint16_t userMinor) {
    dataFile_.SetHeaderInfo(password, description, lastAutoIncrement, userMajor, userMinor);
  }
  void CopyHeader(std::uint8_t* out) const { dataFile_.CopyHeader(out); }
  std::int32_t PhysicalRecordCount() const { return dataFile_.PhysicalRecordCount(); }
  std::int32_t DataChangeCounter() const { return dataFile_.ChangeCounter(); }
  // Field descriptors.
  bool GetFieldDesc(std::int32_t position, TEngineFieldDesc& out) const {
    return dataFile_.GetFieldDesc(position, out);
  }
  bool GetFieldDescByNumber(std::uint16_t number, TEngineFieldDesc& out) const {
    return dataFile_.GetFieldDescByNumber(number, out);
  }
  bool GetFieldDescByName(std::string_view name, TEngineFieldDesc& out) const {
    return dataFile_.GetFieldDescByName(name, out);
  }
  void UpdateFieldDesc(std::int32_t position, const TEngineFieldDesc& desc) {
    dataFile_.UpdateFieldDesc(position, desc);
  }
  // Records.
  TRecord* TakeRecordBuffer() { return dataFile_.TakeRecordBuffer(); }
  void ReturnRecordBuffer(TRecord*& record) { dataFile_.ReturnRecordBuffer(record); }
  std::int32_t NextFreeRecord() const { return dataFile_.NextFreeRecord(); }
  bool TakeFreeRecord(TCursorLink* cursor, TRecord*& record) { return dataFile_.TakeFreeRecord(cursor, record); }
  void DeleteRecord(TRecord* record) { dataFile_.DeleteRecord(record); }
  bool GetRecord(TCursorLink* cursor, std::int32_t n, bool readAhead, bool useCursorRunLength,
                 std::int32_t direction, TRecord*& record) {
    return dataFile_.GetRecord(cursor, n, readAhead, useCursorRunLength, direction, record);
  }
  void ReleaseRecord(TRecord* record) { dataFile_.ReleaseRecord(record); }
  // Index file.
  std::int32_t ActiveCount() const { return indexFile_.ActiveCount(); }
  void SetActiveCount(std::int32_t count) { indexFile_.SetActiveCount(count); }
  void IncActiveCount() { indexFile_.IncActiveCount(); }
  void DecActiveCount() { indexFile_.DecActiveCount(); }
  std::int32_t SecondaryCount() const { return indexFile_.SecondaryCount(); }
  void SetSecondaryCount(std::int32_t count) { indexFile_.SetSecondaryCount(count); }
  bool NoPrimaryIndex() const { return indexFile_.NoPrimaryIndex(); }
  void SetNoPrimaryIndex(bool flag) { indexFile_.SetNoPrimaryIndex(flag); }
  void GetIndexDesc(std::int32_t index, TEngineIndexDesc& desc) const { indexFile_.GetIndexDesc(index, desc); }
  void GetIndexFields(std::int32_t index, std::uint8_t* fields) const { indexFile_.GetIndexFields(index, fields); }
  void SetIndexDesc(std::int32_t index, const TEngineIndexDesc& desc) { indexFile_.SetIndexDesc(index, desc); }
  void SetIndexNameAndFields(std::int32_t index, const TEngineIndexDesc& desc) {
    indexFile_.SetIndexNameAndFields(index, desc);
  }
  void AddSecondaryIndex(const TEngineIndexDesc& desc) { indexFile_.AddSecondaryIndex(desc); }
  void DeleteIndex(std::int32_t index, bool remove) { indexFile_.DeleteIndex(index, remove); }
  void SetRootPage(std::int32_t index, std::int32_t offset) { indexFile_.SetRootPage(index, offset); }
  std::int32_t IndexChangeCounter() const { return indexFile_.ChangeCounter(); }
  bool GetPage(TIndexCursor& cursor, std::int32_t offset, TPage*& page, bool blank) {
    return indexFile_.GetPage(cursor, offset, page, blank);
  }
  void ReleasePage(TPage* page) { indexFile_.ReleasePage(page); }
  bool GetRootPage(TIndexCursor& cursor, std::int32_t which, bool& startOver, TPage*& page) {
    return indexFile_.GetRootPage(cursor, which, startOver, page);
  }
  void AllocatePage(TIndexCursor& cursor, TPage*& page) { indexFile_.AllocatePage(cursor, page); }
  void FreePage(TIndexCursor& cursor, TPage* page) { indexFile_.FreePage(cursor, page); }
  TPage* TakePageBuffer() { return indexFile_.TakePageBuffer(); }
  void ReturnPageBuffer(TPage*& page) { indexFile_.ReturnPageBuffer(page); }
  // BLOB file; a table without BLOB fields answers 0.
  std::int32_t BlobChangeCounter() const { return HasBlobFields() ? blobFile_.ChangeCounter() : 0; }
  std::int32_t BlobFreeBlockHead() const { return HasBlobFields() ? blobFile_.FreeBlockHead() : 0; }
  bool TakeFreeBlock(TCursorLink* cursor, TBlock*& block) { return blobFile_.TakeFreeBlock(cursor, block); }
  bool GetBlock(TCursorLink* cursor, std::int32_t offset, bool readAhead, std::int32_t count, TBlock*& block) {
    return blobFile_.GetBlock(cursor, offset, readAhead, count, block);
  }
  void ReleaseBlock(TBlock* block) { blobFile_.ReleaseBlock(block); }
  bool FreeBlobChain(TCursorLink* cursor, std::int32_t blobId, std::int32_t& firstBlock) {
    return blobFile_.FreeBlobChain(cursor, blobId, firstBlock);
  }
  bool FreeChainFrom(TCursorLink* cursor, std::int32_t blobId, std::int32_t count, TBlock* block) {
    return blobFile_.FreeChainFrom(cursor, blobId, count, block);
  }

  // TTableLink: what the table files ask of their table.
  std::string TableName() const override;
  bool HoldsTransactionLock() const override { return transactionLock_; }
  bool IsModified() const override { return modified_; }
  void MarkModified() override { modified_ = true; }
  bool IsEncrypted() const override { return dataFile_.Encrypted(); }
  bool HasPrimaryIndex() const override { return !indexFile_.NoPrimaryIndex(); }
  bool ForceBufferFlush() const override;
  bool StrictChangeDetection() const override;
  bool IsValidValueText(std::string_view text, std::uint8_t dataType) const override;

  // TKeyFieldSource: the field definitions for the index file's key checks.
  bool FindKeyField(std::uint16_t number, std::uint8_t& dataType, std::uint8_t& storedSize) const override;

 private:
  [[noreturn]] void Fail(std::int32_t code) const;
  // The BLOB file takes part in locks and write-back only when the table has BLOB
  // fields and the file is open.
  bool BlobFileInUse() const { return HasBlobFields() && blobFile_.Opened; }
  TRecordsBitmap& PreparedBitmap(TRecordsBitmap& bitmap, std::int32_t atLeast = 0);
  // Before the records the transaction appended become visible (a commit) or go (a
  // rollback): each of their locks still held and not given back is taken in the
  // operating system, the others are forgotten without an unlock. A lock that another
  // process holds is not the process's any more: 10258, after all were settled.
  void SettleUnseenRecordLocks();
  // The file name for one of the table's extensions.
  std::string FileNameWith(std::string_view extension) const;
  void ApplyFileOptions(TFileHandler& file, std::string_view extension);
  void CloseFiles();
  // Index 31 anew for records 1 .. count, all active, with the given row ids.
  void RebuildSlotIndex(const TSortedRowIds& rowIds);
  // Gives the entries of index 31 their new record numbers when it holds exactly the
  // keys of the sorted entries (row-id bits over record number); false, with some
  // entries maybe renumbered, when it does not.
  bool RenumberSlotIndex(const std::uint64_t* entries, std::int32_t count);

  TDataDirectory* directory_;
  std::int32_t users_ = 0;
  std::string name_;
  bool open_ = false;
  bool exclusive_ = false;
  bool readOnly_ = false;
  bool filesReadOnly_ = false;
  bool inMemory_ = false;
  bool temporary_ = false;
  TDataFile dataFile_;
  TIndexFile indexFile_;
  TBlobFile blobFile_;
  bool indexRecreated_ = false;
  TRecordsBitmap fileLocks_;
  TRecordsBitmap cursorLocks_;
  TRecordsBitmap deferredUnlocks_;
  bool statementLock_ = false;
  bool readerLock_ = false;
  bool modifyLock_ = false;
  std::uint16_t readerBytes_[4] = {};
  bool transactionLock_ = false;
  // The first record number that no other process can see while the transaction lock
  // is held; 0 without the lock.
  std::int32_t firstUnseenRecord_ = 0;
  bool inTransaction_ = false;
  bool modified_ = false;
};

// Which reader byte ReaderByte gives.
inline constexpr int kReaderIndexByte = 0;
inline constexpr int kReaderBlobByte = 1;
inline constexpr int kStatementIndexByte = 2;
inline constexpr int kStatementBlobByte = 3;

}  // namespace vellum
