// A session that goes while its data sets are open: freed on its own or with the owner
// that holds it and its tables and queries, in either order of creation. Its
// deactivation frees its temporary databases and disconnects the placed ones, each
// closing its data sets first, while the database still belongs to the session.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "classlib/data/data_set.h"
#include "classlib/data/field.h"
#include "components/vellum_database.h"
#include "components/vellum_query.h"
#include "components/vellum_session.h"
#include "components/vellum_table.h"
#include "components_test_support.h"

namespace vellum::testing {
namespace {

using namespace classlib;

// What each data set saw of its database when it closed.
struct TCloseLog : TObject {
  std::vector<std::string> closed;
  void BeforeClose(TDataSet* dataSet) {
    auto* db = static_cast<TVellumDBDataSet*>(dataSet)->Database();
    bool sound = db && db->Connected() && db->Session() && db->Session()->Active();
    closed.push_back(dataSet->Name() + (sound ? "" : " without its session"));
  }
};

class SessionLifetimeTest : public ComponentsTest {
 protected:
  void SetUp() override {
    ComponentsTest::SetUp();
    TTableBuilder books;
    books.Primary({books.Field("ID", kFieldTypeInteger)});
    books.Field("TITLE", kFieldTypeString, 20);
    CreateTable("BOOKS", books);
    TTestDataSet* fill = Create<TTestDataSet>(module_.get());
    fill->SetDatabaseName(Folder());
    fill->TableName = "BOOKS";
    fill->Open();
    for (int id : {3, 1, 2}) {
      fill->Append();
      fill->FieldByName("ID")->SetAsInteger(id);
      fill->FieldByName("TITLE")->SetAsString("T" + std::to_string(id));
      fill->Post();
    }
    fill->Free();
    std::filesystem::create_directory(PrivateDir());
  }
  void TearDown() override {
    module_.reset();
    ComponentsTest::TearDown();
  }
  std::string PrivateDir() const { return dir_.Path().string() + "/private"; }

  TVellumSession* NewSession(TComponent* owner, bool keepConnections) {
    auto* session = Create<TVellumSession>(owner);
    session->SetName("Session1");
    session->SetSessionName("Work");
    session->SetKeepConnections(keepConnections);
    session->SetPrivateDir(PrivateDir());
    return session;
  }
  // A live query, a query whose result is built in the private directory and a table,
  // all over the temporary database of the folder, and a table over a database placed
  // on the module.
  void NewDataSets() {
    live_ = NewQuery("Live", "SELECT * FROM BOOKS");
    built_ = NewQuery("Built", "SELECT * FROM BOOKS ORDER BY TITLE");
    table_ = NewTable("Table1", Folder());
    auto* placed = Create<TVellumDatabase>(module_.get());
    placed->SetName("Database1");
    placed->SetSessionName("Work");
    placed->SetDatabaseName("Data");
    placed->SetDirectory(dir_.Path().string());
    placedTable_ = NewTable("Table2", "Data");
  }
  TVellumQuery* NewQuery(const std::string& name, const std::string& sql) {
    auto* query = Create<TVellumQuery>(module_.get());
    query->SetName(name);
    query->SetSessionName("Work");
    query->SetDatabaseName(Folder());
    query->SQL()->SetText(sql);
    query->BeforeClose = TDataSetNotifyEvent::Bind<&TCloseLog::BeforeClose>(&log_);
    return query;
  }
  TVellumTable* NewTable(const std::string& name, const std::string& database) {
    auto* table = Create<TVellumTable>(module_.get());
    table->SetName(name);
    table->SetSessionName("Work");
    table->SetDatabaseName(database);
    table->SetTableName("BOOKS");
    table->BeforeClose = TDataSetNotifyEvent::Bind<&TCloseLog::BeforeClose>(&log_);
    return table;
  }
  void OpenAll() {
    live_->PrepareQuery();
    live_->Open();
    built_->Open();
    table_->Open();
    placedTable_->Open();
    table_->Next();
    ASSERT_EQ(built_->FieldByName("ID")->AsInteger(), 1);
    ASSERT_FALSE(std::filesystem::is_empty(PrivateDir()));
  }
  std::vector<std::string> Closed() {
    std::vector<std::string> names = log_.closed;
    std::sort(names.begin(), names.end());
    return names;
  }

  TOwned<TTestModule> module_{Create<TTestModule>(nullptr)};
  TCloseLog log_;
  TVellumQuery* live_ = nullptr;
  TVellumQuery* built_ = nullptr;
  TVellumTable* table_ = nullptr;
  TVellumTable* placedTable_ = nullptr;
};

const std::vector<std::string> kAllClosed = {"Built", "Live", "Table1", "Table2"};

TEST_F(SessionLifetimeTest, FreeingASessionClosesItsDataSetsThroughItsDatabasesFirst) {
  for (bool keepConnections : {true, false}) {
    SCOPED_TRACE(keepConnections ? "keeping connections" : "keeping no connections");
    TVellumSession* session = NewSession(nullptr, keepConnections);
    NewDataSets();
    OpenAll();
    session->Free();
    EXPECT_EQ(Closed(), kAllClosed);
    for (TVellumDBDataSet* dataSet : std::vector<TVellumDBDataSet*>{live_, built_, table_, placedTable_}) {
      EXPECT_FALSE(dataSet->Active()) << dataSet->Name();
      EXPECT_EQ(dataSet->Database(), nullptr) << dataSet->Name();
    }
    EXPECT_FALSE(live_->Prepared());
    auto* placed = static_cast<TVellumDatabase*>(module_->FindComponent("Database1"));
    EXPECT_FALSE(placed->Connected());
    EXPECT_EQ(placed->Session(), nullptr);
    // The built result's table went with its cursor.
    EXPECT_TRUE(std::filesystem::is_empty(PrivateDir()));
    module_->DestroyComponents();
    log_.closed.clear();
  }
}

// The owner frees its components the last created first: with the session made first,
// the data sets close themselves; made last, the session goes first and closes them.
class SessionOwnerTest : public SessionLifetimeTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SessionOwnerTest, AnOwnerOfTheSessionAndItsDataSetsIsFreedSoundly) {
  const bool sessionFirst = GetParam();
  for (bool keepConnections : {true, false}) {
    SCOPED_TRACE(keepConnections ? "keeping connections" : "keeping no connections");
    module_.reset(Create<TTestModule>(nullptr));
    if (sessionFirst) NewSession(module_.get(), keepConnections);
    NewDataSets();
    if (!sessionFirst) NewSession(module_.get(), keepConnections);
    OpenAll();
    // Data sets being destroyed close without their events: the sanitizers and the
    // private directory tell whether they closed soundly.
    module_.reset();
    EXPECT_TRUE(std::filesystem::is_empty(PrivateDir()));
    EXPECT_EQ(Sessions().FindSession("Work"), nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(CreationOrder, SessionOwnerTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "SessionFirst" : "DataSetsFirst";
                         });

}  // namespace
}  // namespace vellum::testing
