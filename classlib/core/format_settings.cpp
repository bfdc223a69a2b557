/*
 * Fills a TFormatSettings from the platform's locale data and keeps the one process-wide instance.
 * Each item goes through a small helper that replaces a missing or unusable answer with a
 * fallback, so an unknown locale still gives a complete set. The time pictures are not read from
 * the locale but built from its hour flags. FormatSettings runs this once, for the user's default
 * language, on its first call.
 */
#include "classlib/core/format_settings.h"

#include <charconv>

#include "platform/languages.h"
#include "platform/locale_info.h"

namespace classlib {
namespace {

// The fallback names stand in the order of the settings' arrays, January and Sunday first, so one
// index serves both.
const char* const kEnglishShortMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kEnglishLongMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                            "July",    "August",   "September", "October", "November", "December"};
const char* const kEnglishShortDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kEnglishLongDays[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// A locale number item: its value, or the fallback when it is empty or not a number.
std::int32_t NumberItem(const std::string& text, std::int32_t fallback) {
  std::int32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be a number: "2" gives 2, while "2x", a leading blank or a value too large
  // for 32 bits gives the fallback.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return fallback;
  return value;
}

std::string TextItem(std::uint32_t lcid, platform::TLocaleItem item, const char* fallback, int index = 0) {
  std::string text = platform::GetLocaleInfo(lcid, item, index);
  return text.empty() ? std::string(fallback) : text;
}

char CharItem(std::uint32_t lcid, platform::TLocaleItem item, char fallback) {
  std::string text = platform::GetLocaleInfo(lcid, item);
  // Settings hold a separator as a single char, so only the first byte of the text is used.
  return text.empty() ? fallback : text[0];
}

}  // namespace

// Every field is assigned, so nothing of the previous contents of s survives.
void GetLocaleFormatSettings(std::uint32_t lcid, TFormatSettings& s) {
  using platform::TLocaleItem;
  s.CurrencyString = TextItem(lcid, TLocaleItem::SCurrency, "$");
  s.CurrencyFormat = NumberItem(platform::GetLocaleInfo(lcid, TLocaleItem::ICurrency), 0);
  s.NegCurrFormat = NumberItem(platform::GetLocaleInfo(lcid, TLocaleItem::INegCurr), 0);
  s.ThousandSeparator = CharItem(lcid, TLocaleItem::SThousand, ',');
  s.DecimalSeparator = CharItem(lcid, TLocaleItem::SDecimal, '.');
  std::string digits = platform::GetLocaleInfo(lcid, TLocaleItem::ICurrDigits);
  // There are two fallbacks here: a missing item gives 0 decimals, and one that is not a number
  // gives 2.
  s.CurrencyDecimals = digits.empty() ? 0 : NumberItem(digits, 2);
  s.DateSeparator = CharItem(lcid, TLocaleItem::SDate, '/');
  s.ShortDateFormat = TextItem(lcid, TLocaleItem::SShortDate, "M/d/yyyy");
  s.LongDateFormat = TextItem(lcid, TLocaleItem::SLongDate, "dddd, MMMM dd, yyyy");
  s.TimeSeparator = CharItem(lcid, TLocaleItem::STime, ':');
  s.TimeAMString = TextItem(lcid, TLocaleItem::S1159, "AM");
  s.TimePMString = TextItem(lcid, TLocaleItem::S2359, "PM");
  // A nonzero leading-zero flag picks "hh", and a nonzero 24-hour flag drops the AM/PM mark. With
  // both 0 the short picture is "h:mm AMPM"; with both 1 it is "hh:mm".
  std::string hour = NumberItem(platform::GetLocaleInfo(lcid, TLocaleItem::ITLZero), 0) != 0 ? "hh" : "h";
  std::string suffix = NumberItem(platform::GetLocaleInfo(lcid, TLocaleItem::ITime), 0) != 0 ? "" : " AMPM";
  s.ShortTimeFormat = hour + ":mm" + suffix;
  s.LongTimeFormat = hour + ":mm:ss" + suffix;
  for (int i = 0; i < 12; ++i) {
    // The locale counts its months from 1, the arrays from 0.
    s.ShortMonthNames[i] = TextItem(lcid, TLocaleItem::SAbbrevMonthName, kEnglishShortMonths[i], i + 1);
    s.LongMonthNames[i] = TextItem(lcid, TLocaleItem::SMonthName, kEnglishLongMonths[i], i + 1);
  }
  // The locale numbers its days Monday first (7 is Sunday); the settings start on Sunday.
  for (int i = 0; i < 7; ++i) {
    int localeDay = i == 0 ? 7 : i;
    s.ShortDayNames[i] = TextItem(lcid, TLocaleItem::SAbbrevDayName, kEnglishShortDays[i], localeDay);
    s.LongDayNames[i] = TextItem(lcid, TLocaleItem::SDayName, kEnglishLongDays[i], localeDay);
  }
}

TFormatSettings& FormatSettings() {
  // The language sets the initial values once, even if several threads make the first call
  // together. Later calls return the same object, so a change made through the reference stays in
  // force.
  static TFormatSettings settings = [] {
    TFormatSettings initial;
    GetLocaleFormatSettings(platform::MakeLcid(platform::UserDefaultLanguage(), 0), initial);
    return initial;
  }();
  return settings;
}

}  // namespace classlib
