/*
 * Turns numbers into text and back, mostly by way of a decimal form made of a sign, significant
 * digits and a power of ten. Float and currency texts are scanned into that form and then
 * converted; for output, a value is broken into the same form and written either in general
 * notation or through a picture. Rounding to a picture's places therefore works on decimal digits,
 * not on binary fractions. Integer parsing has its own path, and a float becomes currency by
 * direct scaling. The decimal separator comes from the process-wide format settings in both
 * directions.
 */
#include "classlib/core/number_text.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "classlib/core/convert_error.h"
#include "classlib/core/format_settings.h"

namespace classlib {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }

// A decimal number as significant digits and a power of ten: Digits x 10^Exponent,
// with no leading or trailing zeros in Digits (empty for zero).
struct TDecimalNumber {
  bool Negative = false;
  std::string Digits;
  int Exponent = 0;
};

// Strips zeros at both ends and moves the trailing ones into the exponent: "0012300" x 10^0
// becomes "123" x 10^2. Zero ends up with empty digits and exponent 0, which the other functions
// test for; the sign is left alone.
void Normalize(TDecimalNumber& d) {
  std::size_t first = d.Digits.find_first_not_of('0');
  if (first == std::string::npos) {
    d.Digits.clear();
    d.Exponent = 0;
    return;
  }
  d.Digits.erase(0, first);
  std::size_t last = d.Digits.find_last_not_of('0');
  d.Exponent += static_cast<int>(d.Digits.size() - 1 - last);
  d.Digits.resize(last + 1);
}

// Reads the float text form; false on anything else.
bool ScanFloatText(std::string_view text, TDecimalNumber& d) {
  std::size_t i = 0, n = text.size();
  while (i < n && IsBlank(text[i])) ++i;
  if (i < n && (text[i] == '+' || text[i] == '-')) d.Negative = text[i++] == '-';
  int fractionDigits = 0;
  bool anyDigit = false, point = false;
  const char separator = FormatSettings().DecimalSeparator;
  for (; i < n; ++i) {
    char c = text[i];
    if (IsDigitChar(c)) {
      d.Digits.push_back(c);
      anyDigit = true;
      if (point) ++fractionDigits;
    } else if (c == separator && !point) {
      point = true;
    } else {
      // Stops at the first character that cannot belong to the mantissa, a second separator
      // included. Only an exponent or blanks may follow, or the test against n at the end refuses
      // the text.
      break;
    }
  }
  if (!anyDigit) return false;
  long exponent = 0;
  if (i < n && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i >= n || !IsDigitChar(text[i])) return false;
    // The exponent stops growing once it reaches 100000, so a long run of digits cannot overflow
    // it, yet the remaining digits are still consumed as part of the number.
    for (; i < n && IsDigitChar(text[i]); ++i)
      if (exponent < 100000) exponent = exponent * 10 + (text[i] - '0');
    if (negative) exponent = -exponent;
  }
  while (i < n && IsBlank(text[i])) ++i;
  if (i != n) return false;
  // The digits were collected without their point, so each fraction digit lowers the exponent by
  // one: "1.25E3" gives "125" with 3 - 2 = 1, which is 1250.
  d.Exponent = static_cast<int>(exponent) - fractionDigits;
  Normalize(d);
  return true;
}

bool DecimalToDouble(const TDecimalNumber& d, double& value) {
  if (d.Digits.empty()) {
    value = d.Negative ? -0.0 : 0.0;
    return true;
  }
  // Exponent plus digit count is the position of the decimal point. Above 400 the value is far
  // beyond the double range, and below -400 it is far under the smallest double, so both are
  // settled without a conversion.
  if (static_cast<long>(d.Exponent) + static_cast<long>(d.Digits.size()) > 400) return false;
  if (static_cast<long>(d.Exponent) + static_cast<long>(d.Digits.size()) < -400) {
    value = d.Negative ? -0.0 : 0.0;
    return true;
  }
  // The digits are written as a whole number with an exponent, for example "125e-2", so no decimal
  // separator is involved and the settings cannot affect the conversion.
  std::string ascii = d.Digits + "e" + std::to_string(d.Exponent);
  double result = 0;
  auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), result);
  if (error == std::errc::result_out_of_range) {
    if (d.Exponent > 0) return false;
    result = 0;  // below the smallest double
  } else if (error != std::errc() || std::isinf(result)) {
    return false;
  }
  value = d.Negative ? -result : result;
  return true;
}

