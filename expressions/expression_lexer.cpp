// The lexer half of TExpressionParser: the private text, tokens, comments and marks.
#include <cstring>

#include "expressions/expression_parser.h"
#include "classlib/core/format_settings.h"
#include "classlib/core/string_utils.h"
#include "support/char_classes.h"
#include "support/text_helpers.h"

namespace vellum {
namespace {

// Turns expression text into tokens for the grammar, one per NextToken call. Current, TokenStart,
// TokenEnd, Mark and PreviousEnd all point into the copy made by SetText, so FreeText clears them
// along with it. NextToken skips blanks and comments, chooses the kind from the first character
// and moves Current past the token. TokenText, IsKeyword and Position then read the token from
// those pointers, until the next call moves them.
inline unsigned char Byte(const char* p) { return static_cast<unsigned char>(*p); }
// Zero is not a blank, so skipping stops at the terminator.
inline bool IsBlank(unsigned char c) { return c >= 1 && c <= 32; }

}  // namespace

void TExpressionParser::SetText(std::string_view text) {
  FreeText();
  // The size with its terminator must still fit in an int32.
  if (text.size() >= static_cast<std::size_t>(INT32_MAX)) SignalEngineError(kErrNoMemory, "", "", "", "");
  std::int32_t size = static_cast<std::int32_t>(text.size()) + 1;
  TextCopy = static_cast<char*>(EngineAlloc(size));
  if (!text.empty()) std::memcpy(TextCopy, text.data(), text.size());
  TextSize = size;
  chainLinks_ = 0;
  Current = TextCopy;
  TokenStart = TextCopy;
  TokenEnd = TextCopy;
  TokenKind = ltEnd;
  Mark = nullptr;
  PreviousEnd = nullptr;
}

void TExpressionParser::FreeText() {
  // TextSize counts the terminator, so even an empty text has size 1; zero means no copy is held
  // and a repeated call does nothing.
  if (TextSize == 0) return;
  EngineFree(TextCopy);
  Current = nullptr;
  TokenStart = nullptr;
  TokenEnd = nullptr;
  Mark = nullptr;
  PreviousEnd = nullptr;
  TokenKind = ltEnd;
  TextSize = 0;
}

void TExpressionParser::SkipBlanks() {
  if (!Current) return;
  while (IsBlank(Byte(Current))) ++Current;
}

void TExpressionParser::SkipComments() {
  if (!Current) return;
  // Loops because blanks and comments may alternate before the next token.
  for (;;) {
    SkipBlanks();
    if (Current[0] != '/' || Current[1] != '*') return;
    // A comment ends at its first "*", which must be followed by "/".
    const char* p = Current + 2;
    while (*p && *p != '*') ++p;
    if (*p != '*' || p[1] != '/') RaiseError("Missing ending comment slash and asterisk in " + Context.Str());
    Current = p + 2;
  }
}

TLexTokenKind TExpressionParser::NextToken() {
  if (!Current) {
    TokenKind = ltEnd;
    return TokenKind;
  }
  // Taken before blanks and comments are skipped, so MarkedText ends right at the last consumed
  // token: with "a + b , c" marked at a and the comma current, it gives "a + b".
  PreviousEnd = Current;
  SkipComments();
  TokenStart = Current;
  const char separator = classlib::FormatSettings().DecimalSeparator;
  const char* p = Current;
  unsigned char c = Byte(p);

  if (IsIdentStart(static_cast<char>(c))) {
    ++p;
    while (IsIdentChar(*p)) ++p;
    Current = p;
    TokenKind = ltWord;
  } else if (c == '#') {
    ++p;
    while (IsDigit(*p)) ++p;
    Current = p;
    TokenKind = ltCharCode;
  } else if (c == '\'' || c == '"') {
    const char quote = static_cast<char>(c);
    ++p;
    for (;;) {
      if (*p == 0) {
        std::string rest = UndoubleQuotes(TokenStart + 1);
        RaiseError(std::string(quote == '\'' ? "Missing single quote after '" : "Missing double quote after '") +
                   rest + "'" + " in " + Context.Str());
      }
      if (*p == quote) {
        if (p[1] != quote) break;
        p += 2;  // a doubled quote stays inside the string
      } else {
        ++p;
      }
    }
    TokenEnd = p + 1;
    Current = TokenEnd;
    TokenKind = ltString;
  } else if (c == '[') {
    ++p;
    while (*p && *p != ']') ++p;
    if (*p == 0) {
      std::string rest = UndoubleQuotes(TokenStart + 1);
      RaiseError("Missing right bracket after '" + rest + "'" + " in " + Context.Str());
    }
    TokenEnd = p + 1;
    Current = TokenEnd;
    TokenKind = ltBracketName;
  } else if (IsDigit(static_cast<char>(c))) {
    bool digitsOnly = true;
    ++p;
    for (;;) {
      char d = *p;
      if (IsDigit(*p)) {
        ++p;
      } else if (d == 'E' || d == 'e' || (d == separator && (separator != ',' || IsDigit(p[1])))) {
        // A decimal comma belongs to the number only before a digit, so that "1, 2"
        // in a list is two numbers.
        digitsOnly = false;
        // A sign is taken only right after E: "1.5E-3" is one decimal, while "1-2" stops at the
        // minus and gives the integer 1.
        ++p;
      } else if ((d == '+' || d == '-') && (p[-1] == 'E' || p[-1] == 'e')) {
        digitsOnly = false;
        ++p;
      } else {
        break;
      }
    }
    Current = p;
    TokenKind = digitsOnly ? ltInteger : ltDecimal;
  } else if (static_cast<char>(c) == separator && c != 0 && IsDigit(p[1])) {
    // Only one separator here: a second one ends the token.
    ++p;
    for (;;) {
      char d = *p;
      if (IsDigit(*p) || d == 'E' || d == 'e') {
        ++p;
      } else if ((d == '+' || d == '-') && (p[-1] == 'E' || p[-1] == 'e')) {
        ++p;
      } else {
        break;
      }
    }
    Current = p;
    TokenKind = ltDecimal;
  } else if (c == 0) {
    // Current stays on the terminator, so further calls keep returning ltEnd.
    TokenKind = ltEnd;
  } else {
    Current = p + 1;
    // The character code cannot collide with the named kinds 1 to 6, because codes 1 to 32 were
    // skipped as blanks.
    TokenKind = c;
  }
  return TokenKind;
}

std::string TExpressionParser::TokenText() const {
  if (!TokenStart) return {};
  // TokenEnd is set only for delimited tokens and lies past the closing delimiter: 'ab' spans 4
  // characters, less 2 delimiters leaves ab. Other kinds end at Current.
  std::string text = TokenKind == ltString || TokenKind == ltBracketName
                         ? std::string(TokenStart + 1, static_cast<std::size_t>(TokenEnd - TokenStart - 2))
                         : std::string(TokenStart, static_cast<std::size_t>(Current - TokenStart));
  // Only texts with a quote can change, and only strings and names can hold one.
  if (text.find_first_of("'\"") == std::string::npos) return text;
  return UndoubleQuotes(text.c_str());
}

bool TExpressionParser::IsKeyword(std::string_view word) const {
  // Requiring ltWord keeps a quoted or bracketed name from matching a keyword.
  return TokenKind == ltWord && classlib::SameText(std::string_view(TokenStart, static_cast<std::size_t>(Current - TokenStart)), word);
}

std::int32_t TExpressionParser::Position() const {
  return TokenStart ? static_cast<std::int32_t>(TokenStart - TextCopy) : 0;
}

std::string TExpressionParser::MarkedText() const {
  // PreviousEnd lies before Mark when blanks precede the marked token and nothing has been
  // consumed since; the length would then be negative.
  if (!Mark || !PreviousEnd || PreviousEnd < Mark) return {};
  return RemoveLineBreaks(std::string(Mark, static_cast<std::size_t>(PreviousEnd - Mark)).c_str());
}

void TExpressionParser::RaiseError(std::string_view message) const {
  SignalEngineError(ErrorCode, ErrorName, "", "", message.substr(0, 255));
}

}  // namespace vellum
