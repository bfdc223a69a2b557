// The expression grammar: a recursive-descent parser over TExpressionParser's tokens
// that builds trees of pool nodes. Every node under construction is held by a
// TExpTreeHolder, so a raise at any point gives all of them back to the pool.
#include <cstring>

#include "expressions/exp_token_stack.h"
#include "expressions/expression_parser.h"
#include "expressions/expression_tree.h"
#include "classlib/core/date_time.h"
#include "classlib/core/number_text.h"
#include "classlib/core/string_utils.h"
#include "support/file_names.h"

namespace vellum {
namespace {

// Pairs a word inside TRIM or EXTRACT with the operator that replaces the provisional one the
// function node was created with.
struct TKeywordCode {
  const char* word;
  TExpOperator op;
};

constexpr TKeywordCode kTrimKinds[] = {
    {"LEADING", opTrimLeading}, {"TRAILING", opTrimTrailing}, {"BOTH", opTrimBoth}};

constexpr TKeywordCode kExtractParts[] = {
    {"YEAR", opExtractYear},     {"MONTH", opExtractMonth},   {"DAY", opExtractDay},
    {"DAYOFWEEK", opExtractDayOfWeek}, {"HOUR", opExtractHour}, {"MINUTE", opExtractMinute},
    {"SECOND", opExtractSecond}};

// How a data type keyword takes its arguments.
enum class TTypeArguments { None, PrecisionScale, Length, OptionalLength, Blob };

// One SQL type keyword with the type and subtype it puts on a node; arguments selects the branch
// of ParseDataType that reads what follows the keyword.
struct TDataTypeWord {
  const char* word;
  TEngineFieldType type;
  TEngineFieldSubType subType;
  TTypeArguments arguments;
};

// Synonyms have rows of their own because ParseDataType quotes the matched word in its messages.
// DECIMAL maps to fldBCD, while NUMERIC and FLOAT both map to fldFloat; AUTOINC and MONEY differ
// from their base types by subtype alone.
constexpr TDataTypeWord kDataTypes[] = {
    {"SMALLINT", fldSmallInt, 0, TTypeArguments::None},
    {"WORD", fldWord, 0, TTypeArguments::None},
    {"INTEGER", fldInteger, 0, TTypeArguments::None},
    {"AUTOINC", fldInteger, fldstAutoInc, TTypeArguments::None},
    {"DECIMAL", fldBCD, 0, TTypeArguments::PrecisionScale},
    {"NUMERIC", fldFloat, 0, TTypeArguments::PrecisionScale},
    {"FLOAT", fldFloat, 0, TTypeArguments::PrecisionScale},
    {"MONEY", fldFloat, fldstMoney, TTypeArguments::None},
    {"CHARACTER", fldString, 0, TTypeArguments::Length},
    {"CHAR", fldString, 0, TTypeArguments::Length},
    {"VARCHAR", fldString, 0, TTypeArguments::Length},
    {"DATE", fldDate, 0, TTypeArguments::None},
    {"TIME", fldTime, 0, TTypeArguments::None},
    {"TIMESTAMP", fldTimeStamp, 0, TTypeArguments::None},
    {"BOOLEAN", fldBoolean, 0, TTypeArguments::None},
    {"BYTES", fldBytes, 0, TTypeArguments::OptionalLength},
    {"BLOB", fldBlob, 0, TTypeArguments::Blob},
};

}  // namespace

// Returns opNone for a name that is no aggregate. ParsePrimary uses the result directly as a
// condition, so opNone has to stay the value that converts to false.
TExpOperator AggregateFunctionCode(std::string_view name) {
  if (classlib::SameText(name, "SUM")) return opSum;
  if (classlib::SameText(name, "AVG")) return opAvg;
  if (classlib::SameText(name, "MIN")) return opMin;
  if (classlib::SameText(name, "MAX")) return opMax;
  if (classlib::SameText(name, "COUNT")) return opCount;
  return opNone;
}

// True for UPPER applied directly to a column, as in UPPER(Name). UPPER(A || B) gives false
// because its Left is a binary node, and a null node gives false too.
bool IsUpperColumn(const TExpToken* node) {
  return node && node->Kind == etFunction && node->Operator == opUpper && node->Left &&
         node->Left->Kind == etColumn;
}

// Counts the nesting of primaries (parentheses, function arguments, signs), through
// which every recursion of the grammar passes.
class TExpressionParser::TNestingGuard {
 public:
  // The limit is tested before the increment. When the constructor raises, the destructor does not
  // run, so the count stays balanced. The level is given back when the guarded method returns, so
  // operands side by side do not add up: ((a)) reaches three levels, (a) + (b) just two.
  explicit TNestingGuard(TExpressionParser& parser) : parser_(parser) {
    if (parser_.nesting_ >= kMaxNesting) parser_.RaiseInContext("Expression nested too deeply in ");
    ++parser_.nesting_;
  }
  ~TNestingGuard() { --parser_.nesting_; }
  TNestingGuard(const TNestingGuard&) = delete;
  TNestingGuard& operator=(const TNestingGuard&) = delete;

