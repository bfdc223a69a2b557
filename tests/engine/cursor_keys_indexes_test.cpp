// Whole indexes through a cursor: adding one over the records (a unique one over
// duplicates keeps the first record of each key), deleting and renumbering, switching
// by number and by name, rebuilding "Sys Deleted" for a lost index file, and the key
// operations' answers for keys that are not there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cursor_test_support.h"
#include "engine/data_table.h"
#include "engine/file_integers.h"
#include "engine/record.h"
#include "index_test_support.h"

namespace vellum {
namespace {

using testing::CursorTest;
using testing::RaisedCode;
using testing::TRow;

// A failed assertion in a helper that returns a reference.
#define ASSERT_TRUE_OR_RETURN(condition, value) \
  do {                                          \
    if (!(condition)) {                         \
      ADD_FAILURE() << #condition;              \
      return value;                             \
    }                                           \
  } while (false)

class CursorKeysIndexesTest : public CursorTest {
 protected:
  // a = 1..n with b repeating over five names; every third record deleted again.
  TDataCursor& Filled(std::int32_t n, bool withIndexes = false) {
    CreateTable("T", 0, withIndexes);
    TDataCursor& c = OpenCursor("T", true);
    c.Table()->IndexFile().SetCacheCapacity(3);
    for (std::int32_t a = 1; a <= n; ++a) Insert(c, {a, Name(a)}, false);
    for (std::int32_t a = 3; a <= n; a += 3) {
      std::vector<std::uint8_t> image = Image(c, {a, ""});
      ASSERT_TRUE_OR_RETURN(c.FindKey(image.data(), false, 1, 0, false, nullptr), c);
      std::vector<std::uint8_t> current(c.GetRecordSize());
      static_cast<void>(c.GetCurrentRecord(current.data(), false));
      c.DeleteRecord(current.data(), false);
    }
    return c;
  }
  static std::string Name(std::int32_t a) {
    static const char* names[] = {"echo", "alpha", "delta", "bravo", "charlie"};
    return names[a % 5];
  }
  static std::vector<std::int32_t> Surviving(std::int32_t n) {
    std::vector<std::int32_t> v;
    for (std::int32_t a = 1; a <= n; ++a)
      if (a % 3 != 0) v.push_back(a);
    return v;
  }
  static TEngineIndexDesc IndexOn(const std::string& name, std::vector<std::uint16_t> fields, bool unique) {
    TEngineIndexDesc desc;
    desc.SetName(name);
    for (std::size_t i = 0; i < fields.size(); ++i) desc.FieldNumbers[i] = fields[i];
    desc.Unique = unique ? 1 : 0;
    return desc;
  }
  static testing::TTreeReport Tree(TDataCursor& c) {
    testing::TTreeChecker checker(c.Table()->IndexFile(), c);
    return checker.Check();
  }
};

struct TProgress {
  std::vector<std::pair<std::int32_t, std::int32_t>> Calls;
  static void Record(void* data, std::int32_t record, std::int32_t percent) {
    static_cast<TProgress*>(data)->Calls.push_back({record, percent});
  }
};

TEST_F(CursorKeysIndexesTest, AddIndexTakesEveryActiveRecordWhateverTheRange) {
  TDataCursor& c = Filled(300);
  // A range that shows no record must not keep the records out of the new index.
  std::vector<std::uint8_t> low = Image(c, {11, ""}), high = Image(c, {10, ""});
  c.SetRange(low.data(), 1, high.data(), 1, false);
  ASSERT_EQ(c.GetRecordCount(), 0);
  TProgress progress;
  c.SetIndexProgressCallback(&TProgress::Record, &progress);

  TEngineIndexDesc desc = IndexOn("ByB", {2, 1}, false);
  c.AddIndex(desc);
  EXPECT_EQ(desc.KeySize, 12 + 5 + 4);
  EXPECT_EQ(desc.FieldCount, 2);
  ASSERT_EQ(progress.Calls.size(), 300u);
  EXPECT_EQ(progress.Calls.front(), std::make_pair(1, 0));
  EXPECT_EQ(progress.Calls[149], std::make_pair(150, 50));
  EXPECT_EQ(progress.Calls.back(), std::make_pair(300, 100));
  EXPECT_EQ(c.IndexNumber(), 0);

  c.SwitchIndexByName("byb");
  EXPECT_EQ(c.IndexNumber(), 1);
  testing::TTreeReport report = Tree(c);
  ASSERT_EQ(report.Error, "");
  EXPECT_EQ(report.Entries.size(), Surviving(300).size());
  std::vector<std::int32_t> expected = Surviving(300);
  std::stable_sort(expected.begin(), expected.end(),
                   [](std::int32_t x, std::int32_t y) { return Name(x) < Name(y) || (Name(x) == Name(y) && x < y); });
  EXPECT_EQ(Scan(c), expected);
}

TEST_F(CursorKeysIndexesTest, AnIndexBuiltInKeyOrderHoldsTheEntriesOfOneBuiltRecordByRecord) {
  // The same rows into two tables: one gets its index before the rows, so that every
  // key goes in with its record; the other gets it over the rows already there.
  const std::int32_t n = 3000;
  CreateTable("R", 0, false);
  TDataCursor& byRecord = OpenCursor("R", true);
  byRecord.Table()->IndexFile().SetCacheCapacity(3);
  TEngineIndexDesc first = IndexOn("ByB", {2, 1}, false);
  byRecord.AddIndex(first);
  for (std::int32_t a = n; a >= 1; --a) Insert(byRecord, {(a * 7919) % 10007, Name(a) + std::to_string(a % 97)}, false);
  CreateTable("K", 0, false);
  TDataCursor& built = OpenCursor("K", true);
  built.Table()->IndexFile().SetCacheCapacity(3);
  for (std::int32_t a = n; a >= 1; --a) Insert(built, {(a * 7919) % 10007, Name(a) + std::to_string(a % 97)}, false);
  TEngineIndexDesc second = IndexOn("ByB", {2, 1}, false);
  built.AddIndex(second);

  byRecord.SwitchIndexByName("ByB");
  built.SwitchIndexByName("ByB");
  testing::TTreeReport expected = Tree(byRecord);
  testing::TTreeReport report = Tree(built);
  ASSERT_EQ(expected.Error, "");
  ASSERT_EQ(report.Error, "");
  ASSERT_EQ(report.Entries.size(), static_cast<std::size_t>(n));
  EXPECT_EQ(report.Entries, expected.Entries);
  EXPECT_GT(report.Depth, 1);
}

TEST_F(CursorKeysIndexesTest, AUniqueIndexOverDuplicatesKeepsTheFirstRecordOfEachKey) {
  TDataCursor& c = Filled(200);
  TEngineIndexDesc desc = IndexOn("UniqueB", {2}, true);
  c.AddIndex(desc);
  EXPECT_EQ(c.GetSecondaryIndexCount(), 1);
  // The lowest record number of each of the five names survives.
  const std::vector<std::int32_t> kept = {1, 2, 4, 5, 8};
  EXPECT_EQ(c.GetTableRecordCount(), 5);
  EXPECT_EQ(Scan(c), kept);
  for (std::uint8_t index : {std::uint8_t{0}, std::uint8_t{1}}) {
    c.SwitchIndex(index);
    testing::TTreeReport report = Tree(c);
    EXPECT_EQ(report.Error, "");
    EXPECT_EQ(report.Entries.size(), kept.size());
  }
  c.SwitchIndex(kSysDeletedIndex);
  EXPECT_EQ(Tree(c).Entries.size(), 200u);

  // Unique over values that are unique is taken as it is.
  TEngineIndexDesc unique = IndexOn("UniqueAB", {2, 1}, true);
  c.AddIndex(unique);
  EXPECT_EQ(c.GetSecondaryIndexCount(), 2);
  EXPECT_EQ(c.GetTableRecordCount(), 5);
}

TEST_F(CursorKeysIndexesTest, AddIndexChecks) {
  CreateTable("T", 0, false);
  {
    TDataCursor& shared = OpenCursor("T", false);
    TEngineIndexDesc desc = IndexOn("X", {2}, false);
    EXPECT_EQ(RaisedCode([&] { shared.AddIndex(desc); }), kErrExclusive);
    shared.Close(true);
  }
  {
    auto readOnly = std::make_unique<TDataCursor>(directory_);
    readOnly->SetTableName("T");
    readOnly->SetExclusive(true);
    readOnly->SetReadOnly(true);
    readOnly->Open();
    TEngineIndexDesc desc = IndexOn("X", {2}, false);
    EXPECT_EQ(RaisedCode([&] { readOnly->AddIndex(desc); }), kErrAccessDenied);
  }
  TDataCursor& c = OpenCursor("T", true);
  struct TCase {
    const char* What;
    TEngineIndexDesc Desc;
    std::int32_t Code;
  } cases[] = {
      {"no fields", IndexOn("X", {}, false), kErrKeySize},
      {"unknown field", IndexOn("X", {7}, false), kErrIndexField},
      {"bad name", IndexOn("9X", {2}, false), kErrIndexName},
      {"no name", IndexOn("", {2}, false), kErrIndexNameMissing},
  };
  for (TCase& k : cases) EXPECT_EQ(RaisedCode([&] { c.AddIndex(k.Desc); }), k.Code) << k.What;

  for (int i = 1; i <= 30; ++i) {
    TEngineIndexDesc desc = IndexOn("I" + std::to_string(i), {2}, false);
    c.AddIndex(desc);
  }
  TEngineIndexDesc again = IndexOn("i7", {1}, false);
  EXPECT_EQ(RaisedCode([&] { c.AddIndex(again); }), kErrIndexLimits);
  EXPECT_EQ(c.GetSecondaryIndexCount(), 30);
  // On a table without records the index is empty and the cursor stands on nothing.
  EXPECT_TRUE(c.IsBOF() && c.IsEOF());
}

TEST_F(CursorKeysIndexesTest, DeleteIndexRenumbersAndEndsOnThePrimaryIndex) {
  TDataCursor& c = Filled(150);
  for (const char* name : {"One", "Two", "Three"}) {
    TEngineIndexDesc desc = IndexOn(name, {2}, false);
    c.AddIndex(desc);
  }
  c.SwitchIndexByName("Three");
  c.Last();
  const std::int32_t pages = c.Table()->IndexFile().EndOfFile();

  EXPECT_EQ(RaisedCode([&] { c.DeleteIndex("Nine", true); }), kErrIndexName);
  c.DeleteIndex(" two ", true);
  EXPECT_EQ(c.GetSecondaryIndexCount(), 2);
  TEngineIndexDesc desc;
  c.GetIndexDesc(2, desc);
  EXPECT_EQ(desc.GetName(), "Three");
  EXPECT_EQ(c.IndexNumber(), 0);
  EXPECT_TRUE(c.IsBOF());
  EXPECT_EQ(Current(c).A, 1);
  c.SwitchIndexByName("Three");
  EXPECT_EQ(Tree(c).Error, "");
  EXPECT_EQ(Tree(c).Entries.size(), Surviving(150).size());

  // The next index in the freed slot reuses the deleted one's pages.
  TEngineIndexDesc four = IndexOn("Four", {2}, false);
  c.AddIndex(four);
  EXPECT_EQ(c.Table()->IndexFile().EndOfFile(), pages);

  // Without the primary index the table keeps its records in physical order.
  c.DeleteIndex("", true);
  EXPECT_TRUE(c.HasNoPrimaryIndex());
  EXPECT_TRUE(c.IsPhysicalOrder());
  EXPECT_EQ(Scan(c), Surviving(150));
}

TEST_F(CursorKeysIndexesTest, DeletingByNumberWithoutRemovingEmptiesTheIndex) {
  TDataCursor& c = Filled(100);
  TEngineIndexDesc desc = IndexOn("ByB", {2}, false);
  c.AddIndex(desc);
  c.DeleteIndexByNumber(1, false);
  TEngineIndexDesc kept;
  c.GetIndexDesc(1, kept);
  EXPECT_EQ(kept.GetName(), "ByB");
  EXPECT_EQ(kept.RootPage, 0);  // no way back to the freed pages
  EXPECT_EQ(c.GetSecondaryIndexCount(), 1);
}

// The key size of BY_B (b CHAR(10), stored in 11 bytes, not unique: 12 + 4 = 16) damaged on disk: the open
// refuses the table; one that reaches the header in memory is refused where an index is
// loaded into the cursor, before any key buffer sees it.
TEST_F(CursorKeysIndexesTest, AKeySizeBeyondTheKeyBuffersIsRefused) {
  CreateTable("T");
  {
    TDataCursor& c = OpenCursor("T", true);
    for (std::int32_t a = 1; a <= 10; ++a) Insert(c, {a, Name(a)}, false);
    cursors_.clear();
  }
  const std::string name = FileName("T.IDX");
  std::string sound = testing::ReadDiskFile(name);
  ASSERT_EQ(static_cast<std::uint8_t>(sound[134 + 31]), 16);
  std::string damaged = sound;
  damaged[134 + 31] = 0x0E;
  damaged[134 + 32] = 0x0F;  // 3854
  testing::WriteDiskFile(name, damaged);
  EXPECT_EQ(RaisedCode([&] { OpenCursor("T"); }), kErrHeaderCorrupt);
  cursors_.clear();
  testing::WriteDiskFile(name, sound);

  TDataCursor& c = OpenCursor("T");
  TEngineIndexDesc desc;
  c.Table()->IndexFile().GetIndexDesc(1, desc);
  desc.KeySize = 3854;
  c.Table()->IndexFile().SetIndexDesc(1, desc);
  EXPECT_EQ(RaisedCode([&] { c.SwitchIndex(1); }), kErrHeaderCorrupt);
  EXPECT_EQ(RaisedCode([&] { c.SwitchIndexByName("BY_B"); }), kErrHeaderCorrupt);
  c.SwitchIndex(2);
  EXPECT_EQ(c.IndexName(), "B_DESC");
}

TEST_F(CursorKeysIndexesTest, SwitchingIndexes) {
  CreateTable("T");
  TDataCursor& c = OpenCursor("T", true);
  for (std::int32_t a = 1; a <= 40; ++a) Insert(c, {a, Name(a)}, false);
  c.SwitchIndexByName("BY_B");
  std::vector<std::uint8_t> low = Image(c, {0, "b"}), high = Image(c, {0, "d"});
  c.SetRange(low.data(), 1, high.data(), 1, false);
  ASSERT_EQ(c.GetRecordCount(), 16);  // bravo, charlie
  c.SetRecordNumber(5);
  const TRow here = Current(c);
  // The same index in other case: nothing changes, the range stays.
  c.SwitchIndexByName("by_b");
  EXPECT_EQ(c.GetRecordCount(), 16);
  EXPECT_EQ(Current(c).A, here.A);
  // An unknown name: 10022, and the range is gone.
  EXPECT_EQ(RaisedCode([&] { c.SwitchIndexByName("BY_C"); }), kErrIndexName);
  EXPECT_FALSE(c.RangeActive());
  // By number: the current record is found again in the new order.
  c.SwitchIndex(2);
  EXPECT_EQ(c.IndexName(), "B_DESC");
  EXPECT_EQ(Current(c).A, here.A);
  c.SwitchIndex(kPhysicalOrder);
  EXPECT_TRUE(c.IsPhysicalOrder());
  EXPECT_EQ(Current(c).A, here.A);
  EXPECT_EQ(c.GetBookmarkSize(), 4);
  c.SwitchIndexByName("");
  EXPECT_EQ(c.IndexNumber(), 0);
  EXPECT_EQ(c.GetBookmarkSize(), 5);
  EXPECT_EQ(Current(c).A, here.A);
}

TEST_F(CursorKeysIndexesTest, ALostIndexFileIsRebuiltForTheRecordSlots) {
  {
    TDataCursor& c = Filled(120, true);
    c.Close(true);
  }
  cursors_.clear();
  std::filesystem::remove(FileName("T.IDX"));

  TDataCursor& c = OpenCursor("T", true);
  EXPECT_TRUE(c.HasNoPrimaryIndex());
  EXPECT_EQ(c.GetSecondaryIndexCount(), 0);
  EXPECT_TRUE(c.IsPhysicalOrder());
  EXPECT_EQ(c.GetTableRecordCount(), static_cast<std::int32_t>(Surviving(120).size()));
  EXPECT_EQ(Scan(c), Surviving(120));
  // One "Sys Deleted" entry per slot: the deleted ones (status 1) after the active.
  c.SetIndex(kSysDeletedIndex);
  testing::TTreeReport report = Tree(c);
  ASSERT_EQ(report.Error, "");
  ASSERT_EQ(report.Entries.size(), 120u);
  std::int32_t deleted = 0;
  for (const auto& [key, record] : report.Entries) deleted += key[0];
  EXPECT_EQ(deleted, 40);
  EXPECT_EQ(report.Entries.back().first[0], 1);
  EXPECT_EQ(std::filesystem::file_size(FileName("T.IDX")) % kIndexPageSize, 0u);
}

TEST_F(CursorKeysIndexesTest, KeyOperationsOnMissingKeys) {
  TDataCursor& c = Filled(30);
  std::uint8_t key[kMaxKeySize] = {};
  std::vector<std::uint8_t> present = Image(c, {4, ""}), absent = Image(c, {3, ""});
  c.BuildKey(present.data(), key);
  EXPECT_TRUE(c.KeyExists(key));
  EXPECT_TRUE(c.HasDuplicateKey(key));
  std::uint8_t missing[kMaxKeySize] = {};
  c.BuildKey(absent.data(), missing);
  EXPECT_FALSE(c.KeyExists(missing));
  EXPECT_EQ(RaisedCode([&] { c.DeleteKey(missing); }), kErrIndexCorrupt);
  EXPECT_EQ(RaisedCode([&] { c.ReplaceKey(missing, key, 99); }), kErrIndexCorrupt);
  EXPECT_EQ(Scan(c), Surviving(30));
  EXPECT_EQ(RaisedCode([&] { c.RaiseDuplicateKey(); }), kErrDuplicateKey);

  // A replaced key moves its record; putting it back restores the order.
  c.ReplaceKey(key, missing, 4);  // record 4 now sorts as a = 3
  EXPECT_TRUE(c.KeyExists(missing));
  EXPECT_FALSE(c.KeyExists(key));
  c.ReplaceKey(missing, key, 4);
  EXPECT_EQ(Tree(c).Error, "");
  EXPECT_EQ(Scan(c), Surviving(30));
}


TEST_F(CursorKeysIndexesTest, TheLongestKeyIsMaintainedAndWalked) {
  testing::TTableBuilder b;
  b.Field("A", kFieldTypeInteger);
  b.Field("S1", kFieldTypeString, 250);
  b.Field("S2", kFieldTypeString, 250);
  b.Field("S3", kFieldTypeString, 18);
  b.Primary({1});
  b.Secondary("Long", {2, 3, 4});
  TDataCursor creator(directory_);
  creator.SetTableName("L");
  creator.SetExclusive(true);
  creator.CreateTable(b.Definition());
  TDataCursor& c = OpenCursor("L", true);
  c.Table()->IndexFile().SetCacheCapacity(2);
  // Seven 528-byte keys fill a page: 60 records give a tree of several levels.
  for (std::int32_t a = 1; a <= 60; ++a) {
    std::vector<std::uint8_t> image(c.GetRecordSize(), 0);
    c.InitRecord(image.data());
    std::uint8_t v[kFieldValueSize + 1] = {};
    file_integers::PutI32(v, a);
    c.PutField(1, image.data(), false, v);
    for (std::uint16_t f = 2; f <= 4; ++f) {
      std::memset(v, 0, sizeof v);
      std::memset(v, 'a' + (61 - a) % 7, f == 4 ? 18 : 250);
      c.PutField(f, image.data(), false, v);
    }
    c.InsertRecord(image.data(), false);
  }
  c.SwitchIndexByName("Long");
  EXPECT_EQ(c.KeyLength(), kMaxKeySize);
  // The check holds the whole path of its walk in the cache.
  c.Table()->IndexFile().SetCacheCapacity(8);
  testing::TTreeReport report = Tree(c);
  ASSERT_EQ(report.Error, "");
  EXPECT_EQ(report.Entries.size(), 60u);
  EXPECT_GE(report.Depth, 3);
  std::vector<std::int32_t> expected(60);
  for (std::int32_t a = 1; a <= 60; ++a) expected[a - 1] = a;
  // Equal fields sort by row id, which follows the insertion.
  std::stable_sort(expected.begin(), expected.end(),
                   [](std::int32_t x, std::int32_t y) { return (61 - x) % 7 < (61 - y) % 7; });
  c.Table()->IndexFile().SetCacheCapacity(2);
  EXPECT_EQ(Scan(c), expected);
  c.SetRecordNumber(37);
  EXPECT_EQ(Current(c).A, expected[36]);
}

}  // namespace
}  // namespace vellum