// Digits x 10^Exponent in ten-thousandths, ties to even; false outside the range.
bool DecimalToCurrency(const TDecimalNumber& d, Currency& value) {
  using u128 = unsigned __int128;
  if (d.Digits.empty()) {
    value = 0;
    return true;
  }
  const int size = static_cast<int>(d.Digits.size());
  // For 12.34567 the digits are "1234567" with exponent -5, so shift is -1 and keep is 6: units
  // becomes 123456, and the dropped 7 rounds it up to 123457, that is 12.3457.
  const int shift = d.Exponent + 4;  // power of ten of the last digit, in ten-thousandths
  const int keep = shift >= 0 ? size : size + shift;  // digits at or above one unit
  if (keep + (shift > 0 ? shift : 0) > 19) return false;  // 10^19 units and more never fit
  u128 units = 0;
  for (int k = 0; k < keep; ++k) units = units * 10 + static_cast<unsigned>(d.Digits[k] - '0');
  for (int k = 0; k < shift; ++k) units *= 10;
  if (keep < size) {
    // The dropped digits: above one half rounds up, exactly one half rounds to even.
    int first = keep >= 0 ? d.Digits[keep] - '0' : 0;
    // When keep is negative the first dropped place is an implied 0, so nothing rounds up. On an
    // exact tie the parity of units decides: 0.00005 stays at 0 units, while 0.00015 goes from 1
    // to 2.
    bool rest = keep < 0 || d.Digits.find_first_not_of('0', static_cast<std::size_t>(keep) + 1) != std::string::npos;
    if (first > 5 || (first == 5 && (rest || (units & 1)))) ++units;
  }
  // The negative side reaches one unit further, so that kMinCurrency can be read. Its magnitude
  // 2^63 does not fit a signed value, which is why the negation below is done unsigned.
  const u128 limit = d.Negative ? (u128(1) << 63) : (u128(1) << 63) - 1;
  if (units > limit) return false;
  std::uint64_t magnitude = static_cast<std::uint64_t>(units);
  value = static_cast<Currency>(d.Negative ? 0 - magnitude : magnitude);
  return true;
}

// A double as up to 15 significant decimal digits, correctly rounded.
TDecimalNumber FloatToDecimal(double value) {
  // The value must be finite, since the code below expects digits and an exponent in the buffer;
  // FloatToStr and FormatFloat deal with infinities and NaN beforehand. Negative zero loses its
  // sign here.
  TDecimalNumber d;
  d.Negative = std::signbit(value);
  if (value == 0) {
    d.Negative = false;
    return d;
  }
  char buffer[40];
  // Fourteen digits after the point make 15 significant ones. to_chars writes no terminator, so
  // one is added for strchr and atoi; the longest result is well under 40 characters.
  auto result = std::to_chars(buffer, buffer + sizeof(buffer), std::fabs(value), std::chars_format::scientific, 14);
  *result.ptr = '\0';
  // "d.dddddddddddddde+XX"
  const char* e = std::strchr(buffer, 'e');
  d.Digits.push_back(buffer[0]);
  d.Digits.append(buffer + 2, static_cast<std::size_t>(e - (buffer + 2)));
  int exponent = std::atoi(e + 1);
  // The exponent in the buffer belongs to the first digit, whereas Exponent belongs to the last.
  // For 12.345 it is 1 - 15 + 1 = -13, and Normalize then reduces the 15 digits to "12345" x
  // 10^-3.
  d.Exponent = exponent - static_cast<int>(d.Digits.size()) + 1;
  Normalize(d);
  return d;
}

TDecimalNumber CurrencyToDecimal(Currency value) {
  TDecimalNumber d;
  d.Negative = value < 0;
  // Negating as unsigned also works for kMinCurrency, whose magnitude has no signed counterpart.
  std::uint64_t magnitude = d.Negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  d.Digits = std::to_string(magnitude);
  d.Exponent = -4;
  Normalize(d);
  if (d.Digits.empty()) d.Negative = false;
  return d;
}

