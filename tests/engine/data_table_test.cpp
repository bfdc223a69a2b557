// Shared open tables: opening and closing the files, record, reader, statement, modify
// and transaction locks, change detection, transactions and cache write-back.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "engine_test_support.h"
#include "support/file_list.h"
#include "support/physical_file.h"

namespace vellum {
namespace {

using namespace vellum::testing;  // the engine test helpers

// Tests that need a rival open the table twice, usually as `mine` in directory_ and `theirs` in
// Other(). The rival must come from another session: that gives it a table object of its own, with
// its own caches and lock state, over the same files.
class DataTableTest : public EngineTest {
 protected:
  // A second session of the process with its own directory on the same folder: its
  // table objects share the files, and so the byte locks, as another process would.
  TDataDirectory& Other() {
    // Made at the first call and reused afterwards, so all tables opened through it belong to the
    // same rival.
    if (!other_) {
      otherSession_ = CreateEngineSession();
      // With no retries a refused lock fails at the first try, so tests that expect a conflict do
      // not wait for it.
      otherSession_->LockRetryCount = 0;
      other_ = otherSession_->OpenDirectory("", dir_.Path().string());
    }
    return *other_;
  }
  void TearDown() override {
    // The second session goes before the base class tears down what it set up.
    FreeEngineSession(otherSession_);
    EngineTest::TearDown();
  }
  // Shows what has reached the file, as opposed to what a table still holds in its caches; the
  // write-through, cache and transaction tests rest on that difference.
  std::string Disk(const std::string& name) { return ReadDiskFile(FileName(name)); }
  // -1 stands for a handler without a file behind it, so a closed file cannot pass for an open one
  // with no locks.
  std::int32_t LockCount(TFileHandler& file) { return file.File() ? file.File()->LockCount() : -1; }
  // Counts only waits of exactly this length; waits of another length do not disturb the result.
  std::int32_t WaitsOf(std::uint32_t milliseconds) {
    return static_cast<std::int32_t>(std::count(RecordedWaits().begin(), RecordedWaits().end(), milliseconds));
  }

