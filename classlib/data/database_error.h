#pragma once
// The data-access model's error: raised by data sets and their components, and the
// base of the database engine's own exception.
#include "classlib/core/exception.h"

namespace classlib {

class EDatabaseError : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace classlib
