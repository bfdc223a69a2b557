/*
 * Turns numbers into bytes that sort correctly when compared as unsigned bytes from the left. Each
 * encoder first adjusts the bits so that negative values come below positive ones, then
 * StoreBigEndian writes the highest byte first.
 */
#include "support/key_encoding.h"

#include <bit>

namespace vellum {
namespace {

void StoreBigEndian(std::uint64_t bits, std::uint8_t* dest, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) {
    dest[i] = static_cast<std::uint8_t>(bits);
    bits >>= 8;
  }
}

}  // namespace

void EncodeFloatKey(double value, std::uint8_t* dest) {
  // Inverting a negative value reverses its order by magnitude: -2.0 starts with 3F FF, -1.0 with
  // 40 0F and 1.0 with BF F0.
  std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
  // The sign is tested by comparison, so negative zero takes the form of zero.
  bits = value >= 0 ? (bits & ~(std::uint64_t(1) << 63)) | (std::uint64_t(1) << 63) : ~bits;
  StoreBigEndian(bits, dest, 8);
}

void EncodeIntegerKey(std::int32_t value, std::uint8_t* dest) {
  // Flipping the top bit puts -1 at 7FFFFFFF, just below 0 at 80000000.
  StoreBigEndian(static_cast<std::uint32_t>(value) ^ 0x80000000u, dest, 4);
}

void EncodeLargeIntKey(std::int64_t value, std::uint8_t* dest) {
  StoreBigEndian(static_cast<std::uint64_t>(value) ^ (std::uint64_t(1) << 63), dest, 8);
}

void EncodeSmallIntKey(std::int16_t value, std::uint8_t* dest) {
  StoreBigEndian(static_cast<std::uint16_t>(value) ^ 0x8000u, dest, 2);
}

void EncodeWordKey(std::uint16_t value, std::uint8_t* dest) { StoreBigEndian(value, dest, 2); }

void InvertKeyBytes(std::uint8_t* bytes, std::uint8_t count) {
  for (int i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(~bytes[i]);
}

}  // namespace vellum