 private:
  TExpressionParser& parser_;
};

// Closes the quote that beginning must leave open: "Comma expected after first DECIMAL argument,
// instead found '" with the current token ; ends as "found ';' in " plus the context. Call it
// before NextToken, or the message names the wrong token.
void TExpressionParser::RaiseFound(std::string_view beginning) const {
  RaiseError(std::string(beginning) + TokenText() + "'" + " in " + Context.Str());
}

void TExpressionParser::RaiseInContext(std::string_view beginning) const {
  RaiseError(std::string(beginning) + Context.Str());
}

// A single-character symbol has its own character code as its token kind. The cast through
// unsigned char keeps codes above 127 from turning negative. The token is consumed only after it
// has matched.
void TExpressionParser::ExpectSymbol(char symbol, std::string_view beginning) {
  if (!IsTokenKind(static_cast<TLexTokenKind>(static_cast<unsigned char>(symbol)))) RaiseFound(beginning);
  NextToken();
}

void TExpressionParser::ExpectKeyword(std::string_view keyword, std::string_view beginning) {
  if (!IsKeyword(keyword)) RaiseFound(beginning);
  NextToken();
}

// Hangs a further operand on the Right link of the previous one, which is how a node gets more
// operands than it has links. The first must therefore not use its own Right: in BETWEEN 1 AND 10
// the 1 can carry the 10, but in BETWEEN a + 1 AND 10 the + already holds 1 there, so this raises.
// A signed number passes, since a unary node uses Left. On a raise the second operand is still
// with its holder.
void TExpressionParser::Chain(TExpToken* first, TExpTreeHolder& second, std::string_view message) {
  if (first->Right) RaiseError(message);
  first->Right = second.Release();
}

// Loops such as the one in ParseSum deepen the tree by one level per operator without raising the
// nesting count, because the left operand moves down each time. This separate limit bounds that
// depth. The count runs across all chains together, not per chain.
void TExpressionParser::CountChainLink() {
  if (++chainLinks_ > kMaxChainLinks) RaiseInContext("Expression nested too deeply in ");
}

// The caller owns the returned node and should put it in a holder, or hang it on a held node,
// before anything else can raise.
TExpToken* TExpressionParser::NewNode(TExpTokenKind kind, TExpOperator op, std::string text,
                                      TEngineFieldType dataType) {
  TExpToken* node = GetExpToken();
  node->Kind = kind;
  node->Operator = op;
  node->Text = std::move(text);
  node->DataType = dataType;
  return node;
}

// Entry point and lowest precedence level; each level below binds tighter: AND, NOT, predicates,
// sums, terms, signs, primaries. So a OR b AND c becomes OR(a, AND(b, c)), while a OR b OR c grows
// to the left as OR(OR(a, b), c).
TExpToken* TExpressionParser::ParseExpression(TParseFlags flags) {
  TExpTreeHolder left(ParseAnd(flags));
  while (IsKeyword("OR")) {
    CountChainLink();
    // The operator's text is taken from the current token, so the node must be built before
    // NextToken. From here the new node owns the left operand, and a raise in the right one frees
    // both.
    TExpTreeHolder node(NewNode(etBinary, opOr, TokenText(), fldBoolean));
    node->Left = left.Release();
    NextToken();
    node->Right = ParseAnd(flags);
    left.Reset(node.Release());
  }
  return left.Release();
}

// Works as ParseExpression does, one level down. The AND between the bounds of BETWEEN does not
// get here, because ParsePredicate consumes it first.
TExpToken* TExpressionParser::ParseAnd(TParseFlags flags) {
  TExpTreeHolder left(ParseNot(flags));
  while (IsKeyword("AND")) {
    CountChainLink();
    TExpTreeHolder node(NewNode(etBinary, opAnd, TokenText(), fldBoolean));
    node->Left = left.Release();
    NextToken();
    node->Right = ParseNot(flags);
    left.Reset(node.Release());
  }
  return left.Release();
}

// NOT binds looser than a comparison: NOT a = 1 negates the whole of a = 1. The operand is a
// predicate, so negating an AND or OR needs parentheses.
TExpToken* TExpressionParser::ParseNot(TParseFlags flags) {
  if (!IsKeyword("NOT")) return ParsePredicate(flags);
  TExpTreeHolder node(NewNode(etUnary, opNot, TokenText(), fldBoolean));
  NextToken();
  node->Left = ParsePredicate(flags);
  return node.Release();
}

// Reads a sum and at most one predicate operator after it; with no operator the sum is returned as
// it is. Operands are sums too, so a comparison used as an operand needs parentheses.
TExpToken* TExpressionParser::ParsePredicate(TParseFlags flags) {
  TExpTreeHolder left(ParseSum(flags));
  // Gates the predicates beyond plain comparison. It is called before the operator's node is made,
  // while the left operand is still in its holder.
  auto requireExtended = [&] {
    if (!(flags & pfExtendedPredicates))
      RaiseInContext("Extended predicate operators (LIKE, BETWEEN, IN, IS NULL) are not allowed in ");
  };
  // A node over the left operand, held from here on.
  auto over = [&](TExpTokenKind kind, TExpOperator op, std::string text) {
    // The node is created before the left operand is released, so a failure here loses nothing.
    // Afterwards the holder owns the new node and the returned pointer is merely borrowed: the
    // branches fill in Right but must not free it.
    TExpToken* node = NewNode(kind, op, std::move(text), fldBoolean);
    node->Left = left.Release();
    left.Reset(node);
    return node;
  };

  if (IsTokenKind('=')) {
    TExpToken* node = over(etBinary, opEqual, "=");
    NextToken();
    node->Right = ParseSum(flags);
  } else if (IsTokenKind('<')) {
    // Two-character operators arrive as two tokens, so the operator is unknown until the one after
    // < has been seen. The node text is therefore a fixed string and not the current token.
    NextToken();
    TExpToken* node;
    if (IsTokenKind('>')) {
      node = over(etBinary, opNotEqual, "< >");
      NextToken();
    } else if (IsTokenKind('=')) {
      node = over(etBinary, opLessEqual, "< =");
      NextToken();
    } else {
      node = over(etBinary, opLess, "<");
    }
    node->Right = ParseSum(flags);
  } else if (IsTokenKind('>')) {
    NextToken();
    TExpToken* node;
    if (IsTokenKind('=')) {
      node = over(etBinary, opGreaterEqual, "> =");
      NextToken();
    } else {
      node = over(etBinary, opGreater, ">");
    }
    node->Right = ParseSum(flags);
  } else if (IsKeyword("LIKE")) {
    requireExtended();
    TExpToken* node = over(etPredicate, opLike, TokenText());
    NextToken();
    node->Right = ParseSum(flags);
  } else if (IsKeyword("BETWEEN") || IsKeyword("NOT")) {
    // NOT after an operand must introduce LIKE, BETWEEN or IN. It is consumed before the next word
    // can be tested, so its text is kept for the NOT BETWEEN node.
    bool negated = IsKeyword("NOT");
    std::string notText;
    if (negated) {
      notText = TokenText();
      NextToken();
    }
    if (negated && IsKeyword("LIKE")) {
      requireExtended();
      TExpToken* node = over(etPredicate, opNotLike, TokenText());
      NextToken();
      node->Right = ParseSum(flags);
    } else if (IsKeyword("BETWEEN")) {
      requireExtended();
      TExpToken* node = over(etPredicate, negated ? opNotBetween : opBetween,
                             negated ? notText + " " + TokenText() : TokenText());
      NextToken();
      node->Right = ParseSum(flags);
      // The bounds are sums, and a sum stops at AND, which leaves this one for BETWEEN. In a
      // BETWEEN 1 AND 5 AND b the first AND is taken here and the second goes back to ParseAnd.
      if (!IsKeyword("AND")) RaiseFound("Expected AND operator in BETWEEN operator, instead found '");
      NextToken();
      // The finished node has the tested value in Left, the low bound in Right and the high bound
      // in the low bound's Right.
      TExpTreeHolder high(ParseSum(flags));
      Chain(node->Right, high,
            std::string("Constant expression expected after ") + (negated ? "NOT BETWEEN" : "BETWEEN") +
                " operator, instead found '" + node->Right->Text + "'" + " in " + Context.Str());
    } else if (negated && IsKeyword("IN")) {
      requireExtended();
      TExpToken* node = over(etPredicate, opNotIn, TokenText());
      NextToken();
      ParseInPredicate(node, flags, true);
    } else {
      RaiseError("Unknown or unexpected symbol '" + TokenText() + "'" + " in " + Context.Str());
    }
  } else if (IsKeyword("IN")) {
    requireExtended();
    TExpToken* node = over(etPredicate, opIn, TokenText());
    NextToken();
    ParseInPredicate(node, flags, false);
  } else if (IsKeyword("IS")) {
    requireExtended();
    std::string text = TokenText();
    NextToken();
    // IS NULL is built as an ordinary equality with a NULL constant on the right, and IS NOT NULL
    // as an inequality. The tree for a = NULL has the same shape and operator; just the text of
    // the comparison node differs.
    TExpOperator op = opEqual;
    if (IsKeyword("NOT")) {
      text += ' ';
      text += TokenText();
      op = opNotEqual;
      NextToken();
    }
    if (!IsKeyword("NULL"))
      RaiseError("Unknown or unexpected symbol '" + TokenText() + "'" + " found in " + Context.Str());
    text += ' ';
    text += TokenText();
    TExpToken* node = over(etBinary, op, std::move(text));
    NextToken();
    TExpToken* null = NewNode(etConstant, opNone, "NULL", fldUnknown);
    null->IsNull = true;
    node->Right = null;
  }
  return left.Release();
}

// Fills Right of a node that the caller's holder owns, so the returned pointer passes on no
// ownership. On entry the current token must be the one after IN; on return the closing
// parenthesis has been consumed.
TExpToken* TExpressionParser::ParseInPredicate(TExpToken* node, TParseFlags flags, bool negated) {
  if (!IsTokenKind('('))
    RaiseFound(negated ? "Expected left parentheses for IN operator, instead found '"
                       : "Expected left parentheses after IN operator, instead found '");
  NextToken();
  if (IsKeyword("SELECT")) {
    if (!(flags & pfSubSelects)) RaiseInContext("Sub-select queries are not allowed in ");
    node->Operator = negated ? opNotInSelect : opInSelect;
    TExpToken* subSelect = NewNode(etSubSelect, opNone, "SELECT", fldUnknown);
    // Attached before the query is parsed, so that a raise inside ParseSubSelect frees this node
    // with the rest of the tree. The owner reads from this same parser and has to stop at the
    // closing parenthesis, which is checked below.
    node->Right = subSelect;
    TDataQuery* query = Owner ? Owner->ParseSubSelect(*this) : nullptr;
    if (!query) RaiseInContext("Sub-select queries are not allowed in ");
    subSelect->SubQuery = query;
  } else {
    const std::string name = negated ? "NOT IN" : "IN";
    // The list hangs on Right as a chain: IN (1, 2, 3) gives Right = 1, whose Right is 2, whose
    // Right is 3. An element that uses its own Right cannot be followed by another. An empty list
    // raises, because ParseSum needs an operand.
    node->Right = ParseSum(flags);
    TExpToken* last = node->Right;
    while (IsTokenKind(',')) {
      NextToken();
      TExpTreeHolder element(ParseSum(flags));
      Chain(last, element,
            "Constant expression expected after " + name + " operator, instead found '" + last->Text + "'" +
                " in " + Context.Str());
      last = last->Right;
    }
  }
  if (!IsTokenKind(')')) RaiseFound("Expected right parentheses after IN operator, instead found '");
  NextToken();
  return node;
}

// Left-associative, so a - b - c is (a - b) - c. Each operand is a term, which makes * and / bind
// tighter: 2 + 3 * 4 adds 2 to the product.
TExpToken* TExpressionParser::ParseSum(TParseFlags flags) {
  TExpTreeHolder left(ParseTerm(flags));
  for (;;) {
    TExpOperator op;
    std::string text;
    if (IsTokenKind('+')) {
      op = opAdd;
      text = "+";
    } else if (IsTokenKind('-')) {
      op = opSubtract;
      text = "-";
    } else if (IsTokenKind('|')) {
      // Concatenation is two | tokens. The first is consumed here and the second by the NextToken
      // shared with + and -. The result is an opAdd node that differs from + in its text alone.
      NextToken();
      if (!IsTokenKind('|'))
        RaiseFound(
            "Second concatenation symbol '|' expected after first concatentation symbol, instead found '");
      op = opAdd;
      text = "||";
    } else {
      break;
    }
    CountChainLink();
    // The type is that of the left operand, read here because the next statement gives that
    // operand away.
    TExpTreeHolder node(NewNode(etBinary, op, std::move(text), left->DataType));
    node->Left = left.Release();
    NextToken();
    node->Right = ParseTerm(flags);
    left.Reset(node.Release());
  }
  return left.Release();
}

// Same loop as ParseSum for * and /, over signed primaries: a / b * c is (a / b) * c.
TExpToken* TExpressionParser::ParseTerm(TParseFlags flags) {
  TExpTreeHolder left(ParseUnary(flags));
  for (;;) {
    TExpOperator op;
    if (IsTokenKind('*')) {
      op = opMultiply;
    } else if (IsTokenKind('/')) {
      op = opDivide;
    } else {
      break;
    }
    CountChainLink();
    TExpTreeHolder node(NewNode(etBinary, op, TokenText(), left->DataType));
    node->Left = left.Release();
    NextToken();
    node->Right = ParseUnary(flags);
    left.Reset(node.Release());
  }
  return left.Release();
}

// A sign applies to a single primary, so -a * b is (-a) * b, and a second sign needs parentheses.
// A signed number is not folded: -5 is an opNegate node over the constant 5.
TExpToken* TExpressionParser::ParseUnary(TParseFlags flags) {
  TExpOperator op;
  if (IsTokenKind('+')) {
    op = opPositive;
  } else if (IsTokenKind('-')) {
    op = opNegate;
  } else {
    return ParsePrimary(flags);
  }
  // Comes on top of the guard ParsePrimary takes for the operand, so a signed primary counts as
  // two levels.
  TNestingGuard nesting(*this);
  TExpTreeHolder node(NewNode(etUnary, op, TokenText(), fldUnknown));
  NextToken();
  node->Left = ParsePrimary(flags);
  // The operand's type is known only once it has been parsed, so the node starts as fldUnknown.
  node->DataType = node->Left->DataType;
  return node.Release();
}

// Reads one operand. For a plain word the order of the tests matters: aggregates, functions and
// constant words come before columns, so a column named Count or Upper must be written in
// brackets, which go straight to ParseColumnReference.
TExpToken* TExpressionParser::ParsePrimary(TParseFlags flags) {
  TNestingGuard nesting(*this);
  switch (TokenKind) {
    case ltWord: {
      if (TExpOperator op = AggregateFunctionCode(TokenText())) return ParseAggregate(op, flags);
      bool found = false;
      TExpToken* node = ParseFunction(flags, found);
      if (found) return node;
      node = ParseConstantWord(found);
      if (found) return node;
      return ParseColumnReference(flags);
    }
    case ltBracketName:
      return ParseColumnReference(flags);
    case ltString:
      return ParseStringOrCorrelation(flags);
    case ltCharCode:
      return ParseCharCode();
    case ltInteger:
    case ltDecimal:
      return ParseNumber();
    case '(': {
      NextToken();
      // Restarts at the lowest level, which is what lets parentheses hold OR, AND and comparisons.
      // No node is made for them; the shape of the tree keeps the grouping.
      TExpTreeHolder inner(ParseExpression(flags));
      ExpectSymbol(')', "Right parentheses expected, instead found '");
      return inner.Release();
    }
    case '*':
      return ParseAllColumns(flags);
    case '?':
      return ParseParameter(flags);
    default:
      RaiseError("Unknown or unexpected symbol '" + TokenText() + "'" + " found in " + Context.Str());
  }
}

TExpToken* TExpressionParser::ParseAggregate(TExpOperator op, TParseFlags flags) {
  if (!(flags & pfAggregates)) RaiseInContext("Aggregate functions are not allowed in ");
  std::string name = TokenText();
  TExpTreeHolder node(NewNode(etFunction, op, name, fldUnknown));
  NextToken();
  if (!IsTokenKind('('))
    RaiseError("Left parentheses expectedafter aggregate function '" + name + "'" + ", instead found " + "'" +
               TokenText() + "'" + " in " + Context.Str());
  NextToken();
  // The argument is parsed with the caller's flags, so COUNT(*) ends in ParseAllColumns and needs
  // pfAllColumns as well as pfAggregates.
  node->Left = ParseSum(flags);
  if (!IsTokenKind(')'))
    RaiseError("Right parentheses expected after aggregate " + name + " function argument, instead found " + "'" +
               TokenText() + "'" + " in " + Context.Str());
  NextToken();
  return node.Release();
}

// Tells "no function here" from a result by found: when it comes back false, no token has been
// consumed and the caller can try other readings of the word. Where a function works on a subject
// string or value, that goes into Left and the other arguments into Right, whatever their order in
// the text.
TExpToken* TExpressionParser::ParseFunction(TParseFlags flags, bool& found) {
  found = true;
  auto start = [&](TExpOperator op, TEngineFieldType type, const char* leftMessage) {
    TExpToken* node = NewNode(etFunction, op, TokenText(), type);
    TExpTreeHolder held(node);
    NextToken();
    ExpectSymbol('(', leftMessage);
    return held.Release();
  };

  if (IsKeyword("LOWER") || IsKeyword("UPPER")) {
    bool upper = IsKeyword("UPPER");
    TExpTreeHolder node(start(upper ? opUpper : opLower, fldString,
                              upper ? "Left parentheses expectedafter UPPER keyword, instead found '"
                                    : "Left parentheses expectedafter LOWER keyword, instead found '"));
    node->Left = ParseSum(flags);
    ExpectSymbol(')', upper ? "Right parentheses expected after UPPER function argument, instead found '"
                            : "Right parentheses expected after LOWER function argument, instead found '");
    return node.Release();
  }
  if (IsKeyword("SUBSTRING")) {
    TExpTreeHolder node(
        start(opSubstring, fldString, "Left parentheses expected after SUBSTRING keyword, instead found '"));
    // The start position goes into Right and the optional length is chained to it. Both are
    // primaries, so a computed or signed position needs parentheses.
    node->Left = ParseSum(flags);
    ExpectKeyword("FROM", "FROM keyword expected after first SUBSTRING function argument, instead found '");
    node->Right = ParsePrimary(flags);
    if (IsKeyword("FOR")) {
      NextToken();
      TExpTreeHolder length(ParsePrimary(flags));
      Chain(node->Right, length,
            "FROM argument of SUBSTRING function must be an integer constant in " + Context.Str());
    }
    ExpectSymbol(')', "Right parentheses expected after SUBSTRING function arguments, instead found '");
    return node.Release();
  }
  if (IsKeyword("REPLACE")) {
    TExpTreeHolder node(
        start(opReplace, fldString, "Left parentheses expected after REPLACE keyword, instead found '"));
    // The text order is search, replacement, subject, but the subject goes into Left; Right holds
    // the search string with the replacement chained to it. For REPLACE('a' WITH 'b' IN Name) that
    // is Left = Name, Right = 'a', then 'b'.
    node->Right = ParseSum(flags);
    ExpectKeyword("WITH", "WITH keyword expected after first REPLACE function argument, instead found '");
    TExpTreeHolder replacement(ParseSum(flags));
    Chain(node->Right, replacement,
          "Search argument of REPLACE function must be a string constant in " + Context.Str());
    ExpectKeyword("IN", "IN keyword expected after second REPLACE function argument, instead found '");
    node->Left = ParsePrimary(flags);
    ExpectSymbol(')', "Right parentheses expected after REPLACE function arguments, instead found '");
    return node.Release();
  }
  if (IsKeyword("POS") || IsKeyword("OCCURS")) {
    bool pos = IsKeyword("POS");
    TExpTreeHolder node(start(pos ? opPos : opOccurs, fldInteger,
                              pos ? "Left parentheses expected after POS keyword, instead found '"
                                  : "Left parentheses expected after OCCURS keyword, instead found '"));
    // The argument has to be a sum. ParseExpression would take the IN that follows as an IN
    // predicate, and the ExpectKeyword below would not find it.
    node->Right = ParseSum(flags);
    ExpectKeyword("IN", pos ? "IN keyword expected after first POS function argument, instead found '"
                            : "IN keyword expected after first OCCURS function argument, instead found '");
    node->Left = ParsePrimary(flags);
    ExpectSymbol(')', pos ? "Right parentheses expected after POS function arguments, instead found '"
                          : "Right parentheses expected after OCCURS function arguments, instead found '");
    return node.Release();
  }
  if (IsKeyword("CAST")) {
    TExpTreeHolder node(start(opCast, fldUnknown, "Left parentheses expected after CAST keyword, instead found '"));
    // The operand may be a full expression because AS ends it. ParseDataType then sets the type on
    // this node and hangs length or precision arguments on Right: CAST(x AS DECIMAL(10, 2)) has
    // Left = x, Right = 10 and 2 chained to the 10.
    node->Left = ParseExpression(flags);
    ExpectKeyword("AS", "AS keyword expected after first CAST function argument, instead found '");
    ParseDataType(node.Get(), flags, false);
    ExpectSymbol(')', "Right parentheses expected after CAST function arguments, instead found '");
    return node.Release();
  }
  if (IsKeyword("TRIM")) {
    // opTrimBoth is provisional and is replaced once the kind has been read. Neither the kind nor
    // the characters to trim may be left out: TRIM(LEADING '0' FROM Code) gives Left = Code, Right
    // = '0'.
    TExpTreeHolder node(start(opTrimBoth, fldString, "Left parentheses expected after TRIM keyword, instead found '"));
    const TKeywordCode* kind = nullptr;
    for (const TKeywordCode& k : kTrimKinds)
      if (IsKeyword(k.word)) kind = &k;
    if (!kind) RaiseFound("LEADING, TRAILING, or BOTH keyword expected after TRIM keyword, instead found '");
    node->Operator = kind->op;
    NextToken();
    node->Right = ParsePrimary(flags);
    ExpectKeyword("FROM", "FROM keyword expected after second TRIM function argument, instead found '");
    node->Left = ParseSum(flags);
    ExpectSymbol(')', "Right parentheses expected after TRIM function arguments, instead found '");
    return node.Release();
  }
  if (IsKeyword("EXTRACT")) {
    TExpTreeHolder node(
        start(opExtractYear, fldInteger, "Left parentheses expected after EXTRACT keyword, instead found '"));
    const TKeywordCode* part = nullptr;
    for (const TKeywordCode& k : kExtractParts)
      if (IsKeyword(k.word)) part = &k;
    if (!part)
      RaiseFound(
          "YEAR, MONTH, DAY, DAYOFWEEK, HOUR, MINUTE, or SECOND keyword expected after EXTRACT keyword, instead "
          "found '");
    // Overwrites the provisional opExtractYear. The part is recorded in the operator, so the node
    // needs no second operand.
    node->Operator = part->op;
    NextToken();
    ExpectKeyword("FROM", "FROM keyword expected after second EXTRACT function argument, instead found '");
    node->Left = ParsePrimary(flags);
    ExpectSymbol(')', "Right parentheses expected after EXTRACT function arguments, instead found '");
    return node.Release();
  }
  if (IsKeyword("ABS")) {
    TExpTreeHolder node(start(opAbs, fldInteger, "Left parentheses expectedafter ABS keyword, instead found '"));
    node->Left = ParseSum(flags);
    ExpectSymbol(')', "Right parentheses expected after ABS function argument, instead found '");
    return node.Release();
  }
  if (IsKeyword("ROUND")) {
    TExpTreeHolder node(start(opRound, fldFloat, "Left parentheses expectedafter ROUND keyword, instead found '"));
    node->Left = ParseSum(flags);
    // Without TO, Right is left as it was, so the absence of a second operand marks the short
    // form.
    if (IsKeyword("TO")) {
      NextToken();
      node->Right = ParseSum(flags);
    }
    ExpectSymbol(')', "Right parentheses expected after ROUND function arguments, instead found '");
    return node.Release();
  }
  if (IsKeyword("IF")) {
    TExpTreeHolder node(start(opIf, fldUnknown, "Left parentheses expectedafter IF keyword, instead found '"));
    node->Left = ParseExpression(flags);
    ExpectKeyword("THEN", "THEN keyword expected after first IF function argument, instead found '");
    // The two results use Right and Third instead of a chain, so either may be a compound sum such
    // as a + 1. They are sums, so a comparison as a result needs parentheses, while the condition
    // above takes a full expression.
    node->Right = ParseSum(flags);
    ExpectKeyword("ELSE", "ELSE keyword expected after second IF function argument, instead found '");
    node->Third = ParseSum(flags);
    ExpectSymbol(')', "Right parentheses expected after IF function arguments, instead found '");
    return node.Release();
  }
  found = false;
  return nullptr;
}

// Like ParseFunction, it leaves the token untouched when found comes back false.
TExpToken* TExpressionParser::ParseConstantWord(bool& found) {
  found = IsKeyword("TRUE") || IsKeyword("FALSE") || IsKeyword("NULL") || IsKeyword("CURRENT_DATE") ||
          IsKeyword("CURRENT_TIME") || IsKeyword("CURRENT_TIMESTAMP");
  if (!found) return nullptr;
  TExpTreeHolder node(NewNode(etConstant, opNone, TokenText(), fldUnknown));
  if (IsKeyword("TRUE") || IsKeyword("FALSE")) {
    node->DataType = fldBoolean;
    node->SetValue<std::uint16_t>(IsKeyword("TRUE") ? 1 : 0);
  } else if (IsKeyword("NULL")) {
    node->IsNull = true;
  } else if (IsKeyword("CURRENT_DATE") || IsKeyword("CURRENT_TIME") || IsKeyword("CURRENT_TIMESTAMP")) {
    // Taken once, when the expression is parsed.
    classlib::TTimeStamp now = classlib::CurrentTimeStamp();
    // Each form is stored differently: date and time as 32-bit integers, the timestamp as a double
    // in milliseconds. Each such word reads the clock for itself, so two of them in one expression
    // can differ slightly.
    if (IsKeyword("CURRENT_DATE")) {
      node->DataType = fldDate;
      node->SetValue<std::int32_t>(now.Date);
    } else if (IsKeyword("CURRENT_TIME")) {
      node->DataType = fldTime;
      node->SetValue<std::int32_t>(now.Time);
    } else {
      node->DataType = fldTimeStamp;
      node->SetValue<double>(classlib::TimeStampToMSecs(now));
    }
  }
  // Must come last, since the IsKeyword tests above and the node's text all read the current
  // token.
  NextToken();
  return node.Release();
}

// Notes whether the name is a bare word before moving on, because a bare word followed by a
// parenthesis is reported as an unknown function. The column's type stays fldUnknown here.
TExpToken* TExpressionParser::ParseColumnReference(TParseFlags flags) {
  bool word = IsTokenKind(ltWord);
  std::string first = TokenText();
  NextToken();
  if (word && IsTokenKind('('))
    RaiseError("Unknown or unexpected function '" + first + "'" + " found in " + Context.Str());
  if (IsTokenKind('.')) return ParseQualifiedColumn(first, flags);
  TExpToken* node = NewNode(etColumn, opNone, first, fldUnknown);
  node->ColumnName = first;
  return node;
}

// Entered with the separating dot as the current token. The column part may be a word, a bracketed
// name or a quoted string, and * where pfAllColumns allows it.
TExpToken* TExpressionParser::ParseQualifiedColumn(const std::string& correlation, TParseFlags flags) {
  NextToken();
  std::string column;
  if (IsTokenKind(ltWord) || IsTokenKind(ltBracketName) || IsTokenKind(ltString)) {
    column = TokenText();
  } else if (IsTokenKind('*')) {
    if (!(flags & pfAllColumns)) RaiseInContext("* (all columns) symbol is not allowed in ");
    column = "*";
  } else {
    RaiseFound(
        "Symbol or string expression expected after table correlation name separator '.', instead found '");
  }
  NextToken();
  TExpToken* node = NewNode(etColumn, opNone, correlation + "." + column, fldUnknown);
  node->ColumnName = column;
  // The table name goes through BaseFileName, while the node's Text keeps the correlation as it
  // was written.
  node->TableName = BaseFileName(correlation);
  return node;
}

TExpToken* TExpressionParser::ParseStringOrCorrelation(TParseFlags flags) {
  std::string text = TokenText();
  NextToken();
  if (IsTokenKind('.')) return ParseQualifiedColumn(text, flags);
  TExpToken* node = NewNode(etConstant, opNone, text, fldString);
  node->SetStringValue(text);
  // The empty string is the NULL string.
  if (text.empty()) node->IsNull = true;
  return node;
}

TExpToken* TExpressionParser::ParseCharCode() {
  std::string digits = TokenText().substr(1);
  int code = -1;
  // The length is limited to three digits before converting, which keeps the sum within int. For
  // #65 the code goes 6, then 6 * 10 + 5 = 65. Longer text leaves -1 and 999 exceeds 255, so both
  // reach the raise below.
  if (!digits.empty() && digits.size() <= 3) {
    code = 0;
    for (char d : digits) code = code * 10 + (d - '0');
  }
  if (code < 0 || code > 255)
    RaiseError(std::string("Character constants (#) must be within the range of ") + "0" + " to " + "255" +
               " in " + Context.Str());
  TExpTreeHolder node(NewNode(etConstant, opNone, digits, fldString));
  // One character and its terminating zero, so the size is 2.
  node->SetSize(2);
  node->Value[0] = static_cast<std::uint8_t>(code);
  node->Value[1] = 0;
  NextToken();
  return node.Release();
}

TExpToken* TExpressionParser::ParseNumber() {
  std::string text = TokenText();
  std::int32_t integer = 0;
  double real = 0;
  TExpTreeHolder node(NewNode(etConstant, opNone, text, fldUnknown));
  // An integer token that TryStrToInt refuses is not yet an error: it goes on to the float test
  // and becomes a fldFloat constant. A decimal token skips the integer test.
  if (IsTokenKind(ltInteger) && classlib::TryStrToInt(text, integer)) {
    node->DataType = fldInteger;
    node->SetValue<std::int32_t>(integer);
  } else if (classlib::TryStrToFloat(text, real)) {
    node->DataType = fldFloat;
    node->SetValue<double>(real);
  } else {
    RaiseError("Constant '" + text + "'" + " is not a valid number " + " in " + Context.Str());
  }
  NextToken();
  return node.Release();
}

// A parameter is a constant node without type or value, marked by IsParameter.
TExpToken* TExpressionParser::ParseParameter(TParseFlags flags) {
  if (!(flags & pfParameters)) RaiseInContext("Parameters are not allowed in ");
  TExpTreeHolder node(NewNode(etConstant, opNone, "?", fldUnknown));
  node->IsParameter = true;
  NextToken();
  // The owner is told of the node while the tree keeps owning it. Calls follow the order of the
  // question marks in the text.
  if (Owner) Owner->AddParameterNode(node.Get());
  return node.Release();
}

// Reached when * stands where an operand is expected; a * after an operand is taken by ParseTerm
// as multiplication.
TExpToken* TExpressionParser::ParseAllColumns(TParseFlags flags) {
  if (!(flags & pfAllColumns)) RaiseInContext("* (all columns) symbol is not allowed in ");
  TExpTreeHolder node(NewNode(etColumn, opNone, "*", fldUnknown));
  node->ColumnName = "*";
  NextToken();
  return node.Release();
}

// Sets type and subtype on an existing node and hangs the type's arguments on its Right. With
// optional set, a token that is no type keyword leaves both node and token untouched.
void TExpressionParser::ParseDataType(TExpToken* node, TParseFlags flags, bool optional) {
  const TDataTypeWord* type = nullptr;
  for (const TDataTypeWord& t : kDataTypes)
    if (IsKeyword(t.word)) type = &t;
  if (!type) {
    if (optional) return;
    RaiseFound("SQL data type keyword expected, instead found '");
  }
  node->DataType = type->type;
  node->SubType = type->subType;
  // Arguments replace any the node had, which would otherwise be lost.
  auto hangFirst = [&](TExpToken* argument) {
    // Holds the new argument while the old tree is freed, so it is not lost if that raises.
    TExpTreeHolder held(argument);
    FreeExpressionTree(node->Right);
    node->Right = held.Release();
  };
  // A std::string, so that the comparison with "VARCHAR" below compares characters, not pointers,
  // and the messages can be joined with +.
  const std::string keyword = type->word;
  NextToken();
  switch (type->arguments) {
    case TTypeArguments::None:
      break;
    case TTypeArguments::PrecisionScale:
      // The parentheses are optional, and so is the scale: DECIMAL leaves Right alone, DECIMAL(10)
      // puts 10 there, and DECIMAL(10, 2) chains the 2 to the 10.
      if (!IsTokenKind('(')) break;
      NextToken();
      hangFirst(ParsePrimary(flags));
      if (IsTokenKind(')')) {
        NextToken();
        break;
      }
      if (!IsTokenKind(',')) RaiseFound("Comma expected after first " + keyword + " argument, instead found '");
      NextToken();
      {
        TExpTreeHolder scale(ParsePrimary(flags));
        Chain(node->Right, scale, "Precision argument must be an integer in " + Context.Str());
      }
      ExpectSymbol(')', "Right parentheses expected after " + keyword + " data type arguments, instead found '");
      break;
    case TTypeArguments::Length: {
      bool isChar = type->type == fldString && keyword != "VARCHAR";
      ExpectSymbol('(', isChar ? "Left parentheses expected after CHARACTER or CHAR data type, instead found '"
                               : "Left parentheses expected after VARCHAR data type, instead found '");
      hangFirst(ParsePrimary(flags));
      ExpectSymbol(')', isChar ? "Right parentheses expected after CHARACTER or CHAR data type arguments, instead found '"
                               : "Right parentheses expected after VARCHAR data type arguments, instead found '");
      break;
    }
    case TTypeArguments::OptionalLength:
      if (!IsTokenKind('(')) break;
      NextToken();
      hangFirst(ParsePrimary(flags));
      ExpectSymbol(')', "Right parentheses expected after BYTES data type arguments, instead found '");
      break;
    case TTypeArguments::Blob:
      // Unlike the numeric types, BLOB needs both arguments; the second is chained to the first.
      ExpectSymbol('(', "Left parentheses expected after BLOB data type, instead found '");
      hangFirst(ParsePrimary(flags));
      ExpectSymbol(',', "Comma expected after first BLOB argument, instead found '");
      {
        TExpTreeHolder second(ParsePrimary(flags));
        Chain(node->Right, second,
              "First BLOB type argument must be an integer with the value of 0 in " + Context.Str());
      }
      ExpectSymbol(')', "Right parentheses expected after BLOB data type arguments, instead found '");
      break;
  }
}

}  // namespace vellum
