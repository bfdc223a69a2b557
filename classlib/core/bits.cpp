/*
 * Bit i is kept at position i % 64 of the 64-bit word i / 64, and SetSize, through which SetBits
 * grows the set, keeps the unused tail clear.
 */
#include "classlib/core/bits.h"

#include <bit>
#include <climits>

#include "classlib/core/errors.h"

namespace classlib {
namespace {

[[noreturn]] void RaiseBitsError() { throw EBitsError("Bits index out of range"); }

}  // namespace

void TBits::SetSize(int size) {
  if (size < 0 || size == INT_MAX) RaiseBitsError();
  words_.resize((static_cast<std::size_t>(size) + 63) / 64, 0);
  // Bits beyond the size stay clear, so that growing again gives clear bits.
  if (size % 64 != 0) words_.back() &= (std::uint64_t{1} << (size % 64)) - 1;
  size_ = size;
}

bool TBits::Bits(int index) const {
  if (index < 0) RaiseBitsError();
  if (index >= size_) return false;
  return (words_[static_cast<std::size_t>(index) / 64] >> (index % 64)) & 1;
}

void TBits::SetBits(int index, bool value) {
  // INT_MAX is refused because index + 1 would overflow.
  if (index < 0 || index == INT_MAX) RaiseBitsError();
  if (index >= size_) SetSize(index + 1);
  std::uint64_t mask = std::uint64_t{1} << (index % 64);
  std::uint64_t& word = words_[static_cast<std::size_t>(index) / 64];
  word = value ? (word | mask) : (word & ~mask);
}

int TBits::OpenBit() const {
  for (std::size_t w = 0; w < words_.size(); ++w) {
    if (words_[w] != ~std::uint64_t{0}) {
      int index = static_cast<int>(w * 64) + std::countr_one(words_[w]);
      // With 70 bits all set, the second word has six ones, so the index is 64 + 6 = 70, which is
      // Size.
      return index < size_ ? index : size_;
    }
  }
  return size_;
}

}  // namespace classlib
