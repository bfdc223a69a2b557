// Index pages: the stored forms of the four leaf compressions, worked out by hand, and
// the searches and counts of a single page.
#include "engine/page.h"

#include <gtest/gtest.h>

#include "index_test_support.h"
#include "support/records_bitmap.h"

namespace vellum::testing {
namespace {

// A CHAR(8) key: the not-null byte and 9 bytes of zero-terminated text.
Bytes Char8Key(const std::string& text) {
  // The zero fill supplies both the terminator and the padding, so text may have at most 8
  // characters. 'abd' becomes 1, 'a', 'b', 'd' and six zeros, and those zeros are what trailing
  // compression can drop.
  Bytes key(10, 0);
  key[0] = 1;
  std::memcpy(key.data() + 1, text.data(), text.size());
  return key;
}

// The row id goes behind the key with its most significant byte first, so a bytewise comparison
// orders equal texts by row id. Row id 3 is stored as 0x80, 0, 0, 3; one varying byte is enough
// for the three records used here.
Bytes WithRowId(Bytes key, std::uint8_t rowId) {
  key.insert(key.end(), {0x80, 0x00, 0x00, rowId});
  return key;
}

// One expected page. Compression 1 replaces the prefix shared with the entry before by a count, 2
// does the same for trailing zeros, and 3 does both. Entries holds the bytes behind the 13-byte
// header: under compression two count bytes, then what is left of the key, then the pointer in
// four little-endian bytes.
struct TGoldenLeaf {
  const char* Name;
  std::uint8_t Compression;
  bool Unique;
  std::uint16_t PackedSize;
  Bytes Entries;
};

class PageGoldenTest : public IndexFileTest, public ::testing::WithParamInterface<TGoldenLeaf> {};

// Keys 'abce', 'abd', 'abcd' inserted in that order as records 1, 2 and 3.
TEST_P(PageGoldenTest, LeafAfterThreeInserts) {
  const TGoldenLeaf& golden = GetParam();
  // 10 is the length of a Char8Key, 14 that of the same key with its 4-byte row id. The index
  // description and the keys inserted below must agree on it.
  const std::uint16_t k = golden.Unique ? 10 : 14;
  file_->SetPrimaryIndex(MakeDesc("", k, true, golden.Compression));
  // The non-unique case inserts through the second index only, so the primary index gets no
  // entries and the page under test is still expected at file offset 4096.
  if (!golden.Unique) file_->AddSecondaryIndex(MakeDesc("Second", k, false, golden.Compression));
  TBytewiseIndexCursor cursor(golden.Unique ? 0 : 1);
  const char* texts[] = {"abce", "abd", "abcd"};
  for (std::int32_t i = 0; i < 3; ++i) {
    Bytes key = Char8Key(texts[i]);
    if (!golden.Unique) key = WithRowId(key, static_cast<std::uint8_t>(i + 1));
    // Insertion order differs from key order on purpose: the page must end up as 'abcd', 'abce',
    // 'abd' with pointers 3, 1, 2.
    IndexInsertKey(*file_, cursor, key.data(), i + 1);
  }
  // The comparison below reads the file itself, so the cached page has to be written out first.
  ASSERT_TRUE(file_->FlushPages());

  // The header as stored: the type in byte 0, the entry count from byte 1, the packed size in
  // bytes 11 and 12 with the low byte first, and the entries from byte 13. Everything else,
  // including the space behind the last entry, must be zero.
  Bytes expected(4096, 0);
  expected[0] = kPageRootLeaf;
  expected[1] = 3;
  expected[11] = static_cast<std::uint8_t>(golden.PackedSize);
  expected[12] = static_cast<std::uint8_t>(golden.PackedSize >> 8);
  std::copy(golden.Entries.begin(), golden.Entries.end(), expected.begin() + 13);
  EXPECT_EQ(ReadFileBytes(4096, 4096), expected);

  // Read back from the file, the page packs to the same bytes.
  file_->DropPages();
  TPage* page = nullptr;
  ASSERT_TRUE(file_->GetPage(cursor, 4096, page, false));
  ASSERT_EQ(page->EntryCount(), 3);
  // Entry 2 is 'abce'. With duplicate compression only its 'e' and what follows are stored, so
  // these four bytes are right only if unpacking rebuilt them from entry 1.
  EXPECT_EQ(Bytes(page->KeyAt(2), page->KeyAt(2) + 4), (Bytes{1, 'a', 'b', 'c'}));
  EXPECT_EQ(page->PointerAt(1), 3);
  EXPECT_EQ(page->PointerAt(3), 2);
  Bytes repacked(4096);
  page->Pack(repacked.data());
  EXPECT_EQ(repacked, expected);
  file_->ReleasePage(page);
}

// The packed size is the sum of the entries without the header, and 0 on an uncompressed page. For
// "Both", 'abcd' takes 2 counts + 5 key bytes + 4 pointer bytes = 11, while 'abce' and 'abd' each
// keep one key byte and take 7, giving 25. The row id adds 4 bytes to each entry, giving 37.
INSTANTIATE_TEST_SUITE_P(
    Compressions, PageGoldenTest,
    ::testing::Values(
        TGoldenLeaf{"None", 0, true, 0,
                    {1, 'a', 'b', 'c', 'd', 0, 0, 0, 0, 0, 3, 0, 0, 0,  //
                     1, 'a', 'b', 'c', 'e', 0, 0, 0, 0, 0, 1, 0, 0, 0,  //
                     1, 'a', 'b', 'd', 0, 0, 0, 0, 0, 0, 2, 0, 0, 0}},
        TGoldenLeaf{"Duplicates", 1, true, 41,
                    {0, 0, 1, 'a', 'b', 'c', 'd', 0, 0, 0, 0, 0, 3, 0, 0, 0,  //
                     4, 0, 'e', 0, 0, 0, 0, 0, 1, 0, 0, 0,                    //
                     3, 0, 'd', 0, 0, 0, 0, 0, 0, 2, 0, 0, 0}},
        TGoldenLeaf{"Trailing", 2, true, 32,
                    {5, 0, 1, 'a', 'b', 'c', 'd', 3, 0, 0, 0,  //
                     5, 0, 1, 'a', 'b', 'c', 'e', 1, 0, 0, 0,  //
                     6, 0, 1, 'a', 'b', 'd', 2, 0, 0, 0}},
        TGoldenLeaf{"Both", 3, true, 25,
                    {0, 5, 1, 'a', 'b', 'c', 'd', 3, 0, 0, 0,  //
                     4, 5, 'e', 1, 0, 0, 0,                    //
                     3, 6, 'd', 2, 0, 0, 0}},
        // Not unique: the 4-byte row id ends the key and is always stored.
        TGoldenLeaf{"NoneRowId", 0, false, 0,
                    {1, 'a', 'b', 'c', 'd', 0, 0, 0, 0, 0, 0x80, 0, 0, 3, 3, 0, 0, 0,  //
                     1, 'a', 'b', 'c', 'e', 0, 0, 0, 0, 0, 0x80, 0, 0, 1, 1, 0, 0, 0,  //
                     1, 'a', 'b', 'd', 0, 0, 0, 0, 0, 0, 0x80, 0, 0, 2, 2, 0, 0, 0}},
        TGoldenLeaf{"DuplicatesRowId", 1, false, 53,
                    {0, 0, 1, 'a', 'b', 'c', 'd', 0, 0, 0, 0, 0, 0x80, 0, 0, 3, 3, 0, 0, 0,  //
                     4, 0, 'e', 0, 0, 0, 0, 0, 0x80, 0, 0, 1, 1, 0, 0, 0,                    //
                     3, 0, 'd', 0, 0, 0, 0, 0, 0, 0x80, 0, 0, 2, 2, 0, 0, 0}},
        TGoldenLeaf{"TrailingRowId", 2, false, 44,
                    {5, 0, 1, 'a', 'b', 'c', 'd', 0x80, 0, 0, 3, 3, 0, 0, 0,  //
                     5, 0, 1, 'a', 'b', 'c', 'e', 0x80, 0, 0, 1, 1, 0, 0, 0,  //
                     6, 0, 1, 'a', 'b', 'd', 0x80, 0, 0, 2, 2, 0, 0, 0}},
        TGoldenLeaf{"BothRowId", 3, false, 37,
                    {0, 5, 1, 'a', 'b', 'c', 'd', 0x80, 0, 0, 3, 3, 0, 0, 0,  //
                     4, 5, 'e', 0x80, 0, 0, 1, 1, 0, 0, 0,                    //
                     3, 6, 'd', 0x80, 0, 0, 2, 2, 0, 0, 0}}),
    [](const ::testing::TestParamInfo<TGoldenLeaf>& info) { return std::string(info.param.Name); });

// A page on its own, without an index file.
class LonePage {
 public:
  LonePage(std::uint16_t k, bool unique, std::uint8_t compression, std::uint8_t type = kPageRootLeaf)
      : page_(new TPage(nullptr)) {
    page_->SetSettings(0, k, false, unique, compression);
    page_->SetPageType(type);
  }
  ~LonePage() { delete page_; }
  TPage* operator->() { return page_; }
  TPage& operator*() { return *page_; }
  // Adds an entry at the end; without an index file nothing may split.
  void Append(const Bytes& key, std::int32_t pointer, std::int32_t count = 0) {
    // Entry numbers start at 1, so the raised count is also the number of the new entry. Keys are
    // not sorted here: the caller must append them in ascending order if the page is to be
    // searched.
    std::int32_t n = page_->EntryCount() + 1;
    page_->SetEntryCount(n);
    page_->SetKeyAt(n, key.data());
    page_->SetPointerAt(n, pointer);
    if (page_->IsInternal()) page_->SetCountAt(n, count);
    // Recomputed after each entry so that the duplicate and trailing counts and the packed size
    // are current when a test reads them.
    page_->ComputeCompression();
  }
  TBytewiseIndexCursor cursor_;

