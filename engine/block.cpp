/*
 * Holds one BLOB block in memory as a decoded header and a data area, and converts it to and from
 * its stored form. Data writes, and setters that change a value, set the modified flag; loading,
 * storing and clearing reset it. For an encrypted table, header and data are scrambled as two
 * separate runs, so both directions must split the block at the same place.
 */
#include "engine/block.h"

#include <algorithm>
#include <cstring>

#include "engine/blob_file.h"
#include "engine/scramble.h"
#include "support/engine_errors.h"

namespace vellum {

TBlock::TBlock(TBlobFile* blobFile) : blobFile_(blobFile) {
  // A 512-byte block leaves 494 data bytes; a block size below 18 is held at 0 here.
  dataSize_ = std::max(blobFile_->BlockDataSize(), 0);
  data_ = static_cast<std::uint8_t*>(EngineAlloc(std::max(dataSize_, 1)));
}

TBlock::~TBlock() { EngineFree(data_); }

void TBlock::Clear() {
  header_ = TBlockHeader();
  std::memset(data_, 0, dataSize_);
  modified_ = false;
}

void TBlock::Load(std::uint8_t* stored) {
  if (blobFile_->Encrypted()) {
    TScrambleSeeds seeds = EngineSettings().DataSeeds;
    // Works in place, so the caller's buffer holds plain bytes afterwards.
    UnscrambleBuffer(stored, TBlockHeader::kStoredSize, seeds);
    UnscrambleBuffer(stored + TBlockHeader::kStoredSize, static_cast<std::uint32_t>(dataSize_), seeds);
  }
  std::memcpy(headerImage_, stored, TBlockHeader::kStoredSize);
  header_.Decode(headerImage_);
  std::memcpy(data_, stored + TBlockHeader::kStoredSize, dataSize_);
  modified_ = false;
}

void TBlock::Store(std::uint8_t* stored) {
  header_.Encode(headerImage_);
  std::memcpy(stored, headerImage_, TBlockHeader::kStoredSize);
  std::memcpy(stored + TBlockHeader::kStoredSize, data_, dataSize_);
  // Only the output copy is scrambled; data_ and headerImage_ stay plain, so the block remains
  // usable in memory.
  if (blobFile_->Encrypted()) {
    TScrambleSeeds seeds = EngineSettings().DataSeeds;
    ScrambleBuffer(stored, TBlockHeader::kStoredSize, seeds);
    ScrambleBuffer(stored + TBlockHeader::kStoredSize, static_cast<std::uint32_t>(dataSize_), seeds);
  }
  modified_ = false;
}

std::int32_t TBlock::ReadData(std::int32_t offset, std::int32_t count, std::uint8_t* destination) const {
  // The sum is widened to 64 bits so that it cannot overflow before the comparison.
  if (offset < 0 || count < 0 || static_cast<std::int64_t>(offset) + count > dataSize_)
    SignalEngineError(kErrBlobLength, blobFile_->Table()->TableName(), "", "", "");
  count = std::min<std::int32_t>(count, header_.Used);
  if (count > 0) std::memcpy(destination, data_ + offset, count);
  return count;
}

std::int32_t TBlock::WriteData(std::int32_t offset, std::int32_t count, const std::uint8_t* source) {
  if (offset < 0 || count < 0 || static_cast<std::int64_t>(offset) + count > dataSize_)
    SignalEngineError(kErrBlobLength, blobFile_->Table()->TableName(), "", "", "");
  // Used becomes the end of this write even if it was larger before: 100 bytes written at offset 0
  // of a full block leave 100.
  header_.Used = static_cast<std::uint16_t>(offset + count);
  if (count > 0) std::memcpy(data_ + offset, source, count);
  modified_ = true;
  return count;
}

void TBlock::SetTotalLength(std::int32_t value) {
  if (header_.TotalLength == value) return;
  header_.TotalLength = value;
  modified_ = true;
}

void TBlock::SetBlobId(std::int32_t value) {
  if (header_.BlobId == value) return;
  header_.BlobId = value;
  modified_ = true;
}

void TBlock::SetPrior(std::int32_t value) {
  if (header_.Prior == value) return;
  header_.Prior = value;
  modified_ = true;
}

void TBlock::SetNext(std::int32_t value) {
  if (header_.Next == value) return;
  header_.Next = value;
  modified_ = true;
}

}  // namespace vellum
