// Database directories: their tables, temporary names and transactions over all tables.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine_test_support.h"
#include "platform/process.h"

namespace vellum {
namespace {

using namespace vellum::testing;  // the engine test helpers

// Adds to the engine fixture a second session that exists only in tests that ask for it. The tests
// work on directory_ and compare its answers with the files in dir_; other_ stands in for a
// competing process where locks matter.
class DataDirectoryTest : public EngineTest {
 protected:
  bool OnDisk(const std::string& name) { return std::filesystem::exists(dir_.Path() / name); }
  // A second session of the process with its own directory on the same folder: its
  // tables are other objects over the same files, as another process's would be.
  TDataDirectory* OtherDirectory() {
    // Created on the first call and kept, so repeated calls in one test share a session and its
    // locks.
    if (!other_) other_ = CreateEngineSession();
    // With no retries, a lock the first session holds is refused without further attempts.
    other_->LockRetryCount = 0;
    return other_->OpenDirectory("", dir_.Path().string());
  }
  void TearDown() override {
    // The second session goes first, while the base fixture still stands. In a test that never
    // called OtherDirectory, other_ is still null here.
    FreeEngineSession(other_);
    EngineTest::TearDown();
  }
  TDataSession* other_ = nullptr;
};

TEST_F(DataDirectoryTest, ATemporaryNameStartsWithTheThreadIdAndSkipsTakenNames) {
  // The id is read as a signed 32-bit number and widened before llabs, because the absolute value
  // of -2147483648 does not fit in 32 bits. The name takes at most five digits: id 12345678 gives
  // the prefix "12345" and the first name "123450.DAT", id 42 gives "420.DAT".
  auto id = static_cast<std::int32_t>(platform::GetCurrentThreadId());
  std::string prefix = std::to_string(std::llabs(static_cast<long long>(id))).substr(0, 5);
  std::string first = directory_->GetTempTableName(false);
  EXPECT_EQ(first, prefix + "0.DAT");
  // Only a table that exists makes the name taken; asking for a name reserves nothing. With 0 in
  // use, the counter behind the prefix moves on to 1.
  CreateTestTable(*directory_, first, false);
  EXPECT_EQ(directory_->GetTempTableName(false), prefix + "1.DAT");
  // A name taken in memory is not taken on disk, and the other way round.
  EXPECT_EQ(directory_->GetTempTableName(true), prefix + "0.DAT");
}

TEST_F(DataDirectoryTest, ANameIsTakenWhileItsTableIsListedEvenWithoutAFile) {
  std::string first = directory_->GetTempTableName(false);
  CreateTestTable(*directory_, first, false);
  TDataTable& table = OpenTestTable(*directory_, first, false);
  directory_->StartTransaction();
  ASSERT_EQ(directory_->ReleaseTable(&table, false), 0);  // kept by the transaction
  // With the file moved away, only the directory's list can still answer for the name. A check of
  // the disk alone would hand the name out a second time.
  std::filesystem::rename(dir_.Path() / first, dir_.Path() / "moved.DAT");
  EXPECT_TRUE(directory_->TableExists(first, false));
  EXPECT_NE(directory_->GetTempTableName(false), first);
  // The file gets its name back before the rollback ends the transaction and drops the table that
  // was kept for it.
  std::filesystem::rename(dir_.Path() / "moved.DAT", dir_.Path() / first);
  directory_->Rollback();
  EXPECT_EQ(directory_->TableCount(), 0);
}

TEST_F(DataDirectoryTest, TableExistsLooksAtTheListAndThenAtTheFiles) {
  EXPECT_FALSE(directory_->TableExists("PEOPLE", false));
  CreateTestTable(*directory_, "PEOPLE", false);
  EXPECT_TRUE(OnDisk("PEOPLE.DAT"));
  EXPECT_TRUE(OnDisk("PEOPLE.IDX"));
  EXPECT_FALSE(OnDisk("PEOPLE.BLB"));  // no BLOB fields
  EXPECT_TRUE(directory_->TableExists("PEOPLE", false));
  // Case does not matter and the extension may be given, so "people.dat" finds PEOPLE.
  EXPECT_TRUE(directory_->TableExists("people.dat", false));
  EXPECT_FALSE(directory_->TableExists("PEOPLE", true));

  // The last argument creates the table in memory. Tables in memory and on disk have separate
  // names, so each lookup below finds NOTES on one side only.
  CreateTestTable(*directory_, "NOTES", true, true);
  EXPECT_TRUE(directory_->TableExists("NOTES", true));
  EXPECT_FALSE(directory_->TableExists("NOTES", false));
}

TEST_F(DataDirectoryTest, CreatingNeedsAFileNameAndATableNotInUse) {
  TTestDefinition definition(false);
  TDataTable* table = nullptr;
  // What counts is the name left after the folder and the extension are taken off: "sub/ .DAT"
  // leaves a single space, which is as invalid as an empty name.
  for (const char* name : {"", "   ", ".DAT", "sub/", "sub/ .DAT"})
    EXPECT_EQ(directory_->CreateTable(name, definition.Definition, false, false, table), -kErrInvalidPath) << name;

  CreateTestTable(*directory_, "PEOPLE", false);
  TDataTable& open = OpenTestTable(*directory_, "PEOPLE", false);
  // The open table is found although the case differs; creating over it would pull the files from
  // under its user.
  EXPECT_EQ(directory_->CreateTable("people", definition.Definition, false, false, table), -kErrAccessDenied);
  ASSERT_EQ(directory_->ReleaseTable(&open, false), 0);

  // Without users the table is created again: empty, exclusive, with one user.
  ASSERT_EQ(directory_->CreateTable("PEOPLE", definition.Definition, false, false, table), 0);
  // CreateTable hands the table back open, so the creator counts as its first user and has to
  // release it.
  EXPECT_EQ(table->Users(), 1);
  EXPECT_TRUE(table->IsExclusive());
  EXPECT_EQ(table->PhysicalRecordCount(), 0);
  ASSERT_EQ(directory_->ReleaseTable(table, false), 0);
  EXPECT_EQ(directory_->TableCount(), 0);
}

TEST_F(DataDirectoryTest, OpeningSharesOneTableUnlessExclusivityConflicts) {
  CreateTestTable(*directory_, "PEOPLE", false);
  TDataTable* a = nullptr;
  TDataTable* b = nullptr;
  ASSERT_EQ(directory_->OpenTable("people", false, false, false, false, a), 0);
  ASSERT_EQ(directory_->OpenTable("PEOPLE.DAT", false, false, false, false, b), 0);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->Users(), 2);
  // The shared object keeps the spelling of whoever opened it first, with the extension added; the
  // second open as "PEOPLE.DAT" does not change it.
  EXPECT_EQ(a->Name(), "people.DAT");
  EXPECT_EQ(directory_->TableCount(), 1);

