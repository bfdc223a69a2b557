/*
 * Converts a value in place between the raw storage forms of the field types, and parses or checks
 * value texts. ConvertFieldValue copies the source out of the buffer, clears the buffer, and then
 * writes the target form; whole numbers and booleans share ConvertWhole for that. Dates are 32-bit
 * day numbers, times 32-bit milliseconds of the day, timestamps milliseconds from day 0 as a
 * double, and booleans 16 bits. The buffer needs room for 256 bytes whatever the declared sizes. A
 * false result means that the pair has no conversion, and the old value may already be cleared by
 * then.
 */
#include "expressions/value_conversions.h"

#include <cmath>
#include <cstring>
#include <string>

#include "classlib/core/date_time.h"
#include "classlib/core/date_time_text.h"
#include "classlib/core/number_text.h"
#include "classlib/core/string_utils.h"
#include "support/bcd_storage.h"
#include "support/value_text.h"
#include "support/unaligned_value.h"

namespace vellum {
namespace {

// Values are cleared over this many leading bytes of the buffer.
constexpr std::size_t kClearedBytes = 251;
// Texts written into the buffer hold at most this many characters.
constexpr std::size_t kMaxText = 255;
// 24 * 60 * 60 * 1000, a double so that products with day numbers do not overflow 32 bits.
constexpr double kMSecsPerDay = 86400000.0;
// The zero date and time of the runtime, 30 December 1899, as a stored timestamp.
constexpr double kZeroTimeStamp = 59926521600000.0;

std::size_t TextLength(const std::uint8_t* buffer, std::size_t limit) {
  // The search stops at the limit, so a text that fills its field without a terminator is measured
  // correctly.
  const void* zero = std::memchr(buffer, 0, limit);
  return zero ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - buffer) : limit;
}

void WriteText(std::uint8_t* buffer, std::string_view text) {
  // Longer text is cut without notice; with the zero, up to 256 bytes are written.
  std::size_t n = text.size() < kMaxText ? text.size() : kMaxText;
  std::memcpy(buffer, text.data(), n);
  buffer[n] = 0;
}

bool IsBytes(TEngineFieldType type) { return type == fldBytes || type == fldVarBytes; }

// A float truncated toward zero into a whole number of the given width. The wrap to the
// low bits is the conversion's rule for values of the 64-bit range; NaN gives 0, and
// values beyond that range, infinities included, stay at the target's own limits.
std::uint64_t TruncFloatBits(double value, std::int64_t minimum, std::int64_t maximum) {
  // NaN fails both comparisons below and would reach the cast, which is undefined for it.
  if (std::isnan(value)) return 0;
  // The literal is 2^63, which a double holds exactly; the largest 64-bit integer would be rounded
  // up to it.
  if (value >= 9223372036854775808.0) return static_cast<std::uint64_t>(maximum);
  if (value < -9223372036854775808.0) return static_cast<std::uint64_t>(minimum);
  // The caller then keeps the low bits: 70000.9 becomes 70000 and, as a smallint, 4464. The limits
  // apply only beyond 64 bits, so 1e19 gives 32767.
  return static_cast<std::uint64_t>(static_cast<std::int64_t>(std::trunc(value)));
}

// A stored timestamp split into day number and milliseconds. Values that no clock gives
// (NaN, before day 0 or after 31 December 9999) are kept inside that range, so that
// nothing further on overflows.
classlib::TTimeStamp SplitTimeStamp(double msecs) {
  classlib::TTimeStamp stamp;
  if (!std::isfinite(msecs)) return stamp;
  // 59926525200000 gives day 693594 and a rest of 3600000, one o'clock in the morning.
  double days = std::floor(msecs / kMSecsPerDay);
  if (days < 0) days = 0;
  if (days > classlib::kMaxDayNumber) days = classlib::kMaxDayNumber;
  // Taken after the day was clamped, so the rest may fall outside one day: -1 gives day 0 and rest
  // -1, which becomes 0, and a value past the last day ends at 86399999.
  double rest = msecs - days * kMSecsPerDay;
  if (!(rest >= 0)) rest = 0;
  if (rest > kMSecsPerDay - 1) rest = kMSecsPerDay - 1;
  stamp.Date = static_cast<std::int32_t>(days);
  stamp.Time = static_cast<std::int32_t>(rest);
  return stamp;
}

// A day number outside the calendar's range (a damaged value) is written as day 0.
classlib::TDateTime DayToDateTime(std::int32_t day) {
  if (day < 1 || day > classlib::kMaxDayNumber) day = 0;
  // Shifts the count from day 0 to the runtime's own zero date, so earlier days come out negative.
  return static_cast<double>(day - classlib::kDateDelta);
}

// Writes a whole number into a whole-number or boolean target of its own width: the low
// bits, as the conversions keep them.
bool WriteWhole(std::uint8_t* buffer, TEngineFieldType target, std::uint64_t bits) {
  switch (target) {
    case fldSmallInt:
    // Both 16-bit types share one store, because -1 and 65535 have the same bits.
    case fldWord: StoreUnaligned<std::uint16_t>(buffer, static_cast<std::uint16_t>(bits)); return true;
    case fldInteger: StoreUnaligned<std::uint32_t>(buffer, static_cast<std::uint32_t>(bits)); return true;
    default: return false;
  }
}

// Conversions out of one of the number types, given as the exact value (whole numbers
// and booleans) or its currency form (BCD).
bool ConvertWhole(std::int64_t value, TEngineFieldType source, std::uint8_t* buffer, TEngineFieldType target,
                  std::uint8_t targetScale) {
  switch (target) {
    // Booleans do not arrive here with a string target; ConvertFieldValue writes their text
    // itself.
    case fldString: WriteText(buffer, classlib::IntToStr(value)); return true;
    case fldBoolean:
      // The whole value is tested, not its low bits: the integer 65536 is true although its low 16
      // bits are zero.
      StoreUnaligned<std::uint16_t>(buffer, value != 0 ? 1 : 0);
      return true;
    case fldSmallInt:
    case fldWord:
    case fldInteger:
      return WriteWhole(buffer, target, static_cast<std::uint64_t>(value));
    case fldFloat:
      // A boolean becomes no float; the other whole numbers do.
      if (source == fldBoolean) return false;
      StoreUnaligned<double>(buffer, static_cast<double>(value));
      return true;
    case fldBCD:
      // The factor turns the number into currency units; sources have at most 32 bits, so the
      // product fits into 64.
      StoreUnaligned<std::int64_t>(buffer, CurrToBCDStorage(targetScale, value * classlib::kCurrencyUnit));
      return true;
    default: return false;
  }
}

}  // namespace

