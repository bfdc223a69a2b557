#pragma once
// TIndexFile: the handler of a table's index file. It keeps the 4096-byte header with
// the 32 index descriptors in memory, serves the B-tree pages of each index from a cache
// of its own, recycles page buffers through a pool, writes changed pages back in runs
// of consecutive pages and owns the reader and writer lock bytes of the file.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/buffer_store.h"
#include "engine/index_layout.h"
#include "engine/lookup_path.h"
#include "support/file_handler.h"
#include "support/system_list.h"

namespace vellum {

class TIndexCursor;
class TKeyFieldSource;
class TPage;
class TPageStack;
class TTableLink;

class TIndexFile : public TFileHandler {
 public:
  static constexpr std::int32_t kCacheCapacity = 15;
  static constexpr std::int32_t kCacheGrowth = 64;
  // The store of clean pages the caches gave up: at most 8192 pages and 64 MiB of their
  // unpacked entries.
  static constexpr std::int32_t kStorePages = 8192;
  static constexpr std::int64_t kStoreBytes = 64 << 20;
  static constexpr std::int32_t kBufferStep = 32767;
  static constexpr std::int32_t kInitialBufferSize = 16384;
  static constexpr std::int32_t kMaxEndOfFile = 2000000000;
  // Writers take the whole range, which covers every reader byte 0x7FFFFFFF - r.
  static constexpr std::int32_t kWriterRangeStart = 0x7FFF0000;
  static constexpr std::int32_t kWriterRangeLength = 0xFFFF;
  static constexpr std::int32_t kReaderByteBase = 0x7FFFFFFF;
  // Reader bytes are 0x7FFFFFFF - r for r from 1 to 65534.
  static constexpr std::uint32_t kReaderByteRange = 65535;

  // The table and the source of its field definitions outlive the handler.
  TIndexFile(TTableLink* table, const TKeyFieldSource* fields);
  ~TIndexFile() override;

  // Life and header.
  // Reads the header. A header read from the file with a secondary index count above
  // 30 is corrupt (8961) and is not taken.
  void Open() override;
  // Drops every cached page; nothing is written.
  void Close() override;
  // A new file whose header is written by the next write-back.
  void CreateNew() override;
  // The open-time check of the header: descriptors, key sizes, field counts and page
  // offsets (8961), the version (12035).
  void CheckHeader();
  void EmptyIndexFile();
  void ReadHeader();
  void WriteHeader(bool force);
  // Takes the header on disk when another process changed it, after the open-time
  // check of it (8961, and the image stays as it was).
  bool HeaderChanged();
  void MarkChanged();
  std::int32_t ChangeCounter() const;
  std::int32_t EndOfFile() const;
  bool IsHeaderChanged() const;
  void SetHeaderChanged(bool changed);
  const std::uint8_t* HeaderImage() const { return header_; }

  // Descriptors and header values.
  std::int32_t SecondaryCount() const;
  void SetSecondaryCount(std::int32_t count);
  std::int32_t ActiveCount() const;
  void SetActiveCount(std::int32_t count);
  void IncActiveCount();
  void DecActiveCount();
  // Asked on every step of a cursor: inline.
  bool NoPrimaryIndex() const { return header_[index_header_offset::kNoPrimaryIndex] != 0; }
  void SetNoPrimaryIndex(bool flag);
  void GetIndexDesc(std::int32_t index, TEngineIndexDesc& desc) const;
  // The 16 field numbers as they are stored: 32 bytes.
  void GetIndexFields(std::int32_t index, std::uint8_t* fields) const;
  void SetIndexDesc(std::int32_t index, const TEngineIndexDesc& desc);
  void SetIndexNameAndFields(std::int32_t index, const TEngineIndexDesc& desc);
  // Everything of the slot 0 except its free-page head.
  void ClearIndexDesc(std::int32_t index);
  void SetPrimaryIndex(const TEngineIndexDesc& desc);
  void AddSecondaryIndex(const TEngineIndexDesc& desc);
  void DeleteIndex(std::int32_t index, bool remove);
  std::int32_t RootPage(std::int32_t index) const;
  // The key size of descriptor index as it stands in the header.
  std::uint16_t IndexKeySize(std::int32_t index) const;
  void SetRootPage(std::int32_t index, std::int32_t offset);
  // The head of the index's free-page chain, or the end of file when it is empty.
  std::int32_t FreePageHead(std::int32_t index) const;
  void SetFreePageHead(std::int32_t index, std::int32_t offset);

