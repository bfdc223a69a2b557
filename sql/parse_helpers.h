#pragma once
// Token tests and expectations shared by the statement parsers, which walk the text
// with the statement's expression parser, and the scope of an element's context words.
#include <initializer_list>
#include <string>
#include <string_view>

#include "expressions/expression_parser.h"
#include "sql/data_query.h"
#include "support/short_string.h"

namespace vellum {

// A word, a bracketed name or a string.
inline bool IsNameToken(const TExpressionParser& p) {
  return p.TokenKind == ltWord || p.TokenKind == ltBracketName || p.TokenKind == ltString;
}

inline bool IsWordOrString(const TExpressionParser& p) { return p.TokenKind == ltWord || p.TokenKind == ltString; }

// beginning + the current token's text + "'".
[[noreturn]] inline void RaiseFound(const TExpressionParser& p, std::string_view beginning) {
  RaiseSqlError(std::string(beginning) + p.TokenText() + "'");
}

inline void ExpectKeyword(TExpressionParser& p, std::string_view keyword, std::string_view message) {
  if (!p.IsKeyword(keyword)) RaiseFound(p, message);
  p.NextToken();
}

inline void ExpectSymbol(TExpressionParser& p, char symbol, std::string_view message) {
  if (!p.IsTokenKind(static_cast<TLexTokenKind>(symbol))) RaiseFound(p, message);
  p.NextToken();
}

inline bool IsAnyKeyword(const TExpressionParser& p, std::initializer_list<std::string_view> words) {
  for (std::string_view word : words)
    if (p.IsKeyword(word)) return true;
  return false;
}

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

}  // namespace vellum
