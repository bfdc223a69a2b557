/*
 * Works out the order in which a language sorts the 256 byte values and keeps the results for
 * reuse. GetLanguageCharMap asks the shared cache if there is one and otherwise builds directly.
 * The cache searches its entries under its lock and builds a missing map before releasing it, so
 * two threads never build the same one twice.
 */
#include "support/char_maps.h"

#include "platform/collation.h"
#include "support/language_settings.h"
#include "support/support_library.h"

namespace vellum {
namespace {

// The compare function has no context argument; the builder sets the locale here for
// the time of its sort (one build at a time per thread).
thread_local std::uint32_t sortLocale = 0;

// The length of 1 is passed explicitly, so the bytes need no terminator.
std::int32_t CompareCharMapEntries(void* item1, void* item2) {
  const char c1 = *static_cast<const char*>(item1);
  const char c2 = *static_cast<const char*>(item2);
  return platform::CompareStringLocale(sortLocale, platform::kSortStringSort, &c1, 1, &c2, 1);
}

}  // namespace

void BuildLanguageCharMap(std::uint16_t languageId, std::uint16_t sortId, TCharSortMap& map) {
  static const TCharSortMap identity = [] {
    TCharSortMap m{};
    for (int b = 0; b < 256; ++b) m.Chars[b] = static_cast<std::uint8_t>(b);
    return m;
  }();
  if (languageId == 0) {
    map = identity;
    return;
  }
  void* items[256];
  for (int b = 0; b < 256; ++b) items[b] = const_cast<std::uint8_t*>(&identity.Chars[b]);
  // Must be set before the sort, because the comparison reads its locale from here.
  sortLocale = MakeLocaleId(languageId, sortId);
  SortPointers(items, 0, 255, CompareCharMapEntries);
  // The sort moved only the pointers; the identity bytes they point to are unchanged. The result
  // maps a place to a character, not a character to its rank.
  for (int k = 0; k < 256; ++k) map.Chars[k] = *static_cast<std::uint8_t*>(items[k]);
}

TLanguageCharMapsList::TLanguageCharMapsList() { entries_.SetCapacity(255); }

TLanguageCharMapsList::~TLanguageCharMapsList() {
  for (std::int32_t i = 0; i < entries_.Count; ++i) {
    void* entry = entries_.Get(i);
    EngineFree(entry);
  }
  entries_.Clear();
}

void TLanguageCharMapsList::GetCharMap(std::uint16_t languageId, std::uint16_t sortId, TCharSortMap& map) {
  platform::TCriticalSectionGuard guard(lock_);
  for (std::int32_t i = 0; i < entries_.Count; ++i) {
    auto* entry = entries_.At<TLanguageCharMapEntry>(i);
    // Both ids must match: one language with two sort ids has two entries.
    if (entry->LanguageID == languageId && entry->SortID == sortId) {
      map = entry->Map;
      return;
    }
  }
  auto* entry = static_cast<TLanguageCharMapEntry*>(EngineAlloc(sizeof(TLanguageCharMapEntry)));
  entry->LanguageID = languageId;
  entry->SortID = sortId;
  BuildLanguageCharMap(languageId, sortId, entry->Map);
  entries_.Add(entry);
  // The caller gets a copy, so it needs no lock to use the map.
  map = entry->Map;
}

std::int32_t TLanguageCharMapsList::Count() {
  platform::TCriticalSectionGuard guard(lock_);
  return entries_.Count;
}

void GetLanguageCharMap(std::uint16_t languageId, std::uint16_t sortId, TCharSortMap& map) {
  if (TLanguageCharMapsList* cache = SupportServices().CharMaps) {
    cache->GetCharMap(languageId, sortId, map);
  } else {
    BuildLanguageCharMap(languageId, sortId, map);
  }
}

}  // namespace vellum
