#pragma once
// Stored layouts of the BLOB file: the 512-byte file header and the 18-byte header of
// every block.
#include <cstdint>

namespace vellum {

namespace blob_header_layout {
inline constexpr std::int32_t kChangeCounter = 0;
inline constexpr std::int32_t kReserved1 = 4;
inline constexpr std::int32_t kVersion = 8;
inline constexpr std::int32_t kFreeBlockHead = 9;
inline constexpr std::int32_t kEndOfFile = 13;
inline constexpr std::int32_t kHeaderChanged = 17;
inline constexpr std::int32_t kReserved2 = 18;
inline constexpr std::int32_t kReserved2Size = 494;
inline constexpr std::int32_t kEnd = kReserved2 + kReserved2Size;
}  // namespace blob_header_layout

struct TBlobFileHeader {
  static constexpr std::int32_t kStoredSize = 512;
  static constexpr std::uint8_t kVersion = 4;

  std::int32_t ChangeCounter = 0;
  std::uint8_t Reserved1[4] = {};
  std::uint8_t Version = 0;
  std::int32_t FreeBlockHead = 0;  // 0 when the chain is empty
  std::int32_t EndOfFile = 0;      // where the next new block goes; 512 in an empty file
  std::uint8_t HeaderChanged = 0;
  std::uint8_t Reserved2[blob_header_layout::kReserved2Size] = {};

  void Decode(const std::uint8_t* stored);
  void Encode(std::uint8_t* stored) const;
};

static_assert(blob_header_layout::kEnd == TBlobFileHeader::kStoredSize);

namespace block_header_layout {
inline constexpr std::int32_t kPrior = 0;
inline constexpr std::int32_t kNext = 4;
inline constexpr std::int32_t kUsed = 8;
inline constexpr std::int32_t kBlobId = 10;
inline constexpr std::int32_t kTotalLength = 14;
inline constexpr std::int32_t kEnd = 18;
}  // namespace block_header_layout

struct TBlockHeader {
  static constexpr std::int32_t kStoredSize = 18;

  std::int32_t Prior = 0;  // previous block of the same BLOB, 0 for the first
  std::int32_t Next = 0;   // next block, 0 for the last; in a free block the next free one
  std::uint16_t Used = 0;  // data bytes used in this block
  std::int32_t BlobId = 0;
  std::int32_t TotalLength = 0;  // kept in the first block, 0 in the others

  void Decode(const std::uint8_t* stored);
  void Encode(std::uint8_t* stored) const;
};

static_assert(block_header_layout::kEnd == TBlockHeader::kStoredSize);

// Offset of the first block; blocks lie at kBlobFirstBlock + j * B.
inline constexpr std::int32_t kBlobFirstBlock = TBlobFileHeader::kStoredSize;
// The block size when the data file header says 0, and the bounds of a valid one.
inline constexpr std::uint32_t kDefaultBlobBlockSize = 512;
inline constexpr std::uint32_t kMinBlobBlockSize = 64;
inline constexpr std::uint32_t kMaxBlobBlockSize = 65535;

}  // namespace vellum
