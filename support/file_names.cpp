/*
 * Splits and joins file names as plain text and finds unused names for temporary files. The
 * splitting routines never touch the disk; GetUniversalName asks the platform for the real path,
 * and MakeTemporaryFileName tries counters against FileExistsOrOpen until a name is free.
 */
#include "support/file_names.h"

#include <cstdlib>

#include "classlib/core/string_utils.h"
#include "platform/path.h"
#include "platform/process.h"
#include "support/file_list.h"

namespace vellum {
namespace {

// Position of the "." that starts the extension, npos when there is none.
std::size_t ExtensionStart(std::string_view name) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return dot;
  std::size_t separator = name.find_last_of("\\/");
  // A dot before the last separator belongs to a folder: "dir.x/name" has no extension, while
  // "dir.x/name.y" has ".y".
  return separator != std::string_view::npos && separator > dot ? std::string_view::npos : dot;
}

}  // namespace

std::string StripExtension(std::string_view name) {
  std::size_t dot = ExtensionStart(name);
  return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

std::string ForceExtension(std::string_view name, std::string_view ext) {
  std::string trimmed = classlib::Trim(name);
  std::size_t dot = ExtensionStart(trimmed);
  std::string_view present = dot == std::string::npos ? std::string_view() : std::string_view(trimmed).substr(dot);
  // An extension that differs only in case is left as written: "a.TXT" with ".txt" stays "a.TXT",
  // but "a.dat" becomes "a.txt".
  if (classlib::AnsiSameText(present, ext)) return trimmed;
  return StripExtension(trimmed) + std::string(ext);
}

std::string AddTrailingBackslash(std::string_view directory) {
  return platform::AddTrailingSeparator(classlib::Trim(directory));
}

bool HasPathPart(std::string_view name) {
  return name.empty() || name.find_first_of(":\\/") != std::string_view::npos;
}

// The folder is removed first, so dots in folder names play no part.
std::string BaseFileName(std::string_view path) { return StripExtension(ExtractFileName(path)); }

std::string ExtractFileName(std::string_view name) {
  std::size_t separator = name.find_last_of(":\\/");
  return std::string(separator == std::string_view::npos ? name : name.substr(separator + 1));
}

std::string ExtractFilePath(std::string_view name) {
  std::size_t separator = name.find_last_of(":\\/");
  return std::string(separator == std::string_view::npos ? std::string_view() : name.substr(0, separator + 1));
}

std::string GetUniversalName(std::string_view path) {
  std::string real = platform::GetRealPath(path);
  // A path that is too long yields nothing, since a shortened one could name a different
  // directory.
  if (real.size() > kMaxFileNameLength) return {};
  return real;
}

std::string MakeTemporaryFileName(std::string_view directory, std::string_view extension, bool inMemory) {
  std::uint16_t counter = 0;
  return MakeTemporaryFileName(directory, extension, inMemory, counter);
}

std::string MakeTemporaryFileName(std::string_view directory, std::string_view extension, bool inMemory,
                                  std::uint16_t& counter) {
  auto id = static_cast<std::int32_t>(platform::GetCurrentThreadId());
  // The identifier can turn negative as a 32-bit number; the absolute value keeps a minus sign out
  // of the name. Thread 1234567 with counter 0 gives "123450" before the extension.
  std::string prefix = std::to_string(std::llabs(id)).substr(0, 5);
  std::string folder = platform::AddTrailingSeparator(directory);
  // The loop variable is wider than the counter: a 16-bit one would wrap from 65535 to 0 and the
  // loop would never end.
  for (std::uint32_t n = counter; n <= UINT16_MAX; ++n) {
    std::string candidate = folder + prefix + std::to_string(n);
    candidate += extension;
    if (!FileExistsOrOpen(candidate, inMemory)) {
      // Written only on success, so a caller's counter is unchanged when no name is free.
      counter = static_cast<std::uint16_t>(n);
      return candidate;
    }
  }
  return {};
}

}  // namespace vellum
