#pragma once
// The runtime's dates and times: the date-and-time value, the time stamp of day number
// and milliseconds, their encoding and decoding, and the current date and time.
#include <cstdint>

namespace classlib {

// Days since 30 December 1899; the fraction is the time of day (its absolute value for
// dates before then, so -1.25 is 29 December 1899, 6:00).
using TDateTime = double;

// A day number with 1 January of year 1 as day 1, and milliseconds since midnight.
struct TTimeStamp {
  std::int32_t Time = 0;
  std::int32_t Date = 0;
  bool operator==(const TTimeStamp&) const = default;
};

inline constexpr std::int32_t kDateDelta = 693594;  // day number of 30 December 1899
inline constexpr std::int32_t kMSecsPerDay = 86400000;
inline constexpr std::int32_t kMaxDayNumber = 3652059;  // 31 December 9999

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);  // 0 for a month outside 1..12

// Day numbers of dates in years 1..9999; false for any other date.
bool TryEncodeDayNumber(int year, int month, int day, std::int32_t& dayNumber);
// The date of a day number 1..kMaxDayNumber.
void DecodeDayNumber(std::int32_t dayNumber, int& year, int& month, int& day);
// 1 for Sunday to 7 for Saturday.
int DayNumberWeekDay(std::int32_t dayNumber);

// Milliseconds since midnight; false for a time outside the day.
bool TryEncodeTimeMSecs(int hour, int minute, int second, int msec, std::int32_t& msecs);
void DecodeTimeMSecs(std::int32_t msecs, int& hour, int& minute, int& second, int& msec);

// The date-and-time value and the time stamp; the time is rounded to milliseconds.
TTimeStamp DateTimeToTimeStamp(TDateTime value);
TDateTime TimeStampToDateTime(const TTimeStamp& stamp);
// The time stamp as one count of milliseconds (day number x 86,400,000 + time).
double TimeStampToMSecs(const TTimeStamp& stamp);
TTimeStamp MSecsToTimeStamp(double msecs);

bool TryEncodeDate(int year, int month, int day, TDateTime& value);
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& value);
TDateTime EncodeDate(int year, int month, int day);                // EConvertError when invalid
TDateTime EncodeTime(int hour, int minute, int second, int msec);  // EConvertError when invalid
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec);
int DayOfWeek(TDateTime value);  // 1 for Sunday to 7 for Saturday

// The current local date and time. The clock is replaceable so that tests can fix it;
// nullptr puts the system clock back.
using TClockFunction = TTimeStamp (*)();
TClockFunction SetClockFunction(TClockFunction clock);
TTimeStamp CurrentTimeStamp();
TDateTime Now();
TDateTime Date();  // today, midnight
TDateTime Time();  // the time of day alone

}  // namespace classlib
