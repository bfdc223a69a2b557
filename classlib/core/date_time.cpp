/*
 * Converts between calendar fields, a TTimeStamp (a day number and the milliseconds of that day)
 * and a TDateTime (days as a floating point number, the time as its fraction). Most conversions
 * pass through the TTimeStamp, so the rounding to milliseconds happens in one place. The Try
 * functions return false and leave their result untouched on bad input, while EncodeDate and
 * EncodeTime raise EConvertError. The current time comes from a replaceable clock function.
 */
#include "classlib/core/date_time.h"

#include <atomic>
#include <cmath>
#include <ctime>

#include "classlib/core/convert_error.h"

namespace classlib {
namespace {

const int kMonthDays[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                               {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};

TTimeStamp SystemClock() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm local{};
  localtime_r(&now.tv_sec, &local);
  TTimeStamp stamp;
  TryEncodeDayNumber(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, stamp.Date);
  // A leap second, 60, counts as 59; otherwise 23:59:60 would give the milliseconds of a full day,
  // which lie outside the day.
  stamp.Time = ((local.tm_hour * 60 + local.tm_min) * 60 + (local.tm_sec > 59 ? 59 : local.tm_sec)) * 1000 +
               static_cast<std::int32_t>(now.tv_nsec / 1000000);
  return stamp;
}

// Atomic, so one thread may replace the clock while others read it.
std::atomic<TClockFunction> clockFunction{&SystemClock};

}  // namespace

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month) {
  if (month < 1 || month > 12) return 0;
  return kMonthDays[IsLeapYear(year) ? 1 : 0][month - 1];
}

bool TryEncodeDayNumber(int year, int month, int day, std::int32_t& dayNumber) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return false;
  const int* days = kMonthDays[IsLeapYear(year) ? 1 : 0];
  int total = day;
  for (int m = 0; m < month - 1; ++m) total += days[m];
  int y = year - 1;
  // Day 1 is 1 January of year 1. For 1 March 2000, y is 1999 and total 1 + 31 + 29 = 61, so the
  // number is 729635 + 499 - 19 + 4 + 61 = 730180.
  dayNumber = y * 365 + y / 4 - y / 100 + y / 400 + total;
  return true;
}

// Needs a day number of at least 1; DecodeDate checks the range before it calls.
void DecodeDayNumber(std::int32_t dayNumber, int& year, int& month, int& day) {
  // Whole cycles of 400, 100, 4 and 1 years, as the calendar repeats.
  int t = dayNumber - 1;
  int y = 1;
  y += (t / 146097) * 400;
  t %= 146097;
  int centuries = t / 36524;
  // The last year of a cycle is a day longer, so the division can give 4. Day 146097 has t =
  // 146096, which gives 4 centuries; with 3 the rest leads on to 31 December 400 instead of a day
  // in 401.
  if (centuries == 4) centuries = 3;  // the last day of a 400-year cycle
  y += centuries * 100;
  t -= centuries * 36524;
  y += (t / 1461) * 4;
  t %= 1461;
  int years = t / 365;
  if (years == 4) years = 3;  // the last day of a leap cycle
  y += years;
  t -= years * 365;
  const int* days = kMonthDays[IsLeapYear(y) ? 1 : 0];
  int m = 0;
  while (t >= days[m]) t -= days[m++];
  year = y;
  month = m + 1;
  day = t + 1;
}

// 1 is Sunday and 7 Saturday: day 730120, 1 January 2000, leaves 6 and gives 7.
int DayNumberWeekDay(std::int32_t dayNumber) { return dayNumber % 7 + 1; }

bool TryEncodeTimeMSecs(int hour, int minute, int second, int msec, std::int32_t& msecs) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 || msec > 999)
    return false;
  msecs = ((hour * 60 + minute) * 60 + second) * 1000 + msec;
  return true;
}

void DecodeTimeMSecs(std::int32_t msecs, int& hour, int& minute, int& second, int& msec) {
  msec = msecs % 1000;
  msecs /= 1000;
  second = msecs % 60;
  msecs /= 60;
  minute = msecs % 60;
  hour = msecs / 60;
}

