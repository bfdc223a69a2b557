/*
 * Pairs a fixed list of language names with the platform's identifiers and answers lookups by
 * scanning it from the front. Sort orders hang on the position in the list: an identifier is
 * turned into a position, and the position is tested against the German range. Inserting, removing
 * or moving a name therefore means changing the platform table and the two German bounds along
 * with it.
 */
#include "engine/engine_languages.h"

#include <array>

#include "classlib/core/string_utils.h"
#include "platform/languages.h"

namespace vellum {
namespace {

// In the order of the list; the identifiers are those of the platform's language table,
// which keeps the same order.
constexpr std::array<const char*, kEngineLanguageCount> kNames = {
    "ANSI Standard",
    "Afrikaans",
    "Albanian",
    "Arabic (Saudi Arabia)",
    "Arabic (Iraq)",
    "Arabic (Egypt)",
    "Arabic (Libya)",
    "Arabic (Algeria)",
    "Arabic (Morocco)",
    "Arabic (Tunisia)",
    "Arabic (Oman)",
    "Arabic (Yemen)",
    "Arabic (Syria)",
    "Arabic (Jordan)",
    "Arabic (Lebanon)",
    "Arabic (Kuwait)",
    "Arabic (U.A.E)",
    "Arabic (Bahrain)",
    "Arabic (Qatar)",
    "Basque",
    "Belarusian",
    "Bulgarian",
    "Catalan",
    "Croatian",
    "Czech",
    "Danish",
    "Dutch (Standard)",
    "Dutch (Belgian)",
    "English (USA)",
    "English (UK)",
    "English (Australian)",
    "English (Canadian)",
    "English (New Zealand)",
    "English (Irish)",
    "English (South Africa)",
    "English (Jamaica)",
    "English (Caribbean)",
    "English (Belize)",
    "English (Trinidad)",
    "Estonian",
    "Faeroese",
    "Farsi",
    "Finnish",
    "French (Standard)",
    "French (Belgian)",
    "French (Canadian)",
    "French (Swiss)",
    "French (Luxembourg)",
    "German (Standard)",
    "German (Swiss)",
    "German (Austrian)",
    "German (Luxembourg)",
    "German (Liechtenstein)",
    "Greek",
    "Hebrew",
    "Hungarian",
    "Icelandic",
    "Indonesian",
    "Italian (Standard)",
    "Italian (Swiss)",
    "Latvian",
    "Lithuanian",
    "Norwegian (Bokmal)",
    "Norwegian (Nynorsk)",
    "Polish",
    "Portuguese (Standard)",
    "Portuguese (Brazilian)",
    "Romanian",
    "Russian",
    "Serbian (Latin)",
    "Serbian (Cyrillic)",
    "Slovak",
    "Slovenian",
    "Spanish (Castilian)",
    "Spanish (Mexican)",
    "Spanish (Modern)",
    "Spanish (Guatemala)",
    "Spanish (Costa Rica)",
    "Spanish (Panama)",
    "Spanish (Dominican Republic)",
    "Spanish (Venezuela)",
    "Spanish (Colombia)",
    "Spanish (Peru)",
    "Spanish (Argentina)",
    "Spanish (Ecuador)",
    "Spanish (Chile)",
    "Spanish (Uruguay)",
    "Spanish (Paraguay)",
    "Spanish (Bolivia)",
    "Spanish (El Salvador)",
    "Spanish (Honduras)",
    "Spanish (Nicaragua)",
    "Spanish (Puerto Rico)",
    "Swedish (Standard)",
    "Swedish (Finland)",
    "Thai",
    "Turkish",
    "Ukranian",
    "Vietnamese",
};

// The positions of the five German languages, which alone have a second sort order.
constexpr int kFirstGerman = 48;
// Inclusive: 48 is "German (Standard)", 52 is "German (Liechtenstein)" and 53 is already Greek.
constexpr int kLastGerman = 52;

// The list is built on the first call and is constant afterwards. Initialization of a local static
// runs once even when several threads arrive together, so readers need no lock.
const std::array<TEngineLanguage, kEngineLanguageCount>& List() {
  static const std::array<TEngineLanguage, kEngineLanguageCount> list = [] {
    std::array<TEngineLanguage, kEngineLanguageCount> l{};
    const platform::TLanguageInfo* table = platform::LanguageTable();
    // Entries are joined by index alone, so the platform table must have at least
    // kEngineLanguageCount rows in the order of kNames.
    for (int i = 0; i < kEngineLanguageCount; ++i) l[i] = {kNames[i], table[i].LanguageId};
    return l;
  }();
  return list;
}

}  // namespace

// No end marker follows the last entry, so callers stop at kEngineLanguageCount. The array is
// static and not theirs to free.
const TEngineLanguage* EngineLanguageList() { return List().data(); }

// Tells an unknown name from "ANSI Standard", which LanguageIdByName cannot do because both give 0
// there.
bool IsLanguageName(std::string_view name) {
  for (const TEngineLanguage& l : List())
    if (classlib::AnsiSameText(name, l.Name)) return true;
  return false;
}

std::uint16_t LanguageIdByName(std::string_view name) {
  for (const TEngineLanguage& l : List())
    if (classlib::AnsiSameText(name, l.Name)) return l.LanguageID;
  return 0;
}

int LanguageListIndex(std::uint16_t languageId) {
  for (int i = 0; i < kEngineLanguageCount; ++i)
    if (List()[i].LanguageID == languageId) return i;
  // GetSortOrderNames and SortIdByName accept -1 as a position: it lies outside the German range
  // and so acts as a language with the default order only.
  return -1;
}

// The position is only compared, never used as an index, so one outside the list is harmless.
// Earlier contents of names are discarded.
void GetSortOrderNames(int position, std::vector<std::string>& names) {
  names.clear();
  names.emplace_back(kDefaultSortOrderName);
  if (position >= kFirstGerman && position <= kLastGerman) names.emplace_back(kGermanPhoneBookOrderName);
}

// Checks against the same names that GetSortOrderNames offers. An unknown identifier still accepts
// "Default Order".
bool IsSortOrderName(std::uint16_t languageId, std::string_view name) {
  std::vector<std::string> names;
  GetSortOrderNames(LanguageListIndex(languageId), names);
  for (const std::string& n : names)
    if (classlib::AnsiSameText(name, n)) return true;
  return false;
}

std::uint16_t SortIdByName(std::uint16_t languageId, std::string_view name) {
  int position = LanguageListIndex(languageId);
  bool german = position >= kFirstGerman && position <= kLastGerman;
  // An unrecognized name also yields 0, the same as "Default Order", so a caller that must reject
  // bad names asks IsSortOrderName first.
  return german && classlib::AnsiSameText(name, kGermanPhoneBookOrderName) ? platform::kSortGermanPhoneBook : 0;
}

}  // namespace vellum
