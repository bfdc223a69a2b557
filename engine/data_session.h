#pragma once
// TDataSession: an engine session. It holds the settings every table operation
// consults, the table passwords the user has supplied and the open database
// directories, which it owns.
#include <cstdint>
#include <string>
#include <string_view>

#include "support/engine_heap.h"
#include "support/system_list.h"

namespace vellum {

class TDataDirectory;

// The database name of the in-memory database.
inline constexpr std::string_view kMemoryDatabaseName = "MEMORY";

class TDataSession : public TEngineHeapObject {
 public:
  // Passwords are kept as short strings of this many bytes.
  static constexpr std::int32_t kPasswordSize = 256;

  TDataSession();
  TDataSession(const TDataSession&) = delete;
  TDataSession& operator=(const TDataSession&) = delete;
  // Frees every directory, whatever its use count, then the passwords.
  ~TDataSession();

  // The process's current directory when the session was created, with a trailing
  // separator.
  const std::string& WorkingDir() const { return workingDir_; }
  // The private directory, or the working directory while none is set: temporary result
  // tables, restructuring copies and sort runs go there.
  std::string GetPrivateDir() const;
  const std::string& PrivateDir() const { return privateDir_; }
  // An empty text changes nothing; otherwise stored trimmed with a trailing separator.
  void SetPrivateDir(std::string_view text);

  // Passwords compare byte for byte; an empty one or one already held is not added.
  void AddPassword(std::string_view password);
  void RemovePassword(std::string_view password);
  void RemoveAllPasswords();
  bool HasPassword(std::string_view password) const;
  std::int32_t PasswordCount() const { return passwords_.Count; }

  // The directory of the name and path, counted once more: "MEMORY" (without regard to
  // case) is the in-memory database; an empty path is the working directory. Folders
  // are recognised by their universal name.
  TDataDirectory* OpenDirectory(std::string_view name, std::string_view path);
  // 0, or -11013 when the directory is not the session's or has no uses left. Frees it
  // at its last use.
  [[nodiscard]] std::int32_t CloseDirectory(TDataDirectory* directory);
  std::int32_t DirectoryCount() const { return directories_.Count; }
  TDataDirectory* Directory(std::int32_t index) const { return directories_.At<TDataDirectory>(index); }

  // Settings the components copy in. The lock retries start from the engine settings.
  bool ForceBufferFlush = false;
  bool StrictChangeDetection = false;
  std::uint8_t LockRetryCount = 0;
  std::uint16_t LockWaitTime = 0;
  std::uint16_t LanguageID = 0;
  std::uint16_t SortID = 0;

 private:
  // Index of the first password equal to the text (cut like a stored one); -1 when none.
  std::int32_t FindPassword(std::string_view password) const;

  std::string workingDir_;
  std::string privateDir_;
  TSystemList passwords_;
  TSystemList directories_;
};

}  // namespace vellum
