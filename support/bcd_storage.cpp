/*
 * Encodes doubles, currency and text as scaled integers with a trailing scale digit, and decodes
 * them again. Encoding rounds first, writes the number through a mask and lets StoreFormatted turn
 * the digits into an integer. Decoding goes the other way, through an exponent text that the class
 * library parses. The currency helpers calculate in 128 bits and check the range before narrowing
 * to 64.
 */
#include "support/bcd_storage.h"

#include <cmath>

#include "classlib/core/convert_error.h"
#include "classlib/core/format_settings.h"

namespace vellum {
namespace {

using classlib::Currency;
using u128 = unsigned __int128;
using i128 = __int128;

// Both encoders call this before anything else, since StoreFormatted makes the scale digit by
// adding to '0', which gives a digit only up to 9.
void CheckScale(std::uint8_t scale) {
  // The stored form has one digit for the scale.
  if (scale > 9) classlib::RaiseConvertOverflow("BCD scale " + std::to_string(scale));
}

Currency CheckedCurrency(i128 value, const char* what) {
  if (value > INT64_MAX || value < INT64_MIN) classlib::RaiseConvertOverflow(what);
  return static_cast<Currency>(value);
}

// The formatted digits with the decimal separator taken out, exactly scale digits
// after its place, and the scale appended; then read as an exact integer.
TBCDStorage StoreFormatted(std::string text, std::uint8_t scale) {
  const char separator = classlib::FormatSettings().DecimalSeparator;
  std::size_t point = text.find(separator);
  if (point != std::string::npos) {
    std::size_t decimals = text.size() - point - 1;
    text.erase(point, 1);
    // Missing decimals are filled up so that the scale digit lands in the right place: "1.5" at
    // scale 2 becomes "15", "150" and then "1502".
    if (decimals < scale) text.append(scale - decimals, '0');
  } else {
    text.append(scale, '0');
  }
  text += static_cast<char>('0' + scale);
  std::int64_t stored = 0;
  // A digit string beyond the 64-bit range raises the conversion error instead of wrapping.
  if (!classlib::TryStrToInt64(text, stored)) classlib::RaiseConvertOverflow("BCD value " + text);
  return stored;
}

// The stored value as an exact decimal text "[-]digitsE-scale", which reads the same
// under any decimal separator.
std::string ExactText(TBCDStorage value) {
  bool negative = value < 0;
  // Negating as unsigned also works for the lowest 64-bit value, whose magnitude has no signed
  // form. As an example, -12302 has magnitude 12302 and gives "-1230E-2".
  std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  std::string text = negative ? "-" : "";
  text += std::to_string(magnitude / 10);
  text += "E-";
  text += static_cast<char>('0' + magnitude % 10);
  return text;
}

}  // namespace

double RoundToDecimals(std::uint8_t decimals, double value) {
  // Zero, infinities and NaN come back unchanged, before any formatting.
  if (value == 0 || !std::isfinite(value)) return value;
  if (decimals == 0) return std::trunc(value > 0 ? value + 0.5 : value - 0.5);
  // Rounded on the value's decimal digits (15 significant, as the value is written):
  // dividing by a binary 0.01 would put 0.125 a hair below the half and round it down.
  std::string picture = "0.";
  picture.append(decimals, '0');
  return classlib::StrToFloat(classlib::FormatFloat(picture, value));
}

Currency RoundCurrency(std::uint8_t decimals, Currency value) {
  if (decimals > 4) decimals = 4;
  Currency step = 1;
  // The step is the size of the last kept decimal in ten-thousandths. For 2 decimals it is 100:
  // 12345 leaves 45 and gives 12300, while 12350 leaves exactly half and gives 12400. With 4
  // decimals the step is 1 and nothing changes.
  for (int i = decimals; i < 4; ++i) step *= 10;
  i128 whole = value / step;
  Currency rest = value % step;
  if (2 * (rest < 0 ? -static_cast<i128>(rest) : static_cast<i128>(rest)) >= step) whole += value < 0 ? -1 : 1;
  return CheckedCurrency(whole * step, "Rounded currency");
}

std::string BCDFormatMask(std::uint8_t scale) {
  std::string mask = "##############0";
  if (scale > 0) {
    mask += '.';
    mask.append(scale, '0');
  }
  return mask;
}

double PowerFloat(std::uint8_t power, double value) {
  double result = 1;
  for (int i = 0; i < power; ++i) result *= value;
  return result;
}

Currency PowerCurrency(std::uint8_t power, Currency value) {
  i128 result = classlib::kCurrencyUnit;
  for (int i = 0; i < power; ++i) {
    i128 product = result * value;  // in units of 10^-8
    i128 quotient = product / classlib::kCurrencyUnit;
    i128 rest = product % classlib::kCurrencyUnit;
    // Twice the remainder is compared with the unit to find the half without a fraction. A product
    // of 15000 is a tie with odd quotient 1 and becomes 2; 25000 is a tie with even quotient 2 and
    // stays.
    i128 twice = 2 * (rest < 0 ? -rest : rest);
    if (twice > classlib::kCurrencyUnit || (twice == classlib::kCurrencyUnit && (quotient & 1)))
      quotient += product < 0 ? -1 : 1;
    // Checking after each multiplication keeps both factors within 64 bits, so the next product
    // fits in 128.
    result = CheckedCurrency(quotient, "Currency power");
  }
  return static_cast<Currency>(result);
}

double TruncFloat(double value) { return std::trunc(value); }

Currency TruncCurrency(Currency value) { return value / classlib::kCurrencyUnit * classlib::kCurrencyUnit; }

TBCDStorage FloatToBCDStorage(std::uint8_t scale, double value) {
  CheckScale(scale);
  if (!std::isfinite(value)) classlib::RaiseConvertOverflow("BCD value " + classlib::FloatToStr(value));
  double rounded = RoundToDecimals(scale, value);
  return StoreFormatted(classlib::FormatFloat(BCDFormatMask(scale), rounded), scale);
}

TBCDStorage CurrToBCDStorage(std::uint8_t scale, Currency value) {
  CheckScale(scale);
  // Above scale 4 the currency has no more digits to give and the rest are zeros: 1.2345 at scale
  // 6 is stored as 12345006.
  Currency rounded = RoundCurrency(scale, value);
  return StoreFormatted(classlib::FormatCurr(BCDFormatMask(scale), rounded), scale);
}

double BCDStorageToFloat(TBCDStorage value) { return classlib::StrToFloat(ExactText(value)); }

Currency BCDStorageToCurr(TBCDStorage value) {
  Currency result = 0;
  // A stored value at a low scale can exceed the currency range, which is narrower by its four
  // fixed decimals; that raises the conversion error.
  if (!classlib::TryStrToCurr(ExactText(value), result)) classlib::RaiseConvertOverflow("BCD value " + ExactText(value));
  return result;
}

std::string BCDStorageToText(TBCDStorage value) { return classlib::CurrToStr(BCDStorageToCurr(value)); }

// The text passes through currency first, so at most four decimals carry a value even at scale 9.
TBCDStorage TextToBCDStorage(std::uint8_t scale, std::string_view text) {
  return CurrToBCDStorage(scale, classlib::StrToCurr(text));
}

}  // namespace vellum
