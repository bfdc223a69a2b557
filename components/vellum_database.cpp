/*
 * Connects a named database to an engine directory and lets its session find, create, share and
 * free the databases in its list. AcquireDatabase looks a database up or makes a temporary one,
 * connects it and counts a use; ReleaseDatabase takes the use back and may then disconnect or free
 * it. Being connected means that directory_ is not null, and outside of streaming the setters of
 * name, directory and session name raise in that state. Connecting settles the session and the
 * uniqueness of the name before the engine is asked; disconnecting closes the data sets before the
 * directory.
 */
#include "components/vellum_database.h"

#include "classlib/core/application_exception.h"
#include "classlib/core/property_table.h"
#include "classlib/core/string_utils.h"
#include "classlib/data/database_error.h"
#include "components/session_messages.h"
#include "components/vellum_db_data_set.h"
#include "components/vellum_session.h"
#include "engine/data_directory.h"
#include "engine/data_session.h"

namespace vellum {

using namespace classlib;

bool IsDatabasePath(std::string_view name) {
  // An empty name counts as a path, so a nameless temporary database opens with both engine name
  // and path empty.
  if (name.empty()) return true;
  // Double-byte character sets are never enabled, so every byte stands for itself.
  for (char c : name)
    if (c == ':' || c == '\\' || c == '/') return true;
  return false;
}

namespace {

// The parameter is unsigned because bytes 129 to 254 count as letters and would be negative in a
// signed char. Only a first character is judged here: "_2024" may start a name, "2024" may not.
bool MayStartIdentifier(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z') || (c >= 129 && c <= 254);
}

}  // namespace

const TClassInfo& TVellumDatabase::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TVellumDatabase, TComponent>(
      "TVellumDatabase",
      {Property("EngineVersion", &TVellumDatabase::EngineVersion, &TVellumDatabase::SetEngineVersion),
       Property("Connected", &TVellumDatabase::Connected, &TVellumDatabase::SetConnected).Default(false),
       Property("DatabaseName", &TVellumDatabase::DatabaseName, &TVellumDatabase::SetDatabaseName),
       Property("Directory", &TVellumDatabase::Directory, &TVellumDatabase::SetDirectory),
       Property("HandleShared", &TVellumDatabase::HandleShared, &TVellumDatabase::SetHandleShared).Default(false),
       Property("KeepConnection", &TVellumDatabase::KeepConnection, &TVellumDatabase::SetKeepConnection)
           .Default(true),
       Property("SessionName", &TVellumDatabase::SessionName, &TVellumDatabase::SetSessionName),
       Property("BeforeConnect", &TVellumDatabase::BeforeConnect)});
  return info;
}

TVellumDatabase::TVellumDatabase(TComponent* owner) : TComponent(owner) {
  // A database owned by a session joins that session, which is how the temporary ones made by
  // AcquireDatabase land in the right list.
  auto* ownerSession = dynamic_cast<TVellumSession*>(owner);
  session_ = ownerSession ? ownerSession : &DefaultSession();
  sessionName_ = session_->SessionName();
  session_->AddDatabase(this);
}

void TVellumDatabase::BeforeDestruction() {
  TComponent::BeforeDestruction();
  // The directory is closed while the object is still whole. An error is reported rather than
  // passed on, so destruction goes ahead.
  try {
    DisconnectDirectory();
  } catch (...) {
    HandleApplicationException(this);
  }
}

TVellumDatabase::~TVellumDatabase() {
  // session_ is null here when the session was destroyed first and called ForgetSession.
  if (session_) session_->RemoveDatabase(this);
}

std::string TVellumDatabase::EngineVersion() const { return std::string(kEngineVersion); }

void TVellumDatabase::Loaded() {
  TComponent::Loaded();
  try {
    if (connectedWhileLoading_)
      ConnectDirectory();
    else
      AttachSession(false);
  } catch (...) {
    // At design time the error is shown and the form still loads; at run time it reaches whoever
    // loads the form.
    if (!ComponentState().Contains(csDesigning)) throw;
    HandleApplicationException(this);
  }
}

void TVellumDatabase::SetConnected(bool value) {
  // The name, directory and session may not have been read yet, so the wish is kept and Loaded
  // acts on it.
  if (ComponentState().Contains(csReading) || ComponentState().Contains(csLoading)) {
    connectedWhileLoading_ = value;
    return;
  }
  if (value)
    ConnectDirectory();
  else
    DisconnectDirectory();
}

void TVellumDatabase::CheckDisconnected() const {
  if (Connected()) DatabaseError(session_messages::kDatabaseOpen, this);
}

