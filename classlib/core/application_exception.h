#pragma once
// The process's application exception handler. Code below the forms layer that must not
// let an exception escape (event handlers called from the engine, Loaded while
// designing) sends it here; the forms layer's TApplication installs its own handler,
// which reports the exception and lets the program go on. Without one, the message is
// written to the standard error stream.
#include <exception>
#include <functional>

namespace classlib {

class TObject;

// Sender is the object on whose behalf the exception is handled (may be null).
using TApplicationExceptionHandler = std::function<void(TObject* sender, std::exception_ptr exception)>;

// Installs the handler (an empty one restores the default) and returns the previous one.
TApplicationExceptionHandler SetApplicationExceptionHandler(TApplicationExceptionHandler handler);

// Sends the exception to the handler; the handler's own exceptions are not passed on.
void HandleApplicationException(TObject* sender, std::exception_ptr exception);
// Inside a catch block: sends the exception being handled.
void HandleApplicationException(TObject* sender);

}  // namespace classlib
