// The element convention shared by every statement parser, and the number readers of
// the numeric options.
#include <string>

#include "expressions/expression_tree.h"
#include "sql/data_query.h"

namespace vellum {
namespace {

// The context words of the element being parsed, back to those of the enclosing one
// (a sub-select's elements sit inside a WHERE condition) on every way out.
class TContextScope {
 public:
  TContextScope(TExpressionParser& parser, std::string_view context) : parser_(parser), saved_(parser.Context) {
    parser.Context = context;
  }
  ~TContextScope() { parser_.Context = saved_; }
  TContextScope(const TContextScope&) = delete;
  TContextScope& operator=(const TContextScope&) = delete;

 private:
  TExpressionParser& parser_;
  TString255 saved_;
};

bool IsIntegerConstant(const TExpToken* node) {
  return node && node->Kind == etConstant && !node->IsParameter && node->DataType == fldInteger;
}

}  // namespace

TExpToken* TDataQuery::ParseElement(std::string_view context, TEntry entry, TParseFlags flags,
                                    std::string_view emptyMessage, bool markStart) {
  TExpressionParser& parser = Parser();
  TContextScope scope(parser, context);
  if (markStart) parser.MarkStart();
  if (parser.TokenKind == ltEnd) RaiseSqlError(emptyMessage);
  switch (entry) {
    case TEntry::Primary:
      return parser.ParsePrimary(flags);
    case TEntry::Unary:
      return parser.ParseUnary(flags);
    case TEntry::Expression:
    default:
      return parser.ParseExpression(flags);
  }
}

std::int32_t TDataQuery::ReadNumber(std::string_view context, std::string_view emptyMessage) {
  TExpressionParser& parser = Parser();
  const TLexTokenKind first = parser.TokenKind;
  TExpTreeHolder node(ParseElement(context, TEntry::Unary, 0, emptyMessage, true));
  // Only an integer as written, or one with a sign written directly before it, gives
  // a value: a parenthesised expression also parses to a constant, but not from an
  // integer token.
  const std::string text = parser.MarkedText();
  if (first == ltInteger && IsIntegerConstant(node.Get())) return node->GetValue<std::int32_t>();
  if ((first == '+' || first == '-') && node->Kind == etUnary && IsIntegerConstant(node->Left) &&
      text.find('(') == std::string::npos) {
    const std::int32_t value = node->Left->GetValue<std::int32_t>();
    return first == '-' ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(value)) : value;
  }
  return 0;
}

std::int16_t TDataQuery::ReadColumnPosition() {
  return static_cast<std::int16_t>(ReadNumber("column position", "column position is empty"));
}

std::int16_t TDataQuery::ReadBlobBlockSize() {
  return static_cast<std::int16_t>(ReadNumber("BLOB block size", "BLOB block size is empty"));
}

std::int32_t TDataQuery::ReadLastAutoInc() {
  return ReadNumber("next auto-increment number", "Next auto-increment number is empty");
}

std::int32_t TDataQuery::ReadCommitInterval() { return ReadNumber("commit interval", "Commit interval is empty"); }

std::int16_t TDataQuery::ReadUserVersion() {
  return static_cast<std::int16_t>(ReadNumber("user version number", "User version number is empty"));
}

}  // namespace vellum
