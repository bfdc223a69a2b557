/*
 * Registers the sessions of the process and ties each to an engine session, obtained on activation
 * and given up on deactivation. The first registered session starts and stops the engine, so the
 * others are activated after it and deactivated before it. One process-wide critical section
 * covers activation, automatic numbers and the locked engine calls; per-thread entries let it nest
 * and bring back the engine session that was current before. Settings live in the component and
 * are copied to the engine session while there is one. Automatic naming hands the session's name
 * on to the data sets and databases of the same owner.
 */
#include "components/vellum_session.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "classlib/core/application_exception.h"
#include "classlib/core/property_table.h"
#include "classlib/core/string_utils.h"
#include "classlib/data/database_error.h"
#include "components/session_messages.h"
#include "components/vellum_database.h"
#include "components/vellum_db_data_set.h"
#include "engine/data_session.h"
#include "engine/engine_start.h"
#include "platform/languages.h"

namespace vellum {

using namespace classlib;

namespace {

// A session's destructor looks at this pointer before it takes itself off the list, so sessions
// have to be freed while it is still set.
std::unique_ptr<TVellumSessionList> sessionList;
// Holds no ownership: the list's FreeAllSessions frees the object, and the session's destructor
// clears this pointer.
TVellumSession* defaultSession = nullptr;
TPasswordDialogRunner passwordDialogRunner;

// The session lock's depth, per thread and session. total counts every entry of the
// thread, so that a first entry for one session while the thread holds the lock for
// another is recognised.
struct TLockEntry {
  const TVellumSession* Session;
  std::int32_t Depth;
  TDataSession* Previous;  // the engine session current before the first entry
  bool RestorePrevious;
};
// The thread's entries. Nothing here has a destructor: a thread's thread_local objects
// are destroyed at exit before the static ones, and a static object's destructor (a
// program's or a benchmark's holder of the sessions) may still take the session lock.
// The block is freed whenever the thread holds no session lock, so nothing is left when
// a thread ends.
struct TLockEntries {
  TLockEntry* Items;
  std::int32_t Count;
  std::int32_t Capacity;
};
thread_local TLockEntries lockEntries{nullptr, 0, 0};
thread_local std::int32_t lockTotal = 0;

// The result points into the thread's block and is good only until the next AddEntry or
// RemoveEntry, which may move or free that block.
TLockEntry* FindEntry(const TVellumSession* session) {
  for (std::int32_t i = 0; i < lockEntries.Count; ++i)
    if (lockEntries.Items[i].Session == session) return &lockEntries.Items[i];
  return nullptr;
}

void AddEntry(const TLockEntry& entry) {
  // The block grows from nothing to 4 entries and then doubles, so a thread that holds the lock
  // for a fifth session moves to a block of 8.
  if (lockEntries.Count == lockEntries.Capacity) {
    const std::int32_t capacity = lockEntries.Capacity == 0 ? 4 : lockEntries.Capacity * 2;
    // The new block is allocated before the old one is given up, so a failed allocation leaves the
    // entries as they were.
    auto* items = new TLockEntry[static_cast<std::size_t>(capacity)];
    std::copy(lockEntries.Items, lockEntries.Items + lockEntries.Count, items);
    delete[] lockEntries.Items;
    lockEntries.Items = items;
    lockEntries.Capacity = capacity;
  }
  lockEntries.Items[lockEntries.Count++] = entry;
}

void RemoveEntry(const TVellumSession* session) {
  TLockEntry* entry = FindEntry(session);
  if (!entry) return;
  // The later entries move down one place, so removing B from A, B, C leaves A, C. For the last
  // entry the range is empty and only the count drops.
  std::copy(entry + 1, lockEntries.Items + lockEntries.Count, entry);
  if (--lockEntries.Count == 0) {
    delete[] lockEntries.Items;
    lockEntries = {nullptr, 0, 0};
  }
}

}  // namespace

// ---- Session list -------------------------------------------------------------------

TVellumSessionList::TVellumSessionList() = default;

TVellumSessionList::~TVellumSessionList() { FreeAllSessions(); }

void TVellumSessionList::AddSession(TVellumSession* session) {
  // The test for an empty list and the append happen under one lock; otherwise two threads could
  // both find the list empty and mark two default sessions.
  TList<TVellumSession*>& list = sessions_.LockList();
  if (list.Count() == 0) session->isDefault_ = true;
  list.Add(session);
  sessions_.UnlockList();
}

void TVellumSessionList::RemoveSession(TVellumSession* session) { sessions_.Remove(session); }

TVellumSession* TVellumSessionList::FindSession(std::string_view name) {
  TList<TVellumSession*>& list = sessions_.LockList();
  TVellumSession* found = nullptr;
  for (int i = 0; i < list.Count() && !found; ++i) {
    TVellumSession* session = list.Items(i);
    // An empty name is matched by the default flag and not by a name, so the lookup works whatever
    // the default session is called.
    if (name.empty() ? session->IsDefault() : AnsiSameText(session->SessionName(), name)) found = session;
  }
  sessions_.UnlockList();
  return found;
}

TVellumSession* TVellumSessionList::GetSession(std::string_view name) {
  TVellumSession* session = FindSession(name);
  if (!session) DatabaseErrorFmt(session_messages::kInvalidSessionName, {name});
  return session;
}

void TVellumSessionList::FreeAllSessions() {
  // Each session removes itself from the list as it is destroyed.
  for (;;) {
    // The lock is released before Free because the session's destructor locks the same list in
    // RemoveSession. The last entry is read afresh each round, as freeing one session may take
    // others with it.
    TList<TVellumSession*>& list = sessions_.LockList();
    TVellumSession* last = list.Count() > 0 ? list.Last() : nullptr;
    sessions_.UnlockList();
    if (!last) return;
    last->Free();
  }
}

TVellumSession* TVellumSessionList::DefaultSession() { return FindSession(""); }

int TVellumSessionList::Count() {
  int count = sessions_.LockList().Count();
  sessions_.UnlockList();
  return count;
}

TVellumSession* TVellumSessionList::Session(int index) {
  TList<TVellumSession*>& list = sessions_.LockList();
  // An index out of range gives nullptr instead of an error; Deactivate counts down over a list
  // that may shrink and relies on this.
  TVellumSession* session = index >= 0 && index < list.Count() ? list.Items(index) : nullptr;
  sessions_.UnlockList();
  return session;
}

TVellumSessionList& Sessions() {
  if (!sessionList) {
    // The list is stored before the session is created, because the session's constructor calls
    // Sessions() itself and would otherwise come back here without end.
    sessionList = std::make_unique<TVellumSessionList>();
    // Being the first registered, it is the default session.
    defaultSession = Create<TVellumSession>(nullptr);
    defaultSession->SetSessionName("Default");
  }
  return *sessionList;
}

TVellumSession& DefaultSession() {
  // Called for its effect: it creates the default session when there is no list yet.
  Sessions();
  return *defaultSession;
}

void StopDataAccess() {
  if (!sessionList) return;
  // The sessions go while sessionList still points at the list. reset() clears the pointer before
  // it destroys the list, and a session destroyed at that point would not take itself off. The
  // default session, registered first, is freed last.
  sessionList->FreeAllSessions();
  sessionList.reset();
  defaultSession = nullptr;
}

// ---- Session ------------------------------------------------------------------------

const TClassInfo& TVellumSession::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TVellumSession, TComponent>(
      "TVellumSession",
      {Property("EngineVersion", &TVellumSession::EngineVersion, &TVellumSession::SetEngineVersion),
       Property("Active", &TVellumSession::Active, &TVellumSession::SetActive).Default(false),
       Property("AutoSessionName", &TVellumSession::AutoSessionName, &TVellumSession::SetAutoSessionName)
           .Default(false),
       Property("ForceBufferFlush", &TVellumSession::ForceBufferFlush, &TVellumSession::SetForceBufferFlush)
           .Default(false),
       Property("KeepConnections", &TVellumSession::KeepConnections, &TVellumSession::SetKeepConnections)
           .Default(true),
       Property("LockRetryCount", &TVellumSession::LockRetryCount, &TVellumSession::SetLockRetryCount),
       Property("LockWaitTime", &TVellumSession::LockWaitTime, &TVellumSession::SetLockWaitTime),
       Property("PrivateDir", &TVellumSession::PrivateDir, &TVellumSession::SetPrivateDir),
       Property("SessionName", &TVellumSession::SessionName, &TVellumSession::SetSessionName)
           .Stored(&TVellumSession::SessionNameStored),
       Property("StrictChangeDetection", &TVellumSession::StrictChangeDetection,
                &TVellumSession::SetStrictChangeDetection)
           .Default(false),
       Property("LanguageID", &TVellumSession::LanguageID, &TVellumSession::SetLanguageID),
       Property("SortID", &TVellumSession::SortID, &TVellumSession::SetSortID),
       Property("OnPassword", &TVellumSession::OnPassword), Property("OnStartup", &TVellumSession::OnStartup)});
  return info;
}

