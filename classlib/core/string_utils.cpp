/*
 * Trims, case-maps and compares byte strings by two separate routes. The plain route touches ASCII
 * letters alone and gives the same result on every machine. The Ansi route asks the platform for
 * the user's default language and takes its collation or its code page's case tables from there.
 * That language is fetched on first use and kept for the life of the process, so comparisons made
 * at different times agree with each other.
 */
#include "classlib/core/string_utils.h"

#include <cstdint>

#include "platform/case_map.h"
#include "platform/collation.h"
#include "platform/languages.h"

namespace classlib {
namespace {

// Without the unsigned cast, bytes from 128 up would be negative where char is signed, and
// accented letters would be trimmed as blanks.
bool IsSpace(char c) { return static_cast<unsigned char>(c) <= ' '; }
char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Read once: the language the user's names are compared in.
std::uint16_t UserLanguage() {
  static const std::uint16_t language = platform::UserDefaultLanguage();
  return language;
}

// Maps byte for byte, so the length never changes. The table needs an entry for each of the 256
// byte values, and the unsigned index keeps high bytes from reading before its start.
std::string MapCase(std::string_view s, const std::uint8_t* table) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(table[static_cast<std::uint8_t>(c)]);
  return out;
}

}  // namespace

std::string Trim(std::string_view s) {
  std::size_t begin = 0, end = s.size();
  while (begin < end && IsSpace(s[begin])) ++begin;
  while (end > begin && IsSpace(s[end - 1])) --end;
  return std::string(s.substr(begin, end - begin));
}

std::string TrimLeft(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size() && IsSpace(s[begin])) ++begin;
  return std::string(s.substr(begin));
}

std::string TrimRight(std::string_view s) {
  std::size_t end = s.size();
  while (end > 0 && IsSpace(s[end - 1])) --end;
  return std::string(s.substr(0, end));
}

std::string UpperCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = UpperAscii(c);
  return out;
}

std::string LowerCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = LowerAscii(c);
  return out;
}

// Orders by the first differing byte after upper-casing, then by length: "abc" against "ABD" gives
// -1 at the third byte, and "ab" against "ABC" gives -1 because the shorter text is a prefix.
int CompareText(std::string_view a, std::string_view b) {
  std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    // Compared as unsigned so that bytes above 127 sort after ASCII whatever the signedness of
    // char.
    unsigned char x = static_cast<unsigned char>(UpperAscii(a[i]));
    unsigned char y = static_cast<unsigned char>(UpperAscii(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Texts of different lengths can never match here, so the size test spares the byte loop.
bool SameText(std::string_view a, std::string_view b) { return a.size() == b.size() && CompareText(a, b) == 0; }

int AnsiCompareText(std::string_view a, std::string_view b) {
  // The texts may hold no terminator of their own: the lengths bound them.
  return platform::CompareStringLocale(platform::MakeLcid(UserLanguage(), 0), platform::kNormIgnoreCase, a.data(),
                                       static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()));
}

bool AnsiSameText(std::string_view a, std::string_view b) { return AnsiCompareText(a, b) == 0; }

int AnsiCompareStr(std::string_view a, std::string_view b) {
  return platform::CompareStringLocale(platform::MakeLcid(UserLanguage(), 0), 0, a.data(), static_cast<int>(a.size()),
                                       b.data(), static_cast<int>(b.size()));
}

std::string AnsiUpperCase(std::string_view s) {
  return MapCase(s, platform::CaseTables(platform::LanguageCodePage(UserLanguage())).Upper);
}

std::string AnsiLowerCase(std::string_view s) {
  return MapCase(s, platform::CaseTables(platform::LanguageCodePage(UserLanguage())).Lower);
}

}  // namespace classlib
