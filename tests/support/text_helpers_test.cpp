/*
 * Pins the edge behaviour of small text, byte-buffer, file-name, character-class and min/max
 * helpers, mostly by literal input and expected result. Text positions count from 1, with 0 for
 * not found. The file-name helpers take both slash styles, and several expectations fix results
 * that a reader might not assume, such as which argument wins a tie.
 */
#include "support/text_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "support/char_classes.h"
#include "support/file_names.h"
#include "support/min_max.h"

namespace vellum {
namespace {

TEST(TextHelpersTest, ShortStrings) {
  EXPECT_EQ(PadLeftChar("7", 3, '0'), "007");
  EXPECT_EQ(PadRightChar("ab", 4, '.'), "ab..");
  EXPECT_EQ(PadLeftChar("abcd", 2, '0'), "abcd");
  EXPECT_EQ(RepeatText("ab", 3), "ababab");
  // The full repetition would be 300 characters, and the result is cut at 255.
  EXPECT_EQ(RepeatText("abc", 100).size(), 255u);
  EXPECT_EQ(RepeatText("", 5), "");
  EXPECT_EQ(LeftPart("abcdef", 2), "ab");
  EXPECT_EQ(RightPart("abcdef", 2), "ef");
  EXPECT_EQ(RightPart("ab", 5), "ab");
  EXPECT_EQ(LastPos("ab", "abcab"), 4);
  EXPECT_EQ(LastPos("x", "abc"), 0);
}

TEST(TextHelpersTest, CStrings) {
  // The trimming functions change the text in place, so they need a writable array and not a
  // literal.
  char s[] = "xxabcxx";
  TrimCharLeft(s, 'x');
  EXPECT_STREQ(s, "abcxx");
  TrimCharRight(s, 'x');
  EXPECT_STREQ(s, "abc");
  char all[] = "xxxx";
  TrimChar(all, 'x');
  EXPECT_STREQ(all, "");
  EXPECT_EQ(PosText("c", "abcabc"), 3);
  EXPECT_EQ(PosText("", "abc"), 0);
  EXPECT_EQ(PosText("d", "abc"), 0);
  EXPECT_EQ(CountText("aa", "aaaaa"), 2);  // non-overlapping
  EXPECT_EQ(CountText("", "abc"), 0);
  // Replacement goes left to right without overlap and does not rescan what it inserted: "ana" is
  // found once in "banana", and replacing "an" with itself ends.
  struct Case {
    const char* oldText;
    const char* newText;
    const char* s;
    const char* result;
  } cases[] = {
      {"a", "xyz", "banana", "bxyznxyznxyz"},
      {"ana", "-", "banana", "b-na"},
      {"an", "an", "banana", "banana"},
      {"q", "long", "banana", "banana"},
      {"banana", "", "banana", ""},
  };
  for (const Case& c : cases) {
    std::int32_t length = ReplacedLength(c.oldText, c.newText, c.s);
    EXPECT_EQ(length, static_cast<std::int32_t>(std::strlen(c.result))) << c.s;
    // ReplacedLength excludes the closing zero, hence the extra byte. Replacing "a" by "xyz" in
    // "banana" gives 6 + 3 * 2 = 12 characters. The filler is not zero, so the terminator has to
    // come from ReplaceAllText.
    std::vector<char> dest(static_cast<std::size_t>(length) + 1, '#');
    ReplaceAllText(c.oldText, c.newText, c.s, dest.data());
    EXPECT_STREQ(dest.data(), c.result);
  }
  EXPECT_EQ(RemoveLineBreaks("a\r\nb\nc\r"), "abc");
  EXPECT_EQ(UndoubleQuotes("a\"\"b"), "a\"b");
  // Three quotes in a row come out as one, not two.
  EXPECT_EQ(UndoubleQuotes("a\"\"\"b"), "a\"b");
  EXPECT_EQ(UndoubleQuotes("it''s \"x\""), "it's \"x\"");
}

TEST(TextHelpersTest, ByteBuffers) {
  const std::uint8_t a[] = {1, 2, 3, 4}, b[] = {1, 2, 9, 4};
  EXPECT_EQ(CountEqualPrefix(a, b, 4), 2);
  EXPECT_EQ(CountEqualPrefix(a, a, 3), 3);
  const std::uint8_t tail[] = {5, 0, 0, 0};
  // The pointer names the last byte and counting runs backwards, with the second argument as the
  // limit: three zeros are found within 4 bytes, two within 2.
  EXPECT_EQ(CountTrailingZeroBytes(tail + 3, 4), 3);
  EXPECT_EQ(CountTrailingZeroBytes(tail + 3, 2), 2);
  std::uint8_t z[] = {1, 2, 3};
  ZeroBytes(z, 2);
  EXPECT_EQ(z[0] + z[1], 0);
  EXPECT_EQ(z[2], 3);
}

// A dot in a directory name does not start an extension, and the last dot of the file name does.
// Surrounding blanks are trimmed, an extension that differs just in case is kept as written, and
// an empty name counts as having a path part.
TEST(FileNamesTest, BothSeparators) {
  EXPECT_EQ(StripExtension("c:\\dir.x\\name"), "c:\\dir.x\\name");
  EXPECT_EQ(StripExtension("c:\\dir\\name.dat"), "c:\\dir\\name");
  EXPECT_EQ(StripExtension("/dir.x/name"), "/dir.x/name");
  EXPECT_EQ(StripExtension("dir/name.tar.gz"), "dir/name.tar");
  EXPECT_EQ(ForceExtension(" kordal ", ".DAT"), "kordal.DAT");
  EXPECT_EQ(ForceExtension("kordal.dat", ".DAT"), "kordal.dat");
  EXPECT_EQ(ForceExtension("dir.x/kordal.idx", ".DAT"), "dir.x/kordal.DAT");
  // The separator added here is a forward slash, a closing backslash is left alone, and empty text
  // stays empty.
  EXPECT_EQ(AddTrailingBackslash(" /tmp "), "/tmp/");
  EXPECT_EQ(AddTrailingBackslash("c:\\data\\"), "c:\\data\\");
  EXPECT_EQ(AddTrailingBackslash(""), "");
  EXPECT_TRUE(HasPathPart(""));
  EXPECT_TRUE(HasPathPart("c:x"));
  EXPECT_TRUE(HasPathPart("a\\b"));
  EXPECT_TRUE(HasPathPart("a/b"));
  EXPECT_FALSE(HasPathPart("kordal.dat"));
  EXPECT_EQ(BaseFileName("c:\\dezuri\\kordal01.dat"), "kordal01");
  EXPECT_EQ(BaseFileName("/work/dezuri/kordal01.dat"), "kordal01");
  EXPECT_EQ(BaseFileName("c:name"), "name");
}

TEST(CharClassesTest, IdentifiersAndDigits) {
  EXPECT_TRUE(IsIdentStart('_'));
  // The accepted high bytes run from 0x81 to 0xFE. The neighbours 0x80 and 0xFF are refused.
  EXPECT_TRUE(IsIdentStart('\x81'));
  EXPECT_TRUE(IsIdentStart('\xFE'));
  EXPECT_FALSE(IsIdentStart('\xFF'));
  EXPECT_FALSE(IsIdentStart('\x80'));
  EXPECT_FALSE(IsIdentStart('1'));
  EXPECT_TRUE(IsIdentChar('1'));
  EXPECT_FALSE(IsIdentChar('-'));
  EXPECT_TRUE(IsDigit('9'));
  EXPECT_FALSE(IsDigit('a'));
}

TEST(MinMaxTest, TiesAndLowBytes) {
  // Comparison uses the low byte but returns the whole argument: 256 has low byte 0 and loses to
  // 10, while 266 has low byte 10 and ties.
  EXPECT_EQ(MaxByte(256, 10), 10);
  EXPECT_EQ(MaxByte(10, 266), 266);  // low bytes tie: b
  EXPECT_EQ(MaxInteger(-1, 1), 1);
  EXPECT_EQ(MinLargeInt(INT64_MIN, 0), INT64_MIN);
  EXPECT_EQ(MaxWord(65535, 1), 65535);
  EXPECT_EQ(MinSmallInt(-5, 3), -5);
  // The two zeros compare equal, so the sign bit is what shows which argument was returned.
  EXPECT_TRUE(std::signbit(MaxFloat(-0.0, 0.0)));  // the first wins a tie
  EXPECT_FALSE(std::signbit(MinFloat(0.0, -0.0)));
  EXPECT_EQ(NegateInteger(5), -5);
  // The positive counterpart of INT32_MIN does not fit in 32 bits, so the value stays as it is.
  EXPECT_EQ(NegateInteger(INT32_MIN), INT32_MIN);
}

}  // namespace
}  // namespace vellum
