#pragma once
// Stored layouts of the index file: the 4096-byte header, the 120-byte index
// descriptor and the 13-byte page header. Every integer is little-endian and is read and
// written byte by byte; no structure is copied to or from a file as raw memory.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/file_integers.h"

namespace vellum {


// Index numbers: 0 primary, 1..30 secondary, 31 the internal index of record slots.
inline constexpr std::int32_t kIndexSlotCount = 32;
inline constexpr std::int32_t kMaxSecondaryIndexes = 30;
inline constexpr std::uint8_t kSysDeletedIndex = 31;
inline constexpr std::int32_t kMaxIndexFields = 16;
// The longest index key: 524 bytes of fields and a 4-byte row id.
inline constexpr std::int32_t kMaxKeySize = 528;
inline constexpr std::int32_t kMaxKeyFieldBytes = 524;

inline constexpr std::int32_t kIndexPageSize = 4096;
inline constexpr std::uint8_t kIndexFileVersion = 4;
inline constexpr char kSysDeletedName[] = "Sys Deleted";
inline constexpr std::uint16_t kSysDeletedKeySize = 5;

// TIndexCompression: how the leaf pages of an index are packed.
inline constexpr std::uint8_t kCompressNone = 0;
inline constexpr std::uint8_t kCompressDuplicates = 1;
inline constexpr std::uint8_t kCompressTrailing = 2;
inline constexpr std::uint8_t kCompressBoth = 3;

// TEngineIndexDesc: one index's definition, 120 bytes in the file and between the
// engine's layers.
struct TEngineIndexDesc {
  static constexpr std::int32_t kStoredSize = 120;
  static constexpr std::int32_t kNameCapacity = 30;

  std::uint8_t Name[31] = {};  // String[30]; empty for the primary index
  std::uint16_t KeySize = 0;
  std::uint8_t Descending = 0;
  std::uint8_t CaseInsensitive = 0;
  std::uint8_t Unique = 0;
  std::uint8_t Compression = 0;
  std::uint8_t FieldCount = 0;
  std::uint8_t FieldDescending[kMaxIndexFields] = {};
  std::uint16_t FieldNumbers[kMaxIndexFields] = {};  // 0 ends the list
  std::int32_t RootPage = 0;
  std::int32_t FreePageHead = 0;
  std::uint8_t Reserved[26] = {};

  std::string GetName() const { return file_integers::GetShortString(Name, kNameCapacity); }
  // Cut to 30 characters, the rest of the field zeroed.
  void SetName(std::string_view name) { file_integers::PutShortString(Name, kNameCapacity, name); }
};

namespace index_desc_offset {
inline constexpr int kName = 0;
inline constexpr int kKeySize = 31;
inline constexpr int kDescending = 33;
inline constexpr int kCaseInsensitive = 34;
inline constexpr int kUnique = 35;
inline constexpr int kCompression = 36;
inline constexpr int kFieldCount = 37;
inline constexpr int kFieldDescending = 38;
inline constexpr int kFieldNumbers = 54;
inline constexpr int kRootPage = 86;
inline constexpr int kFreePageHead = 90;
inline constexpr int kReserved = 94;
}  // namespace index_desc_offset
static_assert(index_desc_offset::kFieldNumbers + 2 * kMaxIndexFields == index_desc_offset::kRootPage);
static_assert(index_desc_offset::kReserved + 26 == TEngineIndexDesc::kStoredSize);

void LoadIndexDesc(const std::uint8_t* bytes, TEngineIndexDesc& desc);
void StoreIndexDesc(const TEngineIndexDesc& desc, std::uint8_t* bytes);

// TIndexFileHeader: field offsets inside the 4096-byte header image.
namespace index_header_offset {
inline constexpr int kChangeCounter = 0;
inline constexpr int kVersion = 8;
inline constexpr int kEndOfFile = 9;
inline constexpr int kSecondaryCount = 13;
inline constexpr int kIndexDescs = 14;
inline constexpr int kReserved1 = kIndexDescs + kIndexSlotCount * TEngineIndexDesc::kStoredSize;
inline constexpr int kActiveCount = 3974;
inline constexpr int kNoPrimaryIndex = 3978;
inline constexpr int kHeaderChanged = 3979;
inline constexpr int kReserved2 = 3980;
}  // namespace index_header_offset
inline constexpr std::int32_t kIndexFileHeaderSize = 4096;
static_assert(index_header_offset::kReserved1 == 3854);
static_assert(index_header_offset::kReserved1 + 120 == index_header_offset::kActiveCount);
static_assert(index_header_offset::kReserved2 + 116 == kIndexFileHeaderSize);
static_assert(kIndexFileHeaderSize == kIndexPageSize);

inline constexpr int IndexDescOffset(int indexNumber) {
  return index_header_offset::kIndexDescs + TEngineIndexDesc::kStoredSize * indexNumber;
}

// TPageHeader: the first 13 bytes of every page.
namespace page_header_offset {
inline constexpr int kType = 0;
inline constexpr int kEntryCount = 1;
inline constexpr int kPrior = 3;
inline constexpr int kNext = 7;
inline constexpr int kPackedSize = 11;
}  // namespace page_header_offset
inline constexpr std::int32_t kPageHeaderSize = 13;
// Bytes of entries a page can hold.
inline constexpr std::int32_t kPageEntryArea = kIndexPageSize - kPageHeaderSize;
static_assert(page_header_offset::kPackedSize + 2 == kPageHeaderSize);
static_assert(kPageEntryArea == 4083);

}  // namespace vellum
