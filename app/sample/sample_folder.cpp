/*
 * Builds a complete dezuri in a temporary folder and moves it into place by renaming.
 * WriteSampleFolder checks the target, makes the staging folder and hands it to WriteContent,
 * which writes data.ini, help.txt and the attachments before WriteTables fills the tables through
 * the engine. The engine runs only inside WriteTables, so it has stopped by the time of the
 * rename. An exception while the staging folder is being filled or moved removes that folder and
 * passes on to the caller.
 */
#include "app/sample/sample_folder.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/sample/sample_attachments.h"
#include "app/sample/sample_databases.h"
#include "app/sample/sample_error.h"
#include "app/sample/sample_help.h"
#include "app/sample/sample_records.h"
#include "app/sample/sample_table.h"
#include "engine/data_session.h"
#include "engine/engine_start.h"
#include "platform/path.h"

namespace kordal::sample {
namespace {

namespace fs = std::filesystem;

constexpr char kFolderName[] = "dezuri";

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::error_code error;
  fs::create_directories(path.parent_path(), error);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffered bytes, so the stream is tested only afterwards; a file that could
  // not be opened is caught by the same test.
  out.close();
  if (!out) throw ESampleError("cannot write " + Quoted(path) + ": " + std::strerror(errno));
}

// The file a ccd path names, "\dezuri\..." taken inside the folder being written.
fs::path AttachmentFile(const fs::path& folder, const std::string& filePath) {
  std::string relative = platform::NormalizePath(filePath);
  while (!relative.empty() && relative.front() == '/') relative.erase(0, 1);
  const std::string prefix = std::string(kFolderName) + "/";
  // For "dezuri/a/b.txt" the first 7 characters match and the result is a/b.txt inside folder. A
  // match also proves that the text has those 7 characters, which the last substr needs.
  if (!platform::SameTextAscii(relative.substr(0, prefix.size()), prefix))
    throw ESampleError("the file " + filePath + " does not lie in " + kFolderName);
  return folder / relative.substr(prefix.size());
}

// The engine runs while the tables are written and stops, releasing every file, before
// the folder is renamed.
class TEngineRun {
 public:
  TEngineRun() { vellum::StartEngine(); }
  ~TEngineRun() { vellum::StopEngine(); }
  TEngineRun(const TEngineRun&) = delete;
  TEngineRun& operator=(const TEngineRun&) = delete;
};

void WriteTables(const fs::path& folder, int largeCount) {
  TEngineRun engine;
  vellum::TDataDirectory* directory =
      vellum::CurrentEngineSession()->OpenDirectory("KORDAL_SAMPLE", folder.string());
  for (const TSampleDatabase& d : SampleDatabases())
    WriteSampleTable(directory, d.TableName, d.Year, SectionRecords(d.Section));
  if (largeCount > 0) {
    const TSampleDatabase large = LargeDatabase(largeCount);
    WriteSampleTable(directory, large.TableName, large.Year, LargeRecords(largeCount));
  }
}

void WriteContent(const fs::path& folder, int largeCount) {
  // A copy, so that the large database can join the list for data.ini; WriteTables adds its table
  // separately.
  std::vector<TSampleDatabase> databases = SampleDatabases();
  if (largeCount > 0) databases.push_back(LargeDatabase(largeCount));
  WriteFile(folder / "data.ini", DataIniText(databases));
  WriteFile(folder / "help.txt", HelpText());
  for (const TSampleAttachment& a : SampleAttachments()) WriteFile(AttachmentFile(folder, a.FilePath), a.Content);
  WriteTables(folder, largeCount);
}

// The existing dezuri, found as the browser finds it (without regard to case); empty
// when there is none.
fs::path ExistingFolder(const fs::path& parent) {
  std::string resolved;
  if (!platform::ResolveFileName((parent / kFolderName).string(), resolved)) return {};
  std::error_code error;
  // symlink_status looks at a link itself, so a link whose target is gone still counts as
  // existing.
  return fs::exists(fs::symlink_status(resolved, error)) ? fs::path(resolved) : fs::path();
}

}  // namespace

void WriteSampleFolder(const TSampleOptions& options) {
  if (options.Folder.empty()) throw ESampleError("no folder given");
  const fs::path parent = options.Folder;
  std::error_code error;
  fs::create_directories(parent, error);
  if (!fs::is_directory(parent, error)) throw ESampleError(Quoted(parent) + " is not a folder");

  const fs::path existing = ExistingFolder(parent);
  if (!existing.empty() && !options.Overwrite)
    throw ESampleError(Quoted(existing) + " already exists; give --force to replace it");

  // mkdtemp replaces the X characters in place. The folder lies in parent so that the final rename
  // need not cross file systems.
  std::string pattern = (parent / ".dezuri-new-XXXXXX").string();
  if (!::mkdtemp(pattern.data()))
    throw ESampleError("cannot make a folder in " + Quoted(parent) + ": " + std::strerror(errno));
  const fs::path staging = pattern;
  try {
    // mkdtemp makes the folder private; dezuri is an ordinary one.
    fs::permissions(staging, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    WriteContent(staging, options.LargeCount);
    // A rename cannot replace a folder that has content, so the old one goes first, under the name
    // it was found by, and only once the new content is complete.
    if (!existing.empty()) fs::remove_all(existing);
    fs::rename(staging, parent / kFolderName);
  } catch (...) {
    // This form reports file system errors through error instead of throwing, so the original
    // exception is the one rethrown.
    fs::remove_all(staging, error);
    throw;
  }
}

}  // namespace kordal::sample
