#pragma once
// The number, currency, date and time formats of one language, and their exchange with
// the process-wide format settings that the runtime's conversions read.
#include <cstdint>

#include "classlib/core/format_settings.h"
#include "platform/languages.h"

namespace vellum {

// One language's formats: exactly the items of the process-wide format settings.
using TLanguageSettings = classlib::TFormatSettings;

// Sort identifier shl 16 or language identifier.
inline constexpr std::uint32_t MakeLocaleId(std::uint16_t languageId, std::uint16_t sortId) {
  return platform::MakeLcid(languageId, sortId);
}
// Sub-language shl 10 or the primary language's low byte.
inline constexpr std::uint16_t MakeLanguageId(std::uint8_t primaryLanguage, std::uint8_t subLanguage) {
  return static_cast<std::uint16_t>((subLanguage << 10) | primaryLanguage);
}

// Language 0 has fixed formats (ISO dates, 24-hour times, English names); any other
// language reads its locale without user overrides, with defaults where it gives none.
void LoadLanguageSettings(std::uint16_t languageId, std::uint16_t sortId, TLanguageSettings& settings);
// Copies the process's format settings into settings.
void SaveFormatSettings(TLanguageSettings& settings);
// Makes settings the process's format settings.
void ApplyFormatSettings(const TLanguageSettings& settings);

}  // namespace vellum
