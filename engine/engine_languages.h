#pragma once
// The engine's list of language names, each with its Windows language identifier, and
// the lookups of language and sort-order names behind the LANGUAGE and SORT clauses.
// Names compare without regard to case.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vellum {

struct TEngineLanguage {
  const char* Name;
  std::uint16_t LanguageID;
};

inline constexpr int kEngineLanguageCount = 99;

// The 99 entries, "ANSI Standard" (language 0) first.
const TEngineLanguage* EngineLanguageList();

bool IsLanguageName(std::string_view name);
// The identifier of the first entry of that name; 0 when none.
std::uint16_t LanguageIdByName(std::string_view name);
// The position of the first entry with that identifier; -1 when none.
int LanguageListIndex(std::uint16_t languageId);

inline constexpr const char* kDefaultSortOrderName = "Default Order";
inline constexpr const char* kGermanPhoneBookOrderName = "German Phone Book Order";

// "Default Order", and for the five German languages "German Phone Book Order" after it.
void GetSortOrderNames(int position, std::vector<std::string>& names);
bool IsSortOrderName(std::uint16_t languageId, std::string_view name);
// The sort identifier of a sort-order name of the language: the phone-book order of a
// German language, otherwise 0.
std::uint16_t SortIdByName(std::uint16_t languageId, std::string_view name);

}  // namespace vellum
