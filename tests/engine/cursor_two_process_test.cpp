// Two processes with cursors on one table: record locks refuse a record that the other
// process holds (10258), and each process learns of the other's changes, at once with
// strict change detection and at its next lock or cache miss without it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cursor_record_support.h"
#include "engine/file_lock_retry.h"
#include "support/file_peer_client.h"

namespace vellum::testing {
namespace {

class CursorTwoProcessTest : public RecordCursorTest {
 protected:
  CursorTwoProcessTest() : peer_("cursor_peer", VELLUM_CURSOR_PEER) {}

  void SetUp() override {
    RecordCursorTest::SetUp();
    TTableBuilder b;
    b.Field("a", kFieldTypeInteger);
    b.Field("b", kFieldTypeString, 10);
    b.Primary({1});
    Create(b);
  }
  std::string PeerOpens(const std::string& detection) {
    return peer_.Ask("open " + dir_.Path().string() + " T shared " + detection);
  }
  void Insert(TDataCursor& c, std::int32_t a, const std::string& text) {
    Bytes image = Blank(c);
    PutInt(c, image, 1, a);
    PutText(c, image, 2, text);
    c.InsertRecord(image.data(), true);
  }
  bool Find(TDataCursor& c, std::int32_t a) {
    Bytes key = Blank(c);
    PutInt(c, key, 1, a);
    return c.FindKey(key.data(), false, 1, 0, false, nullptr);
  }
  // From the first record, n records on.
  Bytes Walk(TDataCursor& c, int n) {
    c.First();
    Bytes image(c.GetRecordSize());
    for (int i = 0; i < n; ++i) EXPECT_EQ(c.GetNextRecord(image.data()), 0);
    return image;
  }
  std::string Code(std::int32_t code) { return "error " + std::to_string(code); }

