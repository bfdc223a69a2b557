#pragma once
// Date and time texts under the process-wide format settings: reading them in the
// order of the short date picture with the date and time separators, and writing them
// with date-and-time pictures.
#include <string>
#include <string_view>

#include "classlib/core/date_time.h"

namespace classlib {

// A date text: two or three numbers joined by the date separator, in the order of day,
// month and year that the short date picture gives (a missing year is the current
// one; a year of one or two digits falls in the two-digit-year window). Blanks around
// the numbers are allowed.
bool TryStrToDate(std::string_view text, TDateTime& value);
TDateTime StrToDate(std::string_view text);  // EConvertError when not valid
// A time text: hours and minutes, optional seconds and milliseconds (after the decimal
// separator), joined by the time separator, with an optional AM or PM designator (the
// settings' own or "AM"/"PM", in any case) before or after; with a designator the hour
// is 1..12.
bool TryStrToTime(std::string_view text, TDateTime& value);
TDateTime StrToTime(std::string_view text);
// A date text optionally followed by a time text, or a time text alone (on day 0).
bool TryStrToDateTime(std::string_view text, TDateTime& value);
TDateTime StrToDateTime(std::string_view text);

// The short date picture, the long time picture, and both with a blank between them
// (the time left out at midnight).
std::string DateToStr(TDateTime value);
std::string TimeToStr(TDateTime value);
std::string DateTimeToStr(TDateTime value);

// Date-and-time pictures (letters in either case):
//   c        short date, and the long time unless it is midnight
//   d dd     day; ddd dddd short and long day name; ddddd short date; dddddd long date
//   m mm     month (minutes right after an hour); mmm mmmm short and long month name
//   yy yyyy  year in two or four digits
//   h hh     hour (12-hour clock when an AM/PM specifier follows); n nn minute
//   s ss     second; z zzz millisecond; t tt short and long time
//   am/pm a/p ampm   designators ("ampm" gives the settings' own)
//   / :      the date and time separators; "..." and '...' literal texts
std::string FormatDateTime(std::string_view picture, TDateTime value);

}  // namespace classlib
