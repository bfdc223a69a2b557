#pragma once
// The silent exception: it stops an operation (a Before event refusing a post, an error
// event choosing to abort) without an error report.
#include "classlib/core/exception.h"

namespace classlib {

class EAbort : public Exception {
 public:
  using Exception::Exception;
};

// Raises EAbort with the message "Operation aborted".
[[noreturn]] void Abort();

}  // namespace classlib
