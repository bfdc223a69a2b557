#pragma once
// TLookupPath: the pages and positions of the last key lookup in an index file that
// found no such key. The insert of that key which follows it (the duplicate test of a
// unique index comes right before the insert) walks the same pages to the same entries,
// so it takes the positions from here instead of searching each page again. The path
// holds only while the file's page generation stands (every key operation and every
// drop of the caches raises it) and no descriptor or header changed (the index file
// forgets the path then), and the pages must still have the offsets and entry counts
// that the lookup saw.
#include <cstdint>
#include <cstring>

#include "engine/index_layout.h"

namespace vellum {

class TIndexCursor;

// The deepest tree a descent follows; a deeper one can only be a cycle in a damaged file.
inline constexpr std::int32_t kMaxTreeDepth = 64;

struct TLookupPath {
  // Takes the lookup that just ended on a leaf without finding the key.
  void Remember(const TIndexCursor* cursor, std::uint8_t index, std::uint32_t generation, const std::uint8_t* key,
                std::uint16_t keySize) {
    Cursor = cursor;
    Index = index;
    Generation = generation;
    KeySize = keySize;
    std::memcpy(Key, key, keySize);
    Valid = true;
  }
  // True when the path is that of this key (over the lookup's key size) in this
  // cursor's index, with nothing changed in the pages since.
  bool Serves(const TIndexCursor* cursor, std::uint8_t index, std::uint32_t generation, const std::uint8_t* key) const {
    return Valid && Cursor == cursor && Index == index && Generation == generation &&
           std::memcmp(Key, key, KeySize) == 0;
  }
  // The position on the page at depth, or -1 when it is not the page the lookup saw
  // (another offset, entry count or key size).
  std::int32_t PositionAt(std::int32_t depth, std::int32_t offset, std::int32_t entryCount, std::uint16_t keySize) const {
    if (depth >= Depth || keySize != KeySize || Offsets[depth] != offset || Counts[depth] != entryCount) return -1;
    return Positions[depth];
  }

  bool Valid = false;
  const TIndexCursor* Cursor = nullptr;
  std::uint8_t Index = 0;
  std::uint32_t Generation = 0;
  std::uint16_t KeySize = 0;
  std::int32_t Depth = 0;
  // Per page from the root: its offset, its entry count and the last entry not above
  // the key (0 when all are above).
  std::int32_t Offsets[kMaxTreeDepth] = {};
  std::int32_t Counts[kMaxTreeDepth] = {};
  std::int32_t Positions[kMaxTreeDepth] = {};
  std::uint8_t Key[kMaxKeySize] = {};
};

}  // namespace vellum
