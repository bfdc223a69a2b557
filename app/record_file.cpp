/*
 * Turns a record's file name into a verdict by resolving it and the program's folder to real paths
 * and comparing the two as text. The existence check comes first, so Missing wins over Refused,
 * and Refused covers a file outside the folder, an executable one and a desktop entry alike. A
 * path is handed back only with Openable, so callers must look at the verdict before using it.
 */
#include "app/record_file.h"

#include <filesystem>
#include <system_error>

#include "platform/path.h"

namespace kordal {

namespace fs = std::filesystem;

namespace {

// The length is compared first because the subtraction below is unsigned and would wrap for a
// shorter path. Case does not matter, so "A.DESKTOP" matches as well.
bool EndsWithDesktop(const std::string& path) {
  constexpr std::string_view suffix = ".desktop";
  return path.size() >= suffix.size() &&
         platform::SameTextAscii(std::string_view(path).substr(path.size() - suffix.size()), suffix);
}

}  // namespace

TRecordFile FindRecordFile(const std::string& programFolder, const std::string& ccd) {
  // Skips leading separators so that the name is joined as a relative one:
  // "\dezuri\prilohy\zaloha.txt" gives start 1 and is looked up as "dezuri\prilohy\zaloha.txt"
  // below the folder. A name that is empty or made of separators alone leaves the folder itself,
  // which is no regular file and so ends as Missing.
  std::string::size_type start = 0;
  while (start < ccd.size() && platform::IsPathSeparator(ccd[start])) ++start;
  std::string path = platform::GetRealPath(platform::AddTrailingSeparator(programFolder) + ccd.substr(start));
  // With an error code, status reports a failure instead of throwing, so a file that cannot be
  // examined also counts as Missing.
  std::error_code error;
  fs::file_status status = fs::status(path, error);
  if (path.empty() || error || !fs::is_regular_file(status)) return {};
  // The folder is resolved like the file, or a link in its own path would make the prefixes
  // differ. The trailing separator keeps a neighbour out: "/opt/kordal2/a.txt" does not begin with
  // "/opt/kordal/".
  std::string folder = platform::AddTrailingSeparator(platform::GetRealPath(programFolder));
  // An execute bit for the owner, the group or others is enough to refuse the file, whether or not
  // the current user could run it.
  constexpr fs::perms execute = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
  // A folder of one character is the root "/", with which every absolute path begins; it is ruled
  // out so that the prefix test keeps its meaning. The path must also be longer than the folder,
  // so the folder itself does not count as inside.
  bool inside = folder.size() > 1 && path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0;
  if (!inside || (status.permissions() & execute) != fs::perms::none || EndsWithDesktop(path))
    return {TRecordFile::Refused, {}};
  return {TRecordFile::Openable, path};
}

}  // namespace kordal
