/*
 * Checks the date, time, number and currency settings produced for a language id. Each of the
 * first four tests has GetLocaleFormatSettings fill a TFormatSettings and compares selected
 * fields, for Czech, US English, an unknown id and German. The last test compares the program-wide
 * FormatSettings() with a whole filled structure. Texts are single-byte strings in the language's
 * code page, and the name arrays start at index 0 with January and Sunday.
 */
#include "classlib/core/format_settings.h"

#include <gtest/gtest.h>

#include "settings_fixture.h"

namespace classlib {
namespace {

TEST(FormatSettingsTest, CzechHasTheOriginalPlatformsValues) {
  TFormatSettings s;
  GetLocaleFormatSettings(testing::kCzech, s);
  EXPECT_EQ(s.CurrencyString, "K\xE8");  // Kč in code page 1250
  EXPECT_EQ(s.CurrencyFormat, 3);
  EXPECT_EQ(s.NegCurrFormat, 8);
  EXPECT_EQ(s.ThousandSeparator, '\xA0');  // the code page's no-break space
  EXPECT_EQ(s.DecimalSeparator, ',');
  EXPECT_EQ(s.CurrencyDecimals, 2);
  EXPECT_EQ(s.DateSeparator, '.');
  EXPECT_EQ(s.ShortDateFormat, "d.M.yyyy");
  EXPECT_EQ(s.LongDateFormat, "d. MMMM yyyy");
  EXPECT_EQ(s.TimeSeparator, ':');
  EXPECT_EQ(s.ShortTimeFormat, "h:mm");  // 24-hour clock, no leading zero
  EXPECT_EQ(s.LongTimeFormat, "h:mm:ss");
  EXPECT_EQ(s.LongMonthNames[0], "leden");
  // The literal is split because a hex escape takes in every hex digit after it, and the e of ezen
  // would otherwise become part of the number.
  EXPECT_EQ(s.LongMonthNames[2], "b\xF8" "ezen");
  EXPECT_EQ(s.LongDayNames[0], "ned\xEC" "le");  // Sunday first
  EXPECT_EQ(s.ShortDayNames[1], "po");
}

TEST(FormatSettingsTest, EnglishUSHasTwelveHourTimes) {
  TFormatSettings s;
  GetLocaleFormatSettings(testing::kEnglishUS, s);
  EXPECT_EQ(s.CurrencyString, "$");
  EXPECT_EQ(s.ThousandSeparator, ',');
  EXPECT_EQ(s.DecimalSeparator, '.');
  EXPECT_EQ(s.DateSeparator, '/');
  EXPECT_EQ(s.ShortDateFormat, "M/d/yyyy");
  EXPECT_EQ(s.LongDateFormat, "dddd, MMMM dd, yyyy");
  // The AMPM mark makes this a 12-hour pattern; the Czech and German patterns have none.
  EXPECT_EQ(s.ShortTimeFormat, "h:mm AMPM");
  EXPECT_EQ(s.LongTimeFormat, "h:mm:ss AMPM");
  EXPECT_EQ(s.TimeAMString, "AM");
  EXPECT_EQ(s.ShortMonthNames[11], "Dec");
  EXPECT_EQ(s.LongDayNames[6], "Saturday");
}

TEST(FormatSettingsTest, UnknownLocaleGetsTheDefaults) {
  TFormatSettings s;
  // An unknown id raises no error. The date and time patterns match those of US English, while the
  // currency gets no decimals.
  GetLocaleFormatSettings(0x7777, s);
  EXPECT_EQ(s.CurrencyString, "$");
  EXPECT_EQ(s.CurrencyDecimals, 0);
  EXPECT_EQ(s.DateSeparator, '/');
  EXPECT_EQ(s.ShortDateFormat, "M/d/yyyy");
  EXPECT_EQ(s.LongDateFormat, "dddd, MMMM dd, yyyy");
  EXPECT_EQ(s.ShortTimeFormat, "h:mm AMPM");
  EXPECT_EQ(s.LongMonthNames[0], "January");
  EXPECT_EQ(s.ShortDayNames[0], "Sun");
}

TEST(FormatSettingsTest, OtherLanguagesComeFromIcu) {
  TFormatSettings s;
  GetLocaleFormatSettings(0x0407, s);  // German (Standard)
  EXPECT_EQ(s.DecimalSeparator, ',');
  EXPECT_EQ(s.ThousandSeparator, '.');
  EXPECT_EQ(s.DateSeparator, '.');
  EXPECT_EQ(s.ShortDateFormat, "dd.MM.yyyy");
  // Two h letters give the hour a leading zero, unlike the Czech h:mm:ss.
  EXPECT_EQ(s.LongTimeFormat, "hh:mm:ss");
  EXPECT_EQ(s.LongMonthNames[2], "M\xE4rz");  // März in code page 1252
  EXPECT_EQ(s.LongDayNames[0], "Sonntag");
}

TEST(FormatSettingsTest, StartsWithTheUsersLanguage) {
  // The tests run with VELLUM_LANGUAGE=1033.
  TFormatSettings expected;
  GetLocaleFormatSettings(testing::kEnglishUS, expected);
  // This holds only when the environment variable is set, since 1033 is the decimal form of the US
  // English id.
  EXPECT_EQ(FormatSettings(), expected);
}

}  // namespace
}  // namespace classlib
