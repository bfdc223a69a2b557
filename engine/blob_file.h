#pragma once
// TBlobFile: the handler of a table's BLOB file (.BLB). Each BLOB value is a chain of
// fixed-size blocks; the file keeps its 512-byte header in memory, serves blocks from a
// cache filled by reading runs of consecutive blocks, writes changed blocks back in
// runs, keeps one chain of free blocks and frees whole BLOB chains with checks of their
// links, and owns the reader and writer lock bytes of the file.
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "engine/blob_layout.h"
#include "engine/block.h"
#include "engine/table_links.h"
#include "support/engine_errors.h"
#include "support/file_handler.h"
#include "engine/buffer_cache.h"
#include "engine/cached_file_parts.h"
#include "support/system_list.h"

namespace vellum {

// Writers take the whole range, which covers every reader byte 0x7FFFFFFF - r.
inline constexpr std::int32_t kWriterRangeStart = 0x7FFF0000;
inline constexpr std::int32_t kWriterRangeLength = 0xFFFF;
inline constexpr std::int32_t kReaderByteBase = 0x7FFFFFFF;
inline constexpr std::int64_t kMaxBlobFileEnd = 2000000000;

class TBlobFile : public TFileHandler {
 public:
  static constexpr std::int32_t kBufferStep = 32767;
  static constexpr std::int32_t kInitialBuffer = 65535;
  static constexpr std::int32_t kCacheBytes = 131070;
  static constexpr std::int32_t kMaxCacheBlocks = 32767;
  static constexpr std::int32_t kTransactionGrowth = 255;
  static constexpr std::int32_t kRunBytes = 65535;

  explicit TBlobFile(TTableLink* table);
  ~TBlobFile() override;

  // The block size from the data file header (0 there means 512), given before the file
  // is opened or created.
  void SetBlockSize(std::uint32_t blockSize);
  std::uint32_t BlockSize() const { return blockSize_; }

  void Open() override;
  // Drops the cache; nothing is written.
  void Close() override;
  // A new empty file whose header is written by the next write-back.
  void CreateNew() override;
  void CheckHeader();
  void EmptyBlobFile();

  void ReadHeader();
  void WriteHeader(bool force);
  bool HeaderChanged();
  void MarkChanged();
  std::int32_t ChangeCounter() const { return header_.ChangeCounter; }
  std::int32_t EndOfFile() const { return header_.EndOfFile; }
  std::int32_t BlockDataSize() const { return static_cast<std::int32_t>(blockSize_) - TBlockHeader::kStoredSize; }
  // The free-block head, or the end of file when the chain is empty.
  std::int32_t FreeBlockHead() const { return header_.FreeBlockHead != 0 ? header_.FreeBlockHead : header_.EndOfFile; }
  void SetFreeBlockHead(std::int32_t offset);
  const TBlobFileHeader& Header() const { return header_; }
  bool IsHeaderChanged() const { return header_.HeaderChanged != 0; }

  // False (no block) when the block had to be read and another process had changed the
  // table: the caller starts over.
  bool GetBlock(TCursorLink* cursor, std::int32_t offset, bool readAhead, std::int32_t count, TBlock*& block);
  void ReleaseBlock(TBlock* block);
  // A cleared block for new data: the head of the free chain or a new block.
  bool TakeFreeBlock(TCursorLink* cursor, TBlock*& block);
  void FreeBlock(TBlock* block);
  // Gives a BLOB's whole chain to the free chain; first block := 0.
  bool FreeBlobChain(TCursorLink* cursor, std::int32_t blobId, std::int32_t& firstBlock);
  // Gives a block that the caller holds, and the rest of its chain, to the free chain;
  // the caller's hold is released.
  bool FreeChainFrom(TCursorLink* cursor, std::int32_t blobId, std::int32_t count, TBlock* block);
  // Writes changed blocks back. In a change written through, the header goes first when
  // blocks were taken since it was last written, so that the file never offers a block
  // on the free chain that already holds other data.
  bool FlushBlocks();
  // Every cached block goes back to the pool; blocks held for the free chain are
  // forgotten (their change did not reach the file).
  void DropBlocks();
  void TrimBlockCache();

  // A change written through as it is made (a shared table outside a transaction,
  // under its modify lock): the blocks its chains give back are held, and join the free
  // chain only with FreeHeldBlocks, after the record that no longer names them has been
  // written. Ending it forgets what is still held: those blocks stay where they are.
  void BeginWriteThrough();
  void EndWriteThrough();
  // Links the held blocks into the free chain, in the order they were given back.
  void FreeHeldBlocks();
  // Gives back the blocks a failed store took: count blocks along the chain from first.
  // The block of the old chain that led to them (leading, 0 when none) ends its chain
  // again. In a change written through this reaches the file at once.
  void ReturnTakenBlocks(std::int32_t leading, std::int32_t first, std::int32_t count);

  bool WriteLock();
  bool WriteUnlock();
  bool ReadLock(std::uint16_t& r);
  bool ReadUnlock(std::uint16_t r);

  std::int32_t CachedCount() const { return cache_.Count; }
  std::int32_t CacheCapacity() const { return cache_.Capacity; }
  TBlock* CachedAt(std::int32_t index) const { return cache_.At<TBlock>(index); }
  std::int32_t ReadAheadLimit() const { return readAheadCount_; }
  bool Encrypted() const { return table_->IsEncrypted(); }
  TTableLink* Table() const { return table_; }

  // Blocks a value of that length takes.
  std::int64_t BlockCount(std::int64_t length) const;

 private:
  [[noreturn]] void Corrupt(std::int32_t code) const;
  void CheckBlockSize(std::int32_t code) const;
  void SetCacheSizes();
  bool ValidBlockOffset(std::int64_t offset) const;
  TBlock* TakeCacheSlot(std::int32_t offset, std::int32_t& position);
  void ReadBlocks(std::int32_t offset, std::int32_t count);
  // The write-back's hooks (cached_file::WriteRuns).
  template <class TBuffer, class TFile>
  friend void cached_file::WriteRuns(TFile& file, TSystemList& list, std::int64_t unit);
  static constexpr std::int32_t kRunCorrupt = kErrBlobCorrupt;
  std::int64_t RunPosition(const TBlock* block) const;
  void StoreForRun(TBlock* block, std::uint8_t* bytes);
  bool ShortReadAllowed() const;
  void FlushIfForced();
  void ReadStoredHeader(std::uint8_t* stored);

  TTableLink* table_;
  std::uint8_t* readBuffer_ = nullptr;
  std::int32_t readCapacity_ = 0;
  std::int64_t runLength_ = 0;
  std::int64_t runPosition_ = 0;
  std::uint8_t* writeBuffer_ = nullptr;
  std::int32_t writeCapacity_ = 0;
  TBlobFileHeader header_;
  std::uint32_t blockSize_ = kDefaultBlobBlockSize;
  TBufferCache<TBlock> cache_;
  TSystemList workList_;
  TBlockStack pool_;
  std::int32_t readAheadCount_ = 0;
  // Offsets met while a chain is freed, to recognise a chain that loops.
  std::unordered_set<std::int32_t> chainVisited_;
  bool writeThrough_ = false;
  // Blocks were taken off the free chain or at the end of the file since the header was
  // last written or read.
  bool takenSinceHeader_ = false;
  // Blocks given back in a change written through, in the order given, and the same as
  // a set: a block given back twice would tie the free chain into a loop.
  std::vector<std::int32_t> held_;
  std::unordered_set<std::int32_t> heldSet_;
  // Gives one block of a chain being freed to the free chain, or holds it.
  void GiveBack(TBlock* block);
};

}  // namespace vellum