  TDataTable* c = nullptr;
  // An exclusive open is refused while others use the table, and the output pointer stays null.
  EXPECT_EQ(directory_->OpenTable("PEOPLE", true, false, false, false, c), -kErrAccessDenied);
  EXPECT_EQ(c, nullptr);
  EXPECT_EQ(directory_->OpenTable("PEOPLE", true, true, false, false, c), 0);  // a clone joins
  EXPECT_EQ(a->Users(), 3);

  // One release for each successful open: a, b and the clone c make three. The last one takes the
  // table off the list.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(directory_->ReleaseTable(a, false), 0);
  EXPECT_EQ(directory_->TableCount(), 0);
  // The pointer now refers to a table the directory no longer lists, which is reported as an error
  // code instead of a second release.
  EXPECT_EQ(directory_->ReleaseTable(a, false), -kErrInvalidPath);  // freed

  // The conflict works the other way too: once the table is held exclusively, a shared open is
  // refused.
  ASSERT_EQ(directory_->OpenTable("PEOPLE", true, false, false, false, a), 0);
  EXPECT_EQ(directory_->OpenTable("PEOPLE", false, false, false, false, b), -kErrAccessDenied);
  ASSERT_EQ(directory_->ReleaseTable(a, false), 0);
}

TEST_F(DataDirectoryTest, OpeningAMissingTableFailsAndListsNothing) {
  TDataTable* table = nullptr;
  // A missing file raises an engine error, unlike a sharing conflict, which comes back as a
  // negative code. The entry must not stay on the list after the raise.
  EXPECT_EQ(RaisedCode([&] { static_cast<void>(directory_->OpenTable("NOWHERE", false, false, false, false, table)); }),
            kErrInvalidPath);
  EXPECT_EQ(directory_->TableCount(), 0);
}

TEST_F(DataDirectoryTest, RenamingAndDeletingNeedATableWithoutCursors) {
  // The true gives the table a BLOB field, so renaming and deleting have three files to handle.
  CreateTestTable(*directory_, "OLD", true);
  TDataTable& open = OpenTestTable(*directory_, "OLD", false);
  EXPECT_EQ(directory_->RenameTable("OLD", "NEW", false, false), -kErrAccessDenied);
  EXPECT_EQ(directory_->DeleteTable("old", false), -kErrAccessDenied);
  ASSERT_EQ(directory_->ReleaseTable(&open, false), 0);

  ASSERT_EQ(directory_->RenameTable("OLD", "NEW", false, false), 0);
  for (const char* name : {"NEW.DAT", "NEW.IDX", "NEW.BLB"}) EXPECT_TRUE(OnDisk(name)) << name;
  EXPECT_FALSE(OnDisk("OLD.DAT"));

  ASSERT_EQ(directory_->DeleteTable("NEW", false), 0);
  for (const char* name : {"NEW.DAT", "NEW.IDX", "NEW.BLB"}) EXPECT_FALSE(OnDisk(name)) << name;
}

TEST_F(DataDirectoryTest, RenamingToTheBackupReplacesAnOlderBackup) {
  CreateTestTable(*directory_, "T", true);
  // An older backup is already there. The rename has to replace it, and the comparison at the end
  // shows that the old text is gone.
  testing::WriteDiskFile(FileName("T.DBK"), "stale");
  // The third argument selects the backup extensions: DAT becomes DBK, IDX becomes IBK and BLB
  // becomes BBK. The name itself may therefore stay the same.
  ASSERT_EQ(directory_->RenameTable("T", "T", true, false), 0);
  for (const char* name : {"T.DBK", "T.IBK", "T.BBK"}) EXPECT_TRUE(OnDisk(name)) << name;
  EXPECT_FALSE(OnDisk("T.DAT"));
  EXPECT_NE(ReadDiskFile(FileName("T.DBK")), "stale");
}

TEST_F(DataDirectoryTest, RenamingToAPathLeavesTheDirectory) {
  CreateTestTable(*directory_, "T", false);
  std::filesystem::create_directory(dir_.Path() / "elsewhere");
  std::string target = (dir_.Path() / "elsewhere" / "U").string();
  // A target with a folder is taken as a path of its own, and each file still gets its extension.
  ASSERT_EQ(directory_->RenameTable("T", target, false, false), 0);
  EXPECT_TRUE(OnDisk("elsewhere/U.DAT"));
  EXPECT_TRUE(OnDisk("elsewhere/U.IDX"));
}

TEST_F(DataDirectoryTest, ATransactionCoversEveryTableAndATableOpenedDuringIt) {
  CreateTestTable(*directory_, "A", false);
  CreateTestTable(*directory_, "B", false);
  TDataTable& a = OpenTestTable(*directory_, "A", false);
  directory_->StartTransaction();
  EXPECT_TRUE(directory_->InTransaction());
  EXPECT_TRUE(a.InTransaction());
  EXPECT_TRUE(a.HoldsTransactionLock());
  // The table opened now joins the running transaction at once, without a second StartTransaction.
  TDataTable& b = OpenTestTable(*directory_, "B", false);
  EXPECT_TRUE(b.InTransaction());
  directory_->Rollback();
  EXPECT_FALSE(directory_->InTransaction());
  EXPECT_FALSE(a.InTransaction());
  EXPECT_FALSE(b.HoldsTransactionLock());
}

TEST_F(DataDirectoryTest, ATableWhoseLastCursorLeftStaysUntilTheTransactionEnds) {
  CreateTestTable(*directory_, "A", false);
  TDataTable& a = OpenTestTable(*directory_, "A", false);
  directory_->StartTransaction();
  AppendRecord(a, 1, "one");
  // The last user leaves, but the table holds uncommitted changes. It stays listed and open with
  // no users until the transaction ends, so the reference a remains valid.
  ASSERT_EQ(directory_->ReleaseTable(&a, false), 0);
  EXPECT_EQ(directory_->TableCount(), 1);
  EXPECT_TRUE(a.IsOpen());
  EXPECT_EQ(a.Users(), 0);

  // Opened again meanwhile, it is the same object with its transaction's changes.
  TDataTable& again = OpenTestTable(*directory_, "A", false);
  EXPECT_EQ(&again, &a);
  EXPECT_EQ(again.PhysicalRecordCount(), 1);
  ASSERT_EQ(directory_->ReleaseTable(&again, false), 0);

  // Ending the transaction frees the table without users. From here on a and again refer to a
  // freed object and must not be used.
  directory_->Commit(true);
  EXPECT_EQ(directory_->TableCount(), 0);
  TDataTable& reopened = OpenTestTable(*directory_, "A", false);
  EXPECT_EQ(ReadRecordCount(reopened), 1);
}

TEST_F(DataDirectoryTest, AKeepOpenCommitLeavesTheTablesInTheirTransactions) {
  CreateTestTable(*directory_, "A", false);
  CreateTestTable(*directory_, "B", false);
  TDataTable& a = OpenTestTable(*directory_, "A", false);
  directory_->StartTransaction();
  AppendRecord(a, 1, "one");
  // With false only the directory leaves its transaction; the tables stay in theirs and keep their
  // locks.
  directory_->Commit(false);
  EXPECT_FALSE(directory_->InTransaction());
  EXPECT_TRUE(a.InTransaction());
  EXPECT_TRUE(a.HoldsTransactionLock());
  TDataTable& b = OpenTestTable(*directory_, "B", false);
  EXPECT_FALSE(b.InTransaction());  // opened while the directory reads as outside one
  // A full commit ends the table's transaction even though the directory already reads as outside
  // one.
  directory_->Commit(true);
  EXPECT_FALSE(a.InTransaction());
  EXPECT_FALSE(a.HoldsTransactionLock());
}

TEST_F(DataDirectoryTest, AStartThatFailsOnOneTableRaisesAndLeavesNoTableInATransaction) {
  CreateTestTable(*directory_, "A", false);
  CreateTestTable(*directory_, "B", false);
  TDataTable& a = OpenTestTable(*directory_, "A", false);
  TDataTable& b = OpenTestTable(*directory_, "B", false);

  TDataDirectory* other = OtherDirectory();
  TDataTable& otherB = OpenTestTable(*other, "B", false);
  other->StartTransaction();  // holds B's header byte

  // B's lock is refused, so the whole start fails. Whatever was already done for A must be undone,
  // or A would stay locked with no transaction to end it.
  EXPECT_EQ(RaisedCode([&] { directory_->StartTransaction(); }), kErrLockFailure);
  EXPECT_FALSE(directory_->InTransaction());
  EXPECT_FALSE(a.InTransaction());
  EXPECT_FALSE(a.HoldsTransactionLock());
  EXPECT_FALSE(b.InTransaction());
  EXPECT_FALSE(b.HoldsTransactionLock());
  // A's header byte was given back: a change of A goes through.
  AppendRecord(a, 1, "one");

  other->Rollback();
  EXPECT_FALSE(otherB.InTransaction());
  // Once the other session lets go, a new start succeeds: the failed one left nothing behind that
  // blocks it.
  directory_->StartTransaction();
  EXPECT_TRUE(b.InTransaction());
  directory_->Rollback();
}

TEST_F(DataDirectoryTest, FreeingADirectoryRollsItsTransactionBack) {
  CreateTestTable(*directory_, "A", false);
  // The whole file is kept for comparison, so a changed header byte would show as well as a
  // surviving record.
  std::string before = ReadDiskFile(FileName("A.DAT"));
  TDataTable& a = OpenTestTable(*directory_, "A", false);
  directory_->StartTransaction();
  AppendRecord(a, 1, "one");
  a.WriteCache(false, true, true);
  ASSERT_EQ(session_->CloseDirectory(directory_), 0);
  // The close freed the directory, so the fixture must not reach it through this pointer any more.
  directory_ = nullptr;
  EXPECT_EQ(ReadDiskFile(FileName("A.DAT")), before);
  // The header byte is free again.
  TDataTable& otherA = OpenTestTable(*OtherDirectory(), "A", false);
  AppendRecord(otherA, 2, "two");
}

}  // namespace
}  // namespace vellum