 private:
  TPage* page_;
};

TEST(PageTest, DuplicateCountsOfThreeShortKeys) {
  LonePage page(5, true, kCompressDuplicates);
  page.Append({1, 2, 3, 4, 5}, 1);
  page.Append({1, 2, 3, 4, 6}, 2);
  page.Append({1, 2, 3, 7, 0}, 3);
  EXPECT_EQ(page->DuplicateAt(1), 0);
  EXPECT_EQ(page->DuplicateAt(2), 4);
  EXPECT_EQ(page->DuplicateAt(3), 3);
  // Each entry costs 2 count bytes, the key bytes not shared and a 4-byte pointer: 2 + 5 + 4 = 11,
  // 2 + 1 + 4 = 7 and 2 + 2 + 4 = 8.
  EXPECT_EQ(page->PackedSize(), 11 + 7 + 8);
}

TEST(PageTest, BothCompressionCountsFitInOneByte) {
  LonePage page(400, true, kCompressBoth);
  Bytes a(400, 7), b(400, 7);
  b[300] = 9;
  std::fill(a.begin() + 350, a.end(), 0);
  page.Append(a, 1);
  page.Append(b, 2);
  // The keys agree in their first 300 bytes, but the count is stored in one byte and stops at 255.
  // The 45 equal bytes beyond that are stored again.
  EXPECT_EQ(page->DuplicateAt(2), 255);
  // Trailing zeros of the first key: 50, under the 255 limit.
  EXPECT_EQ(page->TrailingAt(1), 50);
  EXPECT_EQ(page->PackedSize(), (400 - 50 + 6) + (400 - 255 + 6));
  Bytes bytes(4096);
  page->Pack(bytes.data());
  EXPECT_EQ(bytes[13], 0);
  EXPECT_EQ(bytes[14], 50);
  // The first entry takes 350 key bytes, 2 counts and a 4-byte pointer, 356 in all, so the second
  // one's counts start at 13 + 356. Its trailing count is 0 because b ends in a 7.
  EXPECT_EQ(bytes[13 + 356], 255);
  EXPECT_EQ(bytes[13 + 356 + 1], 0);
  LonePage back(400, true, kCompressBoth);
  back->Unpack(bytes.data(), false);
  ASSERT_EQ(back->EntryCount(), 2);
  EXPECT_EQ(Bytes(back->KeyAt(1), back->KeyAt(1) + 400), a);
  EXPECT_EQ(Bytes(back->KeyAt(2), back->KeyAt(2) + 400), b);
}

TEST(PageTest, RowIdTailIsKeptWhenThePrefixReachesIt) {
  // Keys that differ only in the row id: the prefix covers all but the last byte.
  LonePage page(9, false, kCompressBoth);
  page.Append({1, 0, 0, 0, 0, 0x80, 0, 0, 1}, 1);
  page.Append({1, 0, 0, 0, 0, 0x80, 0, 0, 2}, 2);
  // The shared prefix already covers the zeros before the row id, which leaves nothing for the
  // trailing count to drop. Only the last byte of the key is stored, and unpacking must put it
  // back behind the 8 copied ones.
  EXPECT_EQ(page->DuplicateAt(2), 8);
  EXPECT_EQ(page->TrailingAt(2), 0);
  // First entry: 4 zeros before the row id are dropped.
  EXPECT_EQ(page->TrailingAt(1), 4);
  Bytes bytes(4096);
  page->Pack(bytes.data());
  LonePage back(9, false, kCompressBoth);
  back->Unpack(bytes.data(), false);
  EXPECT_EQ(Bytes(back->KeyAt(2), back->KeyAt(2) + 9), (Bytes{1, 0, 0, 0, 0, 0x80, 0, 0, 2}));
}

// The expected capacities fit the 4083 bytes behind the header divided by 20 and 16. That is 2
// bytes per entry more than the 18 and 14 that key, pointer and subtree count take up
// uncompressed, so a page at capacity still has room at its end.
TEST(PageTest, CapacitiesForTenByteKeys) {
  LonePage internal(10, true, kCompressNone, kPageInternal);
  LonePage leaf(10, true, kCompressNone, kPageLeaf);
  EXPECT_EQ(internal->Capacity(), 204);
  EXPECT_EQ(leaf->Capacity(), 255);
  LonePage longest(kMaxKeySize, true, kCompressNone, kPageInternal);
  EXPECT_EQ(longest->Capacity(), 7);
}

// Full uncompressed pages byte by byte, built here from the stored layout (header,
// then per entry the key, the pointer and on an internal page the subtree count, all
// little-endian, zeros behind): short entries are copied differently from long ones.
TEST(PageTest, FullUncompressedPagesAsStored) {
  for (std::uint16_t k : {1, 4, 5, 8, 12, 40}) {
    for (std::uint8_t type : {kPageLeaf, kPageInternal}) {
      LonePage page(k, true, kCompressNone, type);
      const std::int32_t n = page->Capacity();
      Bytes expected(4096, 0);
      expected[0] = type;
      expected[1] = static_cast<std::uint8_t>(n);
      expected[2] = static_cast<std::uint8_t>(n >> 8);
      std::size_t at = 13;
      for (std::int32_t i = 1; i <= n; ++i) {
        Bytes key(k, 0);
        for (std::uint16_t b = 0; b < k; ++b) key[b] = static_cast<std::uint8_t>(i * 7 + b * 31 + 1);
        // The entry number in the first two bytes, high byte first, makes the keys ascend: entry
        // 300 starts with 1, 44. With k = 1 only the high byte fits and keys repeat, which does no
        // harm because nothing is searched here.
        key[0] = static_cast<std::uint8_t>(i >> 8);
        if (k > 1) key[1] = static_cast<std::uint8_t>(i);
        const std::int32_t pointer = 0x01020304 + i, count = 0x0A0B0C00 + i;
        page.Append(key, pointer, count);
        std::copy(key.begin(), key.end(), expected.begin() + static_cast<std::ptrdiff_t>(at));
        at += k;
        for (std::int32_t v : {pointer, count}) {
          // A leaf stores no subtree count, so the loop ends after the pointer. Testing by value
          // works because pointer and count differ for every i.
          if (v == count && type == kPageLeaf) break;
          file_integers::PutI32(expected.data() + at, v);
          at += 4;
        }
      }
      // The fill of 0xEE shows whether Pack clears the space behind the last entry; a byte it left
      // alone would differ from the zero in expected.
      Bytes bytes(4096, 0xEE);
      page->Pack(bytes.data());
      file_integers::PutU16(expected.data() + 11, page->PackedSize());
      ASSERT_EQ(bytes, expected) << k << " " << int(type);
    }
  }
}

TEST(PageTest, RandomKeysRoundTripUnderEveryCompression) {
  std::mt19937 random(5);
  for (std::uint8_t compression = 0; compression <= 3; ++compression) {
    for (bool unique : {true, false}) {
      for (std::uint16_t k : {5, 12, 60, 300}) {
        LonePage page(k, unique, compression, kPageRootLeaf);
        std::set<Bytes> keys;
        // The set drops repeated keys, hence the loop until 40 distinct ones, and hands them out
        // in bytewise order as a page needs them. Three letters make long shared prefixes likely,
        // and the random length leaves zeros at the end for the trailing count.
        while (keys.size() < 40) {
          Bytes key(k, 0);
          std::size_t len = random() % k;
          for (std::size_t i = 0; i < len; ++i) key[i] = static_cast<std::uint8_t>('a' + random() % 3);
          if (!unique)
            for (int i = 0; i < 4; ++i) key[k - 4 + i] = static_cast<std::uint8_t>(random());
          keys.insert(key);
        }
        std::int32_t used = 0;
        for (const Bytes& key : keys) {
          page.Append(key, ++used);
          // Long keys do not all fit: uncompressed, 40 keys of 300 bytes need far more than one
          // page. The compression is computed again after the drop so that Pack works with the
          // counts and size of the entries that remain.
          if (page->Overflows()) {
            // The last entry no longer fits; drop it and stop there.
            page->SetEntryCount(page->EntryCount() - 1);
            page->ComputeCompression();
            break;
          }
        }
        Bytes bytes(4096);
        page->Pack(bytes.data());
        LonePage back(k, unique, compression, kPageRootLeaf);
        back->Unpack(bytes.data(), false);
        ASSERT_EQ(back->EntryCount(), page->EntryCount());
        for (std::int32_t i = 1; i <= page->EntryCount(); ++i) {
          ASSERT_EQ(Bytes(back->KeyAt(i), back->KeyAt(i) + k), Bytes(page->KeyAt(i), page->KeyAt(i) + k))
              << int(compression) << " " << unique << " " << k << " " << i;
          ASSERT_EQ(back->PointerAt(i), page->PointerAt(i));
        }
      }
    }
  }
}

// A leaf of keys 10, 20, ... 100 (one byte each) for the searches.
class SearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each pointer equals its key, so a test can tell the entry from the record number, and key v
    // stands at position v / 10.
    for (int v = 10; v <= 100; v += 10) leaf_.Append({static_cast<std::uint8_t>(v)}, v);
    // Internal page: children with 5 keys each, lowest keys 10, 60, 110.
    for (int i = 0; i < 3; ++i) internal_.Append({static_cast<std::uint8_t>(10 + 50 * i)}, 4096 * (i + 1), 5);
  }
  LonePage leaf_{1, true, kCompressNone};
  LonePage internal_{1, true, kCompressNone, kPageRoot};
  TBytewiseIndexCursor cursor_;
};

