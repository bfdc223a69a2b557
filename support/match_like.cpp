#include "support/match_like.h"

#include <cstring>

#include "platform/collation.h"
#include "support/language_settings.h"

namespace vellum {
namespace {

inline bool Same(const std::uint16_t* ranks, std::uint8_t a, std::uint8_t b) {
  return ranks ? ranks[a] == ranks[b] : a == b;
}

// The bytes that compare equal to one pattern byte under one rank table.
struct TEqualBytes {
  const std::uint16_t* Ranks = nullptr;
  std::uint8_t For = 0;
  char Set[256] = {};
};

thread_local TEqualBytes lastEqualBytes;

}  // namespace

bool MatchLike(std::uint16_t languageId, std::uint16_t sortId, const char* text, const char* pattern) {
  // Characters compare through their ranks under the language, the same order as the
  // language's one-character comparison; language 0 compares bytes.
  const std::uint16_t* ranks = nullptr;
  if (languageId != 0) {
    ranks = platform::CharRanks(MakeLocaleId(languageId, sortId),
                                platform::kSortStringSort | platform::kNormIgnoreNonSpace)
                .Rank;
  }
  const auto* t = reinterpret_cast<const std::uint8_t*>(text);
  const auto* p = reinterpret_cast<const std::uint8_t*>(pattern);
  const std::uint8_t* savedT = nullptr;
  const std::uint8_t* savedP = nullptr;
  TEqualBytes& equal = lastEqualBytes;
  for (;;) {
    if (p[0] == '%' && p[1] == 0) return true;
    if (*t == 0 && *p == 0) return true;
    // The end of the pattern is a mismatch: it is never compared with a character, so
    // a character that the locale ignores cannot carry the match past the pattern.
    if (*t != 0 && *p != 0) {
      if (*p == '%') {
        // Where the text cannot match the literal after the "%", the attempt would fail
        // at once and be retried one character further on: pass those places over.
        const std::uint8_t next = p[1];
        if (next != '%' && next != '_' && next != 0) {
          // The bytes that compare equal to it; the last set gathered is kept, as a
          // scan tries the same pattern on every record.
          if (next != equal.For || ranks != equal.Ranks) {
            equal.For = next;
            equal.Ranks = ranks;
            int n = 0;
            if (!ranks) {
              equal.Set[n++] = static_cast<char>(next);
            } else {
              for (int b = 1; b < 256; ++b)
                if (ranks[b] == ranks[next]) equal.Set[n++] = static_cast<char>(b);
            }
            equal.Set[n] = 0;
          }
          const char* set = equal.Set;
          const char* found = set[1] == 0 ? std::strchr(reinterpret_cast<const char*>(t), set[0])
                                          : std::strpbrk(reinterpret_cast<const char*>(t), set);
          if (!found) return false;  // the retries would run out the same way
          t = reinterpret_cast<const std::uint8_t*>(found);
        }
        savedT = t;
        savedP = p;
        ++p;
        continue;
      }
      std::uint8_t c = *t++;
      if (*p == '_' || Same(ranks, c, *p)) {
        ++p;
        continue;
      }
    }
    if (!savedT) return false;
    t = savedT + 1;  // the "%" absorbs one more character
    p = savedP;
    savedT = nullptr;
  }
}

}  // namespace vellum
