#pragma once
// The one failure of the sample tool: a message for the user, reported by main.
#include <stdexcept>
#include <string>

namespace kordal::sample {

class ESampleError : public std::runtime_error {
 public:
  explicit ESampleError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace kordal::sample
