#pragma once
// TPage: one 4096-byte node of an index's B-tree held in memory, its entries unpacked to
// a fixed size so that searches are binary and inserts are moves; packing and the leaf
// compressions happen only when the page is written or its size must be known.
#include <climits>
#include <cstdint>

#include "engine/index_layout.h"
#include "support/engine_heap.h"

namespace vellum {

class TIndexCursor;
class TIndexFile;
class TRecordsBitmap;

// TPageType
inline constexpr std::uint8_t kPageRoot = 0;
inline constexpr std::uint8_t kPageInternal = 1;
inline constexpr std::uint8_t kPageLeaf = 2;
inline constexpr std::uint8_t kPageRootLeaf = 3;

class TPage : public TEngineHeapObject {
 public:
  // In memory every entry holds the full key, the pointer (record number on a leaf,
  // child offset on an internal page), the subtree count, and the leading-duplicate and
  // trailing-zero counts of a compressed leaf.
  static constexpr std::int32_t kEntryExtra = 12;
  static constexpr std::int32_t kEntryBufferStep = 8192;

  explicit TPage(TIndexFile* indexFile);
  ~TPage();
  TPage(const TPage&) = delete;
  TPage& operator=(const TPage&) = delete;

  // The index settings a page takes when it enters a cache.
  void SetSettings(std::uint8_t indexNumber, std::uint16_t keySize, bool descending, bool unique,
                   std::uint8_t compression);

  // Loading and storing. Unpack checks the page before it believes it: a page that
  // cannot be a page of this index raises 8965 and nothing is read out of bounds.
  void Unpack(std::uint8_t* bytes, bool blank);
  void Pack(std::uint8_t* bytes);
  void Clear();
  void Assign(const TPage& page);
  void ComputeCompression();

  // Entry access; update selects the update position, otherwise the read position.
  const std::uint8_t* EntryKey(bool update) const;
  std::int32_t UpdatePointer() const;
  std::int32_t ReadPointer() const;
  std::int32_t UpdateCount() const;
  std::int32_t ReadCount() const;
  void SetPointer(std::int32_t value);
  void SetCount(std::int32_t value);
  std::int32_t TotalCount() const;
  std::int32_t KeysBefore(bool update) const;
  void FirstEntry(bool update);
  void LastEntry(bool update);
  void NextEntry(bool update);
  void PriorEntry(bool update);
  void SyncUpdatePosition() { UpdatePosition = ReadPosition; }
  void ReplaceKey(const std::uint8_t* key);
  void SetEntryCount(std::int32_t n);
  void SetPrior(std::int32_t offset);
  void SetNext(std::int32_t offset);
  void SetPageType(std::uint8_t type);
  void AddUse() { ++UseCount; }
  void ReleaseUse() {
    if (UseCount > 0) --UseCount;
  }
  void ClearUse() { UseCount = 0; }
  // Cleared and unused, as the pool hands it out again.
  void ReadyForReuse() {
    Clear();
    ClearUse();
  }
  // Out of the most-recently-used chain, on the way into the file's pool.
  void LeaveChain() {
    Older = nullptr;
    Newer = nullptr;
    ClearUse();
  }

  // Entries by their 1-based number.
  const std::uint8_t* KeyAt(std::int32_t i) const { return Entry(i); }
  std::int32_t PointerAt(std::int32_t i) const;
  std::int32_t CountAt(std::int32_t i) const;
  std::uint16_t DuplicateAt(std::int32_t i) const;
  std::uint16_t TrailingAt(std::int32_t i) const;
  void SetKeyAt(std::int32_t i, const std::uint8_t* key);
  void SetPointerAt(std::int32_t i, std::int32_t value);
  void SetCountAt(std::int32_t i, std::int32_t value);

  // Entries per page: internal pages 4083 div (k + 10), uncompressed leaves
  // 4083 div (k + 6). A compressed leaf is limited by its packed size alone; for it
  // this is the most entries of the smallest size that fit.
  std::int32_t Capacity() const;

  // Searches with the cursor's key order over the key size.
  bool FindExact(TIndexCursor& cursor, const std::uint8_t* key);
  // The same, also giving the position FindInsertPosition would set: the last entry not
  // above the key, 0 when all are above.
  bool FindExact(TIndexCursor& cursor, const std::uint8_t* key, std::int32_t& insertAfter);
  void FindInsertPosition(TIndexCursor& cursor, const std::uint8_t* key);
  void FindDeletePosition(TIndexCursor& cursor, const std::uint8_t* key);
  bool SearchKey(TIndexCursor& cursor, const std::uint8_t* key, bool nearest, std::int32_t& ordinal);
  bool SeekNotLess(TIndexCursor& cursor, const std::uint8_t* key, std::int32_t& ordinal);
  bool SeekNotGreater(TIndexCursor& cursor, const std::uint8_t* key, std::int32_t& ordinal);
  bool SearchBounded(TIndexCursor& cursor, const std::uint8_t* key, const std::uint8_t* highKey, bool nearest,
                     std::int32_t& ordinal);
  void GoFirstEntry(std::int32_t& ordinal);
  std::int32_t GoLastEntry(std::int32_t& ordinal);

  // Walks of the read position through the records of a bitmap.
  bool NextInBitmap(std::int32_t& ordinal, const TRecordsBitmap& bitmap);
  bool PriorInBitmap(std::int32_t& ordinal, const TRecordsBitmap& bitmap);
  bool NextInBitmapUpTo(TIndexCursor& cursor, std::int32_t& ordinal, const TRecordsBitmap& bitmap,
                        const std::uint8_t* highKey);
  bool PriorInBitmapDownTo(TIndexCursor& cursor, std::int32_t& ordinal, const TRecordsBitmap& bitmap,
                           const std::uint8_t* lowKey);
  bool MarkRangeInPage(TIndexCursor& cursor, const std::uint8_t* highKey, TRecordsBitmap& bitmap);
  // Consecutive record numbers on a leaf from the update position, for read-ahead.
  std::int32_t RecordRun(std::int32_t count, std::int32_t direction);

