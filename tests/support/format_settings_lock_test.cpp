/*
 * Checks the formats loaded for a language and the scope that installs them for its lifetime. The
 * tests load settings into a local structure or open a scope, then read the shared class library
 * settings or convert texts through them. A scope holds a lock that the same thread may take again
 * while other threads wait, and its end puts back the settings it found.
 */
#include "support/format_settings_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "classlib/core/date_time_text.h"
#include "classlib/core/number_text.h"
#include "support/support_library.h"

namespace vellum {
namespace {

TEST(LanguageSettingsTest, AnsiStandardHasFixedFormats) {
  TLanguageSettings s;
  LoadLanguageSettings(0, 0, s);
  EXPECT_EQ(s.CurrencyString, "");
  EXPECT_EQ(s.CurrencyFormat, 0);
  EXPECT_EQ(s.ThousandSeparator, ',');
  EXPECT_EQ(s.DecimalSeparator, '.');
  EXPECT_EQ(s.CurrencyDecimals, 2);
  EXPECT_EQ(s.DateSeparator, '-');
  EXPECT_EQ(s.ShortDateFormat, "yyyy-mm-dd");
  EXPECT_EQ(s.LongDateFormat, "dddd, mmmm dd, yyyy");
  EXPECT_EQ(s.ShortTimeFormat, "hh:mm");  // two letters h and no AM/PM suffix
  EXPECT_EQ(s.LongTimeFormat, "hh:mm:ss");
  EXPECT_EQ(s.ShortMonthNames[0], "Jan");
  EXPECT_EQ(s.LongDayNames[0], "Sunday");
}

TEST(LanguageSettingsTest, LocaleIdentifiers) {
  EXPECT_EQ(MakeLocaleId(0x0407, 1), 0x10407u);
  // The second argument sits ten bits up: 0x01 becomes 0x0400, plus 0x05 gives 0x0405, which is
  // the 1029 used below; 0x03 becomes 0x0C00.
  EXPECT_EQ(MakeLanguageId(0x05, 0x01), 0x0405);
  EXPECT_EQ(MakeLanguageId(0x0A, 0x03), 0x0C0A);
}

TEST(LanguageSettingsTest, TextsUnderTheThreeLanguages) {
  classlib::TDateTime date = classlib::EncodeDate(2001, 2, 3) + classlib::EncodeTime(14, 5, 6, 0);
  struct Case {
    std::uint16_t language;
    const char* dateText;
    const char* timeText;
    const char* numberText;
  } cases[] = {
      {0, "2001-02-03", "14:05:06", "-1234.5"},
      {1029, "3.2.2001", "14:05:06", "-1234,5"},
      {1033, "2/3/2001", "2:05:06 PM", "-1234.5"},
  };
  for (const Case& c : cases) {
    TFormatSettingsScope scope(c.language, 0);
    EXPECT_EQ(classlib::DateToStr(date), c.dateText);
    EXPECT_EQ(classlib::TimeToStr(date), c.timeText);
    EXPECT_EQ(classlib::FloatToStr(-1234.5), c.numberText);
    EXPECT_EQ(classlib::StrToFloat(c.numberText), -1234.5);
    EXPECT_EQ(classlib::StrToDate(c.dateText), classlib::EncodeDate(2001, 2, 3));
    // Milliseconds since midnight: 14 hours are 50400000, 5 minutes 300000 and 6 seconds 6000.
    EXPECT_EQ(classlib::DateTimeToTimeStamp(classlib::StrToTime(c.timeText)).Time, 50706000);
  }
}

TEST(FormatSettingsLockTest, ScopesRestoreTheOuterSettingsOnEveryExit) {
  // A copy, since a reference would follow the changes made by the scopes and the last comparison
  // would prove nothing.
  const TLanguageSettings before = classlib::FormatSettings();
  {
    TFormatSettingsScope czech(1029, 0);
    EXPECT_EQ(classlib::FormatSettings().DecimalSeparator, ',');
    try {
      TFormatSettingsScope ansi(0, 0);  // nested on the same thread
      EXPECT_EQ(classlib::FormatSettings().DateSeparator, '-');
      // The throw unwinds the inner scope before the handler runs, so the outer formats must be
      // back right after it.
      throw std::runtime_error("work failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(classlib::FormatSettings().DecimalSeparator, ',');
    EXPECT_EQ(classlib::FormatSettings().DateSeparator, '.');
  }
  EXPECT_EQ(classlib::FormatSettings(), before);
}

// Each scope installs the formats of its own language, however the languages follow
// one another (the scope keeps the last language's formats for the next one).
TEST(FormatSettingsLockTest, EachScopeInstallsItsLanguagesFormats) {
  // The order covers a return to an earlier language, a repeated pair and two pairs that differ
  // only in the second number, which must not be served the formats kept from the pair before.
  const std::uint16_t sequence[][2] = {{1029, 0}, {0, 0}, {1029, 0}, {1033, 0}, {1033, 0}, {1031, 1}, {1031, 0}};
  for (const auto& pair : sequence) {
    TLanguageSettings fresh;
    LoadLanguageSettings(pair[0], pair[1], fresh);
    TFormatSettingsScope scope(pair[0], pair[1]);
    EXPECT_EQ(classlib::FormatSettings(), fresh) << pair[0] << "/" << pair[1];
  }
}

TEST(FormatSettingsLockTest, AnotherThreadWaitsForTheScope) {
  std::atomic<bool> entered{false};
  // Declared outside the block because the join has to come after the scope ends; joined inside,
  // the two threads would wait for each other for good.
  std::thread other;
  {
    TFormatSettingsScope czech(1029, 0);
    other = std::thread([&] {
      TFormatSettingsScope ansi(0, 0);
      entered = true;
      EXPECT_EQ(classlib::FormatSettings().DecimalSeparator, '.');
    });
    for (int i = 0; i < 20; ++i) std::this_thread::yield();
    EXPECT_FALSE(entered.load());
    EXPECT_EQ(classlib::FormatSettings().DecimalSeparator, ',');
  }
  other.join();
  EXPECT_TRUE(entered.load());
}

TEST(FormatSettingsLockTest, TheLockIsOneOfTheSupportServices) {
  StartSupportLibrary();
  EXPECT_NE(SupportServices().FormatSettingsLock, nullptr);
  LockFormatSettings();
  // This entry is counted apart from the one above, so it needs its own Leave before the unlock.
  EXPECT_TRUE(SupportServices().FormatSettingsLock->TryEnter());  // re-entrant
  SupportServices().FormatSettingsLock->Leave();
  UnlockFormatSettings();
  StopSupportLibrary();
  EXPECT_EQ(SupportServices().FormatSettingsLock, nullptr);
}

}  // namespace
}  // namespace vellum
