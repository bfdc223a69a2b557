#pragma once
// The engine's one tokenizer and the object on which the expression grammar runs. It
// works on a private copy of the text and keeps the words that every parse message
// carries: the error code, the error name and the context.
#include <cstdint>
#include <string>
#include <string_view>

#include "expressions/exp_token.h"
#include "expressions/expression_parser_owner.h"
#include "support/engine_errors.h"
#include "support/engine_heap.h"
#include "support/short_string.h"

namespace vellum {

class TExpTreeHolder;

// The kind of the current token; any other value is the character code of a
// one-character symbol (40 for "(", 63 for "?", 124 for "|").
using TLexTokenKind = std::uint8_t;
inline constexpr TLexTokenKind ltEnd = 0;
inline constexpr TLexTokenKind ltWord = 1;
inline constexpr TLexTokenKind ltBracketName = 2;
inline constexpr TLexTokenKind ltString = 3;
inline constexpr TLexTokenKind ltCharCode = 4;
inline constexpr TLexTokenKind ltInteger = 5;
inline constexpr TLexTokenKind ltDecimal = 6;

// What an expression may contain; passed unchanged into every part of the grammar.
using TParseFlags = std::uint8_t;
inline constexpr TParseFlags pfAggregates = 1;
inline constexpr TParseFlags pfAllColumns = 2;
inline constexpr TParseFlags pfExtendedPredicates = 4;
inline constexpr TParseFlags pfParameters = 8;
inline constexpr TParseFlags pfSubSelects = 16;

// opSum, opAvg, opMin, opMax or opCount for the aggregate's name in any case; 0 else.
TExpOperator AggregateFunctionCode(std::string_view name);
// An UPPER function whose argument is a column.
bool IsUpperColumn(const TExpToken* node);

class TExpressionParser : public TEngineHeapObject {
 public:
  // Parentheses, function arguments and signs may nest this deep; deeper texts are
  // refused instead of exhausting the stack.
  static constexpr int kMaxNesting = 256;
  // The operator chains of one text may hold this many operators in all: checking and
  // evaluation walk operator trees recursively, so their depth stays bounded. (IN lists
  // are walked in loops and are not counted.)
  static constexpr int kMaxChainLinks = 1024;

  explicit TExpressionParser(TExpressionParserOwner* owner = nullptr) : Owner(owner) {}
  ~TExpressionParser() { FreeText(); }
  TExpressionParser(const TExpressionParser&) = delete;
  TExpressionParser& operator=(const TExpressionParser&) = delete;

  // Lexer. SetText takes a private zero-terminated copy; the caller then calls
  // NextToken for the first token. Number scanning reads the decimal separator of the
  // process-wide format settings, which callers hold locked with the language of the
  // parse installed.
  void SetText(std::string_view text);
  void FreeText();
  TLexTokenKind NextToken();
  // The current token as written (strings and bracketed names without their
  // delimiters), with doubled quotes made single.
  std::string TokenText() const;
  // A word token equal to the word without regard to case (ASCII).
  bool IsKeyword(std::string_view word) const;
  bool IsTokenKind(TLexTokenKind kind) const { return TokenKind == kind; }
  // Offset of the current token from the start of the text.
  std::int32_t Position() const;
  void MarkStart() { Mark = TokenStart; }
  // From the token current at MarkStart to the end of the last token consumed, with
  // carriage returns and line feeds removed.
  std::string MarkedText() const;
  void SkipBlanks();
  void SkipComments();

  // Grammar, loosest level first. Each is entered with its first token current,
  // returns a new tree from the pool (never nil) and leaves the first token after its
  // phrase current. A raise gives back every node the call built.
  TExpToken* ParseExpression(TParseFlags flags);
  TExpToken* ParseAnd(TParseFlags flags);
  TExpToken* ParseNot(TParseFlags flags);
  TExpToken* ParsePredicate(TParseFlags flags);
  TExpToken* ParseSum(TParseFlags flags);
  TExpToken* ParseTerm(TParseFlags flags);
  TExpToken* ParseUnary(TParseFlags flags);
  TExpToken* ParsePrimary(TParseFlags flags);
  // Reads an SQL data type into node's DataType and SubType, its arguments on Right and
  // Right.Right. With optional true a missing type keyword leaves the node untouched.
  void ParseDataType(TExpToken* node, TParseFlags flags, bool optional);

  // Raises the message, cut to 255 characters, with ErrorCode and ErrorName.
  [[noreturn]] void RaiseError(std::string_view message) const;

  TExpressionParserOwner* Owner = nullptr;
  TEngineErrorCode ErrorCode = 0;
  TString255 ErrorName;
  TString255 Context;
  std::int32_t TextSize = 0;
  char* TextCopy = nullptr;
  const char* Current = nullptr;
  const char* TokenStart = nullptr;
  TLexTokenKind TokenKind = ltEnd;
  const char* TokenEnd = nullptr;
  const char* Mark = nullptr;
  const char* PreviousEnd = nullptr;

 private:
  class TNestingGuard;

  // beginning + the current token's text + "'" + " in " + Context.
  [[noreturn]] void RaiseFound(std::string_view beginning) const;
  [[noreturn]] void RaiseInContext(std::string_view beginning) const;
  void ExpectSymbol(char symbol, std::string_view beginning);
  void ExpectKeyword(std::string_view keyword, std::string_view beginning);
  // Hangs second on first's Right, where list elements and second arguments go; a
  // first operand that already uses its Right (an operator, a function with further
  // arguments) is refused with the message, as it can never be valid there.
  void Chain(TExpToken* first, TExpTreeHolder& second, std::string_view message);

  // Counts one more operator of the text; too many are refused.
  void CountChainLink();
  TExpToken* NewNode(TExpTokenKind kind, TExpOperator op, std::string text, TEngineFieldType dataType);
  TExpToken* ParseInPredicate(TExpToken* node, TParseFlags flags, bool negated);
  TExpToken* ParseAggregate(TExpOperator op, TParseFlags flags);
  TExpToken* ParseFunction(TParseFlags flags, bool& found);
  TExpToken* ParseConstantWord(bool& found);
  TExpToken* ParseColumnReference(TParseFlags flags);
  TExpToken* ParseQualifiedColumn(const std::string& correlation, TParseFlags flags);
  TExpToken* ParseStringOrCorrelation(TParseFlags flags);
  TExpToken* ParseCharCode();
  TExpToken* ParseNumber();
  TExpToken* ParseParameter(TParseFlags flags);
  TExpToken* ParseAllColumns(TParseFlags flags);

  int nesting_ = 0;
  int chainLinks_ = 0;  // since SetText
};

}  // namespace vellum
