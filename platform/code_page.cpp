/*
 * Decodes single-byte text by indexing a 256-entry table and encodes by binary search in the same
 * table sorted by character. ICU is needed only while a table is built; that happens once per code
 * page, under the once_flag of its slot, and afterwards the table is read without a lock. Both
 * encoders share one loop and differ only in the callback that answers for a character without a
 * byte.
 */
#include "platform/code_page.h"

#include <unicode/ucnv.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

namespace platform {
namespace {

constexpr std::uint16_t kKnownCodePages[] = {874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258};
constexpr int kKnownCount = sizeof(kKnownCodePages) / sizeof(kKnownCodePages[0]);
// CodePageIndex results index arrays of kCodePageCount elements elsewhere, so the list and that
// constant must grow together.
static_assert(kKnownCount == kCodePageCount);

std::atomic<std::uint16_t> ansiCodePage{1250};

void BuildTable(std::uint16_t codePage, TCodePageTable& table) {
  table.CodePage = codePage;
  // Zero marks an upper byte as not decoded yet. If the converter cannot be opened, all of them
  // keep the mark and take the substitutes below.
  for (int b = 0; b < 256; ++b) table.ToUnicode[b] = b < 0x80 ? char16_t(b) : char16_t(0);
  std::string name = "windows-" + std::to_string(codePage);
  UErrorCode status = U_ZERO_ERROR;
  UConverter* converter = ucnv_open(name.c_str(), &status);
  if (U_SUCCESS(status)) {
    // With the stop callback an undefined byte is an error and keeps its zero; ICU's default would
    // deliver U+FFFD, the same character for several bytes.
    ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    for (int b = 0x80; b < 256; ++b) {
      char byte = static_cast<char>(b);
      UChar out[4];
      // ICU calls do nothing when the status already holds a failure, so without this one
      // undefined byte would fail all later ones.
      status = U_ZERO_ERROR;
      ucnv_reset(converter);
      int32_t n = ucnv_toUChars(converter, out, 4, &byte, 1, &status);
      if (U_SUCCESS(status) && n == 1) table.ToUnicode[b] = out[0];
    }
    ucnv_close(converter);
  }
  for (int b = 0x80; b < 256; ++b) {
    // An undefined 0x81 becomes U+0081 and an undefined 0xD2 becomes U+F0D2.
    if (table.ToUnicode[b] == 0) table.ToUnicode[b] = b < 0xA0 ? char16_t(b) : char16_t(0xF000 + b);
  }
  // Reverse lookup: the characters sorted, each with its lowest byte.
  std::pair<char16_t, std::uint8_t> pairs[256];
  for (int b = 0; b < 256; ++b) pairs[b] = {table.ToUnicode[b], static_cast<std::uint8_t>(b)};
  // Pairs sort by character, then byte, so among equal characters the lowest byte comes first,
  // where lower_bound finds it.
  std::sort(std::begin(pairs), std::end(pairs));
  for (int i = 0; i < 256; ++i) {
    table.SortedChars[i] = pairs[i].first;
    table.SortedBytes[i] = pairs[i].second;
  }
}

struct TTableSlot {
  std::once_flag Once;
  TCodePageTable Table;
};

TTableSlot& Slot(int index) {
  static TTableSlot slots[kKnownCount];
  return slots[index];
}

}  // namespace

int TCodePageTable::FromUnicode(char32_t c) const {
  if (c < 0x80) return static_cast<int>(c);
  // Must come before the cast to 16 bits: U+120AC would be cut to U+20AC and found as the euro
  // sign.
  if (c > 0xFFFF) return -1;
  const char16_t* end = SortedChars + 256;
  const char16_t* at = std::lower_bound(SortedChars, end, static_cast<char16_t>(c));
  if (at == end || *at != c) return -1;
  return SortedBytes[at - SortedChars];
}

int CodePageIndex(std::uint16_t codePage) {
  for (int i = 0; i < kKnownCount; ++i)
    if (kKnownCodePages[i] == codePage) return i;
  return 3;  // 1252
}

const TCodePageTable& CodePageTable(std::uint16_t codePage) {
  int index = CodePageIndex(codePage);
  TTableSlot& slot = Slot(index);
  // The page is taken from the index, not from the argument: 437 gives index 3, so it shares the
  // slot of 1252 and gets a table whose CodePage is 1252.
  std::call_once(slot.Once, [&] { BuildTable(kKnownCodePages[index], slot.Table); });
  return slot.Table;
}

namespace {

// Walks the UTF-8 text character by character; onMissing (character, byte offset)
// decides what a character the code page lacks becomes: a byte, or -1 to stop.
template <class OnMissing>
bool Encode(std::uint16_t codePage, std::string_view utf8, std::string& out, OnMissing onMissing) {
  const TCodePageTable& table = CodePageTable(codePage);
  out.clear();
  // Each character takes at least one UTF-8 byte and gives one output byte, so this capacity
  // suffices.
  out.reserve(utf8.size());
  const auto* s = reinterpret_cast<const std::uint8_t*>(utf8.data());
  int32_t length = static_cast<int32_t>(utf8.size());
  for (int32_t i = 0; i < length;) {
    int32_t start = i;
    UChar32 c;
    U8_NEXT(s, i, length, c);
    int byte = c < 0 ? -1 : table.FromUnicode(static_cast<char32_t>(c));
    // The offset is the one saved before U8_NEXT moved i. Encoding "aé" to 1251 reports U+00E9 at
    // offset 1, and out keeps the "a" already converted.
    if (byte < 0) byte = onMissing(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c), static_cast<std::size_t>(start));
    if (byte < 0) return false;
    out.push_back(static_cast<char>(byte));
  }
  return true;
}

}  // namespace

std::string EncodeText(std::uint16_t codePage, std::string_view utf8) {
  std::string out;
  // The callback never returns a negative value, so Encode cannot stop early and its result needs
  // no check.
  Encode(codePage, utf8, out, [](char32_t, std::size_t) { return int{'?'}; });
  return out;
}

bool TryEncodeText(std::uint16_t codePage, std::string_view utf8, std::string& bytes, char32_t& failed,
                   std::size_t& failedAt) {
  return Encode(codePage, utf8, bytes, [&](char32_t c, std::size_t at) {
    failed = c;
    failedAt = at;
    return -1;
  });
}

std::u16string DecodeTextUtf16(std::uint16_t codePage, std::string_view bytes) {
  const TCodePageTable& table = CodePageTable(codePage);
  std::u16string out(bytes.size(), u'\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) out[i] = table.ToUnicode[static_cast<std::uint8_t>(bytes[i])];
  return out;
}

std::string DecodeText(std::uint16_t codePage, std::string_view bytes) {
  const TCodePageTable& table = CodePageTable(codePage);
  std::string out;
  out.reserve(bytes.size());
  for (char byte : bytes) {
    // The cast matters where char is signed: byte 0x80 would otherwise be the index -128.
    char16_t c = table.ToUnicode[static_cast<std::uint8_t>(byte)];
    std::uint8_t buffer[4];
    int32_t n = 0;
    UBool error = false;  // cannot happen: four bytes hold any character
    U8_APPEND(buffer, n, 4, c, error);
    (void)error;
    out.append(reinterpret_cast<char*>(buffer), static_cast<std::size_t>(n));
  }
  return out;
}

std::uint16_t AnsiCodePage() { return ansiCodePage.load(std::memory_order_relaxed); }
void SetAnsiCodePage(std::uint16_t codePage) { ansiCodePage.store(codePage, std::memory_order_relaxed); }

}  // namespace platform
