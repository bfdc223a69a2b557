// Two processes sharing tables: the change counters carry each one's writes to the
// other, and the header byte, the writer ranges and the record bytes are held exactly
// as long as they should be.
#include <gtest/gtest.h>

#include <string>

#include "engine_test_support.h"
#include "support/file_peer_client.h"

namespace vellum {
namespace {

using namespace vellum::testing;  // the engine test helpers

// The lock positions lie near the top of the 31-bit offset range. The writer range runs from
// 0x7FFF0000 for 0xFFFF bytes, so its last byte is 0x7FFFFFFE, one below the header byte, and the
// two never overlap. The tests probe the header byte in the data file and the writer range in the
// index and BLOB files.
constexpr std::int32_t kHeaderByte = 0x7FFFFFFF;
constexpr std::int32_t kWriterRange = 0x7FFF0000;
constexpr std::int32_t kWriterLength = 0xFFFF;

// The test process works on its tables directly, while the peer works on the same files through
// one-line commands and answers. Ask returns the peer's answer, so the steps of the two processes
// run in a fixed order and no test depends on timing.
class TableTwoProcessTest : public EngineTest {
 protected:
  TableTwoProcessTest() : peer_("table_peer", VELLUM_TABLE_PEER) {}

  // The peer closes the table it had before it opens the new one, so a test can call this again.
  // It splits the command at white space, so neither the folder nor the names may contain a blank.
  std::string PeerOpens(const std::string& table, const std::string& mode = "shared") {
    return peer_.Ask("open " + dir_.Path().string() + " " + table + " " + mode);
  }
  // Whether the peer could take the range of the file right now.
  std::string Probe(const std::string& file, std::int32_t start, std::int32_t length) {
    // The peer opens the file through a handle of its own, tries the lock and gives it back at
    // once. It needs no open table for this, and the probe leaves nothing held behind.
    return peer_.Ask("probe " + FileName(file) + " " + std::to_string(start) + " " + std::to_string(length));
  }
  std::string Code(std::int32_t code) { return "error " + std::to_string(code); }
  // The table T with record 1, open here and in the peer.
  TDataTable& SharedTableWithOneRecord() {
    CreateTestTable(*directory_, "T", false);
    TDataTable& table = OpenTestTable(*directory_, "T", false);
    AppendRecord(table, 1, "one");
    // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
    // function that returns a reference.
    EXPECT_EQ(PeerOpens("T"), "ok");
    return table;
  }

