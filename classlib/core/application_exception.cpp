/*
 * Keeps one handler for the process and passes exceptions to it, or to a default that prints them.
 * A mutex guards installing and reading the handler. The call itself runs on a copy outside the
 * lock, so a handler can install another without deadlock.
 */
#include "classlib/core/application_exception.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace classlib {
namespace {

std::mutex handlerMutex;

// Callers hold handlerMutex while they use the reference.
TApplicationExceptionHandler& Handler() {
  static TApplicationExceptionHandler handler;
  return handler;
}

void DefaultHandler(std::exception_ptr exception) {
  try {
    std::rethrow_exception(exception);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Exception: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "Exception of an unknown kind\n");
  }
}

}  // namespace

TApplicationExceptionHandler SetApplicationExceptionHandler(TApplicationExceptionHandler handler) {
  std::lock_guard<std::mutex> lock(handlerMutex);
  return std::exchange(Handler(), std::move(handler));
}

void HandleApplicationException(TObject* sender, std::exception_ptr exception) {
  if (!exception) return;
  TApplicationExceptionHandler handler;
  {
    std::lock_guard<std::mutex> lock(handlerMutex);
    handler = Handler();
  }
  try {
    if (handler)
      handler(sender, exception);
    else
      DefaultHandler(exception);
  } catch (...) {
    // The handler is the last stop: what it raises itself goes nowhere.
  }
}

// Outside a catch block current_exception is null, and the call does nothing.
void HandleApplicationException(TObject* sender) { HandleApplicationException(sender, std::current_exception()); }

}  // namespace classlib
