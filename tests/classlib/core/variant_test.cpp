// The variant's conversions between its types, as a table, and its arrays.
#include <gtest/gtest.h>

#include <functional>

#include "classlib/core/variant.h"
#include "settings_fixture.h"

namespace classlib::testing {
namespace {

// Turns each row of kCases into one test that asks a variant for its text, integer and float forms
// and expects a value or an EVariantError from each. A false flag marks a refusal, and the number
// beside it is then ignored. The plain tests below the table cover the error message, booleans,
// arrays and equality.
struct TVariantCase {
  TVariant Value;
  const char* AsString;  // null: EVariantError
  bool HasInteger;
  std::int32_t AsInteger;
  bool HasFloat;
  double AsFloat;
};

class VariantConversionTest : public ::testing::TestWithParam<TVariantCase> {
 protected:
  TLocaleSettings settings{kEnglishUS};
};

TEST_P(VariantConversionTest, ConvertsOrRefuses) {
  const TVariantCase& c = GetParam();
  if (c.AsString)
    EXPECT_EQ(c.Value.AsString(), c.AsString);
  else
    EXPECT_THROW(c.Value.AsString(), EVariantError);
  if (c.HasInteger)
    EXPECT_EQ(c.Value.AsInteger(), c.AsInteger);
  else
    EXPECT_THROW(c.Value.AsInteger(), EVariantError);
  if (c.HasFloat)
    EXPECT_DOUBLE_EQ(c.Value.AsFloat(), c.AsFloat);
  else
    EXPECT_THROW(c.Value.AsFloat(), EVariantError);
}

// Halves round to the even neighbour: 2.5 gives 2, 3.5 gives 4, and noon on day 36526 stays 36526.
// An integer is 32 bits wide, so 5000000000 is refused there but converts to 5e9 as a float.
// FromCurrency takes ten-thousandths, so 123456 reads as 12.3456. An unassigned variant converts
// to empty text and zero, while Null refuses all three.
const TVariantCase kCases[] = {
    {TVariant(), "", true, 0, true, 0},
    {TVariant::Null(), nullptr, false, 0, false, 0},
    {TVariant(std::int16_t{-5}), "-5", true, -5, true, -5},
    {TVariant(42), "42", true, 42, true, 42},
    {TVariant(std::int64_t{5000000000}), "5000000000", false, 0, true, 5e9},
    {TVariant(2.5), "2.5", true, 2, true, 2.5},
    {TVariant(3.5), "3.5", true, 4, true, 3.5},
    {TVariant(true), "True", true, -1, true, -1},
    {TVariant::FromCurrency(123456), "12.3456", true, 12, true, 12.3456},
    {TVariant("17"), "17", true, 17, true, 17},
    {TVariant("1.5"), "1.5", true, 2, true, 1.5},
    {TVariant("abc"), "abc", false, 0, false, 0},
    {TVariant::FromDateTime(36526.5), "1/1/2000 12:00:00 PM", true, 36526, true, 36526.5},
    {VarArrayOf({1, 2}), nullptr, false, 0, false, 0},
};

INSTANTIATE_TEST_SUITE_P(Types, VariantConversionTest, ::testing::ValuesIn(kCases));

TEST(Variant, MessagesNameBothTypes) {
  try {
    TVariant::Null().AsInteger();
    // Reached only if the conversion did not throw, which would otherwise let the test pass
    // unchecked.
    FAIL();
  } catch (const EVariantError& e) {
    EXPECT_EQ(e.Message(), "Could not convert variant of type (Null) into type (Integer)");
  }
}

TEST(Variant, BooleansAndTexts) {
  EXPECT_TRUE(TVariant("true").AsBoolean());
  EXPECT_FALSE(TVariant("0").AsBoolean());
  EXPECT_TRUE(TVariant(7).AsBoolean());
  EXPECT_THROW(TVariant("perhaps").AsBoolean(), EVariantError);
  // VarToStr maps Null to empty text, where AsString in the table throws.
  EXPECT_EQ(VarToStr(TVariant::Null()), "");
}

TEST(Variant, ArraysAndEquality) {
  TVariant array = VarArrayOf({1, "two", TVariant::Null()});
  EXPECT_TRUE(array.IsArray());
  EXPECT_EQ(array.ArrayCount(), 3);
  EXPECT_EQ(array[1], TVariant("two"));
  EXPECT_TRUE(array[2].IsNull());
  EXPECT_THROW(array[3], EVariantError);
  EXPECT_THROW(TVariant(1).ArrayCount(), EVariantError);
  EXPECT_EQ(array, VarArrayOf({1, "two", TVariant::Null()}));
  EXPECT_FALSE(TVariant(1) == TVariant(1.0));  // the type counts
  EXPECT_FALSE(TVariant("a") == TVariant("A"));
}

}  // namespace
}  // namespace classlib::testing
