/*
 * Checks which texts count as valid numbers, dates, times and booleans, and how booleans convert
 * both ways. Integer checks depend on the range of the target type. Float, currency, date and time
 * checks depend on the language in force, which a scope object sets for the span of one table row.
 * Validity checks answer true or false, whereas converting a bad boolean text raises an error.
 */
#include "support/value_text.h"

#include <gtest/gtest.h>

#include "classlib/core/convert_error.h"
#include "support/format_settings_lock.h"

namespace vellum {
namespace {

TEST(ValueTextTest, IntegerRanges) {
  struct Case {
    const char* text;
    bool word, smallint, integer;
  } cases[] = {
      {"0", true, true, true},          {"65535", true, false, true},     {"65536", false, false, true},
      {"-1", false, true, true},        {"-32768", false, true, true},    {"-32769", false, false, true},
      {"32767", true, true, true},      {"2147483648", false, false, false},
      {"1.0", false, false, false},     {"", false, false, false},        {"abc", false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsValidWordText(c.text), c.word) << c.text;
    EXPECT_EQ(IsValidSmallIntText(c.text), c.smallint) << c.text;
    EXPECT_EQ(IsValidIntegerText(c.text), c.integer) << c.text;
  }
}

TEST(ValueTextTest, TextsUnderTheLanguageInForce) {
  struct Case {
    std::uint16_t language;
    const char* text;
    bool isFloat, isCurrency, isDate, isTime, isDateTime;
  } cases[] = {
      {0, "1.5", true, true, false, false, false},
      {0, "2001-02-03", false, false, true, false, true},
      {0, "2001-02-30", false, false, false, false, false},
      {0, "13:45", false, false, false, true, true},
      {0, "2001-02-03 13:45:10", false, false, false, false, true},
      {1029, "1,5", true, true, false, false, false},
      {1029, "1.5", false, false, true, false, true},  // 1 May of this year
      {1029, "3.2.2001", false, false, true, false, true},
      {1029, "31.2.2001", false, false, false, false, false},
      {1033, "2/3/2001 1:05 PM", false, false, false, false, true},
      {1033, "1e999", false, false, false, false, false},
      {1033, "1e10", true, true, false, false, false},
      {1033, "1e15", true, false, false, false, false},  // beyond the currency range
  };
  for (const Case& c : cases) {
    // Has to live through the checks below, since they take no language argument. It ends with the
    // row, so one language does not leak into the next.
    TFormatSettingsScope scope(c.language, 0);
    EXPECT_EQ(IsValidFloatText(c.text), c.isFloat) << c.language << " " << c.text;
    EXPECT_EQ(IsValidCurrencyText(c.text), c.isCurrency) << c.language << " " << c.text;
    EXPECT_EQ(IsValidDateText(c.text), c.isDate) << c.language << " " << c.text;
    EXPECT_EQ(IsValidTimeText(c.text), c.isTime) << c.language << " " << c.text;
    EXPECT_EQ(IsValidDateTimeText(c.text), c.isDateTime) << c.language << " " << c.text;
  }
}

TEST(ValueTextTest, Booleans) {
  EXPECT_TRUE(IsValidBooleanText("TRUE"));
  EXPECT_TRUE(IsValidBooleanText("fAlSe"));
  EXPECT_FALSE(IsValidBooleanText("yes"));
  // Case is ignored but blanks are not trimmed.
  EXPECT_FALSE(IsValidBooleanText(" TRUE"));
  EXPECT_TRUE(TextToBoolean("true"));
  EXPECT_FALSE(TextToBoolean("False"));
  EXPECT_EQ(BooleanText(true), "True");
  EXPECT_EQ(BooleanText(false), "False");
  try {
    // The error text quotes the rejected input. FAIL is reached just when nothing was thrown.
    TextToBoolean("ano");
    FAIL() << "no error";
  } catch (const classlib::EConvertError& e) {
    EXPECT_EQ(e.Message(), "'ano' is not a valid boolean value");
  }
}

}  // namespace
}  // namespace vellum