namespace {

// The owner's session components other than session.
bool OwnerHoldsOtherSession(const TComponent* owner, const TVellumSession* session, bool autoNamedOnly) {
  // With autoNamedOnly just the automatically named sessions count. The constructor asks this way
  // to refuse a session beside such a one; SetAutoSessionName passes false and refuses when the
  // owner holds any other session.
  if (!owner) return false;
  for (int i = 0; i < owner->ComponentCount(); ++i) {
    auto* other = dynamic_cast<TVellumSession*>(owner->Components(i));
    if (other && other != session && (!autoNamedOnly || other->AutoSessionName())) return true;
  }
  return false;
}

}  // namespace

TVellumSession::TVellumSession(TComponent* owner) : TComponent(owner) {
  // The check comes before registration: a constructor that throws does not run the destructor, so
  // a session already in the list would stay there as a dangling pointer.
  if (OwnerHoldsOtherSession(owner, this, true)) DatabaseError(session_messages::kAutoSessionExists);
  // When no list exists yet, Sessions() first makes it together with the default session, so a
  // session created by the application is then the second entry and not the default.
  Sessions().AddSession(this);
  // Double-byte character sets are never enabled here: the user's default language.
  languageId_ = platform::UserDefaultLanguage();
}

void TVellumSession::BeforeDestruction() {
  TComponent::BeforeDestruction();
  try {
    // The session is closed here, while the object is still whole, and an error goes to the
    // application's handler, because an exception must not leave a destructor.
    SetActive(false);
  } catch (...) {
    HandleApplicationException(this);
  }
}

