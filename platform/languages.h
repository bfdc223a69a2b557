#pragma once
// The languages the engine knows: each Windows language identifier of the engine's
// language list with the ICU locale that stands for it and its ANSI code page.
#include <cstdint>
#include <string_view>

namespace platform {

struct TLanguageInfo {
  std::uint16_t LanguageId;  // primary language in the low 10 bits, sub-language above
  const char* IcuLocale;     // ICU locale for collation, case and formats
  std::uint16_t CodePage;    // the language's ANSI code page
};

// Locale identifier: sort identifier in bits 16..19, language identifier below.
inline constexpr std::uint32_t MakeLcid(std::uint16_t languageId, std::uint16_t sortId) {
  return (static_cast<std::uint32_t>(sortId) << 16) | languageId;
}
inline constexpr std::uint16_t LcidLanguage(std::uint32_t lcid) { return static_cast<std::uint16_t>(lcid & 0xFFFF); }
inline constexpr std::uint16_t LcidSort(std::uint32_t lcid) { return static_cast<std::uint16_t>((lcid >> 16) & 0xF); }

inline constexpr std::uint16_t kLanguageEnglishUS = 0x0409;
inline constexpr std::uint16_t kLanguageCzech = 0x0405;
// Sort identifier 1 of the German languages: the phone-book order.
inline constexpr std::uint16_t kSortGermanPhoneBook = 1;

// The whole table, in the order of the engine's language list (language 0 first).
const TLanguageInfo* LanguageTable();
int LanguageTableSize();
// The entry of a language identifier, nullptr for one not in the table.
const TLanguageInfo* FindLanguage(std::uint16_t languageId);
// Index of the language in the table, -1 when absent.
int LanguageIndex(std::uint16_t languageId);

// The ANSI code page of a language; language 0 and unknown languages give 1252.
std::uint16_t LanguageCodePage(std::uint16_t languageId);
// The ICU locale (with its collation keyword) that a language and sort stand for;
// language 0 gives that of United States English, an unknown language the root "".
const char* IcuLocaleName(std::uint16_t languageId, std::uint16_t sortId);

// True for a locale identifier whose language is in the table (language 0 excepted)
// with a sort identifier the language has: 0, or the phone-book order for German.
bool IsValidLocale(std::uint32_t lcid);

// The language of a POSIX locale name such as "cs_CZ.UTF-8"; "C", "POSIX", the empty
// name and names of languages outside the table give United States English.
std::uint16_t LanguageFromPosixLocale(std::string_view name);
// The user's default language: VELLUM_LANGUAGE (a decimal identifier) when it is set
// and names a language of the table, otherwise the language of LANG.
std::uint16_t UserDefaultLanguage();

}  // namespace platform
