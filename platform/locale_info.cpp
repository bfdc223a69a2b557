/*
 * Produces the locale items and the month and weekday names of a Windows locale identifier.
 * GetLocaleInfo checks the identifier and asks LocaleData for the shared entry, which is built on
 * first use. An entry is filled as UTF-8 by FillEnglishUS, FillCzech or FillFromIcu and then
 * converted once to the language's code page. Entries stay in a mutex-guarded cache and do not
 * change once stored.
 */
#include "platform/locale_info.h"

#include <unicode/datefmt.h>
#include <unicode/dcfmtsym.h>
#include <unicode/dtfmtsym.h>
#include <unicode/decimfmt.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/smpdtfmt.h>

#include <map>
#include <memory>
#include <mutex>

#include "platform/code_page.h"
#include "platform/languages.h"

namespace platform {
namespace {

// All items of one locale, as UTF-8 while being built.
struct TLocaleData {
  // Indexed by Slot, so the 14 entries follow TLocaleItem from SCurrency to ITime in declaration
  // order. The name items after ITime have no slot here.
  std::string Items[14];
  std::string AbbrevMonths[12], Months[12];
  std::string AbbrevDays[7], Days[7];  // Monday first
};

constexpr int Slot(TLocaleItem item) { return static_cast<int>(item); }

void SetNames(std::string (&target)[12], const char* const (&names)[12]) {
  for (int i = 0; i < 12; ++i) target[i] = names[i];
}
void SetNames(std::string (&target)[7], const char* const (&names)[7]) {
  for (int i = 0; i < 7; ++i) target[i] = names[i];
}

void SetItems(TLocaleData& d, const char* const (&items)[14]) {
  for (int i = 0; i < 14; ++i) d.Items[i] = items[i];
}

// United States English as the original platform gives it.
void FillEnglishUS(TLocaleData& d) {
  // The order is that of TLocaleItem, so reordering the enumeration breaks this list. The last two
  // entries mean no leading zero and a 12-hour clock.
  static const char* const items[14] = {"$", "0", "0", ",", ".", "2", "/", "M/d/yyyy", "dddd, MMMM dd, yyyy",
                                        ":", "AM", "PM", "0", "0"};
  static const char* const months[12] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};
  static const char* const abbrevMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  static const char* const days[7] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
  static const char* const abbrevDays[7] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  SetItems(d, items);
  SetNames(d.Months, months);
  SetNames(d.AbbrevMonths, abbrevMonths);
  SetNames(d.Days, days);
  SetNames(d.AbbrevDays, abbrevDays);
}

// Czech as the original platform gives it: the thousand separator is the no-break space.
void FillCzech(TLocaleData& d) {
  // Pattern 3 puts the sign after the number with a blank, as in "1 Kč", and 8 is its negative,
  // "-1 Kč". The last two entries mean no leading zero and a 24-hour clock.
  static const char* const items[14] = {"Kč", "3", "8", "\u00A0", ",", "2", ".", "d.M.yyyy", "d. MMMM yyyy",
                                        ":", "dop.", "odp.", "0", "1"};
  static const char* const months[12] = {"leden", "únor",  "březen", "duben", "květen",   "červen",
                                         "červenec", "srpen", "září", "říjen", "listopad", "prosinec"};
  static const char* const abbrevMonths[12] = {"led", "úno", "bře", "dub", "kvě", "čvn",
                                               "čvc", "srp", "zář", "říj", "lis", "pro"};
  static const char* const days[7] = {"pondělí", "úterý", "středa", "čtvrtek", "pátek", "sobota", "neděle"};
  static const char* const abbrevDays[7] = {"po", "út", "st", "čt", "pá", "so", "ne"};
  SetItems(d, items);
  SetNames(d.Months, months);
  SetNames(d.AbbrevMonths, abbrevMonths);
  SetNames(d.Days, days);
  SetNames(d.AbbrevDays, abbrevDays);
}

std::string Utf8(const icu::UnicodeString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

bool IsPatternLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// An ICU date pattern in the original platform's picture letters: years always four
// digits in the short form, weekdays as ddd/dddd, eras and other fields left out.
std::string DatePicture(const icu::UnicodeString& pattern, bool fullYear) {
  // Works by runs of one letter, as the run length picks the picture: "EEEE, d MMMM y" becomes
  // "dddd, d MMMM yyyy", and "d MMMM y G" loses its era and the blank before it.
  icu::UnicodeString out;
  int32_t n = pattern.length();
  for (int32_t i = 0; i < n;) {
    char16_t c = pattern[i];
    if (c == u'\'') {  // quoted literal, copied with its quotes
      // Letters inside quotes are text, not fields, so they skip the translation below. An
      // unclosed quote takes the rest of the pattern, since append limits the length to what is
      // there.
      int32_t j = i + 1;
      while (j < n && pattern[j] != u'\'') ++j;
      out.append(pattern, i, j + 1 - i);
      i = j + 1;
      continue;
    }
    if (!IsPatternLetter(c)) {
      out.append(c);
      ++i;
      continue;
    }
    int32_t run = 1;
    while (i + run < n && pattern[i + run] == c) ++run;
    switch (c) {
      // Only a run of exactly two in the long form stays "yy"; a single "y", ICU's full year,
      // gives "yyyy".
      case u'y': out.append(fullYear || run != 2 ? u"yyyy" : u"yy"); break;
      // Stand-alone months (L) count as months, and longer runs are cut to four: "LLLLL" gives
      // "MMMM".
      case u'M': case u'L': out.append(icu::UnicodeString(std::min(run, 4), u'M', std::min(run, 4))); break;
      case u'd': out.append(run >= 2 ? u"dd" : u"d"); break;
      case u'E': case u'c': out.append(run >= 4 ? u"dddd" : u"ddd"); break;
      default: break;
    }
    i += run;
  }
  // No blanks left at either end where a field was dropped.
  out.trim();
  return Utf8(out);
}

// Each group of items is filled only if its ICU object could be made, so a failure leaves those
// items empty while the others still get their values.
void FillFromIcu(TLocaleData& d, const icu::Locale& locale) {
  UErrorCode status = U_ZERO_ERROR;
  icu::DecimalFormatSymbols symbols(locale, status);
  if (U_SUCCESS(status)) {
    d.Items[Slot(TLocaleItem::SCurrency)] = Utf8(symbols.getSymbol(icu::DecimalFormatSymbols::kCurrencySymbol));
    d.Items[Slot(TLocaleItem::SThousand)] =
        Utf8(symbols.getSymbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol));
    d.Items[Slot(TLocaleItem::SDecimal)] = Utf8(symbols.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol));
  }
  // ICU calls do nothing when handed a failed status, so a failure above must not carry over.
  status = U_ZERO_ERROR;
  std::unique_ptr<icu::NumberFormat> currency(icu::NumberFormat::createCurrencyInstance(locale, status));
  if (U_SUCCESS(status) && currency) {
    d.Items[Slot(TLocaleItem::ICurrDigits)] = std::to_string(currency->getMaximumFractionDigits());
    if (auto* decimal = dynamic_cast<icu::DecimalFormat*>(currency.get())) {
      icu::UnicodeString pattern;
      decimal->toPattern(pattern);
      int32_t sign = pattern.indexOf(u'\u00A4');
      int32_t semicolon = pattern.indexOf(u';');
      // A pattern may hold a negative form after ";", which is cut off so that only the positive
      // one is measured.
      if (semicolon >= 0) pattern.truncate(semicolon);
      // The place of the sign and the blank beside it give the number: "#,##0.00 ¤" has the sign
      // last after a blank, so 3, and "¤#,##0.00" gives 0. A pattern without the sign stays at 0.
      int positive = 0;
      if (sign > 0) {  // after the number
        char16_t before = pattern[sign - 1];
        positive = (before == u' ' || before == u'\u00A0') ? 3 : 1;
      } else if (sign == 0 && pattern.length() > 1) {
        char16_t after = pattern[1];
        positive = (after == u' ' || after == u'\u00A0') ? 2 : 0;
      }
      // Indexed by the positive number, so that sign and blank keep their places: 3 gives 8.
      static const int negativeFor[4] = {1, 5, 9, 8};  // -$1, -1$, -$ 1, -1 $
      d.Items[Slot(TLocaleItem::ICurrency)] = std::to_string(positive);
      d.Items[Slot(TLocaleItem::INegCurr)] = std::to_string(negativeFor[positive]);
    }
  }
  status = U_ZERO_ERROR;
  std::unique_ptr<icu::DateFormat> shortDate(icu::DateFormat::createDateInstance(icu::DateFormat::kShort, locale));
  std::unique_ptr<icu::DateFormat> longDate(icu::DateFormat::createDateInstance(icu::DateFormat::kFull, locale));
  std::unique_ptr<icu::DateFormat> time(icu::DateFormat::createTimeInstance(icu::DateFormat::kMedium, locale));
  if (auto* f = dynamic_cast<icu::SimpleDateFormat*>(shortDate.get())) {
    icu::UnicodeString pattern;
    f->toPattern(pattern);
    d.Items[Slot(TLocaleItem::SShortDate)] = DatePicture(pattern, true);
    for (int32_t i = 0; i < pattern.length(); ++i) {
      if (!IsPatternLetter(pattern[i]) && pattern[i] != u'\'') {
        d.Items[Slot(TLocaleItem::SDate)] = Utf8(icu::UnicodeString(pattern[i]));
        break;
      }
    }
  }
  if (auto* f = dynamic_cast<icu::SimpleDateFormat*>(longDate.get())) {
    icu::UnicodeString pattern;
    f->toPattern(pattern);
    d.Items[Slot(TLocaleItem::SLongDate)] = DatePicture(pattern, false);
  }
  if (auto* f = dynamic_cast<icu::SimpleDateFormat*>(time.get())) {
    icu::UnicodeString pattern;
    f->toPattern(pattern);
    bool twentyFour = pattern.indexOf(u'H') >= 0 || pattern.indexOf(u'k') >= 0;
    bool leadingZero = pattern.indexOf(u"HH") >= 0 || pattern.indexOf(u"hh") >= 0 || pattern.indexOf(u"kk") >= 0 ||
                       pattern.indexOf(u"KK") >= 0;
    d.Items[Slot(TLocaleItem::ITime)].assign(1, twentyFour ? '1' : '0');
    d.Items[Slot(TLocaleItem::ITLZero)].assign(1, leadingZero ? '1' : '0');
    // Starting at the hour letter passes over a day-period marker in front: in "a h:mm:ss" the
    // first non-letter is a blank, but from "h" on it is ":". With k or K the search starts at the
    // beginning.
    int32_t hour = pattern.indexOf(twentyFour ? u'H' : u'h');
    for (int32_t i = hour < 0 ? 0 : hour; i < pattern.length(); ++i) {
      if (!IsPatternLetter(pattern[i]) && pattern[i] != u'\'') {
        d.Items[Slot(TLocaleItem::STime)] = Utf8(icu::UnicodeString(pattern[i]));
        break;
      }
    }
  }
  status = U_ZERO_ERROR;
  icu::DateFormatSymbols names(locale, status);
  if (U_SUCCESS(status)) {
    int32_t count = 0;
    const icu::UnicodeString* amPm = names.getAmPmStrings(count);
    if (count >= 2) {
      d.Items[Slot(TLocaleItem::S1159)] = Utf8(amPm[0]);
      d.Items[Slot(TLocaleItem::S2359)] = Utf8(amPm[1]);
    }
    using Symbols = icu::DateFormatSymbols;
    const icu::UnicodeString* months = names.getMonths(count, Symbols::STANDALONE, Symbols::WIDE);
    for (int i = 0; i < 12 && i < count; ++i) d.Months[i] = Utf8(months[i]);
    months = names.getMonths(count, Symbols::STANDALONE, Symbols::ABBREVIATED);
    for (int i = 0; i < 12 && i < count; ++i) d.AbbrevMonths[i] = Utf8(months[i]);
    // ICU's weekdays are 1-based, Sunday first; ours are Monday first.
    const icu::UnicodeString* days = names.getWeekdays(count, Symbols::STANDALONE, Symbols::WIDE);
    // Entry 0 of ICU's list is unused. Sunday, entry 1, has i = 0 and goes to (0 + 6) % 7 = 6;
    // Monday, i = 1, goes to 0.
    for (int i = 0; i < 7 && i + 1 < count; ++i) d.Days[(i + 6) % 7] = Utf8(days[i + 1]);
    days = names.getWeekdays(count, Symbols::STANDALONE, Symbols::ABBREVIATED);
    for (int i = 0; i < 7 && i + 1 < count; ++i) d.AbbrevDays[(i + 6) % 7] = Utf8(days[i + 1]);
  }
}

