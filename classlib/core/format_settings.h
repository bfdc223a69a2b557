#pragma once
// The runtime's process-wide format settings: the separators, currency form, date and
// time pictures and the month and day names that every number, currency, date and time
// conversion of the runtime reads. Texts are bytes in the language's code page.
#include <cstdint>
#include <string>

namespace classlib {

struct TFormatSettings {
  std::string CurrencyString;
  std::int32_t CurrencyFormat = 0;     // positive pattern: 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
  std::int32_t NegCurrFormat = 0;      // negative pattern number, 0..15
  char ThousandSeparator = ',';
  char DecimalSeparator = '.';
  std::int32_t CurrencyDecimals = 2;
  char DateSeparator = '/';
  std::string ShortDateFormat;
  std::string LongDateFormat;
  char TimeSeparator = ':';
  std::string TimeAMString;
  std::string TimePMString;
  std::string ShortTimeFormat;
  std::string LongTimeFormat;
  std::string ShortMonthNames[12];  // January first
  std::string LongMonthNames[12];
  std::string ShortDayNames[7];     // Sunday first
  std::string LongDayNames[7];

  bool operator==(const TFormatSettings&) const = default;
};

// The settings in force for the whole process. Whoever changes them for a conversion
// holds the engine's format-settings lock and puts the previous ones back afterwards.
// At start-up they hold the user's default language (see GetLocaleFormatSettings).
TFormatSettings& FormatSettings();

// The settings of a locale identifier (sort identifier << 16 | language identifier) as
// the locale gives them without user overrides, with the runtime's defaults for items
// the locale does not give (an unknown locale gets all defaults).
void GetLocaleFormatSettings(std::uint32_t localeId, TFormatSettings& settings);

// A two-digit year is read as the year with those last digits among the 100 years that
// begin this many years before the current year.
inline constexpr int kTwoDigitYearCenturyWindow = 50;

}  // namespace classlib
