/*
 * XORs each byte with two running bytes, one counting up and one counting down, both wrapping at
 * 256.
 */
#include "engine/scramble.h"

namespace vellum {

void ScrambleBuffer(std::uint8_t* buffer, std::uint32_t length, std::uint8_t lowSeed, std::uint8_t highSeed) {
  if ((length & 0xFFFFu) == 0) return;
  std::uint8_t lo = lowSeed;
  std::uint8_t hi = highSeed;
  for (std::uint32_t i = 0; i < length; ++i) {
    // Seeds 5 and 9 give the stream 12, 14, 0.
    buffer[i] = static_cast<std::uint8_t>(buffer[i] ^ lo ^ hi);
    ++lo;
    --hi;
  }
}

void UnscrambleBuffer(std::uint8_t* buffer, std::uint32_t length, std::uint8_t lowSeed, std::uint8_t highSeed) {
  ScrambleBuffer(buffer, length, lowSeed, highSeed);
}

}  // namespace vellum
