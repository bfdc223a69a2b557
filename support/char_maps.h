#pragma once
// Character sort maps: the 256 byte values in the order a language sorts them, and the
// process-wide cache that builds each language's map once.
#include <cstdint>

#include "platform/critical_section.h"
#include "support/engine_heap.h"
#include "support/system_list.h"

namespace vellum {

// Entry k is the character that stands k-th when all 256 byte values are sorted under
// the language (the identity for language 0).
struct TCharSortMap {
  std::uint8_t Chars[256];
};

struct TLanguageCharMapEntry {
  std::uint16_t LanguageID;
  std::uint16_t SortID;
  TCharSortMap Map;
};

// The cache: entries on the engine heap, freed with the cache.
class TLanguageCharMapsList : public TEngineHeapObject {
 public:
  TLanguageCharMapsList();
  ~TLanguageCharMapsList();
  TLanguageCharMapsList(const TLanguageCharMapsList&) = delete;
  TLanguageCharMapsList& operator=(const TLanguageCharMapsList&) = delete;

  // A copy of the language's map, built and kept on first use.
  void GetCharMap(std::uint16_t languageId, std::uint16_t sortId, TCharSortMap& map);
  std::int32_t Count();

 private:
  platform::TCriticalSection lock_;
  TSystemList entries_;
};

// Sorts the byte values under the language: the engine's quicksort with the locale's
// full comparison of one-character texts (accents and case count), so characters that
// compare equal keep the order the quicksort leaves them in.
void BuildLanguageCharMap(std::uint16_t languageId, std::uint16_t sortId, TCharSortMap& map);

// The map from the support library's cache; outside the library's start and stop it is
// built afresh each time.
void GetLanguageCharMap(std::uint16_t languageId, std::uint16_t sortId, TCharSortMap& map);

}  // namespace vellum
