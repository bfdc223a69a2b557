#pragma once
// TRecordImage: one stored record of R bytes, the same in the data file, in every
// record buffer and in the components' record buffers. It starts with the 9-byte
// TRecordHeader; the field slots follow from offset 9 (null byte, then the value).
#include <cstdint>

#include "engine/file_integers.h"

namespace vellum {

inline constexpr std::uint8_t kRecordActive = 0;
inline constexpr std::uint8_t kRecordDeleted = 1;

struct TRecordHeader {
  static constexpr std::int32_t kStoredSize = 9;
  static constexpr std::int32_t kStatusOffset = 0;
  static constexpr std::int32_t kLinkOffset = 1;
  static constexpr std::int32_t kRowIdOffset = 5;

  std::uint8_t Status = kRecordActive;
  // An active record: its own number; a deleted one: the next deleted slot, 0 at the end.
  std::int32_t Link = 0;
  std::int32_t RowId = 0;

  void Decode(const std::uint8_t* image) {
    Status = image[kStatusOffset];
    Link = file_integers::GetI32(image + kLinkOffset);
    RowId = file_integers::GetI32(image + kRowIdOffset);
  }
  void Encode(std::uint8_t* image) const {
    image[kStatusOffset] = Status;
    file_integers::PutI32(image + kLinkOffset, Link);
    file_integers::PutI32(image + kRowIdOffset, RowId);
  }
};

static_assert(TRecordHeader::kRowIdOffset + 4 == TRecordHeader::kStoredSize);

// Field access on a record image in place.
namespace record_image {
inline std::uint8_t Status(const std::uint8_t* image) { return image[TRecordHeader::kStatusOffset]; }
inline std::int32_t Link(const std::uint8_t* image) {
  return file_integers::GetI32(image + TRecordHeader::kLinkOffset);
}
inline std::int32_t RowId(const std::uint8_t* image) {
  return file_integers::GetI32(image + TRecordHeader::kRowIdOffset);
}
inline void SetStatus(std::uint8_t* image, std::uint8_t status) { image[TRecordHeader::kStatusOffset] = status; }
inline void SetLink(std::uint8_t* image, std::int32_t link) {
  file_integers::PutI32(image + TRecordHeader::kLinkOffset, link);
}
inline void SetRowId(std::uint8_t* image, std::int32_t rowId) {
  file_integers::PutI32(image + TRecordHeader::kRowIdOffset, rowId);
}
}  // namespace record_image

// The largest record image.
inline constexpr std::int32_t kMaxRecordSize = 65535;

}  // namespace vellum
