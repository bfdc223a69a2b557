// Filling an index bottom up from keys in key order: every page rule holds (order,
// separators, subtree counts, fill, types, sibling chains, compressed sizes), the tree
// holds the same entries as one built key by key, its pages come from the free-page
// chain first, and an abandoned build gives its pages back.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "engine/index_builder.h"
#include "index_test_support.h"

namespace vellum::testing {
namespace {

constexpr std::uint16_t kKeySize = 64;

// A key of several integer fields: the first rises with v (long shared leading bytes
// between neighbours), the second repeats, the rest is zero (trailing zeros); an index
// that is not unique ends in the row id.
Bytes CompositeKey(std::uint32_t v, bool unique) {
  Bytes key(kKeySize, 0);
  key[0] = 1;
  for (int b = 0; b < 4; ++b) key[1 + b] = static_cast<std::uint8_t>(v >> (24 - 8 * b));
  key[5] = 1;
  key[9] = static_cast<std::uint8_t>(v % 7);
  if (v % 3 == 0) {
    key[10] = 1;
    key[14] = static_cast<std::uint8_t>(v * 31);
  }
  // Some bytes that no compression saves.
  std::uint32_t h = v * 2246822519u;
  for (int b = 16; b < 36; ++b, h = h * 1103515245u + 12345u) key[b] = static_cast<std::uint8_t>(h >> 24) | 1;
  if (!unique) {
    const std::uint32_t rowId = (v * 2654435761u) ^ 0x80000000u;
    for (int b = 0; b < 4; ++b) key[kKeySize - 4 + b] = static_cast<std::uint8_t>(rowId >> (24 - 8 * b));
  }
  return key;
}

struct TBuildCase {
  std::uint8_t Compression;
  bool Unique;
};

class IndexBuilderTest : public IndexFileTest, public ::testing::WithParamInterface<TBuildCase> {
 protected:
  void SetUp() override {
    IndexFileTest::SetUp();
    const TBuildCase k = GetParam();
    // Index 1 is built key by key, index 2 bottom up, with the same settings.
    fields_.Fields[1] = {kFieldTypeInteger, 63};
    file_->AddSecondaryIndex(MakeDesc("BYKEY", kKeySize, k.Unique, k.Compression, {1}));
    file_->AddSecondaryIndex(MakeDesc("BULK", kKeySize, k.Unique, k.Compression, {1}));
    byRecord_.SetIndex(1, false);
    bulk_.SetIndex(2, false);
  }
  TTreeReport Check(TBytewiseIndexCursor& cursor) {
    // The check holds its whole path in the cache.
    file_->SetCacheCapacity(8);
    TTreeReport report = TTreeChecker(*file_, cursor).Check();
    file_->SetCacheCapacity(2);
    return report;
  }
  void BuildBoth(std::uint32_t n) {
    const bool unique = GetParam().Unique;
    std::vector<std::uint32_t> order(n);
    std::iota(order.begin(), order.end(), 1u);
    std::shuffle(order.begin(), order.end(), std::mt19937(n));
    for (const std::uint32_t v : order)
      IndexInsertKey(*file_, byRecord_, CompositeKey(v, unique).data(), static_cast<std::int32_t>(v));
    // The sorted order of the keys, as a sort would hand them over.
    std::vector<Bytes> keys;
    for (std::uint32_t v = 1; v <= n; ++v) keys.push_back(CompositeKey(v, unique));
    std::vector<std::int32_t> sorted(n);
    std::iota(sorted.begin(), sorted.end(), 0);
    std::sort(sorted.begin(), sorted.end(), [&](std::int32_t a, std::int32_t b) { return keys[a] < keys[b]; });
    const std::int32_t before = file_->EndOfFile();
    TIndexBuilder builder(*file_, bulk_);
    for (const std::int32_t i : sorted) builder.Add(keys[i].data(), i + 1);
    builder.Finish();
    pagesTaken_ = builder.PagesTaken();
    grown_ = (file_->EndOfFile() - before) / kIndexPageSize;
  }