bool ConvertFieldValue(TEngineFieldType sourceType, std::uint8_t sourceSize, std::uint8_t /*sourceScale*/,
                       std::uint8_t* buffer, TEngineFieldType targetType, std::uint8_t targetSize,
                       std::uint8_t targetScale) {
  // The buffer stays as it is, and the answer is true whatever the target.
  if (sourceType == fldUnknown || sourceType == fldBlob) return true;
  const std::size_t kept = sourceSize < targetSize ? sourceSize : targetSize;

  if (sourceType == targetType) {
    if (sourceType == fldString) {
      // The smaller size cuts the text: ABCDE moved from size 5 to size 3 becomes ABC, with zeros
      // behind it.
      std::size_t length = TextLength(buffer, kept);
      if (length < kClearedBytes) std::memset(buffer + length, 0, kClearedBytes - length);
      // Needed for lengths of 251 and more, where the clearing above does not run.
      buffer[length] = 0;
    } else if (IsBytes(sourceType)) {
      // Zero bytes are data here, so the length comes from the sizes alone.
      if (kept < kClearedBytes) std::memset(buffer + kept, 0, kClearedBytes - kept);
    }
    // Values of the other types stay byte for byte as they were when source and target types
    // agree.
    return true;
  }
  // Refused before the buffer is cleared, so the value survives; the refusals further down leave
  // zeros.
  if (IsBytes(sourceType) && targetType == fldBlob) return false;

  // Take the source out (sizes are one byte, so a value spans at most 255 bytes), clear
  // the buffer, write the target.
  std::uint8_t raw[kMaxText];
  // Reads 255 bytes whatever the source size is, so the buffer must be that large even for a
  // boolean.
  std::memcpy(raw, buffer, sizeof raw);
  std::string text;
  if (sourceType == fldString) {
    // A size of 0 is taken as no limit of its own, and the text may then run to 255 characters.
    std::size_t limit = sourceSize > 0 ? sourceSize : kMaxText;
    text.assign(reinterpret_cast<const char*>(raw), TextLength(raw, limit));
  }
  // The old value is gone from here on, also when a parser below raises an error.
  std::memset(buffer, 0, kClearedBytes);

  if (targetType == fldBlob || targetType == fldUnknown) return false;
  // Raw copy without interpretation: an integer of size 4 cast to bytes of size 2 keeps its first
  // two bytes in memory order.
  if (IsBytes(targetType) || IsBytes(sourceType)) {
    std::memcpy(buffer, raw, kept);
    return true;
  }

  switch (sourceType) {
    case fldString:
      switch (targetType) {
        case fldDate: {
          // The parsed value is split into day and milliseconds, and only the day is stored; the
          // time case keeps the other half.
          classlib::TTimeStamp stamp = classlib::DateTimeToTimeStamp(classlib::StrToDate(text));
          StoreUnaligned<std::int32_t>(buffer, stamp.Date);
          return true;
        }
        case fldTime:
          StoreUnaligned<std::int32_t>(buffer, classlib::DateTimeToTimeStamp(classlib::StrToTime(text)).Time);
          return true;
        case fldTimeStamp:
          StoreUnaligned<double>(buffer, classlib::TimeStampToMSecs(classlib::DateTimeToTimeStamp(classlib::StrToDateTime(text))));
          return true;
        case fldBoolean: StoreUnaligned<std::uint16_t>(buffer, TextToBoolean(text) ? 1 : 0); return true;
        case fldSmallInt:
        case fldWord:
        case fldInteger:
          // Parsed at 32 bits and then cut to the target's width without a range check: 70000 as a
          // smallint is stored as 4464.
          return WriteWhole(buffer, targetType, static_cast<std::uint32_t>(classlib::StrToInt(text)));
        case fldFloat: StoreUnaligned<double>(buffer, classlib::StrToFloat(text)); return true;
        case fldBCD:
          StoreUnaligned<std::int64_t>(buffer, CurrToBCDStorage(targetScale, classlib::StrToCurr(text)));
          return true;
        default: return false;
      }

    case fldDate: {
      std::int32_t day = LoadUnaligned<std::int32_t>(raw);
      if (targetType == fldString) {
        WriteText(buffer, classlib::DateToStr(DayToDateTime(day)));
        return true;
      }
      if (targetType == fldTimeStamp) {
        // Midnight of that day. The product is formed as a double, since 32-bit arithmetic would
        // overflow from day 25 on.
        StoreUnaligned<double>(buffer, static_cast<double>(day) * kMSecsPerDay);
        return true;
      }
      return false;
    }

    case fldBoolean: {
      bool value = LoadUnaligned<std::uint16_t>(raw) != 0;
      if (targetType == fldString) {
        WriteText(buffer, BooleanText(value));
        return true;
      }
      return ConvertWhole(value ? 1 : 0, fldBoolean, buffer, targetType, targetScale);
    }

    case fldSmallInt:
      if (targetType == fldBoolean) {
        // The raw 16 bits go through NormalizeBoolean here, while an integer source uses the
        // nonzero test of ConvertWhole.
        StoreUnaligned<std::uint16_t>(buffer, NormalizeBoolean(LoadUnaligned<std::uint16_t>(raw)));
        return true;
      }
      // Loaded signed, so the bits FFFF arrive as -1; the word case below loads them as 65535.
      return ConvertWhole(LoadUnaligned<std::int16_t>(raw), fldSmallInt, buffer, targetType, targetScale);

    case fldWord:
      if (targetType == fldBoolean) {
        StoreUnaligned<std::uint16_t>(buffer, NormalizeBoolean(LoadUnaligned<std::uint16_t>(raw)));
        return true;
      }
      return ConvertWhole(LoadUnaligned<std::uint16_t>(raw), fldWord, buffer, targetType, targetScale);

    case fldInteger:
      return ConvertWhole(LoadUnaligned<std::int32_t>(raw), fldInteger, buffer, targetType, targetScale);

    case fldFloat: {
      double value = LoadUnaligned<double>(raw);
      switch (targetType) {
        case fldString: WriteText(buffer, classlib::FloatToStr(value)); return true;
        case fldSmallInt: return WriteWhole(buffer, targetType, TruncFloatBits(value, INT16_MIN, INT16_MAX));
        case fldWord: return WriteWhole(buffer, targetType, TruncFloatBits(value, 0, UINT16_MAX));
        case fldInteger: return WriteWhole(buffer, targetType, TruncFloatBits(value, INT32_MIN, INT32_MAX));
        case fldBCD:
          // Passing through currency limits the result to four decimals, even when targetScale is
          // larger.
          StoreUnaligned<std::int64_t>(buffer, CurrToBCDStorage(targetScale, classlib::FloatToCurr(value)));
          return true;
        default: return false;
      }
    }

    case fldBCD: {
      std::int64_t stored = LoadUnaligned<std::int64_t>(raw);
      switch (targetType) {
        case fldString: WriteText(buffer, classlib::CurrToStr(BCDStorageToCurr(stored))); return true;
        case fldBoolean:
          StoreUnaligned<std::uint16_t>(buffer, BCDStorageToCurr(stored) != 0 ? 1 : 0);
          return true;
        case fldSmallInt:
        case fldWord:
        case fldInteger:
          // Integer division drops the fraction toward zero: -2.75 is -27500 units and gives -2.
          return WriteWhole(buffer, targetType,
                            static_cast<std::uint64_t>(BCDStorageToCurr(stored) / classlib::kCurrencyUnit));
        // Converted from the stored form directly, because the currency form would lose decimals
        // beyond the fourth.
        case fldFloat: StoreUnaligned<double>(buffer, BCDStorageToFloat(stored)); return true;
        default: return false;
      }
    }

    case fldTime: {
      std::int32_t msecs = LoadUnaligned<std::int32_t>(raw);
      if (targetType == fldString) {
        // The runtime expects a fraction of a day: 43200000 milliseconds become 0.5, which is
        // noon.
        WriteText(buffer, classlib::TimeToStr(static_cast<double>(msecs) / kMSecsPerDay));
        return true;
      }
      if (targetType == fldTimeStamp) {
        // A time alone is placed on the zero date, day 693594: 3600000 becomes 59926525200000.
        StoreUnaligned<double>(buffer, kZeroTimeStamp + msecs);
        return true;
      }
      return false;
    }

    case fldTimeStamp: {
      // Split first for all targets, so the text, the date and the time are taken from the same
      // clamped value.
      classlib::TTimeStamp stamp = SplitTimeStamp(LoadUnaligned<double>(raw));
      switch (targetType) {
        case fldString: WriteText(buffer, classlib::DateTimeToStr(classlib::TimeStampToDateTime(stamp))); return true;
        case fldDate: StoreUnaligned<std::int32_t>(buffer, stamp.Date); return true;
        case fldTime: StoreUnaligned<std::int32_t>(buffer, stamp.Time); return true;
        default: return false;
      }
    }

    default: return false;
  }
}