TEST_F(SearchTest, PositionsOfThePageSearches) {
  // For the missing key 35, the insert position is 3, the entry it would follow; SearchKey gives 4
  // with nearest and 3 without. Insert position 0 for key 5 means before the first entry, whereas
  // the read positions stay within 1 to 10.
  struct Case {
    std::uint8_t key;
    bool exact;
    int update;     // FindExact
    int insert;     // FindInsertPosition
    int nearest;    // SearchKey with nearest on the leaf
    int notNearest; // SearchKey without nearest
  } cases[] = {{5, false, 1, 0, 1, 1}, {10, true, 1, 1, 1, 1}, {35, false, 3, 3, 4, 3},
               {100, true, 10, 10, 10, 10}, {200, false, 10, 10, 10, 10}};
  for (const Case& c : cases) {
    std::uint8_t key = c.key;
    EXPECT_EQ(leaf_->FindExact(cursor_, &key), c.exact) << int(key);
    EXPECT_EQ(leaf_->UpdatePosition, c.update) << int(key);
    leaf_->FindInsertPosition(cursor_, &key);
    EXPECT_EQ(leaf_->UpdatePosition, c.insert) << int(key);
    std::int32_t ordinal = 0;
    EXPECT_EQ(leaf_->SearchKey(cursor_, &key, true, ordinal), c.exact);
    EXPECT_EQ(leaf_->ReadPosition, c.nearest) << int(key);
    EXPECT_EQ(ordinal, c.nearest - 1);
    // The assignment resets ordinal and passes the same variable on by reference, so the second
    // search does not start from the first one's result.
    leaf_->SearchKey(cursor_, &key, false, ordinal = 0);
    EXPECT_EQ(leaf_->ReadPosition, c.notNearest) << int(key);
  }
}

