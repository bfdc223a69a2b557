// Feeds arbitrary texts to the expression lexer and grammar under every set of parse
// flags and two decimal separators. A parse either builds a tree, which must copy,
// compare equal to its copy and free completely, or raises the engine's error; in both
// cases every node must be back in the pool afterwards.
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string_view>

#include "expressions/exp_token_stack.h"
#include "expressions/expression_engine.h"
#include "expressions/expression_parser.h"
#include "expressions/expression_tree.h"
#include "support/format_settings_lock.h"
#include "support/support_library.h"

namespace {

using namespace vellum;

// Parses a sub-select by skipping to its closing parenthesis, as a statement would
// leave the parser after its SELECT.
class FuzzStatement : public TExpressionParserOwner {
 public:
  TDataQuery* ParseSubSelect(TExpressionParser& parser) override {
    int depth = 0;
    while (!parser.IsTokenKind(ltEnd) && !(depth == 0 && parser.IsTokenKind(')'))) {
      if (parser.IsTokenKind('(')) ++depth;
      if (parser.IsTokenKind(')')) --depth;
      parser.NextToken();
    }
    return reinterpret_cast<TDataQuery*>(this);
  }
};

void Check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  RegisterExpressionEngine();
  StartSupportLibrary();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const TParseFlags flags = data[0] & 31;
  const bool czech = (data[0] & 32) != 0;
  const bool dataType = (data[0] & 64) != 0;
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  TFormatSettingsScope settings(czech ? 1029 : 1033, 0);
  FuzzStatement statement;
  TExpressionParser parser(&statement);
  parser.ErrorCode = kErrSql;
  parser.Context = "fuzz";
  try {
    parser.SetText(text);
    parser.NextToken();
    parser.MarkStart();
    TExpToken* tree = nullptr;
    if (dataType) {
      tree = GetExpToken();
      TExpTreeHolder holder(tree);
      parser.ParseDataType(tree, flags, (data[0] & 128) != 0);
      holder.Release();
    } else {
      tree = parser.ParseExpression(flags);
    }
    (void)parser.MarkedText();
    TExpToken* copy = CopyExpressionTree(tree);
    Check(SameExpressionTree(tree, copy), "a copy equals its source");
    FreeExpressionTree(copy);
    FreeExpressionTree(tree);
    // The rest of the text still tokenizes.
    while (parser.NextToken() != ltEnd) (void)parser.TokenText();
  } catch (const EVellumEngineError& e) {
    Check(e.ErrorCode() == kErrSql, "errors carry the parser's code");
  }
  Check(ExpTokenPool()->InUseCount() == 0, "every node is back in the pool");
  return 0;
}
