/*
 * Maps numeric language identifiers to ICU locale names and code pages, and POSIX locale names
 * back to identifiers. One constant table is the source of all of it: LanguageIndex searches a
 * sorted copy of its identifiers, FindLanguage turns the position into an entry, and the code
 * page, locale name and validity queries build on that. The way back from a name scans the table
 * itself, where order matters. UserDefaultLanguage joins both directions, checking a forced number
 * against the table before it falls back to the environment's locale name.
 */
#include "platform/languages.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <utility>
#include <cstring>
#include <string>

namespace platform {
namespace {

// Language 0 ("ANSI Standard") compares bytes; where a locale is wanted for it (case
// mapping, formats) United States English stands in.
const TLanguageInfo kLanguages[] = {
    {0x0000, "en_US", 1252},  // ANSI Standard
    {0x0436, "af_ZA", 1252},  {0x041C, "sq_AL", 1250},  {0x0401, "ar_SA", 1256},  {0x0801, "ar_IQ", 1256},
    {0x0C01, "ar_EG", 1256},  {0x1001, "ar_LY", 1256},  {0x1401, "ar_DZ", 1256},  {0x1801, "ar_MA", 1256},
    {0x1C01, "ar_TN", 1256},  {0x2001, "ar_OM", 1256},  {0x2401, "ar_YE", 1256},  {0x2801, "ar_SY", 1256},
    {0x2C01, "ar_JO", 1256},  {0x3001, "ar_LB", 1256},  {0x3401, "ar_KW", 1256},  {0x3801, "ar_AE", 1256},
    {0x3C01, "ar_BH", 1256},  {0x4001, "ar_QA", 1256},  {0x042D, "eu_ES", 1252},  {0x0423, "be_BY", 1251},
    {0x0402, "bg_BG", 1251},  {0x0403, "ca_ES", 1252},  {0x041A, "hr_HR", 1250},  {0x0405, "cs_CZ", 1250},
    {0x0406, "da_DK", 1252},  {0x0413, "nl_NL", 1252},  {0x0813, "nl_BE", 1252},  {0x0409, "en_US", 1252},
    {0x0809, "en_GB", 1252},  {0x0C09, "en_AU", 1252},  {0x1009, "en_CA", 1252},  {0x1409, "en_NZ", 1252},
    {0x1809, "en_IE", 1252},  {0x1C09, "en_ZA", 1252},  {0x2009, "en_JM", 1252},  {0x2409, "en_029", 1252},
    {0x2809, "en_BZ", 1252},  {0x2C09, "en_TT", 1252},  {0x0425, "et_EE", 1257},  {0x0438, "fo_FO", 1252},
    {0x0429, "fa_IR", 1256},  {0x040B, "fi_FI", 1252},  {0x040C, "fr_FR", 1252},  {0x080C, "fr_BE", 1252},
    {0x0C0C, "fr_CA", 1252},  {0x100C, "fr_CH", 1252},  {0x140C, "fr_LU", 1252},  {0x0407, "de_DE", 1252},
    {0x0807, "de_CH", 1252},  {0x0C07, "de_AT", 1252},  {0x1007, "de_LU", 1252},  {0x1407, "de_LI", 1252},
    {0x0408, "el_GR", 1253},  {0x040D, "he_IL", 1255},  {0x040E, "hu_HU", 1250},  {0x040F, "is_IS", 1252},
    {0x0421, "id_ID", 1252},  {0x0410, "it_IT", 1252},  {0x0810, "it_CH", 1252},  {0x0426, "lv_LV", 1257},
    {0x0427, "lt_LT", 1257},  {0x0414, "nb_NO", 1252},  {0x0814, "nn_NO", 1252},  {0x0415, "pl_PL", 1250},
    {0x0816, "pt_PT", 1252},  {0x0416, "pt_BR", 1252},  {0x0418, "ro_RO", 1250},  {0x0419, "ru_RU", 1251},
    {0x081A, "sr_Latn_RS", 1250},  {0x0C1A, "sr_Cyrl_RS", 1251},  {0x041B, "sk_SK", 1250},
    {0x0424, "sl_SI", 1250},
    {0x040A, "es_ES@collation=traditional", 1252},  // Spanish, traditional sort
    {0x080A, "es_MX", 1252},  {0x0C0A, "es_ES", 1252},  {0x100A, "es_GT", 1252},  {0x140A, "es_CR", 1252},
    {0x180A, "es_PA", 1252},  {0x1C0A, "es_DO", 1252},  {0x200A, "es_VE", 1252},  {0x240A, "es_CO", 1252},
    {0x280A, "es_PE", 1252},  {0x2C0A, "es_AR", 1252},  {0x300A, "es_EC", 1252},  {0x340A, "es_CL", 1252},
    {0x380A, "es_UY", 1252},  {0x3C0A, "es_PY", 1252},  {0x400A, "es_BO", 1252},  {0x440A, "es_SV", 1252},
    {0x480A, "es_HN", 1252},  {0x4C0A, "es_NI", 1252},  {0x500A, "es_PR", 1252},  {0x041D, "sv_SE", 1252},
    {0x081D, "sv_FI", 1252},  {0x041E, "th_TH", 874},   {0x041F, "tr_TR", 1254},  {0x0422, "uk_UA", 1251},
    {0x042A, "vi_VN", 1258},
};
constexpr int kLanguageCount = sizeof(kLanguages) / sizeof(kLanguages[0]);
// The count must also stay within 256, since LanguageIndex keeps table positions in single bytes.
static_assert(kLanguageCount == 99, "the engine's language list has 99 entries");

// The phone-book variants of the German locales, by the same index as the table.
const char* GermanPhoneBookLocale(std::uint16_t languageId) {
  // A null result tells IcuLocaleName to use the ordinary locale and IsValidLocale to refuse the
  // sort.
  switch (languageId) {
    case 0x0407: return "de_DE@collation=phonebook";
    case 0x0807: return "de_CH@collation=phonebook";
    case 0x0C07: return "de_AT@collation=phonebook";
    case 0x1007: return "de_LU@collation=phonebook";
    case 0x1407: return "de_LI@collation=phonebook";
    default: return nullptr;
  }
}

}  // namespace

const TLanguageInfo* LanguageTable() { return kLanguages; }
int LanguageTableSize() { return kLanguageCount; }

int LanguageIndex(std::uint16_t languageId) {
  // The identifiers sorted once, with their positions, for a binary search: the
  // comparisons ask for the language of every pair of texts.
  struct TSortedIds {
    std::uint16_t Ids[kLanguageCount];
    std::uint8_t Positions[kLanguageCount];
  };
  // Built on the first call, with initialisation of the static guarded by the language against
  // concurrent callers. Sorting the pairs keeps each identifier with its table position: 0x0401
  // comes second in sorted order but keeps position 3.
  static const TSortedIds sorted = [] {
    TSortedIds s{};
    std::pair<std::uint16_t, std::uint8_t> pairs[kLanguageCount];
    for (int i = 0; i < kLanguageCount; ++i) pairs[i] = {kLanguages[i].LanguageId, static_cast<std::uint8_t>(i)};
    std::sort(std::begin(pairs), std::end(pairs));
    for (int i = 0; i < kLanguageCount; ++i) s.Ids[i] = pairs[i].first, s.Positions[i] = pairs[i].second;
    return s;
  }();
  const std::uint16_t* end = sorted.Ids + kLanguageCount;
  const std::uint16_t* at = std::lower_bound(sorted.Ids, end, languageId);
  // lower_bound gives the first identifier not below the one sought, which may be a different one:
  // 0x0404 lands on 0x0405, so the equality test turns it into -1.
  return at == end || *at != languageId ? -1 : sorted.Positions[at - sorted.Ids];
}

const TLanguageInfo* FindLanguage(std::uint16_t languageId) {
  int i = LanguageIndex(languageId);
  return i < 0 ? nullptr : &kLanguages[i];
}

std::uint16_t LanguageCodePage(std::uint16_t languageId) {
  const TLanguageInfo* info = FindLanguage(languageId);
  // An unknown identifier gets 1252 rather than an error, so callers cannot tell it from a known
  // Western language by this result.
  return info ? info->CodePage : 1252;
}

const char* IcuLocaleName(std::uint16_t languageId, std::uint16_t sortId) {
  if (sortId == kSortGermanPhoneBook) {
    // A language without a phone-book variant falls through to its ordinary locale, so 0x040C with
    // this sort still gives "fr_FR". Only an identifier missing from the table gives the empty
    // string.
    if (const char* phoneBook = GermanPhoneBookLocale(languageId)) return phoneBook;
  }
  const TLanguageInfo* info = FindLanguage(languageId);
  return info ? info->IcuLocale : "";
}

bool IsValidLocale(std::uint32_t lcid) {
  std::uint16_t language = LcidLanguage(lcid);
  // Language 0 is in the table, yet it is refused here by its own test. Bits 20 and up must be
  // clear: 0x00100407 fails because the shift leaves 1.
  if (language == 0 || (lcid >> 20) != 0 || !FindLanguage(language)) return false;
  std::uint16_t sort = LcidSort(lcid);
  return sort == 0 || (sort == kSortGermanPhoneBook && GermanPhoneBookLocale(language) != nullptr);
}

std::uint16_t LanguageFromPosixLocale(std::string_view name) {
  // "ll_CC.charset@modifier": the language and territory decide.
  std::size_t end = name.find_first_of(".@");
  // "de_DE.UTF-8@euro" is cut to "de_DE"; without either separator the whole name is kept.
  std::string_view base = name.substr(0, end);
  if (base.empty() || base == "C" || base == "POSIX") return kLanguageEnglishUS;
  std::string_view language = base.substr(0, base.find('_'));
  const TLanguageInfo* sameLanguage = nullptr;
  // Starts past entry 0, which is also named "en_US" and would otherwise answer that name with
  // identifier 0.
  for (int i = 1; i < kLanguageCount; ++i) {
    std::string_view icu = kLanguages[i].IcuLocale;
    if (icu == base) return kLanguages[i].LanguageId;  // locales with a sort keyword never match whole
    // Only remembered, because an exact match may follow: "de_AT" meets de_DE first but still
    // returns 0x0C07. A territory not listed, as in "de_BE", ends with the first entry of its
    // language, 0x0407. The table's order therefore decides this fallback, and moving entries can
    // change it.
    if (!sameLanguage && icu.substr(0, icu.find('_')) == language) sameLanguage = &kLanguages[i];
  }
  return sameLanguage ? sameLanguage->LanguageId : kLanguageEnglishUS;
}

std::uint16_t UserDefaultLanguage() {
  if (const char* forced = std::getenv("VELLUM_LANGUAGE"); forced && *forced) {
    char* end = nullptr;
    unsigned long value = std::strtoul(forced, &end, 10);
    // The whole value must be a decimal number: "1031" selects 0x0407, while "0x407" stops at the
    // x and is ignored. The range is checked before the cast to 16 bits, or 66567 would wrap round
    // to 1031. A rejected value falls through to LANG.
    if (*end == '\0' && value > 0 && value <= 0xFFFF && FindLanguage(static_cast<std::uint16_t>(value)))
      return static_cast<std::uint16_t>(value);
  }
  const char* lang = std::getenv("LANG");
  // An unset LANG is passed on as an empty name, which yields United States English.
  return LanguageFromPosixLocale(lang ? lang : "");
}

}  // namespace platform