TVellumSession::~TVellumSession() {
  // Databases placed elsewhere that still name this session forget it.
  while (databases_.Count() > 0) {
    TVellumDatabase* database = databases_.Last();
    // The entry is taken out before the database is told, so the loop comes to an end whatever
    // ForgetSession does to the list.
    databases_.Delete(databases_.Count() - 1);
    database->ForgetSession(this);
  }
  if (autoSessionNumber_ >= 0 && sessionList) {
    // Clearing the bit gives the automatic number back, and a later session can take it.
    platform::TCriticalSectionGuard guard(sessionList->SessionLock());
    sessionList->AutoSessionNumbers().SetBits(autoSessionNumber_, false);
  }
  if (sessionList) sessionList->RemoveSession(this);
  if (defaultSession == this) defaultSession = nullptr;
}

void TVellumSession::Loaded() {
  TComponent::Loaded();
  try {
    // Naming comes before activation, so the owner's data sets and databases carry this session's
    // name when the engine session is made.
    if (autoSessionName_) PropagateName();
    if (activeWhileLoading_) SetActive(true);
  } catch (...) {
    // At run time a failure goes on to the caller; in the designer it is only reported and loading
    // continues.
    if (!ComponentState().Contains(csDesigning)) throw;
    HandleApplicationException(this);
  }
}

void TVellumSession::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  // Covers components that arrive after PropagateName has run: a data set stores the name and a
  // database is attached directly.
  if (operation != opInsert || !autoSessionName_ || component == this) return;
  if (auto* dataSet = dynamic_cast<TVellumDBDataSet*>(component)) {
    dataSet->StoreSessionName(sessionName_);
  } else if (auto* database = dynamic_cast<TVellumDatabase*>(component)) {
    database->AttachTo(this);
  }
}

void TVellumSession::SetName(const std::string& name) {
  TComponent::SetName(name);
  // The automatic session name is built from the component name, so a rename has to rebuild it.
  if (autoSessionName_) ApplyAutoName();
}

