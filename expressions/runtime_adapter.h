/*
 * Packs currency amounts into a 64-bit integer whose lowest decimal digit is the scale, unpacks
 * them again, and adds small text helpers. Both directions work on an unsigned magnitude and put
 * the sign back last, so the scale digit reads the same for negative values. The validity checks
 * parse with the class library and drop the value, so they follow its parsers and its format
 * settings. No state is kept here. Packing raises an error on overflow and the boolean parser on
 * an unknown word, while the checks answer with a bool.
 */
#pragma once
// TEMPORARY LOCAL ADAPTER: stands in for the support library's value forms and text
// helpers (BCD storage, booleans, value-text checks, quote undoubling, line-break
// removal, base file names, identifier characters) until the branch that builds them is
// merged; then every call goes there and this file goes away.
#include <cstdint>
#include <string>
#include <string_view>

#include "classlib/core/convert_error.h"
#include "classlib/core/date_time_text.h"
#include "classlib/core/format_settings.h"
#include "classlib/core/number_text.h"

namespace vellum::adapter {

// Read from the settings at each call, so a changed separator counts from the next conversion on.
inline char DecimalSeparator() { return classlib::FormatSettings().DecimalSeparator; }

// Bytes 129 to 254 count as letters whatever the code page; 128 and 255 do not.
inline bool IsIdentStart(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || (c >= 129 && c <= 254);
}
inline bool IsIdentChar(unsigned char c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }
inline bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

inline std::string UndoubleQuotes(std::string_view s) {
  std::string out(s);
  // Double quotes are reduced first, then apostrophes in a second pass over that result: it''s
  // becomes it's.
  for (char q : {'"', '\''}) {
    std::string next;
    for (std::size_t i = 0; i < out.size(); ++i) {
      if (out[i] == q && i + 1 < out.size() && out[i + 1] == q) continue;
      next += out[i];
    }
    out = next;
  }
  return out;
}

inline std::string RemoveLineBreaks(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c != '\r' && c != '\n') out += c;
  return out;
}

inline std::string BaseFileName(std::string_view path) {
  // The colon covers a bare drive prefix, so C:a.txt gives a. Only the last extension is cut:
  // a.b.c gives a.b, and .cfg gives an empty name.
  std::size_t slash = path.find_last_of("\\/:");
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos) name = name.substr(0, dot);
  return std::string(name);
}

using TBCDStorage = std::int64_t;

// The value at the scale's digits followed by the scale digit; currency rounds half
// away from zero at up to four decimals.
inline TBCDStorage CurrToBCDStorage(std::uint8_t scale, classlib::Currency c) {
  if (scale > 9) scale = 9;
  bool negative = c < 0;
  // Adding 1 before the negation keeps the lowest 64-bit value from overflowing; 128 bits leave
  // room for the factors of ten below.
  unsigned __int128 magnitude = negative ? static_cast<unsigned __int128>(-(c + 1)) + 1 : static_cast<unsigned __int128>(c);
  if (scale < 4) {
    std::uint64_t unit = 1;
    for (int i = scale; i < 4; ++i) unit *= 10;
    // 12.345 is 123450 currency units. At scale 2 the unit is 100, so (123450 + 50) / 100 gives
    // 1235 and the stored number becomes 12352.
    magnitude = (magnitude + unit / 2) / unit;
  } else {
    for (int i = 4; i < scale; ++i) magnitude *= 10;
  }
  magnitude = magnitude * 10 + scale;
  // At most 17 value digits and the scale digit are stored; the test must come before the
  // narrowing to 64 bits.
  if (magnitude >= static_cast<unsigned __int128>(1000000000000000000ULL))
    classlib::RaiseConvertOverflow(classlib::CurrToStr(c));
  std::int64_t stored = static_cast<std::int64_t>(magnitude);
  return negative ? -stored : stored;
}

inline classlib::Currency BCDStorageToCurr(TBCDStorage v) {
  bool negative = v < 0;
  std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  // 12352 splits into scale 2 and digits 1235; two factors of ten make 123500 currency units,
  // which is 12.35.
  int scale = static_cast<int>(magnitude % 10);
  std::uint64_t digits = magnitude / 10;
  if (scale <= 4) {
    for (int i = scale; i < 4; ++i) digits *= 10;
  } else {
    std::uint64_t unit = 1;
    for (int i = 4; i < scale; ++i) unit *= 10;
    digits = (digits + unit / 2) / unit;
  }
  classlib::Currency c = static_cast<classlib::Currency>(digits);
  return negative ? -c : c;
}

inline double BCDStorageToFloat(TBCDStorage v) {
  bool negative = v < 0;
  std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  int scale = static_cast<int>(magnitude % 10);
  std::string digits = std::to_string(magnitude / 10);
  // Zeros are added until one digit stands before the separator: 53 has scale 3 and digit 5, which
  // becomes 0005 and then 0.005.
  if (static_cast<int>(digits.size()) <= scale) digits.insert(0, static_cast<std::size_t>(scale) + 1 - digits.size(), '0');
  if (scale > 0) digits.insert(digits.size() - static_cast<std::size_t>(scale), 1, DecimalSeparator());
  double value = 0;
  classlib::TryStrToFloat(digits, value);
  return negative ? -value : value;
}

inline std::string BooleanText(bool b) { return b ? "True" : "False"; }

inline bool SameTextAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    // Only a to z are folded; other bytes must match exactly.
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

inline bool TextToBoolean(std::string_view text) {
  if (SameTextAscii(text, "TRUE")) return true;
  if (SameTextAscii(text, "FALSE")) return false;
  classlib::RaiseConvertError(classlib::TConvertErrorKind::Boolean, text);
}

inline bool IsValidBooleanText(std::string_view t) { return SameTextAscii(t, "TRUE") || SameTextAscii(t, "FALSE"); }
inline bool IsValidIntegerText(std::string_view t) {
  std::int32_t v;
  return classlib::TryStrToInt(t, v);
}
inline bool IsValidSmallIntText(std::string_view t) {
  std::int32_t v;
  // Parsed at 32 bits, then narrowed: 40000 fails here but passes as a word.
  return classlib::TryStrToInt(t, v) && v >= -32768 && v <= 32767;
}
inline bool IsValidWordText(std::string_view t) {
  std::int32_t v;
  return classlib::TryStrToInt(t, v) && v >= 0 && v <= 65535;
}
inline bool IsValidFloatText(std::string_view t) {
  double v;
  return classlib::TryStrToFloat(t, v);
}
inline bool IsValidCurrencyText(std::string_view t) {
  classlib::Currency v;
  return classlib::TryStrToCurr(t, v);
}
inline bool IsValidDateText(std::string_view t) {
  classlib::TDateTime v;
  return classlib::TryStrToDate(t, v);
}
inline bool IsValidTimeText(std::string_view t) {
  classlib::TDateTime v;
  return classlib::TryStrToTime(t, v);
}
inline bool IsValidDateTimeText(std::string_view t) {
  classlib::TDateTime v;
  return classlib::TryStrToDateTime(t, v);
}

}  // namespace vellum::adapter
