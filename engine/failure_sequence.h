#pragma once
// Sequences whose steps must all run whatever fails (closing files, releasing locks,
// committing several tables): each step's failure is caught and the first one kept, for
// the caller to raise once every step has been tried.
#include <exception>

namespace vellum {

template <class Step>
void RunKeepingFirstFailure(std::exception_ptr& failure, Step step) {
  try {
    step();
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
}

}  // namespace vellum
