#pragma once
// What the index file and its pages ask of the cursor and of the table beyond the links
// of every table file: the cursor's current index and its key order, and the table's
// field definitions for the checks of index keys.
#include <cstdint>

#include "engine/table_links.h"

namespace vellum {

class TIndexCursor : public TCursorLink {
 public:
  // The index number the page operations work on (0..31).
  virtual std::uint8_t CurrentIndex() const = 0;
  // -1, 0 or 1: A before, equal to or after B in the current index, over n bytes.
  virtual std::int32_t CompareKeys(const std::uint8_t* a, const std::uint8_t* b, std::int32_t n) = 0;
  // True when CompareKeys of the current index is the sign of memcmp, negated when
  // reversed: a page search may then compare the bytes itself.
  virtual bool BytewiseKeys(bool& reversed) const {
    reversed = false;
    return false;
  }
};

class TKeyFieldSource {
 public:
  virtual ~TKeyFieldSource() = default;
  // The table field with this number: false when there is none; else its data type and
  // its stored size in a record image.
  virtual bool FindKeyField(std::uint16_t number, std::uint8_t& dataType, std::uint8_t& storedSize) const = 0;
};

}  // namespace vellum