  // Pages of the cursor's current index.
  // False (no page) when the page had to be read and the table had been changed by
  // another process; the caller starts over. With blank a page read from disk gets only
  // its header.
  bool GetPage(TIndexCursor& cursor, std::int32_t offset, TPage*& page, bool blank);
  void ReleasePage(TPage* page);
  // which 1 sets the update position, 0 the read position.
  bool GetRootPage(TIndexCursor& cursor, std::int32_t which, bool& startOver, TPage*& page);
  void AllocatePage(TIndexCursor& cursor, TPage*& page);
  void FreePage(TIndexCursor& cursor, TPage* page);
  TPage* TakePageBuffer();
  void ReturnPageBuffer(TPage*& page);
  bool FlushPages();
  void DropPages();
  // Caches back to their capacity (15 pages): the pages beyond the 15 lowest offsets go
  // back to the pool, except those that are modified or in use.
  void TrimPageCaches();

  // A key operation (insert, delete, freeing a tree) keeps the pages of its path in use
  // until it ends, so that a split or merge never finds a parent gone from the cache.
  // While one runs a full cache grows instead of failing; at the end of the outermost
  // operation caches above 15 pages are written back and trimmed (outside transactions).
  void BeginKeyOperation();
  void EndKeyOperation();
  // Closes an operation that failed: nothing is written or trimmed.
  void AbandonKeyOperation();
  std::int32_t KeyOperationDepth() const { return operationDepth_; }
  // Raised by every key operation and whenever cached pages are dropped: a copy of a
  // page taken at the same generation still equals the cached page.
  std::uint32_t PageGeneration() const { return pageGeneration_; }
  // The path of the last lookup that did not find its key.
  TLookupPath& LastLookup() { return lastLookup_; }

  // Byte-range locks of the file; WriteLock and ReadLock retry as every file lock does.
  bool WriteLock();
  bool WriteUnlock();
  bool ReadLock(std::uint16_t& r);
  bool ReadUnlock(std::uint16_t r);

  // The table's name for error texts, and the scrambling of encrypted tables (one run
  // with the data seed pair) as the pages need them.
  std::string TableName() const;
  bool Encrypted() const;
  void ScrambleRun(std::uint8_t* buffer, std::int32_t length);
  void UnscrambleRun(std::uint8_t* buffer, std::int32_t length);

  // Cache state, for checks.
  std::int32_t CachedPageCount(std::int32_t index) const { return caches_[index].Count; }
  TPage* CachedPage(std::int32_t index, std::int32_t i) const { return caches_[index].At<TPage>(i); }
  std::int32_t CacheLimit(std::int32_t index) const { return limits_[index]; }
  // Pages per index cache outside transactions and key operations: 15, or fewer so
  // that tests can force eviction with small trees.
  void SetCacheCapacity(std::int32_t capacity);
  std::int32_t CacheCapacity() const { return cacheCapacity_; }
  std::int32_t PooledPageCount() const;
  std::int32_t StoredPageCount() const { return store_.Count(); }
  std::int64_t StoredPageBytes() const { return store_.Bytes(); }
  // Bounds of the store below kStorePages and kStoreBytes, so that tests reach them
  // with small trees; the store is emptied.
  void SetStoreLimits(std::int32_t pages, std::int64_t bytes);

