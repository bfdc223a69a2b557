#pragma once
// The filter texts of the browser's searches, in the engine's filter language: each
// word becomes a LIKE comparison of a lower-cased field with the word between "%"
// wildcards, the fields of one word joined by OR; the advanced search joins up to
// three words by OR or AND. Plain functions, so that the texts are tested without
// windows.
#include <array>
#include <string>

#include "support/collation.h"

namespace kordal {

// The fields a word is searched in: the title (name), the question (otazka) and the
// answer (odpoved).
struct TSearchFields {
  bool Name = true;
  bool Otazka = true;
  bool Odpoved = true;
};

// How the advanced search joins a word to the ones before it, from its pair of OR and
// AND switches: AND when the AND switch is on, else OR when the OR switch is, else no
// operator at all (which the filter language then rejects).
enum class TWordJoin { None, Or, And };
TWordJoin WordJoin(bool orChecked, bool andChecked);

// The word as the filter's string holds it: lower-cased under the language the way
// LOWER(field) lower-cases the field, every double quote doubled.
std::string SearchPattern(const std::string& word, vellum::TLanguagePair language);

// The terms of one word over the chosen fields, in the order name, otazka, odpoved,
// joined by " OR "; empty with no field chosen. This is the simple search's filter.
std::string WordTerms(const std::string& word, const TSearchFields& fields, vellum::TLanguagePair language);

// The advanced search's filter over words 1 to 3: "((" when word 3 is joined, else
// "(", then the terms of word 1, the join before word 2 (only when word 2 is given),
// the terms of word 2, the join before word 3 (only when word 3 is given), the terms
// of word 3 and ")". An empty word gives no terms.
std::string AdvancedSearchFilter(const std::array<std::string, 3>& words, const TSearchFields& fields,
                                 TWordJoin second, TWordJoin third, vellum::TLanguagePair language);

}  // namespace kordal
