#pragma once
// The class library's exception classes beside the root Exception and the conversion
// error: invalid casts, list and bit-set indexes, components, streams and form files.
#include <cstdint>
#include <string>
#include <string_view>

#include "classlib/core/exception.h"

namespace classlib {

// "Invalid class typecast": an object is not of the class it is used as.
class EInvalidCast : public Exception {
 public:
  using Exception::Exception;
};

// A list index outside the list, or an operation the list does not allow.
class EListError : public Exception {
 public:
  using Exception::Exception;
};
class EStringListError : public Exception {
 public:
  using Exception::Exception;
};
class EBitsError : public Exception {
 public:
  using Exception::Exception;
};

// Component names and ownership.
class EComponentError : public Exception {
 public:
  using Exception::Exception;
};

// Streams and files.
class EStreamError : public Exception {
 public:
  using Exception::Exception;
};
class EReadError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
class EWriteError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
class EFCreateError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
class EFOpenError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};

// Form files: a class name that is not registered, and every other reading or writing
// failure (EFilerError's messages name the form file and line).
class EFilerError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
class EClassNotFound : public EFilerError {
 public:
  using EFilerError::EFilerError;
};

[[noreturn]] void RaiseInvalidCast();
// "List index out of bounds (<index>)".
[[noreturn]] void RaiseListIndexError(std::int64_t index);
[[noreturn]] void RaiseStringListIndexError(std::int64_t index);

}  // namespace classlib
