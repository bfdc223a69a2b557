/*
 * Checks the rules that decide which operand types an operator accepts and what type and subtype
 * its result has. Each test walks a table of cases and passes the types straight to the rule
 * functions, with no expression tree or data involved. Acceptance and result type come from
 * separate functions, so the arithmetic test asks both about each pair and expects them to agree.
 */
#include "expressions/type_rules.h"

#include <gtest/gtest.h>

#include "support/field_types.h"

namespace vellum {
namespace {

// Short names keep the tables readable.
constexpr TEngineFieldType tNull = fldUnknown, tString = fldString, tDate = fldDate, tBlob = fldBlob,
                           tBoolean = fldBoolean, tSmallInt = fldSmallInt, tInteger = fldInteger, tFloat = fldFloat,
                           tBCD = fldBCD, tBytes = fldBytes, tTime = fldTime, tTimeStamp = fldTimeStamp,
                           tWord = fldWord, tVarBytes = fldVarBytes;
// Subtypes refine a type: money marks a float or BCD, while memo and graphic tell apart two kinds
// of BLOB that the rules treat differently.
constexpr TEngineFieldSubType sNone = fldstNone, sMoney = fldstMoney, sMemo = fldstMemo, sGraphic = fldstGraphic,
                              sAutoInc = fldstAutoInc;
constexpr TExpOperator oIsNull = opIsNull, oEqual = opEqual, oNotEqual = opNotEqual, oGreater = opGreater,
                       oLess = opLess, oGreaterEqual = opGreaterEqual, oLessEqual = opLessEqual, oNot = opNot,
                       oAnd = opAnd, oOr = opOr, oNegate = opNegate, oPositive = opPositive, oAdd = opAdd,
                       oSubtract = opSubtract, oMultiply = opMultiply, oDivide = opDivide, oLike = opLike;

// Sign operators are not symmetric: plus accepts a word but negation refuses it. Dates and
// timestamps may be negated, and oIsNull takes a Boolean operand here but refuses a string.
TEST(TypeRulesTest, UnaryOperands) {
  struct Case {
    TExpOperator op;
    TEngineFieldType type;
    bool valid;
  };
  const Case cases[] = {
      {oNot, tBoolean, true},      {oNot, tInteger, false},     {oIsNull, tBoolean, true},
      {oIsNull, tString, false},   {oNegate, tWord, false},     {oPositive, tWord, true},
      {oNegate, tDate, true},      {oNegate, tTimeStamp, true}, {oNegate, tBCD, true},
      {oNegate, tString, false},   {oPositive, tBoolean, false}, {oLike, tString, false},
  };
  // The casts make a failure show the operator and type as numbers, to be looked up in the
  // constants above.
  for (const Case& c : cases)
    EXPECT_EQ(IsValidUnaryOperand(c.op, c.type), c.valid) << int(c.op) << " " << int(c.type);

  EXPECT_EQ(UnaryResultType(oNegate, tDate), tDate);
  EXPECT_EQ(UnaryResultType(oNot, tBoolean), tBoolean);
  // Negation keeps the money subtype, while oNot drops whatever subtype it is given, here 7.
  EXPECT_EQ(UnaryResultSubType(oNegate, tFloat, sMoney), sMoney);
  EXPECT_EQ(UnaryResultSubType(oNot, tBoolean, 7), sNone);
  // A binary operator has no unary result, which is reported as 0.
  EXPECT_EQ(UnaryResultType(oAdd, tInteger), 0);
}

// One operand pair with the expected answer; each subtype stands next to its type, which is not
// the order the rule functions take them in.
struct PairCase {
  TExpOperator op;
  TEngineFieldType left;
  TEngineFieldSubType leftSub;
  TEngineFieldType right;
  TEngineFieldSubType rightSub;
  bool compatible;
};

// The order of operands matters: a string accepts NULL on its right, but NULL on the left of a
// string is refused. Equality is wider than ordering, as two Booleans can be equal but not
// greater. A memo compares with strings, whereas a graphic passes only for equality with NULL.
// Date pairs with timestamp, but not with time.
TEST(TypeRulesTest, ComparisonOperands) {
  const PairCase cases[] = {
      {oEqual, tString, sNone, tNull, sNone, true},  // Name = NULL
      {oEqual, tNull, sNone, tString, sNone, false},  // NULL = Name
      {oEqual, tBytes, sNone, tBytes, sNone, false},
      {oEqual, tVarBytes, sNone, tNull, sNone, false},
      {oEqual, tString, sNone, tBytes, sNone, false},
      {oEqual, tBlob, sMemo, tString, sNone, true},
      {oEqual, tString, sNone, tBlob, sMemo, true},
      {oEqual, tBlob, sGraphic, tString, sNone, false},
      {oEqual, tBlob, sGraphic, tNull, sNone, true},
      {oEqual, tString, sNone, tBlob, sGraphic, false},
      {oEqual, tBoolean, sNone, tBoolean, sNone, true},
      {oEqual, tBoolean, sNone, tInteger, sNone, false},
      {oEqual, tSmallInt, sNone, tBCD, sNone, true},
      {oEqual, tWord, sNone, tFloat, sMoney, true},
      {oEqual, tDate, sNone, tTimeStamp, sNone, true},
      {oEqual, tDate, sNone, tTime, sNone, false},
      {oEqual, tTime, sNone, tTime, sNone, true},
      {oNotEqual, tTimeStamp, sNone, tNull, sNone, true},
      {oNotEqual, tInteger, sNone, tString, sNone, false},
      {oGreater, tString, sNone, tNull, sNone, false},
      {oGreater, tBoolean, sNone, tBoolean, sNone, false},
      {oLess, tTimeStamp, sNone, tDate, sNone, true},
      {oGreaterEqual, tBlob, sMemo, tBlob, sMemo, true},
      {oLessEqual, tBlob, sGraphic, tBlob, sGraphic, false},
      {oLessEqual, tFloat, sNone, tWord, sNone, true},
      {oAnd, tBoolean, sNone, tBoolean, sNone, true},
      {oOr, tBoolean, sNone, tInteger, sNone, false},
      {oLike, tString, sNone, tString, sNone, false},
  };
  // The call takes the right subtype before the right type, the reverse of the order in PairCase.
  for (const PairCase& c : cases)
    EXPECT_EQ(AreCompatibleOperands(c.op, c.left, c.leftSub, c.rightSub, c.right), c.compatible)
        << int(c.op) << ": " << int(c.left) << "/" << int(c.leftSub) << " with " << int(c.right) << "/"
        << int(c.rightSub);
}

struct ArithmeticCase {
  TExpOperator op;
  TEngineFieldType left, right;
  TEngineFieldType result;  // 0: the pair is refused
};

// Some results depend on the operator as well as the pair: word + integer is an integer, but word
// - integer stays a word. Two dates subtract to an integer and two timestamps to a float. Division
// of two integers gives a float, and a float on either side of a BCD wins. A date may follow an
// integer in a sum, but not in a subtraction.
TEST(TypeRulesTest, ArithmeticResultTypes) {
  const ArithmeticCase cases[] = {
      {oAdd, tString, tString, tString},       {oAdd, tString, tBlob, tBlob},
      {oAdd, tBlob, tString, tBlob},           {oAdd, tDate, tSmallInt, tDate},
      {oAdd, tWord, tDate, tDate},             {oAdd, tTime, tInteger, tTime},
      {oAdd, tInteger, tTimeStamp, tTimeStamp}, {oAdd, tWord, tInteger, tInteger},
      {oAdd, tSmallInt, tFloat, tFloat},       {oAdd, tInteger, tBCD, tBCD},
      {oAdd, tFloat, tBCD, tFloat},            {oAdd, tBCD, tFloat, tFloat},
      {oAdd, tBCD, tWord, tBCD},               {oAdd, tDate, tDate, 0},
      {oAdd, tDate, tFloat, 0},                {oAdd, tBoolean, tBoolean, 0},
      {oAdd, tString, tInteger, 0},            {oAdd, tTime, tTime, 0},

      {oSubtract, tSmallInt, tSmallInt, tInteger}, {oSubtract, tWord, tInteger, tWord},
      {oSubtract, tDate, tDate, tInteger},     {oSubtract, tDate, tWord, tDate},
      {oSubtract, tTimeStamp, tTimeStamp, tFloat}, {oSubtract, tTimeStamp, tDate, tInteger},
      {oSubtract, tTimeStamp, tTime, tInteger}, {oSubtract, tTimeStamp, tSmallInt, tTimeStamp},
      {oSubtract, tTime, tTime, tInteger},     {oSubtract, tTime, tWord, tTime},
      {oSubtract, tWord, tBCD, tBCD},          {oSubtract, tInteger, tFloat, tFloat},
      {oSubtract, tBCD, tBCD, tBCD},           {oSubtract, tBCD, tFloat, tFloat},
      {oSubtract, tInteger, tDate, 0},         {oSubtract, tDate, tTimeStamp, 0},
      {oSubtract, tString, tString, 0},        {oSubtract, tTime, tTimeStamp, 0},

      {oMultiply, tSmallInt, tWord, tInteger}, {oMultiply, tWord, tFloat, tFloat},
      {oMultiply, tInteger, tBCD, tBCD},       {oMultiply, tBCD, tBCD, tBCD},
      {oMultiply, tBCD, tFloat, tFloat},       {oMultiply, tDate, tInteger, 0},

      {oDivide, tInteger, tInteger, tFloat},   {oDivide, tInteger, tBCD, tBCD},
      {oDivide, tBCD, tInteger, tBCD},         {oDivide, tBCD, tBCD, tBCD},
      {oDivide, tBCD, tFloat, tFloat},         {oDivide, tFloat, tBCD, tFloat},
      {oDivide, tTime, tInteger, 0},
  };
  for (const ArithmeticCase& c : cases) {
    // Memo subtypes where the pair holds a BLOB, so that the operand test sees memos.
    TEngineFieldSubType ls = c.left == tBlob ? sMemo : sNone, rs = c.right == tBlob ? sMemo : sNone;
    // A pair must be accepted exactly when the table gives it a result type, so 0 checks refusal
    // here and the 0 result below.
    EXPECT_EQ(AreCompatibleOperands(c.op, c.left, ls, rs, c.right), c.result != 0)
        << int(c.op) << ": " << int(c.left) << " with " << int(c.right);
    EXPECT_EQ(BinaryResultType(c.op, c.left, c.right), c.result)
        << int(c.op) << ": " << int(c.left) << " with " << int(c.right);
  }
  // Concatenation takes a memo but not a graphic.
  EXPECT_FALSE(AreCompatibleOperands(oAdd, tString, sNone, sGraphic, tBlob));
  // A comparison is Boolean even for integer with string, a pair that ComparisonOperands shows
  // refused for oNotEqual. A result type alone therefore doesn't prove that the operands are
  // valid.
  EXPECT_EQ(BinaryResultType(oEqual, tInteger, tString), tBoolean);
  EXPECT_EQ(BinaryResultType(oOr, tBoolean, tBoolean), tBoolean);
  EXPECT_EQ(BinaryResultType(oLike, tString, tString), 0);
}

// Money passes through a sum or product from either side, but through a difference or quotient
// only from the left: money - money stays money, 2 - money does not. A date on the right drops it,
// and so does a comparison.
TEST(TypeRulesTest, ResultSubTypes) {
  struct Case {
    TExpOperator op;
    TEngineFieldType left;
    TEngineFieldSubType leftSub;
    TEngineFieldType right;
    TEngineFieldSubType rightSub, result;
  };
  const Case cases[] = {
      {oAdd, tString, sNone, tBlob, sMemo, sMemo},      // string + memo is a memo
      {oAdd, tString, sNone, tString, sNone, sNone},
      {oAdd, tBlob, sMemo, tString, sNone, sMemo},
      {oAdd, tFloat, sMoney, tInteger, sNone, sMoney},  // money + integer
      {oAdd, tInteger, sNone, tFloat, sMoney, sMoney},  // integer + money
      {oMultiply, tFloat, sMoney, tInteger, sNone, sMoney},
      {oMultiply, tInteger, sNone, tBCD, sMoney, sMoney},
      {oSubtract, tInteger, sNone, tFloat, sMoney, sNone},  // 2 - money
      {oDivide, tInteger, sNone, tFloat, sMoney, sNone},    // 2 / money
      {oSubtract, tFloat, sMoney, tFloat, sMoney, sMoney},
      {oDivide, tBCD, sMoney, tBCD, sMoney, sMoney},
      {oSubtract, tFloat, sMoney, tDate, sNone, sNone},
      {oAdd, tInteger, sAutoInc, tInteger, sNone, sNone},  // auto-increment is no money
      {oEqual, tFloat, sMoney, tFloat, sMoney, sNone},
  };
  // As with AreCompatibleOperands, the right subtype goes before the right type.
  for (const Case& c : cases)
    EXPECT_EQ(BinaryResultSubType(c.op, c.left, c.leftSub, c.rightSub, c.right), c.result)
        << int(c.op) << ": " << int(c.left) << "/" << int(c.leftSub) << " with " << int(c.right) << "/"
        << int(c.rightSub);
}

// The cast rule is narrower than the conversion itself: ConvertFieldValue turns a Boolean into an
// integer, yet a cast to integer refuses one, while smallint and word targets accept it. NULL may
// be cast to string or varbytes but not to integer. A BLOB casts to a BLOB, not to a string. The
// target 13 and the untyped NULL are refused for a string source.
TEST(TypeRulesTest, CastTargets) {
  struct Case {
    // Target first, as CanCastTo takes them; ConvertFieldValue takes the source first.
    TEngineFieldType target, source;
    bool allowed;
  };
  const Case cases[] = {
      {tBoolean, tFloat, false},    // CAST(3.5 AS BOOLEAN)
      {tInteger, tBoolean, false},  // CAST(TRUE AS INTEGER)
      {tFloat, tBoolean, false},    {tBCD, tBoolean, false},
      {tSmallInt, tBoolean, true},  {tWord, tBoolean, true},
      {tString, tNull, true},       // CAST(NULL AS CHAR(5))
      {tInteger, tNull, false},     {tString, tBlob, false},
      {tBytes, tTimeStamp, true},   {tVarBytes, tNull, true},
      {tBlob, tBlob, true},         {tBlob, tString, false},
      {tDate, tTimeStamp, true},    {tDate, tTime, false},
      {tTime, tDate, false},        {tTime, tTimeStamp, true},
      {tTimeStamp, tDate, true},    {tTimeStamp, tInteger, false},
      {tBoolean, tBCD, true},       {tBoolean, tWord, true},
      {tInteger, tVarBytes, true},  {tDate, tInteger, false},
      {13, tString, false},         {tNull, tString, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CanCastTo(c.target, c.source), c.allowed) << int(c.target) << " from " << int(c.source);
}

}  // namespace
}  // namespace vellum