  TBytewiseIndexCursor byRecord_;
  TBytewiseIndexCursor bulk_;
  std::int32_t pagesTaken_ = 0;
  std::int32_t grown_ = 0;
};

TEST_P(IndexBuilderTest, ABigTreeKeepsEveryPageRuleAndTheEntriesOfOneBuiltKeyByKey) {
  file_->SetCacheCapacity(2);
  BuildBoth(8000);
  const TTreeReport expected = Check(byRecord_);
  const TTreeReport report = Check(bulk_);
  ASSERT_EQ(expected.Error, "");
  ASSERT_EQ(report.Error, "");
  ASSERT_EQ(report.Entries.size(), 8000u);
  EXPECT_EQ(report.Entries, expected.Entries);
  EXPECT_GE(report.Depth, 3);
  // Full pages: never more than the tree built key by key, and every page taken is
  // in the tree.
  EXPECT_LE(report.TreePages.size(), expected.TreePages.size());
  EXPECT_EQ(static_cast<std::size_t>(pagesTaken_), report.TreePages.size());
  EXPECT_EQ(grown_, pagesTaken_);
  // What was written is what is read back: the pages are dropped and read again.
  file_->FlushPages();
  file_->DropPages();
  EXPECT_EQ(Check(bulk_).Entries, expected.Entries);
}

TEST_P(IndexBuilderTest, TheLastPagesOfEachLevelAreNeverUnderfull) {
  // Uncompressed, 58 keys fill a leaf and 55 entries an internal page: these counts
  // leave a last page of one entry on a level, or exactly fill it.
  file_->SetCacheCapacity(3);
  for (const std::uint32_t n : {1u, 2u, 58u, 59u, 60u, 116u, 117u, 3190u, 3191u}) {
    SCOPED_TRACE(n);
    TearDown();
    SetUp();
    file_->SetCacheCapacity(3);
    BuildBoth(n);
    const TTreeReport report = Check(bulk_);
    ASSERT_EQ(report.Error, "");
    ASSERT_EQ(report.Entries, Check(byRecord_).Entries);
  }
}

TEST_P(IndexBuilderTest, PagesComeFromTheFreeChainFirstAndAnAbandonedBuildGivesThemBack) {
  file_->SetCacheCapacity(2);
  BuildBoth(1500);
  const std::size_t treePages = Check(bulk_).TreePages.size();
  IndexFreePageTree(*file_, bulk_);
  file_->SetRootPage(2, 0);
  ASSERT_EQ(Check(bulk_).FreePages.size(), treePages);
  const std::int32_t end = file_->EndOfFile();
  {
    // A build of the same keys takes exactly the freed pages; one given up puts them
    // back on the chain.
    TIndexBuilder builder(*file_, bulk_);
    for (std::uint32_t v = 1; v <= 700; ++v)
      builder.Add(CompositeKey(v, GetParam().Unique).data(), static_cast<std::int32_t>(v));
    EXPECT_EQ(file_->EndOfFile(), end);
    builder.Abandon();
  }
  EXPECT_EQ(file_->RootPage(2), 0);
  TTreeReport freed = Check(bulk_);
  EXPECT_EQ(freed.Error, "");
  EXPECT_EQ(freed.FreePages.size(), treePages);
  EXPECT_EQ(file_->EndOfFile(), end);
}

TEST_P(IndexBuilderTest, ABuildNeedsAnEmptyIndex) {
  IndexInsertKey(*file_, bulk_, CompositeKey(1, GetParam().Unique).data(), 1);
  EXPECT_EQ(RaisedCode([&] { TIndexBuilder builder(*file_, bulk_); }), kErrIndexCorrupt);
}

INSTANTIATE_TEST_SUITE_P(Compressions, IndexBuilderTest,
                         ::testing::Values(TBuildCase{kCompressNone, true}, TBuildCase{kCompressNone, false},
                                           TBuildCase{kCompressDuplicates, true}, TBuildCase{kCompressTrailing, false},
                                           TBuildCase{kCompressTrailing, true}, TBuildCase{kCompressBoth, false},
                                           TBuildCase{kCompressBoth, true}),
                         [](const ::testing::TestParamInfo<TBuildCase>& info) {
                           return "Compression" + std::to_string(info.param.Compression) +
                                  (info.param.Unique ? "Unique" : "NotUnique");
                         });

}  // namespace
}  // namespace vellum::testing
