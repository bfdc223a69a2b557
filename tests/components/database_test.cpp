// Database components: temporary databases of path names, shared handles, the usage
// flags by which data sets hold them, and sessions that go before their databases.
#include <gtest/gtest.h>

#include "components/vellum_database.h"
#include "components/vellum_session.h"
#include "components_test_support.h"
#include "engine/data_directory.h"
#include "engine/data_session.h"

namespace vellum::testing {
namespace {

using namespace classlib;

// The components a test makes with Create have module_ as their owner, and the directory they work
// in comes from the base fixture through dir_ and Folder(). Databases register with a session
// under a name; the tests follow the use counts of a database component and of the engine
// directory behind it.
class DatabaseTest : public ComponentsTest {
 protected:
  void TearDown() override {
    // The module goes before the base fixture is torn down. Left to the destructor it would go
    // after it, with its components still holding the test's directory.
    module_.reset();
    ComponentsTest::TearDown();
  }
  // Gives a named database that is not yet connected. Setting the name can raise when the session
  // already has it, and then the directory is never set and nothing is returned.
  TVellumDatabase* NewDatabase(const std::string& name, bool shared) {
    auto* database = Create<TVellumDatabase>(module_.get());
    database->SetHandleShared(shared);
    database->SetDatabaseName(name);
    database->SetDirectory(dir_.Path().string());
    return database;
  }
  TOwned<TTestModule> module_{Create<TTestModule>(nullptr)};
};

TEST_F(DatabaseTest, AcquiringAPathGivesATemporaryDatabaseOfThatDirectory) {
  TVellumDatabase* database = DefaultSession().AcquireDatabase(Folder(), module_.get());
  EXPECT_TRUE(database->Temporary());
  EXPECT_EQ(database->Owner(), &DefaultSession());
  // Acquiring counts as a use by itself, so each call needs its own ReleaseDatabase to bring the
  // count back.
  EXPECT_EQ(database->UseCount(), 1);
  ASSERT_TRUE(database->Connected());
  EXPECT_EQ(database->EngineDirectory()->Path(), Folder());
  EXPECT_EQ(database->EngineDirectory()->DatabaseName(), "");
  // The same name again is the same database, one use more.
  EXPECT_EQ(DefaultSession().AcquireDatabase(Folder(), module_.get()), database);
  EXPECT_EQ(database->UseCount(), 2);
}

TEST_F(DatabaseTest, TheNameMemoryInAnyCaseIsTheInMemoryDatabase) {
  auto* database = Create<TVellumDatabase>(module_.get());
  database->SetDatabaseName("Memory");
  database->SetConnected(true);
  ASSERT_TRUE(database->Connected());
  EXPECT_TRUE(database->EngineDirectory()->IsInMemory());
}

TEST_F(DatabaseTest, ABorrowerKeepsTheSharedDirectoryWhenTheLenderDisconnects) {
  TVellumDatabase* lender = NewDatabase("Data", true);
  // The lender connects first so that an open directory is there for the second database of the
  // same name to borrow.
  lender->SetConnected(true);
  TVellumDatabase* borrower = NewDatabase("Data", true);
  borrower->SetConnected(true);
  ASSERT_TRUE(borrower->Borrowed());
  TDataDirectory* directory = borrower->EngineDirectory();
  EXPECT_EQ(directory, lender->EngineDirectory());
  // One use for each connected component. The lender's disconnect takes the count from 2 to 1 and
  // the directory stays; the borrower's takes it to 0 and the session drops it.
  EXPECT_EQ(directory->Uses, 2);
  lender->SetConnected(false);
  ASSERT_EQ(DefaultSession().EngineSession()->DirectoryCount(), 1);
  EXPECT_EQ(DefaultSession().EngineSession()->Directory(0), directory);
  EXPECT_EQ(directory->Uses, 1);
  borrower->SetConnected(false);
  EXPECT_EQ(DefaultSession().EngineSession()->DirectoryCount(), 0);
}

TEST_F(DatabaseTest, AnUnusedTemporaryDatabaseGivesWayToAPlacedOneOfItsName) {
  // "Data" is not a path and no placed database has that name yet, so the session makes a
  // temporary one, in use until it is released.
  TVellumDatabase* temporary = DefaultSession().AcquireDatabase("Data", nullptr);
  ASSERT_TRUE(temporary->Temporary());
  EXPECT_EQ(RaisedMessage([&] { NewDatabase("Data", false); }), "Database name Data already exists.");
  // With its last use gone the temporary database no longer blocks the name, and the same call
  // that raised above now succeeds.
  DefaultSession().ReleaseDatabase(temporary);
  TVellumDatabase* placed = NewDatabase("Data", false);
  // The lookup ignores case: "DATA" finds "Data".
  EXPECT_EQ(DefaultSession().FindDatabase("DATA"), placed);
  for (int i = 0; i < DefaultSession().DatabaseCount(); ++i) EXPECT_FALSE(DefaultSession().Databases(i)->Temporary());
}

TEST_F(DatabaseTest, ADatabaseNamingASessionMadeLaterMovesThereWhenADataSetNeedsIt) {
  TTableBuilder b;
  b.Primary({b.Field("I", kFieldTypeInteger)});
  CreateTable("T", b);
  TVellumDatabase* database = NewDatabase("Data", false);
  database->SetSessionName("Work");
  // No session is called "Work" yet, so the database stays with the default one and keeps the name
  // for later.
  ASSERT_EQ(database->Session(), &DefaultSession());
  auto* session = Create<TVellumSession>(module_.get());
  session->SetSessionName("Work");
  auto* dataSet = Create<TTestDataSet>(module_.get());
  dataSet->SetSessionName("Work");
  dataSet->SetDatabaseName("Data");
  dataSet->TableName = "T";
  // Opening looks for "Data" in session "Work", which brings the waiting database over and
  // activates the session.
  dataSet->Open();
  EXPECT_EQ(dataSet->Database(), database);
  EXPECT_EQ(database->Session(), session);
  EXPECT_TRUE(session->Active());
  EXPECT_FALSE(database->Temporary());
}

TEST_F(DatabaseTest, DestroyingASessionLeavesItsDatabasesWithoutOne) {
  auto* session = Create<TVellumSession>(module_.get());
  session->SetSessionName("Work");
  auto* database = Create<TVellumDatabase>(module_.get());
  database->SetSessionName("Work");
  database->SetDatabaseName("Data");
  database->SetDirectory(dir_.Path().string());
  database->SetConnected(true);
  ASSERT_EQ(database->Session(), session);
  // The session is freed while its database is connected: the database must be disconnected and
  // its session pointer cleared, or the later Free would reach a destroyed session.
  session->Free();
  EXPECT_EQ(database->Session(), nullptr);
  EXPECT_FALSE(database->Connected());
  // The database still goes quietly.
  database->Free();
}

TEST_F(DatabaseTest, ADataSetHoldsItsDatabaseFromTheFirstUsageFlagToTheLast) {
  TTableBuilder b;
  b.Primary({b.Field("I", kFieldTypeInteger)});
  CreateTable("T", b);
  auto* dataSet = Create<TTestDataSet>(module_.get());
  dataSet->SetDatabaseName(Folder());
  dataSet->TableName = "T";
  // Setting a flag is enough to acquire the database; the data set need not be open.
  dataSet->SetUsageFlag(kUsageTableDefinition, true);
  TVellumDatabase* database = dataSet->Database();
  ASSERT_NE(database, nullptr);
  dataSet->Open();
  // A usage flag is a bit position, so the set is a mask. Two flags are set but the use count
  // stays 1, because the data set counts as one user.
  EXPECT_EQ(dataSet->UsageFlags(), (1u << kUsageTableDefinition) | (1u << kUsageCursorOpen));
  EXPECT_EQ(database->UseCount(), 1);
  EXPECT_EQ(RaisedMessage([&] { dataSet->SetDatabaseName("Other"); }),
            "Cannot perform this operation on an open dataset");
  dataSet->Close();
  EXPECT_EQ(dataSet->Database(), database);
  // Closing clears the cursor flag, but the table definition flag still holds the database, hence
  // a different message from the one for an open data set.
  EXPECT_EQ(RaisedMessage([&] { dataSet->SetDatabaseName("Other"); }),
            "Cannot perform this operation on an open database.");
  // Clearing the last flag releases the database. The component itself lives on with no users, so
  // its pointer can still be read below.
  dataSet->SetUsageFlag(kUsageTableDefinition, false);
  EXPECT_EQ(dataSet->Database(), nullptr);
  EXPECT_EQ(database->UseCount(), 0);
  // Disconnecting the database closes the data sets that hold it.
  dataSet->Open();
  database->SetConnected(false);
  EXPECT_FALSE(dataSet->Active());
  EXPECT_EQ(dataSet->Database(), nullptr);
}

}  // namespace
}  // namespace vellum::testing
