#include "expressions/expression_evaluator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "classlib/core/convert_error.h"
#include "classlib/core/date_time.h"
#include "expressions/exp_token_stack.h"
#include "expressions/expression_tree.h"
#include "expressions/operator_evaluation.h"
#include "expressions/sub_select_service.h"
#include "expressions/value_access.h"
#include "expressions/value_conversions.h"
#include "support/bcd_storage.h"
#include "support/collation.h"
#include "support/engine_errors.h"
#include "support/match_like.h"
#include "support/text_helpers.h"

namespace vellum {
namespace {

constexpr double kMsPerDay = 86400000.0;
// CAST converts in a work buffer of at least this many bytes; a longer value gets a
// buffer of its own size.
constexpr std::int32_t kCastBuffer = 256;
// AND and OR read a boolean operand's first two bytes; a whole word of them is copied.
constexpr std::int32_t kTruthBytes = 8;

// A numeric constant that an operator only reads: the operators read numbers without
// writing to them, so the tree's node serves as well as a copy.
bool IsReadOnlyNumber(const TExpToken* node) { return node->Kind == etConstant && IsNumberType(node->DataType); }

// The text of a constant when TerminatedText would give it without writing; else nil.
const char* ReadOnlyText(const TExpToken* node) {
  if (node->Kind != etConstant || !IsTextType(node->DataType)) return nullptr;
  if (node->Size <= 0 || node->ValueCapacity < node->Size) return nullptr;
  if (!std::memchr(node->Value, 0, static_cast<std::size_t>(node->Size))) return nullptr;
  return reinterpret_cast<const char*>(node->Value);
}

// The functions whose result takes over its argument's value buffer whole before
// anything reads it: the bytes of the tree node's own value would be copied in vain.
bool TakesArgumentValue(const TExpToken* node) {
  if (node->Kind != etFunction) return false;
  switch (node->Operator) {
    case opSum:
    case opCount:
    case opMin:
    case opMax:
    case opAvg:
    case opUpper:
    case opLower:
    case opSubstring:
    case opTrimLeading:
    case opTrimTrailing:
    case opTrimBoth:
      return true;
    default:
      return false;
  }
}

class TEvaluator;

// An operand value, given back to its evaluator on every way out.
class TValue {
 public:
  TValue(TEvaluator* owner, TExpToken* node) : owner_(owner), node_(node) {}
  TValue(TValue&& other) noexcept : owner_(other.owner_), node_(other.node_) { other.node_ = nullptr; }
  TValue(const TValue&) = delete;
  TValue& operator=(const TValue&) = delete;
  TValue& operator=(TValue&&) = delete;
  inline ~TValue();
  // A node of the tree that stands as an operand for itself; it is never given back.
  static TValue Borrowed(const TExpToken* node) { return TValue(nullptr, const_cast<TExpToken*>(node)); }

  TExpToken* Get() const { return node_; }
  TExpToken* operator->() const { return node_; }
  TExpToken* Release() {
    TExpToken* node = node_;
    node_ = nullptr;
    return node;
  }

 private:
  TEvaluator* owner_;
  TExpToken* node_;
};

// The text of a constant as it stands in the tree (the search and replacement texts,
// the trim character): empty unless it is a terminated string.
const char* ConstantText(const TExpToken* node) {
  if (!node || !node->Value || node->ValueCapacity <= 0) return "";
  if (!std::memchr(node->Value, 0, static_cast<std::size_t>(node->ValueCapacity))) return "";
  return reinterpret_cast<const char*>(node->Value);
}

// Gives result the value of from: its buffer (swapped, not copied, so that memo
// values cost no copy), size and null flag.
void TakeValue(TExpToken* result, TExpToken* from) {
  std::swap(result->Value, from->Value);
  std::swap(result->ValueCapacity, from->ValueCapacity);
  result->Size = from->Size;
  result->IsNull = from->IsNull;
}

// After a string function changed the text in place: the size covers the text (a
// string keeps at least the checker's size), the bytes after it are zero, and an empty
// text is NULL.
void FinishText(TExpToken* result, std::size_t length, std::int32_t checkedSize) {
  std::int32_t needed = static_cast<std::int32_t>(length) + 1;
  std::int32_t size = result->DataType == fldString && checkedSize > needed ? checkedSize : needed;
  EnsureValueRoom(result, size);
  std::memset(result->Value + length, 0, static_cast<std::size_t>(size) - length);
  result->Size = size;
  result->IsNull = length == 0;
}

std::int32_t TruncToInt32(double v) {
  double t = std::trunc(v);
  if (!(std::fabs(t) < 9.2e18)) return 0;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int64_t>(t)));
}

