#pragma once
// Simple, length-preserving case mapping of single-byte code pages as 256-byte tables:
// each byte maps to the byte of its Unicode upper or lower case; a byte whose mapped
// character is not in the code page stays as it is.
#include <cstdint>

namespace platform {

struct TCaseTables {
  std::uint8_t Upper[256];
  std::uint8_t Lower[256];
};

// The tables of a code page, built on first use (an unknown code page gives 1252's).
const TCaseTables& CaseTables(std::uint16_t codePage);

}  // namespace platform
