/*
 * Compares code-page texts by decoding them to UTF-16 and asking an ICU collator, and ranks the
 * 256 single bytes by their ICU sort keys. Language, sort order and comparison kind choose a slot
 * in two parallel arrays, one of collators and one of rank tables. Slots are filled on first use
 * under one shared lock, published through atomic pointers and never freed, so the references and
 * pointers handed out stay valid.
 */
#include "platform/collation.h"

#include <unicode/ucol.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/code_page.h"
#include "platform/languages.h"

namespace platform {
namespace {

// The four strengths the flags select.
enum TCollationKind { kPrimary, kPrimaryWithCase, kSecondary, kTertiary, kKindCount };

// Only the two ignore flags are tested; kSortStringSort adds nothing, so 0x1000 and 0 both give
// kTertiary.
TCollationKind KindOfFlags(std::uint32_t flags) {
  bool ignoreAccents = (flags & kNormIgnoreNonSpace) != 0;
  bool ignoreCase = (flags & kNormIgnoreCase) != 0;
  if (ignoreAccents) return ignoreCase ? kPrimary : kPrimaryWithCase;
  return ignoreCase ? kSecondary : kTertiary;
}

// One slot per language of the table (and one for unknown languages), sort order
// (default or phone book) and kind; filled once and then read without a lock.
constexpr int kLanguageSlots = 100;
constexpr int kSlotCount = kLanguageSlots * 2 * kKindCount;

// Language 5 with the phone book order and kSecondary gives (5 * 2 + 1) * 4 + 2 = 46. Unknown
// languages share the last language slot, number 99, which works for collators because
// OpenCollator gives them all the root locale. A language table reaching index 99 would collide
// with it.
int SlotIndex(std::uint32_t lcid, TCollationKind kind) {
  int language = LanguageIndex(LcidLanguage(lcid));
  if (language < 0) language = kLanguageSlots - 1;
  int sort = LcidSort(lcid) == kSortGermanPhoneBook ? 1 : 0;
  return (language * 2 + sort) * kKindCount + kind;
}

std::mutex& BuildLock() {
  static std::mutex lock;
  return lock;
}

UCollator* OpenCollator(std::uint32_t lcid, TCollationKind kind) {
  std::uint16_t language = LcidLanguage(lcid);
  const char* locale = FindLanguage(language) ? IcuLocaleName(language, LcidSort(lcid)) : "";
  UErrorCode status = U_ZERO_ERROR;
  UCollator* collator = ucol_open(locale, &status);
  if (U_FAILURE(status)) {
    status = U_ZERO_ERROR;
    // The empty name is ICU's root locale, the fallback when the language's own collator cannot be
    // opened.
    collator = ucol_open("", &status);
  }
  static const UColAttributeValue strengths[kKindCount] = {UCOL_PRIMARY, UCOL_PRIMARY, UCOL_SECONDARY, UCOL_TERTIARY};
  // Makes spaces and punctuation count at the primary level, whatever the locale's own default is.
  ucol_setAttribute(collator, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
  ucol_setAttribute(collator, UCOL_STRENGTH, strengths[kind], &status);
  // The case level is what separates the two primary kinds: "a" and "A" differ with it on and are
  // equal with it off, while accents are ignored in both.
  ucol_setAttribute(collator, UCOL_CASE_LEVEL, kind == kPrimaryWithCase ? UCOL_ON : UCOL_OFF, &status);
  return collator;
}

UCollator* Collator(std::uint32_t lcid, TCollationKind kind) {
  static std::atomic<UCollator*> slots[kSlotCount];
  std::atomic<UCollator*>& slot = slots[SlotIndex(lcid, kind)];
  // Pairs with the release store below: a thread that sees the pointer also sees the collator with
  // its attributes set.
  UCollator* collator = slot.load(std::memory_order_acquire);
  if (collator) return collator;
  std::lock_guard<std::mutex> guard(BuildLock());
  // Another thread may have filled the slot while this one waited for the lock; building again
  // would leak its collator.
  collator = slot.load(std::memory_order_relaxed);
  if (!collator) {
    collator = OpenCollator(lcid, kind);
    slot.store(collator, std::memory_order_release);
  }
  return collator;
}

// The length up to the first zero byte, within the limit if there is one: "ab\0cd" with length 5
// gives 2. A null text counts as empty. With a limit, nothing past it is read, so the text needs
// no terminator.
int TextLength(const char* s, int length) {
  if (!s) return 0;
  if (length < 0) return static_cast<int>(std::strlen(s));
  const void* zero = std::memchr(s, 0, static_cast<std::size_t>(length));
  return zero ? static_cast<int>(static_cast<const char*>(zero) - s) : length;
}

void Decode(const TCodePageTable& table, const char* s, int n, UChar* out) {
  for (int i = 0; i < n; ++i) out[i] = table.ToUnicode[static_cast<std::uint8_t>(s[i])];
}

constexpr int kStackChars = 512;

// The collator and code page of the locale and kind asked for last on this thread: a
// scan compares under one locale many times, and the look-ups cost as much as a short
// comparison.
struct TLastLocale {
  std::uint32_t Lcid = 0;
  // kKindCount is no real kind, so the first comparison on a thread always looks up its locale.
  TCollationKind Kind = kKindCount;
  const UCollator* Collator = nullptr;
  const TCodePageTable* Table = nullptr;
};

}  // namespace

int CompareStringLocale(std::uint32_t lcid, std::uint32_t flags, const char* s1, int length1, const char* s2,
                        int length2) {
  thread_local TLastLocale last;
  TCollationKind kind = KindOfFlags(flags);
  if (last.Lcid != lcid || last.Kind != kind || !last.Collator) {
    last.Collator = Collator(lcid, kind);
    last.Table = &CodePageTable(LanguageCodePage(LcidLanguage(lcid)));
    last.Lcid = lcid;
    last.Kind = kind;
  }
  const UCollator* collator = last.Collator;
  const TCodePageTable& table = *last.Table;
  int n1 = TextLength(s1, length1), n2 = TextLength(s2, length2);
  UChar stack1[kStackChars], stack2[kStackChars];
  UChar* u1 = stack1;
  UChar* u2 = stack2;
  if (n1 > kStackChars || n2 > kStackChars) {
    thread_local std::vector<UChar> long1, long2;
    if (n1 > kStackChars) {
      // These buffers only grow, so a scan over long texts stops allocating once the longest has
      // been seen. One unit per byte is enough, since each byte decodes to a single UTF-16 unit.
      if (long1.size() < static_cast<std::size_t>(n1)) long1.resize(static_cast<std::size_t>(n1));
      u1 = long1.data();
    }
    if (n2 > kStackChars) {
      if (long2.size() < static_cast<std::size_t>(n2)) long2.resize(static_cast<std::size_t>(n2));
      u2 = long2.data();
    }
  }
  Decode(table, s1, n1, u1);
  Decode(table, s2, n2, u2);
  switch (ucol_strcoll(collator, u1, n1, u2, n2)) {
    case UCOL_LESS: return -1;
    case UCOL_GREATER: return 1;
    default: return 0;
  }
}

const TCharRanks& CharRanks(std::uint32_t lcid, std::uint32_t flags) {
  static std::atomic<TCharRanks*> slots[kSlotCount];
  TCollationKind kind = KindOfFlags(flags);
  std::atomic<TCharRanks*>& slot = slots[SlotIndex(lcid, kind)];
  if (TCharRanks* ranks = slot.load(std::memory_order_acquire)) return *ranks;
  // Must be fetched before the lock is taken: Collator may lock the same mutex, which is not
  // recursive.
  const UCollator* collator = Collator(lcid, kind);
  const TCodePageTable& table = CodePageTable(LanguageCodePage(LcidLanguage(lcid)));
  std::lock_guard<std::mutex> guard(BuildLock());
  if (TCharRanks* ranks = slot.load(std::memory_order_relaxed)) return *ranks;
  // Equal sort keys mean equal texts, so the sorted keys give the ranks.
  std::vector<std::string> keys(256);
  for (int b = 0; b < 256; ++b) {
    UChar c = table.ToUnicode[b];
    uint8_t buffer[64];
    int32_t size = ucol_getSortKey(collator, &c, 1, buffer, sizeof(buffer));
    // ucol_getSortKey returns the full size needed even when the buffer is too small, so a longer
    // key is fetched again in a buffer of that size.
    if (size > static_cast<int32_t>(sizeof(buffer))) {
      std::vector<uint8_t> big(static_cast<std::size_t>(size));
      ucol_getSortKey(collator, &c, 1, big.data(), size);
      keys[b].assign(reinterpret_cast<char*>(big.data()), static_cast<std::size_t>(size));
    } else {
      keys[b].assign(reinterpret_cast<char*>(buffer), static_cast<std::size_t>(size));
    }
  }
  int order[256];
  for (int b = 0; b < 256; ++b) order[b] = b;
  // std::string compares its characters as unsigned bytes, which is the order ICU defines for sort
  // keys.
  std::stable_sort(order, order + 256, [&](int a, int b) { return keys[a] < keys[b]; });
  auto* ranks = new TCharRanks;
  std::uint16_t rank = 0;
  for (int i = 0; i < 256; ++i) {
    // The rank rises only when the key changes, so sorted keys k1, k1, k2 get the ranks 0, 0, 1.
    if (i > 0 && keys[order[i]] != keys[order[i - 1]]) ++rank;
    ranks->Rank[order[i]] = rank;
  }
  slot.store(ranks, std::memory_order_release);
  return *ranks;
}

}  // namespace platform
