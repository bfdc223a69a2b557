// The filter texts of the simple and the advanced search, built from words, fields and
// OR/AND switches, and the lower-casing of the word under the session's language.
#include "app/search_filter.h"

#include <gtest/gtest.h>

namespace kordal {
namespace {

constexpr vellum::TLanguagePair kCzech{1029, 0};

TEST(SearchFilterTest, TheSimpleSearchJoinsTheChosenFieldsTermsByOr) {
  const struct {
    TSearchFields fields;
    const char* text;
  } cases[] = {
      {{true, true, true},
       "LOWER(name) LIKE \"%windows%\" OR LOWER(otazka) LIKE \"%windows%\" OR LOWER(odpoved) LIKE \"%windows%\""},
      {{true, false, false}, "LOWER(name) LIKE \"%windows%\""},
      {{false, true, false}, "LOWER(otazka) LIKE \"%windows%\""},
      {{false, false, true}, "LOWER(odpoved) LIKE \"%windows%\""},
      {{false, true, true}, "LOWER(otazka) LIKE \"%windows%\" OR LOWER(odpoved) LIKE \"%windows%\""},
      {{true, false, true}, "LOWER(name) LIKE \"%windows%\" OR LOWER(odpoved) LIKE \"%windows%\""},
      {{false, false, false}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(WordTerms("Windows", c.fields, kCzech), c.text);
  }
}

TEST(SearchFilterTest, TheWordIsLowerCasedAsLowerDoesAndItsDoubleQuotesDoubled) {
  const struct {
    const char* word;
    const char* pattern;
  } cases[] = {
      {"WINDOWS", "windows"},
      // "ŘADIČ ŠUMÍ" in code page 1250: the Czech capitals too.
      {"\xD8" "AD\xC8 \x8AUM\xCD", "\xF8" "ad\xE8 \x9Aum\xED"},
      {"\"Dokument\"", "\"\"dokument\"\""},
      {"a\"\"b", "a\"\"\"\"b"},
      // The word's own wildcards stay wildcards.
      {"50%_X", "50%_x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(SearchPattern(c.word, kCzech), c.pattern);
  }
  EXPECT_EQ(WordTerms("Say \"Hi\"", {true, false, false}, kCzech), "LOWER(name) LIKE \"%say \"\"hi\"\"%\"");
}

TEST(SearchFilterTest, TheAdvancedSearchJoinsTheWordsGiven) {
  const std::string a = "LOWER(name) LIKE \"%a%\" OR LOWER(otazka) LIKE \"%a%\" OR LOWER(odpoved) LIKE \"%a%\"";
  const std::string b = "LOWER(name) LIKE \"%b%\" OR LOWER(otazka) LIKE \"%b%\" OR LOWER(odpoved) LIKE \"%b%\"";
  const std::string c = "LOWER(name) LIKE \"%c%\" OR LOWER(otazka) LIKE \"%c%\" OR LOWER(odpoved) LIKE \"%c%\"";
  using J = TWordJoin;
  const struct {
    std::array<std::string, 3> words;
    J second, third;
    std::string text;
  } cases[] = {
      {{"A", "", ""}, J::Or, J::Or, "(" + a + ")"},
      {{"A", "B", ""}, J::Or, J::Or, "(" + a + ") OR (" + b + ")"},
      {{"A", "B", ""}, J::And, J::Or, "(" + a + ") AND (" + b + ")"},
      {{"A", "B", "C"}, J::Or, J::And, "((" + a + ") OR (" + b + ")) AND (" + c + ")"},
      {{"A", "B", "C"}, J::And, J::Or, "((" + a + ") AND (" + b + ")) OR (" + c + ")"},
      // Word 3 kept when word 2 was emptied: it joins with its own operator alone.
      {{"A", "", "C"}, J::And, J::Or, "((" + a + ")) OR (" + c + ")"},
      // A pair with neither switch on joins with nothing (the filter language refuses it).
      {{"A", "B", ""}, J::None, J::Or, "(" + a + b + ")"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.text);
    EXPECT_EQ(AdvancedSearchFilter(test.words, {}, test.second, test.third, kCzech), test.text);
  }
  EXPECT_EQ(AdvancedSearchFilter({"A", "B", ""}, {false, true, false}, J::Or, J::Or, kCzech),
            "(LOWER(otazka) LIKE \"%a%\") OR (LOWER(otazka) LIKE \"%b%\")");
}

TEST(SearchFilterTest, AndWinsWhenBothSwitchesOfAPairAreOn) {
  EXPECT_EQ(WordJoin(true, false), TWordJoin::Or);
  EXPECT_EQ(WordJoin(false, true), TWordJoin::And);
  EXPECT_EQ(WordJoin(true, true), TWordJoin::And);
  EXPECT_EQ(WordJoin(false, false), TWordJoin::None);
}

}  // namespace
}  // namespace kordal
