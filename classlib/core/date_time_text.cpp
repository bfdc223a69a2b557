/*
 * Reads and writes date and time texts under the process-wide format settings. Reading walks the
 * text with a scanner, collects the numbers and leaves the range checks to the encoders, which
 * give a day number and a count of milliseconds; the raising functions wrap the ones that return
 * false. Writing decodes the value once into fields and then walks a picture, which may pull in
 * the settings' own pictures by a nested call.
 */
#include "classlib/core/date_time_text.h"

#include "classlib/core/convert_error.h"
#include "classlib/core/format_settings.h"

namespace classlib {
namespace {

// Changes a to z only, so code-page letters above 127 match only in the same case.
char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

bool SameTextAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  return true;
}

// Walks a date or time text.
class TScanner {
 public:
  explicit TScanner(std::string_view text) : text_(text) {}

  void SkipBlanks() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
  }
  // One to four digits.
  bool Number(int& value, int& digits) {
    // Blanks before a number are skipped, so "1 / 2" reads like "1/2".
    SkipBlanks();
    value = 0;
    digits = 0;
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
      // The fifth digit fails the read, which keeps the value at 9999 or below. Unlike Char and
      // Word, a failure here does not put the position back, so callers give up on it.
      if (++digits > 4) return false;
      value = value * 10 + (text_[pos_++] - '0');
    }
    return digits > 0;
  }
  bool Char(char c) {
    // A failed match puts back even the skipped blanks, so the caller can try something else from
    // the same place.
    std::size_t saved = pos_;
    SkipBlanks();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    pos_ = saved;
    return false;
  }
  // A word in any letter case; an empty word never matches.
  bool Word(std::string_view word) {
    std::size_t saved = pos_;
    SkipBlanks();
    // Only the start of the remaining text is compared. In "AMx" the word "AM" matches and the x
    // is left for AtEnd to refuse.
    if (!word.empty() && text_.size() - pos_ >= word.size() && SameTextAscii(text_.substr(pos_, word.size()), word)) {
      pos_ += word.size();
      return true;
    }
    pos_ = saved;
    return false;
  }
  bool AtEnd() {
    SkipBlanks();
    return pos_ == text_.size();
  }
  std::size_t Position() const { return pos_; }
  void SetPosition(std::size_t pos) { pos_ = pos; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

enum class TDateOrder { MDY, DMY, YMD };

// The first D, M or Y outside quotes decides: "dd.mm.yyyy" gives DMY and "yyyy-mm-dd" gives YMD.
// The letters after it are not looked at, and a picture without one of them counts as MDY.
TDateOrder DateOrder(std::string_view picture) {
  for (std::size_t i = 0; i < picture.size(); ++i) {
    char c = UpperAscii(picture[i]);
    if (c == '"' || c == '\'') {
      // Jumps to the closing quote, so that letters of a literal text do not decide the order. A
      // quote left open ends the search.
      std::size_t close = picture.find(picture[i], i + 1);
      if (close == std::string_view::npos) break;
      i = close;
    } else if (c == 'D') {
      return TDateOrder::DMY;
    } else if (c == 'M') {
      return TDateOrder::MDY;
    } else if (c == 'Y') {
      return TDateOrder::YMD;
    }
  }
  return TDateOrder::MDY;
}

// Gives 0 when the clock's day number is out of range; the encoder refuses year 0, so a date text
// without a year then fails.
int CurrentYear() {
  int year = 0, month = 0, day = 0;
  TTimeStamp now = CurrentTimeStamp();
  if (now.Date >= 1 && now.Date <= kMaxDayNumber) DecodeDayNumber(now.Date, year, month, day);
  return year;
}

// Places a short year in the hundred years that start at base. With a current year of 2024 and a
// window of 50, base is 1974: 80 becomes 1980, while 30 first becomes 1930, lies below base and
// ends as 2030. The digits typed count, not the value, so "0024" stays year 24.
int ExpandYear(int year, int digits) {
  if (digits > 2) return year;
  int base = CurrentYear() - kTwoDigitYearCenturyWindow;
  year += base / 100 * 100;
  if (year < base) year += 100;
  return year;
}

bool ScanDate(TScanner& s, std::int32_t& dayNumber) {
  const TFormatSettings& settings = FormatSettings();
  int n1 = 0, n2 = 0, n3 = 0, l1 = 0, l2 = 0, l3 = 0;
  if (!s.Number(n1, l1) || !s.Char(settings.DateSeparator) || !s.Number(n2, l2)) return false;
  // A second separator commits the text to a third number, so "1/2/" is refused instead of read as
  // a date without a year.
  bool three = s.Char(settings.DateSeparator);
  if (three && !s.Number(n3, l3)) return false;
  int year = 0, month = 0, day = 0;
  switch (DateOrder(settings.ShortDateFormat)) {
    case TDateOrder::MDY:
      month = n1, day = n2;
      year = three ? ExpandYear(n3, l3) : CurrentYear();
      break;
    case TDateOrder::DMY:
      day = n1, month = n2;
      year = three ? ExpandYear(n3, l3) : CurrentYear();
      break;
    case TDateOrder::YMD:
      if (three) {
        year = ExpandYear(n1, l1), month = n2, day = n3;
      } else {
        // Without a year the two numbers are month and day, the order that is left of YMD.
        year = CurrentYear(), month = n1, day = n2;
      }
      break;
  }
  // The numbers were not checked until here; the encoder refuses dates such as 30 February.
  return TryEncodeDayNumber(year, month, day, dayNumber);
}

// 0 for AM, 1 for PM, -1 when no designator stands here.
int ScanDesignator(TScanner& s) {
  const TFormatSettings& settings = FormatSettings();
  // An empty designator in the settings never matches, so the plain "AM" and "PM" still work then.
  if (s.Word(settings.TimeAMString) || s.Word("AM")) return 0;
  if (s.Word(settings.TimePMString) || s.Word("PM")) return 1;
  return -1;
}

bool ScanTime(TScanner& s, std::int32_t& msecs) {
  const TFormatSettings& settings = FormatSettings();
  int designator = ScanDesignator(s);
  int hour = 0, minute = 0, second = 0, msec = 0, digits = 0;
  if (!s.Number(hour, digits) || !s.Char(settings.TimeSeparator) || !s.Number(minute, digits)) return false;
  if (s.Char(settings.TimeSeparator)) {
    if (!s.Number(second, digits)) return false;
    if (s.Char(settings.DecimalSeparator) && !s.Number(msec, digits)) return false;
  }
  // Looked for after the time only when none stood before it. In "AM 5:00 PM" the second one stays
  // unread and the caller's AtEnd refuses the text.
  if (designator < 0) designator = ScanDesignator(s);
  if (designator >= 0) {
    // On the 12-hour clock 12 stands for 0: 12 AM becomes 0, 12 PM becomes 0 + 12 = 12 and 1 PM
    // becomes 13. An hour of 0 or 13 is refused here, though either is valid without a designator.
    if (hour < 1 || hour > 12) return false;
    if (hour == 12) hour = 0;
    if (designator == 1) hour += 12;
  }
  return TryEncodeTimeMSecs(hour, minute, second, msec, msecs);
}

TDateTime DayNumberToDateTime(std::int32_t dayNumber, std::int32_t msecs) {
  // The stamp holds the time first and the date second, so the arguments change places.
  return TimeStampToDateTime(TTimeStamp{msecs, dayNumber});
}

// --- Pictures ---------------------------------------------------------------------

class TDateTimeWriter {
 public:
  explicit TDateTimeWriter(TDateTime value) : settings_(FormatSettings()) {
    TTimeStamp stamp = DateTimeToTimeStamp(value);
    // A date outside years 1 to 9999 leaves the date fields at 0: numbers are then written as
    // zeros and names as empty texts, while the time is still written.
    if (stamp.Date >= 1 && stamp.Date <= kMaxDayNumber) {
      DecodeDayNumber(stamp.Date, year_, month_, day_);
      weekDay_ = DayNumberWeekDay(stamp.Date);
    }
    msecs_ = stamp.Time;
    DecodeTimeMSecs(stamp.Time, hour_, minute_, second_, msec_);
  }

  void Write(std::string_view picture, int depth) {
    // The caller's picture runs at depth 0, a short date pulled in by "c" at depth 1 and a "ddddd"
    // inside that at depth 2. The next level writes nothing.
    if (depth > 2) return;  // pictures that name each other stop here
    // The last specifier written, which lets an M after an hour mean minutes. Separators, quoted
    // texts and designators leave it alone, so "h:mm" works; a nested picture starts with its own.
    char lastToken = ' ';
    for (std::size_t i = 0; i < picture.size();) {
      char c = picture[i];
      char u = UpperAscii(c);
      // The length of the run of one letter in either case. Each case lowers it to what it used,
      // and the rest of the run is read as a new specifier.
      std::size_t count = 1;
      while (i + count < picture.size() && UpperAscii(picture[i + count]) == u) ++count;
      switch (u) {
        case '"':
        case '\'': {
          std::size_t close = picture.find(c, i + 1);
          // An unclosed quote makes the rest of the picture literal; i then lands past the end and
          // the loop stops.
          std::size_t end = close == std::string_view::npos ? picture.size() : close;
          out_.append(picture.substr(i + 1, end - i - 1));
          i = end + 1;
          continue;
        }
        case 'C':
          Write(settings_.ShortDateFormat, depth + 1);
          if (msecs_ != 0) {
            out_ += ' ';
            Write(settings_.LongTimeFormat, depth + 1);
          }
          i += 1;
          lastToken = 'C';
          continue;
        case 'Y':
          if (count <= 2) {
            Digits(year_ % 100, 2);
          } else {
            Digits(year_, 4);
          }
          break;
        case 'M':
          if (lastToken == 'H') {
            // Minutes take two letters at most. In "hmmm" the third m starts a new specifier, and
            // as the last one is now M, it writes the month.
            Digits(minute_, count == 1 ? 1 : 2);
            if (count > 2) count = 2;
          } else if (count <= 2) {
            Digits(month_, static_cast<int>(count));
          } else {
            out_ += Name(count == 3 ? settings_.ShortMonthNames : settings_.LongMonthNames, month_ - 1, 12);
            if (count > 4) count = 4;
          }
          break;
        case 'D':
          if (count <= 2) {
            Digits(day_, static_cast<int>(count));
          } else if (count == 3) {
            out_ += Name(settings_.ShortDayNames, weekDay_ - 1, 7);
          } else if (count == 4) {
            out_ += Name(settings_.LongDayNames, weekDay_ - 1, 7);
          } else if (count == 5) {
            Write(settings_.ShortDateFormat, depth + 1);
          } else {
            Write(settings_.LongDateFormat, depth + 1);
            // A seventh d is left over and writes the day number.
            count = 6;
          }
          break;
        case 'H': {
          if (count > 2) count = 2;
          int hour = hour_;
          // The designator comes after the hour, so the rest of the picture is searched ahead. On
          // the 12-hour clock 0 becomes 12, 12 stays 12 and 13 becomes 1.
          if (TwelveHourClock(picture.substr(i + count))) {
            hour %= 12;
            if (hour == 0) hour = 12;
          }
          Digits(hour, static_cast<int>(count));
          break;
        }
        case 'N':
          if (count > 2) count = 2;
          Digits(minute_, static_cast<int>(count));
          break;
        case 'S':
          if (count > 2) count = 2;
          Digits(second_, static_cast<int>(count));
          break;
        case 'Z':
          Digits(msec_, count == 1 ? 1 : 3);
          if (count > 3) count = 3;
          break;
        case 'T':
          if (count > 2) count = 2;
          Write(count == 1 ? settings_.ShortTimeFormat : settings_.LongTimeFormat, depth + 1);
          break;
        case 'A': {
          std::string_view rest = picture.substr(i);
          if (SameTextAscii(rest.substr(0, 5), "AM/PM")) {
            // The letters are copied from the picture itself, so their case carries over: "am/pm"
            // gives "pm" at 15:00, "AM/PM" gives "PM".
            out_.append(rest.substr(hour_ >= 12 ? 3 : 0, 2));
            i += 5;
          } else if (SameTextAscii(rest.substr(0, 3), "A/P")) {
            out_ += rest[hour_ >= 12 ? 2 : 0];
            i += 3;
          } else if (SameTextAscii(rest.substr(0, 4), "AMPM")) {
            out_ += hour_ >= 12 ? settings_.TimePMString : settings_.TimeAMString;
            i += 4;
          } else {
            // An A that starts no designator is written as it stands.
            out_ += c;
            i += 1;
          }
          continue;
        }
        case '/':
          out_ += settings_.DateSeparator;
          i += 1;
          continue;
        case ':':
          out_ += settings_.TimeSeparator;
          i += 1;
          continue;
        default:
          out_ += c;
          i += 1;
          continue;
      }
      lastToken = u;
      i += count;
    }
  }

  std::string& Text() { return out_; }

 private:
  // Pads with zeros on the left and never cuts: 5 in width 2 is "05", 12 in width 1 is "12".
  void Digits(int value, int width) {
    std::string digits = std::to_string(value);
    if (static_cast<int>(digits.size()) < width) out_.append(width - digits.size(), '0');
    out_ += digits;
  }
  // An index outside the array, such as -1 from a month of 0, gives an empty name instead of a
  // read before the array.
  static const std::string& Name(const std::string* names, int index, int count) {
    static const std::string empty;
    return index >= 0 && index < count ? names[index] : empty;
  }
  // Whether an AM/PM specifier follows in the rest of the picture.
  static bool TwelveHourClock(std::string_view rest) {
    for (std::size_t i = 0; i < rest.size(); ++i) {
      char c = rest[i];
      if (c == '"' || c == '\'') {
        std::size_t close = rest.find(c, i + 1);
        // An open quote makes all that follows literal, so no specifier can come after it.
        if (close == std::string_view::npos) return false;
        i = close;
      } else if (UpperAscii(c) == 'A') {
        std::string_view at = rest.substr(i);
        if (SameTextAscii(at.substr(0, 5), "AM/PM") || SameTextAscii(at.substr(0, 3), "A/P") ||
            SameTextAscii(at.substr(0, 4), "AMPM"))
          return true;
      }
    }
    return false;
  }

  const TFormatSettings& settings_;
  std::string out_;
  int year_ = 0, month_ = 0, day_ = 0, weekDay_ = 0;
  int hour_ = 0, minute_ = 0, second_ = 0, msec_ = 0;
  // The whole time of day, kept so that "c" can tell midnight.
  std::int32_t msecs_ = 0;
};

}  // namespace

