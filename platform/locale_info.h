#pragma once
// Locale information as the engine reads it: each item as text in the locale's code
// page, the values a user has not overridden. Czech and United States English come from
// built-in tables with the original platform's values; other languages from ICU.
#include <cstdint>
#include <string>

namespace platform {

// The items, named after the locale information they stand for.
enum class TLocaleItem {
  SCurrency,          // currency symbol
  ICurrency,          // positive currency pattern number (0 "$1", 1 "1$", 2 "$ 1", 3 "1 $")
  INegCurr,           // negative currency pattern number
  SThousand,          // thousand separator
  SDecimal,           // decimal separator
  ICurrDigits,        // currency decimals
  SDate,              // date separator
  SShortDate,         // short date picture
  SLongDate,          // long date picture
  STime,              // time separator
  S1159,              // AM designator
  S2359,              // PM designator
  ITLZero,            // "1" when hours have a leading zero
  ITime,              // "1" for the 24-hour clock
  SAbbrevMonthName,   // index 1..12, January first
  SMonthName,         // index 1..12
  SAbbrevDayName,     // index 1..7, Monday first (7 is Sunday)
  SDayName,           // index 1..7
};

// The item of a valid locale (see IsValidLocale); an empty text for any other locale,
// an index out of range, or an item the locale does not give.
std::string GetLocaleInfo(std::uint32_t lcid, TLocaleItem item, int index = 0);

}  // namespace platform
