/*
 * Compares texts and bytes and changes case by language. For language 0 the comparison is done
 * here on unsigned byte values, optionally after mapping to upper case; other languages go to the
 * platform's locale comparison. Case mapping depends only on the language's code page table, with
 * a faster path where the table's lower half is plain ASCII.
 */
#include "support/collation.h"

#include <cstring>

#include "platform/case_map.h"
#include "platform/collation.h"
#include "platform/languages.h"
#include "support/language_settings.h"

namespace vellum {
namespace {

const platform::TCaseTables& CaseTablesOf(std::uint16_t languageId) {
  // Language 0 maps case as United States English, whose code page is 1252.
  return platform::CaseTables(languageId == 0 ? 1252 : platform::LanguageCodePage(languageId));
}

int Sign(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

// Bytewise up to the first difference or a shared terminating zero; a limit of -1
// means no limit besides the terminators.
int CompareAnsiStandard(const std::uint8_t* s1, const std::uint8_t* s2, std::int64_t limit, const std::uint8_t* upper) {
  for (std::int64_t i = 0; limit < 0 || i < limit; ++i) {
    std::uint8_t b1 = upper ? upper[s1[i]] : s1[i];
    std::uint8_t b2 = upper ? upper[s2[i]] : s2[i];
    // A shorter text sorts before its extension: for "ab" and "abc" the third step compares 0 with
    // 'c' and gives -1.
    if (b1 != b2) return b1 > b2 ? 1 : -1;
    if (b1 == 0) return 0;  // both ended here
  }
  return 0;
}

// The ASCII halves of the usual tables, against which a table is checked for the
// word-at-a-time path.
struct TAsciiCase {
  std::uint8_t Upper[128], Lower[128];
  TAsciiCase() {
    for (int b = 0; b < 128; ++b) {
      Upper[b] = static_cast<std::uint8_t>(b >= 'a' && b <= 'z' ? b - 32 : b);
      Lower[b] = static_cast<std::uint8_t>(b >= 'A' && b <= 'Z' ? b + 32 : b);
    }
  }
};

void MapCase(const std::uint8_t* table, const char* source, char* dest, bool toUpper) {
  static const TAsciiCase ascii;
  std::size_t length = std::strlen(source);
  std::size_t i = 0;
  // The fast path calculates the mapping instead of looking it up, so it is valid only if the
  // table's first 128 entries are the plain ASCII ones. For any other table the loop at the end
  // maps the whole text.
  if (std::memcmp(table, toUpper ? ascii.Upper : ascii.Lower, 128) == 0) {
    // Eight ASCII bytes at a time: the bytes of the range to map get bit 5 flipped.
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL;
    const std::uint64_t first = kOnes * (toUpper ? 'a' : 'A'), last = kOnes * (toUpper ? 'z' : 'Z');
    for (; i + 8 <= length; i += 8) {
      std::uint64_t w;
      std::memcpy(&w, source + i, 8);
      // A byte of 128 or above would carry into its neighbour in the sums below, so such a group
      // is mapped through the table.
      if (w & kHigh) {
        for (std::size_t k = i; k < i + 8; ++k)
          dest[k] = static_cast<char>(table[static_cast<std::uint8_t>(source[k])]);
        continue;
      }
      // Each sum sets a byte's high bit when the byte reaches a bound. For upper case, 'a' (0x61)
      // plus 0x1F gives 0x80, and adding 5 sets the bit only from '{' (0x7B) on. Exactly one bit
      // is set for 'a' to 'z', so the exclusive or marks those bytes.
      std::uint64_t atLeastFirst = w + (kHigh - first);
      std::uint64_t aboveLast = w + (kOnes * 0x7F - last);
      std::uint64_t inRange = (atLeastFirst ^ aboveLast) & kHigh;
      // Shifting the mark 0x80 right by two gives 0x20, the case bit: 0x61 becomes 0x41.
      w ^= inRange >> 2;
      std::memcpy(dest + i, &w, 8);
    }
  }
  for (; i < length; ++i) dest[i] = static_cast<char>(table[static_cast<std::uint8_t>(source[i])]);
  // dest needs room for the length plus one byte. It may be the source itself, since the length is
  // taken first and each group is read before it is written.
  dest[length] = 0;
}

}  // namespace

int CompareStrings(std::uint16_t languageId, std::uint16_t sortId, const char* s1, const char* s2,
                   std::int32_t length, bool caseInsensitive) {
  if (languageId != 0) {
    // Accent differences are ignored here in either case mode, unlike in the sort maps.
    std::uint32_t flags = platform::kSortStringSort | platform::kNormIgnoreNonSpace;
    if (caseInsensitive) flags |= platform::kNormIgnoreCase;
    // A length of 0 means up to the terminators, not an empty comparison.
    int n = length == 0 ? -1 : length;
    return platform::CompareStringLocale(MakeLocaleId(languageId, sortId), flags, s1, n, s2, n);
  }
  const std::uint8_t* upper = caseInsensitive ? CaseTablesOf(0).Upper : nullptr;
  return CompareAnsiStandard(reinterpret_cast<const std::uint8_t*>(s1), reinterpret_cast<const std::uint8_t*>(s2),
                             length == 0 ? -1 : length, upper);
}

int CompareChars(std::uint16_t languageId, std::uint16_t sortId, char c1, char c2) {
  if (languageId == 0) return CompareBytes(&c1, &c2, 1, false);
  const platform::TCharRanks& ranks = platform::CharRanks(
      MakeLocaleId(languageId, sortId), platform::kSortStringSort | platform::kNormIgnoreNonSpace);
  // Characters whose ranks are equal compare as 0. Case still counts, because the flags do not
  // ignore it.
  return Sign(ranks.Rank[static_cast<std::uint8_t>(c1)] - ranks.Rank[static_cast<std::uint8_t>(c2)]);
}

int CompareBytes(const void* p1, const void* p2, std::uint16_t count, bool descending) {
  // A null first pointer counts as greater, and the descending flag does not turn this round.
  if (!p1) return 1;
  const auto* a = static_cast<const std::uint8_t*>(p1);
  const auto* b = static_cast<const std::uint8_t*>(p2);
  for (std::uint16_t i = 0; i < count; ++i) {
    if (a[i] != b[i]) {
      int result = a[i] > b[i] ? 1 : -1;
      return descending ? -result : result;
    }
  }
  return 0;
}

// The sort id has no effect on case mapping.
void UpperCaseLocale(std::uint16_t languageId, std::uint16_t, const char* source, char* dest) {
  MapCase(CaseTablesOf(languageId).Upper, source, dest, true);
}

void LowerCaseLocale(std::uint16_t languageId, std::uint16_t, const char* source, char* dest) {
  MapCase(CaseTablesOf(languageId).Lower, source, dest, false);
}

const std::uint8_t* UpperCaseTable(std::uint16_t languageId) { return CaseTablesOf(languageId).Upper; }
const std::uint8_t* LowerCaseTable(std::uint16_t languageId) { return CaseTablesOf(languageId).Lower; }

}  // namespace vellum