TTimeStamp DateTimeToTimeStamp(TDateTime value) {
  TTimeStamp stamp;
  double whole = std::trunc(value);
  // The fraction counts forward from midnight whatever the sign: -1.25 is 06:00 on day -1, and
  // -0.25 and 0.25 are both 06:00 on day 0.
  double ms = std::round(std::fabs(value - whole) * kMSecsPerDay);
  std::int32_t days = static_cast<std::int32_t>(whole);
  if (ms >= kMSecsPerDay) {  // rounded up to the next midnight
    ms -= kMSecsPerDay;
    days += 1;
  }
  stamp.Date = kDateDelta + days;
  stamp.Time = static_cast<std::int32_t>(ms);
  return stamp;
}

TDateTime TimeStampToDateTime(const TTimeStamp& stamp) {
  double days = static_cast<double>(stamp.Date - kDateDelta);
  double fraction = static_cast<double>(stamp.Time) / kMSecsPerDay;
  // Before day 0 the fraction is subtracted, to match DateTimeToTimeStamp: day -1 at 06:00 must
  // become -1.25, since -0.75 would read back as 18:00 on day 0.
  return days < 0 ? days - fraction : days + fraction;
}

double TimeStampToMSecs(const TTimeStamp& stamp) {
  return static_cast<double>(stamp.Date) * kMSecsPerDay + stamp.Time;
}

TTimeStamp MSecsToTimeStamp(double msecs) {
  TTimeStamp stamp;
  // Rounding down keeps Time from going negative: -1 millisecond becomes day -1 with 86399999
  // milliseconds.
  double days = std::floor(msecs / kMSecsPerDay);
  stamp.Date = static_cast<std::int32_t>(days);
  stamp.Time = static_cast<std::int32_t>(msecs - days * kMSecsPerDay);
  return stamp;
}

bool TryEncodeDate(int year, int month, int day, TDateTime& value) {
  std::int32_t dayNumber = 0;
  if (!TryEncodeDayNumber(year, month, day, dayNumber)) return false;
  value = static_cast<double>(dayNumber - kDateDelta);
  return true;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& value) {
  std::int32_t msecs = 0;
  if (!TryEncodeTimeMSecs(hour, minute, second, msec, msecs)) return false;
  value = static_cast<double>(msecs) / kMSecsPerDay;
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime value = 0;
  if (!TryEncodeDate(year, month, day, value)) RaiseConvertOverflow("Date");
  return value;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
  TDateTime value = 0;
  if (!TryEncodeTime(hour, minute, second, msec, value)) RaiseConvertOverflow("Time");
  return value;
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
  TTimeStamp stamp = DateTimeToTimeStamp(value);
  // A date outside the calendar's range yields three zeros instead of an error.
  if (stamp.Date < 1 || stamp.Date > kMaxDayNumber) {
    year = month = day = 0;
    return;
  }
  DecodeDayNumber(stamp.Date, year, month, day);
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec) {
  DecodeTimeMSecs(DateTimeToTimeStamp(value).Time, hour, minute, second, msec);
}

int DayOfWeek(TDateTime value) { return DayNumberWeekDay(DateTimeToTimeStamp(value).Date); }

// Returns the previous clock, so a caller can put it back later; null selects the system clock.
TClockFunction SetClockFunction(TClockFunction clock) {
  return clockFunction.exchange(clock ? clock : &SystemClock);
}

TTimeStamp CurrentTimeStamp() { return clockFunction.load()(); }

// Date and time come from one reading of the clock. Separate calls of Date and Time read it twice
// and may fall on either side of midnight.
TDateTime Now() { return TimeStampToDateTime(CurrentTimeStamp()); }

TDateTime Date() {
  TTimeStamp stamp = CurrentTimeStamp();
  stamp.Time = 0;
  return TimeStampToDateTime(stamp);
}

TDateTime Time() {
  TTimeStamp stamp = CurrentTimeStamp();
  return static_cast<double>(stamp.Time) / kMSecsPerDay;
}

}  // namespace classlib
