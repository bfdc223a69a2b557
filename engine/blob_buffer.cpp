#include "engine/blob_buffer.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/blob_file.h"
#include "engine/blob_handles.h"
#include "support/engine_heap.h"

namespace vellum {
namespace {

[[noreturn]] void Fail(TBlobFile& file, TEngineErrorCode code) {
  SignalEngineError(code, file.Table() ? file.Table()->TableName() : file.FileName, "", "", "");
}

// Releases the block it holds on every way out.
class THeldBlock {
 public:
  explicit THeldBlock(TBlobFile& file) : file_(file) {}
  ~THeldBlock() { Release(); }
  THeldBlock(const THeldBlock&) = delete;
  THeldBlock& operator=(const THeldBlock&) = delete;
  TBlock*& Ref() { return block_; }
  TBlock* operator->() const { return block_; }
  TBlock* Get() const { return block_; }
  void Release() {
    if (block_) file_.ReleaseBlock(block_);
    block_ = nullptr;
  }
  void Reset(TBlock* block) {
    Release();
    block_ = block;
  }

 private:
  TBlobFile& file_;
  TBlock* block_ = nullptr;
};

// A next link of a chain must name a block of the file behind the header.
bool ValidNext(const TBlobFile& file, std::int32_t offset) {
  return offset >= kBlobFirstBlock && offset < file.EndOfFile();
}

std::int32_t BlockCountOf(const TBlobFile& file, std::int64_t length) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(file.BlockCount(length), 1, INT32_MAX));
}

}  // namespace

TBlobBuffer::TBlobBuffer(TDataCursor* cursor, std::string_view tableName) : Cursor(cursor) {
  handle_ = RegisterBlobHandle(this, tableName);
}

TBlobBuffer::~TBlobBuffer() {
  EngineFree(data_);
  UnregisterBlobHandle(handle_);
}

void TBlobBuffer::SetLength(std::int32_t n) {
  if (n == length_) return;
  Modified = true;
  if (n <= 0) {
    EngineFree(data_);
    length_ = 0;
    capacity_ = 0;
    return;
  }
  if (n > capacity_) {
    // Values written in pieces grow geometrically; a value set whole gets its size.
    std::int64_t wanted = capacity_ == 0 ? n : std::max<std::int64_t>(n, 2 * static_cast<std::int64_t>(capacity_));
    wanted = std::min<std::int64_t>(wanted, INT32_MAX);
    data_ = static_cast<std::uint8_t*>(data_ ? EngineRealloc(data_, static_cast<std::int32_t>(wanted))
                                             : EngineAlloc(static_cast<std::int32_t>(wanted)));
    capacity_ = static_cast<std::int32_t>(wanted);
  } else if (n < length_) {
    // The bytes given up are zero again, so that growing later reads zeros there.
    std::memset(data_ + n, 0, static_cast<std::size_t>(length_ - n));
  }
  length_ = n;
}

TEngineErrorCode TBlobBuffer::Read(std::int32_t offset, std::uint8_t* destination, std::int32_t count,
                                   std::int32_t& bytesRead) const {
  bytesRead = 0;
  if (offset < 0) return kErrBlobOffset;
  if (count < 0 || static_cast<std::int64_t>(offset) + count > INT32_MAX) return kErrBlobLength;
  TEngineErrorCode code = kErrNone;
  std::int32_t n = count;
  if (offset + count > length_) {
    n = offset < length_ ? length_ - offset : 0;
    code = kErrEndOfBlob;
  }
  if (n > 0) std::memcpy(destination, data_ + offset, static_cast<std::size_t>(n));
  bytesRead = n;
  return code;
}

TEngineErrorCode TBlobBuffer::Write(std::int32_t offset, const std::uint8_t* source, std::int32_t count) {
  if (offset < 0) return kErrBlobOffset;
  if (count < 0 || static_cast<std::int64_t>(offset) + count > INT32_MAX) return kErrBlobLength;
  if (offset + count > length_) SetLength(offset + count);
  if (count > 0) std::memcpy(data_ + offset, source, static_cast<std::size_t>(count));
  // An overwrite inside the value changes it as much as a longer write.
  Modified = true;
  return kErrNone;
}

TEngineErrorCode TBlobBuffer::Truncate(std::int32_t length) {
  if (length < 0) return kErrBlobLength;
  SetLength(length);
  return kErrNone;
}