  // Asks the processor for the lines of the entries (the first limit bytes of them),
  // so that they arrive together rather than one by one as a search or a walk over
  // them reaches each.
  void PrefetchEntries(std::int64_t limit = INT64_MAX) const {
    std::int64_t bytes = static_cast<std::int64_t>(entryCount_) * EntrySize();
    if (bytes > limit) bytes = limit;
    for (std::int64_t at = 0; at < bytes; at += 64) __builtin_prefetch(entries_ + at);
  }

  // Tree changes. They rely on the parents and update positions that the descent set
  // and on the pages of that path staying in the cache.
  void InsertEntry(TIndexCursor& cursor, const std::uint8_t* key, std::int32_t count, std::int32_t pointer);
  // Adds an entry after the last one, as a build in key order does; false, with the
  // page unchanged, when the page is full: its entry count at the capacity, or for a
  // compressed leaf a packed size that would pass 4083 bytes.
  bool AppendEntry(const std::uint8_t* key, std::int32_t count, std::int32_t pointer);
  void DeleteEntry(TIndexCursor& cursor);
  void Split(TIndexCursor& cursor, TPage* newPage);
  void ShareWithLeft(TPage* left);
  void ShareWithRight(TPage* right);
  void MergeIntoLeft(TIndexCursor& cursor, TPage* left);
  void MergeIntoRight(TIndexCursor& cursor, TPage* right);
  void FixParentKey(TIndexCursor& cursor, const std::uint8_t* key);

  bool IsLeaf() const { return type_ >= kPageLeaf; }
  bool IsInternal() const { return type_ < kPageLeaf; }
  bool IsRoot() const { return type_ == kPageRoot || type_ == kPageRootLeaf; }
  bool IsCompressedLeaf() const { return IsLeaf() && compression_ != kCompressNone; }
  // An insert left the page too full to be written.
  bool Overflows() const;

  TIndexFile* IndexFile() const { return indexFile_; }
  // The memory the page holds: the object and its entry buffer.
  std::int64_t Footprint() const { return static_cast<std::int64_t>(sizeof(TPage)) + entriesCapacity_; }
  std::uint16_t PackedSize() const { return packedSize_; }
  std::int32_t EntryCount() const { return entryCount_; }
  std::int32_t Prior() const { return prior_; }
  std::int32_t Next() const { return next_; }
  std::uint8_t PageType() const { return type_; }
  std::uint16_t KeySize() const { return keySize_; }
  std::uint8_t IndexNumber() const { return indexNumber_; }
  bool Descending() const { return descending_; }
  bool Unique() const { return unique_; }
  std::uint8_t Compression() const { return compression_; }
  const std::uint8_t* HeaderImage() const { return header_; }

  // Plain state that the index file and the descents keep.
  bool Modified = false;
  std::uint16_t UseCount = 0;
  std::int32_t PageOffset = 0;
  // The parent's offset as the descent that fetched the page recorded it; 0 for the
  // root or when unknown. Never stored.
  std::int32_t Parent = 0;
  std::uint16_t UpdatePosition = 1;
  std::uint16_t ReadPosition = 1;
  bool Free = false;
  // Neighbours in the index's most-recently-used chain.
  TPage* Older = nullptr;
  TPage* Newer = nullptr;

 private:
  std::int32_t EntrySize() const { return keySize_ + kEntryExtra; }
  std::uint8_t* Entry(std::int32_t i) const { return entries_ + static_cast<std::int64_t>(i - 1) * EntrySize(); }
  std::int32_t Position(bool update) const;
  // Binary search: the last entry not above the key (0 when all are above), and
  // whether it equals the key.
  std::int32_t Locate(TIndexCursor& cursor, const std::uint8_t* key, bool& exact);
  void RequireEntries() const;
  [[noreturn]] void Corrupt() const;
  void ResizeEntries(std::int32_t n);
  void InsertRaw(std::int32_t at, const std::uint8_t* entry);
  void RemoveRaw(std::int32_t at);
  void MoveEntries(TPage* to, std::int32_t from, std::int32_t count, std::int32_t at);
  std::int32_t StoredEntrySize(std::int32_t i) const;
  // Sets the counts of entry i of a compressed leaf from its key and the previous one;
  // returns its stored size.
  std::int32_t CompressEntry(std::int32_t i);
  void SetPackedTotal(std::int32_t total);
  void UnpackCompressed(const std::uint8_t* bytes, std::int32_t count);
  TPage* Fetch(TIndexCursor& cursor, std::int32_t offset);
  void Release(TPage* page);

  TIndexFile* indexFile_;
  std::uint16_t packedSize_ = 0;
  std::int32_t entryCount_ = 0;
  std::uint16_t keySize_ = 0;
  std::uint8_t indexNumber_ = 0;
  bool descending_ = false;
  bool unique_ = false;
  std::uint8_t compression_ = kCompressNone;
  std::uint8_t header_[kPageHeaderSize] = {};
  std::uint8_t* entries_ = nullptr;
  std::int32_t entriesCapacity_ = 0;
  std::int32_t prior_ = 0;
  std::int32_t next_ = 0;
  std::uint8_t type_ = kPageRoot;
};

}  // namespace vellum