// Position of the decimal point counted from the first digit.
int PointPosition(const TDecimalNumber& d) { return static_cast<int>(d.Digits.size()) + d.Exponent; }

// Rounds half away from zero to the given number of decimals.
void RoundDecimals(TDecimalNumber& d, int decimals) {
  if (d.Digits.empty()) return;
  // For 12.345 and 2 decimals the point is at 2, so keep is 4 and the next digit, 5, rounds the
  // result up to 12.35. A negative decimals rounds to the left of the point, which
  // RoundSignificant relies on.
  int keep = PointPosition(d) + decimals;  // digits that stay
  if (keep >= static_cast<int>(d.Digits.size())) return;
  bool up = keep >= 0 && d.Digits[keep] >= '5';
  // No digit stays, so the result is either zero or one unit of the last place: 0.006 at 2
  // decimals becomes 0.01. With a negative keep the value is below a tenth of that unit and
  // becomes zero.
  if (keep <= 0) {
    d.Digits = up ? "1" : "";
    d.Exponent = -decimals;
    Normalize(d);
    return;
  }
  // The exponent is adjusted first because it needs the old digit count.
  d.Exponent += static_cast<int>(d.Digits.size()) - keep;
  d.Digits.resize(keep);
  if (up) {
    int k = keep - 1;
    while (k >= 0 && d.Digits[k] == '9') d.Digits[k--] = '0';
    // All kept digits were nines, so the carry adds a digit in front: 9.99 at 1 decimal goes from
    // "99" through "00" to "100", which is 10.0.
    if (k < 0)
      d.Digits.insert(d.Digits.begin(), '1');
    else
      ++d.Digits[k];
  }
  Normalize(d);
}

// Rounds to a number of significant digits, half away from zero.
void RoundSignificant(TDecimalNumber& d, int significant) {
  if (static_cast<int>(d.Digits.size()) > significant) RoundDecimals(d, significant - PointPosition(d));
}

// The integer and fraction digits of a fixed-point form.
void SplitDigits(const TDecimalNumber& d, std::string& integer, std::string& fraction) {
  int point = PointPosition(d);
  integer.clear();
  fraction.clear();
  if (d.Digits.empty()) return;
  if (point <= 0) {
    fraction.assign(static_cast<std::size_t>(-point), '0');
    fraction += d.Digits;
  } else if (point >= static_cast<int>(d.Digits.size())) {
    integer = d.Digits;
    integer.append(static_cast<std::size_t>(point) - d.Digits.size(), '0');
  } else {
    integer = d.Digits.substr(0, static_cast<std::size_t>(point));
    fraction = d.Digits.substr(static_cast<std::size_t>(point));
  }
}

std::string GeneralText(const TDecimalNumber& d) {
  if (d.Digits.empty()) return "0";
  const char separator = FormatSettings().DecimalSeparator;
  std::string out = d.Negative ? "-" : "";
  int point = PointPosition(d);
  // 0.00001 has its point at -4 and stays fixed, while 0.000001 has -5 and turns scientific.
  // Currency values have at most 15 integer digits and at least 0.0001 in size, so they come out
  // fixed.
  if (point > 15 || point < -4) {
    out += d.Digits[0];
    if (d.Digits.size() > 1) {
      out += separator;
      out.append(d.Digits, 1);
    }
    out += 'E';
    // One digit stands before the separator, so the exponent is one less than the point position.
    out += std::to_string(point - 1);
    return out;
  }
  std::string integer, fraction;
  SplitDigits(d, integer, fraction);
  out += integer.empty() ? "0" : integer;
  if (!fraction.empty()) {
    out += separator;
    out += fraction;
  }
  return out;
}

// --- Number pictures -------------------------------------------------------------

struct TPictureLayout {
  int IntegerPlaces = 0;     // "0" and "#" before the point
  int MinIntegerDigits = 0;  // places from the first "0" to the point
  int DecimalPlaces = 0;     // "0" and "#" after the point
  int MinDecimalDigits = 0;  // up to the last "0" after the point
  bool Thousands = false;
  bool Scientific = false;
  int ExponentDigits = 0;
};

