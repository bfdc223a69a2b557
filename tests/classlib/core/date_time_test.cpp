/*
 * Checks the conversions between calendar dates, day numbers, time stamps and date-and-time
 * values. A time stamp pairs milliseconds since midnight with a day number counted from year 1,
 * while a date-and-time value counts days from kDateDelta with the time as a fraction. The tests
 * compare known dates, then go through the range and back. The last test swaps the global clock
 * function and has to put the former one back.
 */
#include "classlib/core/date_time.h"

#include <gtest/gtest.h>

namespace classlib {
namespace {

// The row for 1 March 1900 shows that year had no leap day: 1 January is 693596, and 31 + 28 days
// later is 693655.
TEST(DateTimeTest, DayNumbersCountFromTheFirstOfJanuaryOfYearOne) {
  struct Case {
    int year, month, day;
    std::int32_t number;
  } cases[] = {
      {1, 1, 1, 1},          {1, 12, 31, 365},       {4, 12, 31, 1461},   {1899, 12, 30, kDateDelta},
      {1900, 3, 1, 693655},  {2000, 2, 29, 730179},  {2001, 1, 1, 730486}, {9999, 12, 31, kMaxDayNumber},
  };
  for (const Case& c : cases) {
    std::int32_t number = 0;
    ASSERT_TRUE(TryEncodeDayNumber(c.year, c.month, c.day, number));
    EXPECT_EQ(number, c.number) << c.year << "-" << c.month << "-" << c.day;
    int y = 0, m = 0, d = 0;
    DecodeDayNumber(c.number, y, m, d);
    // Packs the three parts into one number, such as 20000229, so that one comparison covers them.
    EXPECT_EQ(y * 10000 + m * 100 + d, c.year * 10000 + c.month * 100 + c.day);
  }
}

TEST(DateTimeTest, EveryDayNumberDecodesToTheDateItCameFrom) {
  // Steps of 37 days sample the range in just under a hundred thousand rounds.
  for (std::int32_t n = 1; n <= kMaxDayNumber; n += 37) {
    int y = 0, m = 0, d = 0;
    DecodeDayNumber(n, y, m, d);
    std::int32_t back = 0;
    ASSERT_TRUE(TryEncodeDayNumber(y, m, d, back));
    ASSERT_EQ(back, n);
  }
}

TEST(DateTimeTest, InvalidDatesAndTimesAreRefused) {
  std::int32_t n = 0;
  EXPECT_FALSE(TryEncodeDayNumber(2001, 2, 29, n));
  // A century year is a leap year only when 400 divides it, so 1900 is refused and 2000 accepted.
  EXPECT_FALSE(TryEncodeDayNumber(1900, 2, 29, n));
  EXPECT_TRUE(TryEncodeDayNumber(2000, 2, 29, n));
  EXPECT_FALSE(TryEncodeDayNumber(0, 1, 1, n));
  EXPECT_FALSE(TryEncodeDayNumber(10000, 1, 1, n));
  EXPECT_FALSE(TryEncodeDayNumber(2001, 13, 1, n));
  EXPECT_FALSE(TryEncodeTimeMSecs(24, 0, 0, 0, n));
  EXPECT_FALSE(TryEncodeTimeMSecs(0, 60, 0, 0, n));
  EXPECT_FALSE(TryEncodeTimeMSecs(0, 0, 0, 1000, n));
  EXPECT_TRUE(TryEncodeTimeMSecs(23, 59, 59, 999, n));
  // The last millisecond of a day is 86,399,999.
  EXPECT_EQ(n, kMSecsPerDay - 1);
}

TEST(DateTimeTest, DateTimesAndTimeStamps) {
  // 30 December 1899 is day 0 of the date-and-time value.
  EXPECT_EQ(DateTimeToTimeStamp(0.0), (TTimeStamp{0, kDateDelta}));
  EXPECT_EQ(DateTimeToTimeStamp(1.5), (TTimeStamp{43200000, kDateDelta + 1}));
  // Before 1899 the fraction still counts forward from midnight.
  EXPECT_EQ(DateTimeToTimeStamp(-1.25), (TTimeStamp{21600000, kDateDelta - 1}));
  // Day -1 plus a quarter of a day, 21,600,000 ms, is written -1.25, not -0.75.
  EXPECT_EQ(TimeStampToDateTime(TTimeStamp{21600000, kDateDelta - 1}), -1.25);
  // A time a hair before midnight rounds into the next day.
  EXPECT_EQ(DateTimeToTimeStamp(0.9999999999), (TTimeStamp{0, kDateDelta + 1}));
  // The first term is kDateDelta whole days: 693,594 * 86,400,000 ms.
  EXPECT_EQ(TimeStampToMSecs(TTimeStamp{43200000, kDateDelta}), 59926521600000.0 + 43200000);
  EXPECT_EQ(MSecsToTimeStamp(59926521600000.0 + 43200000), (TTimeStamp{43200000, kDateDelta}));
  EXPECT_EQ(DayOfWeek(EncodeDate(2001, 1, 1)), 2);  // a Monday
  EXPECT_EQ(DayNumberWeekDay(1), 2);                // so was 1 January of year 1
}

TTimeStamp FixedClock() { return TTimeStamp{3723004, 730486}; }  // 1 January 2001, 1:02:03.004

TEST(DateTimeTest, TheClockCanBeReplaced) {
  TClockFunction previous = SetClockFunction(&FixedClock);
  EXPECT_EQ(Date(), EncodeDate(2001, 1, 1));
  int h = 0, m = 0, s = 0, ms = 0;
  DecodeTime(Now(), h, m, s, ms);
  EXPECT_EQ(h * 1000000 + m * 10000 + s * 100, 1020300);
  EXPECT_EQ(ms, 4);
  EXPECT_LT(Time(), 1.0);
  SetClockFunction(previous);
  EXPECT_GT(Date(), EncodeDate(2020, 1, 1));
}

}  // namespace
}  // namespace classlib
