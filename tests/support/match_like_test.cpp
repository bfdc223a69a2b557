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
    {"aab", "%ab", true},  {"abab", "%b", true},   {"abx", "%b", false},  {"bbb", "%b%b", true},
    {"xyz", "%q%", false}, {"ab", "%_b", true},    {"ab", "%%b", true},   {"b", "%_b", false},
};

// The algorithm as it stands, without skipping ahead at a "%", for language 0.
bool ReferenceLike(const char* t, const char* p) {
  const char* savedT = nullptr;
  const char* savedP = nullptr;
  for (;;) {
    if (p[0] == '%' && p[1] == 0) return true;
    if (*t == 0 && *p == 0) return true;
    if (*t != 0 && *p != 0) {
      if (*p == '%') {
        savedT = t, savedP = p++;
        continue;
      }
      char c = *t++;
      if (*p == '_' || c == *p) {
        ++p;
        continue;
      }
    }
    if (!savedT) return false;
    t = savedT + 1, p = savedP, savedT = nullptr;
  }
}

TEST(MatchLikeTest, SkippingAheadAtAPercentChangesNoResult) {
  const char* texts[] = {"", "a", "ab", "aab", "abab", "abcabc", "baab", "aaaa", "abcab", "cabbac"};
  const char* alphabet = "ab%_c";
  // Every pattern of up to four characters over a, b, c, % and _.
  for (int length = 0; length <= 4; ++length) {
    int total = 1;
    for (int i = 0; i < length; ++i) total *= 5;
    for (int n = 0; n < total; ++n) {
      char pattern[5] = {};
      for (int i = 0, k = n; i < length; ++i, k /= 5) pattern[i] = alphabet[k % 5];
      for (const char* text : texts)
        ASSERT_EQ(MatchLike(0, 0, text, pattern), ReferenceLike(text, pattern)) << text << " " << pattern;
    }
  }
}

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
