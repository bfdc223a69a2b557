#pragma once
// TVellumDBDataSet: a data set bound to a session and a database by name. Each reason
// for which it needs its database (the cursor is open, the query is prepared, a table
// definition is read, ...) is one usage flag: the first flag acquires the database
// from the session and the last one releases it.
#include <cstdint>
#include <string>

#include "components/vellum_data_set.h"

namespace vellum {

class TVellumDatabase;

// The usage flags.
enum TDBUsage : std::uint8_t {
  kUsageCursorOpen = 0,
  kUsageQueryPrepared = 1,
  kUsageTableDefinition = 3,
  kUsageFieldDefs = 4,
  kUsageIndexDefs = 5,
};

class TVellumDBDataSet : public TVellumDataSet {
 public:
  explicit TVellumDBDataSet(classlib::TComponent* owner);
  ~TVellumDBDataSet() override;
  static const classlib::TClassInfo& StaticClass();
  const classlib::TClassInfo& ClassType() const override { return StaticClass(); }
  void BeforeDestruction() override;

  const std::string& DatabaseName() const { return databaseName_; }
  virtual void SetDatabaseName(const std::string& name);
  const std::string& SessionName() const { return sessionName_; }
  void SetSessionName(const std::string& name);
  // Stores the name without checks or events (an auto-named session's insertion).
  void StoreSessionName(const std::string& name) { sessionName_ = name; }

  // The acquired database; nullptr while no usage flag is set.
  TVellumDatabase* Database() const { return database_; }
  std::uint16_t UsageFlags() const { return usage_; }
  virtual void SetUsageFlag(std::uint8_t flag, bool on);
  // Closes the data set (a query also unprepares).
  virtual void DetachFromDatabase();
  // The session named by SessionName acquires the database named by DatabaseName.
  TVellumDatabase* GetDatabase();
  // The database let go of the data set while it still held flags: they are dropped.
  void ForgetDatabase() {
    usage_ = 0;
    database_ = nullptr;
  }

 protected:
  void OpenCursor(bool infoQuery) override;
  void CloseCursor() override;
  // Stores the name and tells the data links (tables store "Memory" for in-memory
  // tables through it).
  void StoreDatabaseName(const std::string& name);

 private:
  void ReattachFromDefaultSession();

  std::uint16_t usage_ = 0;
  TVellumDatabase* database_ = nullptr;
  std::string databaseName_;
  std::string sessionName_;
};

}  // namespace vellum
