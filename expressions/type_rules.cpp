#include "expressions/type_rules.h"

#include <iterator>

namespace vellum {
namespace {

// Operand classes as bits. A memo (BLOB of subtype 22) has a class of its own, so that
// the rules can admit it wherever they admit a string; the BLOB bit stands for every
// other BLOB.
enum : std::uint32_t {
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

  cWhole = cSmallInt | cInteger | cWord,
  cNumber = cWhole | cFloat | cBCD,
  cText = cString | cMemo,
  cDateOrStamp = cDate | cTimeStamp,
};

constexpr std::uint8_t kString = 1, kDate = 2, kBlob = 3, kBoolean = 4, kInteger = 6, kFloat = 7, kBCD = 8,
                       kTime = 10, kTimeStamp = 11, kWord = 12;
constexpr std::uint8_t kSubMoney = 21, kSubMemo = 22;

constexpr std::uint8_t opIsNull = 1, opIsNotNull = 2, opEqual = 3, opNotEqual = 4, opGreater = 5, opLess = 6,
                       opGreaterEqual = 7, opLessEqual = 8, opNot = 9, opAnd = 10, opOr = 11, opNegate = 15,
                       opPositive = 16, opAdd = 17, opSubtract = 18, opMultiply = 19, opDivide = 20;

std::uint32_t ClassOf(std::uint8_t type) { return type < 32 ? 1u << type : 0; }

std::uint32_t ClassOf(std::uint8_t type, std::uint8_t subType) {
  return type == kBlob && subType == kSubMemo ? cMemo : ClassOf(type);
}

bool IsNumber(std::uint8_t type) { return (ClassOf(type) & cNumber) != 0; }

struct TUnaryRule {
  std::uint8_t op;
  std::uint32_t operands;
  bool keepsType;  // false: the result is boolean with subtype 0
};

constexpr TUnaryRule kUnaryRules[] = {
    {opNot, cBoolean, false},
    {opIsNull, cBoolean, false},
    {opIsNotNull, cBoolean, false},
    {opNegate, cDate | cSmallInt | cInteger | cFloat | cBCD | cTime | cTimeStamp, true},
    {opPositive, cDate | cSmallInt | cInteger | cFloat | cBCD | cTime | cTimeStamp | cWord, true},
};

const TUnaryRule* FindUnaryRule(std::uint8_t op) {
  for (const TUnaryRule& rule : kUnaryRules)
    if (rule.op == op) return &rule;
  return nullptr;
}

// One admitted pair of operand classes and the type of its result. A pair is admitted
// when a row of its operator holds both classes; the first such row gives the result.
struct TBinaryRule {
  std::uint8_t op;
  std::uint32_t left;
  std::uint32_t right;
  std::uint8_t result;
};

constexpr TBinaryRule kBinaryRules[] = {
    // Equality: NULL only on the right; bytes and varbytes never compare.
    {opEqual, cDateOrStamp, cNull | cDateOrStamp, kBoolean},
    {opEqual, cText, cNull | cText, kBoolean},
    {opEqual, cBlob, cNull, kBoolean},
    {opEqual, cBoolean, cNull | cBoolean, kBoolean},
    {opEqual, cNumber, cNull | cNumber, kBoolean},
    {opEqual, cTime, cNull | cTime, kBoolean},
    {opNotEqual, cDateOrStamp, cNull | cDateOrStamp, kBoolean},
    {opNotEqual, cText, cNull | cText, kBoolean},
    {opNotEqual, cBlob, cNull, kBoolean},
    {opNotEqual, cBoolean, cNull | cBoolean, kBoolean},
    {opNotEqual, cNumber, cNull | cNumber, kBoolean},
    {opNotEqual, cTime, cNull | cTime, kBoolean},

    // Order comparisons: no NULL, no booleans, no other BLOBs.
    {opGreater, cDateOrStamp, cDateOrStamp, kBoolean},
    {opGreater, cText, cText, kBoolean},
    {opGreater, cNumber, cNumber, kBoolean},
    {opGreater, cTime, cTime, kBoolean},
    {opLess, cDateOrStamp, cDateOrStamp, kBoolean},
    {opLess, cText, cText, kBoolean},
    {opLess, cNumber, cNumber, kBoolean},
    {opLess, cTime, cTime, kBoolean},
    {opGreaterEqual, cDateOrStamp, cDateOrStamp, kBoolean},
    {opGreaterEqual, cText, cText, kBoolean},
    {opGreaterEqual, cNumber, cNumber, kBoolean},
    {opGreaterEqual, cTime, cTime, kBoolean},
    {opLessEqual, cDateOrStamp, cDateOrStamp, kBoolean},
    {opLessEqual, cText, cText, kBoolean},
    {opLessEqual, cNumber, cNumber, kBoolean},
    {opLessEqual, cTime, cTime, kBoolean},

    {opAnd, cBoolean, cBoolean, kBoolean},
    {opOr, cBoolean, cBoolean, kBoolean},

    {opAdd, cString, cString, kString},
    {opAdd, cString, cMemo, kBlob},
    {opAdd, cMemo, cText, kBlob},
    {opAdd, cDate, cWhole, kDate},
    {opAdd, cTime, cWhole, kTime},
    {opAdd, cTimeStamp, cWhole, kTimeStamp},
    {opAdd, cWhole, cWhole, kInteger},
    {opAdd, cWhole, cFloat, kFloat},
    {opAdd, cWhole, cBCD, kBCD},
    {opAdd, cWhole, cDate, kDate},
    {opAdd, cWhole, cTime, kTime},
    {opAdd, cWhole, cTimeStamp, kTimeStamp},
    {opAdd, cFloat, cNumber, kFloat},
    {opAdd, cBCD, cWhole | cBCD, kBCD},
    {opAdd, cBCD, cFloat, kFloat},

    {opSubtract, cDate, cDate, kInteger},  // days
    {opSubtract, cDate, cWhole, kDate},
    {opSubtract, cSmallInt | cInteger, cWhole, kInteger},
    {opSubtract, cWord, cWhole, kWord},
    {opSubtract, cWhole, cFloat, kFloat},
    {opSubtract, cWhole, cBCD, kBCD},
    {opSubtract, cFloat, cNumber, kFloat},
    {opSubtract, cBCD, cWhole | cBCD, kBCD},
    {opSubtract, cBCD, cFloat, kFloat},
    {opSubtract, cTime, cWhole, kTime},
    {opSubtract, cTime, cTime, kInteger},  // milliseconds
    {opSubtract, cTimeStamp, cDate | cTime, kInteger},
    {opSubtract, cTimeStamp, cWhole, kTimeStamp},
    {opSubtract, cTimeStamp, cTimeStamp, kFloat},

    {opMultiply, cWhole, cWhole, kInteger},
    {opMultiply, cWhole, cFloat, kFloat},
    {opMultiply, cWhole, cBCD, kBCD},
    {opMultiply, cFloat, cNumber, kFloat},
    {opMultiply, cBCD, cWhole | cBCD, kBCD},
    {opMultiply, cBCD, cFloat, kFloat},

    {opDivide, cWhole, cWhole, kFloat},
    {opDivide, cWhole, cFloat, kFloat},
    {opDivide, cWhole, cBCD, kBCD},
    {opDivide, cFloat, cNumber, kFloat},
    {opDivide, cBCD, cWhole | cBCD, kBCD},
    {opDivide, cBCD, cFloat, kFloat},
};

const TBinaryRule* FindBinaryRule(std::uint8_t op, std::uint32_t left, std::uint32_t right) {
  for (const TBinaryRule& rule : kBinaryRules)
    if (rule.op == op && (rule.left & left) != 0 && (rule.right & right) != 0) return &rule;
  return nullptr;
}

bool IsComparisonOrLogic(std::uint8_t op) { return (op >= opEqual && op <= opLessEqual) || op == opAnd || op == opOr; }

// Sources CAST admits, by target type.
struct TCastRule {
  std::uint8_t target;
  std::uint32_t sources;
};

constexpr std::uint32_t kAllButBlob = cNull | cString | cDate | cBoolean | cSmallInt | cInteger | cFloat | cBCD |
                                      cBytes | cTime | cTimeStamp | cWord | cVarBytes;
constexpr std::uint32_t kRawOrText = cString | cBytes | cVarBytes;

constexpr TCastRule kCastRules[] = {
    {1, kAllButBlob},
    {9, kAllButBlob},
    {15, kAllButBlob},
    {2, kRawOrText | cDate | cTimeStamp},
    {3, cBlob},
    {4, kRawOrText | cBoolean | cSmallInt | cInteger | cBCD | cWord},
    {5, kRawOrText | cBoolean | cNumber},
    {12, kRawOrText | cBoolean | cNumber},
    {6, kRawOrText | cNumber},
    {7, kRawOrText | cNumber},
    {8, kRawOrText | cNumber},
    {10, kRawOrText | cTime | cTimeStamp},
    {11, kRawOrText | cDate | cTime | cTimeStamp},
};

}  // namespace

bool IsValidUnaryOperand(std::uint8_t op, std::uint8_t operandType) {
  const TUnaryRule* rule = FindUnaryRule(op);
  return rule != nullptr && (rule->operands & ClassOf(operandType)) != 0;
}

std::uint8_t UnaryResultType(std::uint8_t op, std::uint8_t operandType) {
  const TUnaryRule* rule = FindUnaryRule(op);
  if (rule == nullptr) return 0;
  return rule->keepsType ? operandType : kBoolean;
}

std::uint8_t UnaryResultSubType(std::uint8_t op, std::uint8_t operandType, std::uint8_t operandSubType) {
  const TUnaryRule* rule = FindUnaryRule(op);
  return rule != nullptr && rule->keepsType ? operandSubType : 0;
}

bool AreCompatibleOperands(std::uint8_t op, std::uint8_t leftType, std::uint8_t leftSubType,
                           std::uint8_t rightSubType, std::uint8_t rightType) {
  return FindBinaryRule(op, ClassOf(leftType, leftSubType), ClassOf(rightType, rightSubType)) != nullptr;
}

std::uint8_t BinaryResultType(std::uint8_t op, std::uint8_t leftType, std::uint8_t rightType) {
  if (IsComparisonOrLogic(op)) return kBoolean;
  // Without subtypes a BLOB operand can only be a memo here: no other BLOB passes the
  // operand test of an arithmetic operator.
  auto cls = [](std::uint8_t type) { return type == kBlob ? cMemo : ClassOf(type); };
  const TBinaryRule* rule = FindBinaryRule(op, cls(leftType), cls(rightType));
  return rule != nullptr ? rule->result : 0;
}

std::uint8_t BinaryResultSubType(std::uint8_t op, std::uint8_t leftType, std::uint8_t leftSubType,
                                 std::uint8_t rightSubType, std::uint8_t rightType) {
  if (op == opAdd && leftType == kString) return rightType == kBlob ? kSubMemo : 0;
  if (op == opAdd && leftType == kBlob) return kSubMemo;
  if ((op == opAdd || op == opMultiply) && leftSubType == 0 && rightSubType == kSubMoney) return kSubMoney;
  if ((op == opAdd || op == opSubtract || op == opMultiply || op == opDivide) && leftSubType != 0)
    return leftSubType == kSubMoney && IsNumber(rightType) ? kSubMoney : 0;
  return 0;
}

bool CanCastTo(std::uint8_t targetType, std::uint8_t sourceType) {
  for (const TCastRule& rule : kCastRules)
    if (rule.target == targetType) return (rule.sources & ClassOf(sourceType)) != 0;
  return false;
}

}  // namespace vellum
