#pragma once
// What the index file and its pages ask of a cursor: its current index, the key order
// of that index, and the change check before a page is read from disk. The table
// cursor implements it; TBytewiseIndexCursor stands in for it where keys are compared
// byte by byte (the internal index of record slots, tables without a language, tests).
#include <cstdint>
#include <cstring>

namespace vellum {

class TIndexCursor {
 public:
  virtual ~TIndexCursor() = default;

  // The index number the page operations work on (0..31).
  virtual std::uint8_t CurrentIndex() const = 0;
  // -1, 0 or 1: A before, equal to or after B in the current index, over n bytes.
  virtual std::int32_t CompareKeys(const std::uint8_t* a, const std::uint8_t* b, std::int32_t n) = 0;
  // True when another process changed the table; the page fetch then answers with a
  // start-over instead of reading.
  virtual bool CheckChanged() = 0;
  // The session checks for changes once per operation instead of at each cache miss.
  virtual bool StrictChangeDetection() const = 0;
};

// Bytewise key order, reversed over the whole key for a descending index.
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
    return descending_ && index_ != 31 ? -r : r;
  }
  bool CheckChanged() override { return false; }
  bool StrictChangeDetection() const override { return false; }

 private:
  std::uint8_t index_;
  bool descending_;
};

}  // namespace vellum
