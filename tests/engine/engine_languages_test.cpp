// The engine's language list and the lookups of language and sort-order names.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/engine_languages.h"
#include "platform/languages.h"

namespace vellum {
namespace {

// The list is checked by position because callers address entries by index. An entry added or
// dropped in the middle shifts the rows after it, so the German block at 48 to 52 and the last row
// at 98 would fail.
TEST(EngineLanguagesTest, TellingRowsStandWhereTheyBelong) {
  const TEngineLanguage* list = EngineLanguageList();
  struct TRow {
    int position;
    const char* name;
    std::uint16_t id;
  };
  const TRow rows[] = {
      {0, "ANSI Standard", 0x0000},      {24, "Czech", 0x0405},          {28, "English (USA)", 0x0409},
      {48, "German (Standard)", 0x0407}, {49, "German (Swiss)", 0x0807}, {50, "German (Austrian)", 0x0C07},
      {51, "German (Luxembourg)", 0x1007}, {52, "German (Liechtenstein)", 0x1407},
      {65, "Portuguese (Standard)", 0x0816}, {66, "Portuguese (Brazilian)", 0x0416},
      {69, "Serbian (Latin)", 0x081A},   {70, "Serbian (Cyrillic)", 0x0C1A},
      {73, "Spanish (Castilian)", 0x040A}, {75, "Spanish (Modern)", 0x0C0A},
      {97, "Ukranian", 0x0422},          {98, "Vietnamese", 0x042A},
  };
  for (const TRow& row : rows) {
    EXPECT_STREQ(list[row.position].Name, row.name) << row.position;
    EXPECT_EQ(list[row.position].LanguageID, row.id) << row.name;
  }
}

TEST(EngineLanguagesTest, EveryEntryIsALocaleOfThePlatformAndNamesAreUnique) {
  const TEngineLanguage* list = EngineLanguageList();
  std::set<std::string> names;
  std::set<std::uint16_t> ids;
  for (int i = 0; i < kEngineLanguageCount; ++i) {
    names.insert(list[i].Name);
    ids.insert(list[i].LanguageID);
    // Entry 0, ANSI Standard, carries id 0 instead of a language of its own, so the locale check
    // starts at entry 1.
    if (i > 0) {
      EXPECT_TRUE(platform::IsValidLocale(platform::MakeLcid(list[i].LanguageID, 0))) << list[i].Name;
    }
  }
  // A set drops repeats, so one duplicated name or id in a list of 99 would leave 98 here.
  EXPECT_EQ(names.size(), 99u);
  EXPECT_EQ(ids.size(), 99u);
}

TEST(EngineLanguagesTest, LanguageNamesAreLookedUpWithoutRegardToCase) {
  EXPECT_TRUE(IsLanguageName("czech"));
  EXPECT_TRUE(IsLanguageName("ENGLISH (UK)"));
  EXPECT_FALSE(IsLanguageName("Klingon"));
  EXPECT_EQ(LanguageIdByName("czech"), 0x0405);
  EXPECT_EQ(LanguageIdByName("german (austrian)"), 0x0C07);
  // An unknown name gives 0, which is also the id of ANSI Standard; only IsLanguageName tells the
  // two apart.
  EXPECT_EQ(LanguageIdByName("Klingon"), 0);
  EXPECT_EQ(LanguageListIndex(0x0405), 24);
  EXPECT_EQ(LanguageListIndex(0), 0);
  // Index 0 is a real entry, so a missing id is reported as -1.
  EXPECT_EQ(LanguageListIndex(0x7777), -1);
}

TEST(EngineLanguagesTest, OnlyTheGermanLanguagesHaveThePhoneBookOrder) {
  // The left-over entry shows that the call replaces the vector's contents and does not append to
  // them.
  std::vector<std::string> names{"left over"};
  GetSortOrderNames(48, names);
  EXPECT_EQ(names, (std::vector<std::string>{"Default Order", "German Phone Book Order"}));
  GetSortOrderNames(52, names);
  EXPECT_EQ(names.size(), 2u);
  // 47 and 53 lie just outside the German block, and -1 is what LanguageListIndex gives for an
  // unknown id; it must yield the default order, not an out-of-range read.
  for (int position : {-1, 0, 24, 47, 53}) {
    GetSortOrderNames(position, names);
    EXPECT_EQ(names, std::vector<std::string>{"Default Order"}) << position;
  }
  EXPECT_TRUE(IsSortOrderName(0x0407, "german phone book ORDER"));
  EXPECT_FALSE(IsSortOrderName(0x0405, "German Phone Book Order"));
  EXPECT_TRUE(IsSortOrderName(0, "Default Order"));
  EXPECT_TRUE(IsSortOrderName(0x7777, "default order"));
  EXPECT_FALSE(IsSortOrderName(0x0407, "Dictionary Order"));
}

TEST(EngineLanguagesTest, ThePhoneBookOrderNameGivesTheGermanPhoneBookSort) {
  EXPECT_EQ(SortIdByName(0x0407, "German Phone Book Order"), platform::kSortGermanPhoneBook);
  EXPECT_EQ(SortIdByName(0x1407, "german phone book order"), platform::kSortGermanPhoneBook);
  EXPECT_EQ(SortIdByName(0x0407, "Default Order"), 0);
  // A name the language does not have gives 0, the same as Default Order, so a caller that must
  // reject it has to ask IsSortOrderName first.
  EXPECT_EQ(SortIdByName(0x0405, "German Phone Book Order"), 0);
}

}  // namespace
}  // namespace vellum