void TVellumSession::SetActive(bool value) {
  // While properties are being read the wish is only noted. Loaded carries it out once the other
  // properties, such as the session name, have their values.
  if (ComponentState().Contains(csReading) || ComponentState().Contains(csLoading)) {
    activeWhileLoading_ = value;
    return;
  }
  if (value == Active()) return;
  if (value)
    Activate();
  else
    Deactivate();
}

namespace {

// Used when the default session next starts the engine; a change has no effect on an engine
// already running.
TEngineSettings startSettings = DefaultEngineSettings();

}  // namespace

void SetStartEngineSettings(const TEngineSettings& settings) { startSettings = settings; }

void TVellumSession::Activate() {
  // The section is entered again on the same thread when a session activates the default one
  // below, or when LockSession leads here, so it has to be re-entrant.
  platform::TCriticalSectionGuard guard(Sessions().SessionLock());
  // The event comes before the name check, so a handler can still supply a missing session name.
  OnStartup(this);
  if (sessionName_.empty()) DatabaseError(session_messages::kSessionNameMissing, this);
  // Activating the default session starts the engine, which CreateEngineSession below depends on.
  if (!isDefault_) DefaultSession().SetActive(true);
  if (isDefault_) {
    // Works on a copy, so this session's lock values do not alter the stored start settings.
    TEngineSettings settings = startSettings;
    settings.LockRetryCount = lockRetryCount_;
    settings.LockWaitTime = lockWaitTime_;
    StartEngine(settings);
    engineSession_ = CurrentEngineSession();
  } else {
    engineSession_ = CreateEngineSession();
    SetCurrentEngineSession(engineSession_);
  }
  try {
    CopySettings();
  } catch (...) {
    // The engine session exists by now, so a failed copy is undone through the full deactivation
    // before the error goes on.
    Deactivate();
    throw;
  }
}

void TVellumSession::CopySettings() {
  // The engine gets at most 255 characters, while the property keeps the whole text.
  engineSession_->SetPrivateDir(std::string_view(privateDir_).substr(0, 255));
  engineSession_->StrictChangeDetection = strictChangeDetection_;
  engineSession_->ForceBufferFlush = forceBufferFlush_;
  engineSession_->LockRetryCount = lockRetryCount_;
  engineSession_->LockWaitTime = lockWaitTime_;
  engineSession_->LanguageID = languageId_;
  engineSession_->SortID = sortId_;
}

void TVellumSession::Deactivate() {
  platform::TCriticalSectionGuard guard(Sessions().SessionLock());
  if (isDefault_) {
    // The engine stops with the default session: every other session goes first, the
    // last registered first, so that none is left over a stopped engine.
    for (int i = Sessions().Count() - 1; i >= 0; --i) {
      TVellumSession* other = Sessions().Session(i);
      if (other && other != this && other->Active()) other->SetActive(false);
    }
  }
  // The databases below are closed with their own engine session current, since another one may
  // have been selected meanwhile.
  SetCurrentEngineSession(engineSession_);
  struct TFinish {
    TVellumSession* self;
    // Runs when the block is left, also by an exception from a database, so the engine session is
    // given up and Active() turns false in either case.
    ~TFinish() {
      if (self->isDefault_) {
        StopEngine();
      } else {
        FreeEngineSession(self->engineSession_);
        // The freed engine session must not stay current, so the default session's takes its place
        // if there is one.
        if (defaultSession && defaultSession->engineSession_) SetCurrentEngineSession(defaultSession->engineSession_);
      }
      self->engineSession_ = nullptr;
    }
  } finish{this};
  for (int i = databases_.Count() - 1; i >= 0; --i) {
    // Closing one database may remove several from the list. With the list down from 5 to 2
    // entries, the indexes 3 and 2 are skipped and work goes on at 1.
    if (i >= databases_.Count()) continue;
    TVellumDatabase* database = databases_.Items(i);
    // A temporary database is freed; one placed by the application is only disconnected and stays
    // in the list for the next activation.
    if (database->Temporary())
      database->Free();
    else
      database->SetConnected(false);
  }
}

