/*
 * Checks reading dates and times from text and writing them as text under Czech and US English
 * settings. The parsers take the order of parts, the separators and the day-half markers from
 * global format settings, which each test sets through a TLocaleSettings object before it converts
 * anything. The fixture also fixes the clock, because a missing year and a two-digit year are both
 * completed from the current date. The writing tests go from the ready-made formats to single
 * pictures.
 */
#include "classlib/core/date_time_text.h"

#include <gtest/gtest.h>

#include "classlib/core/convert_error.h"
#include "settings_fixture.h"

namespace classlib {
namespace {

// Day 730486 is 1 January 2001, and the 25 years after it have 9,131 days with six leap days,
// which gives 739617.
TTimeStamp ClockIn2026() { return TTimeStamp{0, 739617}; }  // 1 January 2026

class DateTimeTextTest : public ::testing::Test {
 protected:
  // The clock is replaced for the whole life of the fixture, so a test that stops at a failed
  // ASSERT still gets the former clock restored by the destructor.
  DateTimeTextTest() : previous_(SetClockFunction(&ClockIn2026)) {}
  ~DateTimeTextTest() override { SetClockFunction(previous_); }

  // Adding the time to the date works from 30 December 1899 on. Earlier dates are negative, and
  // there the time would have to be subtracted.
  static TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return EncodeDate(y, mo, d) + EncodeTime(h, mi, s, ms);
  }

