#include "support/file_names.h"

#include "classlib/core/string_utils.h"

namespace vellum {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Position of the "." that starts the extension, npos when there is none.
std::size_t ExtensionStart(std::string_view name) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return dot;
  std::size_t separator = name.find_last_of("\\/");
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
  if (classlib::AnsiSameText(present, ext)) return trimmed;
  return StripExtension(trimmed) + std::string(ext);
}

std::string AddTrailingBackslash(std::string_view directory) {
  std::string trimmed = classlib::Trim(directory);
  if (!trimmed.empty() && !IsSeparator(trimmed.back())) trimmed += '/';
  return trimmed;
}

bool HasPathPart(std::string_view name) {
  return name.empty() || name.find_first_of(":\\/") != std::string_view::npos;
}

std::string BaseFileName(std::string_view path) {
  std::size_t separator = path.find_last_of(":\\/");
  std::string_view file = separator == std::string_view::npos ? path : path.substr(separator + 1);
  return StripExtension(file);
}

}  // namespace vellum
