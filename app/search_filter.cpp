/*
 * Turns typed words and switch states into filter text. WordTerms builds the comparisons for one
 * word, using SearchPattern for the text inside the quotes, and AdvancedSearchFilter combines up
 * to three such results with the joins that WordJoin chose. Nothing is kept between calls.
 */
#include "app/search_filter.h"

namespace kordal {

TWordJoin WordJoin(bool orChecked, bool andChecked) {
  if (andChecked) return TWordJoin::And;
  return orChecked ? TWordJoin::Or : TWordJoin::None;
}

std::string SearchPattern(const std::string& word, vellum::TLanguagePair language) {
  // The same case mapping as the filter's LOWER, so that a word typed with capitals
  // (Czech ones too) matches the lower-cased field.
  std::string lowered = word;
  // Lower-cases in place: source and destination are the same buffer, whose size stays that of the
  // word.
  vellum::LowerCaseLocale(language.LanguageID, language.SortID, lowered.c_str(), lowered.data());
  std::string pattern;
  pattern.reserve(lowered.size() + 2);
  for (char c : lowered) {
    pattern += c;
    if (c == '"') pattern += '"';
  }
  return pattern;
}

std::string WordTerms(const std::string& word, const TSearchFields& fields, vellum::TLanguagePair language) {
  const std::string quoted = "\"%" + SearchPattern(word, language) + "%\"";
  const struct {
    bool chosen;
    const char* field;
  } terms[] = {{fields.Name, "name"}, {fields.Otazka, "otazka"}, {fields.Odpoved, "odpoved"}};
  std::string text;
  for (const auto& term : terms) {
    if (!term.chosen) continue;
    if (!text.empty()) text += " OR ";
    text += std::string("LOWER(") + term.field + ") LIKE " + quoted;
  }
  return text;
}

namespace {

const char* JoinText(TWordJoin join, const char* orText, const char* andText) {
  switch (join) {
    case TWordJoin::Or:
      return orText;
    case TWordJoin::And:
      return andText;
    case TWordJoin::None:
      break;
  }
  return "";
}

}  // namespace

std::string AdvancedSearchFilter(const std::array<std::string, 3>& words, const TSearchFields& fields,
                                 TWordJoin second, TWordJoin third, vellum::TLanguagePair language) {
  std::string terms[3];
  for (int k = 0; k < 3; ++k)
    if (!words[k].empty()) terms[k] = WordTerms(words[k], fields, language);
  // WordTerms returns a bare OR chain, so each word needs its own parentheses, which the join
  // texts close and reopen. With terms A, B and C, OR then AND gives "((A) OR (B)) AND (C)";
  // without a third word it is "(A) OR (B)".
  const std::string before2 = words[1].empty() ? "" : JoinText(second, ") OR (", ") AND (");
  const std::string before3 = words[2].empty() ? "" : JoinText(third, ")) OR (", ")) AND (");
  return (before3.empty() ? "(" : "((") + terms[0] + before2 + terms[1] + before3 + terms[2] + ")";
}

}  // namespace kordal
