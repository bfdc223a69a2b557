/*
 * Finds the executable's folder at the first request and keeps it in one static string that the
 * functions here read or replace. SetProgramFolder goes through the same string, so even a first
 * call to it looks up the executable before overwriting the result. DataFile joins its path anew
 * at each call and therefore follows a later change of folder.
 */
#include "app/program_folder.h"

#include <unistd.h>

#include <climits>

#include "platform/path.h"

namespace kordal {
namespace {

std::string ExecutableFolder() {
  char buffer[PATH_MAX];
  // readlink writes no terminating zero and cuts a long path without an error. The length
  // therefore has to bound the text below, and a result that fills the whole buffer is treated
  // like a failure, because it may have been cut.
  ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
  // On failure the current directory stands in for the executable's folder, so this function still
  // returns a folder to look in.
  if (length <= 0 || length >= static_cast<ssize_t>(sizeof buffer)) return platform::AddTrailingSeparator(platform::GetCurrentDirectory());
  return platform::AddTrailingSeparator(platform::DirectoryPart(std::string_view(buffer, static_cast<size_t>(length))));
}

// The static is initialised on the first call, not at program start, so code running in other
// static initialisers can already ask for the folder.
std::string& Folder() {
  static std::string folder = ExecutableFolder();
  return folder;
}

}  // namespace

// The reference is to the shared string itself: a caller that keeps it sees the new value after
// SetProgramFolder, and one that needs the old folder must copy it first.
const std::string& ProgramFolder() { return Folder(); }

void SetProgramFolder(const std::string& folder) { Folder() = platform::AddTrailingSeparator(folder); }

std::string DataFile(const std::string& name) { return ProgramFolder() + "dezuri/" + name; }

}  // namespace kordal
