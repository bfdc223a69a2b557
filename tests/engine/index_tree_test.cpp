// B-tree changes through the key descents: splits, merges, sharing, the root's life,
// and random inserts and deletes checked against a reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "index_test_support.h"

namespace vellum::testing {
namespace {

// The number is stored high byte first, so byte order is number order: 255 ends its number bytes
// in 00 FF and 256 in 01 00. The key size must be at least 5; the bytes after the number stay
// zero.
Bytes NumberKey(std::uint32_t v, std::uint16_t k = 10) {
  Bytes key(k, 0);
  key[0] = 1;
  key[1] = static_cast<std::uint8_t>(v >> 24);
  key[2] = static_cast<std::uint8_t>(v >> 16);
  key[3] = static_cast<std::uint8_t>(v >> 8);
  key[4] = static_cast<std::uint8_t>(v);
  return key;
}

// UsePrimary or a direct SetIndex comes first in a test, as the helpers all work through the one
// cursor and whatever index it points to.
class IndexTreeTest : public IndexFileTest {
 protected:
  // The cursor gets the same direction as the descriptor, since the cursor is what compares keys.
  // keySize_ is set here so that Insert and Delete build keys of the index's length.
  void UsePrimary(std::uint16_t k, std::uint8_t compression, bool descending = false) {
    file_->SetPrimaryIndex(MakeDesc("", k, true, compression, {1}, descending));
    cursor_.SetIndex(0, descending);
    keySize_ = k;
  }
  // The number doubles as the record pointer, so a test can tell from a leaf entry's pointer which
  // key was inserted.
  void Insert(std::uint32_t v) {
    IndexInsertKey(*file_, cursor_, NumberKey(v, keySize_).data(), static_cast<std::int32_t>(v));
  }
  void Delete(std::uint32_t v) { IndexDeleteKey(*file_, cursor_, NumberKey(v, keySize_).data()); }
  // The page is released before it is returned, so the pointer is for reading at once. The tests
  // fetch a page again after inserts or deletes, which may have changed the root or moved entries.
  TPage* Page(std::int32_t offset) {
    TPage* page = nullptr;
    EXPECT_TRUE(file_->GetPage(cursor_, offset, page, false));
    file_->ReleasePage(page);
    return page;
  }
  TTreeReport Check() { return TTreeChecker(*file_, cursor_).Check(); }

