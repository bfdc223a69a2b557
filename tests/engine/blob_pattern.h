#pragma once
// The bytes of a test BLOB value: a length and a seed give them, so that a test and a
// peer process agree on a value without sending it.
#include <cstdint>
#include <vector>

namespace vellum::testing {

inline std::vector<std::uint8_t> BlobPattern(std::int32_t length, std::int32_t seed) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length > 0 ? length : 0));
  std::uint32_t x = static_cast<std::uint32_t>(seed) * 2654435761u + 1;
  for (std::uint8_t& b : bytes) {
    x = x * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(x >> 16);
  }
  return bytes;
}

}  // namespace vellum::testing
