/*
 * Decides whether a text is a valid value by attempting the conversion and discarding the result,
 * so the answers follow the class library's own parsers. The integer checks share one range test,
 * while boolean texts are compared directly. Only TextToBoolean reports a bad text by raising; the
 * others return false.
 */
#include "support/value_text.h"

#include <cstdint>

#include "classlib/core/convert_error.h"
#include "classlib/core/date_time_text.h"
#include "classlib/core/number_text.h"
#include "classlib/core/string_utils.h"

namespace vellum {
namespace {

bool IntegerInRange(std::string_view text, std::int64_t low, std::int64_t high) {
  std::int32_t value = 0;
  // The text must first parse as a 32-bit integer; only then is the range tested. "70000" parses
  // but fails the word check against 65535.
  return classlib::TryStrToInt(text, value) && value >= low && value <= high;
}

}  // namespace

bool IsValidWordText(std::string_view text) { return IntegerInRange(text, 0, 65535); }
// These bounds span the whole 32-bit type, so the parse alone decides.
bool IsValidIntegerText(std::string_view text) { return IntegerInRange(text, INT32_MIN, INT32_MAX); }
bool IsValidSmallIntText(std::string_view text) { return IntegerInRange(text, -32768, 32767); }

bool IsValidBooleanText(std::string_view text) {
  return classlib::SameText(text, "TRUE") || classlib::SameText(text, "FALSE");
}

bool IsValidFloatText(std::string_view text) {
  double value = 0;
  return classlib::TryStrToFloat(text, value);
}

bool IsValidCurrencyText(std::string_view text) {
  classlib::Currency value = 0;
  return classlib::TryStrToCurr(text, value);
}

bool IsValidDateText(std::string_view text) {
  classlib::TDateTime value = 0;
  return classlib::TryStrToDate(text, value);
}

bool IsValidDateTimeText(std::string_view text) {
  classlib::TDateTime value = 0;
  return classlib::TryStrToDateTime(text, value);
}

bool IsValidTimeText(std::string_view text) {
  classlib::TDateTime value = 0;
  return classlib::TryStrToTime(text, value);
}

std::string BooleanText(bool value) { return value ? "True" : "False"; }

bool TextToBoolean(std::string_view text) {
  std::string upper = classlib::UpperCase(text);
  if (upper == "TRUE") return true;
  if (upper == "FALSE") return false;
  // The error is given the text as passed in, not the upper-cased copy.
  classlib::RaiseConvertError(classlib::TConvertErrorKind::Boolean, text);
}

}  // namespace vellum