class TEvaluator {
 public:
  TEvaluator(void* record, void* owner, std::uint16_t languageId, std::uint16_t sortId, TColumnValueCallback callback)
      : record_(record), owner_(owner), languageId_(languageId), sortId_(sortId), callback_(callback) {}
  ~TEvaluator() { PutExpTokens(spare_, spareCount_); }
  TEvaluator(const TEvaluator&) = delete;
  TEvaluator& operator=(const TEvaluator&) = delete;

  // The value of node. Only the root's value leaves the evaluator, so only the root
  // and the column nodes, whose names the column callback may read, carry the text and
  // the names of their tree node.
  // With truthOnly the value is one read by AND or OR alone (its first two bytes and
  // its null flag), so of the tree node's value only those bytes are copied.
  TValue Evaluate(const TExpToken* node, bool root = false, bool truthOnly = false);
  // An operand that is only read: a numeric constant, or a text constant that is
  // terminated within its size, stands for itself.
  TValue Operand(const TExpToken* node) {
    return IsReadOnlyNumber(node) || ReadOnlyText(node) ? TValue::Borrowed(node) : Evaluate(node);
  }
  // Values given back during one evaluation wait here for the next node instead of
  // taking the pool's lock twice each; the pool gets them back at the end.
  void Give(TExpToken* node) {
    if (spareCount_ < kSpares)
      spare_[spareCount_++] = node;
    else
      PutExpToken(node);
  }

 private:
  void Column(const TExpToken* node, TExpToken* r);
  void Binary(const TExpToken* node, TExpToken* r);
  void Compare(const TExpToken* node, TExpToken* r);
  void Function(const TExpToken* node, TExpToken* r);
  void Predicate(const TExpToken* node, TExpToken* r);
  void Substring(const TExpToken* node, TExpToken* r);
  void Replace(const TExpToken* node, TExpToken* r);
  void Trim(const TExpToken* node, TExpToken* r);
  void Cast(const TExpToken* node, TExpToken* r);
  void Extract(const TExpToken* node, TExpToken* r);
  bool InSelect(const TExpToken* node, TExpToken* r);
  bool Holds(TExpOperator op, TExpToken* left, TExpToken* right, TExpToken* r) {
    StoreBoolean(r, false);
    EvaluateBinaryOperator(op, left, right, languageId_, sortId_, r);
    return r->GetValue<std::uint16_t>() != 0;
  }

  void* record_;
  void* owner_;
  std::uint16_t languageId_;
  std::uint16_t sortId_;
  TColumnValueCallback callback_;
  static constexpr std::int32_t kSpares = 16;
  static constexpr std::int32_t kTaken = 8;
  TExpToken* spare_[kSpares];
  std::int32_t spareCount_ = 0;
};

TValue::~TValue() {
  if (node_ && owner_) owner_->Give(node_);
}

