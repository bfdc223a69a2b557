#pragma once
// Little-endian integers, doubles and short strings at byte offsets of a stored image.
// Every stored structure of the table files is read and written through these, byte
// by byte, so that no structure's memory layout ever reaches a file.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace vellum::file_integers {

inline std::uint8_t GetU8(const std::uint8_t* p) { return p[0]; }
inline void PutU8(std::uint8_t* p, std::uint8_t v) { p[0] = v; }

inline std::uint16_t GetU16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (static_cast<std::uint16_t>(p[1]) << 8));
}
inline void PutU16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

inline std::uint32_t GetU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline void PutU32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline std::int32_t GetI32(const std::uint8_t* p) { return static_cast<std::int32_t>(GetU32(p)); }
inline void PutI32(std::uint8_t* p, std::int32_t v) { PutU32(p, static_cast<std::uint32_t>(v)); }

inline std::uint64_t GetU64(const std::uint8_t* p) {
  return static_cast<std::uint64_t>(GetU32(p)) | (static_cast<std::uint64_t>(GetU32(p + 4)) << 32);
}
inline void PutU64(std::uint8_t* p, std::uint64_t v) {
  PutU32(p, static_cast<std::uint32_t>(v));
  PutU32(p + 4, static_cast<std::uint32_t>(v >> 32));
}
inline std::int64_t GetI64(const std::uint8_t* p) { return static_cast<std::int64_t>(GetU64(p)); }
inline void PutI64(std::uint8_t* p, std::int64_t v) { PutU64(p, static_cast<std::uint64_t>(v)); }

// IEEE double, stored as its 64 bits in little-endian order.
inline double GetDouble(const std::uint8_t* p) { return std::bit_cast<double>(GetU64(p)); }
inline void PutDouble(std::uint8_t* p, double v) { PutU64(p, std::bit_cast<std::uint64_t>(v)); }

// A String[n] held as n + 1 bytes: the text is the length byte's count of characters,
// cut to the capacity n when the length byte claims more.
inline std::string GetShortString(const std::uint8_t* p, std::size_t capacity) {
  std::size_t length = std::min<std::size_t>(p[0], capacity);
  return std::string(reinterpret_cast<const char*>(p + 1), length);
}
// Stores the text cut to capacity characters; the unused bytes become zero.
inline void PutShortString(std::uint8_t* p, std::size_t capacity, std::string_view text) {
  std::size_t length = std::min(text.size(), capacity);
  std::memset(p, 0, capacity + 1);
  p[0] = static_cast<std::uint8_t>(length);
  if (length > 0) std::memcpy(p + 1, text.data(), length);
}

}  // namespace vellum::file_integers