void TVellumSession::LockSession() {
  TLockEntry* entry = FindEntry(this);
  if (entry) {
    ++entry->Depth;
    ++lockTotal;
    return;
  }
  platform::TCriticalSection& section = Sessions().SessionLock();
  section.Enter();
  // A first entry while this thread holds the lock for another session: that
  // session's engine session comes back when this one's lock ends.
  TLockEntry fresh{this, 1, nullptr, lockTotal > 0 && EngineStarted()};
  // With the lock held for session A, a first entry for B notes A's engine session here, and the
  // last UnlockSession of B makes it current again.
  if (fresh.RestorePrevious) fresh.Previous = CurrentEngineSession();
  AddEntry(fresh);
  ++lockTotal;
  try {
    // The entry is already in place, so an OnStartup handler that locks this session during
    // activation only raises the depth.
    GetEngineSession();
  } catch (...) {
    // A failed activation undoes the entry, the total and the section, so the caller must not call
    // UnlockSession after an exception.
    RemoveEntry(this);
    --lockTotal;
    section.Leave();
    throw;
  }
}

void TVellumSession::UnlockSession() {
  TLockEntry* entry = FindEntry(this);
  // An unlock without a matching lock on this thread is ignored.
  if (!entry) return;
  --lockTotal;
  // After two locks the first unlock brings the depth to 1 and stops here; the second brings it to
  // 0 and releases the section.
  if (--entry->Depth > 0) return;
  // The earlier engine session is put back while the section is still held. The engine may have
  // stopped under the lock, and then there is nothing to select.
  if (entry->RestorePrevious && EngineStarted()) SetCurrentEngineSession(entry->Previous);
  RemoveEntry(this);
  Sessions().SessionLock().Leave();
}

TDataSession* TVellumSession::GetEngineSession() {
  if (!Active()) SetActive(true);
  // Needed for an active session too, because work for another session may have made a different
  // engine session current.
  SetCurrentEngineSession(engineSession_);
  return engineSession_;
}


void TVellumSession::AddPassword(const std::string& password) {
  // Locking activates an inactive session, so engineSession_ is set inside the work. The password
  // is cut to 255 characters here and in RemovePassword, so both hand the engine the same text.
  UnderSessionLock(*this, [&] { engineSession_->AddPassword(std::string_view(password).substr(0, 255)); });
}

void TVellumSession::RemovePassword(const std::string& password) {
  UnderSessionLock(*this, [&] { engineSession_->RemovePassword(std::string_view(password).substr(0, 255)); });
}

void TVellumSession::RemoveAllPasswords() {
  UnderSessionLock(*this, [&] { engineSession_->RemoveAllPasswords(); });
}

void TVellumSession::CheckInactive() const {
  if (Active()) DatabaseError(session_messages::kSessionActive, this);
}

template <class T, class Copy>
void TVellumSession::SetEngineSetting(T& field, T value, Copy copy) {
  // An inactive session has no engine session to update; CopySettings passes the field on at
  // activation.
  if (!Active()) {
    field = value;
    return;
  }
  UnderSessionLock(*this, [&] {
    // The comparison is made under the lock, so the field and the engine's copy change together.
    if (field == value) return;
    field = value;
    copy(*engineSession_);
  });
}

void TVellumSession::SetForceBufferFlush(bool value) {
  SetEngineSetting(forceBufferFlush_, value, [&](TDataSession& s) { s.ForceBufferFlush = value; });
}
void TVellumSession::SetStrictChangeDetection(bool value) {
  SetEngineSetting(strictChangeDetection_, value, [&](TDataSession& s) { s.StrictChangeDetection = value; });
}
void TVellumSession::SetLockRetryCount(std::uint8_t value) {
  SetEngineSetting(lockRetryCount_, value, [&](TDataSession& s) { s.LockRetryCount = value; });
}
void TVellumSession::SetLockWaitTime(std::uint16_t value) {
  SetEngineSetting(lockWaitTime_, value, [&](TDataSession& s) { s.LockWaitTime = value; });
}
void TVellumSession::SetLanguageID(std::uint16_t value) {
  SetEngineSetting(languageId_, value, [&](TDataSession& s) { s.LanguageID = value; });
}
void TVellumSession::SetSortID(std::uint16_t value) {
  SetEngineSetting(sortId_, value, [&](TDataSession& s) { s.SortID = value; });
}
void TVellumSession::SetPrivateDir(const std::string& text) {
  SetEngineSetting(privateDir_, text,
                   [&](TDataSession& s) { s.SetPrivateDir(std::string_view(text).substr(0, 255)); });
}

