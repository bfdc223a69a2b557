/*
 * Trims and compares names, and takes them apart at the last "." or separator. ExtensionDot
 * decides where an extension starts for both StripExtension and ForceExtension, so the two agree
 * on it. ForceExtension and AddTrailingBackslash trim their input first; StripExtension takes the
 * name as it is.
 */
#include "support/name_text.h"

#include "platform/collation.h"
#include "platform/languages.h"
#include "platform/path.h"

namespace vellum {

// The result is a view into the caller's text, which must outlive it. The cast to unsigned char
// keeps bytes from 0x80 up, such as those of UTF-8 letters, which a signed char would rank below
// the blank.
std::string_view TrimText(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  return text;
}

bool SameNameNoCase(std::string_view a, std::string_view b) {
  // Byte-equal names need no language lookup.
  if (a == b) return true;
  std::uint32_t lcid = platform::MakeLcid(platform::UserDefaultLanguage(), 0);
  return platform::CompareStringLocale(lcid, platform::kNormIgnoreCase, a.data(), static_cast<int>(a.size()),
                                       b.data(), static_cast<int>(b.size())) == 0;
}

namespace {

// Position of the extension's "." in name, or npos when the last component has none.
std::size_t ExtensionDot(std::string_view name) {
  std::size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos) return dot;
  // In "data.v1\orders" the last "." is at 4 and the separator at 7, so the "." belongs to the
  // directory and the name has no extension.
  std::size_t separator = name.find_last_of("\\/");
  return separator != std::string_view::npos && separator > dot ? std::string_view::npos : dot;
}

}  // namespace

std::string StripExtension(std::string_view name) {
  std::size_t dot = ExtensionDot(name);
  return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

std::string ForceExtension(std::string_view name, std::string_view extension) {
  std::string_view trimmed = TrimText(name);
  std::size_t dot = ExtensionDot(trimmed);
  std::string_view present = dot == std::string_view::npos ? std::string_view{} : trimmed.substr(dot);
  // "Orders.DAT" forced to ".dat" keeps its own spelling, while "orders.tmp" becomes "orders.dat".
  if (SameNameNoCase(present, extension)) return std::string(trimmed);
  std::string result(dot == std::string_view::npos ? trimmed : trimmed.substr(0, dot));
  result += extension;
  return result;
}

std::string AddTrailingBackslash(std::string_view directory) {
  return platform::AddTrailingSeparator(TrimText(directory));
}

bool HasPathPart(std::string_view name) {
  return name.empty() || name.find_first_of(":\\/") != std::string_view::npos;
}

std::string BaseFileName(std::string_view path) { return StripExtension(platform::FileNamePart(path)); }

}  // namespace vellum
