#pragma once
// Windows single-byte code pages: 256-entry decoding tables built once per code page
// with ICU, and conversion of texts between a code page and Unicode.
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

struct TCodePageTable {
  std::uint16_t CodePage;
  // The Unicode character of each byte; a byte the code page leaves undefined decodes
  // to the C1 control of the same value (0x80..0x9F, as Windows does) or to the private
  // use character U+F000 + byte, so that every byte keeps a character of its own.
  char16_t ToUnicode[256];
  // The byte of a Unicode character, or -1 when the code page has no byte for it.
  int FromUnicode(char32_t c) const;

  // Characters in ascending order with their bytes, for FromUnicode.
  char16_t SortedChars[256];
  std::uint8_t SortedBytes[256];
};

// The table of a code page (built on first use, then shared); an unknown code page
// gives the table of 1252.
const TCodePageTable& CodePageTable(std::uint16_t codePage);

// The code pages with tables of their own (874 and 1250 to 1258), numbered from 0, so
// that per-code-page caches can be plain arrays; an unknown code page gives 1252's.
inline constexpr int kCodePageCount = 10;
int CodePageIndex(std::uint16_t codePage);

// UTF-8 text to code-page bytes; characters the code page lacks become '?'.
std::string EncodeText(std::uint16_t codePage, std::string_view utf8);
// UTF-8 text to code-page bytes, refusing what cannot be converted: false, with the
// first character the code page lacks (U+FFFD for bytes that are not UTF-8) and the
// byte offset where it starts.
bool TryEncodeText(std::uint16_t codePage, std::string_view utf8, std::string& bytes, char32_t& failed,
                   std::size_t& failedAt);
// Code-page bytes to UTF-8.
std::string DecodeText(std::uint16_t codePage, std::string_view bytes);
// Code-page bytes to UTF-16.
std::u16string DecodeTextUtf16(std::uint16_t codePage, std::string_view bytes);

// The process's ANSI code page, used for file names, INI files and the texts of forms;
// 1250 until changed.
std::uint16_t AnsiCodePage();
void SetAnsiCodePage(std::uint16_t codePage);

}  // namespace platform