// The data of a locale in its code page, built once.
const TLocaleData& LocaleData(std::uint32_t lcid) {
  static std::mutex lock;
  // Entries are held by pointer and not erased, so a returned reference stays good after the lock
  // is released. The key is the whole identifier, so two sorts of a language are two entries.
  static std::map<std::uint32_t, std::unique_ptr<TLocaleData>> cache;
  std::lock_guard<std::mutex> guard(lock);
  auto& slot = cache[lcid];
  if (!slot) {
    // Stored only when complete: if the build throws, the slot stays null and the next call builds
    // again.
    auto data = std::make_unique<TLocaleData>();
    std::uint16_t language = LcidLanguage(lcid);
    if (language == kLanguageEnglishUS) {
      FillEnglishUS(*data);
    } else if (language == kLanguageCzech) {
      FillCzech(*data);
    } else {
      FillFromIcu(*data, icu::Locale(IcuLocaleName(language, LcidSort(lcid))));
    }
    std::uint16_t codePage = LanguageCodePage(language);
    // Must run once per text, since a second pass would take encoded bytes for UTF-8.
    auto encode = [&](std::string& s) { s = EncodeText(codePage, s); };
    for (auto& s : data->Items) encode(s);
    for (auto& s : data->Months) encode(s);
    for (auto& s : data->AbbrevMonths) encode(s);
    for (auto& s : data->Days) encode(s);
    for (auto& s : data->AbbrevDays) encode(s);
    slot = std::move(data);
  }
  return *slot;
}

}  // namespace

// The index counts for the four name items only; other items ignore it. Checking validity first
// also keeps identifiers of unknown languages out of the cache.
std::string GetLocaleInfo(std::uint32_t lcid, TLocaleItem item, int index) {
  if (!IsValidLocale(lcid)) return {};
  const TLocaleData& d = LocaleData(lcid);
  switch (item) {
    case TLocaleItem::SAbbrevMonthName: return index >= 1 && index <= 12 ? d.AbbrevMonths[index - 1] : std::string();
    case TLocaleItem::SMonthName: return index >= 1 && index <= 12 ? d.Months[index - 1] : std::string();
    case TLocaleItem::SAbbrevDayName: return index >= 1 && index <= 7 ? d.AbbrevDays[index - 1] : std::string();
    case TLocaleItem::SDayName: return index >= 1 && index <= 7 ? d.Days[index - 1] : std::string();
    default: return d.Items[Slot(item)];
  }
}

}  // namespace platform
