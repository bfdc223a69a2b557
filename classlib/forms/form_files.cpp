/*
 * Keeps form file texts in one map for the whole process, where registering a class name again
 * replaces its text; ReadFormFile only throws EFilerError in this build.
 */
#include "classlib/forms/form_files.h"

#include <map>

#include "classlib/core/errors.h"

namespace classlib {

namespace {
// Built on first use, so a static initialiser elsewhere can register a form before this file's own
// statics are set up.
std::map<std::string, std::string>& FormFiles() {
  static std::map<std::string, std::string> files;
  return files;
}
}  // namespace

void RegisterFormFile(const std::string& className, std::string text) { FormFiles()[className] = std::move(text); }

// Null for an unknown name; otherwise a pointer into the map, which stays valid while other names
// are added.
const std::string* FindFormFile(const std::string& className) {
  auto found = FormFiles().find(className);
  return found == FormFiles().end() ? nullptr : &found->second;
}

void ReadFormFile(TComponent& root, const std::string& text) {
  throw EFilerError("Form files cannot be read: no form reader in this build");
}

}  // namespace classlib