// Splits the picture into its sections, honouring quotes.
int PictureSections(std::string_view picture, std::string_view (&sections)[3]) {
  int count = 0;
  std::size_t start = 0;
  char quote = 0;
  for (std::size_t i = 0; i <= picture.size(); ++i) {
    // An imaginary ';' after the last character closes the final section, even inside an unclosed
    // quote. Sections after the third are ignored.
    char c = i < picture.size() ? picture[i] : ';';
    if (quote) {
      if (c == quote) quote = 0;
      if (i < picture.size()) continue;
    } else if (c == '"' || c == '\'') {
      quote = c;
      continue;
    }
    if (c == ';' || i == picture.size()) {
      if (count < 3) sections[count++] = picture.substr(start, i - start);
      start = i + 1;
      if (i == picture.size()) break;
    }
  }
  return count;
}

TPictureLayout AnalysePicture(std::string_view section) {
  TPictureLayout layout;
  bool point = false;
  int firstZero = -1;
  for (std::size_t i = 0; i < section.size(); ++i) {
    char c = section[i];
    if (c == '"' || c == '\'') {
      std::size_t close = section.find(c, i + 1);
      // Quoted text is skipped here just as FormatPicture copies it, so the places counted match
      // the places filled. An unclosed quote runs to the end of the section.
      i = close == std::string_view::npos ? section.size() : close;
      continue;
    }
    if (layout.Scientific) continue;
    if (c == '0' || c == '#') {
      if (point) {
        ++layout.DecimalPlaces;
        if (c == '0') layout.MinDecimalDigits = layout.DecimalPlaces;
      } else {
        if (c == '0' && firstZero < 0) firstZero = layout.IntegerPlaces;
        ++layout.IntegerPlaces;
      }
    } else if (c == '.') {
      point = true;
    } else if (c == ',') {
      layout.Thousands = true;
    } else if ((c == 'E' || c == 'e') && i + 1 < section.size() && (section[i + 1] == '+' || section[i + 1] == '-')) {
      layout.Scientific = true;
      std::size_t k = i + 2;
      while (k < section.size() && section[k] == '0') ++k, ++layout.ExponentDigits;
    }
  }
  // Every place from the first "0" on counts as required, even a later "#": "#,##0" needs 1 digit,
  // and "0##" needs 3.
  if (firstZero >= 0) layout.MinIntegerDigits = layout.IntegerPlaces - firstZero;
  return layout;
}

