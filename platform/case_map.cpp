/*
 * Maps each byte to its upper and lower case by way of Unicode, once per code page, and hands out
 * references to tables kept for the life of the process.
 */
#include "platform/case_map.h"

#include <unicode/uchar.h>

#include <mutex>

#include "platform/code_page.h"

namespace platform {

namespace {

struct TCaseSlot {
  std::once_flag Once;
  TCaseTables Tables;
};

void BuildTables(const TCodePageTable& table, TCaseTables& tables) {
  for (int b = 0; b < 256; ++b) {
    UChar32 c = table.ToUnicode[b];
    int upper = table.FromUnicode(static_cast<char32_t>(u_toupper(c)));
    int lower = table.FromUnicode(static_cast<char32_t>(u_tolower(c)));
    // In 1252, 0xFF (U+00FF) gets U+0178, byte 0x9F; 0xB5 stays, as its capital U+039C is missing.
    tables.Upper[b] = static_cast<std::uint8_t>(upper < 0 ? b : upper);
    tables.Lower[b] = static_cast<std::uint8_t>(lower < 0 ? b : lower);
  }
}

}  // namespace

const TCaseTables& CaseTables(std::uint16_t codePage) {
  static TCaseSlot slots[kCodePageCount];
  TCaseSlot& slot = slots[CodePageIndex(codePage)];
  std::call_once(slot.Once, [&] { BuildTables(CodePageTable(codePage), slot.Tables); });
  return slot.Tables;
}

}  // namespace platform
