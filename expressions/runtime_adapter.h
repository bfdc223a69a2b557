#pragma once
// TEMPORARY LOCAL ADAPTER: stands in for the runtime's format settings, text helpers and
// clock until the branch that builds them is merged; then every call goes there and
// this file goes away.
#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace vellum::adapter {

inline char DecimalSeparator() { return '.'; }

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

inline bool TryStrToInt(std::string_view text, std::int32_t& value) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return false;
  std::int64_t v = 0;
  for (; i < text.size(); ++i) {
    if (!IsDigit(static_cast<unsigned char>(text[i]))) return false;
    v = v * 10 + (text[i] - '0');
    if (v > 2147483648LL) return false;
  }
  if (negative) v = -v;
  if (v > INT32_MAX || v < INT32_MIN) return false;
  value = static_cast<std::int32_t>(v);
  return true;
}

inline bool TryStrToFloat(std::string_view text, double& value) {
  std::string s(text);
  for (char& c : s)
    if (c == DecimalSeparator()) c = '.';
  if (s.empty() || s.find_first_not_of("0123456789.eE+-") != std::string::npos) return false;
  try {
    std::size_t used = 0;
    value = std::stod(s, &used);
    return used == s.size();
  } catch (...) {
    return false;
  }
}

// Day number (1 January of year 1 is day 1) and milliseconds of the local time now.
struct TimeStamp {
  std::int32_t Time = 0;
  std::int32_t Date = 0;
};
inline TimeStamp CurrentTimeStamp() {
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  std::chrono::year_month_day ymd{std::chrono::year{tm.tm_year + 1900}, std::chrono::month(tm.tm_mon + 1),
                                  std::chrono::day(tm.tm_mday)};
  auto days = std::chrono::sys_days(ymd).time_since_epoch().count();
  TimeStamp stamp;
  stamp.Date = static_cast<std::int32_t>(days + 719163);  // 1 January 1970 is day 719163
  stamp.Time = ((tm.tm_hour * 60 + tm.tm_min) * 60 + tm.tm_sec) * 1000;
  return stamp;
}

}  // namespace vellum::adapter
