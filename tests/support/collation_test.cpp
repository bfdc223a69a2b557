#include "support/collation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace vellum {
namespace {

constexpr std::uint16_t kCzech = 1029;

// A text in a heap block of exactly its size, so that AddressSanitizer catches a read
// past its terminating zero.
std::unique_ptr<char[]> Exact(const char* text) {
  std::size_t n = std::strlen(text) + 1;
  auto block = std::make_unique<char[]>(n);
  std::memcpy(block.get(), text, n);
  return block;
}

std::vector<std::string> Sorted(std::uint16_t language, std::uint16_t sort, std::vector<std::string> words) {
  std::sort(words.begin(), words.end(), [&](const std::string& a, const std::string& b) {
    return CompareStrings(language, sort, a.c_str(), b.c_str(), 0, false) < 0;
  });
  return words;
}

TEST(CollationTest, CzechSortsByItsAlphabetAndLanguageZeroByBytes) {
  // cena, čas, dům, hrad, chata, ivan in code page 1250.
  const std::vector<std::string> czech = {"cena", "\xE8" "as", "d\xF9m", "hrad", "chata", "ivan"};
  std::vector<std::string> shuffled = {czech[4], czech[2], czech[5], czech[0], czech[3], czech[1]};
  EXPECT_EQ(Sorted(kCzech, 0, shuffled), czech);
  EXPECT_EQ(Sorted(0, 0, shuffled), (std::vector<std::string>{"cena", "chata", "d\xF9m", "hrad", "ivan", "\xE8" "as"}));
}

TEST(CollationTest, Comparisons) {
  struct Case {
    std::uint16_t language, sort;
    const char* s1;
    const char* s2;
    std::int32_t length;
    bool caseInsensitive;
    int result;
  } cases[] = {
      {0, 0, "abc", "abd", 0, false, -1},
      {0, 0, "ab", "abc", 0, false, -1},
      {0, 0, "abc", "ab", 0, false, 1},
      {0, 0, "ABC", "abc", 0, false, -1},
      {0, 0, "ABC", "abc", 0, true, 0},
      {0, 0, "\xE9", "\xC9", 0, true, 0},      // é and É under code page 1252
      {0, 0, "abcX", "abcY", 3, false, 0},
      {0, 0, "ab", "ab", 100, false, 0},       // never past the terminators
      {0, 0, "ab", "abc", 100, false, -1},
      {0, 0, "", "", 0, false, 0},
      {kCzech, 0, "m\xE1ma", "mama", 0, false, 0},   // accents ignored
      {kCzech, 0, "Mama", "mama", 0, false, 1},      // case counts
      {kCzech, 0, "Mama", "mama", 0, true, 0},
      {kCzech, 0, "\xE8" "as", "cas", 0, false, 1},  // č is a letter of its own
      {kCzech, 0, "hrad", "chata", 0, false, -1},    // ch follows h
      {kCzech, 0, "abcX", "abcY", 3, false, 0},
      {kCzech, 0, "ab", "ab", 100, false, 0},
      {kCzech, 0, "a-b", "ab", 0, false, -1},        // punctuation counts
      {0x0407, 1, "M\xFCller", "Mueller", 0, false, 0},   // phone book: ü is ue
      {0x0407, 0, "M\xFCller", "Mueller", 0, false, 1},   // standard: ü is u
      {0x040A, 0, "chico", "cuna", 0, false, 1},     // traditional Spanish: ch after c
      {0x0C0A, 0, "chico", "cuna", 0, false, -1},
      {1033, 0, "resume", "r\xE9sum\xE9", 0, false, 0},
  };
  for (const Case& c : cases) {
    auto s1 = Exact(c.s1), s2 = Exact(c.s2);
    EXPECT_EQ(CompareStrings(c.language, c.sort, s1.get(), s2.get(), c.length, c.caseInsensitive), c.result)
        << c.language << " '" << c.s1 << "' '" << c.s2 << "' " << c.length;
  }
}

TEST(CollationTest, ComparisonsLeaveTheirInputsAlone) {
  char upper[] = "ABC", lower[] = "abc";
  EXPECT_EQ(CompareStrings(0, 0, upper, lower, 0, true), 0);
  EXPECT_STREQ(upper, "ABC");
  EXPECT_STREQ(lower, "abc");
}

TEST(CollationTest, LongTextsDifferingInTheLastCharacter) {
  for (std::uint16_t language : {std::uint16_t(0), kCzech}) {
    std::string a(300, 'x'), b(300, 'x');
    b.back() = 'y';
    EXPECT_EQ(CompareStrings(language, 0, a.c_str(), b.c_str(), 0, false), -1) << language;
    std::string c(2000, 'x'), d(2000, 'x');  // beyond the stack buffers
    d.back() = 'y';
    EXPECT_EQ(CompareStrings(language, 0, d.c_str(), c.c_str(), 0, false), 1) << language;
  }
}

TEST(CollationTest, CompareCharsAndBytes) {
  EXPECT_EQ(CompareChars(kCzech, 0, 'a', '\xE1'), 0);  // a and á
  EXPECT_LT(CompareChars(kCzech, 0, 'c', '\xE8'), 0);  // c before č
  EXPECT_LT(CompareChars(kCzech, 0, '\xE8', 'd'), 0);
  EXPECT_NE(CompareChars(kCzech, 0, 'a', 'A'), 0);
  EXPECT_GT(CompareChars(0, 0, '\xE8', 'd'), 0);
  const std::uint8_t a[] = {1, 2, 3}, b[] = {1, 2, 4};
  EXPECT_EQ(CompareBytes(a, b, 3, false), -1);
  EXPECT_EQ(CompareBytes(a, b, 3, true), 1);
  EXPECT_EQ(CompareBytes(a, b, 2, false), 0);
  EXPECT_EQ(CompareBytes(nullptr, b, 3, false), 1);
  const std::uint8_t high[] = {0xFF}, low[] = {0x01};
  EXPECT_EQ(CompareBytes(high, low, 1, false), 1);  // unsigned
}

TEST(CaseMappingTest, BytesPerCodePage) {
  struct Case {
    std::uint16_t language;
    std::uint8_t byte, upper, lower;
  } cases[] = {
      // code page 1250 (Czech)
      {kCzech, 'a', 'A', 'a'},   {kCzech, 0xE8, 0xC8, 0xE8},  // č Č
      {kCzech, 0x9A, 0x8A, 0x9A}, {kCzech, 0x9E, 0x8E, 0x9E},  // š ž
      {kCzech, 0xF9, 0xD9, 0xF9}, {kCzech, 0xBC, 0xBC, 0xBE},  // ů, Ľ
      {kCzech, 0x9F, 0x8F, 0x9F},                              // ź
      {kCzech, 0xDF, 0xDF, 0xDF},                              // ß has no one-byte capital
      {kCzech, 0xFF, 0xFF, 0xFF},                              // the dot above is no letter
      // code page 1252 (English, and language 0)
      {1033, 0xE9, 0xC9, 0xE9},  {1033, 0xFF, 0x9F, 0xFF},    // é, ÿ Ÿ
      {1033, 0x9F, 0x9F, 0xFF},  {1033, 0xB5, 0xB5, 0xB5},    // µ: its capital is Greek
      {0, 0x9A, 0x8A, 0x9A},     {0, 0x9F, 0x9F, 0xFF},
      {0x0419, 0xE0, 0xC0, 0xE0},                              // Cyrillic а А under 1251
  };
  for (const Case& c : cases) {
    char text[2] = {static_cast<char>(c.byte), 0};
    char out[2];
    UpperCaseLocale(c.language, 0, text, out);
    EXPECT_EQ(static_cast<std::uint8_t>(out[0]), c.upper) << c.language << " " << int(c.byte);
    LowerCaseLocale(c.language, 0, text, out);
    EXPECT_EQ(static_cast<std::uint8_t>(out[0]), c.lower) << c.language << " " << int(c.byte);
  }
  char inPlace[] = "\xE8" "as d\xF9m";
  UpperCaseLocale(kCzech, 0, inPlace, inPlace);
  EXPECT_STREQ(inPlace, "\xC8" "AS D\xD9M");
}

}  // namespace
}  // namespace vellum
