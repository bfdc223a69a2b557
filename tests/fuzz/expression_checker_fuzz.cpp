// Feeds arbitrary filter texts through the whole road of a filter over the sample
// table: parse, check, evaluate, prepare, evaluate the prepared tree, remove the NULL
// tests. Each step either works or raises the engine's filter error (or, evaluating a
// CAST of a text, the runtime's conversion error); what RemoveNullTests leaves lets
// through at least the rows of the prepared filter; every node goes back to the pool.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "classlib/core/convert_error.h"
#include "expressions/exp_token_stack.h"
#include "expressions/expression_engine.h"
#include "expressions/filter_harness.h"
#include "expressions/sample_table.h"
#include "support/support_library.h"

namespace {

using namespace vellum;

void Check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
  }
}

TFakeTable* table = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  RegisterExpressionEngine();
  StartSupportLibrary();
  table = new TFakeTable(SampleTable());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint16_t language = (data[0] & 1) ? 1029 : 0;
  const bool rewrite = (data[0] & 2) == 0;
  const TParseFlags flags = pfExtendedPredicates | ((data[0] & 4) ? pfAggregates : 0);
  const TFilterOptions options{(data[0] & 8) != 0, (data[0] & 16) != 0};
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  TFilterHarness harness(*table, language);
  try {
    TExpTreeHolder checked(harness.Check(text, rewrite, flags));
    bool converted = true;
    for (const TFakeRow& row : table->Rows) {
      try {
        TExpTreeHolder value(harness.Evaluate(checked.Get(), &row));
      } catch (const classlib::EConvertError&) {
        converted = false;
      }
    }
    if (checked->DataType == fldBoolean && converted) {
      TExpTreeHolder prepared(harness.Prepare(text, options));
      TExpToken* reduced = harness.Prepare(text, options);
      bool gone = RemoveNullTests(reduced);
      TExpTreeHolder holder(reduced);
      for (const TFakeRow& row : table->Rows)
        if (harness.Passes(prepared.Get(), row) && !gone)
          Check(harness.Passes(reduced, row), "what is left of a filter lets its rows through");
    }
  } catch (const EVellumEngineError& e) {
    Check(e.ErrorCode() == kErrFilter, "errors carry the filter's code");
  } catch (const classlib::EConvertError&) {
    // A constant of the filter that does not convert, met while preparing it.
  }
  Check(ExpTokenPool()->InUseCount() == 0, "every node is back in the pool");
  return 0;
}