std::string FormatPicture(std::string_view picture, TDecimalNumber value) {
  if (picture.empty()) return GeneralText(value);
  std::string_view sections[3];
  int count = PictureSections(picture, sections);
  std::string_view section = sections[0];
  bool showSign = value.Negative;
  // The section is chosen from the value before rounding, so 0.004 under "0.00;;zero" uses the
  // first section and gives "0.00". An empty section falls back to the first one.
  if (value.Digits.empty() && count >= 3 && !sections[2].empty()) {
    section = sections[2];
    showSign = false;
  } else if (value.Negative && count >= 2 && !sections[1].empty()) {
    // The negative section replaces the automatic minus sign, so any sign has to be written in the
    // picture itself.
    section = sections[1];
    showSign = false;
  }
  const TFormatSettings& settings = FormatSettings();
  TPictureLayout layout = AnalysePicture(section);

  int exponent = 0;
  if (layout.Scientific) {
    int significant = layout.IntegerPlaces + layout.DecimalPlaces;
    if (significant < 1) significant = 1;
    // Rounding comes before the exponent is taken because a carry can move the point. Under
    // "0.00E+00", 12345 becomes 1.23 with exponent 4, and 9.996 becomes 1.00 with exponent 1.
    RoundSignificant(value, significant);
    if (!value.Digits.empty()) {
      int places = layout.IntegerPlaces > 0 ? layout.IntegerPlaces : 1;
      exponent = PointPosition(value) - places;
      value.Exponent -= exponent;
    }
  } else {
    RoundDecimals(value, layout.DecimalPlaces);
  }
  std::string integer, fraction;
  SplitDigits(value, integer, fraction);
  if (static_cast<int>(integer.size()) < layout.MinIntegerDigits)
    integer.insert(0, static_cast<std::size_t>(layout.MinIntegerDigits) - integer.size(), '0');
  if (static_cast<int>(fraction.size()) < layout.MinDecimalDigits)
    fraction.append(static_cast<std::size_t>(layout.MinDecimalDigits) - fraction.size(), '0');
  // A value rounded to zero shows no minus: -0.004 under "0.00" gives "0.00".
  if (value.Digits.empty()) showSign = false;

  std::string out = showSign ? "-" : "";
  const int n = static_cast<int>(integer.size());
  auto emitIntegerDigit = [&](int index) {
    out += integer[static_cast<std::size_t>(index)];
    // Separators are placed by the number of integer digits still to come, not by where the
    // picture has its comma.
    int remaining = n - 1 - index;
    if (layout.Thousands && remaining > 0 && remaining % 3 == 0) out += settings.ThousandSeparator;
  };
  int integerPlace = 0, decimalPlace = 0;
  bool afterPoint = false, integerDone = layout.IntegerPlaces > 0 ? false : true;
  auto flushIntegerWithoutPlaces = [&] {
    if (layout.IntegerPlaces == 0 && !integerDone) {
      for (int k = 0; k < n; ++k) emitIntegerDigit(k);
      integerDone = true;
    }
  };
  for (std::size_t i = 0; i < section.size(); ++i) {
    char c = section[i];
    if (c == '"' || c == '\'') {
      std::size_t close = section.find(c, i + 1);
      std::size_t end = close == std::string_view::npos ? section.size() : close;
      out.append(section.substr(i + 1, end - i - 1));
      i = end;
      continue;
    }
    if ((c == '0' || c == '#') && !afterPoint) {
      // Digits are aligned to the right over the places, and the first place also takes all
      // surplus digits. For 12345 under "#,##0" the first place emits "12,", and the other three
      // emit 345. A negative index means the number is too short for this place, which then prints
      // nothing.
      int digitIndex = n - layout.IntegerPlaces + integerPlace;
      if (integerPlace == 0) {
        for (int k = 0; k <= digitIndex && k < n; ++k) emitIntegerDigit(k);
      } else if (digitIndex >= 0) {
        emitIntegerDigit(digitIndex);
      }
      ++integerPlace;
    } else if ((c == '0' || c == '#') && afterPoint) {
      // The fraction has no trailing zeros beyond the required ones, so a "#" past its end prints
      // nothing.
      if (decimalPlace < static_cast<int>(fraction.size())) out += fraction[static_cast<std::size_t>(decimalPlace)];
      ++decimalPlace;
    } else if (c == '.') {
      if (!afterPoint) {
        flushIntegerWithoutPlaces();
        afterPoint = true;
        // The separator is left out when no decimals follow, so 7 under "0.##" gives "7".
        if (!fraction.empty()) out += settings.DecimalSeparator;
      }
    } else if (c == ',') {
      // only switches thousand separators on
    } else if ((c == 'E' || c == 'e') && layout.Scientific && i + 1 < section.size() &&
               (section[i + 1] == '+' || section[i + 1] == '-')) {
      flushIntegerWithoutPlaces();
      out += c;
      if (exponent < 0)
        out += '-';
      else if (section[i + 1] == '+')
        out += '+';
      std::string digits = std::to_string(exponent < 0 ? -exponent : exponent);
      if (static_cast<int>(digits.size()) < layout.ExponentDigits)
        digits.insert(0, static_cast<std::size_t>(layout.ExponentDigits) - digits.size(), '0');
      out += digits;
      // Steps over the sign and the zeros that AnalysePicture already counted as exponent digits,
      // so they are not taken for digit places.
      i += 1;
      while (i + 1 < section.size() && section[i + 1] == '0') ++i;
      afterPoint = true;  // the mantissa is complete
      decimalPlace = layout.DecimalPlaces;
    } else {
      out += c;
    }
  }
  flushIntegerWithoutPlaces();
  return out;
}

}  // namespace

std::string IntToStr(std::int64_t value) { return std::to_string(value); }

