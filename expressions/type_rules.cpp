/*
 * Answers type questions by looking up constant tables in which a class of operands is one bit, so
 * that one row can cover several types. A query turns its types into bits, takes the first row of
 * the operator or cast target that fits, and reads the answer from it. The binary table decides
 * both whether a pair is admitted and what type it gives, so a changed row changes both answers.
 * Result subtypes of binary operators come from separate conditions, which have to agree with the
 * table. The result functions do not fully check their operands, so admission has to be asked
 * first.
 */
#include "expressions/type_rules.h"

namespace vellum {
namespace {

// Operand classes as bits. A memo (BLOB of subtype 22) has a class of its own, so that
// the rules can admit it wherever they admit a string; the BLOB bit stands for every
// other BLOB.
enum : std::uint32_t {
  // Each bit up to 15 stands at the number of its field type, because ClassOf shifts 1 by that
  // number. Moving one breaks every row that uses it. cMemo is chosen by subtype instead.
  cNull = 1u << 0,
  cString = 1u << 1,
  cDate = 1u << 2,
  cBlob = 1u << 3,
  cBoolean = 1u << 4,
  cSmallInt = 1u << 5,
  cInteger = 1u << 6,
  cFloat = 1u << 7,
  cBCD = 1u << 8,
  cBytes = 1u << 9,
  cTime = 1u << 10,
  cTimeStamp = 1u << 11,
  cWord = 1u << 12,
  cVarBytes = 1u << 15,
  cMemo = 1u << 16,

