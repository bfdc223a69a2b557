#pragma once
// TBlock: one block buffer of a BLOB file: its offset, the values of its 18-byte header
// and its data area, and its place in the BLOB file's most-recently-used chain.
// TBlockStack: the pool of free block buffers of one BLOB file.
#include <cstdint>

#include "engine/blob_layout.h"
#include "engine/buffer_pool.h"
#include "engine/cached_buffer.h"
#include "support/engine_heap.h"

namespace vellum {

class TBlobFile;

class TBlock : public TCachedBuffer<TBlock> {
 public:
  explicit TBlock(TBlobFile* blobFile);
  TBlock(const TBlock&) = delete;
  TBlock& operator=(const TBlock&) = delete;
  ~TBlock();

  // Header values and data zero; not modified.
  void Clear();
  // Cleared and unused, as the pool hands it out again.
  void ReadyForReuse() {
    Clear();
    ClearUse();
  }
  // From and to the B stored bytes of the block: header and data area are unscrambled
  // (in place) or scrambled as two runs for an encrypted table. Both leave the block
  // not modified.
  void Load(std::uint8_t* stored);
  void Store(std::uint8_t* stored);

  // At most the data area; fewer when the block uses fewer. Raises 10029 when the range
  // does not lie inside the data area.
  std::int32_t ReadData(std::int32_t offset, std::int32_t count, std::uint8_t* destination) const;
  std::int32_t WriteData(std::int32_t offset, std::int32_t count, const std::uint8_t* source);

  void SetTotalLength(std::int32_t value);
  void SetBlobId(std::int32_t value);
  void SetPrior(std::int32_t value);
  void SetNext(std::int32_t value);
  std::int32_t TotalLength() const { return header_.TotalLength; }
  std::int32_t BlobId() const { return header_.BlobId; }
  std::int32_t Prior() const { return header_.Prior; }
  std::int32_t Next() const { return header_.Next; }
  std::uint16_t Used() const { return header_.Used; }
  std::int32_t Offset() const { return offset_; }
  const std::uint8_t* Data() const { return data_; }
  std::int32_t DataSize() const { return dataSize_; }

  // What the file's buffer cache sorts and finds the buffer by.
  std::int32_t CacheKey() const { return offset_; }

 private:
  friend class TBlobFile;
  template <class> friend class TBufferCache;

  TBlobFile* blobFile_;
  std::int32_t offset_ = 0;
  // The header image as last loaded or stored, and its values in use.
  std::uint8_t headerImage_[TBlockHeader::kStoredSize] = {};
  std::uint8_t* data_ = nullptr;
  std::int32_t dataSize_ = 0;
  TBlockHeader header_;
};

class TBlockStack : public TBufferPool<TBlock, TBlobFile> {
 public:
  static constexpr std::int32_t kCapacity = 4095;
  explicit TBlockStack(TBlobFile* blobFile) : TBufferPool(blobFile, kCapacity) {}
};

}  // namespace vellum
