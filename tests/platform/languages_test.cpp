/*
 * Checks the tables that tie a numeric language identifier to its place in the language list, its
 * ICU locale name, its code page and its locale items. Text in a code page is then converted to
 * Unicode and back, and locale items are expected as bytes of the code page of their language. The
 * default language is read from environment variables, which one test changes and puts back.
 * Unknown identifiers and code pages are tested throughout, since they get fallback answers
 * instead of errors.
 */
#include "platform/languages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/code_page.h"
#include "platform/locale_info.h"

namespace platform {
namespace {

TEST(LanguagesTest, TheTableFollowsTheEngineLanguageList) {
  ASSERT_EQ(LanguageTableSize(), 99);
  const TLanguageInfo* table = LanguageTable();
  EXPECT_EQ(table[0].LanguageId, 0);
  EXPECT_EQ(table[24].LanguageId, 0x0405);  // Czech
  // The low ten bits of a language identifier hold the primary language and the bits above them
  // the country variant, so 0x0407 and 0x0807 both give 0x07.
  for (int i = 48; i <= 52; ++i) EXPECT_EQ(table[i].LanguageId & 0x3FF, 0x07) << i;  // the German languages
  EXPECT_LT(LanguageIndex(0x0816), LanguageIndex(0x0416));  // Portuguese (Standard) before Brazilian
  EXPECT_EQ(table[98].LanguageId, 0x042A);  // Vietnamese last
  // Looking up the identifier of an entry must lead back to that entry, which also means that no
  // identifier occurs twice.
  for (int i = 0; i < LanguageTableSize(); ++i) EXPECT_EQ(LanguageIndex(table[i].LanguageId), i);
}

TEST(LanguagesTest, LocalesAndCodePages) {
  struct Case {
    std::uint16_t language, sort;
    const char* locale;
    std::uint16_t codePage;
  } cases[] = {
      {0x0405, 0, "cs_CZ", 1250},
      {0x0409, 0, "en_US", 1252},
      {0x0419, 0, "ru_RU", 1251},
      {0x040A, 0, "es_ES@collation=traditional", 1252},
      {0x0C0A, 0, "es_ES", 1252},
      {0x0407, 1, "de_DE@collation=phonebook", 1252},
      {0x0405, 1, "cs_CZ", 1250},
      {0x0408, 0, "el_GR", 1253},
      {0x041E, 0, "th_TH", 874},
      {0x0000, 0, "en_US", 1252},
      {0x7777, 0, "", 1252},
  };
  // A sort order counts only where the language has one: 1 selects the phone book for German but
  // leaves Czech as cs_CZ. Identifier 0 is answered as en_US, while the unknown 0x7777 gets an
  // empty name and still code page 1252.
  for (const Case& c : cases) {
    EXPECT_STREQ(IcuLocaleName(c.language, c.sort), c.locale) << c.language;
    EXPECT_EQ(LanguageCodePage(c.language), c.codePage) << c.language;
  }
}

TEST(LanguagesTest, LocaleValidity) {
  EXPECT_TRUE(IsValidLocale(0x0405));
  // The language is in the low 16 bits and the sort order in the four above, so 0x10407 is sort
  // order 1 of 0x0407. The last case sets a bit above both and is refused.
  EXPECT_TRUE(IsValidLocale(0x10407));   // German phone book
  EXPECT_FALSE(IsValidLocale(0x10405));  // Czech has no second sort order
  EXPECT_FALSE(IsValidLocale(0));
  EXPECT_FALSE(IsValidLocale(0x7777));
  EXPECT_FALSE(IsValidLocale(0x1000405));
}

TEST(LanguagesTest, DefaultLanguageFromTheEnvironment) {
  struct Case {
    const char* name;
    std::uint16_t language;
  } cases[] = {
      {"cs_CZ.UTF-8", 0x0405}, {"cs_CZ", 0x0405},    {"C", 0x0409},      {"POSIX", 0x0409},   {"", 0x0409},
      {"de_AT.UTF-8", 0x0C07}, {"de", 0x0407},       {"en_GB", 0x0809},  {"es_ES", 0x0C0A},   {"xx_YY", 0x0409},
      {"pt", 0x0816},          {"sk_SK@euro", 0x041B},
  };
  // The encoding after the dot and the modifier after @ are ignored. A bare language gets its
  // default country, and names that are not recognised give 0x0409.
  for (const Case& c : cases) EXPECT_EQ(LanguageFromPosixLocale(c.name), c.language) << c.name;

  // A variable that was not set must be unset again, because an empty value is not the same state.
  auto restore = [](const char* name, const char* value) {
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  };
  const char* language = std::getenv("VELLUM_LANGUAGE");
  const char* lang = std::getenv("LANG");
  // The values are copied because setenv may invalidate what getenv returned; afterwards the
  // pointers serve only to tell set from unset.
  std::string savedLanguage = language ? language : "", savedLang = lang ? lang : "";
  setenv("LANG", "cs_CZ.UTF-8", 1);
  // 1033 is 0x0409 in decimal, and it wins over the Czech LANG.
  setenv("VELLUM_LANGUAGE", "1033", 1);
  EXPECT_EQ(UserDefaultLanguage(), 0x0409);
  setenv("VELLUM_LANGUAGE", "12345x", 1);  // not a number: LANG decides
  EXPECT_EQ(UserDefaultLanguage(), 0x0405);
  unsetenv("VELLUM_LANGUAGE");
  EXPECT_EQ(UserDefaultLanguage(), 0x0405);
  restore("LANG", lang ? savedLang.c_str() : nullptr);
  restore("VELLUM_LANGUAGE", language ? savedLanguage.c_str() : nullptr);
}

TEST(CodePageTest, DecodingTables) {
  const TCodePageTable& cp1250 = CodePageTable(1250);
  EXPECT_EQ(cp1250.ToUnicode['A'], u'A');
  EXPECT_EQ(cp1250.ToUnicode[0x8A], u'\u0160');  // Š
  EXPECT_EQ(cp1250.ToUnicode[0xE8], u'\u010D');  // č
  EXPECT_EQ(cp1250.ToUnicode[0xA0], u'\u00A0');  // no-break space
  EXPECT_EQ(cp1250.ToUnicode[0x81], u'\u0081');  // undefined: the C1 control
  EXPECT_EQ(CodePageTable(1251).ToUnicode[0xC0], u'\u0410');
  EXPECT_EQ(CodePageTable(874).ToUnicode[0xA1], u'\u0E01');
  EXPECT_EQ(CodePageTable(1258).CodePage, 1258);
  EXPECT_EQ(CodePageTable(437).CodePage, 1252);  // unknown: 1252
  // Every byte keeps a character of its own, so decoding loses nothing.
  for (std::uint16_t cp : {874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258}) {
    const TCodePageTable& t = CodePageTable(cp);
    // This holds only if no two bytes of a page decode to the same character.
    for (int b = 0; b < 256; ++b) ASSERT_EQ(t.FromUnicode(t.ToUnicode[b]), b) << cp << " " << b;
  }
}

TEST(CodePageTest, TextConversion) {
  // The literal is split because a hex escape takes in every hex digit after it, and the a of "as"
  // is one.
  EXPECT_EQ(EncodeText(1250, "čas dům"), "\xE8" "as d\xF9m");
  EXPECT_EQ(DecodeText(1250, "\xE8" "as d\xF9m"), "čas dům");
  // Code page 1252 has no č, so it becomes a question mark, while the euro sign is byte 0x80.
  EXPECT_EQ(EncodeText(1252, "čas €"), "?as \x80");
  EXPECT_EQ(DecodeTextUtf16(1251, "\xC0"), u"\u0410");
  EXPECT_EQ(AnsiCodePage(), 1250);
}

TEST(LocaleInfoTest, ItemsInTheLocalesCodePage) {
  EXPECT_EQ(GetLocaleInfo(0x0405, TLocaleItem::SCurrency), "K\xE8");
  EXPECT_EQ(GetLocaleInfo(0x0405, TLocaleItem::SThousand), "\xA0");
  EXPECT_EQ(GetLocaleInfo(0x0405, TLocaleItem::SDayName, 7), "ned\xEC" "le");  // 7 is Sunday
  EXPECT_EQ(GetLocaleInfo(0x0409, TLocaleItem::SAbbrevMonthName, 12), "Dec");
  // A month past the twelfth gives an empty text, as does an unknown language below.
  EXPECT_EQ(GetLocaleInfo(0x0409, TLocaleItem::SMonthName, 13), "");
  EXPECT_EQ(GetLocaleInfo(0x0419, TLocaleItem::SDecimal), ",");
  EXPECT_EQ(GetLocaleInfo(0x0419, TLocaleItem::ITime), "1");
  EXPECT_EQ(GetLocaleInfo(0x0809, TLocaleItem::SShortDate), "dd/MM/yyyy");
  EXPECT_EQ(GetLocaleInfo(0x7777, TLocaleItem::SCurrency), "");
}

}  // namespace
}  // namespace platform
