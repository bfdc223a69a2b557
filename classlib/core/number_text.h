#pragma once
// The runtime's number texts under the process-wide format settings: integers, floats
// and currency values to text and back, and number pictures. Our own parsers and
// formatters; nothing here depends on the C library's locale.
#include <cstdint>
#include <string>
#include <string_view>

namespace classlib {

// A currency value: a 64-bit count of ten-thousandths (12.34 is 123400).
using Currency = std::int64_t;
inline constexpr Currency kCurrencyUnit = 10000;
inline constexpr Currency kMaxCurrency = INT64_MAX;  // 922337203685477.5807
inline constexpr Currency kMinCurrency = INT64_MIN;

// Integers: optional leading blanks, an optional sign, then decimal digits only.
std::string IntToStr(std::int64_t value);
bool TryStrToInt(std::string_view text, std::int32_t& value);
bool TryStrToInt64(std::string_view text, std::int64_t& value);
std::int32_t StrToInt(std::string_view text);    // EConvertError when not valid
std::int64_t StrToInt64(std::string_view text);  // EConvertError when not valid

// Floats: blanks around, an optional sign, digits with at most one decimal separator
// (the settings' own) and at least one digit, then an optional exponent E[+|-]digits.
// A value beyond the double range is not valid; one too small becomes 0.
bool TryStrToFloat(std::string_view text, double& value);
double StrToFloat(std::string_view text);
// The shortest form with up to 15 significant digits: fixed notation while the value
// is at least 0.00001 and has at most 15 integer digits, else scientific ("1.5E-7",
// "1E20"); infinities and NaN give "INF", "-INF" and "NAN".
std::string FloatToStr(double value);

// Currency texts are float texts rounded to four decimals (ties to even), within the
// currency range.
bool TryStrToCurr(std::string_view text, Currency& value);
Currency StrToCurr(std::string_view text);
// The exact value with trailing zeros dropped ("12.3", "-0.0005", "7").
std::string CurrToStr(Currency value);
// A float rounded to four decimals (ties to even); false outside the currency range.
bool TryFloatToCurr(double value, Currency& result);
Currency FloatToCurr(double value);  // EConvertError outside the range
// The double nearest to the currency value.
double CurrToFloat(Currency value);

// Number pictures: up to three sections "positive;negative;zero"; in a section "0" is a
// digit that is always shown, "#" a digit shown when significant, "." the place of the
// decimal separator, "," anywhere turns on thousand separators, "E+", "E-", "e+" and
// "e-" followed by zeros give scientific notation, and quoted texts and other characters
// are copied. An empty picture gives FloatToStr's form. Floats are taken at 15
// significant digits and rounded half away from zero to the picture's decimals.
std::string FormatFloat(std::string_view picture, double value);
std::string FormatCurr(std::string_view picture, Currency value);

}  // namespace classlib
