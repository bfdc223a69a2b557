// The sort of index keys with their record numbers: the index's order (bytewise, reversed
// for a descending index, or the locale's for a table with a language), equal keys by
// record number, in memory and through run files with intermediate merges, read again
// after a rewind, and no run file left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/key_sorter.h"
#include "engine_test_support.h"

namespace vellum {
namespace {

using testing::EngineTest;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kCzech = 1029;
constexpr std::uint8_t kTextSize = 12;

// One string field of 12 bytes, not unique (the row id follows).
TKeyLayout TextLayout(std::uint16_t language, bool descending) {
  TKeyLayout layout;
  layout.IndexNumber = 1;
  layout.FieldCount = 1;
  layout.Fields[0].DataType = kFieldTypeString;
  layout.Fields[0].StoredSize = kTextSize;
  layout.KeyLength = kTextSize + 1 + 4;
  layout.Descending = descending;
  layout.LanguageID = language;
  layout.Finish();
  return layout;
}

struct TEntry {
  Bytes Key;
  std::int32_t Record;
};

class KeySorterTest : public EngineTest {
 protected:
  // Keys of few distinct texts (many equal field values, so the row ids and record
  // numbers decide), with letters that the locale orders apart from their bytes.
  std::vector<TEntry> Entries(const TKeyLayout& layout, std::int32_t n, bool equalKeys) {
    static const char* letters[] = {"a", "A", "b", "c", "h", "ch", "\xE1", "\xE8", "\x9A", "z"};
    std::mt19937 rng(7);
    std::vector<std::int32_t> records(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) records[i] = 1 + i * 7;
    std::shuffle(records.begin(), records.end(), rng);
    std::vector<TEntry> entries;
    for (std::int32_t i = 0; i < n; ++i) {
      Bytes key(layout.KeyLength, 0);
      key[0] = 1;
      std::string text;
      for (std::size_t j = 0, length = 1 + rng() % 4; j < length; ++j) text += letters[rng() % 10];
      std::memcpy(key.data() + 1, text.data(), std::min<std::size_t>(text.size(), kTextSize - 1));
      // Equal keys (a unique index's) leave the order to the record numbers.
      const std::uint32_t rowId = equalKeys ? 0 : static_cast<std::uint32_t>(rng() % 50);
      for (int b = 0; b < 4; ++b) key[kTextSize + 1 + b] = static_cast<std::uint8_t>(rowId >> (24 - 8 * b));
      entries.push_back({key, records[i]});
    }
    return entries;
  }

  static std::vector<TEntry> Expected(const TKeyLayout& layout, std::vector<TEntry> entries) {
    std::sort(entries.begin(), entries.end(), [&](const TEntry& x, const TEntry& y) {
      const std::int32_t c = CompareIndexKeys(layout, x.Key.data(), y.Key.data(), layout.KeyLength);
      return c != 0 ? c < 0 : x.Record < y.Record;
    });
    return entries;
  }

  static std::vector<TEntry> ReadAll(TKeySorter& sorter, std::int32_t keyLength) {
    std::vector<TEntry> out;
    const std::uint8_t* key = nullptr;
    std::int32_t record = 0;
    sorter.Rewind();
    while (sorter.Next(key, record)) out.push_back({Bytes(key, key + keyLength), record});
    return out;
  }

  std::size_t FilesIn(const std::filesystem::path& folder) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++n;
    return n;
  }
};

TEST_F(KeySorterTest, EntriesComeInTheIndexOrderInMemoryAndThroughRuns) {
  struct TCase {
    const char* What;
    std::uint16_t Language;
    bool Descending;
    bool EqualKeys;
    std::int32_t RunEntries;  // 0: the default, one run in memory
    std::int32_t OpenRuns;
    bool InMemory;
  };
  const TCase cases[] = {
      {"bytewise in memory", 0, false, false, 0, 0, false},
      {"bytewise descending through runs", 0, true, false, 40, 200, false},
      {"locale through runs and intermediate merges", kCzech, false, false, 25, 3, false},
      {"locale descending, in-memory runs", kCzech, true, false, 30, 2, true},
      {"equal keys by record number through runs", kCzech, false, true, 20, 4, false},
  };
  const std::filesystem::path runs = dir_ / "runs";
  std::filesystem::create_directories(runs);
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.What);
    const TKeyLayout layout = TextLayout(k.Language, k.Descending);
    const std::vector<TEntry> entries = Entries(layout, 2000, k.EqualKeys);
    {
      TKeySorter sorter(layout, runs.string(), k.InMemory);
      const std::int32_t entrySize = layout.KeyLength + 4;
      if (k.RunEntries > 0) sorter.SetLimits(k.RunEntries * entrySize, k.OpenRuns);
      for (const TEntry& e : entries) sorter.Add(e.Key.data(), e.Record);
      sorter.Sort();
      EXPECT_EQ(sorter.Count(), 2000);
      const std::vector<TEntry> expected = Expected(layout, entries);
      std::vector<TEntry> got = ReadAll(sorter, layout.KeyLength);
      ASSERT_EQ(got.size(), expected.size());
      for (std::size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i].Key, expected[i].Key) << i;
        ASSERT_EQ(got[i].Record, expected[i].Record) << i;
      }
      // A second walk gives the same entries.
      got = ReadAll(sorter, layout.KeyLength);
      ASSERT_EQ(got.size(), expected.size());
      EXPECT_EQ(got.back().Record, expected.back().Record);
      if (k.RunEntries == 0) {
        EXPECT_EQ(sorter.RunFilesMade(), 0);
      } else {
        // Runs beyond the open-run limit were merged into one on the way.
        const std::int32_t runsOfEntries = (2000 + k.RunEntries - 1) / k.RunEntries;
        if (k.OpenRuns >= runsOfEntries) {
          EXPECT_EQ(sorter.RunFilesMade(), runsOfEntries);
        } else {
          EXPECT_GT(sorter.RunFilesMade(), runsOfEntries);
        }
        if (!k.InMemory) {
          EXPECT_GT(FilesIn(runs), 0u);
        }
      }
    }
    EXPECT_EQ(FilesIn(runs), 0u);
  }
}

TEST_F(KeySorterTest, NoEntriesReadsNothing) {
  const TKeyLayout layout = TextLayout(0, false);
  TKeySorter sorter(layout, dir_.Path().string(), false);
  sorter.Sort();
  const std::uint8_t* key = nullptr;
  std::int32_t record = 0;
  EXPECT_FALSE(sorter.Next(key, record));
}

}  // namespace
}  // namespace vellum