void TBlobBuffer::Load(TBlobFile& file, TCursorLink* cursor) {
  if (SavedFirstBlock == 0) return;
  const std::int32_t per = file.BlockDataSize();
  for (;;) {
    THeldBlock block(file);
    if (!file.GetBlock(cursor, SavedFirstBlock, true, 1, block.Ref())) continue;
    if (block->BlobId() != BlobId) Fail(file, kErrRecordChanged);
    const std::int32_t length = block->TotalLength();
    // A value cannot be longer than the blocks of the file can hold; a larger length
    // is damage, not a reason to allocate it.
    const std::int64_t room =
        (static_cast<std::int64_t>(file.EndOfFile()) - kBlobFirstBlock) / file.BlockSize() * per;
    if (length < 0 || length > room) Fail(file, kErrBlobCorrupt);
    SetLength(length);
    std::int32_t loaded = 0;
    bool startOver = false;
    while (loaded < length) {
      if (block->BlobId() != BlobId) Fail(file, kErrRecordChanged);
      const std::int32_t c = std::min(per, length - loaded);
      const std::int32_t got = block->ReadData(0, c, data_ + loaded);
      if (got < c) break;
      loaded += c;
      if (loaded >= length || block->Next() == 0) break;
      const std::int32_t next = block->Next();
      if (!ValidNext(file, next)) Fail(file, kErrBlobCorrupt);
      TBlock* fetched = nullptr;
      if (!file.GetBlock(cursor, next, true, BlockCountOf(file, length - loaded), fetched)) {
        startOver = true;
        break;
      }
      // The chain came back to the block that is being read: checked while both holds
      // are on it, before the current one is given up.
      if (fetched->UseCount() > 1) {
        file.ReleaseBlock(fetched);
        Fail(file, kErrBlobCorrupt);
      }
      block.Reset(fetched);
    }
    if (startOver) continue;
    Modified = false;
    if (loaded != length) Fail(file, kErrEndOfBlob);
    return;
  }
}

void TBlobBuffer::Store(TBlobFile& file) {
  if (length_ <= 0) return;
  const std::int32_t per = file.BlockDataSize();
  const std::int32_t savedBefore = SavedFirstBlock;
  // What a store that fails gives back: the blocks it took, as a chain from the first
  // one, and the old chain's last block, which led to them.
  std::int32_t firstTaken = 0;
  std::int32_t taken = 0;
  std::int32_t lastReused = 0;
  THeldBlock current(file);
  const auto take = [&](TBlock*& block) {
    if (!file.TakeFreeBlock(nullptr, block)) Fail(file, kErrBlobCorrupt);
    if (taken++ == 0) firstTaken = block->Offset();
  };
  try {
    std::int32_t oldLength = 0;
    if (SavedFirstBlock != 0) {
      if (!file.GetBlock(nullptr, SavedFirstBlock, true, BlockCountOf(file, length_), current.Ref()))
        Fail(file, kErrBlobCorrupt);
      oldLength = current->TotalLength();
      lastReused = SavedFirstBlock;
    } else {
      take(current.Ref());
      SavedFirstBlock = current->Offset();
    }
    current->SetBlobId(BlobId);
    current->SetPrior(0);
    current->SetTotalLength(length_);

    std::int32_t written = 0;
    for (;;) {
      const std::int32_t c = std::min(per, length_ - written);
      if (current->WriteData(0, c, data_ + written) < c) break;
      written += c;
      if (written >= length_) break;
      TBlock* next = nullptr;
      if (current->Next() != 0) {
        // The old chain goes on: its next block is written over.
        if (!ValidNext(file, current->Next())) Fail(file, kErrBlobCorrupt);
        if (!file.GetBlock(nullptr, current->Next(), true, BlockCountOf(file, std::int64_t{oldLength} - written),
                           next))
          Fail(file, kErrBlobCorrupt);
        if (taken == 0) lastReused = next->Offset();
      } else {
        take(next);
      }
      current->SetNext(next->Offset());
      next->SetPrior(current->Offset());
      next->SetBlobId(BlobId);
      next->SetTotalLength(0);
      current.Reset(next);
    }
    if (written != length_) Fail(file, kErrEndOfBlob);

    if (current->Next() != 0) {
      // The old chain was longer: its surplus goes to the free chain.
      const std::int32_t surplus = current->Next();
      if (!ValidNext(file, surplus)) Fail(file, kErrBlobCorrupt);
      TBlock* rest = nullptr;
      const std::int32_t count =
          std::max(BlockCountOf(file, oldLength) - BlockCountOf(file, length_), static_cast<std::int32_t>(1));
      if (!file.GetBlock(nullptr, surplus, true, count, rest)) Fail(file, kErrBlobCorrupt);
      current->SetNext(0);
      // FreeChainFrom releases the block it is given, also when it fails.
      file.FreeChainFrom(nullptr, BlobId, count, rest);
    }
  } catch (...) {
    // The blocks taken from the free chain or at the end of the file go back to the
    // free chain (a value that did not fit would otherwise leave them on no chain);
    // the blocks of the old chain that were written over stay where they are.
    current.Release();
    if (taken > 0) {
      try {
        file.ReturnTakenBlocks(lastReused, firstTaken, taken);
      } catch (...) {
        // The store's own failure is the one reported; the blocks stay taken.
      }
    }
    SavedFirstBlock = savedBefore;
    throw;
  }
  current.Release();
  Modified = false;
}

void TBlobBuffer::FreeChain(TBlobFile& file) {
  if (SavedFirstBlock == 0) return;
  if (!file.FreeBlobChain(nullptr, BlobId, SavedFirstBlock)) Fail(file, kErrBlobCorrupt);
}

}  // namespace vellum