TValue TEvaluator::Evaluate(const TExpToken* node, bool root, bool truthOnly) {
  TExpToken* fresh;
  // A few pooled nodes at a time, under one lock.
  if (spareCount_ == 0) spareCount_ = TakeSpareExpTokens(spare_, kTaken);
  bool column = node->Kind == etColumn;
  if (spareCount_ > 1 && (spare_[spareCount_ - 1]->ValueCapacity == TExpToken::kValueBlock) == column) {
    // A column takes the spare with the largest buffer, so that a memo read again
    // needs no new one; any other node one of the standard size.
    std::int32_t best = spareCount_ - 1;
    for (std::int32_t i = spareCount_ - 1; i >= 0; --i) {
      std::int32_t capacity = spare_[i]->ValueCapacity;
      if (column ? capacity > spare_[best]->ValueCapacity : capacity == TExpToken::kValueBlock) {
        best = i;
        if (!column) break;
      }
    }
    std::swap(spare_[best], spare_[spareCount_ - 1]);
  }
  if (spareCount_ > 0) {
    fresh = spare_[--spareCount_];
    try {
      if (root || column || node->Kind == etSubSelect)
        fresh->Renew(*node, column);
      else if (TakesArgumentValue(node))
        fresh->RenewHead(*node, 0);
      else if (truthOnly && node->DataType == fldBoolean && fresh->ValueCapacity == TExpToken::kValueBlock &&
               node->ValueCapacity >= kTruthBytes)
        fresh->RenewHead(*node, kTruthBytes);
      else
        fresh->RenewValue(*node);
    } catch (...) {
      PutExpToken(fresh);
      throw;
    }
  } else {
    fresh = GetExpTokenCopy(*node);
  }
  TValue result(this, fresh);
  TExpToken* r = fresh;
  r->Left = r->Right = r->Third = nullptr;
  switch (node->Kind) {
    case etUnary: {
      TValue operand(Evaluate(node->Left));
      EvaluateUnaryOperator(node->Operator, operand.Get(), r);
      break;
    }
    case etBinary:
      Binary(node, r);
      break;
    case etCompare:
      Compare(node, r);
      break;
    case etColumn:
      Column(node, r);
      break;
    case etFunction:
      Function(node, r);
      break;
    case etPredicate:
      Predicate(node, r);
      break;
    default:
      // Constants and parameters are their own copies; a sub-select stands for its
      // result column.
      break;
  }
  r->Kind = node->Kind == etSubSelect ? etColumn : etConstant;
  if (r->DataType == fldBoolean) StoreValue<std::uint16_t>(r, NormalizeBoolean(r->GetValue<std::uint16_t>()));
  return result;
}

void TEvaluator::Column(const TExpToken* node, TExpToken* r) {
  if (!callback_) {
    std::string message = "Internal error: Column '" + node->ColumnName.Str() + "' specified illegally";
    if (message.size() > kErrorTextCapacity) message.resize(kErrorTextCapacity);
    SignalEngineError(kErrSql, "", "", "", message);
  }
  callback_(owner_, record_, r);
}

void TEvaluator::Binary(const TExpToken* node, TExpToken* r) {
  TExpOperator op = node->Operator;
  if (op == opAnd || op == opOr) {
    // The right operand first; when it decides, the left one is never evaluated.
    TValue right(Evaluate(node->Right, false, true));
    std::uint16_t v = right->GetValue<std::uint16_t>();
    if ((op == opAnd && v == 0) || (op == opOr && v != 0)) {
      StoreValue<std::uint16_t>(r, v);
      r->IsNull = right->IsNull;
      return;
    }
    TValue left(Evaluate(node->Left, false, true));
    EvaluateBinaryOperator(op, left.Get(), right.Get(), languageId_, sortId_, r);
    return;
  }
  TValue left(Operand(node->Left));
  TValue right(Operand(node->Right));
  if (op == opAdd && IsTextType(left->DataType) && IsTextType(right->DataType)) {
    // Sizes count a terminator each; a memo value's size may not, so the room is never
    // less than both texts and one zero.
    std::int32_t size = left->Size + right->Size - 1;
    std::int32_t texts = static_cast<std::int32_t>(left->StringValue().size() + right->StringValue().size()) + 1;
    r->SetSize(size > texts ? size : texts);
    r->Scale = 0;
  }
  EvaluateBinaryOperator(op, left.Get(), right.Get(), languageId_, sortId_, r);
}

void TEvaluator::Compare(const TExpToken* node, TExpToken* r) {
  TValue left(Operand(node->Left));
  TValue right(Operand(node->Right));
  if (IsTextType(left->DataType))
    EvaluateStringComparison(node->Operator, node->PartialLength, node->CaseInsensitive, languageId_, sortId_, r,
                             right.Get(), left.Get());
  else
    EvaluateBinaryOperator(node->Operator, left.Get(), right.Get(), languageId_, sortId_, r);
}

