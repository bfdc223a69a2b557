#pragma once
// The stored form of BCD fields and its conversions. A TBCDStorage is a signed 64-bit
// integer whose decimal digits are the value's digits at its scale followed by one
// digit holding the scale: 12.30 at scale 2 is 12302, -12.30 is -12302, 0.05 at
// scale 2 is 52. Decoding is exact over the whole 64-bit range; encoding refuses a
// value whose stored form would not fit (the runtime's conversion error).
#include <cstdint>
#include <string>
#include <string_view>

#include "classlib/core/number_text.h"

namespace vellum {

using TBCDStorage = std::int64_t;

// Rounds half away from zero to the scale (0..9), then stores the digits.
TBCDStorage FloatToBCDStorage(std::uint8_t scale, double value);
TBCDStorage CurrToBCDStorage(std::uint8_t scale, classlib::Currency value);
// The nearest double to the stored value.
double BCDStorageToFloat(TBCDStorage value);
// The stored value in ten-thousandths, ties to even beyond four decimals.
classlib::Currency BCDStorageToCurr(TBCDStorage value);

// The stored value's own scale (its last decimal digit).
inline std::uint8_t BCDStorageScale(TBCDStorage value) {
  std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  return static_cast<std::uint8_t>(magnitude % 10);
}

// Rounds half away from zero: with 0 decimals to the whole part of x + 0.5 (or x - 0.5),
// otherwise on the value's 15-significant-digit decimal form, so that 0.125 gives 0.13.
double RoundToDecimals(std::uint8_t decimals, double value);
// Half away from zero, at most four decimals.
classlib::Currency RoundCurrency(std::uint8_t decimals, classlib::Currency value);
// "##############0", then "." and scale zeros when the scale is above 0.
std::string BCDFormatMask(std::uint8_t scale);
// value to the power, by repeated multiplication (currency products rounded to
// ten-thousandths, ties to even); power 0 gives 1.
double PowerFloat(std::uint8_t power, double value);
classlib::Currency PowerCurrency(std::uint8_t power, classlib::Currency value);
// The whole part, towards zero.
double TruncFloat(double value);
classlib::Currency TruncCurrency(classlib::Currency value);

// The stored value as currency text, and a currency text stored at a scale.
std::string BCDStorageToText(TBCDStorage value);
TBCDStorage TextToBCDStorage(std::uint8_t scale, std::string_view text);

}  // namespace vellum
