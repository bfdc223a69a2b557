#pragma once
// Numbers as index-key bytes: big-endian forms whose unsigned bytewise order is the
// order of the values.
#include <cstdint>

namespace vellum {

// 8 bytes: the IEEE bytes most significant first; a value >= 0 (negative zero too)
// gets its top bit set, a negative value has all 64 bits inverted.
void EncodeFloatKey(double value, std::uint8_t* dest);
// Two's complement most significant first with the top bit flipped: 4, 8 and 2 bytes.
void EncodeIntegerKey(std::int32_t value, std::uint8_t* dest);
void EncodeLargeIntKey(std::int64_t value, std::uint8_t* dest);
void EncodeSmallIntKey(std::int16_t value, std::uint8_t* dest);
// 2 bytes, most significant first.
void EncodeWordKey(std::uint16_t value, std::uint8_t* dest);
// Every bit of count (1..255) bytes inverted in place, for descending key fields.
void InvertKeyBytes(std::uint8_t* bytes, std::uint8_t count);

}  // namespace vellum
