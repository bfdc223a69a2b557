/*
 * Turns an expression tree into one line of text, so that a test can compare a whole tree with a
 * string. PrintTree recurses through the operands and hands constants to PrintConstant and linked
 * argument lists to PrintChain, which calls PrintTree again for each element. PrintChain unlinks
 * each element for the length of that call, so the tree is briefly changed although it is passed
 * as const.
 */
#pragma once
// A compact text of an expression tree for table-driven tests: operators as
// name(operands), columns by name, constants by value; IN lists, BETWEEN bounds and
// the chained arguments of SUBSTRING, REPLACE and CAST are shown as argument lists.
#include <cstdio>
#include <string>

#include "expressions/exp_token.h"

namespace vellum {

// An operator without a case, such as opIsNull, prints as "?op", so trees that differ only in such
// operators give the same text.
inline const char* OperatorName(TExpOperator op) {
  switch (op) {
    case opEqual: return "=";
    case opNotEqual: return "<>";
    case opGreater: return ">";
    case opLess: return "<";
    case opGreaterEqual: return ">=";
    case opLessEqual: return "<=";
    case opNot: return "not";
    case opAnd: return "and";
    case opOr: return "or";
    case opNegate: return "neg";
    case opPositive: return "plus";
    case opAdd: return "+";
    case opSubtract: return "-";
    case opMultiply: return "*";
    case opDivide: return "/";
    case opSum: return "sum";
    case opCount: return "count";
    case opMin: return "min";
    case opMax: return "max";
    case opAvg: return "avg";
    case opLike: return "like";
    case opIn: return "in";
    case opInSelect: return "in-select";
    case opUpper: return "upper";
    case opLower: return "lower";
    case opBetween: return "between";
    case opNotBetween: return "not-between";
    case opNotLike: return "not-like";
    case opNotIn: return "not-in";
    case opNotInSelect: return "not-in-select";
    case opSubstring: return "substring";
    case opReplace: return "replace";
    case opPos: return "pos";
    case opOccurs: return "occurs";
    case opTrimLeading: return "trim-leading";
    case opTrimTrailing: return "trim-trailing";
    case opTrimBoth: return "trim-both";
    case opCast: return "cast";
    case opExtractYear: return "year";
    case opExtractMonth: return "month";
    case opExtractDay: return "day";
    case opExtractDayOfWeek: return "dayofweek";
    case opExtractHour: return "hour";
    case opExtractMinute: return "minute";
    case opExtractSecond: return "second";
    case opIf: return "if";
    case opAbs: return "abs";
    case opRound: return "round";
    default: return "?op";
  }
}

// The parameter test comes first, so a parameter prints as "?" whatever type or value it carries.
inline std::string PrintConstant(const TExpToken* n) {
  if (n->IsParameter) return "?";
  char buffer[64];
  switch (n->DataType) {
    case fldUnknown: return "NULL";
    case fldString: {
      if (n->IsNull) return "''";
      std::string text = "'";
      // Size counts the terminator: "abc" has Size 4 and prints three characters. The loop goes by
      // Size and not by a zero byte, so an embedded zero shows as \0.
      for (std::int32_t i = 0; i + 1 < n->Size; ++i) {
        // Unsigned, so that accented bytes above 127 don't turn negative and pass for control
        // characters.
        unsigned char c = n->Value[i];
        if (c < 32) {
          // The code is decimal: a tab prints as \9.
          std::snprintf(buffer, sizeof buffer, "\\%d", c);
          text += buffer;
        } else {
          text += static_cast<char>(c);
        }
      }
      return text + "'";
    }
    case fldBoolean: return n->GetValue<std::uint16_t>() ? "TRUE" : "FALSE";
    case fldInteger: return std::to_string(n->GetValue<std::int32_t>());
    case fldFloat:
      // Seventeen digits tell any two different doubles apart, and the "f" separates the float 2,
      // printed "2f", from the integer "2".
      std::snprintf(buffer, sizeof buffer, "%.17gf", n->GetValue<double>());
      return buffer;
    case fldDate: return "date";
    case fldTime: return "time";
    case fldTimeStamp: return "timestamp";
    default: return "type" + std::to_string(n->DataType);
  }
}

// Declared ahead because PrintChain and PrintTree call each other.
inline std::string PrintTree(const TExpToken* n);

inline std::string PrintChain(const TExpToken* first) {
  std::string text;
  for (const TExpToken* e = first; e; e = e->Right) {
    if (!text.empty()) text += ", ";
    // The element itself without the link to the next one.
    TExpToken* next = e->Right;
    // PrintTree would take the link for a right operand and print the rest of the list inside this
    // element. The node must therefore be writable and not in use elsewhere during the call.
    const_cast<TExpToken*>(e)->Right = nullptr;
    text += PrintTree(e);
    const_cast<TExpToken*>(e)->Right = next;
  }
  return text;
}

inline std::string PrintTree(const TExpToken* n) {
  if (!n) return "-";
  switch (n->Kind) {
    case etColumn:
      return n->TableName.Empty() ? n->ColumnName.Str() : n->TableName.Str() + "." + n->ColumnName.Str();
    case etConstant: return PrintConstant(n);
    case etSubSelect: return "SELECT";
    default: break;
  }
  std::string name = OperatorName(n->Operator);
  // For these operators Right is the head of a list and not a single operand; a list of 1 and 2
  // after column Qty prints as in(Qty; 1, 2).
  bool chained = n->Operator == opIn || n->Operator == opNotIn || n->Operator == opBetween ||
                 n->Operator == opNotBetween || n->Operator == opSubstring || n->Operator == opReplace ||
                 n->Operator == opCast;
  // The target type and subtype are numbers in the node itself, so they go into the name, as in
  // cast<type.subtype>.
  if (n->Operator == opCast) name += "<" + std::to_string(n->DataType) + "." + std::to_string(n->SubType) + ">";
  std::string args = PrintTree(n->Left);
  if (chained) {
    if (n->Right) args += "; " + PrintChain(n->Right);
  } else if (n->Right || n->Third) {
    // With a Third but no Right, the missing operand still prints as "-", which keeps the third
    // one in its place.
    args += ", " + PrintTree(n->Right);
  }
  if (n->Third) args += ", " + PrintTree(n->Third);
  return name + "(" + args + ")";
}

}  // namespace vellum
