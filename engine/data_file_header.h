#pragma once
// TDataFileHeader: the 127 bytes at the start of a data file. The header is never
// scrambled, so a table can be recognised and checked before anything is unscrambled.
#include <cstdint>
#include <string>

namespace vellum {

namespace data_header_layout {
inline constexpr std::int32_t kChangeCounter = 0;
inline constexpr std::int32_t kBlobBlockSize = 4;
inline constexpr std::int32_t kVersion = 8;
inline constexpr std::int32_t kDeletedHead = 9;
inline constexpr std::int32_t kNextRecord = 13;
inline constexpr std::int32_t kLastAutoIncrement = 17;
inline constexpr std::int32_t kRecordSize = 21;
inline constexpr std::int32_t kFieldCount = 23;
inline constexpr std::int32_t kBlobFieldCount = 25;
inline constexpr std::int32_t kLastWrite = 27;
inline constexpr std::int32_t kDescription = 35;
inline constexpr std::int32_t kEncrypted = 86;
inline constexpr std::int32_t kPassword = 87;
inline constexpr std::int32_t kLanguageID = 103;
inline constexpr std::int32_t kSortID = 105;
inline constexpr std::int32_t kUserMajor = 107;
inline constexpr std::int32_t kUserMinor = 109;
inline constexpr std::int32_t kHeaderChanged = 111;
inline constexpr std::int32_t kLastBlobId = 112;
inline constexpr std::int32_t kEngineVersion = 116;
inline constexpr std::int32_t kReserved = 124;
inline constexpr std::int32_t kEnd = kReserved + 3;
}  // namespace data_header_layout

struct TDataFileHeader {
  static constexpr std::int32_t kStoredSize = 127;
  static constexpr std::uint8_t kVersion = 4;
  // Written with every header write; 0 in files of older engines.
  static constexpr std::int64_t kEngineVersion = 21000;
  static constexpr std::int32_t kDescriptionCapacity = 50;
  static constexpr std::int32_t kPasswordCapacity = 15;
  static constexpr std::uint16_t kMaxFields = 1024;
  static constexpr std::uint16_t kMaxBlobFields = 64;

  std::int32_t ChangeCounter = 0;
  std::uint32_t BlobBlockSize = 0;  // 0 means 512
  std::uint8_t Version = 0;
  std::int32_t DeletedHead = 0;
  std::int32_t NextRecord = 0;
  std::int32_t LastAutoIncrement = 0;
  std::uint16_t RecordSize = 0;
  std::uint16_t FieldCount = 0;
  std::uint16_t BlobFieldCount = 0;
  double LastWrite = 0;
  std::uint8_t Description[51] = {};  // String[50]; characters scrambled when encrypted
  std::uint8_t Encrypted = 0;
  std::uint8_t Password[16] = {};  // String[15]; characters scrambled
  std::uint16_t LanguageID = 0;
  std::uint16_t SortID = 0;
  std::uint16_t UserMajorVersion = 0;
  std::uint16_t UserMinorVersion = 0;
  std::uint8_t HeaderChanged = 0;
  std::int32_t LastBlobId = 0;
  std::int64_t EngineVersion = 0;
  std::uint8_t Reserved[3] = {};

  void Decode(const std::uint8_t* stored);
  void Encode(std::uint8_t* stored) const;
};

static_assert(data_header_layout::kEnd == TDataFileHeader::kStoredSize);
static_assert(data_header_layout::kDescription + 51 == data_header_layout::kEncrypted);
static_assert(data_header_layout::kPassword + 16 == data_header_layout::kLanguageID);

// The stamp stored as last write: the day number (days since 30 December 1899, the
// time of day as fraction) minus 693594.
inline constexpr double kLastWriteOffset = 693594.0;

}  // namespace vellum
