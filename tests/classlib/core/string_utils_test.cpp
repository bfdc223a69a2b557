#include "classlib/core/string_utils.h"

#include <gtest/gtest.h>

namespace classlib {
namespace {

TEST(StringUtilsTest, TrimAndPlainCase) {
  EXPECT_EQ(Trim("\t a b \r\n"), "a b");
  EXPECT_EQ(TrimLeft("  a "), "a ");
  EXPECT_EQ(TrimRight("  a "), "  a");
  EXPECT_EQ(UpperCase("abc\xE9"), "ABC\xE9");  // only A to Z
  EXPECT_EQ(LowerCase("ABC\xC9"), "abc\xC9");
  EXPECT_TRUE(SameText("Kordal", "KORDAL"));
  EXPECT_FALSE(SameText("Kordal", "Kordal1"));
  EXPECT_LT(CompareText("abc", "ABD"), 0);
}

TEST(StringUtilsTest, UnderTheUsersLanguage) {
  // The tests run with VELLUM_LANGUAGE=1033, code page 1252.
  EXPECT_TRUE(AnsiSameText("R\xC9SUM\xC9", "r\xE9sum\xE9"));  // case does not count
  EXPECT_FALSE(AnsiSameText("resume", "r\xE9sum\xE9"));       // accents do
  EXPECT_EQ(AnsiCompareText("a", "B"), -1);
  EXPECT_EQ(AnsiCompareText(std::string_view("ab\0", 3), "ab"), 0);
  EXPECT_EQ(AnsiUpperCase("r\xE9sum\xE9"), "R\xC9SUM\xC9");
  EXPECT_EQ(AnsiLowerCase("\xC0"), "\xE0");
}

}  // namespace
}  // namespace classlib
