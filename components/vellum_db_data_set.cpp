/*
 * Turns a data set's reasons for needing a database into bits of usage_: the first bit acquires
 * the database from the named session, and clearing the last one gives it back. The cursor's bit
 * is set before the inherited open and cleared after the inherited close, so the database is held
 * for as long as the cursor.
 */
#include "components/vellum_db_data_set.h"

#include "classlib/core/property_table.h"
#include "classlib/data/database_error.h"
#include "components/session_messages.h"
#include "components/vellum_database.h"
#include "components/vellum_session.h"

namespace vellum {

using namespace classlib;

const TClassInfo& TVellumDBDataSet::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TVellumDBDataSet, TVellumDataSet>(
      "TVellumDBDataSet",
      {Property("DatabaseName", &TVellumDBDataSet::DatabaseName, &TVellumDBDataSet::SetDatabaseName),
       Property("SessionName", &TVellumDBDataSet::SessionName, &TVellumDBDataSet::SetSessionName)});
  return info;
}

TVellumDBDataSet::TVellumDBDataSet(TComponent* owner) : TVellumDataSet(owner) {}

void TVellumDBDataSet::BeforeDestruction() {
  TVellumDataSet::BeforeDestruction();
  // Whatever flag is left lets go of the database while the data set is whole.
  while (usage_ != 0) {
    std::uint8_t flag = 0;
    while (!(usage_ & (1u << flag))) ++flag;
    try {
      SetUsageFlag(flag, false);
    } catch (...) {
      // The bit is cleared by hand when the release raised, otherwise the loop would never end.
      usage_ &= static_cast<std::uint16_t>(~(1u << flag));
    }
  }
}

TVellumDBDataSet::~TVellumDBDataSet() {
  if (database_) database_->RemoveDataSet(this);
}

void TVellumDBDataSet::StoreDatabaseName(const std::string& name) {
  databaseName_ = name;
  DataEvent(dePropertyChange, 0);
}

void TVellumDBDataSet::SetDatabaseName(const std::string& name) {
  if (name == databaseName_) return;
  CheckInactive();
  // An inactive data set can still hold its database, for instance for a prepared query.
  if (database_) DatabaseError(session_messages::kDatabaseOpen, this);
  StoreDatabaseName(name);
}

void TVellumDBDataSet::SetSessionName(const std::string& name) {
  CheckInactive();
  sessionName_ = name;
  DataEvent(dePropertyChange, 0);
}

TVellumDatabase* TVellumDBDataSet::GetDatabase() {
  return Sessions().GetSession(sessionName_)->AcquireDatabase(databaseName_, Owner());
}

void TVellumDBDataSet::ReattachFromDefaultSession() {
  if (sessionName_.empty() || databaseName_.empty()) return;
  TVellumSession* session = Sessions().FindSession(sessionName_);
  if (!session || session->FindDatabaseForOwner(databaseName_, this)) return;
  TVellumDatabase* held = DefaultSession().FindDatabaseForOwner(databaseName_, this);
  // A database loaded before its session existed may still sit in the default session. It looks up
  // its own SessionName again here, so that acquiring finds it instead of making a temporary one.
  if (held && held->Session() != session) held->AttachSession(true);
}

void TVellumDBDataSet::SetUsageFlag(std::uint8_t flag, bool on) {
  const auto bit = static_cast<std::uint16_t>(1u << flag);
  if (on) {
    if (usage_ & bit) return;
    if (usage_ == 0) {
      ReattachFromDefaultSession();
      // The bit is set only after this succeeds, so a failed acquisition leaves usage_ at 0.
      database_ = GetDatabase();
      database_->AddDataSet(this);
    }
    usage_ |= bit;
    return;
  }
  if (!(usage_ & bit)) return;
  usage_ &= static_cast<std::uint16_t>(~bit);
  if (usage_ != 0) return;
  // The link is cut on both sides first, because ReleaseDatabase may free the database.
  TVellumDatabase* database = database_;
  database_ = nullptr;
  database->RemoveDataSet(this);
  if (TVellumSession* session = database->Session()) session->ReleaseDatabase(database);
}

void TVellumDBDataSet::DetachFromDatabase() { Close(); }

void TVellumDBDataSet::OpenCursor(bool infoQuery) {
  SetUsageFlag(kUsageCursorOpen, true);
  try {
    TVellumDataSet::OpenCursor(infoQuery);
  } catch (...) {
    // A failed open is undone in the order of a normal close, cursor first.
    TVellumDataSet::CloseCursor();
    SetUsageFlag(kUsageCursorOpen, false);
    throw;
  }
}

void TVellumDBDataSet::CloseCursor() {
  TVellumDataSet::CloseCursor();
  SetUsageFlag(kUsageCursorOpen, false);
}

}  // namespace vellum