void TVellumDatabase::SetDatabaseName(const std::string& name) {
  // Names from a stream are stored unchecked; AttachSession looks for duplicates once loading is
  // done.
  if (ComponentState().Contains(csReading)) {
    databaseName_ = name;
    return;
  }
  if (name == databaseName_) return;
  CheckDisconnected();
  // "Orders" passes, while "9Orders" and "C:\Orders" are refused unless the database is temporary.
  bool valid = name.empty() || temporary_ ||
               (!IsDatabasePath(name) && MayStartIdentifier(static_cast<unsigned char>(name[0])));
  if (!valid) DatabaseErrorFmt(session_messages::kInvalidDatabaseName, {name}, this);
  CheckUniqueName(name);
  databaseName_ = name;
}

std::string TVellumDatabase::Directory() const {
  // A temporary database with a plain name falls through to directoryText_, which AcquireDatabase
  // leaves empty, so the engine gets the name alone.
  if (temporary_ && IsDatabasePath(databaseName_)) return databaseName_;
  return directoryText_;
}

void TVellumDatabase::SetDirectory(const std::string& directory) {
  CheckDisconnected();
  directoryText_ = directory;
}

void TVellumDatabase::SetKeepConnection(bool value) {
  if (value == keepConnection_) return;
  keepConnection_ = value;
  // useCount_ counts acquisitions only, so a database opened through Connected and not acquired
  // closes at once. One in use stays open until its last release.
  if (!value && useCount_ == 0) DisconnectDirectory();
}

void TVellumDatabase::SetSessionName(const std::string& name) {
  CheckDisconnected();
  if (name == sessionName_) return;
  sessionName_ = name;
  // An unknown session name is tolerated for now: the database stays where it is, and connecting
  // looks the name up again and raises.
  AttachSession(false);
}

// Unlike AttachSession this takes over the session's name and checks no duplicates. With a null
// session the old sessionName_ stays.
void TVellumDatabase::AttachTo(TVellumSession* session) {
  if (session == session_) return;
  if (session_) session_->RemoveDatabase(this);
  session_ = session;
  if (session_) {
    session_->AddDatabase(this);
    sessionName_ = session_->SessionName();
  }
}

// The session lets go of its databases itself, when it is destroyed and after its
// deactivation has freed or disconnected them. Its removal from its owner, which comes
// first, leaves the database as it is: forgetting the session there would leave the
// database in the session's list, and a temporary one unreleased when it is freed.
void TVellumDatabase::ForgetSession(TVellumSession* session) {
  if (session_ == session) session_ = nullptr;
}

void TVellumDatabase::AttachSession(bool raise) {
  TVellumSession* found = raise ? Sessions().GetSession(sessionName_) : Sessions().FindSession(sessionName_);
  if (found && found != session_) {
    // The old list must drop the database before session_ is overwritten, or it would keep a
    // pointer nobody removes.
    if (session_) session_->RemoveDatabase(this);
    session_ = found;
    session_->AddDatabase(this);
  }
  try {
    CheckUniqueName(databaseName_);
  } catch (...) {
    // The move to the new session is not undone, so the clashing name is dropped instead;
    // FindDatabase passes over a nameless database that is not temporary.
    databaseName_.clear();
    throw;
  }
  if (raise && session_) session_->SetActive(true);
}

void TVellumDatabase::CheckUniqueName(const std::string& name) {
  if (name.empty() || !session_) return;
  TVellumDatabase* other = session_->FindDatabase(name);
  // Finding itself is no clash, so "orders" can be renamed to "Orders". Two databases may carry
  // one name when both are shared.
  if (!other || other == this || (other->handleShared_ && handleShared_)) return;
  // An idle temporary database gives way: if a finished table left a temporary "Orders" open with
  // a use count of 0, it is freed and the name becomes available.
  if (!other->temporary_ || other->useCount_ > 0) DatabaseErrorFmt(session_messages::kDuplicateDatabaseName, {name}, this);
  other->Free();
}

void TVellumDatabase::ConnectDirectory() {
  if (Connected()) return;
  // The handler runs before the name is checked and while still disconnected, so it can set the
  // name or directory.
  BeforeConnect(this);
  if (databaseName_.empty() && !temporary_) DatabaseError(session_messages::kDatabaseNameMissing, this);
  AttachSession(true);
  // A path travels as the directory alone: temporary "C:\data" gives name "" and path "C:\data",
  // while "Orders" in "D:\shop" gives "Orders" and "D:\shop".
  const std::string engineName = IsDatabasePath(databaseName_) ? std::string() : databaseName_;
  // Name and path are cut to 255 bytes. Both views point into local strings, which must live until
  // the directory is open.
  std::string_view name = std::string_view(engineName).substr(0, 255);
  const std::string directoryText = Directory();
  std::string_view path = std::string_view(directoryText).substr(0, 255);
  // A borrower of a shared directory counts a use of its own on it, so that the
  // lender's disconnection never frees it underneath.
  TDataDirectory* shared = handleShared_ ? session_->FindSharedDirectory(databaseName_) : nullptr;
  UnderSessionLock(*session_, [&] {
    TDataSession* engineSession = session_->GetEngineSession();
    // The lender is never this database, since the search takes connected ones only. The borrower
    // opens the lender's name and path, not its own.
    if (shared) {
      directory_ = shared->IsInMemory() ? engineSession->OpenDirectory(kMemoryDatabaseName, "")
                                        : engineSession->OpenDirectory(shared->DatabaseName(), shared->Path());
      borrowed_ = true;
    } else {
      directory_ = engineSession->OpenDirectory(name, path);
    }
  });
}