  // Unions for filling rows; sharing one bit with a union is enough to match it.
  cWhole = cSmallInt | cInteger | cWord,
  cNumber = cWhole | cFloat | cBCD,
  cText = cString | cMemo,
  cDateOrStamp = cDate | cTimeStamp,
};

// A shift by 32 or more would be undefined, so such a type gets no bit and matches no row.
std::uint32_t ClassOf(TEngineFieldType type) { return type < 32 ? 1u << type : 0; }

std::uint32_t ClassOf(TEngineFieldType type, TEngineFieldSubType subType) {
  return type == fldBlob && subType == fldstMemo ? cMemo : ClassOf(type);
}

bool IsNumber(TEngineFieldType type) { return (ClassOf(type) & cNumber) != 0; }

struct TUnaryRule {
  TExpOperator op;
  std::uint32_t operands;
  bool keepsType;  // false: the result is boolean with subtype 0
};

// A word accepts a plus sign but no minus: the result keeps the operand's type, and a word holds
// no negative values.
constexpr TUnaryRule kUnaryRules[] = {
    {opNot, cBoolean, false},
    {opIsNull, cBoolean, false},
    {opIsNotNull, cBoolean, false},
    {opNegate, cDate | cSmallInt | cInteger | cFloat | cBCD | cTime | cTimeStamp, true},
    {opPositive, cDate | cSmallInt | cInteger | cFloat | cBCD | cTime | cTimeStamp | cWord, true},
};

// Null means that the operator has no unary row; the public functions turn that into false or 0.
const TUnaryRule* FindUnaryRule(TExpOperator op) {
  for (const TUnaryRule& rule : kUnaryRules)
    if (rule.op == op) return &rule;
  return nullptr;
}

// One admitted pair of operand classes and the type of its result. A pair is admitted
// when a row of its operator holds both classes; the first such row gives the result.
struct TBinaryRule {
  TExpOperator op;
  std::uint32_t left;
  std::uint32_t right;
  TEngineFieldType result;
};

// Rows are not mirrored: date + whole and whole + date each need their own, and date - whole is
// admitted while whole - date is not. The sides also decide the result, as integer - word gives an
// integer and word - integer a word. Whole / whole gives a float, so 7 / 2 keeps its fraction. No
// pair of classes falls into two rows of one operator, so the order of the rows matters only once
// an overlap is added.
constexpr TBinaryRule kBinaryRules[] = {
    // Equality: NULL only on the right; bytes and varbytes never compare.
    {opEqual, cDateOrStamp, cNull | cDateOrStamp, fldBoolean},
    {opEqual, cText, cNull | cText, fldBoolean},
    {opEqual, cBlob, cNull, fldBoolean},
    {opEqual, cBoolean, cNull | cBoolean, fldBoolean},
    {opEqual, cNumber, cNull | cNumber, fldBoolean},
    {opEqual, cTime, cNull | cTime, fldBoolean},
    {opNotEqual, cDateOrStamp, cNull | cDateOrStamp, fldBoolean},
    {opNotEqual, cText, cNull | cText, fldBoolean},
    {opNotEqual, cBlob, cNull, fldBoolean},
    {opNotEqual, cBoolean, cNull | cBoolean, fldBoolean},
    {opNotEqual, cNumber, cNull | cNumber, fldBoolean},
    {opNotEqual, cTime, cNull | cTime, fldBoolean},

    // Order comparisons: no NULL, no booleans, no other BLOBs.
    {opGreater, cDateOrStamp, cDateOrStamp, fldBoolean},
    {opGreater, cText, cText, fldBoolean},
    {opGreater, cNumber, cNumber, fldBoolean},
    {opGreater, cTime, cTime, fldBoolean},
    {opLess, cDateOrStamp, cDateOrStamp, fldBoolean},
    {opLess, cText, cText, fldBoolean},
    {opLess, cNumber, cNumber, fldBoolean},
    {opLess, cTime, cTime, fldBoolean},
    {opGreaterEqual, cDateOrStamp, cDateOrStamp, fldBoolean},
    {opGreaterEqual, cText, cText, fldBoolean},
    {opGreaterEqual, cNumber, cNumber, fldBoolean},
    {opGreaterEqual, cTime, cTime, fldBoolean},
    {opLessEqual, cDateOrStamp, cDateOrStamp, fldBoolean},
    {opLessEqual, cText, cText, fldBoolean},
    {opLessEqual, cNumber, cNumber, fldBoolean},
    {opLessEqual, cTime, cTime, fldBoolean},

    {opAnd, cBoolean, cBoolean, fldBoolean},
    {opOr, cBoolean, cBoolean, fldBoolean},

    {opAdd, cString, cString, fldString},
    {opAdd, cString, cMemo, fldBlob},
    {opAdd, cMemo, cText, fldBlob},
    {opAdd, cDate, cWhole, fldDate},
    {opAdd, cTime, cWhole, fldTime},
    {opAdd, cTimeStamp, cWhole, fldTimeStamp},
    {opAdd, cWhole, cWhole, fldInteger},
    {opAdd, cWhole, cFloat, fldFloat},
    {opAdd, cWhole, cBCD, fldBCD},
    {opAdd, cWhole, cDate, fldDate},
    {opAdd, cWhole, cTime, fldTime},
    {opAdd, cWhole, cTimeStamp, fldTimeStamp},
    {opAdd, cFloat, cNumber, fldFloat},
    {opAdd, cBCD, cWhole | cBCD, fldBCD},
    {opAdd, cBCD, cFloat, fldFloat},

    {opSubtract, cDate, cDate, fldInteger},  // days
    {opSubtract, cDate, cWhole, fldDate},
    {opSubtract, cSmallInt | cInteger, cWhole, fldInteger},
    {opSubtract, cWord, cWhole, fldWord},
    {opSubtract, cWhole, cFloat, fldFloat},
    {opSubtract, cWhole, cBCD, fldBCD},
    {opSubtract, cFloat, cNumber, fldFloat},
    {opSubtract, cBCD, cWhole | cBCD, fldBCD},
    {opSubtract, cBCD, cFloat, fldFloat},
    {opSubtract, cTime, cWhole, fldTime},
    {opSubtract, cTime, cTime, fldInteger},  // milliseconds
    {opSubtract, cTimeStamp, cDate | cTime, fldInteger},
    {opSubtract, cTimeStamp, cWhole, fldTimeStamp},
    {opSubtract, cTimeStamp, cTimeStamp, fldFloat},

    {opMultiply, cWhole, cWhole, fldInteger},
    {opMultiply, cWhole, cFloat, fldFloat},
    {opMultiply, cWhole, cBCD, fldBCD},
    {opMultiply, cFloat, cNumber, fldFloat},
    {opMultiply, cBCD, cWhole | cBCD, fldBCD},
    {opMultiply, cBCD, cFloat, fldFloat},

    {opDivide, cWhole, cWhole, fldFloat},
    {opDivide, cWhole, cFloat, fldFloat},
    {opDivide, cWhole, cBCD, fldBCD},
    {opDivide, cFloat, cNumber, fldFloat},
    {opDivide, cBCD, cWhole | cBCD, fldBCD},
    {opDivide, cBCD, cFloat, fldFloat},
};

// Both sides must match within the same row; a class of 0 matches none.
const TBinaryRule* FindBinaryRule(TExpOperator op, std::uint32_t left, std::uint32_t right) {
  for (const TBinaryRule& rule : kBinaryRules)
    if (rule.op == op && (rule.left & left) != 0 && (rule.right & right) != 0) return &rule;
  return nullptr;
}

// Relies on the codes from opEqual to opLessEqual being contiguous; an operator numbered between
// them would be given a boolean result.
bool IsComparisonOrLogic(TExpOperator op) { return (op >= opEqual && op <= opLessEqual) || op == opAnd || op == opOr; }

// Sources CAST admits, by target type.
struct TCastRule {
  TEngineFieldType target;
  std::uint32_t sources;
};

// cNull is included, so type 0 may be cast to a string or to bytes. cMemo is absent because
// CanCastTo sees no subtype and treats a memo as cBlob.
constexpr std::uint32_t kAllButBlob = cNull | cString | cDate | cBoolean | cSmallInt | cInteger | cFloat | cBCD |
                                      cBytes | cTime | cTimeStamp | cWord | cVarBytes;
constexpr std::uint32_t kRawOrText = cString | cBytes | cVarBytes;

// One row per target, since CanCastTo stops at the first. The rules differ by direction and width:
// a boolean may become a smallint or a word but not an integer, and a float may not become a
// boolean.
constexpr TCastRule kCastRules[] = {
    {fldString, kAllButBlob},
    {fldBytes, kAllButBlob},
    {fldVarBytes, kAllButBlob},
    {fldDate, kRawOrText | cDate | cTimeStamp},
    {fldBlob, cBlob},
    {fldBoolean, kRawOrText | cBoolean | cSmallInt | cInteger | cBCD | cWord},
    {fldSmallInt, kRawOrText | cBoolean | cNumber},
    {fldWord, kRawOrText | cBoolean | cNumber},
    {fldInteger, kRawOrText | cNumber},
    {fldFloat, kRawOrText | cNumber},
    {fldBCD, kRawOrText | cNumber},
    {fldTime, kRawOrText | cTime | cTimeStamp},
    {fldTimeStamp, kRawOrText | cDate | cTime | cTimeStamp},
};

}  // namespace

bool IsValidUnaryOperand(TExpOperator op, TEngineFieldType operandType) {
  const TUnaryRule* rule = FindUnaryRule(op);
  return rule != nullptr && (rule->operands & ClassOf(operandType)) != 0;
}

// The operand is not checked: opNegate on a string returns fldString. IsValidUnaryOperand is the
// test for that.
TEngineFieldType UnaryResultType(TExpOperator op, TEngineFieldType operandType) {
  const TUnaryRule* rule = FindUnaryRule(op);
  if (rule == nullptr) return 0;
  return rule->keepsType ? operandType : fldBoolean;
}

TEngineFieldSubType UnaryResultSubType(TExpOperator op, TEngineFieldType operandType,
                                       TEngineFieldSubType operandSubType) {
  const TUnaryRule* rule = FindUnaryRule(op);
  // A negated money value stays money, while the boolean results carry no subtype.
  return rule != nullptr && rule->keepsType ? operandSubType : 0;
}

bool AreCompatibleOperands(TExpOperator op, TEngineFieldType leftType, TEngineFieldSubType leftSubType,
                           TEngineFieldSubType rightSubType, TEngineFieldType rightType) {
  // The subtypes serve only to tell a memo from other BLOBs, which compare with nothing but NULL.
  return FindBinaryRule(op, ClassOf(leftType, leftSubType), ClassOf(rightType, rightSubType)) != nullptr;
}

TEngineFieldType BinaryResultType(TExpOperator op, TEngineFieldType leftType, TEngineFieldType rightType) {
  // Returned before any look at the operands, so a boolean result does not prove that the pair is
  // admitted.
  if (IsComparisonOrLogic(op)) return fldBoolean;
  // Without subtypes a BLOB operand can only be a memo here: no other BLOB passes the
  // operand test of an arithmetic operator.
  auto cls = [](TEngineFieldType type) { return type == fldBlob ? cMemo : ClassOf(type); };
  const TBinaryRule* rule = FindBinaryRule(op, cls(leftType), cls(rightType));
  return rule != nullptr ? rule->result : 0;
}

TEngineFieldSubType BinaryResultSubType(TExpOperator op, TEngineFieldType leftType, TEngineFieldSubType leftSubType,
                                        TEngineFieldSubType rightSubType, TEngineFieldType rightType) {
  // Text is settled before the money rules: a memo on the left has a nonzero subtype and would
  // otherwise reach the last test and lose it.
  if (op == opAdd && leftType == fldString) return rightType == fldBlob ? fldstMemo : 0;
  if (op == opAdd && leftType == fldBlob) return fldstMemo;
  // Money on the right carries over to a plain left operand for these two operators only: 2 *
  // money is money, 10 / money is a plain number.
  if ((op == opAdd || op == opMultiply) && leftSubType == 0 && rightSubType == fldstMoney) return fldstMoney;
  // With a subtype on the left, only money survives, and only beside a number; money / money is
  // therefore still money.
  if ((op == opAdd || op == opSubtract || op == opMultiply || op == opDivide) && leftSubType != 0)
    return leftSubType == fldstMoney && IsNumber(rightType) ? fldstMoney : 0;
  return 0;
}

bool CanCastTo(TEngineFieldType targetType, TEngineFieldType sourceType) {
  // A target without a row, and a source without a class bit, give false.
  for (const TCastRule& rule : kCastRules)
    if (rule.target == targetType) return (rule.sources & ClassOf(sourceType)) != 0;
  return false;
}

}  // namespace vellum
