/*
 * Keeps the state of an engine session: its lock settings, folders, supplied passwords and open
 * directories. Passwords are heap blocks with a length byte in front, and lookups cut the searched
 * text the same way as a stored one. Directories are shared by key and counted, so each successful
 * open needs its own close, and the last close frees the object.
 */
#include "engine/data_session.h"

#include <cstring>

#include "classlib/core/string_utils.h"
#include "engine/data_directory.h"
#include "engine/engine_settings.h"
#include "platform/languages.h"
#include "platform/path.h"
#include "support/engine_errors.h"
#include "support/file_names.h"

namespace vellum {
namespace {

// A password as stored: at most 255 bytes.
std::string_view StoredPassword(std::string_view password) {
  // The cut keeps the length within one byte: a 300-byte password is held as its first 255 bytes,
  // and any text sharing those bytes matches it.
  return password.substr(0, TDataSession::kPasswordSize - 1);
}

std::string_view PasswordText(const void* entry) {
  const auto* bytes = static_cast<const std::uint8_t*>(entry);
  return {reinterpret_cast<const char*>(bytes + 1), bytes[0]};
}

}  // namespace

TDataSession::TDataSession() {
  workingDir_ = AddTrailingBackslash(platform::GetCurrentDirectory());
  // Copied once, so later changes to the engine settings do not reach a session that already
  // exists.
  LockRetryCount = EngineSettings().LockRetryCount;
  LockWaitTime = EngineSettings().LockWaitTime;
  // Double-byte character sets are never enabled here, so the user's language holds.
  LanguageID = platform::UserDefaultLanguage();
}

TDataSession::~TDataSession() {
  // The directories were given a pointer to this session, so they go first, while its members
  // still exist.
  for (std::int32_t i = 0; i < directories_.Count; ++i) delete directories_.At<TDataDirectory>(i);
  directories_.Clear();
  RemoveAllPasswords();
}

std::string TDataSession::GetPrivateDir() const { return privateDir_.empty() ? workingDir_ : privateDir_; }

void TDataSession::SetPrivateDir(std::string_view text) {
  if (text.empty()) return;
  std::string dir = AddTrailingBackslash(text);
  if (dir != privateDir_) privateDir_ = std::move(dir);
}

std::int32_t TDataSession::FindPassword(std::string_view password) const {
  std::string_view stored = StoredPassword(password);
  for (std::int32_t i = 0; i < passwords_.Count; ++i)
    if (PasswordText(passwords_.Get(i)) == stored) return i;
  return -1;
}

void TDataSession::AddPassword(std::string_view password) {
  // Refusing duplicates means one removal is enough to forget a password.
  if (password.empty() || FindPassword(password) >= 0) return;
  std::string_view stored = StoredPassword(password);
  auto* entry = static_cast<std::uint8_t*>(EngineAlloc(kPasswordSize));
  entry[0] = static_cast<std::uint8_t>(stored.size());
  std::memcpy(entry + 1, stored.data(), stored.size());
  passwords_.Add(entry);
}

void TDataSession::RemovePassword(std::string_view password) {
  std::int32_t i = FindPassword(password);
  if (i < 0) return;
  // The pointer is fetched before the list entry goes, since the block is still to be freed.
  void* entry = passwords_.Get(i);
  passwords_.Delete(i);
  EngineFree(entry);
}

void TDataSession::RemoveAllPasswords() {
  while (passwords_.Count > 0) {
    void* entry = passwords_.Last();
    passwords_.Delete(passwords_.Count - 1);
    EngineFree(entry);
  }
}

bool TDataSession::HasPassword(std::string_view password) const { return FindPassword(password) >= 0; }

TDataDirectory* TDataSession::OpenDirectory(std::string_view name, std::string_view path) {
  std::string dirPath;
  std::string key;
  // The in-memory database keeps an empty key, so its path is ignored and each open of that name
  // finds the same directory.
  if (!classlib::AnsiSameText(classlib::Trim(name), kMemoryDatabaseName)) {
    dirPath = classlib::Trim(path).empty() ? workingDir_ : AddTrailingBackslash(path);
    key = GetUniversalName(dirPath);
    // Without a universal name, the folder is recognised by its path as given.
    if (key.empty()) key = dirPath;
  }
  // Keys compare byte for byte: two folders whose names differ only in case are two
  // folders here, and the universal name already joins every path to the same one.
  for (std::int32_t i = 0; i < directories_.Count; ++i) {
    TDataDirectory* directory = directories_.At<TDataDirectory>(i);
    if (classlib::Trim(directory->Key()) == classlib::Trim(key)) {
      ++directory->Uses;
      return directory;
    }
  }
  auto* directory = new TDataDirectory(this);
  directories_.Add(directory);
  directory->SetNames(name, dirPath, key);
  directory->Uses = 1;
  return directory;
}

std::int32_t TDataSession::CloseDirectory(TDataDirectory* directory) {
  std::int32_t i = directories_.IndexOf(directory);
  // Errors are returned as negative codes, not raised.
  if (i < 0 || directory->Uses <= 0) return -kErrAccessDenied;
  // With two uses, the first close leaves one and keeps the directory; the second unlists and
  // deletes it, after which the pointer is invalid.
  if (--directory->Uses == 0) {
    directories_.Delete(i);
    delete directory;
  }
  return 0;
}

}  // namespace vellum
