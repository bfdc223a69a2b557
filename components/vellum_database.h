#pragma once
// TVellumDatabase: connects a database name to an open engine directory of its
// session's engine session. Tables and queries acquire a database of their name from
// the session (which makes a temporary one when none exists) while they need it, and
// release it again; a database name is a component's name or, for temporary
// databases, a directory path; "MEMORY" is the in-memory database.
#include <cstdint>
#include <string>
#include <string_view>

#include "classlib/core/component.h"
#include "classlib/core/event.h"
#include "classlib/core/list.h"

namespace vellum {

class TDataDirectory;
class TVellumDBDataSet;
class TVellumSession;

// True when the name is empty or holds ':', '\' or '/' (a folder path).
bool IsDatabasePath(std::string_view name);

class TVellumDatabase : public classlib::TComponent {
 public:
  explicit TVellumDatabase(classlib::TComponent* owner);
  ~TVellumDatabase() override;
  static const classlib::TClassInfo& StaticClass();
  const classlib::TClassInfo& ClassType() const override { return StaticClass(); }
  void BeforeDestruction() override;
  void Loaded() override;

  std::string EngineVersion() const;
  void SetEngineVersion(const std::string&) {}
  bool Connected() const { return directory_ != nullptr; }
  void SetConnected(bool value);
  const std::string& DatabaseName() const { return databaseName_; }
  void SetDatabaseName(const std::string& name);
  // The database name itself for a temporary database named by a path.
  std::string Directory() const;
  void SetDirectory(const std::string& directory);
  bool HandleShared() const { return handleShared_; }
  void SetHandleShared(bool value) { handleShared_ = value; }
  bool KeepConnection() const { return keepConnection_; }
  void SetKeepConnection(bool value);
  const std::string& SessionName() const { return sessionName_; }
  void SetSessionName(const std::string& name);
  classlib::TNotifyEvent BeforeConnect;

  TDataDirectory* EngineDirectory() const { return directory_; }
  TVellumSession* Session() const { return session_; }
  bool Temporary() const { return temporary_; }
  bool Borrowed() const { return borrowed_; }
  std::int32_t UseCount() const { return useCount_; }
  int DataSetCount() const { return dataSets_.Count(); }

  void ConnectDirectory();
  void DisconnectDirectory();
  // Every data set holding the database detaches itself, the last first.
  void CloseDataSets();
  // Finds the session named by SessionName and moves to it; raise: an unknown name
  // raises, and the session is activated.
  void AttachSession(bool raise);
  void CheckUniqueName(const std::string& name);

  // Bookkeeping for the session and the data sets.
  void AttachTo(TVellumSession* session);
  // Called by the session being destroyed: the database no longer belongs to one.
  void ForgetSession(TVellumSession* session);
  void AddDataSet(TVellumDBDataSet* dataSet) { dataSets_.Add(dataSet); }
  void RemoveDataSet(TVellumDBDataSet* dataSet) { dataSets_.Remove(dataSet); }

 private:
  friend class TVellumSession;
  void CheckDisconnected() const;

  classlib::TList<TVellumDBDataSet*> dataSets_;
  bool keepConnection_ = true;
  bool temporary_ = false;
  bool connectedWhileLoading_ = false;
  bool borrowed_ = false;
  bool handleShared_ = false;
  std::int32_t useCount_ = 0;
  TDataDirectory* directory_ = nullptr;
  TVellumSession* session_ = nullptr;
  std::string sessionName_;
  std::string databaseName_;
  std::string directoryText_;
};

}  // namespace vellum
