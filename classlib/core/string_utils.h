#pragma once
// The runtime's string routines on code-page texts: trimming, plain (ASCII) case
// mapping and comparison, and case-insensitive comparison under the user's language.
#include <string>
#include <string_view>

namespace classlib {

// Without leading and/or trailing blanks and control characters (bytes up to 32).
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);

// Only A to Z and a to z change.
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
// Negative, 0 or positive, comparing the ASCII upper-cased bytes.
int CompareText(std::string_view a, std::string_view b);
bool SameText(std::string_view a, std::string_view b);

// Under the user's default language, decoded from its code page: accents count, case
// does not (names of fields, indexes, tables and components). -1, 0 or 1.
int AnsiCompareText(std::string_view a, std::string_view b);
bool AnsiSameText(std::string_view a, std::string_view b);
// The same comparison with regard to case. -1, 0 or 1.
int AnsiCompareStr(std::string_view a, std::string_view b);
// Case mapping in the code page of the user's default language.
std::string AnsiUpperCase(std::string_view s);
std::string AnsiLowerCase(std::string_view s);

}  // namespace classlib
