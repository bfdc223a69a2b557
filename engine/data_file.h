#pragma once
// TDataFile: the handler of a table's data file (.DAT): the 127-byte header, the field
// definitions and the records. It keeps the header and the definitions in memory, serves
// records from a cache of record buffers filled by reading runs of consecutive records,
// writes changed records back in runs, keeps the chain of deleted slots and the counters,
// and owns the record lock bytes and the table's modify and transaction byte.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data_file_header.h"
#include "engine/engine_field_desc.h"
#include "engine/record.h"
#include "engine/record_sorter.h"
#include "engine/table_links.h"
#include "support/engine_errors.h"
#include "support/file_handler.h"
#include "engine/buffer_cache.h"
#include "engine/cached_file_parts.h"
#include "support/system_list.h"

namespace vellum {

// Where the record area starts, and where record n lies, for F fields and size R.
inline std::int64_t RecordAreaStart(std::int64_t fieldCount) {
  return TDataFileHeader::kStoredSize + TEngineFieldDesc::kStoredSize * fieldCount;
}
inline std::int64_t RecordPosition(std::int64_t fieldCount, std::int64_t recordSize, std::int64_t n) {
  return RecordAreaStart(fieldCount) + (n - 1) * recordSize;
}

// Lock bytes above the largest record area.
inline constexpr std::int32_t kDataHeaderLockByte = 0x7FFFFFFF;
inline constexpr std::int32_t kRecordLockBase = 0x7FFFFFFE;  // record n: base - n

// Limits of the record area.
inline constexpr std::int64_t kMaxRecordNumber = 100000000;
inline constexpr std::int64_t kMaxRecordArea = 2000000000;

class TDataFile : public TFileHandler {
 public:
  static constexpr std::int32_t kBufferStep = 32767;
  static constexpr std::int32_t kInitialBuffer = 65535;
  static constexpr std::int32_t kCacheBytes = 131070;
  static constexpr std::int32_t kMaxCacheRecords = 8191;
  static constexpr std::int32_t kTransactionGrowth = 255;
  static constexpr std::int32_t kRunBytes = 65535;
  static constexpr std::int32_t kPoolCapacity = 16383;

  explicit TDataFile(TTableLink* table);
  ~TDataFile() override;

  void Open() override;
  // Frees the definitions and drops the cache; nothing is written.
  void Close() override;

  // Starts a new table: the header and definitions are kept in memory and written by the
  // next write-back; the file is created empty and left open.
  void CreateTableHeader(std::uint16_t languageId, std::uint16_t sortId, std::uint16_t userMajor,
                         std::uint16_t userMinor, bool encrypted, std::string_view password,
                         std::string_view description, std::uint16_t blobBlockSize, std::uint16_t fieldCount,
                         const TEngineFieldDesc* const* descriptors);
  // The open-time validation of header, definitions and file size.
  void CheckHeader();
  // Cuts the file to its header and definitions and resets the counters.
  void EmptyTable();

  void ReadHeader();
  // Writes the header when forced or changed.
  void WriteHeader(bool force);
  // Takes over the header on disk when another process has written it.
  bool HeaderChanged();
  // Raises the change counter in memory only (inside a transaction).
  void MarkChanged();
  void CopyHeader(std::uint8_t* out) const { header_.Encode(out); }
  const TDataFileHeader& Header() const { return header_; }

  void ReadFieldDefs();
  void WriteFieldDefs();
  bool DefinitionsChanged() const { return definitionsChanged_; }

  // Copies of a descriptor; false (out untouched) when there is none.
  bool GetFieldDesc(std::int32_t position, TEngineFieldDesc& out) const;
  bool GetFieldDescByNumber(std::uint16_t number, TEngineFieldDesc& out) const;
  bool GetFieldDescByName(std::string_view name, TEngineFieldDesc& out) const;
  // The descriptor held for a position (1 to F), for reading; nullptr outside.
  const TEngineFieldDesc* FieldDesc(std::int32_t position) const;
  // Number, name, subtype, description, required flag and the three texts.
  void UpdateFieldDesc(std::int32_t position, const TEngineFieldDesc& desc);

  std::int32_t ChangeCounter() const { return header_.ChangeCounter; }
  std::uint16_t FieldCount() const { return header_.FieldCount; }
  std::uint16_t BlobFieldCount() const { return header_.BlobFieldCount; }
  std::uint16_t RecordSize() const { return header_.RecordSize; }
  // The stored value, 512 when it is 0.
  std::uint32_t BlobBlockSize() const { return header_.BlobBlockSize == 0 ? 512 : header_.BlobBlockSize; }
  std::uint16_t GetLanguageID() const { return header_.LanguageID; }
  std::uint16_t GetSortID() const { return header_.SortID; }
  std::uint16_t UserMajorVersion() const { return header_.UserMajorVersion; }
  std::uint16_t UserMinorVersion() const { return header_.UserMinorVersion; }
  bool Encrypted() const { return header_.Encrypted != 0; }
  std::int32_t LastAutoIncrement() const { return header_.LastAutoIncrement; }
  std::int32_t PhysicalRecordCount() const { return header_.NextRecord - 1; }
  std::int32_t NextRecordNumber() const { return header_.NextRecord; }
  std::int32_t DeletedChainHead() const { return header_.DeletedHead; }
  bool IsHeaderChanged() const { return header_.HeaderChanged != 0; }

