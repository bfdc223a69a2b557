#pragma once
// Shared by the components' tests: a temporary folder with engine tables made for the
// test, a data module to read form texts into, and a data set whose cursor-creating
// slot opens a cursor on a table of its database (tables and queries are components
// of their own).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "classlib/core/component.h"
#include "classlib/core/object.h"
#include "classlib/data/database_error.h"
#include "components/vellum_db_data_set.h"
#include "engine/table_definition_builder.h"
#include "temp_directory.h"

namespace vellum::testing {

// The root of the form texts the tests read.
class TTestModule : public classlib::TComponent {
 public:
  using TComponent::TComponent;
  static const classlib::TClassInfo& StaticClass();
  const classlib::TClassInfo& ClassType() const override { return StaticClass(); }
};

// A data set over one table of its database, opened shared or exclusive.
class TTestDataSet : public TVellumDBDataSet {
 public:
  using TVellumDBDataSet::TVellumDBDataSet;
  std::string TableName;
  bool Exclusive = false;
  using TVellumDataSet::StateBuffer;

 protected:
  TDataCursor* CreateEngineCursor() override;
};

class ComponentsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Creates the table in the test folder through the default session's engine session.
  void CreateTable(const std::string& name, TTableBuilder& builder);

 public:
  std::string Folder() const { return dir_.Path().string() + "/"; }
  TTempDirectory dir_;
};

// The message of the class library's database error that the action raises; empty
// when it raises nothing.
std::string RaisedMessage(const std::function<void()>& action);

}  // namespace vellum::testing
