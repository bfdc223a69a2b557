/*
 * Builds the texts of conversion errors and throws them as EConvertError. The message is made
 * apart from the throw, so a caller can have the text without an exception; for example, Integer
 * with 12x gives "'12x' is not a valid integer value".
 */
#include "classlib/core/convert_error.h"

namespace classlib {

std::string ConvertErrorMessage(TConvertErrorKind kind, std::string_view text) {
  // Stays empty for a value outside the enumeration, leaving just the quoted text.
  const char* tail = "";
  switch (kind) {
    case TConvertErrorKind::Integer: tail = " is not a valid integer value"; break;
    case TConvertErrorKind::Float: tail = " is not a valid floating point value"; break;
    case TConvertErrorKind::Currency: tail = " is not a valid currency value"; break;
    case TConvertErrorKind::Date: tail = " is not a valid date"; break;
    case TConvertErrorKind::Time: tail = " is not a valid time"; break;
    case TConvertErrorKind::DateTime: tail = " is not a valid date and time"; break;
    case TConvertErrorKind::Boolean: tail = " is not a valid boolean value"; break;
    case TConvertErrorKind::BCD: tail = " is not a valid BCD value"; break;
  }
  std::string message;
  // The longest tail has 36 characters and the quotes add two, so 40 suffices.
  message.reserve(text.size() + 40);
  message += '\'';
  message += text;
  message += '\'';
  message += tail;
  return message;
}

void RaiseConvertError(TConvertErrorKind kind, std::string_view text) {
  throw EConvertError(ConvertErrorMessage(kind, text));
}

void RaiseConvertOverflow(std::string_view what) {
  std::string message(what);
  message += " is out of range";
  throw EConvertError(message);
}

}  // namespace classlib
