#pragma once
// The program's resources: files embedded in the program by the build (Qt's resource
// system), found by their path inside the resources ("pictures/logo.png").
#include <string>

#include "classlib/core/exception.h"

namespace classlib {

class EResNotFound : public Exception {
 public:
  using Exception::Exception;
};

bool ResourceExists(const std::string& name);
// The resource's bytes; EResNotFound "Resource <name> not found" when there is none.
std::string FindResourceBytes(const std::string& name);

}  // namespace classlib