  // The header counters a record operation changes, saved before it and put back when
  // an operation that failed part-way is undone. Putting back a smaller next record
  // number forgets the cached slots taken at the end since.
  struct TSlotCounters {
    std::int32_t NextRecord = 0;
    std::int32_t DeletedHead = 0;
    std::int32_t LastAutoIncrement = 0;
    std::int32_t LastBlobId = 0;
  };
  TSlotCounters SlotCounters() const;
  void RestoreSlotCounters(const TSlotCounters& counters);

  void SetLastAutoIncrement(std::int32_t value);
  std::int32_t NextAutoIncrement();
  std::int32_t NextBlobId();
  std::string GetDescription() const;
  std::string GetPassword() const;
  void SetHeaderInfo(std::string_view password, std::string_view description, std::int32_t lastAutoIncrement,
                     std::uint16_t userMajor, std::uint16_t userMinor);

  // Records. GetRecord answers false (and no record) when the cache missed and the
  // table had been changed by another process: the caller starts over.
  bool GetRecord(TCursorLink* cursor, std::int32_t n, bool readAhead, bool useCursorRunLength,
                 std::int32_t direction, TRecord*& record);
  void ReleaseRecord(TRecord* record);
  TRecord* TakeRecordBuffer() { return pool_.Pop(); }
  void ReturnRecordBuffer(TRecord*& record) { pool_.Push(record); }
  std::int32_t NextFreeRecord() const;
  // The slot of an insert: a reused deleted slot or a new one. False as for GetRecord.
  bool TakeFreeRecord(TCursorLink* cursor, TRecord*& record);
  void DeleteRecord(TRecord* record);
  bool FlushRecords();
  void DropCache();
  void TrimCache();

  // Rewrites the records in the order of the request (the record sorter); run files go
  // to runDirectory. The number of records the file holds afterwards, all active; the
  // row ids of the records kept go to rowIds when it is given.
  std::int32_t SortRecords(const TSortRequest& request, std::string_view runDirectory, TSortedRowIds* rowIds);

  // Lock bytes.
  bool LockRecord(std::int32_t n);
  bool UnlockRecord(std::int32_t n);
  bool LockHeader();
  bool UnlockHeader();

  // The cache as it stands (for the table and for tests).
  std::int32_t CachedCount() const { return cache_.Count; }
  std::int32_t CacheCapacity() const { return cache_.Capacity; }
  TRecord* CachedAt(std::int32_t index) const { return cache_.At<TRecord>(index); }
  TRecord* MostRecentlyUsed() const { return cache_.Head; }
  std::int32_t ReadAheadLimit() const { return readAheadCount_; }
  std::int32_t PooledCount() const { return pool_.Count(); }
  TTableLink* Table() const { return table_; }

 private:
  friend class TRecordSorter;

  [[noreturn]] void Corrupt(std::int32_t code) const;
  std::int64_t PositionOf(std::int32_t n) const {
    return RecordPosition(header_.FieldCount, header_.RecordSize, n);
  }
  std::int32_t CacheLimit() const;
  void FreeFieldDescs();

  // The cache: lookup, slots, the most-recently-used chain.
  // Index of record n in the cache list, or -1 with the insertion position.
  // A buffer for record n, position being where n would be listed. With list the
  // buffer is listed there at once; else it is left to the caller (or a pending read).
  TRecord* TakeCacheSlot(std::int32_t n, std::int32_t& position, bool list = false);
  // Lists the buffers a read has taken but not listed yet.
  void ListPendingSlots();
  void ReadRecords(std::int32_t n, std::int32_t count, std::int32_t direction);
  // The write-back's hooks (cached_file::WriteRuns).
  template <class TBuffer, class TFile>
  friend void cached_file::WriteRuns(TFile& file, TSystemList& list, std::int64_t unit);
  static constexpr std::int32_t kRunCorrupt = kErrRecordsCorrupt;
  std::int64_t RunPosition(const TRecord* record) const;
  void StoreForRun(TRecord* record, std::uint8_t* bytes);
  bool ShortReadAllowed() const;
  void FlushIfForced();

  TTableLink* table_;
  std::uint8_t* readBuffer_ = nullptr;
  std::int32_t readCapacity_ = 0;
  std::uint8_t* writeBuffer_ = nullptr;
  std::int32_t writeCapacity_ = 0;
  std::int64_t runLength_ = 0;
  std::int64_t runPosition_ = 0;
  std::int32_t readAheadCount_ = 0;
  TDataFileHeader header_;
  bool definitionsChanged_ = false;
  // The definitions were read in the form of older engines (only part of them
  // scrambled); they are rewritten in the current form before the header is written
  // with the current engine version.
  bool definitionsInOldForm_ = false;
  TEngineFieldDesc* fieldDescs_[TDataFileHeader::kMaxFields] = {};
  TBufferCache<TRecord> cache_;
  TSystemList workList_;
  // Buffers taken by a read of several records, in the order taken, that join the sorted
  // list together when the read ends; they count as cached meanwhile.
  std::vector<TRecord*> pendingSlots_;
  TRecordStack pool_;
};

}  // namespace vellum
