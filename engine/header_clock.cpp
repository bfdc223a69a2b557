/*
 * Turns calendar dates and times into day numbers whose fraction is the time of day, and answers
 * the present moment from the installed function or, while that pointer is null, from the system's
 * local time.
 */
#include "engine/header_clock.h"

#include <ctime>

namespace vellum {
namespace {

// Days from 1 January 1970 of a proleptic Gregorian date (Howard Hinnant's algorithm).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  // January and February count as months 10 and 11 of the year before, so a leap day ends the
  // counted year. 1 January 1970 gives y 1969, era 4, yoe 369, doy 306 and doe 135080, which sums
  // to 0.
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

// 30 December 1899 counted from 1 January 1970.
constexpr long long kDayZero = -25569;

double SystemLocalNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm local{};
  localtime_r(&now.tv_sec, &local);
  return DayNumber(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                   local.tm_sec, static_cast<int>(now.tv_nsec / 1000000));
}

THeaderClock currentClock = nullptr;

}  // namespace

double DayNumber(int year, int month, int day, int hour, int minute, int second, int millisecond) {
  double days = static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) -
                                    kDayZero);
  double fraction = ((hour * 60.0 + minute) * 60.0 + second + millisecond / 1000.0) / 86400.0;
  return days + fraction;
}

double HeaderClockNow() { return currentClock ? currentClock() : SystemLocalNow(); }

THeaderClock SetHeaderClock(THeaderClock clock) {
  THeaderClock previous = currentClock;
  currentClock = clock;
  return previous;
}

}  // namespace vellum