TEST_F(SearchTest, InternalPagesCountTheKeysBefore) {
  std::uint8_t key = 70;
  std::int32_t ordinal = 3;
  // Key 70 belongs to the second child, whose lowest key is 60, so even with nearest the search
  // stays at 2 instead of moving on to 110. The 5 keys under the first child are added to the
  // ordinal passed in, which gives 8.
  EXPECT_FALSE(internal_->SearchKey(cursor_, &key, true, ordinal));
  EXPECT_EQ(internal_->ReadPosition, 2);
  EXPECT_EQ(ordinal, 3 + 5);
  EXPECT_EQ(internal_->TotalCount(), 15);
  internal_->UpdatePosition = 3;
  // The 10 follows from UpdatePosition 3, with two children of 5 keys before it; ReadPosition is
  // still 2 and would give 5.
  EXPECT_EQ(internal_->KeysBefore(true), 10);
  EXPECT_EQ(internal_->UpdateCount(), 5);
  EXPECT_EQ(internal_->UpdatePointer(), 3 * 4096);
  ordinal = 0;
  EXPECT_EQ(internal_->GoLastEntry(ordinal), 10);
  EXPECT_EQ(internal_->ReadPosition, 3);
}

TEST_F(SearchTest, BoundedWalkStopsAtTheHighKey) {
  struct Case {
    std::uint8_t key, high;
    bool nearest, result;
    int position, ordinal;
  } cases[] = {
      {40, 255, false, true, 4, 3},   // exact
      {45, 255, true, false, 5, 4},   // first above, with nearest
      {45, 255, false, false, 4, 3},  // steps back to the last below
      {45, 30, true, false, 3, 2},    // above the high key: steps back
      {250, 255, false, false, 10, 9},
      {5, 255, false, false, 1, 0},
  };
  // On a leaf the ordinal counts the entries before the read position, so from 0 it ends one below
  // the position. A high key of 255 lies above all the keys and sets no bound.
  for (const Case& c : cases) {
    std::int32_t ordinal = 0;
    std::uint8_t key = c.key, high = c.high;
    EXPECT_EQ(leaf_->SearchBounded(cursor_, &key, &high, c.nearest, ordinal), c.result) << int(key);
    EXPECT_EQ(leaf_->ReadPosition, c.position) << int(key);
    EXPECT_EQ(ordinal, c.ordinal) << int(key);
  }
}