bool TextToDateTimeValue(std::uint8_t* buffer, TEngineFieldType type) {
  if (type != fldDate && type != fldTime && type != fldTimeStamp) return true;
  // The text is copied out first because the value is written over it in the same buffer.
  std::string text(reinterpret_cast<const char*>(buffer), TextLength(buffer, kMaxText));
  classlib::TDateTime value = 0;
  bool valid = type == fldDate   ? classlib::TryStrToDate(text, value)
               : type == fldTime ? classlib::TryStrToTime(text, value)
                                 : classlib::TryStrToDateTime(text, value);
  // Invalid text still writes a value, the zero date or midnight, and only the false result tells
  // it from a real one.
  classlib::TTimeStamp stamp = classlib::DateTimeToTimeStamp(valid ? value : 0.0);
  if (type == fldDate) {
    StoreUnaligned<std::int32_t>(buffer, stamp.Date);
  } else if (type == fldTime) {
    StoreUnaligned<std::int32_t>(buffer, stamp.Time);
  } else {
    StoreUnaligned<double>(buffer, classlib::TimeStampToMSecs(stamp));
  }
  return valid;
}

bool IsValidValueText(std::string_view text, TEngineFieldType type) {
  // Empty text passes for each type, before any parser sees it.
  if (text.empty()) return true;
  switch (type) {
    case fldDate: return classlib::SameText(text, "DATE") || IsValidDateText(text);
    case fldBoolean: return IsValidBooleanText(text);
    case fldSmallInt: return IsValidSmallIntText(text);
    case fldInteger: return IsValidIntegerText(text);
    case fldFloat: return IsValidFloatText(text);
    case fldBCD: return IsValidCurrencyText(text);
    case fldTime: return classlib::SameText(text, "TIME") || IsValidTimeText(text);
    case fldTimeStamp:
      // A date or a time alone is enough for a timestamp, as are the three words in any case.
      return classlib::SameText(text, "NOW") || classlib::SameText(text, "DATE") ||
             classlib::SameText(text, "TIME") || IsValidDateText(text) ||
             IsValidDateTimeText(text) || IsValidTimeText(text);
    case fldWord: return IsValidWordText(text);
    // Strings, bytes and BLOBs have no format to check.
    default: return true;
  }
}

}  // namespace vellum
