// Feeds arbitrary texts to the form reader with the test component classes. A read
// either raises one of the class library's exceptions and leaves the form without
// components, or succeeds; then the form written back must read again without a fault
// and write the same text a second time.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "classlib/core/exception.h"
#include "classlib/core/form_reader.h"
#include "classlib/core/form_writer.h"
#include "classlib/core/test_components.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace classlib;
  using namespace classlib::testing;
  static const bool registered = (RegisterTestClasses(), true);
  (void)registered;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  TestLog().clear();
  TOwned<TTestForm> form(Create<TTestForm>(nullptr));
  try {
    ReadForm(*form, text, "fuzz.form");
  } catch (const Exception&) {
    if (form->ComponentCount() != 0) std::abort();
    return 0;
  }
  std::string written = WriteForm(*form);
  TOwned<TTestForm> again(Create<TTestForm>(nullptr));
  ReadForm(*again, written, "written.form");
  if (WriteForm(*again) != written) std::abort();
  return 0;
}