TEST_F(SearchTest, EmptyPageSearchIsCorrupt) {
  LonePage empty(1, true, kCompressNone);
  std::uint8_t key = 1;
  std::int32_t ordinal = 0;
  // Searches and record runs need at least one entry and report an empty page as index corruption,
  // while UpdatePointer simply answers 0.
  EXPECT_EQ(RaisedCode([&] { empty->FindExact(cursor_, &key); }), kErrIndexCorrupt);
  EXPECT_EQ(RaisedCode([&] { empty->SearchKey(cursor_, &key, true, ordinal); }), kErrIndexCorrupt);
  EXPECT_EQ(RaisedCode([&] { empty->RecordRun(5, 1); }), kErrIndexCorrupt);
  EXPECT_EQ(empty->UpdatePointer(), 0);
}

TEST_F(SearchTest, BitmapWalksAndRuns) {
  TRecordsBitmap bitmap;
  bitmap.SetRecordCount(100);
  bitmap.Include(30);
  bitmap.Include(80);
  leaf_->ReadPosition = 1;
  std::int32_t ordinal = 1;
  // The walk starts behind the current entry and moves the ordinal with it: from position 1 to 3,
  // so from 1 to 3.
  EXPECT_TRUE(leaf_->NextInBitmap(ordinal, bitmap));
  EXPECT_EQ(leaf_->ReadPointer(), 30);
  EXPECT_EQ(ordinal, 3);
  std::uint8_t high = 70;
  // The next marked record is 80, above the high key 70, so the walk fails. It has still moved the
  // read position past 30, which is why the step back below finds 30 again.
  EXPECT_FALSE(leaf_->NextInBitmapUpTo(cursor_, ordinal, bitmap, &high));
  EXPECT_TRUE(leaf_->PriorInBitmap(ordinal, bitmap));
  EXPECT_EQ(leaf_->ReadPointer(), 30);
  EXPECT_FALSE(leaf_->PriorInBitmap(ordinal, bitmap));

  TRecordsBitmap marked;
  marked.SetRecordCount(100);
  leaf_->ReadPosition = 2;
  high = 45;
  // Marking starts at the read position, here key 20, and ends before 50. The result is false when
  // the high key is met within the page.
  EXPECT_FALSE(leaf_->MarkRangeInPage(cursor_, &high, marked));
  EXPECT_EQ(marked.Count(), 3);  // 20, 30, 40

  LonePage run(1, true, kCompressNone);
  for (int v : {1, 2, 3, 7, 8}) run.Append({static_cast<std::uint8_t>(v)}, v);
  run->UpdatePosition = 1;
  // A run counts entries whose record numbers follow one another in the given direction, up to the
  // limit: 1, 2, 3 stops at 7, a limit of 2 cuts it short, and backwards from the last entry 8, 7
  // gives 2.
  EXPECT_EQ(run->RecordRun(10, 1), 3);
  EXPECT_EQ(run->RecordRun(2, 1), 2);
  run->UpdatePosition = 5;
  EXPECT_EQ(run->RecordRun(10, -1), 2);
}

}  // namespace
}  // namespace vellum::testing
