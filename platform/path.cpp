/*
 * Turns engine file names into absolute POSIX paths. ResolveFileName normalizes the separators,
 * makes the name absolute with GetCurrentDirectory and tries realpath; if that fails it walks the
 * components and matches those absent as written without regard to case. GetRealPath adds the
 * demand that the result exists.
 */
#include "platform/path.h"

#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/os_error.h"

namespace platform {
namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool HasDrivePrefix(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

// Leaves result untouched on failure and records no error, since ResolveFileName goes on to other
// ways. realpath allocates the buffer here, hence the free.
bool RealPath(const std::string& path, std::string& result) {
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  if (!real) return false;
  result = real.get();
  return true;
}

std::string Join(const std::string& directory, std::string_view name) {
  std::string result = directory;
  if (result.empty() || result.back() != '/') result += '/';
  result += name;
  return result;
}

// The entry of directory whose name equals name without regard to ASCII case; the
// smallest such name when there are several, so that the choice does not depend on the
// order of the directory. Empty when there is none.
std::string FindCaseInsensitive(const std::string& directory, std::string_view name) {
  struct CloseDir {
    void operator()(DIR* d) const { ::closedir(d); }
  };
  std::unique_ptr<DIR, CloseDir> dir(::opendir(directory.c_str()));
  if (!dir) return {};
  std::string best;
  while (dirent* entry = ::readdir(dir.get())) {
    std::string_view candidate(entry->d_name);
    if (candidate == "." || candidate == "..") continue;
    // best takes a copy, because the next readdir may overwrite the entry.
    if (SameTextAscii(candidate, name) && (best.empty() || candidate < best)) best = candidate;
  }
  return best;
}

bool Exists(const std::string& path) {
  struct stat st {};
  // lstat does not follow links, so a dangling symbolic link counts as existing.
  return ::lstat(path.c_str(), &st) == 0;
}

std::string ParentOf(const std::string& directory) {
  std::size_t slash = directory.find_last_of('/');
  // The parent of "/usr" is "/", and so is that of "/" itself.
  if (slash == std::string::npos || slash == 0) return "/";
  return directory.substr(0, slash);
}

}  // namespace

std::string NormalizePath(std::string_view path) {
  // "C:x.dat" becomes the relative name "x.dat", which ResolveFileName takes from the current
  // directory.
  if (HasDrivePrefix(path)) path.remove_prefix(2);
  std::string result(path);
  for (char& c : result)
    if (c == '\\') c = '/';
  return result;
}

std::string_view FileNamePart(std::string_view path) {
  if (HasDrivePrefix(path)) path.remove_prefix(2);
  for (std::size_t i = path.size(); i > 0; --i)
    if (IsPathSeparator(path[i - 1])) return path.substr(i);
  return path;
}

std::string_view DirectoryPart(std::string_view path) {
  for (std::size_t i = path.size(); i > 0; --i)
    if (IsPathSeparator(path[i - 1])) return path.substr(0, i);
  return {};
}

std::string AddTrailingSeparator(std::string_view directory) {
  std::string result(directory);
  if (!result.empty() && !IsPathSeparator(result.back())) result += '/';
  return result;
}

// Bytes outside A to Z are compared as they are, so accented UTF-8 letters must match exactly.
bool SameTextAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

bool ResolveFileName(std::string_view path, std::string& resolved) {
  std::string name = NormalizePath(path);
  // A bare "C:" ends here too, as nothing is left after the prefix.
  if (name.empty()) return FailWith(kOSErrorPathNotFound);
  if (name.front() != '/') {
    std::string current = GetCurrentDirectory();
    // GetCurrentDirectory has already recorded the error.
    if (current.empty()) return false;
    name = current + name;
  }
  if (name.size() >= PATH_MAX) return FailWith(kOSErrorFileNameTooLong);
  // The common case: the name exists as written.
  if (RealPath(name, resolved)) return true;

  // The parts are views into name, which must not change while they are in use. Empty parts from
  // doubled separators are dropped.
  std::vector<std::string_view> parts;
  std::string_view rest(name);
  while (!rest.empty()) {
    std::size_t slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    if (!part.empty()) parts.push_back(part);
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  // A name such as "new/" asks for a directory, so its last part may not be missing.
  bool trailingSeparator = name.back() == '/';

  std::string current = "/";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::string_view part = parts[i];
    bool last = i + 1 == parts.size() && !trailingSeparator;
    if (part == ".") continue;
    if (part == "..") {
      // current holds no symbolic links at this point, so cutting its last component gives the
      // true parent.
      current = ParentOf(current);
      continue;
    }
    std::string candidate = Join(current, part);
    // The name as written wins: with both "Data" and "data" present, asking for "data" does not
    // search the directory.
    if (!Exists(candidate)) {
      std::string match = FindCaseInsensitive(current, part);
      if (!match.empty()) {
        candidate = Join(current, match);
      } else if (last) {
        resolved = candidate;  // a new file keeps the case given
        return true;
      } else {
        return FailWith(kOSErrorPathNotFound);
      }
    }
    std::string real;
    if (RealPath(candidate, real)) {
      current = real;
    } else if (last) {
      current = candidate;  // a dangling symbolic link: the link itself
    } else {
      return FailWith(kOSErrorPathNotFound);
    }
  }
  resolved = current;
  return true;
}

std::string GetRealPath(std::string_view path) {
  std::string resolved;
  if (!ResolveFileName(path, resolved)) return {};
  std::string real;
  // ResolveFileName also succeeds for a new file, so existence is checked here.
  if (!RealPath(resolved, real)) return {};
  // The root already ends in "/" and gets no second one.
  if (!path.empty() && IsPathSeparator(path.back()) && real.back() != '/') real += '/';
  return real;
}

std::string GetCurrentDirectory() {
  // With a null buffer and size 0, getcwd allocates a buffer of the needed size.
  std::unique_ptr<char, decltype(&std::free)> current(::getcwd(nullptr, 0), &std::free);
  if (!current) {
    FailWithErrno();
    return {};
  }
  return AddTrailingSeparator(current.get());
}

}  // namespace platform
