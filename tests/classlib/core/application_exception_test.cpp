// The replaceable application exception handler.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classlib/core/application_exception.h"
#include "classlib/core/errors.h"
#include "classlib/core/object.h"

namespace classlib {
namespace {

// Checks both ways of passing an exception, as the one in flight and as an explicit pointer. The
// handler throws in turn, and the test goes on only because HandleApplicationException swallows
// that.
TEST(ApplicationExceptionTest, TheInstalledHandlerGetsTheExceptionAndItsSender) {
  std::vector<std::string> reached;
  TObject sender;
  TObject* seen = nullptr;
  TApplicationExceptionHandler previous =
      SetApplicationExceptionHandler([&](TObject* from, std::exception_ptr exception) {
        seen = from;
        try {
          std::rethrow_exception(exception);
        } catch (const Exception& e) {
          reached.push_back(e.Message());
        }
        throw EListError("the handler's own failure goes nowhere");
      });
  try {
    throw EInvalidCast("Invalid class typecast");
  } catch (...) {
    // No exception is passed, so the one being handled is taken. The call has to stand inside the
    // catch block.
    HandleApplicationException(&sender);
  }
  HandleApplicationException(nullptr, std::make_exception_ptr(Exception("second")));
  HandleApplicationException(nullptr, std::exception_ptr());  // nothing to handle
  // The handler holds references to this test's locals, so it must be replaced before they go.
  SetApplicationExceptionHandler(previous);
  EXPECT_EQ(reached, (std::vector<std::string>{"Invalid class typecast", "second"}));
  // The second call passed a null sender, which overwrote the first.
  EXPECT_EQ(seen, nullptr);
}

TEST(ApplicationExceptionTest, WithoutAHandlerTheMessageGoesToStandardError) {
  // A null handler selects the built-in report of class name, colon and message.
  TApplicationExceptionHandler previous = SetApplicationExceptionHandler(nullptr);
  ::testing::internal::CaptureStderr();
  HandleApplicationException(nullptr, std::make_exception_ptr(Exception("unhandled")));
  std::string written = ::testing::internal::GetCapturedStderr();
  SetApplicationExceptionHandler(previous);
  EXPECT_EQ(written, "Exception: unhandled\n");
}

}  // namespace
}  // namespace classlib
