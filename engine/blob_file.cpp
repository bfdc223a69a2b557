/*
 * Keeps BLOB values in a file as chains of equal-sized blocks behind a header. GetBlock serves
 * blocks from an offset-indexed cache, reads runs from disk or appends at the end of file, and the
 * block stays in use until ReleaseBlock. Freed blocks form a chain whose head is in the header,
 * and TakeFreeBlock draws from it. Changes stay in memory until FlushBlocks and WriteHeader put
 * them on disk. In write-through mode freed offsets are first collected in held_, joining the free
 * chain in FreeHeldBlocks, and a flush writes the header before the blocks taken since its last
 * write.
 */
#include "engine/blob_file.h"

#include <algorithm>
#include <cstring>

#include "engine/cached_file_parts.h"
#include "engine/file_integers.h"
#include "engine/file_lock_retry.h"
#include "engine/scramble.h"
#include "support/engine_errors.h"

namespace vellum {
namespace {

using cached_file::RaisedCounter;
using cached_file::TRunWindow;

// An empty file ends where its first block would begin.
constexpr std::int32_t kEmptyEnd = kBlobFirstBlock;

}  // namespace

TBlobFile::TBlobFile(TTableLink* table) : table_(table), pool_(this) {
  ResizeBuffer(kInitialBuffer, kBufferStep, readBuffer_, readCapacity_);
  ResizeBuffer(kInitialBuffer, kBufferStep, writeBuffer_, writeCapacity_);
}

TBlobFile::~TBlobFile() {
  Close();
  // Close returns at once for a file that is not open, so the cache is emptied here too before the
  // pool is freed.
  DropBlocks();
  pool_.FreeAll();
  EngineFree(readBuffer_);
  EngineFree(writeBuffer_);
}

// Raises whatever code it is given, kErrTableFull and kErrVersion included, under the table's name
// or, without a table, the file name. It does not return, so callers go on without an else branch.
void TBlobFile::Corrupt(std::int32_t code) const {
  SignalEngineError(static_cast<TEngineErrorCode>(code), table_ ? table_->TableName() : FileName, "", "", "");
}

// A size of 0 selects the default. Cached blocks are discarded unwritten, so changes must be
// flushed before the size changes.
void TBlobFile::SetBlockSize(std::uint32_t blockSize) {
  if (blockSize == 0) blockSize = kDefaultBlobBlockSize;
  if (blockSize == blockSize_) return;
  // Pooled buffers have data areas of the old size.
  DropBlocks();
  pool_.FreeAll();
  blockSize_ = blockSize;
}

void TBlobFile::CheckBlockSize(std::int32_t code) const {
  // Below 64 bytes a block has (next to) no room for data, and 18 bytes or fewer would
  // leave none at all.
  if (blockSize_ < kMinBlobBlockSize || blockSize_ > kMaxBlobBlockSize) Corrupt(code);
}

void TBlobFile::SetCacheSizes() {
  // The capacity does not fall below what is cached now: with 40 blocks cached and a computed
  // limit of 32 it becomes 40.
  cache_.SetCapacity(std::max(cache_.Count, std::min<std::int32_t>(kCacheBytes / blockSize_, kMaxCacheBlocks)));
  // A block larger than kRunBytes would give 0 here; GetBlock raises the run to at least one
  // block.
  readAheadCount_ = kRunBytes / static_cast<std::int32_t>(blockSize_);
}

void TBlobFile::FlushIfForced() {
  if (table_->ForceBufferFlush()) Flush();
}

// Rounds up: with 100 data bytes per block, 250 bytes give 250 / 100 = 2, plus 1 for the
// remainder, so 3. An empty value gives 0, which callers that need a block clamp to 1.
std::int64_t TBlobFile::BlockCount(std::int64_t length) const {
  const std::int64_t per = BlockDataSize();
  if (length <= 0 || per <= 0) return 0;
  return length / per + (length % per != 0 ? 1 : 0);
}

// With a block size of 512 and an end of kBlobFirstBlock + 1024, the valid offsets are
// kBlobFirstBlock and kBlobFirstBlock + 512. The end itself is refused; GetBlock treats it as an
// append before it asks here.
bool TBlobFile::ValidBlockOffset(std::int64_t offset) const {
  return offset >= kBlobFirstBlock && offset < header_.EndOfFile && (offset - kBlobFirstBlock) % blockSize_ == 0;
}

// ---------------------------------------------------------------------------------
// Life and header

void TBlobFile::Open() {
  if (Opened) return;
  CheckBlockSize(kErrHeaderCorrupt);
  TFileHandler::Open();
  try {
    ReadHeader();
    SetCacheSizes();
  } catch (...) {
    // Without this the handler would stay open although the caller sees Open fail.
    Close();
    throw;
  }
}

// Writes nothing: modified blocks and a changed header are lost unless they were flushed before.
void TBlobFile::Close() {
  if (!Opened) return;
  DropBlocks();
  TFileHandler::Close();
}

void TBlobFile::CreateNew() {
  CheckBlockSize(kErrBlobDefinition);
  DropBlocks();
  TFileHandler::CreateNew();
  header_ = TBlobFileHeader();
  header_.Version = TBlobFileHeader::kVersion;
  header_.FreeBlockHead = 0;
  header_.EndOfFile = kEmptyEnd;
  // The new header exists in memory so far; the flag makes the next WriteHeader store it.
  header_.HeaderChanged = 1;
  SetCacheSizes();
}

void TBlobFile::CheckHeader() {
  if (header_.Version != TBlobFileHeader::kVersion) Corrupt(kErrVersion);
  const std::int64_t end = header_.EndOfFile;
  // New blocks are placed at the end of file: it must lie on a block boundary behind
  // the header, or new blocks would overwrite the header or straddle two blocks.
  if (end < kEmptyEnd || (end - kEmptyEnd) % blockSize_ != 0) Corrupt(kErrHeaderCorrupt);
  const std::int64_t head = header_.FreeBlockHead;
  // Without blocks there is nothing for a free chain to start at. Otherwise the highest valid head
  // lies one block before the end.
  if (end == kEmptyEnd && head != 0) Corrupt(kErrHeaderCorrupt);
  if (head != 0 && (head < kBlobFirstBlock || head > end - blockSize_ || (head - kBlobFirstBlock) % blockSize_ != 0))
    Corrupt(kErrHeaderCorrupt);
}

void TBlobFile::EmptyBlobFile() {
  {
    TFileAccessGuard access(*this);
    Seek(kEmptyEnd, kSeekFromStart);
    Write(writeBuffer_, 0);
  }
  FlushIfForced();
  header_.Version = TBlobFileHeader::kVersion;
  header_.EndOfFile = kEmptyEnd;
  header_.FreeBlockHead = 0;
  header_.HeaderChanged = 1;
}

// Leaves header_ alone, so that HeaderChanged can look at the stored counter before it replaces
// the image.
void TBlobFile::ReadStoredHeader(std::uint8_t* stored) {
  {
    TFileAccessGuard access(*this);
    Seek(0, kSeekFromStart);
    Read(stored, TBlobFileHeader::kStoredSize, false);
  }
  if (Encrypted()) UnscrambleBuffer(stored, TBlobFileHeader::kStoredSize, EngineSettings().DataSeeds);
}

void TBlobFile::ReadHeader() {
  std::uint8_t stored[TBlobFileHeader::kStoredSize];
  ReadStoredHeader(stored);
  header_.Decode(stored);
  header_.HeaderChanged = 0;
  takenSinceHeader_ = false;
}

// The counter is raised before encoding, so that another user's image with the older counter shows
// a difference in HeaderChanged. With force, an unchanged header is written too and gets a new
// counter as well.
void TBlobFile::WriteHeader(bool force) {
  if (!force && header_.HeaderChanged == 0) {
    // Unchanged: the file holds what the image says, taken blocks included.
    takenSinceHeader_ = false;
    return;
  }
  header_.ChangeCounter = RaisedCounter(header_.ChangeCounter);
  header_.Encode(writeBuffer_);
  if (Encrypted()) ScrambleBuffer(writeBuffer_, TBlobFileHeader::kStoredSize, EngineSettings().DataSeeds);
  {
    TFileAccessGuard access(*this);
    Seek(0, kSeekFromStart);
    Write(writeBuffer_, TBlobFileHeader::kStoredSize);
  }
  FlushIfForced();
  header_.HeaderChanged = 0;
  takenSinceHeader_ = false;
}

// Compares the change counters alone. On a difference the whole stored header replaces the image,
// including changes not yet written, so a second call returns false until the file changes again.
bool TBlobFile::HeaderChanged() {
  std::uint8_t stored[TBlobFileHeader::kStoredSize];
  ReadStoredHeader(stored);
  if (file_integers::GetI32(stored + blob_header_layout::kChangeCounter) == header_.ChangeCounter) return false;
  header_.Decode(stored);
  takenSinceHeader_ = false;
  return true;
}

void TBlobFile::MarkChanged() {
  header_.ChangeCounter = RaisedCounter(header_.ChangeCounter);
  table_->MarkModified();
}

void TBlobFile::SetFreeBlockHead(std::int32_t offset) {
  // Setting the same head again must not mark the header changed, which would cost a write and a
  // new counter.
  if (header_.FreeBlockHead == offset) return;
  header_.FreeBlockHead = offset;
  header_.HeaderChanged = 1;
}

// ---------------------------------------------------------------------------------
// The block cache

TBlock* TBlobFile::TakeCacheSlot(std::int32_t offset, std::int32_t& position) {
  // The slot returned is at the front of the usage order but not yet in the offset index: the
  // caller has to insert it at position, which may have been adjusted here.
  if (cache_.Count >= cache_.Capacity) {
        TBlock* victim = cache_.OldestFree();
    // Flushing can turn modified blocks into reusable ones, but under the transaction lock changes
    // are not written just to make room; the cache grows instead.
    if (!victim && !table_->HoldsTransactionLock()) {
      FlushBlocks();
      victim = cache_.OldestFree();
    }
    if (victim) {
      std::int32_t at;
      std::int32_t index = cache_.Find(victim->offset_, at);
      if (index >= 0) {
        cache_.Delete(index);
        // Removing a lower entry shifts the insertion point: with position 5 and the victim at
        // index 2, the new block belongs at 4.
        if (index < position) --position;
      }
      cache_.MoveToFront(victim);
      victim->Clear();
      victim->offset_ = offset;
      return victim;
    }
    if (!table_->HoldsTransactionLock()) Corrupt(kErrBlobCorrupt);
    cache_.SetCapacity(cache_.Capacity + kTransactionGrowth);
  }
  TBlock* block = pool_.Pop();
  block->offset_ = offset;
  cache_.PushFront(block);
  return block;
}

bool TBlobFile::ShortReadAllowed() const {
  // Appended blocks raise EndOfFile before they are written, so a run may reach past the physical
  // end of the file. That is accepted just for a user who can hold such unwritten blocks.
  return (Exclusive || table_->HoldsTransactionLock()) && table_->IsModified();
}

// On true the block carries a use that the caller must release. False means the cursor found the
// table changed: block is null and the caller has to start over. With a null cursor the result is
// true or an error is raised.
bool TBlobFile::GetBlock(TCursorLink* cursor, std::int32_t offset, bool readAhead, std::int32_t count,
                         TBlock*& block) {
  block = nullptr;
  if (offset == 0) Corrupt(kErrBlobCorrupt);
  const std::int32_t end = header_.EndOfFile;

  if (offset == end) {
    // A new block goes behind the header on a block boundary, however the header came.
    if (end < kEmptyEnd || (static_cast<std::int64_t>(end) - kEmptyEnd) % blockSize_ != 0) Corrupt(kErrBlobCorrupt);
    if (end > kMaxBlobFileEnd) Corrupt(kErrTableFull);
    std::int32_t position;
    TBlock* slot;
    std::int32_t index = cache_.Find(offset, position);
    if (index >= 0) {
      slot = cache_.At<TBlock>(index);
      // A block cached at the end of file is left over from an earlier, larger end. It can be
      // reused unless somebody still holds it.
      if (slot->InUse()) Corrupt(kErrBlobCorrupt);
      cache_.MoveToFront(slot);
      slot->Clear();
    } else {
      slot = TakeCacheSlot(offset, position);
      cache_.Insert(position, slot);
    }
    slot->AddUse();
    // The end moves at once, so the next append gets the following offset even though nothing has
    // been written.
    header_.EndOfFile = end + static_cast<std::int32_t>(blockSize_);
    header_.HeaderChanged = 1;
    takenSinceHeader_ = true;
    block = slot;
    return true;
  }
  // Every block lies behind the header, before the end of file, on a block boundary.
  if (!ValidBlockOffset(offset)) Corrupt(kErrBlobCorrupt);

  if (TBlock* hit = cache_.LookUp(offset)) {
    cache_.MoveToFront(hit);
    hit->AddUse();
    block = hit;
    return true;
  }

  // The change check comes just before a disk read; cached blocks are returned above without it.
  if (cursor && !table_->StrictChangeDetection() && cursor->CheckChanged()) return false;

  std::int32_t n = 1;
  if (readAhead) {
    std::int64_t left = (static_cast<std::int64_t>(end) - offset) / blockSize_;
    // The run stops at the smallest limit: with 16 blocks of read-ahead, 5 wanted and 3 left
    // before the end, 3 are read.
    n = static_cast<std::int32_t>(std::min<std::int64_t>({readAheadCount_, count, left}));
    n = std::max(n, 1);
  }
  ReadBlocks(offset, n);

  std::int32_t position;
  std::int32_t index = cache_.Find(offset, position);
  // A permitted short read may have ended before the requested block, which then is not in the
  // cache.
  if (index < 0) Corrupt(kErrBlobCorrupt);
  block = cache_.At<TBlock>(index);
  block->AddUse();
  return true;
}

void TBlobFile::ReadBlocks(std::int32_t offset, std::int32_t count) {
  const std::int64_t b = blockSize_;
  const std::int64_t length = count * b;
  if (offset + length > INT32_MAX) Corrupt(kErrBlobCorrupt);
  ResizeBuffer(static_cast<std::int32_t>(length), kBufferStep, readBuffer_, readCapacity_);

  // Marks the range being read, so that a flush triggered by TakeCacheSlot below leaves its blocks
  // alone.
  TRunWindow window(runPosition_, runLength_, offset, length);
  std::int32_t got;
  {
    TFileAccessGuard access(*this);
    Seek(offset, kSeekFromStart);
    got = Read(readBuffer_, static_cast<std::int32_t>(length), ShortReadAllowed());
  }
  // A partly read block is ignored: 1300 bytes at a block size of 512 yield 2 blocks.
  const std::int32_t whole = static_cast<std::int32_t>(std::max<std::int32_t>(got, 0) / b);
  // From the last block down, so that the block asked for is the most recently used.
  for (std::int32_t i = whole - 1; i >= 0; --i) {
    const std::int32_t at = static_cast<std::int32_t>(offset + i * b);
    std::uint8_t* bytes = readBuffer_ + i * b;
    std::int32_t position;
    std::int32_t index = cache_.Find(at, position);
    if (index >= 0) {
      TBlock* cached = cache_.At<TBlock>(index);
      // A modified or held block is newer than the file or being looked at, so its contents stay.
      if (!cached->modified_ && !cached->InUse()) cached->Load(bytes);
      cache_.MoveToFront(cached);
      continue;
    }
    TBlock* slot = TakeCacheSlot(at, position);
    cache_.Insert(position, slot);
    slot->Load(bytes);
  }
}

void TBlobFile::ReleaseBlock(TBlock* block) {
  if (block) block->ReleaseUse();
}

bool TBlobFile::TakeFreeBlock(TCursorLink* cursor, TBlock*& block) {
  if (!GetBlock(cursor, FreeBlockHead(), false, 1, block)) return false;
  // The link must be read before Clear wipes it.
  SetFreeBlockHead(block->Next());
  block->Clear();
  takenSinceHeader_ = true;
  return true;
}

// Pushes the block on the front of the free chain: with the head at A, freeing B makes B the head
// and links it to A.
void TBlobFile::FreeBlock(TBlock* block) {
  block->SetNext(header_.FreeBlockHead);
  SetFreeBlockHead(block->offset_);
}

// Sets firstBlock to 0 after the whole chain was given back; when it returns false the caller
// still has the old reference.
bool TBlobFile::FreeBlobChain(TCursorLink* cursor, std::int32_t blobId, std::int32_t& firstBlock) {
  if (firstBlock == 0) return true;
  TBlock* block;
  if (!GetBlock(cursor, firstBlock, false, 1, block)) return false;
  // A freed block's id means nothing; a change written through leaves the blocks as they
  // are until its record is written, so that a record still naming them reads intact.
  if (!writeThrough_ && block->BlobId() != blobId) block->SetBlobId(blobId);
  // The first block's total length tells how long the chain should be; at least the first block
  // itself is freed.
  std::int64_t count = std::clamp<std::int64_t>(BlockCount(block->TotalLength()), 1, INT32_MAX);
  if (!FreeChainFrom(cursor, blobId, static_cast<std::int32_t>(count), block)) return false;
  firstBlock = 0;
  return true;
}

// Takes over the caller's use of block and releases it on success, on false and on errors.
bool TBlobFile::FreeChainFrom(TCursorLink* cursor, std::int32_t blobId, std::int32_t count, TBlock* block) {
  // The chain is followed for at most its block count; a link outside the blocks of
  // the file or back to a block already met is corruption, because freeing a block
  // twice would tie the free chain into a loop.
  const std::int32_t limit = std::max(count, 1);
  std::int32_t expected = std::max(count - 1, 1);
  chainVisited_.clear();
  chainVisited_.insert(block->offset_);
  TBlock* current = block;
  // With a count of 3 the loop gives back the first two blocks and the last one follows after it;
  // a link in the third block is not followed.
  for (std::int32_t freed = 1; current->Next() != 0 && freed < limit; ++freed) {
    const std::int32_t link = current->Next();
    if (!ValidBlockOffset(link) || !chainVisited_.insert(link).second) {
      ReleaseBlock(current);
      Corrupt(kErrBlobCorrupt);
    }
    TBlock* next;
    bool fetched;
    try {
      fetched = GetBlock(cursor, link, true, expected, next);
    } catch (...) {
      ReleaseBlock(current);
      throw;
    }
    if (!fetched) {
      ReleaseBlock(current);
      return false;
    }
    // More than the use just added means that somebody else still holds the block, so it cannot be
    // freed.
    if (next->UseCount() > 1) {
      ReleaseBlock(next);
      ReleaseBlock(current);
      Corrupt(kErrBlobCorrupt);
    }
    if (!writeThrough_ && next->BlobId() != blobId) next->SetBlobId(blobId);
    try {
      GiveBack(current);
    } catch (...) {
      ReleaseBlock(next);
      ReleaseBlock(current);
      throw;
    }
    ReleaseBlock(current);
    expected = std::max(expected - 1, 1);
    current = next;
  }
  try {
    GiveBack(current);
  } catch (...) {
    ReleaseBlock(current);
    throw;
  }
  ReleaseBlock(current);
  return true;
}

// In write-through mode the block keeps its link and contents and just its offset is noted; an
// offset noted twice would later be freed twice.
void TBlobFile::GiveBack(TBlock* block) {
  if (!writeThrough_) {
    FreeBlock(block);
    return;
  }
  if (!heldSet_.insert(block->offset_).second) Corrupt(kErrBlobCorrupt);
  held_.push_back(block->offset_);
}

void TBlobFile::BeginWriteThrough() {
  writeThrough_ = true;
  held_.clear();
  heldSet_.clear();
}

// Forgets the held offsets without freeing them, so FreeHeldBlocks must run first if the old
// chains are to go.
void TBlobFile::EndWriteThrough() {
  writeThrough_ = false;
  held_.clear();
  heldSet_.clear();
}

// Held offsets A, B, C end up as C, B, A at the front of the free chain, because FreeBlock pushes
// at the head.
void TBlobFile::FreeHeldBlocks() {
  const std::int32_t count = static_cast<std::int32_t>(held_.size());
  for (std::int32_t i = 0; i < count; ++i) {
    TBlock* block = nullptr;
    // A chain's blocks mostly lie one after another: the rest are read with this one.
    GetBlock(nullptr, held_[static_cast<std::size_t>(i)], true, count - i, block);
    FreeBlock(block);
    ReleaseBlock(block);
  }
  held_.clear();
  heldSet_.clear();
}

void TBlobFile::ReturnTakenBlocks(std::int32_t leading, std::int32_t first, std::int32_t count) {
  // What was written so far goes behind a header that keeps the taken blocks off the
  // free chain, so that the free chain on disk never leads into them half-written.
  if (writeThrough_) FlushBlocks();
  // Cleared so that the next flush does not write the header first; here the relinked blocks must
  // reach the disk before it.
  takenSinceHeader_ = false;
  if (leading != 0) {
    TBlock* block = nullptr;
    GetBlock(nullptr, leading, false, 1, block);
    // Cuts the old chain before the taken blocks, which would otherwise be reachable from both a
    // value and the free chain.
    if (block->Next() == first) block->SetNext(0);
    ReleaseBlock(block);
  }
  std::int32_t offset = first;
  for (std::int32_t i = 0; i < count && offset != 0; ++i) {
    if (!ValidBlockOffset(offset)) Corrupt(kErrBlobCorrupt);
    TBlock* block = nullptr;
    GetBlock(nullptr, offset, true, count - i, block);
    // Read before FreeBlock replaces the link with the old free head.
    offset = block->Next();
    FreeBlock(block);
    ReleaseBlock(block);
  }
  if (writeThrough_) {
    // The blocks with their new links first, then the header that names them.
    FlushBlocks();
    WriteHeader(false);
  }
}

// Writes the modified blocks that nobody holds and returns whether there were any. Held ones wait
// for a later flush, since their holder may still change them.
bool TBlobFile::FlushBlocks() {
  const std::int64_t b = blockSize_;
  workList_.SetCount(0);
  for (std::int32_t i = 0; i < cache_.Count; ++i) {
    TBlock* block = cache_.At<TBlock>(i);
    if (!block->modified_ || block->InUse()) continue;
    // If a block in the range being read were written now and marked unmodified, ReadBlocks would
    // load its older bytes over it.
    if (runLength_ > 0 && block->offset_ + b > runPosition_ && block->offset_ < runPosition_ + runLength_) continue;
    workList_.Add(block);
  }
  // The stored free chain may still lead into the taken blocks, so a header without them goes out
  // before they are overwritten.
  if (writeThrough_ && takenSinceHeader_) WriteHeader(false);
  if (workList_.Count == 0) return false;
  cached_file::WriteRuns<TBlock>(*this, workList_, b);
  workList_.SetCount(0);
  return true;
}

std::int64_t TBlobFile::RunPosition(const TBlock* block) const { return block->offset_; }

void TBlobFile::StoreForRun(TBlock* block, std::uint8_t* bytes) { block->Store(bytes); }

void TBlobFile::DropBlocks() {
  cached_file::DropAll(cache_, pool_);
  held_.clear();
  heldSet_.clear();
}

// Brings the cache back to its normal limit after a transaction made it grow.
void TBlobFile::TrimBlockCache() {
  const std::int32_t limit = std::min<std::int32_t>(kCacheBytes / blockSize_, kMaxCacheBlocks);
  // The blocks with the lowest offsets stay.
  cached_file::TrimTo(cache_, pool_, limit);
}

// ---------------------------------------------------------------------------------
// Lock bytes

bool TBlobFile::WriteLock() {
  return RetryFileLock([this] { return LockRange(kWriterRangeStart, kWriterRangeLength, true); });
}

bool TBlobFile::WriteUnlock() { return LockRange(kWriterRangeStart, kWriterRangeLength, false); }

// Locks one byte chosen by r, which the caller must keep for ReadUnlock. Different random bytes
// let readers lock side by side; on a collision the retry draws another.
bool TBlobFile::ReadLock(std::uint16_t& r) {
  return RetryFileLock([this, &r] {
    // A new byte for every try; 0 is not a reader byte.
    r = static_cast<std::uint16_t>(EngineRandom(65535));
    if (r == 0) r = 1;
    return LockRange(kReaderByteBase - r, 1, true);
  });
}

bool TBlobFile::ReadUnlock(std::uint16_t r) { return LockRange(kReaderByteBase - r, 1, false); }

}  // namespace vellum
