#pragma once
// Engine-wide settings given at engine start. Values that other implementations build
// into the engine (the seed pairs of the table scrambling) are settings here, with their
// defaults chosen in this one place.
#include <cstdint>

namespace vellum {

// One seed pair of the table scrambling: the low and the high seed byte.
struct TScrambleSeeds {
  std::uint8_t Low = 0;
  std::uint8_t High = 0;
  friend bool operator==(const TScrambleSeeds&, const TScrambleSeeds&) = default;
};

struct TEngineSettings {
  // Field definitions, records, index file, BLOB file.
  TScrambleSeeds DataSeeds;
  // The description and password texts of the data file header.
  TScrambleSeeds HeaderTextSeeds;
};

// The defaults: every writer and reader of the same files must use the same pairs.
TEngineSettings DefaultEngineSettings();

// The settings in force; the defaults until the engine start sets others.
const TEngineSettings& EngineSettings();
void SetEngineSettings(const TEngineSettings& settings);

}  // namespace vellum
