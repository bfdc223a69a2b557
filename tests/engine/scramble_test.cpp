/*
 * Checks the XOR stream that ScrambleBuffer lays over a buffer, first against bytes worked out by
 * hand and then by its properties. Two seeds define the stream, one counting up and the other down
 * from the start of the run, so the same seeds on scrambled bytes restore the plain ones. The
 * later tests cover the 256-byte period, run lengths around 65536 and the engine-wide seeds, which
 * are shared state and are put back at the end.
 */
#include "engine/scramble.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

#include "engine/engine_settings.h"

namespace vellum {
namespace {

// The stream byte at position i is (low + i) xor (high - i), both mod 256.
TEST(ScrambleTest, DefaultDataSeedsGiveTheStreamWorkedOutByHand) {
  // Data seeds 0x6B, 0x2D: 0x6B^0x2D, 0x6C^0x2C, 0x6D^0x2B, 0x6E^0x2A, ...
  const std::vector<std::uint8_t> plain = {0x00, 0x00, 0x00, 0x00, 0x41, 0x42, 0x43, 0xFF};
  // Positions 4 to 7 continue the stream with 0x6F^0x29 = 0x46, 0x70^0x28 = 0x58, 0x71^0x27 = 0x56
  // and 0x72^0x26 = 0x54.
  const std::vector<std::uint8_t> expected = {0x46, 0x40, 0x46, 0x44, 0x46 ^ 0x41, 0x58 ^ 0x42, 0x56 ^ 0x43, 0x54 ^ 0xFF};
  std::vector<std::uint8_t> run = plain;
  ScrambleBuffer(run.data(), static_cast<std::uint32_t>(run.size()), DefaultEngineSettings().DataSeeds);
  EXPECT_EQ(run, expected);
}

TEST(ScrambleTest, DefaultHeaderTextSeedsGiveTheStreamWorkedOutByHand) {
  // Header-text seeds 0x39, 0xA4: 0x39^0xA4, 0x3A^0xA3, 0x3B^0xA2, 0x3C^0xA1.
  std::vector<std::uint8_t> run(4, 0);
  ScrambleBuffer(run.data(), 4, DefaultEngineSettings().HeaderTextSeeds);
  EXPECT_EQ(run, (std::vector<std::uint8_t>{0x9D, 0x99, 0x99, 0x9D}));
}

TEST(ScrambleTest, TwiceWithTheSameSeedsGivesThePlainBytesBack) {
  std::vector<std::uint8_t> plain(1000);
  std::iota(plain.begin(), plain.end(), 0);
  std::vector<std::uint8_t> run = plain;
  ScrambleBuffer(run.data(), 1000, 0x12, 0x34);
  // Without this, a ScrambleBuffer that did nothing would pass the round trip.
  EXPECT_NE(run, plain);
  UnscrambleBuffer(run.data(), 1000, 0x12, 0x34);
  EXPECT_EQ(run, plain);
}

TEST(ScrambleTest, TheStreamRepeatsEvery256Bytes) {
  std::vector<std::uint8_t> run(512, 0);
  ScrambleBuffer(run.data(), 512, 0x6B, 0x2D);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(run[i], run[i + 256]) << i;
}

TEST(ScrambleTest, LengthsWithZeroLow16BitsLeaveTheBufferPlain) {
  for (std::uint32_t length : {0u, 65536u, 131072u}) {
    // The extra byte gives length 0 a real buffer too and would show a write just past the run.
    std::vector<std::uint8_t> run(length + 1, 0x5A);
    ScrambleBuffer(run.data(), length, 0x6B, 0x2D);
    EXPECT_EQ(run, std::vector<std::uint8_t>(length + 1, 0x5A)) << length;
  }
}

TEST(ScrambleTest, A65537ByteRunIsScrambledOverAllItsBytes) {
  std::vector<std::uint8_t> run(65538, 0);
  ScrambleBuffer(run.data(), 65537, 0x6B, 0x2D);
  EXPECT_EQ(run[0], 0x46);
  EXPECT_EQ(run[65536], 0x46);  // 65536 is a multiple of 256: the stream is at its start
  EXPECT_EQ(run[65537], 0x00);  // beyond the run
}

TEST(ScrambleTest, EngineSettingsReplaceTheDefaultSeeds) {
  // A copy, restored below; a failed EXPECT goes on, so later tests still get these seeds.
  TEngineSettings saved = EngineSettings();
  EXPECT_EQ(saved.DataSeeds, DefaultEngineSettings().DataSeeds);
  TEngineSettings other;
  other.DataSeeds = {0x01, 0x02};
  other.HeaderTextSeeds = {0x03, 0x04};
  SetEngineSettings(other);
  EXPECT_EQ(EngineSettings().DataSeeds, (TScrambleSeeds{0x01, 0x02}));
  SetEngineSettings(saved);
  EXPECT_EQ(EngineSettings().HeaderTextSeeds, DefaultEngineSettings().HeaderTextSeeds);
}

}  // namespace
}  // namespace vellum