void TEvaluator::Function(const TExpToken* node, TExpToken* r) {
  switch (node->Operator) {
    case opSum:
    case opCount:
    case opMin:
    case opMax:
    case opAvg: {
      // Aggregation itself is the SQL engine's work: here the argument's value alone.
      TValue argument(Evaluate(node->Left));
      TakeValue(r, argument.Get());
      break;
    }
    case opUpper:
    case opLower: {
      TValue argument(Evaluate(node->Left));
      TakeValue(r, argument.Get());
      char* text = TerminatedText(r);
      if (node->Operator == opUpper)
        UpperCaseLocale(languageId_, sortId_, text, text);
      else
        LowerCaseLocale(languageId_, sortId_, text, text);
      break;
    }
    case opSubstring:
      Substring(node, r);
      break;
    case opReplace:
      Replace(node, r);
      break;
    case opPos:
    case opOccurs: {
      TValue searched(Evaluate(node->Left));
      const char* find = ConstantText(node->Right);
      const char* text = TerminatedText(searched.Get());
      // An empty search text occurs nowhere.
      std::int32_t n = 0;
      if (*find) n = node->Operator == opPos ? PosText(find, text) : CountText(find, text);
      StoreValue<std::int32_t>(r, n);
      r->IsNull = false;
      break;
    }
    case opTrimLeading:
    case opTrimTrailing:
    case opTrimBoth:
      Trim(node, r);
      break;
    case opCast:
      Cast(node, r);
      break;
    case opExtractYear:
    case opExtractMonth:
    case opExtractDay:
    case opExtractDayOfWeek:
    case opExtractHour:
    case opExtractMinute:
    case opExtractSecond:
      Extract(node, r);
      break;
    case opIf: {
      bool condition;
      {
        TValue value(Evaluate(node->Left));
        condition = value->GetValue<std::uint16_t>() != 0;
      }
      TValue selected(Evaluate(condition ? node->Right : node->Third));
      TakeValue(r, selected.Get());
      break;
    }
    case opAbs: {
      TValue argument(Evaluate(node->Left));
      std::int32_t v = 0;
      switch (argument->DataType) {
        case fldSmallInt:
        case fldInteger: {
          std::int64_t w = WholeValue(argument.Get());
          v = static_cast<std::int32_t>(static_cast<std::uint32_t>(w < 0 ? -w : w));
          break;
        }
        case fldWord:
          v = WholeValue(argument.Get());
          break;
        case fldFloat:
          v = TruncToInt32(std::fabs(argument->GetValue<double>()));
          break;
        case fldBCD: {
          std::int64_t whole = BCDStorageToCurr(argument->GetValue<std::int64_t>()) / 10000;
          v = static_cast<std::int32_t>(static_cast<std::uint32_t>(whole < 0 ? -whole : whole));
          break;
        }
        default:
          break;
      }
      StoreValue<std::int32_t>(r, v);
      r->IsNull = false;
      break;
    }
    case opRound: {
      TValue argument(Evaluate(node->Left));
      double x = argument->DataType == fldBCD ? BCDStorageToFloat(argument->GetValue<std::int64_t>())
                                              : argument->GetValue<double>();
      std::int32_t places = node->Right ? node->Right->GetValue<std::int32_t>() : 0;
      StoreValue<double>(r, RoundToDecimals(static_cast<std::uint8_t>(places), x));
      r->IsNull = false;
      break;
    }
    default:
      break;
  }
}

void TEvaluator::Substring(const TExpToken* node, TExpToken* r) {
  TValue argument(Evaluate(node->Left));
  TakeValue(r, argument.Get());
  std::size_t length = r->StringValue().size();
  std::int32_t from = node->Right->GetValue<std::int32_t>();
  const TExpToken* count = node->Right->Right;
  std::size_t kept = 0;
  if (from >= 1 && static_cast<std::size_t>(from) <= length) {
    std::size_t start = static_cast<std::size_t>(from) - 1;
    kept = length - start;
    if (count) {
      std::int32_t n = count->GetValue<std::int32_t>();
      if (n < 0) n = 0;
      if (static_cast<std::size_t>(n) < kept) kept = static_cast<std::size_t>(n);
    }
    std::memmove(r->Value, r->Value + start, kept);
  }
  FinishText(r, kept, node->Size);
}

void TEvaluator::Replace(const TExpToken* node, TExpToken* r) {
  TValue searched(Evaluate(node->Left));
  const char* find = ConstantText(node->Right);
  const char* replacement = ConstantText(node->Right ? node->Right->Right : nullptr);
  if (!*find) {
    // Nothing to find: the text stays as it is.
    TakeValue(r, searched.Get());
    FinishText(r, r->StringValue().size(), node->Size);
    return;
  }
  const char* text = TerminatedText(searched.Get());
  std::int32_t length = ReplacedLength(find, replacement, text);
  r->SetSize(length + 1);
  ReplaceAllText(find, replacement, text, reinterpret_cast<char*>(r->Value));
  r->Value[length] = 0;
  r->IsNull = length == 0;
}

