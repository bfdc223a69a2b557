#pragma once
// TVellumSession: the application's handle on one engine session. It starts the engine
// (the default session only), carries the engine settings and the table passwords, and
// keeps the database components through which data sets reach their directories.
// TVellumSessionList registers every session of the process; the first registered is
// the default session "Default", whose activation starts the engine and whose
// deactivation stops it.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "classlib/core/bits.h"
#include "classlib/core/component.h"
#include "classlib/core/event.h"
#include "classlib/core/list.h"
#include "classlib/core/thread_list.h"
#include "engine/engine_settings.h"
#include "platform/critical_section.h"

namespace vellum {

class TDataDirectory;
class TDataSession;
class TVellumDatabase;
class TVellumSession;

using TVellumPasswordEvent = classlib::TEvent<classlib::TObject*, bool&>;

inline constexpr std::string_view kEngineVersion = "2.10";

class TVellumSessionList {
 public:
  TVellumSessionList();
  // Frees every session still registered, the last registered first.
  ~TVellumSessionList();
  TVellumSessionList(const TVellumSessionList&) = delete;
  TVellumSessionList& operator=(const TVellumSessionList&) = delete;

  // Marks the session as the default one when the list is empty, then appends it.
  void AddSession(TVellumSession* session);
  void RemoveSession(TVellumSession* session);
  // An empty name gives the default session; otherwise the first session of that name
  // without regard to case, or nullptr.
  TVellumSession* FindSession(std::string_view name);
  // As FindSession; none raises "Session name %s is not valid.".
  TVellumSession* GetSession(std::string_view name);
  void FreeAllSessions();
  TVellumSession* DefaultSession();
  int Count();
  TVellumSession* Session(int index);

  platform::TCriticalSection& SessionLock() { return sessionLock_; }
  classlib::TBits& AutoSessionNumbers() { return numbers_; }

 private:
  classlib::TThreadList<TVellumSession*> sessions_;
  classlib::TBits numbers_;
  platform::TCriticalSection sessionLock_;
};

// The session list of the process and its default session, made when first asked for
// (the start of the data-access layer).
TVellumSessionList& Sessions();
TVellumSession& DefaultSession();
// The end of the data-access layer: frees the list and with it every session; the
// default session's deactivation stops the engine. A later Sessions() starts afresh.
void StopDataAccess();
// The engine settings the default session gives StartEngine (the scrambling seeds; the
// lock retries come from the session's own properties).
void SetStartEngineSettings(const TEngineSettings& settings);

class TVellumSession : public classlib::TComponent {
 public:
  explicit TVellumSession(classlib::TComponent* owner);
  ~TVellumSession() override;
  static const classlib::TClassInfo& StaticClass();
  const classlib::TClassInfo& ClassType() const override { return StaticClass(); }
  void BeforeDestruction() override;
  void Loaded() override;
  void Notification(classlib::TComponent* component, classlib::TOperation operation) override;
  void SetName(const std::string& name) override;

  std::string EngineVersion() const { return std::string(kEngineVersion); }
  void SetEngineVersion(const std::string&) {}
  bool Active() const { return engineSession_ != nullptr; }
  void SetActive(bool value);
  bool AutoSessionName() const { return autoSessionName_; }
  void SetAutoSessionName(bool value);
  bool KeepConnections() const { return keepConnections_; }
  void SetKeepConnections(bool value) { keepConnections_ = value; }
  const std::string& SessionName() const { return sessionName_; }
  void SetSessionName(const std::string& name);
  const std::string& PrivateDir() const { return privateDir_; }
  void SetPrivateDir(const std::string& text);
  bool ForceBufferFlush() const { return forceBufferFlush_; }
  void SetForceBufferFlush(bool value);
  bool StrictChangeDetection() const { return strictChangeDetection_; }
  void SetStrictChangeDetection(bool value);
  std::uint8_t LockRetryCount() const { return lockRetryCount_; }
  void SetLockRetryCount(std::uint8_t value);
  std::uint16_t LockWaitTime() const { return lockWaitTime_; }
  void SetLockWaitTime(std::uint16_t value);
  std::uint16_t LanguageID() const { return languageId_; }
  void SetLanguageID(std::uint16_t value);
  std::uint16_t SortID() const { return sortId_; }
  void SetSortID(std::uint16_t value);
  bool IsDefault() const { return isDefault_; }
  std::int32_t AutoSessionNumber() const { return autoSessionNumber_; }

  classlib::TNotifyEvent OnStartup;
  TVellumPasswordEvent OnPassword;

  // The nested session lock. The critical section is process-wide; the depth is kept
  // per session and thread.
  void LockSession();
  void UnlockSession();
  // Makes this session's engine session current (activating the session when it is
  // inactive) and returns it.
  TDataSession* GetEngineSession();
  // The engine session while active, nullptr while inactive; no side effect.
  TDataSession* EngineSession() const { return engineSession_; }
  void AddPassword(const std::string& password);
  void RemovePassword(const std::string& password);
  void RemoveAllPasswords();
  void CheckInactive() const;

  // Database bookkeeping.
  void AddDatabase(TVellumDatabase* database);
  void RemoveDatabase(TVellumDatabase* database);
  int DatabaseCount() const { return databases_.Count(); }
  TVellumDatabase* Databases(int index) const { return databases_.Items(index); }
  TVellumDatabase* FindDatabase(std::string_view name) const;
  TVellumDatabase* FindDatabaseForOwner(std::string_view name, classlib::TComponent* owner) const;
  TDataDirectory* FindSharedDirectory(std::string_view name) const;
  // A connected database of the name for the owner, one use more; a temporary one is
  // made when none exists.
  TVellumDatabase* AcquireDatabase(std::string_view name, classlib::TComponent* owner);
  void ReleaseDatabase(TVellumDatabase* database);

 private:
  void Activate();
  void Deactivate();
  void CopySettings();
  void ApplyAutoName();
  void PropagateName();
  template <class T, class Copy>
  void SetEngineSetting(T& field, T value, Copy copy);
  bool SessionNameStored() const { return !autoSessionName_; }

  TDataSession* engineSession_ = nullptr;
  classlib::TList<TVellumDatabase*> databases_;
  bool activeWhileLoading_ = false;
  bool keepConnections_ = true;
  bool isDefault_ = false;
  bool autoSessionName_ = false;
  bool namingInProgress_ = false;
  std::string sessionName_;
  std::int32_t autoSessionNumber_ = -1;
  std::string privateDir_;
  bool forceBufferFlush_ = false;
  bool strictChangeDetection_ = false;
  std::uint8_t lockRetryCount_ = 15;
  std::uint16_t lockWaitTime_ = 100;
  std::uint16_t languageId_ = 0;
  std::uint16_t sortId_ = 0;

  friend class TVellumSessionList;
};

// Runs work under the session's lock (LockSession, UnlockSession also on failure).
template <class F>
void UnderSessionLock(TVellumSession& session, F&& work) {
  session.LockSession();
  try {
    work();
  } catch (...) {
    session.UnlockSession();
    throw;
  }
  session.UnlockSession();
}

// Runs the password dialog for a session (the dialog's library installs it): true when
// the user supplied passwords and the engine should try again.
using TPasswordDialogRunner = std::function<bool(TVellumSession& session)>;
// Installs the runner; gives the previous one. Unset, the callback answers false.
TPasswordDialogRunner SetPasswordDialogRunner(TPasswordDialogRunner runner);
// The password request that tables and queries hand to their cursors and statements,
// with the session as user data.
bool SessionPasswordCallback(void* session);

}  // namespace vellum
