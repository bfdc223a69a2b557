/*
 * Starts and stops data access around each test and gives tests their tables and cursors. SetUp
 * registers the classes, a test creates a table through the default session, and a data set then
 * opens a cursor on it. TearDown stops data access, so derived fixtures destroy their data sets
 * first.
 */
#include "components_test_support.h"

#include "classlib/core/class_registry.h"
#include "classlib/core/property_table.h"
#include "components/component_classes.h"
#include "components/vellum_database.h"
#include "components/vellum_session.h"
#include "engine/data_cursor.h"
#include "engine/data_session.h"

namespace vellum::testing {

using namespace classlib;

const TClassInfo& TTestModule::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TTestModule, TComponent>("TTestModule", {});
  return info;
}

TDataCursor* TTestDataSet::CreateEngineCursor() {
  // The caller owns the returned cursor; if opening fails, it is deleted here.
  auto* cursor = new TDataCursor(Database()->EngineDirectory());
  try {
    cursor->SetTableName(TableName);
    cursor->SetExclusive(Exclusive);
    cursor->Open();
  } catch (...) {
    delete cursor;
    throw;
  }
  return cursor;
}

void ComponentsTest::SetUp() {
  RegisterVellumComponents();
  RegisterClass(TTestModule::StaticClass());
}

void ComponentsTest::TearDown() { StopDataAccess(); }

void ComponentsTest::CreateTable(const std::string& name, TTableBuilder& builder) {
  TDataSession* session = DefaultSession().GetEngineSession();
  TDataDirectory* directory = session->OpenDirectory("", Folder());
  try {
    // The cursor's scope ends before either CloseDirectory call, so the directory outlives it.
    TDataCursor creator(directory);
    creator.SetTableName(name);
    creator.SetExclusive(true);
    creator.CreateTable(builder.Definition());
  } catch (...) {
    static_cast<void>(session->CloseDirectory(directory));
    throw;
  }
  static_cast<void>(session->CloseDirectory(directory));
}

// Other exception types pass through to the test.
std::string RaisedMessage(const std::function<void()>& action) {
  try {
    action();
  } catch (const EDatabaseError& e) {
    return e.Message();
  }
  return {};
}

}  // namespace vellum::testing
