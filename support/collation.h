#pragma once
// Comparison and case mapping of texts under a language and sort identifier. Language
// 0 ("ANSI Standard") compares bytes and maps case as United States English; any other
// language compares with its locale, ignoring accents. Texts are code-page bytes.
// None of these takes a lock or allocates, and none changes its inputs.
#include <cstdint>

namespace vellum {

struct TLanguagePair {
  std::uint16_t LanguageID = 0;
  std::uint16_t SortID = 0;
  bool operator==(const TLanguagePair&) const = default;
};

// -1, 0 or 1 as s1 sorts before, equal to or after s2 (both null-terminated). A Length
// of 0 compares the whole texts, otherwise at most Length bytes of each; either way no
// byte after a text's terminating zero is read. Under language 0 a text that is a
// prefix of the other sorts first; with caseInsensitive the bytes compare upper-cased.
int CompareStrings(std::uint16_t languageId, std::uint16_t sortId, const char* s1, const char* s2,
                   std::int32_t length, bool caseInsensitive);

// Two characters under the language, case counting, accents ignored: negative, 0 or
// positive. Language 0 compares the bytes.
int CompareChars(std::uint16_t languageId, std::uint16_t sortId, char c1, char c2);

// Count bytes as unsigned values: -1, 0 or 1, the sign inverted when descending. A
// nullptr p1 gives 1.
int CompareBytes(const void* p1, const void* p2, std::uint16_t count, bool descending);

// dest receives source (null-terminated) mapped to upper or lower case in the
// language's code page; dest may be source and must hold the source with its zero.
void UpperCaseLocale(std::uint16_t languageId, std::uint16_t sortId, const char* source, char* dest);
void LowerCaseLocale(std::uint16_t languageId, std::uint16_t sortId, const char* source, char* dest);

// The 256-byte case tables of a language (language 0: those of code page 1252).
const std::uint8_t* UpperCaseTable(std::uint16_t languageId);
const std::uint8_t* LowerCaseTable(std::uint16_t languageId);

}  // namespace vellum
