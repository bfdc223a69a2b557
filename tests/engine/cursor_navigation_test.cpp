// Navigation of a cursor: index and physical order, positions from the subtree counts,
// BOF and EOF, key search and ranges, over tables large enough for several leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "cursor_test_support.h"
#include "engine/data_table.h"
#include "engine/page.h"

namespace vellum {
namespace {

using testing::CursorTest;
using testing::RaisedCode;
using testing::TRow;

// b values that repeat, so that the index on b has runs of equal values.
std::string NameOf(std::int32_t a) {
  static const char* names[] = {"delta", "alpha", "echo", "bravo", "charlie"};
  return names[a % 5];
}

class CursorNavigationTest : public CursorTest {
 protected:
  // Records with a = 2, 4, ..., 2n in a shuffled insertion order; small page caches
  // force the walks to fetch pages from the file.
  TDataCursor& Filled(std::int32_t n, bool exclusive = true) {
    CreateTable("T");
    TDataCursor& c = OpenCursor("T", exclusive);
    c.Table()->IndexFile().SetCacheCapacity(3);
    std::vector<std::int32_t> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 1);
    std::uint32_t seed = 7;
    for (std::size_t i = order.size(); i > 1; --i) {
      seed = seed * 1103515245u + 12345u;
      std::swap(order[i - 1], order[(seed >> 8) % i]);
    }
    for (std::int32_t i : order) Insert(c, {2 * i, NameOf(i)}, false);
    c.First();
    return c;
  }
  static std::vector<std::int32_t> Evens(std::int32_t from, std::int32_t to) {
    std::vector<std::int32_t> v;
    for (std::int32_t a = from; a <= to; a += 2) v.push_back(a);
    return v;
  }
  std::vector<std::uint8_t> KeyImage(TDataCursor& c, std::int32_t a, const std::string& b = "") {
    return Image(c, {a, b});
  }
};

TEST_F(CursorNavigationTest, EmptyTableIsBothBofAndEof) {
  CreateTable("T");
  TDataCursor& c = OpenCursor("T");
  c.First();
  EXPECT_TRUE(c.IsBOF());
  EXPECT_TRUE(c.IsEOF());
  EXPECT_EQ(c.GetRecordCount(), 0);
  EXPECT_EQ(c.GetRecordNumber(), 0);
  c.Last();
  EXPECT_TRUE(c.IsBOF() && c.IsEOF());
  std::vector<std::uint8_t> image(c.GetRecordSize());
  EXPECT_EQ(c.GetNextRecord(image.data()), kErrEOF);
}

TEST_F(CursorNavigationTest, WalksEveryLeafInBothDirections) {
  TDataCursor& c = Filled(2000);
  EXPECT_EQ(c.GetRecordCount(), 2000);
  EXPECT_EQ(Scan(c), Evens(2, 4000));
  std::vector<std::int32_t> back = Evens(2, 4000);
  std::reverse(back.begin(), back.end());
  EXPECT_EQ(ScanBackward(c), back);

  c.First();
  EXPECT_TRUE(c.IsBOF());
  EXPECT_FALSE(c.IsEOF());
  EXPECT_EQ(c.GetRecordNumber(), 1);
  EXPECT_EQ(Current(c).A, 2);
  c.Last();
  EXPECT_TRUE(c.IsEOF());
  EXPECT_EQ(c.GetRecordNumber(), 2000);
  EXPECT_EQ(Current(c).A, 4000);
}

TEST_F(CursorNavigationTest, RecordNumbersComeFromSubtreeCounts) {
  TDataCursor& c = Filled(1500);
  for (std::int32_t n : {1, 2, 255, 256, 257, 700, 1499, 1500}) {
    c.SetRecordNumber(n);
    EXPECT_EQ(c.GetRecordNumber(), n);
    EXPECT_EQ(Current(c).A, 2 * n) << n;
    EXPECT_FALSE(c.IsBOF() || c.IsEOF());
  }
  // Skipping counts the position by one per record, across leaves.
  c.SetRecordNumber(250);
  c.Skip(20);
  c.ReadCurrentRecord(kReadForward);
  EXPECT_EQ(c.GetRecordNumber(), 270);
  EXPECT_EQ(Current(c).A, 540);
  c.Skip(-269);
  EXPECT_EQ(c.GetRecordNumber(), 1);
  EXPECT_FALSE(c.IsBOF());
  c.Skip(-1);
  EXPECT_TRUE(c.IsBOF());
  EXPECT_EQ(c.GetRecordNumber(), 1);

  c.SetRecordNumber(1600);
  EXPECT_TRUE(c.IsEOF());
  EXPECT_EQ(Current(c).A, 3000);
  c.SetRecordNumber(0);
  EXPECT_TRUE(c.IsBOF());
  EXPECT_EQ(Current(c).A, 2);
}

TEST_F(CursorNavigationTest, SecondaryAndDescendingIndexes) {
  TDataCursor& c = Filled(600);
  c.SwitchIndexByName("BY_B");
  std::vector<std::int32_t> expected;
  for (const char* name : {"alpha", "bravo", "charlie", "delta", "echo"})
    for (std::int32_t i = 1; i <= 600; ++i)
      if (NameOf(i) == name) expected.push_back(2 * i);
  // Equal names follow their row ids, which is the insertion order here.
  std::vector<std::int32_t> scanned = Scan(c);
  ASSERT_EQ(scanned.size(), expected.size());
  for (std::size_t i = 0; i < scanned.size(); ++i)
    ASSERT_EQ(NameOf(scanned[i] / 2), NameOf(expected[i] / 2)) << i;

  c.SwitchIndexByName("B_DESC");
  std::vector<std::int32_t> desc = Scan(c);
  ASSERT_EQ(desc.size(), 600u);
  EXPECT_EQ(NameOf(desc.front() / 2), "echo");
  EXPECT_EQ(NameOf(desc.back() / 2), "alpha");
  EXPECT_TRUE(std::is_sorted(desc.begin(), desc.end(), [](std::int32_t x, std::int32_t y) {
    return NameOf(x / 2) > NameOf(y / 2);
  }));
}

TEST_F(CursorNavigationTest, RangesOnThePrimaryIndex) {
  TDataCursor& c = Filled(1000);
  struct Case {
    std::int32_t low, high;  // 0: no bound
    std::vector<std::int32_t> expected;
  } cases[] = {
      {101, 400, Evens(102, 400)}, {100, 100, {100}},  {0, 11, Evens(2, 10)},
      {1991, 0, Evens(1992, 2000)}, {1, 1, {}},        {500, 400, {}},
      {0, 0, Evens(2, 2000)},       {3000, 4000, {}},
  };
  for (const Case& k : cases) {
    std::vector<std::uint8_t> low = KeyImage(c, k.low), high = KeyImage(c, k.high);
    c.SetRange(k.low ? low.data() : nullptr, 1, k.high ? high.data() : nullptr, 1, false);
    EXPECT_EQ(c.GetRecordCount(), static_cast<std::int32_t>(k.expected.size())) << k.low << ".." << k.high;
    EXPECT_EQ(Scan(c), k.expected) << k.low << ".." << k.high;
    if (k.expected.empty()) {
      c.First();
      EXPECT_TRUE(c.IsBOF() && c.IsEOF());
      continue;
    }
    std::vector<std::int32_t> back(k.expected.rbegin(), k.expected.rend());
    EXPECT_EQ(ScanBackward(c), back);
    c.Last();
    EXPECT_EQ(c.GetRecordNumber(), static_cast<std::int32_t>(k.expected.size()));
    EXPECT_EQ(Current(c).A, k.expected.back());
    c.SetRecordNumber(1);
    EXPECT_EQ(Current(c).A, k.expected.front());
  }
  c.CancelRange();
  EXPECT_EQ(c.GetRecordCount(), 1000);
}

TEST_F(CursorNavigationTest, RangeWithPartialFieldCountsOnANonUniqueIndex) {
  TDataCursor& c = Filled(500);
  c.SwitchIndexByName("BY_B");
  std::vector<std::uint8_t> key = KeyImage(c, 0, "charlie");
  c.SetRange(key.data(), 1, key.data(), 1, false);
  EXPECT_EQ(c.GetRecordCount(), 100);
  for (std::int32_t a : Scan(c)) EXPECT_EQ(NameOf(a / 2), "charlie");
  // Only a low bound: from "charlie" to the end; only a high bound: up to "bravo".
  c.SetRange(key.data(), 1, nullptr, 0, false);
  EXPECT_EQ(c.GetRecordCount(), 300);
  std::vector<std::uint8_t> bravo = KeyImage(c, 0, "bravo");
  c.SetRange(nullptr, 0, bravo.data(), 1, false);
  EXPECT_EQ(c.GetRecordCount(), 200);
  // The same on the descending index: from "delta" down.
  c.SwitchIndexByName("B_DESC");
  std::vector<std::uint8_t> delta = KeyImage(c, 0, "delta");
  c.SetRange(delta.data(), 1, nullptr, 0, false);
  EXPECT_EQ(c.GetRecordCount(), 400);
  std::vector<std::int32_t> values = Scan(c);
  ASSERT_EQ(values.size(), 400u);
  EXPECT_EQ(NameOf(values.front() / 2), "delta");
  EXPECT_EQ(NameOf(values.back() / 2), "alpha");
}

TEST_F(CursorNavigationTest, FindKeyExactNearestAndPartial) {
  TDataCursor& c = Filled(800);
  std::vector<std::uint8_t> out(c.GetRecordSize());
  std::vector<std::uint8_t> k = KeyImage(c, 600);
  EXPECT_TRUE(c.FindKey(k.data(), false, 0, 0, false, out.data()));
  EXPECT_EQ(RowOf(c, out.data()).A, 600);
  EXPECT_EQ(c.GetRecordNumber(), 300);

  // A missing key without nearest leaves the cursor where it was.
  k = KeyImage(c, 601);
  EXPECT_FALSE(c.FindKey(k.data(), false, 0, 0, false, nullptr));
  EXPECT_EQ(Current(c).A, 600);
  // With nearest it stands on the next key.
  EXPECT_FALSE(c.FindKey(k.data(), false, 0, 0, true, nullptr));
  EXPECT_EQ(Current(c).A, 602);
  // Past the last key: on the last record, not at EOF.
  k = KeyImage(c, 5000);
  EXPECT_FALSE(c.FindKey(k.data(), false, 0, 0, true, nullptr));
  EXPECT_EQ(Current(c).A, 1600);
  EXPECT_FALSE(c.IsEOF());

  // A partial length of two characters on the string index.
  c.SwitchIndexByName("BY_B");
  k = KeyImage(c, 0, "chzzz");
  EXPECT_TRUE(c.FindKey(k.data(), false, 0, 2, true, nullptr));
  EXPECT_EQ(Current(c).B, "charlie");
  k = KeyImage(c, 0, "ca");
  EXPECT_FALSE(c.FindKey(k.data(), false, 0, 2, true, nullptr));
  EXPECT_EQ(Current(c).B, "charlie");
  k = KeyImage(c, 0, "zz");
  EXPECT_FALSE(c.FindKey(k.data(), false, 0, 2, true, nullptr));
  EXPECT_EQ(Current(c).B, "echo");
  EXPECT_FALSE(c.IsEOF());
  // The first of equal keys of a non-unique index.
  k = KeyImage(c, 0, "delta");
  EXPECT_TRUE(c.FindKey(k.data(), false, 1, 0, false, nullptr));
  c.Skip(-1);
  c.ReadCurrentRecord(kReadForward);
  EXPECT_EQ(Current(c).B, "charlie");
}

TEST_F(CursorNavigationTest, PhysicalOrderFollowsRecordNumbers) {
  TDataCursor& writer = Filled(300);
  // Delete every third record through the index order.
  for (std::int32_t a = 6; a <= 600; a += 6) {
    std::vector<std::uint8_t> k = KeyImage(writer, a);
    ASSERT_TRUE(writer.FindKey(k.data(), false, 0, 0, false, nullptr));
    writer.DeleteRecord(writer.CurrentImage(), true);
  }
  writer.SwitchIndex(kPhysicalOrder);
  EXPECT_TRUE(writer.IsPhysicalOrder());
  EXPECT_EQ(writer.GetRecordCount(), 200);
  std::vector<std::int32_t> values = Scan(writer);
  ASSERT_EQ(values.size(), 200u);
  for (std::int32_t a : values) EXPECT_NE(a % 6, 0);
  writer.Last();
  EXPECT_EQ(writer.GetRecordNumber(), 200);
  EXPECT_TRUE(writer.IsEOF());
  writer.SetRecordNumber(50);
  EXPECT_EQ(writer.GetRecordNumber(), 50);
  writer.SetRecordNumber(500);
  EXPECT_TRUE(writer.IsEOF());
  EXPECT_EQ(writer.GetRecordNumber(), 200);
  // Physical order ignores ranges and key searches.
  std::vector<std::uint8_t> k = KeyImage(writer, 2);
  EXPECT_FALSE(writer.FindKey(k.data(), false, 0, 0, false, nullptr));
  writer.SetRange(k.data(), 1, k.data(), 1, false);
  EXPECT_EQ(writer.GetRecordCount(), 200);
}

TEST_F(CursorNavigationTest, PhysicalOrderBitmapsGrowWithInserts) {
  CreateTable("T");
  TDataCursor& c = OpenCursor("T");
  c.SwitchIndex(kPhysicalOrder);
  // Far past the bitmaps' size at open (an empty table).
  for (std::int32_t v = 1; v <= 3000; ++v) Insert(c, {v, "x"});
  EXPECT_EQ(c.GetRecordCount(), 3000);
  EXPECT_EQ(c.GetRecordNumber(), 3000);
  EXPECT_EQ(Current(c).A, 3000);
  std::vector<std::int32_t> values = Scan(c);
  ASSERT_EQ(values.size(), 3000u);
  EXPECT_EQ(values.back(), 3000);
}

TEST_F(CursorNavigationTest, SecondCursorSeesInsertsBeforeItsRecord) {
  CreateTable("T");
  TDataCursor& a = OpenCursor("T");
  TDataCursor& b = OpenCursor("T");
  for (std::int32_t v : {10, 20, 30, 40}) Insert(a, {v, "x"});
  std::vector<std::uint8_t> k = KeyImage(b, 20);
  ASSERT_TRUE(b.FindKey(k.data(), false, 0, 0, false, nullptr));
  EXPECT_EQ(b.GetRecordNumber(), 2);
  Insert(a, {5, "y"});
  Insert(a, {15, "y"});
  std::vector<std::uint8_t> image(b.GetRecordSize());
  ASSERT_EQ(b.GetNextRecord(image.data()), 0);
  EXPECT_EQ(RowOf(b, image.data()).A, 30);
  EXPECT_EQ(b.GetRecordNumber(), 5);
  EXPECT_EQ(b.GetRecordCount(), 6);
}

TEST_F(CursorNavigationTest, ReadAheadFollowsTheLeaf) {
  CreateTable("T");
  TDataCursor& c = OpenCursor("T", true);
  for (std::int32_t v = 1; v <= 100; ++v) Insert(c, {v, "x"}, false);
  c.First();
  EXPECT_EQ(c.ReadAheadCount(10, kReadForward), 10);
  EXPECT_EQ(c.ReadAheadCount(10, kReadBackward), 1);
  c.Last();
  EXPECT_EQ(c.ReadAheadCount(10, kReadBackward), 10);
  EXPECT_EQ(c.ReadAheadCount(10, kReadForward), 1);
  // Physical order runs over the view bitmap.
  c.SwitchIndex(kPhysicalOrder);
  c.SetRecordNumber(95);
  // A jump reads only its own record; a step reads the records that follow.
  EXPECT_EQ(c.ReadAheadCount(10, kReadForward), 1);
  c.Skip(1);
  EXPECT_EQ(c.ReadAheadCount(10, kReadForward), 5);
}

}  // namespace
}  // namespace vellum