void TEvaluator::Trim(const TExpToken* node, TExpToken* r) {
  TValue argument(Evaluate(node->Left));
  TakeValue(r, argument.Get());
  char* text = TerminatedText(r);
  char c = ConstantText(node->Right)[0];
  switch (node->Operator) {
    case opTrimLeading:
      TrimCharLeft(text, c);
      break;
    case opTrimTrailing:
      TrimCharRight(text, c);
      break;
    default:
      TrimChar(text, c);
      break;
  }
  FinishText(r, std::strlen(text), node->Size);
}

void TEvaluator::Cast(const TExpToken* node, TExpToken* r) {
  TValue operand(Evaluate(node->Left));
  r->IsNull = false;
  if (operand->DataType == fldBlob) {
    // A BLOB's bytes go over whole, at their own size.
    TakeValue(r, operand.Get());
    r->IsNull = false;
    return;
  }
  std::int32_t source = operand->Size > 0 ? operand->Size : 0;
  if (source > operand->ValueCapacity) source = operand->ValueCapacity;
  std::int32_t target = r->Size > 0 ? r->Size : 0;
  // The buffer holds the operand's bytes and the converted value; a concatenation can
  // be longer than the usual 256 bytes.
  std::int32_t room = kCastBuffer;
  if (source + 1 > room) room = source + 1;
  if (target + 1 > room) room = target + 1;
  std::uint8_t fixed[kCastBuffer];
  std::string large;
  std::uint8_t* buffer = fixed;
  if (room > kCastBuffer) {
    large.assign(static_cast<std::size_t>(room), '\0');
    buffer = reinterpret_cast<std::uint8_t*>(large.data());
  }
  std::memset(buffer, 0, static_cast<std::size_t>(room));
  if (source > 0) std::memcpy(buffer, operand->Value, static_cast<std::size_t>(source));
  try {
    if (operand->DataType == fldString && r->DataType == fldString) {
      // Text to text is a cut to the smaller size; done here, as the conversion routine
      // counts sizes in one byte and a concatenation may be longer.
      std::int32_t keep = std::min(source, target) - 1;
      std::int32_t length = static_cast<std::int32_t>(operand->StringValue().size());
      if (keep > length) keep = length;
      if (keep < 0) keep = 0;
      std::memset(buffer + keep, 0, static_cast<std::size_t>(room - keep));
    } else {
      ConvertFieldValue(operand->DataType, static_cast<std::uint8_t>(std::min(source, 255)), operand->Scale, buffer,
                        r->DataType, static_cast<std::uint8_t>(std::min(target, 255)), r->Scale);
    }
  } catch (const classlib::EConvertError&) {
    // A NULL operand's stored bytes need not read as a value of its type: it converts
    // to the target's zero value instead of stopping a scan.
    if (!operand->IsNull) throw;
    std::memset(buffer, 0, static_cast<std::size_t>(room));
  }
  EnsureValueRoom(r, target);
  if (target > 0) std::memcpy(r->Value, buffer, static_cast<std::size_t>(target));
  if (r->DataType == fldString && target > 0) r->Value[target - 1] = 0;
}

