/*
 * Checks the conversions between texts and integers, floating-point values and currency amounts,
 * and the formatting of numbers by pictures. Most tests walk a table of cases and pass the case's
 * text along, so that a failure inside the loop can be told apart. The trying forms answer with a
 * bool and the raising forms throw EConvertError. Separators come from settings shared by the
 * whole program: a test that needs another locale installs it with TLocaleSettings for a scope,
 * and the remaining checks count on "." as the decimal separator. Currency is an integer count of
 * ten-thousandths, so 12.34 is 123400.
 */
#include "classlib/core/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "classlib/core/convert_error.h"
#include "settings_fixture.h"

namespace classlib {
namespace {

// Blanks before the number and a sign are accepted, but a blank after it is not, unlike in the
// floating-point texts below. Both ends of the 32-bit range are tried, and one step past the upper
// end must be refused, not wrapped.
TEST(NumberTextTest, IntegerTexts) {
  struct Case {
    const char* text;
    bool valid;
    std::int32_t value;
  } cases[] = {
      {"0", true, 0},           {"-1", true, -1},         {"+17", true, 17},
      {"  42", true, 42},       {"2147483647", true, INT32_MAX},
      {"-2147483648", true, INT32_MIN},
      {"2147483648", false, 0}, {"", false, 0},           {"-", false, 0},
      {"12 ", false, 0},        {"1.0", false, 0},        {"0x10", false, 0},
      {"1e3", false, 0},        {"99999999999999999999", false, 0},
  };
  for (const Case& c : cases) {
    // No case expects 7, so a parser that stored anything on failure would be noticed.
    std::int32_t value = 7;
    EXPECT_EQ(TryStrToInt(c.text, value), c.valid) << c.text;
    if (c.valid) {
      EXPECT_EQ(value, c.value) << c.text;
    } else {
      EXPECT_EQ(value, 7) << "a failed conversion leaves the value alone: " << c.text;
    }
  }
  std::int64_t wide = 0;
  // The lowest value has a magnitude one above the highest, so its digits do not fit a positive
  // 64-bit integer that is negated afterwards.
  EXPECT_TRUE(TryStrToInt64("-9223372036854775808", wide));
  EXPECT_EQ(wide, INT64_MIN);
  EXPECT_FALSE(TryStrToInt64("9223372036854775808", wide));
  EXPECT_EQ(IntToStr(-123), "-123");
}

TEST(NumberTextTest, BadTextsRaiseTheConversionError) {
  try {
    StrToInt("12a");
    // Reached only when nothing was thrown; without it a parser that accepted the text would pass
    // the test.
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'12a' is not a valid integer value");
  }
  EXPECT_THROW(StrToFloat("1,5"), EConvertError);  // the decimal separator is "." here
  EXPECT_THROW(StrToCurr("abc"), EConvertError);
  // Overflow is an error, whereas the underflow of "1e-400" in the next test reads as zero.
  EXPECT_THROW(StrToFloat("1e400"), EConvertError);
  // A separator needs a digit on at least one side: ".5" and "3." are valid, a lone "." is not.
  EXPECT_THROW(StrToFloat("."), EConvertError);
  EXPECT_THROW(StrToFloat("1e"), EConvertError);
  EXPECT_THROW(StrToFloat("1..2"), EConvertError);
}

TEST(NumberTextTest, FloatTextsFollowTheDecimalSeparator) {
  struct Case {
    std::uint32_t lcid;
    const char* text;
    double value;
  } cases[] = {
      {testing::kEnglishUS, "1.5", 1.5},      {testing::kEnglishUS, " -2.25E2 ", -225},
      {testing::kEnglishUS, ".5", 0.5},       {testing::kEnglishUS, "3.", 3},
      {testing::kEnglishUS, "1e-400", 0},     {testing::kEnglishUS, "0.1", 0.1},
      {testing::kCzech, "1,5", 1.5},          {testing::kCzech, "-0,001", -0.001},
      {testing::kCzech, "12345678,9e-3", 12345.6789},
  };
  for (const Case& c : cases) {
    // Lives until the end of the loop body, so each case is read under its own locale. In the last
    // case 12345678,9 times 10 to the power -3 gives 12345.6789.
    testing::TLocaleSettings settings(c.lcid);
    double value = 0;
    ASSERT_TRUE(TryStrToFloat(c.text, value)) << c.text;
    EXPECT_DOUBLE_EQ(value, c.value) << c.text;
  }
  // Under Czech settings the comma replaces the point and is not just a second choice beside it.
  testing::TLocaleSettings czech(testing::kCzech);
  double value = 0;
  EXPECT_FALSE(TryStrToFloat("1.5", value));
}

// The sum 0.1 + 0.2 is slightly above 0.3 as a double, and the excess vanishes at 15 digits. A
// whole number of 15 digits is written plainly, while one of 16 is rounded and takes an exponent.
// On the small side, 0.00001 is still plain and 0.000001 becomes 1E-6.
TEST(NumberTextTest, FloatToStrHasFifteenSignificantDigits) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {1.5, "1.5"},
      {-225, "-225"},
      {0.1 + 0.2, "0.3"},
      {1.0 / 3, "0.333333333333333"},
      {123456789012345.0, "123456789012345"},
      {1234567890123456.0, "1.23456789012346E15"},
      {0.00001, "0.00001"},
      {0.000001, "1E-6"},
      {1e20, "1E20"},
      {-1.5e-7, "-1.5E-7"},
      {std::numeric_limits<double>::infinity(), "INF"},
  };
  for (const Case& c : cases) EXPECT_EQ(FloatToStr(c.value), c.text) << c.text;
  testing::TLocaleSettings czech(testing::kCzech);
  EXPECT_EQ(FloatToStr(-12.75), "-12,75");
}

