/*
 * Fills, saves and installs the set of formats that conversions read from the process-wide
 * settings. LoadLanguageSettings only fills the caller's object; nothing takes effect until
 * ApplyFormatSettings. No lock is taken here: TFormatSettingsScope holds the format-settings lock
 * around saving, applying and restoring.
 */
#include "support/language_settings.h"

namespace vellum {
namespace {

void LoadAnsiStandard(TLanguageSettings& s) {
  static const char* const shortMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  static const char* const longMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                             "July",    "August",   "September", "October", "November", "December"};
  static const char* const shortDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const longDays[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  s.CurrencyString.clear();
  s.CurrencyFormat = 0;
  s.NegCurrFormat = 0;
  s.ThousandSeparator = ',';
  s.DecimalSeparator = '.';
  s.CurrencyDecimals = 2;
  s.DateSeparator = '-';
  // Year first and zero-padded, so the text also sorts by date: 9 March 2024 becomes "2024-03-09".
  s.ShortDateFormat = "yyyy-mm-dd";
  s.LongDateFormat = "dddd, mmmm dd, yyyy";
  s.TimeSeparator = ':';
  s.TimeAMString = "AM";
  s.TimePMString = "PM";
  s.ShortTimeFormat = "hh:mm";
  s.LongTimeFormat = "hh:mm:ss";
  for (int i = 0; i < 12; ++i) {
    s.ShortMonthNames[i] = shortMonths[i];
    s.LongMonthNames[i] = longMonths[i];
  }
  // Day names start with Sunday at index 0, and month names with January at index 0.
  for (int i = 0; i < 7; ++i) {
    s.ShortDayNames[i] = shortDays[i];
    s.LongDayNames[i] = longDays[i];
  }
}

}  // namespace

void LoadLanguageSettings(std::uint16_t languageId, std::uint16_t sortId, TLanguageSettings& settings) {
  // The sort identifier plays no part for language 0, whose formats are the same on every machine.
  if (languageId == 0) {
    LoadAnsiStandard(settings);
  } else {
    classlib::GetLocaleFormatSettings(MakeLocaleId(languageId, sortId), settings);
  }
}

// The whole set is copied, names included, so later changes to the process's settings do not reach
// the saved one.
void SaveFormatSettings(TLanguageSettings& settings) { settings = classlib::FormatSettings(); }

void ApplyFormatSettings(const TLanguageSettings& settings) { classlib::FormatSettings() = settings; }

}  // namespace vellum