void TVellumSession::SetSessionName(const std::string& name) {
  // With automatic naming on, only ApplyAutoName may set the name, and it raises namingInProgress_
  // to get through.
  if (autoSessionName_ && !namingInProgress_) DatabaseError(session_messages::kAutoSessionActive, this);
  CheckInactive();
  // An empty name would find the default session in FindSession, so it skips the search. It is
  // accepted here and refused by Activate.
  if (!name.empty()) {
    TVellumSession* other = Sessions().FindSession(name);
    // Finding itself is no duplicate, so a session "Orders" can be renamed "ORDERS".
    if (other && other != this) DatabaseErrorFmt(session_messages::kDuplicateSessionName, {name}, this);
  }
  sessionName_ = name;
}

void TVellumSession::SetAutoSessionName(bool value) {
  if (value == autoSessionName_) return;
  if (value) {
    CheckInactive();
    if (OwnerHoldsOtherSession(Owner(), this, false)) DatabaseError(session_messages::kAutoSessionOnly, this);
    autoSessionNumber_ = -1;
    {
      platform::TCriticalSectionGuard guard(Sessions().SessionLock());
      TBits& numbers = Sessions().AutoSessionNumbers();
      // OpenBit gives the lowest free number, or one past the end when all are taken: with 0 and 1
      // in use and a size of 2 it gives 2, and the set grows to 3. Search and marking share one
      // lock, so two sessions cannot get the same number.
      autoSessionNumber_ = numbers.OpenBit();
      if (autoSessionNumber_ >= numbers.Size()) numbers.SetSize(autoSessionNumber_ + 1);
      numbers.SetBits(autoSessionNumber_, true);
    }
    autoSessionName_ = true;
    ApplyAutoName();
    return;
  }
  if (autoSessionNumber_ >= 0) {
    platform::TCriticalSectionGuard guard(Sessions().SessionLock());
    Sessions().AutoSessionNumbers().SetBits(autoSessionNumber_, false);
  }
  autoSessionName_ = false;
}

void TVellumSession::ApplyAutoName() {
  namingInProgress_ = true;
  try {
    // Numbers start at 0 and names at 1, so a component Session1 with number 2 is called
    // "Session1_3".
    SetSessionName(Name() + "_" + std::to_string(autoSessionNumber_ + 1));
  } catch (...) {
    namingInProgress_ = false;
    throw;
  }
  namingInProgress_ = false;
  PropagateName();
}

void TVellumSession::PropagateName() {
  TComponent* owner = Owner();
  if (!owner) return;
  for (int i = 0; i < owner->ComponentCount(); ++i) {
    TComponent* component = owner->Components(i);
    if (auto* dataSet = dynamic_cast<TVellumDBDataSet*>(component)) {
      // Equal names are left alone, so the setter runs just for components whose session really
      // changes.
      if (!AnsiSameText(dataSet->SessionName(), sessionName_)) dataSet->SetSessionName(sessionName_);
    } else if (auto* database = dynamic_cast<TVellumDatabase*>(component)) {
      if (!AnsiSameText(database->SessionName(), sessionName_)) database->SetSessionName(sessionName_);
    }
  }
}

// ---- Password request ---------------------------------------------------------------

TPasswordDialogRunner SetPasswordDialogRunner(TPasswordDialogRunner runner) {
  // The old runner is moved out before the new one takes its place, so a caller can put it back
  // later.
  TPasswordDialogRunner previous = std::move(passwordDialogRunner);
  passwordDialogRunner = std::move(runner);
  return previous;
}

bool SessionPasswordCallback(void* userData) {
  auto* session = static_cast<TVellumSession*>(userData);
  if (session->OnPassword) {
    // Starts as false, so a handler that leaves it untouched ends the request. An assigned handler
    // takes the place of the dialog runner altogether.
    bool continueOn = false;
    session->OnPassword(session, continueOn);
    return continueOn;
  }
  return passwordDialogRunner ? passwordDialogRunner(*session) : false;
}

}  // namespace vellum