 private:
  [[noreturn]] void Raise(std::int32_t code) const;
  [[noreturn]] void RaiseForIndex(std::int32_t code, std::string_view indexName) const;
  void ReadAt(std::int32_t offset, std::uint8_t* buffer, std::int32_t count, bool allowShort,
              std::int32_t& bytesRead);
  void WriteAt(std::int32_t offset, const std::uint8_t* buffer, std::int32_t count);
  void FlushIfForced();
  void CheckSecondaryCount(const std::uint8_t* header) const;
  void CheckHeaderImage(const std::uint8_t* image) const;
  bool SameIndexName(std::string_view a, std::string_view b) const;
  // Position of the page at offset in index's list, or the insertion position (-1 - p).
  std::int32_t FindCached(std::int32_t index, std::int32_t offset) const;
  // A slot for the page at offset: kept (a page taken back from the store) or a pool
  // buffer, listed at position.
  TPage* TakeCacheSlot(std::int32_t index, std::int32_t offset, std::int32_t& position, TPage* kept = nullptr);
  // A clean page that left its cache: kept in the store, or pooled.
  void StorePage(TPage* page);
  // The stored page at offset that fits index i as its descriptor stands, or nullptr.
  TPage* TakeStoredPage(std::int32_t index, std::int32_t offset);
  void DropStore();
  void RemoveFromCache(std::int32_t index, std::int32_t position);
  void ChainUnlink(std::int32_t index, TPage* page);
  void ChainToFront(std::int32_t index, TPage* page);
  void DropIndexPages(std::int32_t index);
  bool CachesAboveCapacity() const;
  // The key size, order, uniqueness and compression of descriptor index for a page
  // that enters its cache.
  void GiveIndexSettings(std::int32_t index, TPage* page) const;
  void CheckKeyFields(const TEngineIndexDesc& desc, std::string_view indexName) const;
  void PutDesc(std::int32_t index, const TEngineIndexDesc& desc);

  TTableLink* table_;
  const TKeyFieldSource* fields_;
  std::uint8_t* readBuffer_ = nullptr;
  std::int32_t readCapacity_ = 0;
  std::uint8_t* writeBuffer_ = nullptr;
  std::int32_t writeCapacity_ = 0;
  std::uint8_t header_[kIndexFileHeaderSize] = {};
  TPageStack* pool_ = nullptr;
  TSystemList caches_[kIndexSlotCount];
  TPage* newest_[kIndexSlotCount] = {};
  TPage* oldest_[kIndexSlotCount] = {};
  std::int32_t limits_[kIndexSlotCount] = {};
  TSystemList work_;
  // Pages of every index that left the caches clean: only read again from here after
  // the change check found nothing changed, and emptied wherever the caches are dropped.
  TBufferStore<TPage> store_{kStorePages, kStoreBytes};
  std::int32_t operationDepth_ = 0;
  std::int32_t cacheCapacity_ = kCacheCapacity;
  // Set whenever a cache may have grown past the capacity (or the capacity fell), so
  // that the end of a key operation looks at the 32 caches only then.
  bool cachesMayBeAbove_ = false;
  std::uint32_t pageGeneration_ = 0;
  TLookupPath lastLookup_;
};

// Holds a key operation of the index file for a scope. Finish ends it normally; a
// scope left by an exception only closes it, without writing anything.
class TKeyOperationGuard {
 public:
  explicit TKeyOperationGuard(TIndexFile& file) : file_(file) { file_.BeginKeyOperation(); }
  ~TKeyOperationGuard() {
    if (!finished_) file_.AbandonKeyOperation();
  }
  void Finish() {
    finished_ = true;
    file_.EndKeyOperation();
  }
  TKeyOperationGuard(const TKeyOperationGuard&) = delete;
  TKeyOperationGuard& operator=(const TKeyOperationGuard&) = delete;

 private:
  TIndexFile& file_;
  bool finished_ = false;
};

}  // namespace vellum