 private:
  TClockFunction previous_;
};

// For a text marked invalid the year, month and day are not looked at.
struct TextCase {
  std::uint32_t lcid;
  const char* text;
  bool valid;
  int year, month, day;
};

TEST_F(DateTimeTextTest, DateTextsFollowTheShortDateOrder) {
  // Two-digit years fall in the hundred years that begin 50 before the current one, 1976 to 2075
  // with this clock. So 99 becomes 1999, but 70 becomes 2070 because 1970 lies before the window.
  const TextCase cases[] = {
      {testing::kCzech, "1.2.2001", true, 2001, 2, 1},
      {testing::kCzech, " 01. 02. 2001 ", true, 2001, 2, 1},
      {testing::kCzech, "29.2.2000", true, 2000, 2, 29},
      {testing::kCzech, "31.02.2001", false, 0, 0, 0},
      {testing::kCzech, "1.2.", false, 0, 0, 0},
      {testing::kCzech, "1.2", true, 2026, 2, 1},  // the current year
      {testing::kCzech, "1/2/2001", false, 0, 0, 0},
      {testing::kCzech, "1.2.01", true, 2001, 2, 1},
      {testing::kCzech, "1.2.99", true, 1999, 2, 1},
      {testing::kCzech, "1.2.70", true, 2070, 2, 1},  // window 1976..2075
      {testing::kEnglishUS, "2/1/2001", true, 2001, 2, 1},
      {testing::kEnglishUS, "12/31/9999", true, 9999, 12, 31},
      {testing::kEnglishUS, "2/1/2001 x", false, 0, 0, 0},
      {testing::kEnglishUS, "2/1/20011", false, 0, 0, 0},
      {testing::kEnglishUS, "0/1/2001", false, 0, 0, 0},
      {testing::kEnglishUS, "", false, 0, 0, 0},
      {testing::kEnglishUS, "-2/1/2001", false, 0, 0, 0},
  };
  for (const TextCase& c : cases) {
    // The settings live for one round, so neighbouring rows can use different locales.
    testing::TLocaleSettings settings(c.lcid);
    TDateTime value = -1;
    ASSERT_EQ(TryStrToDate(c.text, value), c.valid) << c.text;
    if (c.valid) {
      EXPECT_EQ(value, EncodeDate(c.year, c.month, c.day)) << c.text;
    } else {
      // A refused text must leave the caller's value untouched, hence the -1 set beforehand.
      EXPECT_EQ(value, -1) << c.text;
    }
  }
}

// With a marker the hour must lie between 1 and 12, so 13:15 PM and 0:15 AM are refused; 12 AM is
// hour 0 and 12 PM hour 12. The marker may stand before or after the time, and an hour without
// minutes is not a time.
TEST_F(DateTimeTextTest, TimeTexts) {
  struct Case {
    std::uint32_t lcid;
    const char* text;
    bool valid;
    int h, m, s, ms;
  } cases[] = {
      {testing::kCzech, "13:05", true, 13, 5, 0, 0},
      {testing::kCzech, "9:05:07", true, 9, 5, 7, 0},
      {testing::kCzech, "9:05:07,250", true, 9, 5, 7, 250},
      {testing::kCzech, "24:00", false, 0, 0, 0, 0},
      {testing::kCzech, "12", false, 0, 0, 0, 0},
      {testing::kCzech, "12:", false, 0, 0, 0, 0},
      {testing::kCzech, "1:02 odp.", true, 13, 2, 0, 0},
      {testing::kEnglishUS, "12:00 AM", true, 0, 0, 0, 0},
      {testing::kEnglishUS, "12:30:01 pm", true, 12, 30, 1, 0},
      {testing::kEnglishUS, "PM 1:15", true, 13, 15, 0, 0},
      {testing::kEnglishUS, "13:15 PM", false, 0, 0, 0, 0},
      {testing::kEnglishUS, "0:15 AM", false, 0, 0, 0, 0},
      {testing::kEnglishUS, "23:59:59.999", true, 23, 59, 59, 999},
      {testing::kEnglishUS, "10:61", false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    testing::TLocaleSettings settings(c.lcid);
    TDateTime value = -1;
    ASSERT_EQ(TryStrToTime(c.text, value), c.valid) << c.text;
    if (c.valid) {
      // Compares whole milliseconds rather than fractions of a day: 13:05 is 785 minutes, or
      // 47,100,000 ms.
      EXPECT_EQ(DateTimeToTimeStamp(value).Time, ((c.h * 60 + c.m) * 60 + c.s) * 1000 + c.ms) << c.text;
    }
  }
}

TEST_F(DateTimeTextTest, DateAndTimeTexts) {
  testing::TLocaleSettings czech(testing::kCzech);
  TDateTime value = 0;
  ASSERT_TRUE(TryStrToDateTime("1.2.2001 13:05:06", value));
  EXPECT_EQ(DateTimeToTimeStamp(value), DateTimeToTimeStamp(At(2001, 2, 1, 13, 5, 6)));
  ASSERT_TRUE(TryStrToDateTime("1.2.2001", value));
  EXPECT_EQ(value, At(2001, 2, 1));
  ASSERT_TRUE(TryStrToDateTime("13:05", value));  // a time alone lies on day 0
  EXPECT_EQ(DateTimeToTimeStamp(value), (TTimeStamp{47100000, kDateDelta}));
  // A valid date does not save the text when the time is out of range or something follows it.
  EXPECT_FALSE(TryStrToDateTime("1.2.2001 25:00", value));
  EXPECT_FALSE(TryStrToDateTime("1.2.2001 13:05 x", value));
  try {
    StrToDateTime("zitra");
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    // The throwing variants quote the text they could not read.
    EXPECT_EQ(e.Message(), "'zitra' is not a valid date and time");
  }
  EXPECT_THROW(StrToDate("31.2.2001"), EConvertError);
  EXPECT_THROW(StrToTime("x"), EConvertError);
}

TEST_F(DateTimeTextTest, ValuesToTextUnderTheSettings) {
  TDateTime value = At(2001, 2, 3, 14, 5, 6, 7);
  {
    testing::TLocaleSettings czech(testing::kCzech);
    EXPECT_EQ(DateToStr(value), "3.2.2001");
    EXPECT_EQ(TimeToStr(value), "14:05:06");
    EXPECT_EQ(DateTimeToStr(value), "3.2.2001 14:05:06");
    EXPECT_EQ(DateTimeToStr(At(2001, 2, 3)), "3.2.2001");  // midnight leaves the time out
    // The expected month name is single-byte text, with \xFA for its accented first letter.
    EXPECT_EQ(FormatDateTime("dddddd", value), "3. \xFAnor 2001");
    EXPECT_EQ(FormatDateTime("dddd", value), "sobota");
  }
  {
    testing::TLocaleSettings english(testing::kEnglishUS);
    EXPECT_EQ(DateToStr(value), "2/3/2001");
    EXPECT_EQ(TimeToStr(value), "2:05:06 PM");
    // Half past midnight is hour 12 on the twelve-hour clock, not hour 0.
    EXPECT_EQ(TimeToStr(At(2001, 2, 3, 0, 30)), "12:30:00 AM");
    EXPECT_EQ(DateTimeToStr(value), "2/3/2001 2:05:06 PM");
    EXPECT_EQ(FormatDateTime("dddddd", value), "Saturday, February 03, 2001");
  }
}

TEST_F(DateTimeTextTest, Pictures) {
  testing::TLocaleSettings english(testing::kEnglishUS);
  TDateTime value = At(2001, 2, 3, 14, 5, 6, 7);
  // The number of letters sets the padding: z gives 7 and zzz gives 007. A day-half marker
  // switches the hour to the twelve-hour clock, so 14 becomes 02, and quoted letters are copied as
  // they stand.
  struct Case {
    const char* picture;
    const char* text;
  } cases[] = {
      {"yyyy-mm-dd", "2001-02-03"},
      {"yy/m/d", "01/2/3"},
      {"hh:nn:ss.zzz", "14:05:06.007"},
      {"h:mm", "14:05"},  // m after an hour is the minute
      {"hh:mm am/pm", "02:05 pm"},
      {"h A/P", "2 P"},
      {"mmm mmmm ddd", "Feb February Sat"},
      {"'d' \"m\" d", "d m 3"},
      {"t", "2:05 PM"},
      {"c", "2/3/2001 2:05:06 PM"},
      {"z", "7"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDateTime(c.picture, value), c.text) << c.picture;
  // Pictures that name each other end instead of recursing for ever.
  FormatSettings().ShortDateFormat = "ddddd";
  // The picture ddddd stands for the short date format, which now names itself; the result is
  // empty text.
  EXPECT_EQ(FormatDateTime("ddddd", value), "");
}

}  // namespace
}  // namespace classlib
