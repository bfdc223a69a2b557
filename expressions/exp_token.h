#pragma once
// One node of an expression tree, which is also the holder of a computed value.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "support/engine_heap.h"
#include "support/field_types.h"
#include "support/short_string.h"

namespace vellum {

class TDataQuery;
class TSourceTable;

enum TExpTokenKind : std::uint8_t {
  etNone = 0,
  etUnary = 1,
  etBinary = 2,
  etCompare = 3,
  etColumn = 4,
  etConstant = 5,
  etSubSelect = 6,
  etFunction = 10,
  etPredicate = 12,
};

// The predicate codes 32, 33 and 40 to 44 are the character codes of " ", "!", "(",
// ")", "*", "+" and ",".
enum TExpOperator : std::uint8_t {
  opNone = 0,
  opIsNull = 1,
  opIsNotNull = 2,
  opEqual = 3,
  opNotEqual = 4,
  opGreater = 5,
  opLess = 6,
  opGreaterEqual = 7,
  opLessEqual = 8,
  opNot = 9,
  opAnd = 10,
  opOr = 11,
  opNegate = 15,
  opPositive = 16,
  opAdd = 17,
  opSubtract = 18,
  opMultiply = 19,
  opDivide = 20,
  opSum = 23,
  opCount = 24,
  opMin = 25,
  opMax = 26,
  opAvg = 27,
  opLike = 31,
  opIn = 32,
  opInSelect = 33,
  opUpper = 35,
  opLower = 36,
  opBetween = 40,
  opNotBetween = 41,
  opNotLike = 42,
  opNotIn = 43,
  opNotInSelect = 44,
  opSubstring = 45,
  opReplace = 46,
  opPos = 47,
  opOccurs = 48,
  opTrimLeading = 49,
  opTrimTrailing = 50,
  opTrimBoth = 51,
  opCast = 52,
  opExtractYear = 53,
  opExtractMonth = 54,
  opExtractDay = 55,
  opExtractDayOfWeek = 56,
  opExtractHour = 57,
  opExtractMinute = 58,
  opExtractSecond = 59,
  opIf = 60,
  opAbs = 61,
  opRound = 62,
};

// =, <>, >, <, >= and <=.
inline bool IsComparison(TExpOperator op) { return op >= opEqual && op <= opLessEqual; }
// The comparison that holds with its operands exchanged: > and <, >= and <= change
// places, = and <> stay.
inline TExpOperator MirroredComparison(TExpOperator op) {
  switch (op) {
    case opGreater: return opLess;
    case opLess: return opGreater;
    case opGreaterEqual: return opLessEqual;
    case opLessEqual: return opGreaterEqual;
    default: return op;
  }
}

// Nodes come from the node pool (GetExpToken) and go back to it (PutExpToken,
// FreeExpressionTree); they are never freed while the engine runs. A node owns its
// text and its value buffer; the children belong to the tree, and Parent, SourceTable
// and SubQuery are never freed through the node.
class TExpToken : public TEngineHeapObject {
 public:
  // The value buffer grows in blocks of this many bytes.
  static constexpr std::int32_t kValueBlock = 255;

  // A node with a zeroed 255-byte value buffer and every other field zero or empty.
  TExpToken();
  ~TExpToken();
  TExpToken(const TExpToken&) = delete;
  TExpToken& operator=(const TExpToken&) = delete;

  // Grows the buffer to n rounded up to a multiple of 255, zero-filled; never shrinks
  // it; n <= 0 frees it.
  void ResizeValue(std::int32_t n);
  // When n differs from Size: ResizeValue(n) and Size := n. Every writer of a value
  // sets the size through here before writing the bytes.
  void SetSize(std::int32_t n);
  // Resets the node for reuse: all fields zero or empty, links nil, and a zeroed value
  // buffer of exactly 255 bytes.
  void Clear();
  // Copies every field of source, the value buffer's whole capacity included; the four
  // links are copied as they are, so the copy shares the source's children until the
  // caller replaces them.
  void Assign(const TExpToken& source);
  // The node Clear() and then Assign(source) would leave, without zeroing the bytes
  // that the copy writes again. With keepLarger a buffer above 255 bytes stays, zeroed
  // beyond the copy, for a value about to need it again.
  void Renew(const TExpToken& source, bool keepLarger = false);
  // Renew without the text and the two names, which are left empty: the form of an
  // intermediate value inside one evaluation, which reads neither, at no cost of
  // copying them for every node and record.
  void RenewValue(const TExpToken& source, bool keepLarger = false);
  // RenewValue for a value that is read in its first bytes alone: only those are
  // copied, and the rest of the buffer keeps what it held. The node must not leave
  // the hands of the one reader of those bytes.
  void RenewHead(const TExpToken& source, std::int32_t bytes);
  // Every field of the source but the value buffer (its flags and sizes included).
  void CopyFieldsFrom(const TExpToken& source);
  // Every field of the source but the value buffer, the text and the two names.
  void CopyValueFieldsFrom(const TExpToken& source);

  // Typed access to the value. A string value is written with its terminator always
  // rewritten, and read only up to the first zero within Size, so no byte of an
  // earlier, longer value is ever read as text.
  void SetStringValue(std::string_view text);
  std::string_view StringValue() const;
  template <class T>
  void SetValue(T value) {
    SetSize(static_cast<std::int32_t>(sizeof(T)));
    std::memcpy(Value, &value, sizeof(T));
  }
  // The first sizeof(T) bytes of the buffer (zero where the buffer is shorter).
  template <class T>
  T GetValue() const {
    T value{};
    if (Value && ValueCapacity >= static_cast<std::int32_t>(sizeof(T))) {
      std::memcpy(&value, Value, sizeof(T));  // one load in the usual case
      return value;
    }
    std::size_t n = ValueCapacity < static_cast<std::int32_t>(sizeof(T)) ? static_cast<std::size_t>(ValueCapacity)
                                                                           : sizeof(T);
    if (Value && n > 0) std::memcpy(&value, Value, n);
    return value;
  }

  std::int32_t ValueCapacity = 0;
  std::string Text;
  TExpTokenKind Kind = etNone;
  TExpOperator Operator = opNone;
  std::uint8_t OptimizeLevel = 0;
  std::uint8_t JoinMark = 0;
  std::uint8_t Planned = 0;
  TString255 ColumnName;
  std::int16_t FieldNo = 0;
  TString255 TableName;
  TSourceTable* SourceTable = nullptr;
  TDataQuery* SubQuery = nullptr;
  std::uint8_t* Value = nullptr;
  bool IsNull = false;
  bool IsParameter = false;
  std::int32_t PartialLength = 0;
  bool CaseInsensitive = false;
  TEngineFieldType DataType = 0;
  TEngineFieldSubType SubType = 0;
  std::int32_t Size = 0;
  std::uint8_t Scale = 0;
  bool FromStringConstant = false;
  TEngineFieldType SavedDataType = 0;
  TEngineFieldSubType SavedSubType = 0;
  std::int32_t SavedSize = 0;
  std::uint8_t SavedScale = 0;
  TExpToken* Parent = nullptr;
  TExpToken* Left = nullptr;
  TExpToken* Right = nullptr;
  TExpToken* Third = nullptr;
};

// Two nodes are the same when kind, operator, both names (without regard to case),
// the parameter flag, partial length, case flag, type, subtype, size and scale agree,
// and, for constants only, the null flag and the Size bytes of the values. Text and
// FieldNo take no part.
bool SameExpToken(const TExpToken& a, const TExpToken& b);

}  // namespace vellum