void TEvaluator::Extract(const TExpToken* node, TExpToken* r) {
  TValue argument(Evaluate(node->Left));
  // The parts of the argument: a date has no time of day, a time no date.
  std::int32_t day = 0;
  double msecs = 0;
  bool hasDate = false;
  switch (argument->DataType) {
    case fldDate:
      day = argument->GetValue<std::int32_t>();
      hasDate = true;
      break;
    case fldTime:
      msecs = argument->GetValue<std::int32_t>();
      break;
    case fldTimeStamp: {
      double stamp = argument->GetValue<double>();
      double d = std::floor(stamp / kMsPerDay);
      day = static_cast<std::int32_t>(d);
      msecs = stamp - d * kMsPerDay;
      hasDate = true;
      break;
    }
    default:
      break;
  }
  std::int32_t part = 0;
  std::int64_t ms = static_cast<std::int64_t>(msecs);
  bool validDay = hasDate && day >= 1 && day <= classlib::kMaxDayNumber;
  int year = 0, month = 0, dayOfMonth = 0;
  if (validDay) classlib::DecodeDayNumber(day, year, month, dayOfMonth);
  switch (node->Operator) {
    case opExtractYear:
      part = year;
      break;
    case opExtractMonth:
      part = month;
      break;
    case opExtractDay:
      part = dayOfMonth;
      break;
    case opExtractDayOfWeek:
      // A time value stands on day 0 of the day count, a Sunday.
      part = classlib::DayNumberWeekDay(validDay ? day : 0);
      break;
    case opExtractHour:
      part = static_cast<std::int32_t>(ms / 3600000);
      break;
    case opExtractMinute:
      part = static_cast<std::int32_t>(ms / 60000 % 60);
      break;
    default:
      part = static_cast<std::int32_t>(ms / 1000 % 60);
      break;
  }
  StoreValue<std::int32_t>(r, part);
  r->IsNull = false;
}

void TEvaluator::Predicate(const TExpToken* node, TExpToken* r) {
  bool holds = false;
  switch (node->Operator) {
    case opLike:
    case opNotLike: {
      TValue tested(Evaluate(node->Left));
      if (const char* constant = ReadOnlyText(node->Right)) {
        // A constant pattern is read where it stands.
        holds = !tested->IsNull && !node->Right->IsNull &&
                MatchLike(languageId_, sortId_, TerminatedText(tested.Get()), constant);
      } else {
        TValue pattern(Evaluate(node->Right));
        holds = !tested->IsNull && !pattern->IsNull &&
                MatchLike(languageId_, sortId_, TerminatedText(tested.Get()), TerminatedText(pattern.Get()));
      }
      if (node->Operator == opNotLike) holds = !holds;
      break;
    }
    case opIn:
    case opNotIn: {
      TValue tested(Evaluate(node->Left));
      for (const TExpToken* element = node->Right; element && !holds; element = element->Right) {
        TValue value(Evaluate(element));
        holds = Holds(opEqual, tested.Get(), value.Get(), r);
      }
      if (node->Operator == opNotIn) holds = !holds;
      break;
    }
    case opInSelect:
    case opNotInSelect:
      holds = InSelect(node, r);
      if (node->Operator == opNotInSelect) holds = !holds;
      break;
    case opBetween:
    case opNotBetween: {
      TValue tested(Evaluate(node->Left));
      const TExpToken* low = node->Right;
      {
        TValue value(Evaluate(low));
        holds = Holds(opGreaterEqual, tested.Get(), value.Get(), r);
      }
      if (holds) {
        TValue value(Evaluate(low->Right));
        holds = Holds(opLessEqual, tested.Get(), value.Get(), r);
      }
      if (node->Operator == opNotBetween) holds = !holds;
      break;
    }
    default:
      return;
  }
  StoreBoolean(r, holds);
  r->IsNull = false;
}

// The membership test runs in the SQL engine: the result node stands for a moment as
// the comparison tested value = sub-select column.
bool TEvaluator::InSelect(const TExpToken* node, TExpToken* r) {
  TValue tested(Evaluate(node->Left));
  TValue column(Evaluate(node->Right));
  const TSubSelectService& service = SubSelectService();
  TDataQuery* query = node->Right->SubQuery;
  if (!service.FilterAndCount || !query)
    SignalEngineError(kErrSql, "", "", "", "Internal error: sub-select specified illegally");
  TExpTokenKind kind = r->Kind;
  TExpOperator op = r->Operator;
  r->Kind = etBinary;
  r->Operator = opEqual;
  r->Left = tested.Get();
  r->Right = column.Get();
  struct TRestore {
    TExpToken* r;
    TExpTokenKind kind;
    TExpOperator op;
    ~TRestore() {
      r->Kind = kind;
      r->Operator = op;
      r->Left = r->Right = nullptr;
    }
  } restore{r, kind, op};
  return service.FilterAndCount(query, r) != 0;
}

}  // namespace

TExpToken* EvaluateExpression(const TExpToken* node, void* record, void* owner, std::uint16_t languageId,
                              std::uint16_t sortId, TColumnValueCallback callback) {
  return TEvaluator(record, owner, languageId, sortId, callback).Evaluate(node, true).Release();
}

}  // namespace vellum
