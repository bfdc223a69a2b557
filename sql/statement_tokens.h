#pragma once
// Token tests shared by the statement parsers, which walk the text with the
// statement's expression parser: name tokens, words or strings, keywords, and the
// "expected, instead found" failures that name the current token.
#include <initializer_list>
#include <string>
#include <string_view>

#include "expressions/expression_parser.h"
#include "sql/data_query.h"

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

inline bool IsAnyKeyword(const TExpressionParser& p, std::initializer_list<std::string_view> words) {
  for (std::string_view word : words)
    if (p.IsKeyword(word)) return true;
  return false;
}

}  // namespace vellum
