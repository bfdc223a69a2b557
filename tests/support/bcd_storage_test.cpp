/*
 * Checks a fixed-point form that packs a decimal number into one signed 64-bit integer: the digits
 * without their point, times ten, plus the number of decimals in the last digit, with the sign on
 * the whole. So 12.3 at scale 2 is 1230 and 2, stored as 12302. Values go in from double, currency
 * (a count of ten-thousandths) and text and come back the same ways. Those that do not fit are
 * refused with an exception.
 */
#include "support/bcd_storage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "classlib/core/convert_error.h"
#include "support/format_settings_lock.h"

namespace vellum {
namespace {

using classlib::EConvertError;

// Ties round away from zero on the decimal as written: 0.125 at scale 2 becomes 13 and is stored
// as 132. A result of zero drops its sign but keeps its scale, so -0.001 gives 2.
TEST(BCDStorageTest, FloatsEncodeAtTheirScale) {
  struct Case {
    std::uint8_t scale;
    double value;
    TBCDStorage stored;
  } cases[] = {
      {2, 12.3, 12302},   {2, -12.3, -12302},  {0, 7, 70},          {2, 0.05, 52},
      {0, 7.5, 80},       {0, -2.5, -30},      {2, 0.005, 12},      {2, -0.005, -12},
      {2, 0, 2},          {2, -0.0, 2},        {2, -0.001, 2},      {3, 1.0005, 10013},
      {2, 0.125, 132},    {2, -0.125, -132},   {2, 1.005, 1012},
      {9, 0.123456789, 1234567899},            {4, 92233720368547.0, 9223372036854700004},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FloatToBCDStorage(c.scale, c.value), c.stored) << int(c.scale) << " " << c.value;
  }
}

// The last digit alone places the point. INT64_MAX ends in 7, so its other digits,
// 922337203685477580, are divided by 10^7; INT64_MIN ends in 8 and is divided by 10^8.
TEST(BCDStorageTest, StoredValuesDecode) {
  struct Case {
    TBCDStorage stored;
    double value;
  } cases[] = {
      {12302, 12.3},  {52, 0.05},     {20, 2},         {-12302, -12.3},
      {2, 0},         {0, 0},         {-2, 0},         {1234567899, 0.123456789},
      // From 10^15 up the digits still come back exactly.
      {1234567890123456786, 123456789012.345678},
      {9223372036854775807, 92233720368.5477580},
      {-9223372036854775807 - 1, -9223372036.85477580},
  };
  for (const Case& c : cases) EXPECT_EQ(BCDStorageToFloat(c.stored), c.value) << c.stored;
}

TEST(BCDStorageTest, RoundTrips) {
  for (std::uint8_t scale = 0; scale <= 9; ++scale) {
    for (double value : {0.0, 1.0, -1.0, 12.5, -0.75, 123456.789, 1e-9, 99999.99}) {
      double rounded = RoundToDecimals(scale, value);
      TBCDStorage stored = FloatToBCDStorage(scale, value);
      EXPECT_EQ(BCDStorageScale(stored), scale);
      // The tolerance is relative, so a value that rounds to zero, such as 1e-9 at scale 8, must
      // come back as exactly 0.
      EXPECT_NEAR(BCDStorageToFloat(stored), rounded, std::fabs(rounded) * 1e-15) << int(scale) << " " << value;
      EXPECT_EQ(FloatToBCDStorage(scale, BCDStorageToFloat(stored)), stored) << int(scale) << " " << value;
    }
  }
  // The largest currency values that fit the stored form.
  for (std::uint8_t scale : {0, 2, 4}) {
    // Whole units lose nothing at scale 0 or 2. At scale 4 the raw amount 922337203685470000 still
    // has room for the scale digit.
    classlib::Currency largest = INT64_MAX / 10 / 10000 * 10000;  // whole units only
    TBCDStorage stored = CurrToBCDStorage(scale, largest);
    EXPECT_EQ(BCDStorageToCurr(stored), largest) << int(scale);
    EXPECT_EQ(BCDStorageToCurr(CurrToBCDStorage(scale, -largest)), -largest) << int(scale);
  }
}

TEST(BCDStorageTest, CurrencyKeepsFourDecimals) {
  EXPECT_EQ(CurrToBCDStorage(2, 123000), 12302);    // 12.30
  EXPECT_EQ(CurrToBCDStorage(2, 123450), 12352);    // 12.345 rounds half away from zero
  EXPECT_EQ(CurrToBCDStorage(2, -123450), -12352);
  EXPECT_EQ(CurrToBCDStorage(6, 123456), 123456006);  // rounded at 4, written with 6
  EXPECT_EQ(BCDStorageToCurr(12302), 123000);
  EXPECT_EQ(BCDStorageToCurr(123456786), 123457);    // 12.345678 to ten-thousandths
  EXPECT_EQ(BCDStorageToCurr(123457506), 123458);    // ties to even
  EXPECT_EQ(BCDStorageToCurr(123456506), 123456);
  EXPECT_EQ(BCDStorageToText(-12302), "-12.3");
  EXPECT_EQ(TextToBCDStorage(2, "12.345"), 12352);
}

TEST(BCDStorageTest, ValuesBeyondTheStoredFormAreRefused) {
  EXPECT_THROW(FloatToBCDStorage(0, 1e18), EConvertError);
  EXPECT_THROW(FloatToBCDStorage(2, -1e17), EConvertError);
  EXPECT_THROW(FloatToBCDStorage(2, std::numeric_limits<double>::infinity()), EConvertError);
  EXPECT_THROW(FloatToBCDStorage(2, std::nan("")), EConvertError);
  // The scale has one digit to live in, so 9 is the highest.
  EXPECT_THROW(FloatToBCDStorage(10, 1), EConvertError);
  EXPECT_THROW(CurrToBCDStorage(4, INT64_MAX), EConvertError);
  // Rounded to whole units this would be -922337203685478, below the lowest currency value,
  // -922337203685477.5808.
  EXPECT_THROW(CurrToBCDStorage(0, INT64_MIN), EConvertError);
  // A stored value that has more digits than currency holds.
  EXPECT_THROW(BCDStorageToCurr(INT64_MAX - 7), EConvertError);  // ...800 scale 0
  EXPECT_THROW(TextToBCDStorage(2, "12,5"), EConvertError);
  EXPECT_EQ(FloatToBCDStorage(0, 9.2e17), 9200000000000000000);
}

TEST(BCDStorageTest, TheDecimalSeparatorInForceDoesNotChangeTheStoredForm) {
  TFormatSettingsScope czech(1029, 0);
  EXPECT_EQ(FloatToBCDStorage(2, 12.3), 12302);
  EXPECT_EQ(BCDStorageToFloat(12302), 12.3);
  EXPECT_EQ(BCDStorageToText(12302), "12,3");
  EXPECT_EQ(TextToBCDStorage(2, "12,345"), 12352);
}

TEST(BCDStorageTest, RoundingHelpers) {
  EXPECT_EQ(RoundToDecimals(0, 2.5), 3);
  EXPECT_EQ(RoundToDecimals(0, -2.5), -3);
  EXPECT_EQ(RoundToDecimals(2, 1.005), 1.01);  // as written, not as the binary value lies
  EXPECT_EQ(RoundToDecimals(2, -0.125), -0.13);
  EXPECT_EQ(RoundToDecimals(3, 0), 0);
  EXPECT_EQ(RoundCurrency(2, 12345), 12300);
  EXPECT_EQ(RoundCurrency(2, 12350), 12400);
  EXPECT_EQ(RoundCurrency(0, -15000), -20000);
  // Currency has four decimals, so a scale above 4 leaves nothing to round.
  EXPECT_EQ(RoundCurrency(7, 12345), 12345);
  EXPECT_EQ(BCDFormatMask(0), "##############0");
  EXPECT_EQ(BCDFormatMask(3), "##############0.000");
  EXPECT_DOUBLE_EQ(PowerFloat(3, 0.1), 0.1 * 0.1 * 0.1);
  EXPECT_EQ(PowerFloat(0, 5), 1);
  EXPECT_EQ(PowerCurrency(2, 1000), 100);  // 0.1 x 0.1
  EXPECT_EQ(PowerCurrency(5, 1000), 0);    // 0.00001 rounds to no ten-thousandths
  EXPECT_EQ(TruncFloat(-3.99), -3);
  EXPECT_EQ(TruncCurrency(-39900), -30000);
}

}  // namespace
}  // namespace vellum
