/*
 * Checks that numbers are turned into byte keys whose plain byte comparison gives the order of the
 * numbers. One test compares chosen values with exact bytes; the other encodes edge values and
 * pseudo-random ones, sorts them by key and expects the order that sorting the values gives.
 */
#include "support/key_encoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace vellum {
namespace {

// The list may hold at most N values, and places it leaves out stay zero.
template <std::size_t N>
std::array<std::uint8_t, N> Bytes(std::initializer_list<int> values) {
  std::array<std::uint8_t, N> out{};
  std::size_t i = 0;
  for (int v : values) out[i++] = static_cast<std::uint8_t>(v);
  return out;
}

TEST(KeyEncodingTest, GoldenBytes) {
  std::array<std::uint8_t, 4> i4{};
  EncodeIntegerKey(-1, i4.data());
  // -1 is 0xFFFFFFFF as an unsigned number; flipping the sign bit gives 0x7FFFFFFF, just below the
  // key of 0, 0x80000000.
  EXPECT_EQ(i4, Bytes<4>({0x7F, 0xFF, 0xFF, 0xFF}));
  EncodeIntegerKey(0, i4.data());
  EXPECT_EQ(i4, Bytes<4>({0x80, 0, 0, 0}));
  EncodeIntegerKey(1, i4.data());
  EXPECT_EQ(i4, Bytes<4>({0x80, 0, 0, 1}));
  std::array<std::uint8_t, 8> f8{};
  EncodeFloatKey(0.0, f8.data());
  EXPECT_EQ(f8, Bytes<8>({0x80, 0, 0, 0, 0, 0, 0, 0}));
  EncodeFloatKey(-0.0, f8.data());
  // Both zeros compare equal as numbers, so they need one key, though their sign bits differ.
  EXPECT_EQ(f8, Bytes<8>({0x80, 0, 0, 0, 0, 0, 0, 0}));
  EncodeFloatKey(-1.0, f8.data());
  // A negative float has all its bits inverted: 0xBFF0 followed by zeros becomes 0x400F followed
  // by ones. A positive one only gets its sign bit set, so 0x3FF0 becomes 0xBFF0 below.
  EXPECT_EQ(f8, Bytes<8>({0x40, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  EncodeFloatKey(1.0, f8.data());
  EXPECT_EQ(f8, Bytes<8>({0xBF, 0xF0, 0, 0, 0, 0, 0, 0}));
  std::array<std::uint8_t, 2> w2{};
  EncodeWordKey(258, w2.data());
  EXPECT_EQ(w2, Bytes<2>({0x01, 0x02}));
  EncodeSmallIntKey(-32768, w2.data());
  EXPECT_EQ(w2, Bytes<2>({0x00, 0x00}));
  EncodeLargeIntKey(INT64_MAX, f8.data());
  EXPECT_EQ(f8, Bytes<8>({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  std::array<std::uint8_t, 3> bytes = {0x00, 0x0F, 0xFF};
  InvertKeyBytes(bytes.data(), 3);
  EXPECT_EQ(bytes, (std::array<std::uint8_t, 3>{0xFF, 0xF0, 0x00}));
}

// Values sorted by their keys come out in value order.
template <class T, std::size_t N, class Encode>
void ExpectKeysSortAsValues(std::vector<T> values, Encode encode) {
  std::vector<std::pair<std::array<std::uint8_t, N>, T>> keyed;
  for (T v : values) {
    std::array<std::uint8_t, N> key{};
    encode(v, key.data());
    keyed.push_back({key, v});
  }
  // Only the key bytes decide, first byte first, so a key stored in the wrong byte order shows up
  // as a misplaced value.
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    return std::memcmp(a.first.data(), b.first.data(), N) < 0;
  });
  std::sort(values.begin(), values.end());
  for (std::size_t i = 0; i < values.size(); ++i) ASSERT_EQ(keyed[i].second, values[i]) << i;
}

TEST(KeyEncodingTest, KeysSortAsTheirValues) {
  // The fixed seed gives the same values on each run.
  std::mt19937_64 random(42);
  std::vector<double> floats = {0.0, -1.0, 1.0, std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                                std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::denorm_min(),
                                std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  std::vector<std::int32_t> ints = {INT32_MIN, INT32_MAX, 0, -1, 1};
  std::vector<std::int64_t> larges = {INT64_MIN, INT64_MAX, 0, -1, 1};
  std::vector<std::int16_t> smalls = {-32768, 32767, 0, -1, 1};
  std::vector<std::uint16_t> words = {0, 65535, 255, 256};
  for (int i = 0; i < 2000; ++i) {
    std::uint64_t r = random();
    // The exponent runs from -100 to 99, so the values cover many magnitudes and both signs.
    floats.push_back(std::ldexp(static_cast<double>(static_cast<std::int64_t>(r)), static_cast<int>(r % 200) - 100));
    ints.push_back(static_cast<std::int32_t>(r));
    larges.push_back(static_cast<std::int64_t>(r));
    smalls.push_back(static_cast<std::int16_t>(r));
    words.push_back(static_cast<std::uint16_t>(r >> 7));
  }
  ExpectKeysSortAsValues<double, 8>(floats, EncodeFloatKey);
  ExpectKeysSortAsValues<std::int32_t, 4>(ints, EncodeIntegerKey);
  ExpectKeysSortAsValues<std::int64_t, 8>(larges, EncodeLargeIntKey);
  ExpectKeysSortAsValues<std::int16_t, 2>(smalls, EncodeSmallIntKey);
  ExpectKeysSortAsValues<std::uint16_t, 2>(words, EncodeWordKey);
}

}  // namespace
}  // namespace vellum
