/*
 * Turns short texts into tokens with one expression parser and compares the result with expected
 * strings. Most tests are tables: a helper flattens all the tokens of a text into a single line of
 * kind:text pairs, and a second helper runs the same loop but returns the message of the error
 * raised on the way. The remaining tests step through NextToken by hand, because they look at
 * state that belongs to the current token, such as its position or whether it is a keyword.
 * SetText has to come before the first NextToken for there to be anything to read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_fixture.h"
#include "expressions/expression_parser.h"
#include "support/format_settings_lock.h"

namespace vellum {
namespace {

class LexerTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // These two values shape every message expected below: the code gives the leading "SQL error",
    // the context the closing "in filter expression".
    parser.ErrorCode = kErrSql;
    parser.Context = "filter expression";
  }

  // Every token up to the end as kind:text, symbols by their character.
  std::string Tokens(std::string_view text) {
    parser.SetText(text);
    std::string out;
    // The limit keeps a lexer that never reports the end from hanging the test. It also cuts the
    // result off after 100 tokens, so a case has to stay shorter than that.
    for (int guard = 0; guard < 100; ++guard) {
      TLexTokenKind kind = parser.NextToken();
      if (kind == ltEnd) break;
      if (!out.empty()) out += " ";
      switch (kind) {
        case ltWord: out += "word:"; break;
        case ltBracketName: out += "name:"; break;
        case ltString: out += "string:"; break;
        case ltCharCode: out += "char:"; break;
        case ltInteger: out += "int:"; break;
        case ltDecimal: out += "dec:"; break;
        // A symbol's kind is its character code, so "+" comes out as "sym43:+".
        default: out += "sym" + std::to_string(kind) + ":"; break;
      }
      out += parser.TokenText();
    }
    return out;
  }

  std::string Error(std::string_view text) {
    try {
      Tokens(text);
    } catch (const EVellumEngineError& e) {
      EXPECT_EQ(e.ErrorCode(), kErrSql);
      return e.GetErrorEntry(0).Message;
    }
    return "no error";
  }

  TExpressionParser parser;
};

// In the error table the second field holds the expected message instead of tokens.
struct TokenCase {
  const char* text;
  const char* tokens;
};

TEST_F(LexerTest, TokenKindsAndTexts) {
  // Numbers are the least obvious cases. One that starts with a digit takes in further separators,
  // so "1.2.3" is a single decimal, while one that starts with the separator stops at the next:
  // ".5.5" gives two. A sign belongs to a number only after its exponent letter, so "1e+5" is one
  // token and "2+3" is three.
  const TokenCase cases[] = {
      {"", ""},
      {"  \t\r\n ", ""},
      {" /* only a comment */ ", ""},
      {"/**/", ""},
      {"Name", "word:Name"},
      {"_a1 b_2", "word:_a1 word:b_2"},
      {"'It''s'", "string:It's"},
      {"\"say \"\"hi\"\"\"", "string:say \"hi\""},
      {"''", "string:"},
      {"'a''''b'", "string:a'b"},  // every run of quotes becomes one
      {"[Order Date]", "name:Order Date"},
      {"[a]]", "name:a sym93:]"},
      {"[it''s]", "name:it's"},
      {"#13", "char:#13"},
      {"#", "char:#"},
      {"#x", "char:# word:x"},
      {"12", "int:12"},
      {"12.5", "dec:12.5"},
      {".5", "dec:.5"},
      {"1E5", "dec:1E5"},
      {"1e+5", "dec:1e+5"},
      {"1.5E-3", "dec:1.5E-3"},
      {"2+3", "int:2 sym43:+ int:3"},
      {"1-2", "int:1 sym45:- int:2"},
      {"1.2.3", "dec:1.2.3"},
      {"12E", "dec:12E"},
      {".5.5", "dec:.5 dec:.5"},
      {". 5", "sym46:. int:5"},
      {"a.b", "word:a sym46:. word:b"},
      {"a/*x*/b", "word:a word:b"},
      {"a/b", "word:a sym47:/ word:b"},
      {"<>", "sym60:< sym62:>"},
      {"||", "sym124:| sym124:|"},
      {"?", "sym63:?"},
      {"\x80", "sym128:\x80"},
      {"\xFF", "sym255:\xFF"},
      {"\x81x\xFE", "word:\x81x\xFE"},
      {"a\x01" "b", "word:a word:b"},  // codes 1 to 32 are blanks
      {"123abc", "int:123 word:abc"},
  };
  for (const TokenCase& c : cases) EXPECT_EQ(Tokens(c.text), c.tokens) << c.text;
}

