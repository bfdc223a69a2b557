/*
 * Checks the maps that list the 256 byte values in a language's sort order, and the cache that
 * keeps them. A map gives the character at each place; Position searches it for the reverse, the
 * place of a character. The cache exists only between StartSupportLibrary and StopSupportLibrary.
 */
#include "support/char_maps.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/support_library.h"

namespace vellum {
namespace {

// Returns 256 when the character is not in the map.
int Position(const TCharSortMap& map, std::uint8_t c) {
  return static_cast<int>(std::find(map.Chars, map.Chars + 256, c) - map.Chars);
}

TEST(CharMapsTest, LanguageZeroIsTheIdentity) {
  TCharSortMap map;
  GetLanguageCharMap(0, 0, map);
  for (int k = 0; k < 256; ++k) ASSERT_EQ(map.Chars[k], k);
}

TEST(CharMapsTest, CzechMapIsAPermutationInTheLanguagesOrder) {
  TCharSortMap map;
  BuildLanguageCharMap(1029, 0, map);
  bool seen[256] = {};
  for (int k = 0; k < 256; ++k) seen[map.Chars[k]] = true;
  // 256 entries with 256 distinct values leave no room for a duplicate or a gap.
  EXPECT_EQ(std::count(seen, seen + 256, true), 256);
  EXPECT_LT(Position(map, 'c'), Position(map, 0xE8));  // c before č
  EXPECT_LT(Position(map, 0xE8), Position(map, 'd'));
  EXPECT_LT(Position(map, 'a'), Position(map, 'A'));  // lower case first at the third level
  EXPECT_LT(Position(map, '9'), Position(map, 'a'));
  EXPECT_LT(Position(map, 'z'), Position(map, 0x9E));  // ž after z
}

TEST(CharMapsTest, TheCacheBuildsEachMapOnce) {
  StartSupportLibrary();
  TLanguageCharMapsList* cache = SupportServices().CharMaps;
  ASSERT_NE(cache, nullptr);
  TCharSortMap first, second, other;
  GetLanguageCharMap(1029, 0, first);
  EXPECT_EQ(cache->Count(), 1);
  GetLanguageCharMap(1029, 0, second);
  EXPECT_EQ(cache->Count(), 1);
  EXPECT_TRUE(std::equal(first.Chars, first.Chars + 256, second.Chars));
  // A second language adds its own entry and does not replace the first.
  GetLanguageCharMap(1033, 0, other);
  EXPECT_EQ(cache->Count(), 2);
  StopSupportLibrary();
  EXPECT_EQ(SupportServices().CharMaps, nullptr);
}

}  // namespace
}  // namespace vellum
