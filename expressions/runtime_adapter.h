#pragma once
// TEMPORARY LOCAL ADAPTER: stands in for the support library's text helpers (quote
// undoubling, line-break removal, base file names, identifier characters) until the
// branch that builds them is merged; then every call goes there and this file goes away.
#include <string>
#include <string_view>

#include "classlib/core/format_settings.h"

namespace vellum::adapter {

inline char DecimalSeparator() { return classlib::FormatSettings().DecimalSeparator; }

inline bool IsIdentStart(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || (c >= 129 && c <= 254);
}
inline bool IsIdentChar(unsigned char c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }
inline bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

inline std::string UndoubleQuotes(std::string_view s) {
  std::string out(s);
  for (char q : {'"', '\''}) {
    std::string next;
    for (std::size_t i = 0; i < out.size(); ++i) {
      if (out[i] == q && i + 1 < out.size() && out[i + 1] == q) continue;
      next += out[i];
    }
    out = next;
  }
  return out;
}

inline std::string RemoveLineBreaks(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c != '\r' && c != '\n') out += c;
  return out;
}

inline std::string BaseFileName(std::string_view path) {
  std::size_t slash = path.find_last_of("\\/:");
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos) name = name.substr(0, dot);
  return std::string(name);
}

}  // namespace vellum::adapter