  TBytewiseIndexCursor cursor_;
  std::uint16_t keySize_ = 10;
};

TEST_F(IndexTreeTest, FirstInsertMakesARootLeafAtTheFirstPage) {
  UsePrimary(10, kCompressNone);
  Insert(7);
  EXPECT_EQ(file_->RootPage(0), 4096);
  // Two pages of 4096 bytes: the one at offset 0, which is not part of the tree, and the root leaf
  // behind it.
  EXPECT_EQ(file_->EndOfFile(), 8192);
  TPage* root = Page(4096);
  EXPECT_EQ(root->PageType(), kPageRootLeaf);
  EXPECT_EQ(root->EntryCount(), 1);
  EXPECT_TRUE(IndexKeyExists(*file_, cursor_, NumberKey(7).data()));
  EXPECT_FALSE(IndexKeyExists(*file_, cursor_, NumberKey(8).data()));
}

TEST_F(IndexTreeTest, TheLeafSplitsAtThe256thKey) {
  UsePrimary(10, kCompressNone);
  // A leaf with keys of 10 bytes holds 255 entries, so the root is still a leaf after this loop
  // and the next insert has to split it.
  for (std::uint32_t v = 1; v <= 255; ++v) Insert(v);
  EXPECT_EQ(Page(file_->RootPage(0))->PageType(), kPageRootLeaf);
  Insert(256);
  TPage* root = Page(file_->RootPage(0));
  ASSERT_EQ(root->PageType(), kPageRoot);
  ASSERT_EQ(root->EntryCount(), 2);
  TPage* left = Page(root->PointerAt(1));
  TPage* right = Page(root->PointerAt(2));
  EXPECT_EQ(left->EntryCount(), 128);
  EXPECT_EQ(right->EntryCount(), 128);
  EXPECT_EQ(left->PageType(), kPageLeaf);
  EXPECT_EQ(right->PageType(), kPageLeaf);
  EXPECT_EQ(left->Next(), right->PageOffset);
  EXPECT_EQ(right->Prior(), left->PageOffset);
  EXPECT_EQ(root->CountAt(1), 128);
  EXPECT_EQ(root->CountAt(2), 128);
  // The left leaf keeps keys 1 to 128, so the separator for the right one is its lowest key, 129.
  EXPECT_EQ(Bytes(root->KeyAt(2), root->KeyAt(2) + 10), NumberKey(129));
  EXPECT_EQ(Check().Error, "");
}

TEST_F(IndexTreeTest, AnInternalPageSplitsAt205EntriesInto103And102) {
  UsePrimary(10, kCompressNone);
  TPage* page = nullptr;
  TPage* fresh = nullptr;
  // The page is filled by hand, which reaches the split size without the thousands of inserts a
  // real internal page of 205 children would take. Split is then called directly, with no tree
  // around it.
  file_->AllocatePage(cursor_, page);
  file_->AllocatePage(cursor_, fresh);
  page->SetPageType(kPageInternal);
  page->SetEntryCount(205);
  for (std::int32_t i = 1; i <= 205; ++i) {
    page->SetKeyAt(i, NumberKey(static_cast<std::uint32_t>(i)).data());
    // The pointers are made-up page offsets, from 4096 * 11 upwards; the test does not follow
    // them.
    page->SetPointerAt(i, 4096 * (10 + i));
    page->SetCountAt(i, 3);
  }
  page->Split(cursor_, fresh);
  EXPECT_EQ(page->EntryCount(), 103);
  EXPECT_EQ(fresh->EntryCount(), 102);
  EXPECT_EQ(fresh->PageType(), kPageInternal);
  EXPECT_EQ(Bytes(fresh->KeyAt(1), fresh->KeyAt(1) + 10), NumberKey(104));
  // The odd entry stays on the left: 103 remain and entries 104 to 205 move. Each stands for 3
  // keys, so the moved half counts 102 * 3 = 306.
  EXPECT_EQ(fresh->TotalCount(), 306);
  EXPECT_EQ(page->Next(), fresh->PageOffset);
  EXPECT_EQ(fresh->Prior(), page->PageOffset);
  // Both pages came from AllocatePage held, so they are released here, after the last look at
  // them.
  file_->ReleasePage(page);
  file_->ReleasePage(fresh);
}

TEST_F(IndexTreeTest, RemovingTheOnlyKeyFreesTheRootForTheNextInsert) {
  UsePrimary(10, kCompressBoth);
  Insert(1);
  Delete(1);
  EXPECT_EQ(file_->RootPage(0), 0);
  EXPECT_EQ(file_->FreePageHead(0), 4096);
  Insert(2);
  EXPECT_EQ(file_->RootPage(0), 4096);
  // The insert took page 4096 back from the chain. With no freed page left, FreePageHead gives the
  // end of the file, 8192, and the file has not grown.
  EXPECT_EQ(file_->FreePageHead(0), file_->EndOfFile());
  EXPECT_EQ(file_->EndOfFile(), 8192);
}

TEST_F(IndexTreeTest, DeletingAMissingKeyIsCorrupt) {
  UsePrimary(10, kCompressNone);
  // Covers two paths: first an index without a root, then a root leaf that holds another key.
  EXPECT_EQ(RaisedCode([&] { Delete(1); }), kErrIndexCorrupt);
  Insert(1);
  EXPECT_EQ(RaisedCode([&] { Delete(2); }), kErrIndexCorrupt);
}

TEST_F(IndexTreeTest, ACompressedLeafNeverMerges) {
  UsePrimary(10, kCompressDuplicates);
  for (std::uint32_t v = 1; v <= 1500; ++v) Insert(v);
  TPage* root = Page(file_->RootPage(0));
  ASSERT_EQ(root->PageType(), kPageRoot);
  // The count is copied now because the deletes below lower it in the root. Keys went in ascending
  // from 1, so the first leaf holds exactly 1 to firstCount.
  const std::int32_t firstCount = root->CountAt(1);
  ASSERT_GT(firstCount, 2);
  // Stops one short and leaves the key firstCount alone in its leaf. An uncompressed leaf would
  // have shared or merged long before that.
  for (std::uint32_t v = 1; v < static_cast<std::uint32_t>(firstCount); ++v) Delete(v);
  root = Page(file_->RootPage(0));
  TPage* first = Page(root->PointerAt(1));
  EXPECT_EQ(first->EntryCount(), 1);
  EXPECT_EQ(Check().Error, "");
  // Its last key removed, the leaf leaves the tree.
  Delete(static_cast<std::uint32_t>(firstCount));
  TTreeReport report = Check();
  EXPECT_EQ(report.Error, "");
  EXPECT_EQ(report.FreePages.size(), 1u);
  // With the first leaf gone, the lowest entry is the first key of what was the second leaf.
  EXPECT_EQ(report.Entries.front().second, firstCount + 1);
}

// Three uncompressed leaves of keys 2, 4, 6 ...; the middle one is filled up with odd
// keys so that its neighbours share with it instead of merging.
TEST_F(IndexTreeTest, AnUnderflowingFirstChildSharesRightAndOthersShareLeft) {
  UsePrimary(10, kCompressNone);
  // The 256th insert splits the root leaf into 128 and 128. Ascending keys then fill only the
  // right leaf, which reaches 256 at the 384th insert and splits again, giving three leaves of
  // 128.
  for (std::uint32_t v = 1; v <= 384; ++v) Insert(2 * v);
  TPage* root = Page(file_->RootPage(0));
  ASSERT_EQ(root->EntryCount(), 3);
  // The middle leaf holds 258 to 512, and the odd keys 259 to 401 fall inside it: 128 + 72 = 200.
  // Without them 126 + 128 = 254 entries would fit on one page, and the first underflow would
  // merge.
  for (std::uint32_t v = 129; v < 129 + 72; ++v) Insert(2 * v + 1);
  root = Page(file_->RootPage(0));
  ASSERT_EQ(root->CountAt(1), 128);
  ASSERT_EQ(root->CountAt(2), 200);
  ASSERT_EQ(root->CountAt(3), 128);

  // This delete leaves 127 entries, exactly the minimum, so nothing moves until the next one.
  Delete(2);
  Delete(4);  // 126 left, below 255 div 2: shares with the right neighbour
  root = Page(file_->RootPage(0));
  // 126 + 200 = 326 entries are too many for one page and are divided evenly, 163 each. The right
  // page gets a new lowest key, so its separator in the root has to change with it.
  EXPECT_EQ(root->CountAt(1), 163);
  EXPECT_EQ(root->CountAt(2), 163);
  EXPECT_EQ(Bytes(root->KeyAt(2), root->KeyAt(2) + 10),
            Bytes(Page(root->PointerAt(2))->KeyAt(1), Page(root->PointerAt(2))->KeyAt(1) + 10));
  EXPECT_EQ(Check().Error, "");

  Delete(768);
  Delete(766);  // the last child: shares with the left neighbour
  root = Page(file_->RootPage(0));
  // The middle now has 163 and the last leaf 126, together 289. The odd entry stays in the left
  // page: 145 and 144.
  EXPECT_EQ(root->CountAt(2), 145);
  EXPECT_EQ(root->CountAt(3), 144);
  EXPECT_EQ(Check().Error, "");

  // Emptying the middle until the pages merge back into a single root leaf.
  TTreeReport report = Check();
  // The loop runs over the report's copy of the entries, so the deletes do not disturb it. Keys go
  // in ascending order, and the root is fetched anew each time because a merge can replace it.
  for (const auto& entry : report.Entries) {
    if (Page(file_->RootPage(0))->IsLeaf()) break;
    IndexDeleteKey(*file_, cursor_, entry.first.data());
  }
  report = Check();
  EXPECT_EQ(report.Error, "");
  EXPECT_EQ(Page(file_->RootPage(0))->PageType(), kPageRootLeaf);
}

TEST_F(IndexTreeTest, TheSysDeletedIndexUsesItsOwnSlot) {
  // No descriptor is set up here: the new file already has this slot ready for use.
  cursor_.SetIndex(kSysDeletedIndex, false);
  for (std::uint32_t v = 1; v <= 600; ++v) {
    // The low bytes of the number stand high byte first, so the keys ascend with v: 600 ends in 02
    // 58.
    Bytes key{0, 0x80, 0, static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
    IndexInsertKey(*file_, cursor_, key.data(), static_cast<std::int32_t>(v));
  }
  EXPECT_NE(file_->RootPage(kSysDeletedIndex), 0);
  EXPECT_EQ(file_->RootPage(0), 0);
  TTreeReport report = Check();
  EXPECT_EQ(report.Error, "");
  EXPECT_EQ(report.Entries.size(), 600u);
  // Flushing must come before dropping, or changed pages would be lost. The check after it then
  // reads the tree back from the file.
  ASSERT_TRUE(file_->FlushPages());
  file_->DropPages();
  EXPECT_EQ(Check().Entries.size(), 600u);
}

TEST_F(IndexTreeTest, FreeingATreePutsEveryPageOnTheChain) {
  UsePrimary(40, kCompressNone);
  // 2003 is prime and does not divide 7919, so the 2000 keys are all different but arrive
  // scattered: 1910, 1817 and so on. Splits happen all over the tree and not only at its right
  // edge.
  for (std::uint32_t v = 1; v <= 2000; ++v) Insert(v * 7919 % 2003);
  TTreeReport before = Check();
  ASSERT_EQ(before.Error, "");
  IndexFreePageTree(*file_, cursor_);
  // Freeing the tree leaves the root to the caller. It is cleared before the check, which would
  // otherwise walk into pages that are on the free chain.
  file_->SetRootPage(0, 0);
  TTreeReport after = Check();
  EXPECT_EQ(after.Error, "");
  std::set<std::int32_t> freed(after.FreePages.begin(), after.FreePages.end());
  EXPECT_EQ(freed, before.TreePages);
  // Freed pages come back before the file grows: the same inserts need the same pages.
  const std::int32_t eof = file_->EndOfFile();
  for (std::uint32_t v = 1; v <= 2000; ++v) Insert(v * 7919 % 2003);
  // The order of the inserts is the same, so the tree needs as many pages as before and the chain
  // supplies them all.
  EXPECT_EQ(file_->EndOfFile(), eof);
}

// ---- random inserts and deletes against a reference ----

struct TRandomCase {
  // Becomes the last part of the test's name, so it is limited to letters and digits.
  const char* Name;
  std::uint16_t KeySize;
  // When false, the last four bytes of each key hold a row id, which keeps keys with equal text
  // apart.
  bool Unique;
  std::uint8_t Compression;
  bool Descending;
  std::int32_t Operations;
  // Pages the cache may hold for each index slot. Cases that leave it out run with the file's own
  // default.
  std::int32_t CacheCapacity = TIndexFile::kCacheCapacity;
};

class RandomTreeTest : public IndexTreeTest, public ::testing::WithParamInterface<TRandomCase> {};

// Keys of several lengths: text of 0 to k - 1 characters over a small alphabet (long
// shared prefixes and long zero tails), then for an index that is not unique a row id.
Bytes RandomKey(std::mt19937& random, const TRandomCase& c, std::uint32_t rowId) {
  const std::int32_t k = c.KeySize;
  const std::int32_t tail = c.Unique ? 0 : 4;
  Bytes key(static_cast<std::size_t>(k), 0);
  key[0] = 1;
  // The first byte and the row id are fixed, and the text gets the rest: 10 - 1 = 9 characters for
  // a unique key of 10, 45 - 1 - 4 = 40 for one of 45 with a row id.
  std::int32_t room = k - 1 - tail;
  std::int32_t len = static_cast<std::int32_t>(random() % (room + 1));
  // Full-length text is drawn on purpose, as long keys would seldom reach it by chance, and such
  // keys have no zero tail to compress.
  if (random() % 4 == 0) len = room;
  // Short keys need more letters to give enough different values; long ones get by with three,
  // which makes shared prefixes common.
  const std::uint32_t letters = k <= 10 ? 8 : 3;
  for (std::int32_t i = 0; i < len; ++i) key[1 + i] = static_cast<std::uint8_t>('a' + random() % letters);
  if (!c.Unique) {
    // The row id goes high byte first with the top bit set, so row id 1 becomes 80 00 00 01.
    key[k - 4] = static_cast<std::uint8_t>(0x80 | (rowId >> 24));
    key[k - 3] = static_cast<std::uint8_t>(rowId >> 16);
    key[k - 2] = static_cast<std::uint8_t>(rowId >> 8);
    key[k - 1] = static_cast<std::uint8_t>(rowId);
  }
  return key;
}

TEST_P(RandomTreeTest, MatchesTheReferenceAfterEveryBatch) {
  const TRandomCase& c = GetParam();
  // The index under test is secondary, in slot 1. The primary stays empty and owns no pages, which
  // the page count in verify depends on.
  file_->SetPrimaryIndex(MakeDesc("", 10, true, kCompressNone));
  file_->AddSecondaryIndex(MakeDesc("Random", c.KeySize, c.Unique, c.Compression, {1}, c.Descending));
  cursor_.SetIndex(1, c.Descending);
  file_->SetCacheCapacity(c.CacheCapacity);
  // The reference sorts with the cursor's own comparison, so it lists entries in the tree's order
  // for descending indexes too.
  auto less = [&](const Bytes& a, const Bytes& b) {
    return cursor_.CompareKeys(a.data(), b.data(), static_cast<std::int32_t>(a.size())) < 0;
  };
  std::multimap<Bytes, std::int32_t, decltype(less)> reference(less);
  std::vector<Bytes> present;
  // A fixed seed for each case makes a failure repeat with the same keys in the same order.
  std::mt19937 random(static_cast<std::uint32_t>(c.KeySize * 31 + c.Compression * 7 + c.Unique));
  std::uint32_t rowId = 0;
  const auto started = std::chrono::steady_clock::now();
  // 29600 operations give batches of 1233. A case needs at least 24 operations, or the batch would
  // be 0 and the remainder below would divide by it.
  const std::int32_t batch = c.Operations / 24;

  // A failed ASSERT leaves only this lambda, so the loop asks HasFatalFailure after each call and
  // stops there.
  auto verify = [&](std::int32_t step) {
    TTreeReport report = Check();
    ASSERT_EQ(report.Error, "") << "after " << step;
    ASSERT_EQ(report.Entries.size(), reference.size()) << "after " << step;
    auto it = reference.begin();
    for (const auto& entry : report.Entries) {
      ASSERT_EQ(entry.first, it->first) << "after " << step;
      ASSERT_EQ(entry.second, it->second) << "after " << step;
      ++it;
    }
    // Every page of the file belongs to this index's tree or to its free-page chain.
    std::set<std::int32_t> pages(report.TreePages);
    for (std::int32_t o : report.FreePages) ASSERT_TRUE(pages.insert(o).second) << "after " << step;
    // The page at offset 0 belongs to no index, hence the minus one. A page lost by a split, merge
    // or free would make the sum fall short.
    ASSERT_EQ(static_cast<std::int32_t>(pages.size()), file_->EndOfFile() / 4096 - 1) << "after " << step;
    for (std::int32_t i = 0; i < kIndexSlotCount; ++i) {
      ASSERT_LE(file_->CachedPageCount(i), c.CacheCapacity);
      ASSERT_EQ(file_->CacheLimit(i), c.CacheCapacity);
    }
  };

  for (std::int32_t step = 1; step <= c.Operations; ++step) {
    // Growing for the first half, shrinking for the second.
    const bool growing = step <= c.Operations / 2;
    // Eight in ten steps insert in the first half and two in ten in the second, so the tree passes
    // through many sizes in both directions. An empty index always inserts.
    const bool insert = present.empty() || random() % 10 < (growing ? 8u : 2u);
    if (insert) {
      Bytes key = RandomKey(random, c, ++rowId);
      // Only unique keys can repeat, since a row id is used once. The row id of a skipped key is
      // used up all the same.
      if (reference.count(key)) continue;
      std::int32_t record = static_cast<std::int32_t>(rowId);
      IndexInsertKey(*file_, cursor_, key.data(), record);
      reference.emplace(key, record);
      present.push_back(key);
    } else {
      std::size_t at = random() % present.size();
      // The key is copied first, because its place in the list is then overwritten by the last
      // one. That removes an entry without moving the rest.
      Bytes key = present[at];
      present[at] = present.back();
      present.pop_back();
      IndexDeleteKey(*file_, cursor_, key.data());
      reference.erase(reference.find(key));
    }
    if (step % batch == 0) {
      verify(step);
      if (::testing::Test::HasFatalFailure()) return;
      // Now and then everything goes to the file and comes back from it.
      if (step % (5 * batch) == 0) {
        // The order matters, as in the test above: write the changed pages first, then forget
        // them.
        file_->FlushPages();
        file_->DropPages();
      }
    }
  }
  // The rest is removed without inserts in between, down to the last key, to show that the tree
  // gives up its root.
  while (!present.empty()) {
    IndexDeleteKey(*file_, cursor_, present.back().data());
    reference.erase(reference.find(present.back()));
    present.pop_back();
  }
  // With no entries left, verify now demands that every page is on the free chain.
  verify(c.Operations + 1);
  EXPECT_EQ(file_->RootPage(1), 0);
  // The limit covers the checks as well as the operations.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(8));
}

// Compression 0 to 3 stands for none, duplicates, trailing and both, as the case names say. Longer
// keys fit fewer to a page and so build a deep tree with fewer operations.
INSTANTIATE_TEST_SUITE_P(
    Keys, RandomTreeTest,
    ::testing::Values(TRandomCase{"Unique10None", 10, true, 0, false, 29600},
                      TRandomCase{"Unique10Duplicates", 10, true, 1, false, 29600},
                      TRandomCase{"Unique10Trailing", 10, true, 2, false, 29600},
                      TRandomCase{"Unique10Both", 10, true, 3, false, 29600},
                      TRandomCase{"RowId45None", 45, false, 0, false, 9600},
                      TRandomCase{"RowId45Duplicates", 45, false, 1, false, 9600},
                      TRandomCase{"RowId45Trailing", 45, false, 2, false, 9600},
                      TRandomCase{"RowId45Both", 45, false, 3, false, 9600},
                      TRandomCase{"Descending45Both", 45, false, 3, true, 7200},
                      TRandomCase{"Longest528None", 528, false, 0, false, 2400},
                      TRandomCase{"Longest528Both", 528, false, 3, false, 2400},
                      TRandomCase{"Long300Duplicates", 300, true, 1, false, 3600},
                      // Caches of a few pages: every descent outgrows them.
                      TRandomCase{"SmallCache10Both", 10, true, 3, false, 12000, 3},
                      TRandomCase{"SmallCache45None", 45, false, 0, false, 6000, 2},
                      TRandomCase{"SmallCache528Trailing", 528, false, 2, false, 2400, 4}),
    [](const ::testing::TestParamInfo<TRandomCase>& info) { return std::string(info.param.Name); });

// ---- an insert right after the lookup of its key ----

class LookupThenInsertTest : public IndexTreeTest, public ::testing::WithParamInterface<TRandomCase> {};

// The insert that follows the lookup of its key (the duplicate test) takes the pages and
// positions the lookup found. The file it leaves is byte for byte the one that inserts
// alone leave, also when other lookups, found keys and deletes come in between and a
// small cache writes pages back in the middle of it all.
TEST_P(LookupThenInsertTest, LeavesTheFileOfPlainInserts) {
  const TRandomCase& c = GetParam();
  // A second file built by inserts and deletes without lookups. It is local, so it is destroyed
  // before TearDown stops the support library.
  TIndexFile plain(&table_, &fields_);
  plain.InMemory = true;
  plain.FileName = "PLAIN.IDX";
  plain.CreateNew();
  // Both files need the same descriptors and cache limit, since their bytes are compared at the
  // end.
  for (TIndexFile* f : {file_, &plain}) {
    f->SetPrimaryIndex(MakeDesc("", 10, true, kCompressNone));
    f->AddSecondaryIndex(MakeDesc("Random", c.KeySize, c.Unique, c.Compression, {1}, c.Descending));
    f->SetCacheCapacity(c.CacheCapacity);
  }
  cursor_.SetIndex(1, c.Descending);
  std::vector<Bytes> present;
  std::mt19937 random(static_cast<std::uint32_t>(c.KeySize * 17 + c.Compression));
  std::uint32_t rowId = 0;
  std::int32_t served = 0;
  for (std::int32_t step = 0; step < c.Operations; ++step) {
    // 0 to 6 inserts, with 0 adding a foreign lookup in between, and 7 to 9 deletes.
    const std::uint32_t dice = random() % 10;
    if (dice < 7 || present.empty()) {
      Bytes key = RandomKey(random, c, ++rowId);
      // The lookup runs on one file only. When it finds the key, nothing is inserted and its
      // result is left standing for the next step, which must not be misled by it.
      if (IndexKeyExists(*file_, cursor_, key.data())) continue;
      if (dice == 0 && !present.empty()) {
        // Another lookup in between: its path is not this key's.
        EXPECT_TRUE(IndexKeyExists(*file_, cursor_, present[random() % present.size()].data()));
      } else if (file_->LastLookup().Valid) {
        ++served;  // not in an empty index, which the lookup finds without a page
      }
      IndexInsertKey(*file_, cursor_, key.data(), static_cast<std::int32_t>(rowId));
      // The insert changes pages, so a remembered path must not outlive it and serve a later key.
      EXPECT_FALSE(file_->LastLookup().Valid);
      IndexInsertKey(plain, cursor_, key.data(), static_cast<std::int32_t>(rowId));
      present.push_back(key);
    } else {
      std::size_t at = random() % present.size();
      // Both files get the same deletes in the same order, or their pages and free chains would
      // drift apart.
      IndexDeleteKey(*file_, cursor_, present[at].data());
      IndexDeleteKey(plain, cursor_, present[at].data());
      present[at] = present.back();
      present.pop_back();
    }
  }
  // About six steps in ten should count. The bound keeps the test from passing without the
  // remembered path ever being there: 6000 operations need more than 2000.
  EXPECT_GT(served, c.Operations / 3);
  ASSERT_EQ(Check().Error, "");
  // The comparison reads the files and not the caches, so changed pages of both must be written
  // first.
  file_->FlushPages();
  plain.FlushPages();
  ASSERT_EQ(file_->EndOfFile(), plain.EndOfFile());
  ASSERT_EQ(file_->RootPage(1), plain.RootPage(1));
  const auto bytesOf = [](TIndexFile& f) {
    // The first page is left out of the comparison; from what it describes, the root and the file
    // size are compared above.
    Bytes bytes(static_cast<std::size_t>(f.EndOfFile() - kIndexPageSize));
    TFileAccessGuard access(f);
    f.Seek(kIndexPageSize, 0);
    bytes.resize(static_cast<std::size_t>(f.Read(bytes.data(), static_cast<std::int32_t>(bytes.size()), true)));
    return bytes;
  };
  EXPECT_TRUE(bytesOf(*file_) == bytesOf(plain));
}

// The small caches force pages out between a lookup and its insert, and the key sizes and
// compressions vary what a remembered position has to fit.
INSTANTIATE_TEST_SUITE_P(
    Keys, LookupThenInsertTest,
    ::testing::Values(TRandomCase{"Unique10None", 10, true, 0, false, 6000, 3},
                      TRandomCase{"Unique10Both", 10, true, 3, false, 6000, 15},
                      TRandomCase{"Descending45Both", 45, false, 3, true, 3000, 2},
                      TRandomCase{"Longest528Trailing", 528, false, 2, false, 1500, 4}),
    [](const ::testing::TestParamInfo<TRandomCase>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace vellum::testing
