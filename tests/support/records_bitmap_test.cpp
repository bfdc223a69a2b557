/*
 * Checks the record bitmap by driving it and a plain vector of flags with the same operations and
 * comparing what both report. Two helpers carry the bulk tests: one fills the pair alike, the
 * other compares counts, membership and walks in both directions. The remaining tests pin what
 * random sets might miss: storage sizes, bits beyond the record count, search counters and reuse
 * through the pool. Records are numbered from 1, and the generators have fixed seeds, so the sets
 * are the same in each run.
 */
#include "support/records_bitmap.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "support/engine_errors.h"
#include "support/support_library.h"

namespace vellum {
namespace {

// A plain reference set: index r holds record r.
struct Reference {
  std::vector<bool> bits;
  explicit Reference(int n) : bits(static_cast<std::size_t>(n) + 1, false) {}
  int Count() const {
    int c = 0;
    for (std::size_t r = 1; r < bits.size(); ++r) c += bits[r];
    return c;
  }
  // Counts the records strictly below r. The second bound lets r lie past the end, so for 33
  // records CountBefore(34) covers records 1 to 33.
  int CountBefore(int r) const {
    int c = 0;
    for (int i = 1; i < r && i < static_cast<int>(bits.size()); ++i) c += bits[static_cast<std::size_t>(i)];
    return c;
  }
};

// Writes both sides record by record, and excludes as well as includes, so the result does not
// depend on what the bitmap held before.
void Fill(TRecordsBitmap& b, Reference& ref, std::mt19937& random, int percent) {
  for (int r = 1; r <= b.RecordCount(); ++r) {
    bool on = static_cast<int>(random() % 100) < percent;
    ref.bits[static_cast<std::size_t>(r)] = on;
    if (on) b.Include(r); else b.Exclude(r);
  }
}

// A failed ASSERT leaves this helper but not the test that called it, so later comparisons still
// run.
void ExpectSame(const TRecordsBitmap& b, const Reference& ref) {
  int n = b.RecordCount();
  ASSERT_EQ(b.Count(), ref.Count());
  // The stride is 1 below r = 50 and then widens (2 at 50, 3 at 100), which keeps large sets
  // quick. It starts at 0, which is no record and must read as not set.
  for (int r = 0; r <= n + 1; r += 1 + r / 50) {
    ASSERT_EQ(b.IsSet(r), r >= 1 && r <= n && ref.bits[static_cast<std::size_t>(r)]) << r;
    ASSERT_EQ(b.CountBefore(r), ref.CountBefore(r)) << r;
  }
  // Walking forward one set record at a time visits exactly the reference's records.
  std::vector<int> forward, expected;
  for (int r = 1; r <= n; ++r)
    if (ref.bits[static_cast<std::size_t>(r)]) expected.push_back(r);
  std::int32_t r = 0, counter = 0;
  while (b.FindNext(r, 1, counter)) forward.push_back(r);
  ASSERT_EQ(forward, expected);
  ASSERT_EQ(counter, static_cast<int>(expected.size()));
  std::vector<int> backward;
  // The counter is deliberately not reset: it enters with the number of records found forward, and
  // each step back lowers it by one, so a full walk must end at 0.
  r = n + 1;
  while (b.FindPrior(r, 1, counter)) backward.insert(backward.begin(), r);
  ASSERT_EQ(backward, expected);
  ASSERT_EQ(counter, 0);
}

TEST(RecordsBitmapTest, RandomSetsMatchAReference) {
  std::mt19937 random(11);
  // The sizes sit on and beside the 32-bit word limits and the 8192 bits of a 1024-byte storage
  // block.
  for (int n : {1, 31, 32, 33, 100, 8191, 8192, 8193, 20000}) {
    SCOPED_TRACE(n);
    TRecordsBitmap a, b;
    a.SetRecordCount(n);
    b.SetRecordCount(n);
    Reference ra(n), rb(n);
    Fill(a, ra, random, 30);
    Fill(b, rb, random, 60);
    ExpectSame(a, ra);

    TRecordsBitmap c;
    c.Assign(a);
    c.AndWith(b);
    Reference rc(n);
    for (int r = 1; r <= n; ++r) rc.bits[r] = ra.bits[r] && rb.bits[r];
    ExpectSame(c, rc);

    c.Assign(a);
    c.OrWith(b);
    for (int r = 1; r <= n; ++r) rc.bits[r] = ra.bits[r] || rb.bits[r];
    ExpectSame(c, rc);

    // With 33 records the storage has 64 bits, so inversion must not let the bits without a record
    // show up in a count or a walk.
    c.Invert();
    for (int r = 1; r <= n; ++r) rc.bits[r] = !rc.bits[r];
    ExpectSame(c, rc);
  }
}

// Few records among long runs of empty words, as a point lookup's view holds: the
// searches step over the runs and still stop at the first and last records.
TEST(RecordsBitmapTest, SparseSetsMatchAReference) {
  std::mt19937 random(5);
  for (int n : {1, 40, 257, 288, 20000, 100003}) {
    SCOPED_TRACE(n);
    TRecordsBitmap b;
    b.SetRecordCount(n);
    // The bits beyond the count stay set, and no search may report them.
    b.SetAll();
    for (int r = 1; r <= n; ++r) b.Exclude(r);
    Reference ref(n);
    // For n = 1 both entries are the same record, and the random ones may repeat too. Setting a
    // record twice changes neither side.
    std::vector<int> records = {1, n};
    for (int i = 0; i < 4; ++i) records.push_back(1 + static_cast<int>(random() % static_cast<unsigned>(n)));
    for (int r : records) {
      b.Include(r);
      ref.bits[static_cast<std::size_t>(r)] = true;
    }
    ExpectSame(b, ref);
    b.Exclude(1);
    b.Exclude(n);
    ref.bits[1] = false;
    ref.bits[static_cast<std::size_t>(n)] = false;
    ExpectSame(b, ref);
    std::int32_t r = 0, counter = 0;
    // Asking for one more record than exists must fail, yet the counter still reports those passed
    // on the way.
    EXPECT_EQ(b.FindNext(r, ref.Count() + 1, counter), false);
    EXPECT_EQ(counter, ref.Count());
  }
}

TEST(RecordsBitmapTest, StorageGrowsInKilobyteBlocks) {
  TRecordsBitmap b;
  b.SetRecordCount(33);
  EXPECT_EQ(b.BitCount(), 64);
  EXPECT_EQ(b.WordCount(), 2);
  EXPECT_EQ(b.StorageSize(), 1024);
  b.SetRecordCount(8193);
  EXPECT_EQ(b.StorageSize(), 2048);
  b.SetRecordCount(10);  // never shrinks but to nothing
  EXPECT_EQ(b.StorageSize(), 2048);
  b.SetRecordCount(0);
  EXPECT_EQ(b.StorageSize(), 0);
  EXPECT_EQ(b.Count(), 0);
}

TEST(RecordsBitmapTest, CountingStopsAtTheRecordCount) {
  TRecordsBitmap b;
  b.SetRecordCount(33);
  b.SetAll();
  EXPECT_EQ(b.Count(), 33);
  EXPECT_EQ(b.CountBefore(100), 33);
  std::int32_t r = 33, counter = 0;
  EXPECT_FALSE(b.FindNext(r, 1, counter));
  b.Invert();
  EXPECT_EQ(b.Count(), 0);
}

TEST(RecordsBitmapTest, GrowingExposesNoLeftoverBits) {
  TRecordsBitmap b;
  b.SetRecordCount(40);
  b.SetAll();
  b.SetRecordCount(5000);
  EXPECT_EQ(b.Count(), 40);
  // Shrinking to 10 drops records 11 to 40, and growing again must not bring them back, so 10
  // remain.
  b.SetRecordCount(10);
  b.SetRecordCount(3000);
  EXPECT_EQ(b.Count(), 10);
  // Of 3000 records 10 were set, so inversion leaves 2990. Record 3001, added afterwards, must
  // start clear even though inversion may have touched its bit.
  b.Invert();
  b.SetRecordCount(3001);
  EXPECT_EQ(b.Count(), 2990);
  EXPECT_FALSE(b.IsSet(3001));
}

TEST(RecordsBitmapTest, FindNextAndPriorByCount) {
  TRecordsBitmap b;
  b.SetRecordCount(100);
  b.Include(3);
  b.Include(40);
  b.Include(0);  // ignored
  EXPECT_FALSE(b.IsSet(0));
  EXPECT_EQ(b.Count(), 2);

  std::int32_t r = 0, counter = 0;
  EXPECT_TRUE(b.FindNext(r, 2, counter));
  EXPECT_EQ(r, 40);
  EXPECT_EQ(counter, 2);
  EXPECT_FALSE(b.FindNext(r, 1, counter));
  EXPECT_EQ(r, 40);
  r = 40;
  counter = 0;
  EXPECT_TRUE(b.FindPrior(r, 1, counter));
  EXPECT_EQ(r, 3);
  EXPECT_EQ(counter, -1);
  EXPECT_EQ(b.CountBefore(40), 1);
  // Fewer than n after r: false, r at the last found and the counter raised by those found.
  r = 0;
  counter = 0;
  EXPECT_FALSE(b.FindNext(r, 3, counter));
  EXPECT_EQ(r, 40);
  EXPECT_EQ(counter, 2);
  r = 1;
  EXPECT_FALSE(b.FindPrior(r, 1, counter));
}

// Putting a bitmap back nulls the caller's pointer, hence the copy in kept for comparing
// addresses. The reused bitmap keeps its record count of 70 but has no records set. A null pointer
// may be put back, and getting a bitmap after the library has stopped throws.
TEST(RecordsBitmapPoolTest, PopReusesPushedBitmapsCleared) {
  StartSupportLibrary();
  TRecordsBitmap* b = GetRecordsBitmap();
  b->SetRecordCount(70);
  b->Include(5);
  TRecordsBitmap* kept = b;
  PutRecordsBitmap(b);
  EXPECT_EQ(b, nullptr);
  TRecordsBitmap* again = GetRecordsBitmap();
  EXPECT_EQ(again, kept);
  EXPECT_EQ(again->RecordCount(), 70);
  EXPECT_EQ(again->Count(), 0);
  TRecordsBitmap* none = nullptr;
  PutRecordsBitmap(none);
  PutRecordsBitmap(again);
  StopSupportLibrary();
  EXPECT_THROW(GetRecordsBitmap(), EVellumEngineError);
}

}  // namespace
}  // namespace vellum
