/*
 * Implements string routines over three kinds of operand: counted strings returned as new
 * std::string values, null-terminated text trimmed in place or searched with strstr, and raw bytes
 * bounded by a count. Positions are 1-based with 0 for not found, and all lengths count bytes.
 * ReplacedLength and ReplaceAllText form a pair: the first gives the size of the buffer the second
 * fills, and they agree because both step over matches left to right without overlap.
 */
#include "support/text_helpers.h"

#include <cstring>

namespace vellum {
namespace {

std::string Short(std::string s) {
  if (s.size() > kShortStringMax) s.resize(kShortStringMax);
  return s;
}

}  // namespace

// Text already at or over length comes back whole, never cut.
std::string PadLeftChar(std::string_view s, std::uint8_t length, char c) {
  std::string out(s);
  if (out.size() < length) out.insert(0, length - out.size(), c);
  return out;
}

std::string PadRightChar(std::string_view s, std::uint8_t length, char c) {
  std::string out(s);
  if (out.size() < length) out.append(length - out.size(), c);
  return out;
}

std::string RepeatText(std::string_view s, std::int32_t count) {
  std::string out;
  // The size test ends the loop once 255 bytes are reached, so a huge count costs little, and
  // Short cuts the overshoot: three rounds of a 100-byte text give 300, cut to 255.
  for (std::int32_t i = 0; i < count && out.size() < kShortStringMax && !s.empty(); ++i) out += s;
  return Short(std::move(out));
}

std::string LeftPart(std::string_view s, std::int32_t count) {
  if (count <= 0) return {};
  return std::string(s.substr(0, static_cast<std::size_t>(count)));
}

std::string RightPart(std::string_view s, std::int32_t count) {
  if (count <= 0) return {};
  std::size_t n = static_cast<std::size_t>(count);
  // Comparing first keeps the unsigned subtraction from wrapping when count exceeds the text.
  return std::string(n >= s.size() ? s : s.substr(s.size() - n));
}

std::int32_t LastPos(std::string_view sub, std::string_view s) {
  if (sub.empty()) return 0;
  std::size_t at = s.rfind(sub);
  return at == std::string_view::npos ? 0 : static_cast<std::int32_t>(at + 1);
}

void TrimCharLeft(char* s, char c) {
  std::size_t skip = 0;
  while (s[skip] != 0 && s[skip] == c) ++skip;
  // Source and target overlap, hence memmove; the extra byte carries the terminator along.
  if (skip > 0) std::memmove(s, s + skip, std::strlen(s + skip) + 1);
}

void TrimCharRight(char* s, char c) {
  std::size_t n = std::strlen(s);
  while (n > 0 && s[n - 1] == c) s[--n] = 0;
}

void TrimChar(char* s, char c) {
  TrimCharRight(s, c);
  TrimCharLeft(s, c);
}

std::int32_t PosText(const char* sub, const char* s) {
  if (*sub == 0) return 0;
  const char* at = std::strstr(s, sub);
  return at ? static_cast<std::int32_t>(at - s + 1) : 0;
}

std::int32_t CountText(const char* sub, const char* s) {
  std::size_t n = std::strlen(sub);
  if (n == 0) return 0;
  std::int32_t count = 0;
  // Resuming n bytes past a match excludes overlaps: "aa" in "aaaa" counts 2, not 3.
  for (const char* at = std::strstr(s, sub); at; at = std::strstr(at + n, sub)) ++count;
  return count;
}

std::int32_t ReplacedLength(const char* oldText, const char* newText, const char* s) {
  std::int64_t length = static_cast<std::int64_t>(std::strlen(s));
  std::int64_t delta = static_cast<std::int64_t>(std::strlen(newText)) - static_cast<std::int64_t>(std::strlen(oldText));
  // delta is negative when the text shrinks. Replacing "a" by "bcd" in "banana" gives 6 + 2 * 3 =
  // 12.
  return static_cast<std::int32_t>(length + delta * CountText(oldText, s));
}

void ReplaceAllText(const char* oldText, const char* newText, const char* s, char* dest) {
  std::size_t oldLength = std::strlen(oldText), newLength = std::strlen(newText);
  if (oldLength == 0 || std::strcmp(oldText, newText) == 0) {
    // This path allows dest to be s itself. The loop below does not: it still reads s after
    // writing to dest.
    std::memmove(dest, s, std::strlen(s) + 1);
    return;
  }
  char* out = dest;
  for (const char* at = std::strstr(s, oldText); at; at = std::strstr(s, oldText)) {
    std::memcpy(out, s, static_cast<std::size_t>(at - s));
    out += at - s;
    std::memcpy(out, newText, newLength);
    out += newLength;
    s = at + oldLength;
  }
  std::memcpy(out, s, std::strlen(s) + 1);
}

std::string RemoveLineBreaks(const char* s) {
  std::string out;
  for (; *s; ++s)
    if (*s != '\r' && *s != '\n') out += *s;
  return out;
}

std::string UndoubleQuotes(const char* s) {
  std::string text(s);
  for (char quote : {'"', '\''}) {
    std::string out;
    out.reserve(text.size());
    // Each quote is compared with the last character kept, so only neighbours of the same kind
    // collapse.
    for (char c : text)
      if (!(c == quote && !out.empty() && out.back() == quote)) out += c;
    text = std::move(out);
  }
  return text;
}

std::uint16_t CountEqualPrefix(const void* p1, const void* p2, std::uint16_t count) {
  const auto* a = static_cast<const std::uint8_t*>(p1);
  const auto* b = static_cast<const std::uint8_t*>(p2);
  std::uint16_t n = 0;
  while (n < count && a[n] == b[n]) ++n;
  return n;
}

std::uint16_t CountTrailingZeroBytes(const void* last, std::uint16_t count) {
  const auto* p = static_cast<const std::uint8_t*>(last);
  std::uint16_t n = 0;
  while (n < count && *(p - n) == 0) ++n;
  return n;
}

void ZeroBytes(void* p, std::uint8_t count) { std::memset(p, 0, count); }

}  // namespace vellum
