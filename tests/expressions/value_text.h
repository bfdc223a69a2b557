/*
 * Turns a value node into one comparable line of text. ValueText takes the prefix from TypeName,
 * stops there for a NULL, and otherwise reads the stored value with the C++ type that its DataType
 * calls for. Dates, times and the two halves of a timestamp go through DateText and TimeText, so
 * they look the same wherever they occur. The node is only read.
 */
#pragma once
// A value node as "type:value" for table-driven tests: "integer:28", "float:3.5",
// "BCD:2.50" (at the node's scale), "date:2001-03-01", "string:ag", "memo:ab",
// "boolean:TRUE"; a NULL value is "type:NULL".
#include <charconv>
#include <cstdio>
#include <string>

#include "classlib/core/date_time.h"
#include "expressions/exp_token.h"
#include "support/bcd_storage.h"

namespace vellum {

inline std::string TypeName(const TExpToken* v) {
  switch (v->DataType) {
    case fldUnknown:
      return "null";
    case fldString:
      return "string";
    case fldDate:
      return "date";
    case fldBlob:
      return v->SubType == fldstMemo ? "memo" : "blob";
    case fldBoolean:
      return "boolean";
    case fldSmallInt:
      return "smallint";
    case fldInteger:
      return "integer";
    case fldFloat:
      return v->SubType == fldstMoney ? "money" : "float";
    case fldBCD:
      return v->SubType == fldstMoney ? "BCDmoney" : "BCD";
    case fldBytes:
      return "bytes";
    case fldTime:
      return "time";
    case fldTimeStamp:
      return "timestamp";
    case fldWord:
      return "word";
    default:
      // An unlisted type still gets a distinct name from its number, so a failed comparison shows
      // which type came back.
      return "type" + std::to_string(v->DataType);
  }
}

inline std::string DateText(std::int32_t day) {
  // A day outside the calendar's range is printed as its number, day 0 as "day0", and never
  // reaches the decoder.
  if (day < 1 || day > classlib::kMaxDayNumber) return "day" + std::to_string(day);
  int y, m, d;
  classlib::DecodeDayNumber(day, y, m, d);
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", y, m, d);
  return buffer;
}

// Takes milliseconds since midnight: 3723250 gives "01:02:03.250", and 3723000 gives "01:02:03"
// with no fraction.
inline std::string TimeText(std::int64_t ms) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld", static_cast<long long>(ms / 3600000),
                static_cast<long long>(ms / 60000 % 60), static_cast<long long>(ms / 1000 % 60));
  std::string text = buffer;
  if (ms % 1000) text += "." + std::to_string(ms % 1000);
  return text;
}

inline std::string ValueText(const TExpToken* v) {
  std::string type = TypeName(v);
  if (v->IsNull) return type + ":NULL";
  switch (v->DataType) {
    case fldString:
    case fldBlob:
      return type + ":" + std::string(v->StringValue());
    case fldBoolean:
      return type + ":" + (v->GetValue<std::uint16_t>() ? "TRUE" : "FALSE");
    case fldSmallInt:
      return type + ":" + std::to_string(v->GetValue<std::int16_t>());
    case fldWord:
      return type + ":" + std::to_string(v->GetValue<std::uint16_t>());
    case fldInteger:
      return type + ":" + std::to_string(v->GetValue<std::int32_t>());
    case fldFloat: {
      char buffer[64];
      // to_chars writes the shortest digits that read back as the same double and no terminator,
      // hence the string built from two pointers.
      auto end = std::to_chars(buffer, buffer + sizeof buffer, v->GetValue<double>()).ptr;
      return type + ":" + std::string(buffer, end);
    }
    case fldBCD: {
      // The currency value (ten-thousandths) shown at the node's scale.
      std::int64_t c = BCDStorageToCurr(v->GetValue<std::int64_t>());
      bool negative = c < 0;
      // The sign is kept apart from the magnitude, since the whole part of -0.5 is 0 and would
      // lose it.
      std::uint64_t a = negative ? static_cast<std::uint64_t>(-c) : static_cast<std::uint64_t>(c);
      std::string text = std::to_string(a / 10000);
      if (v->Scale > 0) {
        // Adding 10000 keeps leading zeros: for 10500 the remainder 500 becomes "10500", then
        // "0500", and scale 2 gives "1.05". Digits beyond the scale are cut, not rounded.
        std::string fraction = std::to_string(10000 + a % 10000).substr(1);
        fraction.resize(v->Scale, '0');
        text += "." + fraction.substr(0, v->Scale);
      }
      return type + ":" + (negative ? "-" : "") + text;
    }
    case fldDate:
      return type + ":" + DateText(v->GetValue<std::int32_t>());
    case fldTime:
      return type + ":" + TimeText(v->GetValue<std::int32_t>());
    case fldTimeStamp: {
      double stamp = v->GetValue<double>();
      // The stamp counts milliseconds, with whole days in front: 176523000 splits into day 2 and
      // 3723000 ms, which is 01:02:03.
      std::int64_t day = static_cast<std::int64_t>(stamp / 86400000.0);
      std::int64_t ms = static_cast<std::int64_t>(stamp - static_cast<double>(day) * 86400000.0);
      return type + ":" + DateText(static_cast<std::int32_t>(day)) + " " + TimeText(ms);
    }
    default:
      return type + ":?";
  }
}

}  // namespace vellum