  TFilePeer peer_;
};

TEST_F(CursorTwoProcessTest, ARecordLockedInOneProcessIsRefusedInTheOther) {
  TDataCursor& c = Open();
  Insert(c, 1, "one");
  Insert(c, 2, "two");
  ASSERT_EQ(PeerOpens("lazy"), "ok");

  ASSERT_TRUE(Find(c, 1));
  Bytes one = Current(c);
  const std::int32_t first = c.GetCurrentRecordNo();
  ASSERT_EQ(c.GetCurrentRecord(one.data(), true), 0);
  EXPECT_EQ(peer_.Ask("lock 1"), Code(kErrRecordLocked));
  EXPECT_EQ(peer_.Ask("modify 1 other"), Code(kErrRecordLocked));
  EXPECT_EQ(peer_.Ask("delete 1"), Code(kErrRecordLocked));
  EXPECT_EQ(peer_.Ask("lock 2"), "ok");

  ASSERT_TRUE(Find(c, 2));
  Bytes two = Current(c);
  EXPECT_EQ(RaisedCode([&] { static_cast<void>(c.GetCurrentRecord(two.data(), true)); }), kErrRecordLocked);

  c.UnlockRecord(first);
  EXPECT_EQ(peer_.Ask("lock 1"), "ok");
  EXPECT_EQ(peer_.Ask("unlock 1"), "ok");
  EXPECT_EQ(peer_.Ask("unlock 2"), "ok");
  ASSERT_TRUE(Find(c, 2));
  two = Current(c);
  EXPECT_EQ(c.GetCurrentRecord(two.data(), true), 0);
  c.UnlockRecord(0);
  EXPECT_EQ(peer_.Ask("modify 2 fromPeer"), "ok");
  EXPECT_EQ(peer_.Ask("read 2"), "ok 2 fromPeer");
}

TEST_F(CursorTwoProcessTest, WithStrictDetectionTheNextStepSeesTheOthersInsert) {
  session_->StrictChangeDetection = true;
  TDataCursor& c = Open();
  for (std::int32_t a : {10, 20, 30}) Insert(c, a, "v");
  ASSERT_EQ(PeerOpens("strict"), "ok");
  Bytes image = Walk(c, 2);
  ASSERT_EQ(GetInt(c, image, 1), 20);
  EXPECT_EQ(c.GetRecordNumber(), 2);

  ASSERT_EQ(peer_.Ask("insert 15 peer"), "ok");
  ASSERT_EQ(c.GetNextRecord(image.data()), 0);
  EXPECT_EQ(GetInt(c, image, 1), 30);
  EXPECT_EQ(c.GetRecordNumber(), 4);
  EXPECT_EQ(c.GetRecordCount(), 4);

  // A change of a cached record shows at the next read.
  ASSERT_EQ(peer_.Ask("modify 30 changed"), "ok");
  image = Current(c);
  EXPECT_EQ(GetText(c, image, 2), "changed");
  // And a deleted current record gives way to the next one.
  ASSERT_TRUE(Find(c, 20));
  ASSERT_EQ(peer_.Ask("delete 20"), "ok");
  image = Current(c);
  EXPECT_EQ(GetInt(c, image, 1), 30);
  EXPECT_EQ(c.GetRecordCount(), 3);

  // The other way round: the peer sees this process's changes.
  Insert(c, 40, "mine");
  EXPECT_EQ(peer_.Ask("read 40"), "ok 40 mine");
  EXPECT_EQ(peer_.Ask("count"), "ok 4");
}

TEST_F(CursorTwoProcessTest, WithoutStrictDetectionALockFindsTheOthersChanges) {
  TDataCursor& c = Open();
  for (std::int32_t a : {10, 20, 30}) Insert(c, a, "v");
  ASSERT_EQ(PeerOpens("lazy"), "ok");
  Bytes image = Walk(c, 2);
  ASSERT_EQ(GetInt(c, image, 1), 20);

  ASSERT_EQ(peer_.Ask("modify 20 changed"), "ok");
  ASSERT_EQ(peer_.Ask("insert 15 peer"), "ok");
  // Everything this cursor needs is cached: it goes on with what it has read.
  image = Current(c);
  EXPECT_EQ(GetText(c, image, 2), "v");
  // A lock reads the table's state from the files: the record changed since it was
  // read, so it is refused and not left locked.
  EXPECT_EQ(RaisedCode([&] { static_cast<void>(c.GetCurrentRecord(image.data(), true)); }), kErrRecordChanged);
  EXPECT_EQ(peer_.Ask("lock 20"), "ok");
  EXPECT_EQ(peer_.Ask("unlock 20"), "ok");
  // The cursor now stands where it was in the new order.
  image = Current(c);
  EXPECT_EQ(GetText(c, image, 2), "changed");
  EXPECT_EQ(c.GetRecordNumber(), 3);
  EXPECT_EQ(c.GetRecordCount(), 4);
  ASSERT_EQ(c.GetCurrentRecord(image.data(), true), 0);
  c.UnlockRecord(0);
}

TEST_F(CursorTwoProcessTest, ARecordAppendedInATransactionIsLockedForTheOtherProcessOnceItCanSeeIt) {
  TDataCursor& c = Open();
  Insert(c, 1, "one");
  // The peer reads the files at every step: what it does not see is not there.
  ASSERT_EQ(PeerOpens("strict"), "ok");
  ASSERT_EQ(peer_.Ask("retries 0"), "ok");
  directory_->StartTransaction();
  Insert(c, 2, "two");
  Insert(c, 3, "three");
  ASSERT_TRUE(Find(c, 2));
  Bytes two = Current(c);
  ASSERT_EQ(c.GetCurrentRecord(two.data(), true), 0);
  EXPECT_EQ(peer_.Ask("read 2"), "missing");
  EXPECT_EQ(peer_.Ask("count"), "ok 1");

  // Written and visible, the transaction going on: the record still locked here is
  // refused, the one its insert gave back is free.
  directory_->Commit(false);
  EXPECT_EQ(peer_.Ask("read 2"), "ok 2 two");
  EXPECT_EQ(peer_.Ask("lock 2"), Code(kErrRecordLocked));
  EXPECT_EQ(peer_.Ask("lock 3"), "ok");
  EXPECT_EQ(peer_.Ask("unlock 3"), "ok");
  // Given back inside the transaction, it stays locked until the transaction ends.
  c.UnlockRecord(0);
  EXPECT_EQ(peer_.Ask("lock 2"), Code(kErrRecordLocked));

  directory_->Commit(true);
  EXPECT_EQ(peer_.Ask("lock 2"), "ok");
  EXPECT_EQ(peer_.Ask("unlock 2"), "ok");
  EXPECT_EQ(peer_.Ask("modify 3 fromPeer"), "ok");
  EXPECT_EQ(peer_.Ask("count"), "ok 3");
}

// Index pages that the caches of this process gave up are served again only while the
// other process has changed nothing: its change empties them with the caches.
TEST_F(CursorTwoProcessTest, StoredPagesServeUntilTheOtherProcessChangesTheTable) {
  {
    TDataCursor& filler = Open("T", true);
    for (std::int32_t a = 1; a <= 2000; ++a) Insert(filler, a, "v");
    CloseAll();
  }
  TDataCursor& c = Open();
  TIndexFile& file = c.Table()->IndexFile();
  file.SetCacheCapacity(2);
  ASSERT_EQ(PeerOpens("lazy"), "ok");
  const std::vector<std::int32_t> keys = {1, 2000, 700, 1400, 300, 1700, 1000};
  for (std::int32_t a : keys) ASSERT_TRUE(Find(c, a)) << a;
  ASSERT_GT(file.StoredPageCount(), 0);

  // Nothing changed: a reader elsewhere leaves the store as it is, and the pages come
  // back from it.
  ASSERT_EQ(peer_.Ask("read 1000"), "ok 1000 v");
  for (std::int32_t a : keys) ASSERT_TRUE(Find(c, a)) << a;
  EXPECT_GT(file.StoredPageCount(), 0);

  // The other process deletes a key whose leaf is stored here, and adds one to another.
  ASSERT_EQ(peer_.Ask("delete 1"), "ok");
  ASSERT_EQ(peer_.Ask("insert 2001 peer"), "ok");
  const std::int32_t stored = file.StoredPageCount();
  EXPECT_GT(stored, 0);
  // The first miss finds the change: caches and store are dropped (a stored leaf
  // would still hold key 1), and the pages are read again from the files.
  EXPECT_FALSE(Find(c, 1));
  EXPECT_LT(file.StoredPageCount(), stored);
  ASSERT_TRUE(Find(c, 2001));
  EXPECT_EQ(GetText(c, Current(c), 2), "peer");
  for (std::int32_t a : keys)
    if (a != 1) EXPECT_TRUE(Find(c, a)) << a;
  EXPECT_EQ(c.GetRecordCount(), 2000);
}

// A record lock that waits for the other process: its sleeps between the tries are where
// the holder, asked here, finishes its change, for which it needs the writer ranges that
// cover this process's reader byte.
struct TWaitCase {
  const char* name;
  bool strict;
  const char* holderDoes;
};

TFilePeer* holder = nullptr;
std::string holderCommand;
std::string holderAnswer;
int waits = 0;

void HolderActsDuringTheFirstWait(std::uint32_t) {
  if (waits++ == 0 && holder) holderAnswer = holder->Ask(holderCommand);
}

class RecordLockWaitTest : public CursorTwoProcessTest, public ::testing::WithParamInterface<TWaitCase> {};

TEST_P(RecordLockWaitTest, TheHolderFinishesItsChangeWhileTheOtherWaits) {
  const TWaitCase& w = GetParam();
  session_->StrictChangeDetection = w.strict;
  session_->LockRetryCount = 5;
  TDataCursor& c = Open();
  Insert(c, 1, "one");
  Insert(c, 2, "two");
  ASSERT_EQ(PeerOpens("lazy"), "ok");
  ASSERT_EQ(peer_.Ask("lock 1"), "ok");
  ASSERT_TRUE(Find(c, 1));
  Bytes image = Current(c);

  holder = &peer_;
  holderCommand = w.holderDoes;
  holderAnswer.clear();
  waits = 0;
  TFileLockSleep previous = SetFileLockSleep(&HolderActsDuringTheFirstWait);
  const std::int32_t code = RaisedCode([&] { static_cast<void>(c.GetCurrentRecord(image.data(), true)); });
  SetFileLockSleep(previous);
  holder = nullptr;

  EXPECT_EQ(holderAnswer, "ok");
  EXPECT_EQ(waits, 1);
  if (holderCommand.rfind("change", 0) == 0) {
    // The record changed while this process waited: refused, and not left locked.
    EXPECT_EQ(code, kErrRecordChanged);
    image = Current(c);
    EXPECT_EQ(GetText(c, image, 2), "fromPeer");
    EXPECT_EQ(peer_.Ask("lock 1"), "ok");
    EXPECT_EQ(peer_.Ask("unlock 1"), "ok");
    ASSERT_EQ(c.GetCurrentRecord(image.data(), true), 0);
  } else {
    // The record as it was, now locked here.
    EXPECT_EQ(code, 0);
    EXPECT_EQ(GetText(c, image, 2), "one");
  }
  EXPECT_EQ(peer_.Ask("lock 1"), Code(kErrRecordLocked));
  c.UnlockRecord(0);
  // Another record was free all along.
  EXPECT_EQ(peer_.Ask("modify 2 later"), "ok");
}

INSTANTIATE_TEST_SUITE_P(Holders, RecordLockWaitTest,
                         ::testing::Values(TWaitCase{"ChangesLazy", false, "change 1 fromPeer"},
                                           TWaitCase{"ChangesStrict", true, "change 1 fromPeer"},
                                           TWaitCase{"UnlocksLazy", false, "unlock 1"},
                                           TWaitCase{"UnlocksStrict", true, "unlock 1"}),
                         [](const ::testing::TestParamInfo<TWaitCase>& info) { return info.param.name; });

}  // namespace
}  // namespace vellum::testing
