// Adding an index over the records already there: the keys are sorted and the tree is
// filled bottom up. Over thousands of records with a cache of three pages the tree keeps
// every page rule and holds entry for entry what a build record by record holds, for
// text keys with and without a language, for each leaf compression and for an encrypted
// table (whose pages reach the file scrambled); later inserts and deletes keep it sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "cursor_test_support.h"
#include "engine/data_table.h"
#include "index_test_support.h"

namespace vellum {
namespace {

using testing::CursorTest;
using testing::TRow;
using testing::TTableBuilder;

constexpr std::uint16_t kCzech = 1029;

struct TBuildCase {
  const char* Name;
  std::uint16_t Language;
  std::uint8_t Compression;
  bool Encrypted;
};

// Texts that share long beginnings and leave trailing zeros in a wide field.
const char* const kPrefixes[] = {"ot\xE1zka \xE8\xEDslo ", "odpov\xEC\xEF redakce k dotazu ",
                                 "Ch\xF8ipka a ", "chata u ", "Zpr\xE1va \x9Atvrt\xE1 ", "zprava-"};

class CursorIndexBuildTest : public CursorTest, public ::testing::WithParamInterface<TBuildCase> {
 protected:
  void CreateWide(const std::string& name) {
    TTableBuilder b;
    const std::uint16_t a = b.Field("A", kFieldTypeInteger);
    b.Field("B", kFieldTypeString, 120);
    b.Primary({a});
    b.Header().LanguageID = GetParam().Language;
    if (GetParam().Encrypted) {
      b.Header().Encrypted = true;
      b.Header().Password = "tajne";
      session_->AddPassword("tajne");
    }
    TDataCursor creator(directory_);
    creator.SetTableName(name);
    creator.SetExclusive(true);
    creator.CreateTable(b.Definition());
  }
  TDataCursor& OpenSmallCache(const std::string& name) {
    TDataCursor& c = OpenCursor(name, true);
    c.Table()->IndexFile().SetCacheCapacity(3);
    return c;
  }
  TEngineIndexDesc Desc() const {
    TEngineIndexDesc desc;
    desc.SetName("BY_B");
    desc.FieldNumbers[0] = 2;
    desc.Compression = GetParam().Compression;
    return desc;
  }
  static std::vector<TRow> Rows(std::int32_t n) {
    std::mt19937 rng(n);
    std::vector<TRow> rows;
    for (std::int32_t i = 1; i <= n; ++i) {
      std::string text = kPrefixes[rng() % 6];
      for (std::size_t j = 0, length = 40 + rng() % 60; j < length; ++j) text += static_cast<char>('a' + rng() % 26);
      text.resize(std::min<std::size_t>(text.size(), 110));
      rows.push_back({i, text});
    }
    std::shuffle(rows.begin(), rows.end(), rng);
    return rows;
  }
  // The same rows into a table, and every fifth record deleted again.
  static void Fill(TDataCursor& c, const std::vector<TRow>& rows) {
    for (const TRow& row : rows) Insert(c, row, false);
    for (std::size_t i = 4; i < rows.size(); i += 5) {
      std::vector<std::uint8_t> image = Image(c, rows[i]);
      ASSERT_TRUE(c.FindKey(image.data(), false, 1, 0, false, nullptr));
      std::vector<std::uint8_t> current(c.GetRecordSize());
      static_cast<void>(c.GetCurrentRecord(current.data(), false));
      c.DeleteRecord(current.data(), false);
    }
  }
  static testing::TTreeReport Tree(TDataCursor& c) {
    TIndexFile& file = c.Table()->IndexFile();
    file.SetCacheCapacity(8);
    testing::TTreeReport report = testing::TTreeChecker(file, c).Check();
    file.SetCacheCapacity(3);
    return report;
  }
  std::string IndexFileBytes(const std::string& table) const {
    std::ifstream in(dir_ / (table + ".IDX"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
};

TEST_P(CursorIndexBuildTest, TheTreeKeepsEveryPageRuleAndTheEntriesOfABuildRecordByRecord) {
  const std::vector<TRow> rows = Rows(3000);
  CreateWide("R");
  TDataCursor& byRecord = OpenSmallCache("R");
  TEngineIndexDesc first = Desc();
  byRecord.AddIndex(first);
  Fill(byRecord, rows);
  CreateWide("K");
  TDataCursor& built = OpenSmallCache("K");
  Fill(built, rows);
  TEngineIndexDesc second = Desc();
  built.AddIndex(second);

  byRecord.SwitchIndexByName("BY_B");
  built.SwitchIndexByName("BY_B");
  const testing::TTreeReport expected = Tree(byRecord);
  const testing::TTreeReport report = Tree(built);
  ASSERT_EQ(expected.Error, "");
  ASSERT_EQ(report.Error, "");
  ASSERT_EQ(report.Entries.size(), 2400u);
  EXPECT_EQ(report.Entries, expected.Entries);
  EXPECT_GE(report.Depth, 3);
  EXPECT_LE(report.TreePages.size(), expected.TreePages.size());

  // Inserts and deletes split and merge the full pages as any others.
  std::mt19937 rng(5);
  for (std::int32_t i = 0; i < 400; ++i) {
    const TRow& row = rows[rng() % rows.size()];
    std::vector<std::uint8_t> image = Image(built, row);
    built.SwitchIndex(0);
    if (built.FindKey(image.data(), false, 1, 0, false, nullptr)) {
      std::vector<std::uint8_t> current(built.GetRecordSize());
      static_cast<void>(built.GetCurrentRecord(current.data(), false));
      built.DeleteRecord(current.data(), false);
    } else {
      Insert(built, row, false);
    }
  }
  built.SwitchIndexByName("BY_B");
  const testing::TTreeReport changed = Tree(built);
  ASSERT_EQ(changed.Error, "");
  EXPECT_EQ(static_cast<std::int32_t>(changed.Entries.size()), built.GetTableRecordCount());

  // The pages reach the file packed, and scrambled for an encrypted table: a text of the
  // keys is in the file only when it is not encrypted.
  built.Close(false);
  const bool plain = IndexFileBytes("K").find("ot\xE1zka \xE8\xEDslo ") != std::string::npos;
  EXPECT_EQ(plain, !GetParam().Encrypted);
  TDataCursor& reopened = OpenCursor("K", true);
  reopened.SwitchIndexByName("BY_B");
  EXPECT_EQ(Tree(reopened).Entries, changed.Entries);
}

INSTANTIATE_TEST_SUITE_P(Keys, CursorIndexBuildTest,
                         ::testing::Values(TBuildCase{"Plain", 0, kCompressNone, false},
                                           TBuildCase{"CzechUncompressed", kCzech, kCompressNone, false},
                                           TBuildCase{"CzechDuplicates", kCzech, kCompressDuplicates, false},
                                           TBuildCase{"CzechTrailing", kCzech, kCompressTrailing, false},
                                           TBuildCase{"CzechBoth", kCzech, kCompressBoth, false},
                                           TBuildCase{"PlainBothEncrypted", 0, kCompressBoth, true},
                                           TBuildCase{"CzechEncrypted", kCzech, kCompressNone, true}),
                         [](const ::testing::TestParamInfo<TBuildCase>& info) { return info.param.Name; });

}  // namespace
}  // namespace vellum