  TDataSession* otherSession_ = nullptr;
  TDataDirectory* other_ = nullptr;
};

// ---------------------------------------------------------------------------------
// Opening and closing

TEST_F(DataTableTest, OpeningBuildsTheFileNamesFromTheDirectoryAndTheName) {
  CreateTestTable(*directory_, "people", true);
  TDataTable& table = OpenTestTable(*directory_, "people", false);
  EXPECT_TRUE(table.IsOpen());
  EXPECT_EQ(table.Users(), 1);
  // The directory's path already ends in a separator, so name and extension are simply appended.
  EXPECT_EQ(table.DataFile().FileName, directory_->Path() + "people.DAT");
  EXPECT_EQ(table.IndexFile().FileName, directory_->Path() + "people.IDX");
  EXPECT_EQ(table.BlobFile().FileName, directory_->Path() + "people.BLB");
  EXPECT_TRUE(table.BlobFile().Opened);
  EXPECT_FALSE(table.IsReadOnly());
  EXPECT_FALSE(table.IndexRecreated());
  // Raises an error when a header is wrong, so returning at all is the check.
  table.CheckHeaders();
}

TEST_F(DataTableTest, AMissingIndexFileIsCreatedEmpty) {
  CreateTestTable(*directory_, "T", false);
  std::filesystem::remove(FileName("T.IDX"));
  TDataTable& table = OpenTestTable(*directory_, "T", false);
  EXPECT_TRUE(table.IndexRecreated());
  EXPECT_TRUE(std::filesystem::exists(FileName("T.IDX")));
  EXPECT_EQ(table.ActiveCount(), 0);
  EXPECT_EQ(table.SecondaryCount(), 0);
  table.CheckHeaders();  // the new index file's header is left to the rebuild
  // The flag describes one opening, not the table. Once this is released, the next open finds the
  // index file that was just created and reports false.
  ASSERT_EQ(directory_->ReleaseTable(&table, false), 0);
  TDataTable& again = OpenTestTable(*directory_, "T", false);
  EXPECT_FALSE(again.IndexRecreated());
}

TEST_F(DataTableTest, ADamagedIndexFileFailsWithItsOwnErrorAndClosesWhatWasOpened) {
  CreateTestTable(*directory_, "T", false);
  std::string index = Disk("T.IDX");
  index[13] = 99;  // more secondary indexes than the header has slots
  WriteDiskFile(FileName("T.IDX"), index);
  TDataTable* table = nullptr;
  // Opened directly, because the raised code is what the test is after.
  std::int32_t code = RaisedCode([&] { static_cast<void>(directory_->OpenTable("T", false, false, false, false, table)); });
  EXPECT_NE(code, 0);
  // A damaged index must not look like a missing path, since a missing index file is quietly
  // created anew.
  EXPECT_NE(code, kErrInvalidPath);
  // The data file was already open when the index failed, so the failure has to undo that step as
  // well as leave no table registered.
  EXPECT_EQ(directory_->TableCount(), 0);
  EXPECT_EQ(GlobalFileList->Count(), 0);  // the data file was closed again
}

TEST_F(DataTableTest, TheHeaderCheckTestsTheValueTextsOfTheFields) {
  TTestDefinition definition(false);
  definition.Fields[0]->SetDefaultValue("12x");  // not an integer
  TDataTable* created = nullptr;
  // Creating and opening both accept the bad default text; only CheckHeaders looks at it.
  ASSERT_EQ(directory_->CreateTable("BAD", definition.Definition, false, false, created), 0);
  ASSERT_EQ(directory_->ReleaseTable(created, false), 0);
  TDataTable& table = OpenTestTable(*directory_, "BAD", false);
  EXPECT_EQ(RaisedCode([&] { table.CheckHeaders(); }), kErrHeaderCorrupt);

  // The same definition with only this text changed passes, which pins the earlier failure on the
  // value "12x".
  definition.Fields[0]->SetDefaultValue("12");
  ASSERT_EQ(directory_->ReleaseTable(&table, false), 0);
  ASSERT_EQ(directory_->CreateTable("GOOD", definition.Definition, false, false, created), 0);
  ASSERT_EQ(directory_->ReleaseTable(created, false), 0);
  OpenTestTable(*directory_, "GOOD", false).CheckHeaders();
}

TEST_F(DataTableTest, ReadOnlyFilesTakeNoLocksAtAll) {
  CreateTestTable(*directory_, "T", true);
  TDataTable& writer = OpenTestTable(*directory_, "T", false);
  AppendRecord(writer, 1, "one");
  ASSERT_EQ(directory_->ReleaseTable(&writer, false), 0);
  // The rights are cut only after the writer has closed, so there is a stored record to read back
  // at the end.
  for (const char* name : {"T.DAT", "T.IDX", "T.BLB"})
    std::filesystem::permissions(FileName(name), std::filesystem::perms::owner_read);

  TDataTable& table = OpenTestTable(*directory_, "T", false);
  EXPECT_TRUE(table.FilesReadOnly());
  EXPECT_TRUE(table.IsReadOnly());
  // False is no failure here: ReadLock, and LockRecord with it, return true when changed counters
  // made them drop the caches. That no lock was taken is shown by the lock counts below.
  EXPECT_FALSE(table.ReadLock());
  EXPECT_FALSE(table.ModifyLock());
  EXPECT_FALSE(table.LockRecord(1));
  table.TransactionLock();
  EXPECT_FALSE(table.HoldsTransactionLock());
  // The directory's transaction starts without error even though this table stays out of it.
  directory_->StartTransaction();
  EXPECT_FALSE(table.InTransaction());
  directory_->Rollback();
  // Zero, not -1: the files are open and simply carry no locks.
  EXPECT_EQ(LockCount(table.DataFile()), 0);
  EXPECT_EQ(LockCount(table.IndexFile()), 0);
  EXPECT_EQ(LockCount(table.BlobFile()), 0);
  EXPECT_EQ(ReadRecord(table, 1), (TRawRecord{1, "one"}));
}

// ---------------------------------------------------------------------------------
// Write-through and caching

TEST_F(DataTableTest, ASharedTableWritesEachChangeThroughBeforeItReturns) {
  CreateTestTable(*directory_, "T", true);
  TDataTable& table = OpenTestTable(*directory_, "T", false);
  std::string before = Disk("T.DAT");
  std::int32_t n = AppendRecord(table, 7, "seven");
  std::string after = Disk("T.DAT");
  // One append lengthens the file by exactly one record; the header is rewritten in place.
  EXPECT_EQ(after.size(), before.size() + table.RecordSize());
  EXPECT_NE(after.find("seven"), std::string::npos);
  WriteRecord(table, n, 8, "eight");
  EXPECT_NE(Disk("T.DAT").find("eight"), std::string::npos);
  std::string blob = Disk("T.BLB");
  AppendBlobBlock(table, "memo text");
  EXPECT_NE(Disk("T.BLB"), blob);
  EXPECT_NE(Disk("T.BLB").find("memo text"), std::string::npos);
}

TEST_F(DataTableTest, AnExclusiveTableWritesNothingUntilItCloses) {
  CreateTestTable(*directory_, "T", true);
  // Taken before the exclusive open, so the later comparison covers the whole files, headers
  // included.
  std::string data = Disk("T.DAT");
  std::string index = Disk("T.IDX");
  std::string blob = Disk("T.BLB");
  TDataTable& table = OpenTestTable(*directory_, "T", true);
  AppendRecord(table, 1, "one");
  AppendBlobBlock(table, "memo");
  EXPECT_EQ(Disk("T.DAT"), data);
  EXPECT_EQ(Disk("T.IDX"), index);
  EXPECT_EQ(Disk("T.BLB"), blob);
  // The release by the last user is what writes the caches out.
  ASSERT_EQ(directory_->ReleaseTable(&table, false), 0);
  EXPECT_NE(Disk("T.DAT").find("one"), std::string::npos);
  EXPECT_NE(Disk("T.BLB").find("memo"), std::string::npos);
}

TEST_F(DataTableTest, AnExclusiveTableWritesWhenItsCachesAreWrittenExplicitly) {
  CreateTestTable(*directory_, "T", false);
  TDataTable& table = OpenTestTable(*directory_, "T", true);
  AppendRecord(table, 1, "one");
  EXPECT_EQ(Disk("T.DAT").find("one"), std::string::npos);
  // With all three arguments false the pending record is still written.
  table.WriteCache(false, false, false);
  EXPECT_NE(Disk("T.DAT").find("one"), std::string::npos);
}

TEST_F(DataTableTest, AnExclusiveTableWritesItsChangesWhenATransactionStarts) {
  CreateTestTable(*directory_, "T", false);
  TDataTable& table = OpenTestTable(*directory_, "T", true);
  AppendRecord(table, 1, "before");
  // A rollback goes back to what the files hold, so changes made before the transaction have to be
  // written at its start or they would be lost with it.
  directory_->StartTransaction();
  EXPECT_NE(Disk("T.DAT").find("before"), std::string::npos);
  std::string atStart = Disk("T.DAT");
  AppendRecord(table, 2, "inside");
  table.WriteCache(false, true, true);  // inside a transaction nothing is written
  EXPECT_EQ(Disk("T.DAT"), atStart);
  directory_->Rollback();  // a rollback loses only the transaction's work
  // Record 2 is gone and record 1 is not, so the append in the next transaction gets number 2
  // again.
  EXPECT_EQ(table.PhysicalRecordCount(), 1);
  EXPECT_EQ(ReadRecord(table, 1), (TRawRecord{1, "before"}));
  directory_->StartTransaction();
  AppendRecord(table, 2, "committed");
  directory_->Commit(true);
  EXPECT_NE(Disk("T.DAT").find("committed"), std::string::npos);
}

TEST_F(DataTableTest, AnExclusiveTableWritesWhenItsCacheOverflows) {
  CreateTestTable(*directory_, "T", false);
  const std::size_t created = Disk("T.DAT").size();
  TDataTable& table = OpenTestTable(*directory_, "T", true);
  // Enough records for about two caches, so they cannot all stay in memory. With a cache of 1000
  // bytes and records of 30, for example, this gives 66 records, or 1980 bytes.
  const std::int32_t records = 2 * TDataFile::kCacheBytes / table.RecordSize();
  for (std::int32_t i = 1; i <= records; ++i) AppendRecord(table, i, "x");
  // Only growth is asked for, as the amount written before the close depends on how the cache
  // empties itself.
  EXPECT_GT(Disk("T.DAT").size(), created);
  // Copied out because the table is not to be used after its release.
  const std::size_t recordSize = table.RecordSize();
  ASSERT_EQ(directory_->ReleaseTable(&table, false), 0);
  // The exact size shows that each record was written once: none lost at an overflow, none
  // appended twice at the close.
  EXPECT_EQ(Disk("T.DAT").size(), created + records * recordSize);
  TDataTable& again = OpenTestTable(*directory_, "T", false);
  again.CheckHeaders();
  EXPECT_EQ(again.PhysicalRecordCount(), records);
  EXPECT_EQ(ReadRecord(again, records).Id, records);
}

TEST_F(DataTableTest, ATemporaryTableDropsItsCacheOnAFinalClose) {
  for (bool final : {true, false}) {
    CreateTestTable(*directory_, "TMP", false);
    const std::size_t created = Disk("TMP.DAT").size();
    TDataTable* table = nullptr;
    ASSERT_EQ(directory_->OpenTable("TMP", true, false, false, true, table), 0);
    AppendRecord(*table, 1, "cached");
    // Read before the release, after which the table may no longer be asked.
    const std::size_t recordSize = table->RecordSize();
    // The file goes at its last close; a second descriptor keeps its bytes readable.
    int kept = ::dup(static_cast<TPhysicalFile*>(table->DataFile().File())->Descriptor());
    ASSERT_EQ(directory_->ReleaseTable(table, final), 0);
    EXPECT_FALSE(std::filesystem::exists(FileName("TMP.DAT")));
    struct stat st {};
    ::fstat(kept, &st);
    ::close(kept);
    // The final close throws the cached record away, so the file keeps its created size; the other
    // close writes it first and the file is one record longer. The size can still be read after
    // the deletion because the open descriptor keeps the file alive.
    EXPECT_EQ(static_cast<std::size_t>(st.st_size), final ? created : created + recordSize) << final;
    // Clears the way for the next round to create the table again; removing a file that is not
    // there is no error.
    std::filesystem::remove(FileName("TMP.IDX"));
  }
}

// ---------------------------------------------------------------------------------
// In-memory tables

TEST_F(DataTableTest, InMemoryTablesKeepTheirDataAfterTheLastCursorAndVanishAtStop) {
  TDataDirectory* memory = session_->OpenDirectory("MEMORY", "");
  CreateTestTable(*memory, "NOTES", true, true);
  TDataTable& table = OpenTestTable(*memory, "NOTES", false, true);
  EXPECT_TRUE(table.IsInMemory());
  // An in-memory directory has an empty path, so the file name is only name and extension.
  EXPECT_EQ(table.DataFile().FileName, "NOTES.DAT");
  AppendRecord(table, 1, "kept");
  AppendBlobBlock(table, "memo");
  ASSERT_EQ(memory->ReleaseTable(&table, false), 0);
  // The table object is gone at this point; the data survive in the in-memory files, not in the
  // object.
  EXPECT_EQ(memory->TableCount(), 0);

  // Opened in lower case on purpose: in-memory names are found whatever their case.
  TDataTable& again = OpenTestTable(*memory, "notes", false, true);
  EXPECT_EQ(ReadRecord(again, 1), (TRawRecord{1, "kept"}));
  ASSERT_EQ(memory->ReleaseTable(&again, false), 0);

  StopEngine();
  StartEngine();
  // The old session and its directories ended with the engine, so both pointers must be fetched
  // again before use.
  session_ = CurrentEngineSession();
  memory = session_->OpenDirectory("MEMORY", "");
  EXPECT_FALSE(memory->TableExists("NOTES", true));
  // This directory belonged to the engine stopped above, so the pointer is cleared and not left
  // dangling for the teardown.
  directory_ = nullptr;
}

// ---------------------------------------------------------------------------------
// Record locks

TEST_F(DataTableTest, ARecordLockIsTriedRetryCountPlusOneTimesWithTheWaitBetween) {
  CreateTestTable(*directory_, "T", false);
  TDataTable& mine = OpenTestTable(*directory_, "T", false);
  AppendRecord(mine, 1, "one");
  TDataTable& theirs = OpenTestTable(Other(), "T", false);
  ASSERT_FALSE(theirs.LockRecord(1));
  // Locking a record also took the reader's byte on the way. It is given back so that the record
  // lock alone stands against `mine`.
  theirs.ReadUnlock();

  struct TCase {
    std::uint8_t retries;
    std::uint16_t wait;
  };
  // The retry count excludes the first try: 0 means one try and no wait, 3 means four tries with
  // three waits of 7 ms between them.
  for (TCase c : {TCase{0, 100}, TCase{15, 100}, TCase{3, 7}}) {
    session_->LockRetryCount = c.retries;
    session_->LockWaitTime = c.wait;
    // The list of waits runs on from round to round, so it is emptied before each count.
    RecordedWaits().clear();
    EXPECT_EQ(RaisedCode([&] { mine.LockRecord(1); }), kErrRecordLocked);
    // The refused record lock still leaves the reader's byte held, so it must be given back after
    // a failure too.
    mine.ReadUnlock();
    EXPECT_EQ(WaitsOf(c.wait), c.retries) << int(c.retries);  // 15 waits of 100 ms: 1.5 s
  }
  EXPECT_NE(GetEngineErrorMessage(kErrRecordLocked).find("is in use by another user"), std::string::npos);

  theirs.UnlockRecord(1);
  EXPECT_FALSE(mine.LockRecord(1));
  mine.ReadUnlock();
  // FileLocks marks the records whose bytes this table holds in the file; it follows the lock and
  // the unlock.
  EXPECT_TRUE(mine.FileLocks().IsSet(1));
  mine.UnlockRecord(1);
  EXPECT_FALSE(mine.FileLocks().IsSet(1));
}

// The setting belongs to the session and takes effect on tables that are already open.
TEST_F(DataTableTest, WithStrictChangeDetectionARecordLockLeavesTheReaderByteToTheCursor) {
  CreateTestTable(*directory_, "T", false);
  TDataTable& table = OpenTestTable(*directory_, "T", false);
  AppendRecord(table, 1, "one");
  session_->StrictChangeDetection = true;
  EXPECT_FALSE(table.LockRecord(1));
  EXPECT_FALSE(table.HoldsReaderLock());
  table.UnlockRecord(1);
  session_->StrictChangeDetection = false;
  table.LockRecord(1);
  EXPECT_TRUE(table.HoldsReaderLock());  // taken on the way, with the change check
  // Record lock and reader's byte are released separately; unlocking the record would not give up
  // the byte.
  table.ReadUnlock();
  table.UnlockRecord(1);
}

TEST_F(DataTableTest, RecordZeroAndUnlockingAnUnlockedRecordFail) {
  CreateTestTable(*directory_, "T", false);
  TDataTable& table = OpenTestTable(*directory_, "T", false);
  AppendRecord(table, 1, "one");
  // Record numbers begin at 1. Number 0 is refused with the same code as a record in use, but
  // unlocking has a code of its own.
  EXPECT_EQ(RaisedCode([&] { table.LockRecord(0); }), kErrRecordLocked);
  EXPECT_EQ(RaisedCode([&] { table.UnlockRecord(0); }), kErrUnlock);
  // Record 1 exists but is not locked, and a shared table treats that as an error.
  EXPECT_EQ(RaisedCode([&] { table.UnlockRecord(1); }), kErrUnlock);
}

TEST_F(DataTableTest, AnExclusiveTableLocksNoRecordOutsideATransaction) {
  CreateTestTable(*directory_, "T", false);
  TDataTable& table = OpenTestTable(*directory_, "T", true);
  AppendRecord(table, 1, "one");
  // Nobody else can have the table open, so no byte is taken and no mark set; the unlock must
  // therefore accept a record without a mark.
  EXPECT_FALSE(table.LockRecord(1));
  EXPECT_FALSE(table.FileLocks().IsSet(1));
  table.UnlockRecord(1);  // nothing to do, no failure
}

TEST_F(DataTableTest, ARecordUnlockedInsideATransactionStaysLockedUntilItEnds) {
  CreateTestTable(*directory_, "T", false);
  TDataTable& mine = OpenTestTable(*directory_, "T", false);
  AppendRecord(mine, 1, "one");
  AppendRecord(mine, 2, "two");
  TDataTable& theirs = OpenTestTable(Other(), "T", false);

  // Both ways of ending the transaction must carry out the deferred unlock.
  for (bool commit : {true, false}) {
    directory_->StartTransaction();
    mine.LockRecord(1);
    // Only notes the unlock. Releasing the byte now would let others change a record whose new
    // contents are not yet written.
    mine.UnlockRecord(1);
    EXPECT_TRUE(mine.DeferredUnlocks().IsSet(1));
    EXPECT_FALSE(mine.LockRecord(1));  // held already: nothing to take
    EXPECT_FALSE(mine.DeferredUnlocks().IsSet(1));  // but locked again, not given back
    // Sets the deferred mark again, which the relock had cleared; the release at the end of the
    // transaction goes by that mark.
    mine.UnlockRecord(1);
    EXPECT_EQ(RaisedCode([&] { theirs.LockRecord(1); }), kErrRecordLocked);
    theirs.ReadUnlock();
    if (commit)
      directory_->Commit(true);
    else
      directory_->Rollback();
    EXPECT_FALSE(mine.FileLocks().IsSet(1));
    // The rival never retries, so success here means that the byte was free at once.
    theirs.LockRecord(1);
    theirs.UnlockRecord(1);
    theirs.ReadUnlock();
  }
}

TEST_F(DataTableTest, AKeepOpenCommitCarriesOutTheDeferredUnlocks) {
  CreateTestTable(*directory_, "T", false);
  TDataTable& mine = OpenTestTable(*directory_, "T", false);
  AppendRecord(mine, 1, "one");
  TDataTable& theirs = OpenTestTable(Other(), "T", false);
  directory_->StartTransaction();
  mine.LockRecord(1);
  mine.UnlockRecord(1);
  directory_->Commit(false);
  EXPECT_TRUE(mine.HoldsTransactionLock());
  // The record is free although `mine` still holds the transaction lock: a record lock does not
  // need the header byte.
  theirs.LockRecord(1);
  theirs.UnlockRecord(1);
  theirs.ReadUnlock();
  directory_->Commit(true);
}

TEST_F(DataTableTest, ClosingReleasesEveryRecordLock) {
  CreateTestTable(*directory_, "T", false);
  TDataTable& mine = OpenTestTable(*directory_, "T", false);
  for (int i = 1; i <= 3; ++i) AppendRecord(mine, i, "r");
  for (int i = 1; i <= 3; ++i) mine.LockRecord(i);
  // One unlock is enough after three record locks, because the reader's byte is held or not held
  // and is not counted.
  mine.ReadUnlock();
  // Puts record 2 on the cursor's list as well, so the close has to release it even while a cursor
  // is noted as its holder.
  mine.CursorLocks().Include(2);
  TDataTable& theirs = OpenTestTable(Other(), "T", false);
  ASSERT_EQ(directory_->ReleaseTable(&mine, false), 0);
  for (int i = 1; i <= 3; ++i) {
    theirs.LockRecord(i);
    theirs.UnlockRecord(i);
  }
  theirs.ReadUnlock();
}

// ---------------------------------------------------------------------------------
// Reader, statement and modify locks

TEST_F(DataTableTest, TheReaderLockHoldsOneByteOfTheIndexAndTheBlobFile) {
  CreateTestTable(*directory_, "T", true);
  TDataTable& table = OpenTestTable(*directory_, "T", false);
  EXPECT_FALSE(table.ReadLock());
  EXPECT_TRUE(table.HoldsReaderLock());
  EXPECT_EQ(LockCount(table.IndexFile()), 1);
  EXPECT_EQ(LockCount(table.BlobFile()), 1);
  const TLockEntry* entry = table.IndexFile().File()->LockAt(0);
  // Reader bytes are counted down from 0x7FFFFFFF: number 1 lies at 0x7FFFFFFE. Number 0 would
  // fall on 0x7FFFFFFF itself, outside the range that writers lock, so numbers start at 1.
  EXPECT_EQ(entry->First, 0x7FFFFFFF - table.ReaderByte(kReaderIndexByte));
  EXPECT_EQ(entry->Length, 1);
  EXPECT_GE(table.ReaderByte(kReaderIndexByte), 1);
  EXPECT_FALSE(table.ReadLock());  // held already: nothing more
  EXPECT_EQ(LockCount(table.IndexFile()), 1);
  // One unlock ends it although ReadLock was called twice: the second call took nothing.
  table.ReadUnlock();
  EXPECT_EQ(LockCount(table.IndexFile()), 0);
  EXPECT_EQ(LockCount(table.BlobFile()), 0);
}

TEST_F(DataTableTest, AnExclusiveTableTakesNoReaderOrModifyLock) {
  CreateTestTable(*directory_, "T", false);
  TDataTable& table = OpenTestTable(*directory_, "T", true);
  EXPECT_FALSE(table.ReadLock());
  EXPECT_FALSE(table.ModifyLock());
  EXPECT_FALSE(table.WriteLock());
  EXPECT_EQ(LockCount(table.DataFile()), 0);
  EXPECT_EQ(LockCount(table.IndexFile()), 0);
}

// A writer shuts out readers by locking all their possible bytes at once, and other writers by the
// header byte of the data file.
TEST_F(DataTableTest, AWriterHoldsTheHeaderByteAndTheWriterRangesOnlyWhileItWrites) {
  CreateTestTable(*directory_, "T", true);
  TDataTable& table = OpenTestTable(*directory_, "T", false);
  table.ModifyLock();
  // Asserted, because the next line reads the first lock entry and needs one to exist.
  ASSERT_EQ(LockCount(table.DataFile()), 1);
  EXPECT_EQ(table.DataFile().File()->LockAt(0)->First, 0x7FFFFFFF);
  ASSERT_EQ(LockCount(table.IndexFile()), 1);
  EXPECT_EQ(table.IndexFile().File()->LockAt(0)->First, 0x7FFF0000);
  // 0xFFFF bytes from 0x7FFF0000 end at 0x7FFFFFFE, which is exactly where reader bytes 1 to
  // 0xFFFF lie.
  EXPECT_EQ(table.IndexFile().File()->LockAt(0)->Length, 0xFFFF);
  ASSERT_EQ(LockCount(table.BlobFile()), 1);
  EXPECT_EQ(table.BlobFile().File()->LockAt(0)->Length, 0xFFFF);
  // The table already holds the whole range that its own reader's byte lies in, so there is
  // nothing to take.
  EXPECT_FALSE(table.ReadLock());  // a no-op under the modify lock
  table.ModifyUnlock();
  EXPECT_EQ(LockCount(table.DataFile()), 0);
  EXPECT_EQ(LockCount(table.IndexFile()), 0);
  EXPECT_EQ(LockCount(table.BlobFile()), 0);

  // Checked again through an ordinary change, since a lock left over here would block every other
  // user.
  AppendRecord(table, 1, "one");  // takes and gives back the same
  EXPECT_EQ(LockCount(table.DataFile()), 0);
  EXPECT_EQ(LockCount(table.IndexFile()), 0);
}

TEST_F(DataTableTest, AModifyLockThatFailsGivesBackWhatItTook) {
  CreateTestTable(*directory_, "T", true);
  TDataTable& mine = OpenTestTable(*directory_, "T", false);
  TDataTable& theirs = OpenTestTable(Other(), "T", false);
  theirs.ReadLock();  // a reader byte inside the writer range
  EXPECT_EQ(RaisedCode([&] { mine.ModifyLock(); }), kErrLockFailure);
  EXPECT_FALSE(mine.HoldsModifyLock());
  // The header byte must not stay behind when the index range is refused, or no one else could
  // write.
  EXPECT_EQ(LockCount(mine.DataFile()), 0);
  // The lock list belongs to the file that both tables share, so the entry left is the reader's
  // byte of `theirs`.
  EXPECT_EQ(LockCount(mine.IndexFile()), 1);  // only the reader's byte
  theirs.ReadUnlock();
  // With the reader gone the same call succeeds, so the failed attempt left nothing that blocks a
  // new one.
  mine.ModifyLock();
  mine.ModifyUnlock();
}

TEST_F(DataTableTest, TheStatementLockIsReleasedWhenTheTableCloses) {
  CreateTestTable(*directory_, "T", true);
  TDataTable& mine = OpenTestTable(*directory_, "T", false);
  TDataTable& theirs = OpenTestTable(Other(), "T", false);
  mine.WriteLock();
  EXPECT_TRUE(mine.HoldsStatementLock());
  EXPECT_FALSE(mine.ReadLock());  // a no-op while the statement lock is held
  EXPECT_EQ(RaisedCode([&] { theirs.ModifyLock(); }), kErrLockFailure);
  // Closed without a WriteUnlock: the release alone has to free the range, or `theirs` could not
  // modify afterwards.
  ASSERT_EQ(directory_->ReleaseTable(&mine, false), 0);
  theirs.ModifyLock();
  theirs.ModifyUnlock();
}

// ---------------------------------------------------------------------------------
// Change detection

TEST_F(DataTableTest, TwoTableObjectsOnTheSameFilesSeeEachOthersWritesThroughTheCounters) {
  CreateTestTable(*directory_, "T", true);
  TDataTable& mine = OpenTestTable(*directory_, "T", false);
  // Opened before the append, so its counters and caches date from the empty table.
  TDataTable& theirs = OpenTestTable(Other(), "T", false);
  std::int32_t n = AppendRecord(mine, 1, "one");
  EXPECT_TRUE(theirs.ReadLock());  // the counters moved: the caches were dropped
  theirs.ReadUnlock();
  EXPECT_EQ(ReadRecord(theirs, n), (TRawRecord{1, "one"}));
  EXPECT_EQ(theirs.DataChangeCounter(), mine.DataChangeCounter());
  EXPECT_EQ(theirs.IndexChangeCounter(), mine.IndexChangeCounter());

  // The first ReadLock took over the new counters, so a second one with no write in between keeps
  // the caches.
  EXPECT_FALSE(theirs.ReadLock());  // nothing changed since
  theirs.ReadUnlock();

  WriteRecord(theirs, n, 2, "two");
  // No ReadLock is called here; reading through the helper must notice the rival's write by
  // itself.
  EXPECT_EQ(ReadRecord(mine, n), (TRawRecord{2, "two"}));
  AppendBlobBlock(theirs, "memo");
  // Since `mine` last read, the memo is the only change, so this reload is due to the blob append
  // alone.
  EXPECT_TRUE(mine.ReloadIfChanged());
  EXPECT_EQ(mine.BlobChangeCounter(), theirs.BlobChangeCounter());
}

TEST_F(DataTableTest, InsideATransactionTheCountersMoveInMemory) {
  CreateTestTable(*directory_, "T", true);
  TDataTable& table = OpenTestTable(*directory_, "T", false);
  directory_->StartTransaction();
  EXPECT_FALSE(table.IsModified());
  AppendRecord(table, 1, "one");  // its write-through raises the counters once
  EXPECT_TRUE(table.IsModified());
  std::int32_t data = table.DataChangeCounter();
  std::int32_t index = table.IndexChangeCounter();
  std::int32_t blob = table.BlobChangeCounter();
  // Raises all three counters in memory although nothing goes to the files.
  table.WriteCache(false, true, true);
  EXPECT_EQ(table.DataChangeCounter(), data + 1);
  EXPECT_EQ(table.IndexChangeCounter(), index + 1);
  EXPECT_EQ(table.BlobChangeCounter(), blob + 1);
  directory_->Rollback();
  // With a data counter of 4 before the transaction, for example, the append makes it 5, which is
  // the value kept in `data`, WriteCache makes it 6, and the rollback brings back 4, or data - 1.
  EXPECT_EQ(table.DataChangeCounter(), data - 1);  // the headers as they are on disk
}

// ---------------------------------------------------------------------------------
// Transactions

TEST_F(DataTableTest, ATransactionHoldsTheHeaderByteFromStartToEnd) {
  CreateTestTable(*directory_, "T", false);
  TDataTable& mine = OpenTestTable(*directory_, "T", false);
  TDataTable& theirs = OpenTestTable(Other(), "T", false);
  for (bool commit : {true, false}) {
    directory_->StartTransaction();
    EXPECT_TRUE(mine.HoldsTransactionLock());
    // Exactly one lock: the header byte is the transaction lock, and the change below finds it
    // already held.
    EXPECT_EQ(LockCount(mine.DataFile()), 1);
    AppendRecord(mine, 1, "inside");  // no second header lock for the change
    EXPECT_EQ(RaisedCode([&] { theirs.ModifyLock(); }), kErrLockFailure);
    // Starting a transaction needs the same byte, so only one session at a time can have one on
    // this table.
    EXPECT_EQ(RaisedCode([&] { Other().StartTransaction(); }), kErrLockFailure);
    // The refused start must leave nothing half open, or the rival's directory would believe it is
    // in a transaction.
    EXPECT_FALSE(Other().InTransaction());
    if (commit)
      directory_->Commit(true);
    else
      directory_->Rollback();
    EXPECT_FALSE(mine.HoldsTransactionLock());
    EXPECT_EQ(LockCount(mine.DataFile()), 0);
    // Checked after a commit and after a rollback, so neither way of ending may keep the byte.
    theirs.ModifyLock();
    theirs.ModifyUnlock();
  }
}

TEST_F(DataTableTest, ARollbackLeavesAllThreeFilesByteIdentical) {
  CreateTestTable(*directory_, "T", true);
  TDataTable& table = OpenTestTable(*directory_, "T", false);
  std::int32_t n = AppendRecord(table, 1, "one");
  AppendBlobBlock(table, "first memo");
  const std::string data = Disk("T.DAT");
  const std::string index = Disk("T.IDX");
  const std::string blob = Disk("T.BLB");

  directory_->StartTransaction();
  // Mixes an overwrite with appends, so the rollback has to restore old contents as well as drop
  // new records.
  WriteRecord(table, n, 2, "changed");
  for (int i = 0; i < 50; ++i) AppendRecord(table, 10 + i, "added");
  AppendBlobBlock(table, "second memo");
  // Asks outright for everything to be written; inside the transaction even that must stay in
  // memory.
  table.WriteCache(true, true, true);
  // The one record from before and the 50 new ones.
  EXPECT_EQ(table.PhysicalRecordCount(), 51);
  EXPECT_EQ(Disk("T.DAT"), data);  // nothing reaches the files in the transaction
  directory_->Rollback();

  // Whole files are compared, so the change counters in the headers must be untouched too; other
  // users then see no reason to reload.
  EXPECT_EQ(Disk("T.DAT"), data);
  EXPECT_EQ(Disk("T.IDX"), index);
  EXPECT_EQ(Disk("T.BLB"), blob);
  // The table's own caches must go back as well, not just the files.
  EXPECT_EQ(table.PhysicalRecordCount(), 1);
  EXPECT_EQ(ReadRecord(table, n), (TRawRecord{1, "one"}));
}

TEST_F(DataTableTest, ACommitWritesTheTransactionsChanges) {
  CreateTestTable(*directory_, "T", true);
  TDataTable& table = OpenTestTable(*directory_, "T", false);
  TDataTable& theirs = OpenTestTable(Other(), "T", false);
  directory_->StartTransaction();
  for (int i = 1; i <= 20; ++i) AppendRecord(table, i, "r");
  AppendBlobBlock(table, "memo");
  // The count can be read while the transaction runs: its header byte keeps out writers, not
  // readers.
  EXPECT_EQ(ReadRecordCount(theirs), 0);  // others read the files as they were
  directory_->Commit(true);
  // The rival notices the commit through the raised counters and reads the new count.
  EXPECT_EQ(ReadRecordCount(theirs), 20);
  EXPECT_EQ(ReadRecord(theirs, 20), (TRawRecord{20, "r"}));
  EXPECT_NE(Disk("T.BLB").find("memo"), std::string::npos);
}

TEST_F(DataTableTest, AKeepOpenCommitWritesAndKeepsTheHeaderByte) {
  CreateTestTable(*directory_, "T", false);
  TDataTable& table = OpenTestTable(*directory_, "T", false);
  TDataTable& theirs = OpenTestTable(Other(), "T", false);
  directory_->StartTransaction();
  AppendRecord(table, 1, "first");
  // False keeps the transaction open: what was done so far becomes final and the next changes
  // belong to the same transaction.
  directory_->Commit(false);
  EXPECT_NE(Disk("T.DAT").find("first"), std::string::npos);
  EXPECT_TRUE(table.InTransaction());
  EXPECT_TRUE(table.HoldsTransactionLock());
  EXPECT_EQ(RaisedCode([&] { theirs.ModifyLock(); }), kErrLockFailure);
  AppendRecord(table, 2, "second");
  EXPECT_EQ(Disk("T.DAT").find("second"), std::string::npos);
  directory_->Rollback();  // loses only what came after the keep-open commit
  // Only "first" was written, and the rollback goes back to the files as the keep-open commit left
  // them.
  EXPECT_EQ(ReadRecordCount(theirs), 1);
  theirs.ModifyLock();
  theirs.ModifyUnlock();
}

TEST_F(DataTableTest, ACommitWhoseWritingFailsReleasesTheHeaderByteAndRaises) {
  CreateTestTable(*directory_, "T", false);
  TDataTable& table = OpenTestTable(*directory_, "T", false);
  directory_->StartTransaction();
  // Stays in the cache, so the first attempt to write the record comes at the commit, after the
  // descriptor has been swapped.
  AppendRecord(table, 1, "lost");
  // The data file's descriptor is swapped for a read-only one: every write fails.
  auto* file = static_cast<TPhysicalFile*>(table.DataFile().File());
  int readOnly = ::open(FileName("T.DAT").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(readOnly, 0);
  // The read-only file takes over the descriptor number that the table already uses, so the table
  // notices nothing until a write fails.
  ASSERT_GE(::dup2(readOnly, file->Descriptor()), 0);
  ::close(readOnly);

  EXPECT_EQ(RaisedCode([&] { directory_->Commit(true); }), kErrWrite);
  // The error comes out only after everything has been released. A commit that stopped at the
  // failed write would keep other users locked out for as long as the table stays open.
  EXPECT_FALSE(table.InTransaction());
  EXPECT_FALSE(table.HoldsTransactionLock());
  EXPECT_FALSE(table.HoldsModifyLock());
  // The directory leaves its transaction too, so there is nothing to roll back after the error.
  EXPECT_FALSE(directory_->InTransaction());
  EXPECT_EQ(LockCount(table.DataFile()), 0);
  EXPECT_EQ(LockCount(table.IndexFile()), 0);
}

TEST_F(DataTableTest, ACommitOverSeveralTablesCommitsTheOthersWhenOneFails) {
  CreateTestTable(*directory_, "A", false);
  CreateTestTable(*directory_, "B", false);
  TDataTable& a = OpenTestTable(*directory_, "A", false);
  TDataTable& b = OpenTestTable(*directory_, "B", false);
  directory_->StartTransaction();
  AppendRecord(a, 1, "alpha");
  AppendRecord(b, 1, "beta");
  // Only table B is made unwritable; A has to go through the same commit unharmed.
  auto* file = static_cast<TPhysicalFile*>(b.DataFile().File());
  int readOnly = ::open(FileName("B.DAT").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(::dup2(readOnly, file->Descriptor()), 0);
  ::close(readOnly);
  EXPECT_EQ(RaisedCode([&] { directory_->Commit(true); }), kErrWrite);
  // The failure in B neither prevents nor undoes the commit of A, and it is still reported to the
  // caller.
  EXPECT_NE(Disk("A.DAT").find("alpha"), std::string::npos);  // not atomic
  EXPECT_FALSE(a.HoldsTransactionLock());
  EXPECT_FALSE(b.HoldsTransactionLock());
}

TEST_F(DataTableTest, ATransactionOnAnExclusiveTableTakesTheHeaderByteToo) {
  CreateTestTable(*directory_, "T", false);
  TDataTable& table = OpenTestTable(*directory_, "T", true);
  directory_->StartTransaction();
  EXPECT_TRUE(table.HoldsTransactionLock());
  // Outside a transaction an exclusive table has no lock at all, so this one comes from the start
  // of the transaction.
  EXPECT_EQ(LockCount(table.DataFile()), 1);
  AppendRecord(table, 1, "one");
  // False only says that nothing was reloaded; the mark on the next line shows that the lock was
  // taken.
  EXPECT_FALSE(table.LockRecord(1));  // under the transaction lock the record byte is taken
  EXPECT_TRUE(table.FileLocks().IsSet(1));
  directory_->Commit(true);
  // Header byte and record byte made two locks. The commit gives back the header byte, but the
  // record was never unlocked, so there is no deferred unlock to carry out.
  EXPECT_EQ(LockCount(table.DataFile()), 1);  // the record byte stays until the table closes
  ASSERT_EQ(directory_->ReleaseTable(&table, false), 0);
}

// ---------------------------------------------------------------------------------
// Files

TEST_F(DataTableTest, TheIndexFileIsBackedUpAndRestored) {
  CreateTestTable(*directory_, "T", false);
  TDataTable& table = OpenTestTable(*directory_, "T", true);
  table.BackupIndexFile();
  const std::string backup = Disk("T.IBK");
  EXPECT_EQ(backup, Disk("T.IDX"));
  // The number serves only to make the index header differ from the backup; no such records exist.
  table.SetActiveCount(5);
  // Needed because an exclusive table keeps the change in memory, and the file would otherwise
  // still equal the backup.
  table.WriteCache(false, false, true);
  EXPECT_NE(Disk("T.IDX"), backup);
  // Restoring uses the backup up: the index file has its old bytes again and T.IBK is gone.
  table.RestoreIndexFile(false, true);
  EXPECT_EQ(Disk("T.IDX"), backup);
  EXPECT_FALSE(std::filesystem::exists(FileName("T.IBK")));
}

TEST_F(DataTableTest, EmptyingResetsTheFilesAndTheCaches) {
  CreateTestTable(*directory_, "T", true);
  TDataTable& table = OpenTestTable(*directory_, "T", true);
  for (int i = 1; i <= 5; ++i) AppendRecord(table, i, "r");
  // Writes the five records out first, so emptying has to reset the files and not just forget what
  // was cached.
  table.WriteCache(false, true, true);
  table.Empty();
  EXPECT_EQ(table.PhysicalRecordCount(), 0);
  ASSERT_EQ(directory_->ReleaseTable(&table, false), 0);
  // Reopened so that the zero count comes from the headers on disk and not from the caches of the
  // table that was emptied.
  TDataTable& again = OpenTestTable(*directory_, "T", false);
  again.CheckHeaders();
  EXPECT_EQ(again.PhysicalRecordCount(), 0);
}

}  // namespace
}  // namespace vellum
