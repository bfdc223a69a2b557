#pragma once
// The clock of the last-write stamps in file headers: the local date and time as a day
// number (days since 30 December 1899, the time of day as fraction). Tests replace it.
namespace vellum {

using THeaderClock = double (*)();

double HeaderClockNow();
// Installs a clock (nullptr restores the system's local time); returns the previous one.
THeaderClock SetHeaderClock(THeaderClock clock);

// The day number of a local calendar date and time.
double DayNumber(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int millisecond = 0);

}  // namespace vellum
