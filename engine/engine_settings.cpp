#include "engine/engine_settings.h"

namespace vellum {
namespace {

// The one place where the default seed pairs are chosen.
constexpr TScrambleSeeds kDefaultDataSeeds{0x6B, 0x2D};
constexpr TScrambleSeeds kDefaultHeaderTextSeeds{0x39, 0xA4};

TEngineSettings& Current() {
  static TEngineSettings settings = DefaultEngineSettings();
  return settings;
}

}  // namespace

TEngineSettings DefaultEngineSettings() {
  TEngineSettings settings;
  settings.DataSeeds = kDefaultDataSeeds;
  settings.HeaderTextSeeds = kDefaultHeaderTextSeeds;
  return settings;
}

const TEngineSettings& EngineSettings() { return Current(); }

void SetEngineSettings(const TEngineSettings& settings) { Current() = settings; }

}  // namespace vellum