// Blanks may precede the number but not follow it, and a sign alone is refused. On failure value
// is left untouched.
bool TryStrToInt64(std::string_view text, std::int64_t& value) {
  std::size_t i = 0, n = text.size();
  while (i < n && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i >= n) return false;
  std::uint64_t magnitude = 0;
  const std::uint64_t limit = negative ? (std::uint64_t(1) << 63) : (std::uint64_t(1) << 63) - 1;
  for (; i < n; ++i) {
    if (!IsDigitChar(text[i])) return false;
    unsigned digit = static_cast<unsigned>(text[i] - '0');
    // Tests before multiplying, so magnitude cannot pass the limit or wrap around. The limit is
    // one higher for negative numbers, which admits the smallest 64-bit value.
    if (magnitude > (limit - digit) / 10) return false;
    magnitude = magnitude * 10 + digit;
  }
  value = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
  return true;
}

bool TryStrToInt(std::string_view text, std::int32_t& value) {
  std::int64_t wide = 0;
  if (!TryStrToInt64(text, wide) || wide < INT32_MIN || wide > INT32_MAX) return false;
  value = static_cast<std::int32_t>(wide);
  return true;
}

std::int32_t StrToInt(std::string_view text) {
  std::int32_t value = 0;
  if (!TryStrToInt(text, value)) RaiseConvertError(TConvertErrorKind::Integer, text);
  return value;
}

std::int64_t StrToInt64(std::string_view text) {
  std::int64_t value = 0;
  if (!TryStrToInt64(text, value)) RaiseConvertError(TConvertErrorKind::Integer, text);
  return value;
}

bool TryStrToFloat(std::string_view text, double& value) {
  TDecimalNumber d;
  // The conversion goes into a local first, so value changes only on success.
  double result = 0;
  if (!ScanFloatText(text, d) || !DecimalToDouble(d, result)) return false;
  value = result;
  return true;
}

double StrToFloat(std::string_view text) {
  double value = 0;
  if (!TryStrToFloat(text, value)) RaiseConvertError(TConvertErrorKind::Float, text);
  return value;
}

std::string FloatToStr(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  // Fifteen digits hide the usual binary residue: the sum 0.1 + 0.2 gives "0.3".
  return GeneralText(FloatToDecimal(value));
}

bool TryStrToCurr(std::string_view text, Currency& value) {
  TDecimalNumber d;
  Currency result = 0;
  // The digits go to currency without passing through a double, so all 19 digits of the largest
  // amounts survive.
  if (!ScanFloatText(text, d) || !DecimalToCurrency(d, result)) return false;
  value = result;
  return true;
}

Currency StrToCurr(std::string_view text) {
  Currency value = 0;
  if (!TryStrToCurr(text, value)) RaiseConvertError(TConvertErrorKind::Currency, text);
  return value;
}

std::string CurrToStr(Currency value) { return GeneralText(CurrencyToDecimal(value)); }

bool TryFloatToCurr(double value, Currency& result) {
  if (!std::isfinite(value)) return false;
  // nearbyint follows the current rounding mode, which is ties to even by default.
  double units = std::nearbyint(value * 10000.0);
  // 2^63 is exactly representable; anything at or beyond it does not fit.
  if (units >= 9223372036854775808.0 || units < -9223372036854775808.0) return false;
  result = static_cast<Currency>(units);
  return true;
}

Currency FloatToCurr(double value) {
  Currency result = 0;
  if (!TryFloatToCurr(value, result)) RaiseConvertOverflow(FloatToStr(value));
  return result;
}

double CurrToFloat(Currency value) {
  double result = 0;
  // Converting by way of decimal digits rounds once; turning a large count into a double and then
  // dividing by 10000 could round twice. Currency magnitudes lie well inside the double range, so
  // the result needs no check.
  DecimalToDouble(CurrencyToDecimal(value), result);
  return result;
}

std::string FormatFloat(std::string_view picture, double value) {
  // Infinities and NaN have no digits to lay out, so the picture is ignored for them.
  if (!std::isfinite(value)) return FloatToStr(value);
  return FormatPicture(picture, FloatToDecimal(value));
}

std::string FormatCurr(std::string_view picture, Currency value) {
  // The exact currency digits are used, without the limit of 15 significant digits that applies to
  // floats.
  return FormatPicture(picture, CurrencyToDecimal(value));
}

}  // namespace classlib
