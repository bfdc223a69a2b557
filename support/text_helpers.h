#pragma once
// String routines shared by the engine: on short strings (at most 255 characters, held
// as std::string and cut to 255 where a result could grow beyond), on null-terminated
// C strings, and on byte buffers.
#include <cstdint>
#include <string>
#include <string_view>

namespace vellum {

inline constexpr std::size_t kShortStringMax = 255;

// Short strings.
std::string PadLeftChar(std::string_view s, std::uint8_t length, char c);   // c added in front up to length
std::string PadRightChar(std::string_view s, std::uint8_t length, char c);  // c added behind up to length
std::string RepeatText(std::string_view s, std::int32_t count);
std::string LeftPart(std::string_view s, std::int32_t count);
std::string RightPart(std::string_view s, std::int32_t count);
// 1-based position of the last occurrence of sub, 0 when there is none or sub is empty.
std::int32_t LastPos(std::string_view sub, std::string_view s);

// C strings. The trims work in place.
void TrimCharLeft(char* s, char c);
void TrimCharRight(char* s, char c);
void TrimChar(char* s, char c);
// 1-based position of the first occurrence, 0 when none or sub is empty.
std::int32_t PosText(const char* sub, const char* s);
// Non-overlapping occurrences from left to right (0 for an empty sub).
std::int32_t CountText(const char* sub, const char* s);
// The length of s once every occurrence of oldText is replaced by newText.
std::int32_t ReplacedLength(const char* oldText, const char* newText, const char* s);
// dest (sized with ReplacedLength, plus its zero) receives s with every non-overlapping
// occurrence of oldText, left to right, replaced by newText.
void ReplaceAllText(const char* oldText, const char* newText, const char* s, char* dest);
// A copy without carriage returns and line feeds.
std::string RemoveLineBreaks(const char* s);
// A copy in which every run of two or more double quotes, then of single quotes,
// becomes one.
std::string UndoubleQuotes(const char* s);

// Byte buffers.
std::uint16_t CountEqualPrefix(const void* p1, const void* p2, std::uint16_t count);
// Zero bytes met going backwards from last (last itself first), at most count.
std::uint16_t CountTrailingZeroBytes(const void* last, std::uint16_t count);
void ZeroBytes(void* p, std::uint8_t count);

}  // namespace vellum