// Rounding happens in units of 0.0001: "0.00015" is 1.5 units and goes to the even 2, while
// "0.000051" is 0.51 of a unit and goes up to 1. The valid range is that of a 64-bit integer
// divided by 10000.
TEST(NumberTextTest, CurrencyTextsRoundToFourDecimals) {
  struct Case {
    const char* text;
    bool valid;
    Currency value;
  } cases[] = {
      {"12.34", true, 123400},
      {"-0.0001", true, -1},
      {"0.00005", true, 0},       // one half rounds to even
      {"0.00015", true, 2},
      {"0.000051", true, 1},
      {"1e2", true, 1000000},
      {"922337203685477.5807", true, INT64_MAX},
      {"-922337203685477.5808", true, INT64_MIN},
      {"922337203685477.5808", false, 0},
      {"1e20", false, 0},
      {"12,5", false, 0},
  };
  for (const Case& c : cases) {
    Currency value = 0;
    EXPECT_EQ(TryStrToCurr(c.text, value), c.valid) << c.text;
    if (c.valid) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
  EXPECT_EQ(CurrToStr(123000), "12.3");
  EXPECT_EQ(CurrToStr(-5), "-0.0005");
  EXPECT_EQ(CurrToStr(70000), "7");
  // The magnitude of INT64_MIN has no positive 64-bit counterpart, so the sign cannot be removed
  // by plain negation before the digits are written.
  EXPECT_EQ(CurrToStr(INT64_MIN), "-922337203685477.5808");
  Currency c = 0;
  // 1.23456 is 12345.6 units and rounds to 12346; the negative value below is -12345.4 units and
  // rounds to -12345.
  EXPECT_TRUE(TryFloatToCurr(1.23456, c));
  EXPECT_EQ(c, 12346);
  EXPECT_TRUE(TryFloatToCurr(-1.23454, c));
  EXPECT_EQ(c, -12345);
  // 1e15 would need 1e19 units, more than the 9.22e18 or so that 64 bits hold.
  EXPECT_FALSE(TryFloatToCurr(1e15, c));
  EXPECT_FALSE(TryFloatToCurr(std::nan(""), c));
  EXPECT_EQ(CurrToFloat(123400), 12.34);
}

// Semicolons split a picture into sections for positive, negative and zero values. The negative
// section supplies its own marks, so -3.456 becomes (3.46) without a minus sign. A 0 forces a
// digit and a # shows one only where needed, which is why "#.##" gives ".5". With an exponent the
// value is scaled first: 12345 is 1.2345 times 10 to the fourth, hence 1.23E+04.
TEST(NumberTextTest, Pictures) {
  struct Case {
    const char* picture;
    double value;
    const char* text;
  } cases[] = {
      {"##############0", 7.5, "8"},            // half away from zero
      {"##############0", -2.5, "-3"},
      {"##############0.00", 12.3, "12.30"},
      {"##############0.00", 0.05, "0.05"},
      {"##############0.00", -0.001, "0.00"},   // rounds to zero, no sign
      {"#,##0.00", 1234567.891, "1,234,567.89"},
      {"0000", 42, "0042"},
      {"#.##", 0.5, ".5"},
      {"0.###", 2.5, "2.5"},
      {"\"$\"0.00;(0.00)", -3.456, "(3.46)"},
      {"0;-0;\"zero\"", 0, "zero"},
      {"0.00E+00", 12345, "1.23E+04"},
      {"0.0e-0", 0.00123, "1.2e-3"},
      {"", 0.1, "0.1"},
      {"##############0", 1e17, "100000000000000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatFloat(c.picture, c.value), c.text) << c.picture << " " << c.value;
  // The amount is 12.3456, and the two places beyond its four decimals are filled with zeros.
  EXPECT_EQ(FormatCurr("##############0.000000", 123456), "12.345600");
  EXPECT_EQ(FormatCurr("#,##0.00", -12345670000), "-1,234,567.00");
  testing::TLocaleSettings czech(testing::kCzech);
  // The expected text is split in two because a hex escape takes in every hex digit that follows,
  // so the 234 would otherwise become part of the character.
  EXPECT_EQ(FormatFloat("#,##0.00", 1234.5), "1\xA0" "234,50");
}

}  // namespace
}  // namespace classlib