void TVellumDatabase::DisconnectDirectory() {
  if (!Connected()) return;
  // Data sets close while directory_ is still set, because closing their cursors may need it.
  CloseDataSets();
  // A data set's release may have disconnected the database already.
  if (!Connected()) return;
  TDataDirectory* directory = directory_;
  // The fields are reset before the engine is called, so the database already counts as
  // disconnected if closing raises.
  directory_ = nullptr;
  useCount_ = 0;
  borrowed_ = false;
  if (!session_ || !session_->Active()) return;
  // A directory the session no longer counts has nothing left to release.
  UnderSessionLock(*session_, [&] { static_cast<void>(session_->GetEngineSession()->CloseDirectory(directory)); });
}

void TVellumDatabase::CloseDataSets() {
  while (dataSets_.Count() > 0) {
    TVellumDBDataSet* dataSet = dataSets_.Last();
    // Detaching normally clears the last usage flag, which removes the data set from this list;
    // the forced removal below makes sure the loop moves on.
    dataSet->DetachFromDatabase();
    // A data set that could not let go is forgotten all the same.
    if (dataSets_.Count() > 0 && dataSets_.Last() == dataSet) {
      dataSets_.Delete(dataSets_.Count() - 1);
      dataSet->ForgetDatabase();
    }
  }
}

// ---- The session's databases --------------------------------------------------------

void TVellumSession::AddDatabase(TVellumDatabase* database) {
  if (databases_.IndexOf(database) < 0) databases_.Add(database);
}

void TVellumSession::RemoveDatabase(TVellumDatabase* database) { databases_.Remove(database); }

TVellumDatabase* TVellumSession::FindDatabase(std::string_view name) const {
  for (int i = 0; i < databases_.Count(); ++i) {
    TVellumDatabase* database = databases_.Items(i);
    // Case is ignored. An empty name can match a temporary database, but not an ordinary one that
    // has no name yet.
    if ((!database->DatabaseName().empty() || database->Temporary()) && AnsiSameText(database->DatabaseName(), name))
      return database;
  }
  return nullptr;
}

TVellumDatabase* TVellumSession::FindDatabaseForOwner(std::string_view name, TComponent* owner) const {
  for (int i = 0; i < databases_.Count(); ++i) {
    TVellumDatabase* database = databases_.Items(i);
    // Two forms may each hold a shared "Orders" in one session; a data set gets the one with its
    // own owner before the general search.
    if (database->Owner() == owner && database->HandleShared() && AnsiSameText(database->DatabaseName(), name))
      return database;
  }
  return FindDatabase(name);
}

TDataDirectory* TVellumSession::FindSharedDirectory(std::string_view name) const {
  for (int i = 0; i < databases_.Count(); ++i) {
    TVellumDatabase* database = databases_.Items(i);
    if (database->Connected() && database->HandleShared() && AnsiSameText(database->DatabaseName(), name))
      return database->EngineDirectory();
  }
  return nullptr;
}

TVellumDatabase* TVellumSession::AcquireDatabase(std::string_view name, TComponent* owner) {
  TVellumDatabase* database = nullptr;
  UnderSessionLock(*this, [&] {
    bool created = false;
    try {
      database = FindDatabaseForOwner(name, owner);
      if (!database) {
        database = Create<TVellumDatabase>(this);
        created = true;
        // The flag must be set before the name, because it is what lets a path pass
        // SetDatabaseName.
        database->temporary_ = true;
        database->SetDatabaseName(std::string(name));
        database->SetKeepConnection(keepConnections_);
      }
      database->ConnectDirectory();
    } catch (...) {
      // Only a database made in this call is freed on failure; one that was found stays in the
      // session.
      if (created) database->Free();
      throw;
    }
    // The use is counted after connecting succeeded, so a failure leaves no count to undo.
    ++database->useCount_;
  });
  return database;
}

void TVellumSession::ReleaseDatabase(TVellumDatabase* database) {
  // DisconnectDirectory may have zeroed the count already, so it must not drop below zero.
  if (database->useCount_ > 0) --database->useCount_;
  if (database->useCount_ != 0 || database->keepConnection_) return;
  if (!database->temporary_)
    database->DisconnectDirectory();
  else if (!database->ComponentState().Contains(csDestroying))
    database->Free();
}

}  // namespace vellum
