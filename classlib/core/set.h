/*
 * Holds a set of enumeration values as one 64-bit mask in which the value with ordinal n is bit n,
 * so that membership, union, difference and intersection are single bit operations.
 */
#pragma once
// A set of enumeration values (ordinals 0 to 63), the class library's "set of" type:
// component states, filter options, published set properties.
#include <cstdint>
#include <initializer_list>
#include <type_traits>

namespace classlib {

template <class E>
class TSet {
  static_assert(std::is_enum_v<E>, "a set holds values of an enumeration");

 public:
  constexpr TSet() = default;
  constexpr TSet(std::initializer_list<E> values) {
    for (E value : values) bits_ |= Bit(value);
  }
  // Takes the mask as it is, without checking that each bit has a named value; the property tables
  // rebuild sets this way from Bits.
  static constexpr TSet FromBits(std::uint64_t bits) {
    TSet set;
    set.bits_ = bits;
    return set;
  }

  constexpr std::uint64_t Bits() const { return bits_; }
  constexpr bool Contains(E value) const { return (bits_ & Bit(value)) != 0; }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr TSet& Include(E value) {
    bits_ |= Bit(value);
    return *this;
  }
  constexpr TSet& Exclude(E value) {
    bits_ &= ~Bit(value);
    return *this;
  }

  constexpr TSet operator+(TSet other) const { return FromBits(bits_ | other.bits_); }
  constexpr TSet operator-(TSet other) const { return FromBits(bits_ & ~other.bits_); }
  constexpr TSet operator*(TSet other) const { return FromBits(bits_ & other.bits_); }
  constexpr TSet& operator+=(TSet other) {
    bits_ |= other.bits_;
    return *this;
  }
  constexpr TSet& operator-=(TSet other) {
    bits_ &= ~other.bits_;
    return *this;
  }
  constexpr bool operator==(const TSet&) const = default;

 private:
  // Ordinals must lie in 0 to 63, since a longer shift is undefined. Ordinal 3 gives 8; the 64-bit
  // 1 lets ordinals above 31 work.
  static constexpr std::uint64_t Bit(E value) { return std::uint64_t{1} << static_cast<unsigned>(value); }
  std::uint64_t bits_ = 0;
};

}  // namespace classlib
