#include "support/match_like.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "platform/collation.h"
#include "support/language_settings.h"

namespace vellum {
namespace {

struct LikeCase {
  const char* text;
  const char* pattern;
  bool match;
};

const LikeCase kCommonCases[] = {
    {"abc", "a%", true},   {"abc", "%c", true},    {"abc", "a_c", true},  {"abc", "%b%", true},
    {"abc", "%", true},    {"", "%", true},        {"", "%%", false},     {"", "_", false},
    {"abc", "ab", false},  {"abcbc", "%bc", true}, {"a", "a%%", false},   {"abc", "abc", true},
    {"abc", "abcd", false}, {"abc", "", false},    {"", "", true},        {"abc", "_%_", true},
    {"ab", "a_c", false},  {"xabcabd", "%ab_", true}, {"abc", "ABC", false},
};

TEST(MatchLikeTest, LanguageZero) {
  for (const LikeCase& c : kCommonCases) EXPECT_EQ(MatchLike(0, 0, c.text, c.pattern), c.match) << c.text << " " << c.pattern;
  EXPECT_FALSE(MatchLike(0, 0, "d\xF9m", "dum"));
}

TEST(MatchLikeTest, CzechComparesCharactersUnderTheLocale) {
  for (const LikeCase& c : kCommonCases)
    EXPECT_EQ(MatchLike(1029, 0, c.text, c.pattern), c.match) << c.text << " " << c.pattern;
  EXPECT_TRUE(MatchLike(1029, 0, "d\xF9m", "dum"));      // ů matches u
  EXPECT_TRUE(MatchLike(1029, 0, "dum", "d\xF9m"));
  EXPECT_FALSE(MatchLike(1029, 0, "\xE8" "as", "cas"));  // č does not match c
  EXPECT_FALSE(MatchLike(1029, 0, "Dum", "dum"));        // case counts
  EXPECT_TRUE(MatchLike(1029, 0, "hrad u d\xF9mu", "%d_mu"));
}

// Heap blocks of exactly the text's size: a read past the zero is caught.
std::unique_ptr<char[]> Exact(const char* text) {
  std::size_t n = std::strlen(text) + 1;
  auto block = std::make_unique<char[]>(n);
  std::memcpy(block.get(), text, n);
  return block;
}

TEST(MatchLikeTest, TheEndOfThePatternIsAMismatch) {
  // The soft hyphen (0xAD) weighs nothing under the locale, as the terminating zero does,
  // so comparing the pattern's end with it would call them equal and run on.
  const platform::TCharRanks& ranks =
      platform::CharRanks(MakeLocaleId(1029, 0), platform::kSortStringSort | platform::kNormIgnoreNonSpace);
  ASSERT_EQ(ranks.Rank[0xAD], ranks.Rank[0]);
  auto text = Exact("ab\xAD");
  auto pattern = Exact("ab");
  EXPECT_FALSE(MatchLike(1029, 0, text.get(), pattern.get()));
  auto controlText = Exact("ab\x01x");
  EXPECT_FALSE(MatchLike(1029, 0, controlText.get(), pattern.get()));
  auto tail = Exact("%b");
  EXPECT_FALSE(MatchLike(1029, 0, text.get(), tail.get()));
  EXPECT_TRUE(MatchLike(1029, 0, text.get(), Exact("ab_").get()));
}

}  // namespace
}  // namespace vellum
