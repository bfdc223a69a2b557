/*
 * Type-checks an expression tree in place: a recursive walk sets Parent on the nodes it visits,
 * checks operands first and derives a node's type, size and scale from theirs. On the way, strings
 * that name columns become column references, date texts become date values, and bare boolean
 * conditions become comparisons with TRUE. The first mismatch raises an engine error and leaves
 * the tree partly changed. Column types come from the caller's callback, or from the sub-select
 * service. The query functions at the end change nothing; IsUnderNot depends on the Parent links
 * that the walk has set.
 */
#include "expressions/expression_checker.h"

#include <string>

#include "expressions/exp_token_stack.h"
#include "expressions/sub_select_service.h"
#include "expressions/type_rules.h"
#include "expressions/value_access.h"
#include "expressions/value_conversions.h"

namespace vellum {
namespace {

// The limit is in characters or bytes without the terminator, so a string CAST of length 250 ends
// up with Size 251.
constexpr std::int32_t kMaxCastLength = 250;

bool IsStringOrMemo(const TExpToken* node) {
  return node->DataType == fldString || (node->DataType == fldBlob && node->SubType == fldstMemo);
}

bool IsDateOrTime(TEngineFieldType type) { return type == fldDate || type == fldTime || type == fldTimeStamp; }

// Relies on the aggregate codes being consecutive, from opSum (23) to opAvg (27); a new aggregate
// outside that range would be missed here.
bool IsAggregate(TExpOperator op) { return op >= opSum && op <= opAvg; }

bool IsIntegerConstant(const TExpToken* node) {
  return node != nullptr && node->Kind == etConstant && node->DataType == fldInteger;
}

bool IsStringConstant(const TExpToken* node) {
  return node != nullptr && node->Kind == etConstant && node->DataType == fldString;
}

// A bound or list element counts as a constant when it is one or a sign over one.
bool IsConstantOperand(const TExpToken* node) {
  return node->Kind == etConstant || (node->Kind == etUnary && node->Left && node->Left->Kind == etConstant);
}

// How a node is named in the binary and CAST type-mismatch messages.
std::string_view KindWord(const TExpToken* node) {
  switch (node->Kind) {
    case etUnary:
    case etBinary:
      return "expression";
    case etColumn:
      return "column";
    case etConstant:
      return "constant";
    case etFunction:
      return "function";
    default:
      return "";
  }
}

std::string_view PredicateName(TExpOperator op) {
  switch (op) {
    case opLike:
      return "LIKE";
    case opNotLike:
      return "NOT LIKE";
    case opBetween:
      return "BETWEEN";
    case opNotBetween:
      return "NOT BETWEEN";
    case opIn:
    case opInSelect:
      return "IN";
    default:
      // Covers both opNotIn and opNotInSelect, the remaining operators of the predicates checked
      // here.
      return "NOT IN";
  }
}

std::string UpperAscii(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

std::string Quoted(std::string_view text) {
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted += '\'';
  quoted.append(text);
  quoted += '\'';
  return quoted;
}

// The state of one check: how errors are labelled and how columns are looked up. Name and context
// are held as views, so the caller's strings must outlive the object.
class TChecker {
 public:
  TChecker(TEngineErrorCode code, std::string_view name, std::string_view context, void* owner,
           TResolveColumnCallback resolve)
      : code_(code), name_(name), context_(context), owner_(owner), resolve_(resolve) {}

  void Check(TExpToken* node, TExpToken* parent, bool rewrite);

  // Raises the message followed by " in " and the context.
  [[noreturn]] void Fail(std::string message) const {
    message += " in ";
    message += context_;
    FailAsIs(std::move(message));
  }
  [[noreturn]] void FailAsIs(std::string message) const {
    // The cut comes after the context was appended, so an overlong message loses its end and keeps
    // its beginning.
    if (message.size() > kErrorTextCapacity) message.resize(kErrorTextCapacity);
    SignalEngineError(code_, name_, "", "", message);
  }

  std::string_view Context() const { return context_; }

 private:
  // Without a callback nothing resolves: a column node then fails its check, while a string
  // constant simply stays a constant.
  bool Resolve(TExpToken* node) const { return resolve_ != nullptr && resolve_(owner_, node); }
  void TurnStringIntoColumn(TExpToken* node) const;
  void ConvertDateText(TExpToken* text, const TExpToken* reference) const;
  void CheckUnary(TExpToken* node, bool rewrite);
  void CheckBinary(TExpToken* node, bool rewrite);
  void CheckColumn(TExpToken* node, TExpToken* parent, bool rewrite);
  void CheckSubSelect(TExpToken* node);
  void CheckFunction(TExpToken* node, TExpToken* parent, bool rewrite);
  void CheckPredicate(TExpToken* node, bool rewrite);
  void CheckPredicateOperand(TExpToken* node, TExpToken* tested, TExpToken* operand, bool rewrite);
  void RewriteBoolean(TExpToken* node, TExpToken* parent, bool rewrite) const;
  [[noreturn]] void FailColumn(const TExpToken* node) const {
    Fail("Invalid column name " + Quoted(node->ColumnName) + " or table correlation name " + Quoted(node->TableName) +
         " specified");
  }
  [[noreturn]] void FailPredicateType(TExpOperator op, const TExpToken* operand) const {
    Fail("Type mismatch between " + std::string(PredicateName(op)) + " operator and expression " +
         Quoted(operand->Text));
  }

  TEngineErrorCode code_;
  std::string_view name_;
  std::string_view context_;
  void* owner_;
  TResolveColumnCallback resolve_;
};

// A string constant that names a column becomes a reference to it; its constant type
// is kept in the saved fields so that a comparison of two such names can restore it.
void TChecker::TurnStringIntoColumn(TExpToken* node) const {
  node->ColumnName = std::string_view(node->Text).substr(0, TString255::Capacity());
  // An empty text or an asterisk is not looked up, and the node stays a constant.
  if (node->ColumnName.Empty() || node->ColumnName == "*") return;
  // Saved before the lookup, because the callback gets the node itself and can overwrite its type,
  // size and scale with the column's.
  node->SavedDataType = node->DataType;
  node->SavedSubType = node->SubType;
  node->SavedSize = node->Size;
  node->SavedScale = node->Scale;
  if (Resolve(node)) {
    node->Kind = etColumn;
    node->FromStringConstant = true;
  } else {
    // SameExpToken compares column names for constants too, so a name left behind would make equal
    // constants differ.
    node->ColumnName.Clear();
  }
}

void TChecker::ConvertDateText(TExpToken* text, const TExpToken* reference) const {
  // The converter gets nothing but the buffer and writes the date value over the text, so the room
  // has to be there before the call.
  EnsureValueRoom(text, kConversionBufferSize);
  if (!TextToDateTimeValue(text->Value, reference->DataType))
    Fail("Date, time, or timestamp expression expected, instead found " + Quoted(text->Text));
  text->DataType = reference->DataType;
  // Size drops to that of the date operand, for example from 11 for a ten-character text to 4. The
  // converted bytes survive, since a buffer never shrinks to a smaller positive size.
  text->SetSize(reference->Size);
  text->Scale = reference->Scale;
}

void TChecker::Check(TExpToken* node, TExpToken* parent, bool rewrite) {
  node->Parent = parent;
  // This runs before the switch because it can change Kind: a string that resolved is then handled
  // as a column. Parameters are left out, so a bound text is never taken for a column name.
  if (node->Kind == etConstant && node->DataType == fldString && !node->IsParameter) TurnStringIntoColumn(node);
  switch (node->Kind) {
    case etUnary:
      CheckUnary(node, rewrite);
      break;
    case etBinary:
      CheckBinary(node, rewrite);
      break;
    case etColumn:
      CheckColumn(node, parent, rewrite);
      break;
    case etSubSelect:
      CheckSubSelect(node);
      break;
    case etFunction:
      CheckFunction(node, parent, rewrite);
      break;
    case etPredicate:
      CheckPredicate(node, rewrite);
      break;
    default:
      break;
  }
}

void TChecker::CheckUnary(TExpToken* node, bool rewrite) {
  TExpToken* operand = node->Left;
  // The operand comes first because the result type is computed from its type, which for a column
  // is known once it has been resolved.
  Check(operand, node, rewrite);
  if (!IsValidUnaryOperand(node->Operator, operand->DataType))
    Fail("Type mismatch between " + Quoted(node->Text) + " operator and " + Quoted(operand->Text));
  node->DataType = UnaryResultType(node->Operator, operand->DataType);
  node->SubType = UnaryResultSubType(node->Operator, operand->DataType, operand->SubType);
  node->SetSize(operand->Size);
  node->Scale = operand->Scale;
}

void TChecker::CheckBinary(TExpToken* node, bool rewrite) {
  TExpToken* left = node->Left;
  TExpToken* right = node->Right;
  Check(left, node, rewrite);
  Check(right, node, rewrite);

  // Two names that both resolved: the one that was written as a string is a constant
  // after all (the right one first), so 'Name' = 'Summer' compares a column with a text.
  if (left->Kind == etColumn && right->Kind == etColumn) {
    // When both sides were strings and both resolved, the right one is restored and the left one
    // stays a column. This has to precede the date conversion below, which looks for a side that
    // is a constant with a string type.
    TExpToken* restore = right->FromStringConstant ? right : (left->FromStringConstant ? left : nullptr);
    if (restore) {
      restore->Kind = etConstant;
      restore->ColumnName.Clear();
      restore->DataType = restore->SavedDataType;
      restore->SubType = restore->SavedSubType;
      restore->SetSize(restore->SavedSize);
      restore->Scale = restore->SavedScale;
    }
  }

  // Conversion needs a constant on at least one side. A date column against a string column
  // reaches the compatibility test unconverted.
  if (left->Kind == etConstant || right->Kind == etConstant) {
    if (IsDateOrTime(left->DataType) && right->DataType == fldString)
      ConvertDateText(right, left);
    else if (IsDateOrTime(right->DataType) && left->DataType == fldString)
      ConvertDateText(left, right);
  }

  // Tested after the conversion, so a date column compared with a valid date text arrives here as
  // two operands of the same type.
  if (!AreCompatibleOperands(node->Operator, left->DataType, left->SubType, right->SubType, right->DataType))
    Fail("Type mismatch between " + std::string(KindWord(left)) + " " + Quoted(left->Text) + " and " +
         std::string(KindWord(right)) + " " + Quoted(right->Text));

  node->DataType = BinaryResultType(node->Operator, left->DataType, right->DataType);
  node->SubType = BinaryResultSubType(node->Operator, left->DataType, left->SubType, right->SubType, right->DataType);
  if (node->Operator == opAdd && IsTextType(left->DataType) && IsTextType(right->DataType)) {
    // Both sizes count a terminator and the joined text needs one: sizes 11 and 6 (10 and 5
    // characters) give 16.
    node->SetSize(left->Size + right->Size - 1);
    node->Scale = 0;
  } else {
    node->SetSize(left->Size > right->Size ? left->Size : right->Size);
    node->Scale = left->Scale > right->Scale ? left->Scale : right->Scale;
  }
}

void TChecker::CheckColumn(TExpToken* node, TExpToken* parent, bool rewrite) {
  // An asterisk passes without a lookup and gets no type here, which COUNT accepts because it does
  // not look at its argument's type.
  if (!(node->ColumnName == "*") && !Resolve(node)) FailColumn(node);
  // Has to follow the lookup, since the rewriting depends on the column's data type.
  RewriteBoolean(node, parent, rewrite);
}

void TChecker::CheckSubSelect(TExpToken* node) {
  const TSubSelectService& service = SubSelectService();
  // The column count is tested before the lookup, so a sub-select with several columns gets its
  // own message. Without a counting routine or a query this test is passed over, but the lookup
  // below then fails if its own routine or the query is absent.
  if (service.ResultColumnCount && node->SubQuery && service.ResultColumnCount(node->SubQuery) > 1)
    FailAsIs("More than 1 column for sub-select  specified in " + std::string(context_));
  if (!service.ResolveColumn || !node->SubQuery || !service.ResolveColumn(node->SubQuery, node)) FailColumn(node);
}

void TChecker::CheckFunction(TExpToken* node, TExpToken* parent, bool rewrite) {
  TExpToken* argument = node->Left;
  // Every function result has scale 0 unless its rule keeps the argument's.
  auto result = [node](TEngineFieldType type, TEngineFieldSubType subType, std::int32_t size) {
    node->DataType = type;
    node->SubType = subType;
    node->SetSize(size);
    node->Scale = 0;
  };
  // String functions give a memo for a memo argument, else a string.
  auto textResult = [&](const TExpToken* of, std::int32_t size) {
    bool memo = of->DataType == fldBlob;
    result(memo ? fldBlob : fldString, memo ? fldstMemo : fldstNone, size);
  };

  switch (node->Operator) {
    case opSum:
    case opMin:
    case opMax:
    case opAvg: {
      Check(argument, node, rewrite);
      TEngineFieldType t = argument->DataType;
      // Strings, memos and booleans are refused for all four aggregates, MIN and MAX included.
      if (!(IsDateOrTime(t) || t == fldSmallInt || t == fldInteger || t == fldFloat || t == fldBCD || t == fldWord))
        Fail(UpperAscii(node->Text) +
             " aggregate function must contain a numeric, date, time, or timestamp expression");
      node->DataType = argument->DataType;
      node->SubType = argument->SubType;
      node->SetSize(argument->Size);
      node->Scale = argument->Scale;
      break;
    }
    case opCount:
      Check(argument, node, rewrite);
      // The result is a four-byte integer whatever is counted.
      result(fldInteger, 0, 4);
      break;
    case opUpper:
    case opLower:
      Check(argument, node, rewrite);
      if (!IsStringOrMemo(argument))
        Fail(std::string("Type mismatch between ") + (node->Operator == opUpper ? "UPPER" : "LOWER") +
             " function and function argument");
      textResult(argument, argument->Size);
      break;
    case opSubstring: {
      Check(argument, node, rewrite);
      if (!IsStringOrMemo(argument)) Fail("Expression argument of SUBSTRING function must be a string or memo");
      // Further arguments hang on a chain of Right links: FROM is node->Right and FOR, when given,
      // is the Right of FROM. They are not passed to Check; they have to be integer constants
      // already.
      TExpToken* from = node->Right;
      if (!IsIntegerConstant(from)) Fail("FROM argument of SUBSTRING function must be an integer constant");
      std::int32_t start = from->GetValue<std::int32_t>();
      if (start <= 0) Fail("FROM argument of SUBSTRING function must be an integer constant greater than 0");
      TExpToken* count = from->Right;
      std::int32_t size;
      if (count) {
        if (!IsIntegerConstant(count)) Fail("FOR argument of SUBSTRING function must be an integer constant");
        std::int32_t n = count->GetValue<std::int32_t>();
        if (n < 1) Fail("FOR argument of SUBSTRING function must be an integer constant greater than 0");
        // One more for the terminator: FOR 3 gives a size of 4.
        size = n + 1;
      } else {
        // The argument's size counts its terminator: size 11 with FROM 4 gives 8, the seven
        // characters 4 to 10 and a zero.
        size = argument->Size - start + 1;
      }
      // A start beyond the argument's size leaves nothing but the terminator; the size
      // never reaches 0, which would free the value buffer.
      textResult(argument, size > 1 ? size : 1);
      break;
    }
    case opReplace:
      Check(argument, node, rewrite);
      if (!IsStringOrMemo(argument)) Fail("IN argument of REPLACE function must be a string or memo");
      // The search and replacement strings are deliberately kept away from Check, which could turn
      // a string that happens to name a column into a reference to it and so fail this test.
      if (!IsStringConstant(node->Right)) Fail("Search argument of REPLACE function must be a string constant");
      if (!IsStringConstant(node->Right->Right)) Fail("WITH argument of REPLACE function must be a string constant");
      textResult(argument, argument->Size);
      break;
    case opPos:
    case opOccurs: {
      Check(argument, node, rewrite);
      std::string name = node->Operator == opPos ? "POS" : "OCCURS";
      if (!IsStringOrMemo(argument)) Fail("Type mismatch between " + name + " function and IN argument");
      if (!IsStringConstant(node->Right))
        Fail("Search string argument of " + name + " function must be a string constant");
      result(fldInteger, 0, 4);
      break;
    }
    case opTrimLeading:
    case opTrimTrailing:
    case opTrimBoth:
      Check(argument, node, rewrite);
      if (!IsStringOrMemo(argument)) Fail("FROM argument of TRIM function must be a string or memo");
      // Size 2 is one character and its terminator, so both an empty string and a longer one are
      // refused.
      if (!IsStringConstant(node->Right) || node->Right->Size != 2)
        Fail("Trim character argument of TRIM function must be a single character constant");
      textResult(argument, argument->Size);
      break;
    case opCast:
      Check(argument, node, rewrite);
      // For a CAST, node->DataType is the target type and must be set before the check; the other
      // functions have theirs derived here.
      if (!CanCastTo(node->DataType, argument->DataType))
        Fail("Type mismatch between " + std::string(KindWord(argument)) + " " + Quoted(argument->Text) +
             " and AS argument");
      CheckCastArguments(code_, name_, context_, node);
      RewriteBoolean(node, parent, rewrite);
      break;
    case opExtractYear:
    case opExtractMonth:
    case opExtractDay:
    case opExtractDayOfWeek:
    case opExtractHour:
    case opExtractMinute:
    case opExtractSecond:
      Check(argument, node, rewrite);
      if (!IsDateOrTime(argument->DataType))
        Fail("FROM argument of EXTRACT function must be a date, time, or timestamp");
      result(fldInteger, 0, 4);
      break;
    case opIf: {
      // The condition is checked with rewriting on, whatever the caller asked for. In IF(NOT
      // Active, ...) the column becomes Active = TRUE, while in IF(Active, ...) it stays, because
      // its parent is the function and not a logical operator.
      Check(argument, node, true);
      if (argument->DataType != fldBoolean) Fail("First expression argument of IF function must be a boolean type");
      TExpToken* thenValue = node->Right;
      TExpToken* elseValue = node->Third;
      // Both results are values and not conditions, so nothing inside them is rewritten.
      Check(thenValue, node, false);
      Check(elseValue, node, false);
      // The types must be identical, not merely compatible: an integer and a float are refused.
      if (thenValue->DataType != elseValue->DataType || thenValue->SubType != elseValue->SubType)
        Fail("Type mismatch between second and third IF expression arguments");
      node->DataType = thenValue->DataType;
      node->SubType = thenValue->SubType;
      // The larger size and scale are taken, so that either result fits.
      node->SetSize(thenValue->Size > elseValue->Size ? thenValue->Size : elseValue->Size);
      node->Scale = thenValue->Scale > elseValue->Scale ? thenValue->Scale : elseValue->Scale;
      RewriteBoolean(node, parent, rewrite);
      break;
    }
    case opAbs: {
      Check(argument, node, rewrite);
      TEngineFieldType t = argument->DataType;
      if (!(t == fldSmallInt || t == fldInteger || t == fldFloat || t == fldBCD || t == fldWord))
        Fail("Expression argument of ABS function must be an integer or floating-point type");
      result(fldInteger, 0, 4);
      break;
    }
    case opRound: {
      Check(argument, node, rewrite);
      if (argument->DataType != fldFloat && argument->DataType != fldBCD)
        Fail("Expression argument of ROUND function must be a floating-point type");
      // The number of places is optional; when given it is a literal from 0 to 32.
      if (TExpToken* places = node->Right) {
        if (!IsIntegerConstant(places)) Fail("Decimal places argument of ROUND function must be an integer constant");
        std::int32_t n = places->GetValue<std::int32_t>();
        if (n < 0 || n > 32)
          Fail("Decimal places argument of ROUND function must be an integer constant between 0 and 32");
      }
      result(fldFloat, 0, 8);
      break;
    }
    default:
      // For an operator without a case here the first argument is still checked, and the node
      // keeps the type and size it came with.
      if (argument) Check(argument, node, rewrite);
      break;
  }
}

void TChecker::CheckPredicate(TExpToken* node, bool rewrite) {
  TExpToken* tested = node->Left;
  TExpOperator op = node->Operator;
  // The tested value goes first, because the bounds, list elements and sub-select are compared
  // with its type.
  Check(tested, node, rewrite);
  switch (op) {
    case opLike:
    case opNotLike: {
      if (!IsStringOrMemo(tested)) FailPredicateType(op, tested);
      // The pattern does not go through Check, so a pattern equal to a column name remains a text.
      TExpToken* pattern = node->Right;
      if (pattern->Kind != etConstant)
        Fail("Constant expression expected after " + std::string(PredicateName(op)) + " operator, instead found " +
             Quoted(pattern->Text));
      if (pattern->DataType != fldString) FailPredicateType(op, pattern);
      break;
    }
    case opBetween:
    case opNotBetween:
      // The lower bound is node->Right and the upper bound is the Right of the lower one.
      CheckPredicateOperand(node, tested, node->Right, rewrite);
      CheckPredicateOperand(node, tested, node->Right->Right, rewrite);
      break;
    case opIn:
    case opNotIn:
      // List elements are chained through Right, and an empty chain passes without an error.
      for (TExpToken* element = node->Right; element; element = element->Right)
        CheckPredicateOperand(node, tested, element, rewrite);
      break;
    case opInSelect:
    case opNotInSelect: {
      TExpToken* select = node->Right;
      Check(select, node, rewrite);
      // Membership is a series of equality tests, so the types must be ones that opEqual accepts.
      if (!AreCompatibleOperands(opEqual, tested->DataType, tested->SubType, select->SubType, select->DataType))
        FailPredicateType(op, select);
      break;
    }
    default:
      break;
  }
  node->DataType = fldBoolean;
  node->SubType = 0;
  // A boolean value takes two bytes, the same size that CheckCastArguments gives a CAST to
  // boolean.
  node->SetSize(2);
  node->Scale = 0;
}

// A BETWEEN bound or IN element: a date text becomes a date, then it must be a
// constant and compatible with the tested value.
void TChecker::CheckPredicateOperand(TExpToken* node, TExpToken* tested, TExpToken* operand, bool rewrite) {
  TExpOperator op = node->Operator;
  // A sign over a constant is checked so that it carries its operand's type; plain
  // constants are taken as they stand.
  if (operand->Kind == etUnary && operand->Left && operand->Left->Kind == etConstant) {
    Check(operand, node, rewrite);
  } else {
    operand->Parent = node;
  }
  if (IsDateOrTime(tested->DataType) && operand->DataType == fldString &&
      (operand->Kind == etConstant || tested->Kind == etConstant))
    ConvertDateText(operand, tested);
  if (!IsConstantOperand(operand))
    Fail("Constant expression expected after " + std::string(PredicateName(op)) + " operator, instead found " +
         Quoted(operand->Text));
  if (!AreCompatibleOperands(opEqual, tested->DataType, tested->SubType, operand->SubType, operand->DataType))
    FailPredicateType(op, operand);
}

// A boolean column, CAST or IF standing as a condition of its own (at the root or
// under NOT, AND or OR) becomes node = TRUE, which an index can answer.
void TChecker::RewriteBoolean(TExpToken* node, TExpToken* parent, bool rewrite) const {
  if (!rewrite || node->DataType != fldBoolean) return;
  // In Active AND Age > 5 the parent of Active is AND, so it becomes Active = TRUE. In Active =
  // FALSE the parent is the comparison, and the column stays as it is.
  bool condition = parent == nullptr || (parent->Kind == etUnary && parent->Operator == opNot) ||
                   (parent->Kind == etBinary && (parent->Operator == opAnd || parent->Operator == opOr));
  if (condition) BooleanColumnToComparison(node);
}

}  // namespace

void CheckExpression(TEngineErrorCode errorCode, std::string_view errorName, std::string_view context, TExpToken* node,
                     TExpToken* parent, void* owner, TResolveColumnCallback resolve, bool rewrite) {
  // An absent expression counts as correct.
  if (!node) return;
  TChecker(errorCode, errorName, context, owner, resolve).Check(node, parent, rewrite);
}

void CheckCastArguments(TEngineErrorCode errorCode, std::string_view errorName, std::string_view context,
                        TExpToken* node) {
  // No resolver is needed, because this checker serves for raising errors and never walks a tree.
  TChecker checker(errorCode, errorName, context, nullptr, nullptr);
  // The arguments are chained through Right: for strings and bytes the first is the length, for
  // float and BCD the second is the scale, and a BLOB needs both.
  TExpToken* first = node->Right;
  TExpToken* second = first ? first->Right : nullptr;
  const TExpToken* operand = node->Left;
  auto lengthOf = [&](std::int32_t fallback) {
    // The fallback stands in for an absent argument; one that is present but not an integer
    // constant is an error.
    if (!first) return fallback;
    if (!IsIntegerConstant(first)) checker.Fail("Length argument must be an integer");
    return first->GetValue<std::int32_t>();
  };
  auto lengthInRange = [&](std::int32_t n) {
    if (n < 1 || n > kMaxCastLength)
      checker.Fail("Length argument must be an integer greater than 0 and less than or equal to " +
                   std::to_string(kMaxCastLength));
  };
  switch (node->DataType) {
    case fldString: {
      std::int32_t length = lengthOf(0);
      if (first) {
        lengthInRange(length);
        // A string of length 20 gets Size 21, leaving room for the terminator.
        node->SetSize(length + 1);
      } else {
        node->SetSize(operand ? operand->Size : 10);
      }
      break;
    }
    case fldBytes:
    case fldVarBytes: {
      // Byte values have no terminator, so the length is the size. A size taken over from the
      // operand is held to the same range: a 300-byte operand without a length argument is
      // refused.
      std::int32_t size = lengthOf(operand ? operand->Size : 10);
      lengthInRange(size);
      node->SetSize(size);
      break;
    }
    case fldDate:
    case fldInteger:
    case fldTime:
      node->SetSize(4);
      break;
    case fldBoolean:
    case fldSmallInt:
    case fldWord:
      node->SetSize(2);
      break;
    case fldFloat:
    case fldBCD:
      if (second) {
        if (!IsIntegerConstant(second)) checker.Fail("Scale argument must be an integer");
        std::int32_t scale = second->GetValue<std::int32_t>();
        // The limit of 4 applies to BCD; a float may carry a larger scale.
        if (node->DataType == fldBCD && scale > 4)
          checker.FailAsIs("Scale argument must be an integer less than or equal to 4 for the BCD data type " +
                           std::string(checker.Context()));
        node->Scale = static_cast<std::uint8_t>(scale);
      }
      node->SetSize(8);
      break;
    case fldTimeStamp:
      node->SetSize(8);
      break;
    case fldBlob: {
      // An absent argument fails here as well, because IsIntegerConstant is false for a null node.
      if (!IsIntegerConstant(first)) checker.Fail("First BLOB type argument must be an integer with the value of 0");
      if (!IsIntegerConstant(second)) checker.Fail("BLOB type argument must be an integer");
      std::int32_t kind = second->GetValue<std::int32_t>();
      // Argument 1 gives subtype 22 and 7 gives 28. A value outside the accepted set raises an
      // error just below, so the subtype stored for it goes no further.
      node->SubType = static_cast<TEngineFieldSubType>(kind + 21);
      if (kind != 1 && kind != 2 && kind != 3 && kind != 5 && kind != 7)
        checker.Fail("BLOB type argument must be an integer equal to 1,2,3,5, or 7");
      node->SetSize(operand ? operand->Size : 0);
      break;
    }
    default:
      break;
  }
}

// The node itself becomes the comparison and its former content moves into a new left child, so
// pointers that the parent holds to it stay valid. Both new nodes come from the pool, which must
// exist.
void BooleanColumnToComparison(TExpToken* node) {
  TExpToken* copy = GetExpToken();
  // The links are copied too, so the copy takes over the children, such as the argument of a CAST.
  copy->Assign(*node);
  // Assign has just copied the old parent, which is now one level further up.
  copy->Parent = node;
  TExpToken* truth = GetExpToken();
  truth->Kind = etConstant;
  truth->Text = "True";
  truth->DataType = fldBoolean;
  // SetValue also sets Size to 2, matching the boolean operand on the other side.
  truth->SetValue<std::uint16_t>(1);
  truth->Parent = node;
  node->Left = copy;
  node->Right = truth;
  // For an IF this was the third argument, which now belongs to the copy; left here, it would hang
  // on two nodes at once.
  node->Third = nullptr;
  node->Kind = etBinary;
  node->Operator = opEqual;
  node->Text.assign(1, '=');
  node->DataType = fldBoolean;
  node->SetSize(2);
}

bool IsOrCondition(const TExpToken* node) {
  if (!node) return false;
  if (node->Kind == etBinary && node->Operator == opOr) return true;
  // NOT turns the answer round: NOT (a OR b) gives false and NOT (a AND b) gives true, as does NOT
  // over a plain comparison.
  if (node->Kind == etUnary && node->Operator == opNot) return !IsOrCondition(node->Left);
  return false;
}

// Climbs from the node through binary nodes to the nearest unary one, which decides. For a = 1 in
// NOT (a = 1 AND b = 2) it passes the comparison and AND, meets NOT and gives true. Starting at a
// column or constant gives false at once, because the node itself is tested first.
bool IsUnderNot(const TExpToken* node) {
  while (node) {
    if (node->Kind == etUnary) return node->Operator == opNot;
    if (node->Kind != etBinary) return false;
    node = node->Parent;
  }
  return false;
}

// Follows the operands that can hold a column after checking: all three for IF, the first alone
// for other functions and predicates, whose further arguments are mostly constants. A sub-select
// counts as no reference.
bool ReferencesColumn(const TExpToken* node) {
  if (!node) return false;
  switch (node->Kind) {
    case etColumn:
      return true;
    case etBinary:
      return ReferencesColumn(node->Left) || ReferencesColumn(node->Right);
    case etFunction:
      if (node->Operator == opIf)
        return ReferencesColumn(node->Left) || ReferencesColumn(node->Right) || ReferencesColumn(node->Third);
      return ReferencesColumn(node->Left);
    case etPredicate:
    case etUnary:
      return ReferencesColumn(node->Left);
    default:
      return false;
  }
}

bool ContainsAggregate(const TExpToken* node) {
  if (!node) return false;
  switch (node->Kind) {
    case etFunction:
      // The search ends at the aggregate itself, without looking into its argument.
      if (IsAggregate(node->Operator)) return true;
      if (node->Operator == opIf)
        return ContainsAggregate(node->Left) || ContainsAggregate(node->Right) || ContainsAggregate(node->Third);
      return ContainsAggregate(node->Left);
    case etBinary:
      return ContainsAggregate(node->Left) || ContainsAggregate(node->Right);
    case etPredicate:
    case etUnary:
      return ContainsAggregate(node->Left);
    // Sub-selects end here, so an aggregate inside one does not count for the enclosing
    // expression.
    default:
      return false;
  }
}

}  // namespace vellum