  TFilePeer peer_;
};

TEST_F(TableTwoProcessTest, EachProcessSeesTheOthersWritesThroughTheChangeCounters) {
  CreateTestTable(*directory_, "T", true);
  TDataTable& table = OpenTestTable(*directory_, "T", false);
  ASSERT_EQ(PeerOpens("T"), "ok");

  ASSERT_EQ(peer_.Ask("append 1 fromPeer"), "ok 1");
  EXPECT_EQ(ReadRecordCount(table), 1);
  EXPECT_EQ(ReadRecord(table, 1), (TRawRecord{1, "fromPeer"}));

  WriteRecord(table, 1, 2, "fromTest");
  AppendRecord(table, 3, "second");
  EXPECT_EQ(peer_.Ask("read 1"), "ok 2 fromTest");
  EXPECT_EQ(peer_.Ask("count"), "ok 2");
  EXPECT_EQ(peer_.Ask("read 2"), "ok 3 second");

  // Cached by now on both sides; a change shows only through the counters.
  ASSERT_EQ(peer_.Ask("write 2 4 changed"), "ok");
  // The peer's write to record 2 came after this side had read the table, and the read lock is
  // where that is noticed, hence the expected true.
  EXPECT_TRUE(table.ReadLock());
  table.ReadUnlock();
  EXPECT_EQ(ReadRecord(table, 2), (TRawRecord{4, "changed"}));
  // The peer answers with the counters its table object holds, without reading any record first.
  // Equal values mean that the reads above brought this side up to the peer's last write.
  EXPECT_EQ(peer_.Ask("counters"), "ok " + std::to_string(table.DataChangeCounter()) + " " +
                                        std::to_string(table.IndexChangeCounter()) + " " +
                                        std::to_string(table.BlobChangeCounter()));
}

// The peer does not open the table here and only probes, so a refusal comes from a lock of this
// process.
TEST_F(TableTwoProcessTest, AWriterHoldsTheHeaderByteAndTheWriterRangesOnlyWhileItWrites) {
  CreateTestTable(*directory_, "T", true);
  TDataTable& table = OpenTestTable(*directory_, "T", false);
  AppendRecord(table, 1, "one");
  // Between changes nothing is held.
  EXPECT_EQ(Probe("T.DAT", kHeaderByte, 1), "ok");
  // A probe of the whole range fails if even one byte in it is taken, so this also shows that no
  // reader byte was left behind.
  EXPECT_EQ(Probe("T.IDX", kWriterRange, kWriterLength), "ok");
  EXPECT_EQ(Probe("T.BLB", kWriterRange, kWriterLength), "ok");

  table.ModifyLock();
  EXPECT_EQ(Probe("T.DAT", kHeaderByte, 1), "refused");
  EXPECT_EQ(Probe("T.IDX", kWriterRange, kWriterLength), "refused");
  // This is 0x7FFFFE0B, a single byte inside the writer range.
  EXPECT_EQ(Probe("T.IDX", kHeaderByte - 500, 1), "refused");  // a reader's byte waits too
  EXPECT_EQ(Probe("T.BLB", kWriterRange, kWriterLength), "refused");
  table.ModifyUnlock();
  EXPECT_EQ(Probe("T.DAT", kHeaderByte, 1), "ok");
  EXPECT_EQ(Probe("T.IDX", kWriterRange, kWriterLength), "ok");

  // A reader holds one byte of the index and BLOB files, which keeps writers out.
  table.ReadLock();
  EXPECT_EQ(Probe("T.IDX", kWriterRange, kWriterLength), "refused");
  EXPECT_EQ(Probe("T.IDX", kHeaderByte - table.ReaderByte(kReaderIndexByte), 1), "refused");
  // Reading leaves the header byte of the data file free, unlike the two kinds of change that take
  // it, a modify lock and a transaction.
  EXPECT_EQ(Probe("T.DAT", kHeaderByte, 1), "ok");
  table.ReadUnlock();
  EXPECT_EQ(Probe("T.IDX", kWriterRange, kWriterLength), "ok");
}

TEST_F(TableTwoProcessTest, ATransactionHoldsTheHeaderByteFromStartToCommitOrRollback) {
  CreateTestTable(*directory_, "T", false);
  TDataTable& table = OpenTestTable(*directory_, "T", false);
  ASSERT_EQ(PeerOpens("T"), "ok");
  // The rounds build on each other. The first commits record 1; the second appends record 2 and
  // drops it; the third appends record 2 again and keeps it. While a round is open,
  // PhysicalRecordCount includes its own append, so the peer must still see one less: 0, then 1,
  // then 1.
  for (const char* end : {"commit", "rollback", "keep"}) {
    directory_->StartTransaction();
    EXPECT_EQ(Probe("T.DAT", kHeaderByte, 1), "refused") << end;
    AppendRecord(table, 1, end);
    EXPECT_EQ(peer_.Ask("count"), "ok " + std::to_string(table.PhysicalRecordCount() - 1));  // as it was
    EXPECT_EQ(peer_.Ask("append 9 peer"), Code(kErrLockFailure));
    EXPECT_EQ(peer_.Ask("begin"), Code(kErrLockFailure));
    if (std::string(end) == "keep") {
      directory_->Commit(false);  // written, but the header byte stays
      EXPECT_EQ(peer_.Ask("count"), "ok " + std::to_string(table.PhysicalRecordCount()));
      EXPECT_EQ(Probe("T.DAT", kHeaderByte, 1), "refused");
      EXPECT_EQ(peer_.Ask("append 9 peer"), Code(kErrLockFailure));
    }
    // The keep round comes through here as well. Its second commit, with true, is what gives the
    // header byte back.
    if (std::string(end) == "rollback")
      directory_->Rollback();
    else
      directory_->Commit(true);
    EXPECT_EQ(Probe("T.DAT", kHeaderByte, 1), "ok") << end;
  }
  EXPECT_EQ(peer_.Ask("count"), "ok 2");  // the committed and the kept-open record
  EXPECT_EQ(peer_.Ask("append 9 peer"), "ok 3");
}

TEST_F(TableTwoProcessTest, ADirectoryTransactionThatCannotStartEverywhereRaisesAndHoldsNothing) {
  CreateTestTable(*directory_, "A", false);
  CreateTestTable(*directory_, "B", false);
  TDataTable& a = OpenTestTable(*directory_, "A", false);
  TDataTable& b = OpenTestTable(*directory_, "B", false);
  ASSERT_EQ(PeerOpens("B"), "ok");
  // The peer has only B open, so its transaction blocks B and leaves A free to be locked.
  ASSERT_EQ(peer_.Ask("begin"), "ok");

  EXPECT_EQ(RaisedCode([&] { directory_->StartTransaction(); }), kErrLockFailure);
  EXPECT_FALSE(directory_->InTransaction());
  EXPECT_FALSE(a.InTransaction());
  EXPECT_FALSE(b.InTransaction());
  EXPECT_EQ(Probe("A.DAT", kHeaderByte, 1), "ok");  // A's header byte was given back

  ASSERT_EQ(peer_.Ask("rollback"), "ok");
  // The same call now succeeds, which shows that the failed start left no state behind in the
  // directory or its tables.
  directory_->StartTransaction();
  EXPECT_TRUE(a.HoldsTransactionLock());
  EXPECT_TRUE(b.HoldsTransactionLock());
  directory_->Rollback();
}

TEST_F(TableTwoProcessTest, ARecordLockOfTheOtherProcessFailsAfterTheRetries) {
  CreateTestTable(*directory_, "T", false);
  TDataTable& table = OpenTestTable(*directory_, "T", false);
  AppendRecord(table, 1, "one");
  ASSERT_EQ(PeerOpens("T"), "ok");
  ASSERT_EQ(peer_.Ask("lockrecord 1"), "ok");
  session_->LockRetryCount = 4;
  session_->LockWaitTime = 50;
  // Waits recorded during the setup would spoil the count below, which expects one wait of 50 for
  // each of the 4 retries.
  RecordedWaits().clear();
  EXPECT_EQ(RaisedCode([&] { table.LockRecord(1); }), kErrRecordLocked);
  // A record lock takes the reader byte on its way and keeps it even when it fails, so the caller
  // must give it back in both cases.
  table.ReadUnlock();
  EXPECT_EQ(std::count(RecordedWaits().begin(), RecordedWaits().end(), 50u), 4);
  // Record bytes count down from 0x7FFFFFFE, so record 1 has 0x7FFFFFFD and record 2 has
  // 0x7FFFFFFC. The peer itself holds the first one, yet its probe is refused, because the probe
  // uses another handle than its table.
  EXPECT_EQ(Probe("T.DAT", 0x7FFFFFFE - 1, 1), "refused");
  EXPECT_EQ(Probe("T.DAT", 0x7FFFFFFE - 2, 1), "ok");

  ASSERT_EQ(peer_.Ask("unlockrecord 1"), "ok");
  table.LockRecord(1);
  table.ReadUnlock();
  EXPECT_EQ(peer_.Ask("lockrecord 1"), Code(kErrRecordLocked));
}

TEST_F(TableTwoProcessTest, ARecordUnlockedInATransactionStaysLockedForTheOtherProcess) {
  CreateTestTable(*directory_, "T", false);
  TDataTable& table = OpenTestTable(*directory_, "T", false);
  AppendRecord(table, 1, "one");
  ASSERT_EQ(PeerOpens("T"), "ok");
  directory_->StartTransaction();
  table.LockRecord(1);
  // Inside a transaction the unlock of a record that others can see is only noted. The byte leaves
  // the file at the commit.
  table.UnlockRecord(1);
  EXPECT_EQ(peer_.Ask("lockrecord 1"), Code(kErrRecordLocked));
  directory_->Commit(true);
  EXPECT_EQ(peer_.Ask("lockrecord 1"), "ok");
}

// The lock byte of record n.
std::int32_t RecordByte(std::int32_t n) { return 0x7FFFFFFE - n; }

TEST_F(TableTwoProcessTest, TheLockOfARecordTheTransactionAppendedReachesTheFileOnlyWhenOthersCouldSeeIt) {
  TDataTable& table = SharedTableWithOneRecord();
  directory_->StartTransaction();
  ASSERT_EQ(AppendRecord(table, 2, "held"), 2);
  ASSERT_EQ(AppendRecord(table, 3, "given back"), 3);
  // Record 1 was there before the transaction, so its lock goes to the file. Records 2 and 3 exist
  // only in this transaction, so their locks are kept in the process alone.
  for (std::int32_t n : {1, 2, 3}) table.LockRecord(n);
  table.UnlockRecord(1);
  table.UnlockRecord(3);
  EXPECT_EQ(Probe("T.DAT", RecordByte(1), 1), "refused");  // a record others see keeps its byte
  EXPECT_EQ(Probe("T.DAT", RecordByte(2), 1), "ok");
  EXPECT_EQ(Probe("T.DAT", RecordByte(3), 1), "ok");
  EXPECT_FALSE(table.LockRecord(2));  // held already

  // The write-back settles each lock: the noted unlock of record 1 is carried out, record 2
  // becomes visible and its lock moves to the file, and record 3, unlocked before, leaves nothing
  // there. The transaction itself stays open.
  directory_->Commit(false);
  EXPECT_EQ(Probe("T.DAT", RecordByte(1), 1), "ok");
  EXPECT_EQ(Probe("T.DAT", RecordByte(2), 1), "refused");
  EXPECT_EQ(Probe("T.DAT", RecordByte(3), 1), "ok");

  // Appended after the write-back, unseen again; a lock still held when the slot is
  // rolled back stays the process's, in the file.
  ASSERT_EQ(AppendRecord(table, 4, "rolled back"), 4);
  table.LockRecord(4);
  EXPECT_EQ(Probe("T.DAT", RecordByte(4), 1), "ok");
  directory_->Rollback();
  EXPECT_EQ(Probe("T.DAT", RecordByte(4), 1), "refused");
  table.UnlockRecord(4);
  table.UnlockRecord(2);
  EXPECT_EQ(Probe("T.DAT", RecordByte(2), 1), "ok");
  EXPECT_EQ(Probe("T.DAT", RecordByte(4), 1), "ok");
  EXPECT_EQ(peer_.Ask("count"), "ok 3");
}

TEST_F(TableTwoProcessTest, ARecordLockedAgainAfterItsUnlockInATransactionStaysLockedAfterTheCommit) {
  TDataTable& table = SharedTableWithOneRecord();
  for (bool final : {false, true}) {
    directory_->StartTransaction();
    table.LockRecord(1);
    table.UnlockRecord(1);
    // Locking again must cancel the noted unlock. If that stayed pending, the commit would free a
    // byte the process still counts as its own.
    table.LockRecord(1);
    directory_->Commit(final);
    EXPECT_EQ(Probe("T.DAT", RecordByte(1), 1), "refused") << final;
    table.UnlockRecord(1);
    // After Commit(false) the transaction is still open, so the unlock above is again only noted
    // and needs this commit to reach the file. In the other round the transaction is over and the
    // unlock acts at once.
    if (!final) directory_->Commit(true);
    EXPECT_EQ(Probe("T.DAT", RecordByte(1), 1), "ok") << final;
  }
}

TEST_F(TableTwoProcessTest, ACommitWhoseAppendedRecordsLockTheOtherProcessHoldsCommitsAndReportsIt) {
  TDataTable& table = SharedTableWithOneRecord();
  directory_->StartTransaction();
  // A byte the other process took for a slot it cannot see yet.
  ASSERT_EQ(peer_.Ask("lockrecord 2"), "ok");
  ASSERT_EQ(AppendRecord(table, 2, "two"), 2);
  ASSERT_EQ(AppendRecord(table, 3, "three"), 3);
  // This succeeds although the peer holds the byte, since the lock of an appended record is not
  // tried in the file yet. The clash comes up at the commit.
  table.LockRecord(2);
  table.LockRecord(3);
  // The error is raised after the work is done: the records are written, the transaction has ended
  // and the header byte is free, as the next lines check. A caller must not take this code as a
  // sign that the commit failed and repeat it.
  EXPECT_EQ(RaisedCode([&] { directory_->Commit(true); }), kErrRecordLocked);
  EXPECT_FALSE(table.InTransaction());
  EXPECT_EQ(Probe("T.DAT", kHeaderByte, 1), "ok");
  EXPECT_EQ(peer_.Ask("count"), "ok 3");
  EXPECT_EQ(peer_.Ask("read 3"), "ok 3 three");
  // The other lock was taken; the refused one is not this process's.
  EXPECT_EQ(Probe("T.DAT", RecordByte(3), 1), "refused");
  EXPECT_EQ(RaisedCode([&] { table.UnlockRecord(2); }), kErrUnlock);
  table.UnlockRecord(3);
}

TEST_F(TableTwoProcessTest, AnExclusiveTableKeepsTheOtherProcessOut) {
  CreateTestTable(*directory_, "T", false);
  TDataTable& table = OpenTestTable(*directory_, "T", true);
  EXPECT_EQ(PeerOpens("T"), Code(kErrAccessDenied));
  AppendRecord(table, 1, "one");
  ASSERT_EQ(directory_->ReleaseTable(&table, false), 0);
  ASSERT_EQ(PeerOpens("T"), "ok");
  EXPECT_EQ(peer_.Ask("read 1"), "ok 1 one");
  TDataTable* mine = nullptr;
  // Now the other way round: the peer's shared open is enough to refuse an exclusive one here.
  EXPECT_EQ(RaisedCode([&] { static_cast<void>(directory_->OpenTable("T", true, false, false, false, mine)); }), kErrAccessDenied);
}

TEST_F(TableTwoProcessTest, ARollbackInTheOtherProcessLeavesTheFilesAsTheyWere) {
  CreateTestTable(*directory_, "T", true);
  TDataTable& table = OpenTestTable(*directory_, "T", false);
  AppendRecord(table, 1, "one");
  // The whole files are compared byte for byte, so a leftover outside the records would show too.
  // The copies are taken after this side's last write and before the peer starts.
  const std::string data = ReadDiskFile(FileName("T.DAT"));
  const std::string index = ReadDiskFile(FileName("T.IDX"));
  const std::string blob = ReadDiskFile(FileName("T.BLB"));
  ASSERT_EQ(PeerOpens("T"), "ok");
  ASSERT_EQ(peer_.Ask("begin"), "ok");
  ASSERT_EQ(peer_.Ask("write 1 5 five"), "ok");
  ASSERT_EQ(peer_.Ask("append 6 six"), "ok 2");
  // The peer already counts two records, but its transaction has not passed them on, so this side
  // still reads one.
  EXPECT_EQ(ReadRecordCount(table), 1);
  ASSERT_EQ(peer_.Ask("rollback"), "ok");
  EXPECT_EQ(ReadDiskFile(FileName("T.DAT")), data);
  EXPECT_EQ(ReadDiskFile(FileName("T.IDX")), index);
  EXPECT_EQ(ReadDiskFile(FileName("T.BLB")), blob);
  EXPECT_EQ(ReadRecord(table, 1), (TRawRecord{1, "one"}));
}

}  // namespace
}  // namespace vellum
