#pragma once
// The runtime's conversion error, raised by every text-to-value conversion that meets a
// text it cannot read; all its messages are here.
#include <string>
#include <string_view>

#include "classlib/core/exception.h"

namespace classlib {

class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// What a text failed to be; each kind has one message, "'<text>' is not a valid ...".
enum class TConvertErrorKind {
  Integer,
  Float,
  Currency,
  Date,
  Time,
  DateTime,
  Boolean,
  BCD,
};

// The message for a text that is not a valid value of the kind.
std::string ConvertErrorMessage(TConvertErrorKind kind, std::string_view text);
// Raises EConvertError with that message.
[[noreturn]] void RaiseConvertError(TConvertErrorKind kind, std::string_view text);
// Raises EConvertError for a value that has no text form (an infinite or NaN float) or
// lies outside the range of the form asked for.
[[noreturn]] void RaiseConvertOverflow(std::string_view what);

}  // namespace classlib
