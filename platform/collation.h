#pragma once
// Locale string comparison over ICU, with the original platform's comparison flags:
// SORT_STRINGSORT alone compares fully (tertiary); with NORM_IGNORENONSPACE accents are
// ignored while case counts (primary strength with the case level); ignoring case too
// is primary alone; NORM_IGNORECASE alone ignores case but not accents (secondary).
// Punctuation and symbols always count. Texts are bytes in the language's code page.
#include <cstdint>

namespace platform {

inline constexpr std::uint32_t kNormIgnoreCase = 0x0001;
inline constexpr std::uint32_t kNormIgnoreNonSpace = 0x0002;
inline constexpr std::uint32_t kSortStringSort = 0x1000;

// -1, 0 or 1. A length of -1 takes the text up to its terminating zero; otherwise at
// most that many bytes, ending early at a zero byte. No heap allocation for texts of
// up to 512 bytes; longer ones reuse a per-thread buffer.
int CompareStringLocale(std::uint32_t lcid, std::uint32_t flags, const char* s1, int length1, const char* s2,
                        int length2);

// The order of the 256 one-byte texts under a locale and flags: two bytes compare as
// their ranks do (equal ranks: the one-character texts compare equal). Built once per
// locale and flags.
struct TCharRanks {
  std::uint16_t Rank[256];
};
const TCharRanks& CharRanks(std::uint32_t lcid, std::uint32_t flags);

}  // namespace platform
