#pragma once
// The scrambling of encrypted tables: each stored unit (a run) is XORed with a byte
// stream that starts anew at a seed pair for every run. This is obfuscation, not
// encryption: the stream repeats every 256 bytes and is easily recovered.
#include <cstdint>

#include "engine/engine_settings.h"

namespace vellum {

// Scrambles length bytes in place. A length whose low 16 bits are all zero (0, 65536,
// 131072, ...) leaves the buffer as it is; stored files depend on that.
void ScrambleBuffer(std::uint8_t* buffer, std::uint32_t length, std::uint8_t lowSeed, std::uint8_t highSeed);
// The same operation: applying the stream twice gives the plain bytes back.
void UnscrambleBuffer(std::uint8_t* buffer, std::uint32_t length, std::uint8_t lowSeed, std::uint8_t highSeed);

inline void ScrambleBuffer(std::uint8_t* buffer, std::uint32_t length, TScrambleSeeds seeds) {
  ScrambleBuffer(buffer, length, seeds.Low, seeds.High);
}
inline void UnscrambleBuffer(std::uint8_t* buffer, std::uint32_t length, TScrambleSeeds seeds) {
  UnscrambleBuffer(buffer, length, seeds.Low, seeds.High);
}

}  // namespace vellum
