#pragma once
// A value of a fixed-size type read from or written to a byte buffer at any alignment, in
// the machine's own byte order: how values sit in record images, parameter buffers and
// expression nodes in memory (the table files use the explicit little-endian readers).
#include <cstdint>
#include <cstring>

namespace vellum {

template <class T>
T LoadUnaligned(const std::uint8_t* p) {
  T value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

template <class T>
void StoreUnaligned(std::uint8_t* p, T value) {
  std::memcpy(p, &value, sizeof value);
}

}  // namespace vellum
