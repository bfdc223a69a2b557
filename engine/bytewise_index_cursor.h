#pragma once
// A cursor stand-in that orders keys byte by byte, reversed over the whole key for a
// descending index (never for the internal index of record slots): the order of tables
// without a language. It reports no changes by other processes and knows no read-ahead.
#include <cstdint>
#include <cstring>

#include "engine/index_layout.h"
#include "engine/index_links.h"

namespace vellum {

class TBytewiseIndexCursor : public TIndexCursor {
 public:
  explicit TBytewiseIndexCursor(std::uint8_t index = 0, bool descending = false)
      : index_(index), descending_(descending) {}

  void SetIndex(std::uint8_t index, bool descending) {
    index_ = index;
    descending_ = descending;
  }

  std::uint8_t CurrentIndex() const override { return index_; }
  std::int32_t CompareKeys(const std::uint8_t* a, const std::uint8_t* b, std::int32_t n) override {
    int c = n > 0 ? std::memcmp(a, b, static_cast<std::size_t>(n)) : 0;
    std::int32_t r = c < 0 ? -1 : c > 0 ? 1 : 0;
    return descending_ && index_ != kSysDeletedIndex ? -r : r;
  }
  bool BytewiseKeys(bool& reversed) const override {
    reversed = descending_ && index_ != kSysDeletedIndex;
    return true;
  }
  bool CheckChanged() override { return false; }
  std::int32_t ReadAheadCount(std::int32_t count, std::int32_t) override { return count < 1 ? count : 1; }

 private:
  std::uint8_t index_;
  bool descending_;
};

}  // namespace vellum