TEST_F(LexerTest, NumbersFollowTheDecimalSeparatorInForce) {
  TFormatSettingsScope czech(1029, 0);  // decimal comma
  // Stops here if the comma is not in force, since every case below depends on it.
  ASSERT_EQ(classlib::FormatSettings().DecimalSeparator, ',');
  // With a decimal comma, "1,2" without a blank is one decimal and not two list elements, and the
  // point becomes an ordinary symbol.
  const TokenCase cases[] = {
      {"1,5", "dec:1,5"},
      {",5", "dec:,5"},
      {"1.5", "int:1 sym46:. int:5"},
      {"IN (1,2)", "word:IN sym40:( dec:1,2 sym41:)"},
      // The comma is taken into a number only when a digit follows it.
      {"IN (1, 2)", "word:IN sym40:( int:1 sym44:, int:2 sym41:)"},
      {"VALUES (1,5, 2)", "word:VALUES sym40:( dec:1,5 sym44:, int:2 sym41:)"},
      {"1,", "int:1 sym44:,"},
      {"1,e5", "int:1 sym44:, word:e5"},
      {"1e5,", "dec:1e5 sym44:,"},
      {"IN (1 , 2)", "word:IN sym40:( int:1 sym44:, int:2 sym41:)"},
      {"a.b", "word:a sym46:. word:b"},
  };
  for (const TokenCase& c : cases) EXPECT_EQ(Tokens(c.text), c.tokens) << c.text;
}

TEST_F(LexerTest, TheEndIsReportedAgainAndAgain) {
  parser.SetText("  ");
  EXPECT_EQ(parser.NextToken(), ltEnd);
  EXPECT_EQ(parser.NextToken(), ltEnd);
  EXPECT_EQ(parser.TokenText(), "");
  // This parser never gets a SetText call, unlike the one above, whose text holds only blanks.
  TExpressionParser empty;
  EXPECT_EQ(empty.NextToken(), ltEnd);  // no text at all
}

TEST_F(LexerTest, LexerErrors) {
  const TokenCase cases[] = {
      {"a /* x", "SQL error - Missing ending comment slash and asterisk in filter expression"},
      {"/* a * b */ c", "SQL error - Missing ending comment slash and asterisk in filter expression"},
      {"/*/", "SQL error - Missing ending comment slash and asterisk in filter expression"},
      {"'abc", "SQL error - Missing single quote after 'abc' in filter expression"},
      {"x = 'it''s", "SQL error - Missing single quote after 'it's' in filter expression"},
      {"\"ab\"\"c", "SQL error - Missing double quote after 'ab\"c' in filter expression"},
      {"[abc", "SQL error - Missing right bracket after 'abc' in filter expression"},
  };
  for (const TokenCase& c : cases) EXPECT_EQ(Error(c.text), c.tokens) << c.text;
}

TEST_F(LexerTest, ErrorsCarryTheParsersCodeAndName) {
  // Replaces the code set in SetUp. The name then appears in the message and can also be read back
  // as error text 1.
  parser.ErrorCode = kErrFilter;
  parser.ErrorName = "customer";
  try {
    Tokens("'abc");
    FAIL() << "no error";
  } catch (const EVellumEngineError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Vellum Engine Error # 10051 Filter error for table 'customer' - Missing single quote after 'abc' in "
              "filter expression");
    EXPECT_EQ(GetEngineErrorText(1), "customer");
  }
}

TEST_F(LexerTest, KeywordsAreWordsInAnyCase) {
  parser.SetText("and 'AND' [AND] AnD");
  parser.NextToken();
  // The whole word has to match, so "AN" fails here although it begins the token. Quoted and
  // bracketed tokens with the same letters are not keywords.
  EXPECT_TRUE(parser.IsKeyword("AND"));
  EXPECT_FALSE(parser.IsKeyword("AN"));
  parser.NextToken();
  EXPECT_FALSE(parser.IsKeyword("AND"));
  EXPECT_TRUE(parser.IsTokenKind(ltString));
  parser.NextToken();
  EXPECT_FALSE(parser.IsKeyword("AND"));
  parser.NextToken();
  EXPECT_TRUE(parser.IsKeyword("and"));
}

TEST_F(LexerTest, PositionsAndMarkedText) {
  parser.SetText("SELECT a +\r\n b FROM t");
  parser.NextToken();
  EXPECT_EQ(parser.Position(), 0);
  parser.NextToken();
  EXPECT_EQ(parser.Position(), 7);
  // The mark is set while "a" is the current token, so the marked text begins with it.
  parser.MarkStart();
  parser.NextToken();  // +
  parser.NextToken();  // b
  parser.NextToken();  // FROM
  // The text ends before the current token FROM, without the blank in front of it, and the line
  // break with its following space shrinks to one space. Position still counts in the original
  // text: FROM starts at offset 15, with both line break characters counted.
  EXPECT_EQ(parser.MarkedText(), "a + b");
  EXPECT_EQ(parser.Position(), 15);
}

TEST_F(LexerTest, FreeTextForgetsEverything) {
  parser.SetText("abc");
  parser.NextToken();
  // The size is one more than the three characters of the text.
  EXPECT_EQ(parser.TextSize, 4);
  parser.FreeText();
  EXPECT_EQ(parser.TextSize, 0);
  EXPECT_EQ(parser.TextCopy, nullptr);
  EXPECT_EQ(parser.TokenKind, ltEnd);
  EXPECT_EQ(parser.NextToken(), ltEnd);
  // Freeing a second time has to be harmless.
  parser.FreeText();
}

TEST_F(LexerTest, TheTextIsAPrivateCopy) {
  std::string text = "alpha";
  parser.SetText(text);
  // Changes the caller's buffer in place before any token is read; a parser that merely pointed at
  // it would return "Xlpha".
  text[0] = 'X';
  parser.NextToken();
  EXPECT_EQ(parser.TokenText(), "alpha");
}

}  // namespace
}  // namespace vellum