bool TryStrToDate(std::string_view text, TDateTime& value) {
  TScanner s(text);
  std::int32_t dayNumber = 0;
  // The whole text must be used up; value is written only on success.
  if (!ScanDate(s, dayNumber) || !s.AtEnd()) return false;
  value = DayNumberToDateTime(dayNumber, 0);
  return true;
}

TDateTime StrToDate(std::string_view text) {
  TDateTime value = 0;
  if (!TryStrToDate(text, value)) RaiseConvertError(TConvertErrorKind::Date, text);
  return value;
}

bool TryStrToTime(std::string_view text, TDateTime& value) {
  TScanner s(text);
  std::int32_t msecs = 0;
  if (!ScanTime(s, msecs) || !s.AtEnd()) return false;
  // The time as a fraction of the day: 6:00 is 21,600,000 / 86,400,000 = 0.25.
  value = static_cast<double>(msecs) / kMSecsPerDay;
  return true;
}

TDateTime StrToTime(std::string_view text) {
  TDateTime value = 0;
  if (!TryStrToTime(text, value)) RaiseConvertError(TConvertErrorKind::Time, text);
  return value;
}

bool TryStrToDateTime(std::string_view text, TDateTime& value) {
  TScanner s(text);
  std::int32_t dayNumber = 0, msecs = 0;
  // After the date comes either the end, which leaves msecs at 0 for midnight, or a time up to the
  // end. If any of this fails, the text is read again from its start as a time alone, which is how
  // "10:30" gets through.
  if (ScanDate(s, dayNumber) && (s.AtEnd() || (ScanTime(s, msecs) && s.AtEnd()))) {
    value = DayNumberToDateTime(dayNumber, msecs);
    return true;
  }
  return TryStrToTime(text, value);
}

TDateTime StrToDateTime(std::string_view text) {
  TDateTime value = 0;
  if (!TryStrToDateTime(text, value)) RaiseConvertError(TConvertErrorKind::DateTime, text);
  return value;
}

std::string DateToStr(TDateTime value) { return FormatDateTime("ddddd", value); }
std::string TimeToStr(TDateTime value) { return FormatDateTime("tt", value); }
std::string DateTimeToStr(TDateTime value) { return FormatDateTime("c", value); }

std::string FormatDateTime(std::string_view picture, TDateTime value) {
  TDateTimeWriter writer(value);
  writer.Write(picture, 0);
  // Text returns a reference, so without the move the result would be copied out of the writer.
  return std::move(writer.Text());
}

}  // namespace classlib
