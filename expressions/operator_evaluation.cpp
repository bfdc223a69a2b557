/*
 * Applies unary, binary and string comparison operators to operands that are already evaluated,
 * and writes the outcome into a result node supplied by the caller. The result's DataType must be
 * set beforehand, because StoreWhole picks the stored width from it. Comparisons reduce a pair of
 * values to a sign in CompareValues, which ComparisonHolds turns into a boolean. Arithmetic
 * settles text and NULL operands first, then tries the date and time rules, and leaves the rest to
 * NumberArithmetic. Operators or type pairs without a rule store no value in the result.
 */
#include "expressions/operator_evaluation.h"

#include <cmath>
#include <cstring>

#include "expressions/value_access.h"
#include "support/bcd_storage.h"
#include "support/collation.h"

namespace vellum {
namespace {

constexpr double kMsPerDay = 86400000.0;
constexpr std::int64_t kCurrencyUnit = 10000;  // a currency value counts ten-thousandths

template <class T>
int Sign(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// Keeps the low 32 bits, so 2147483648 becomes -2147483648. The step through unsigned avoids
// signed overflow.
std::int32_t Wrap32(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

// The default branch reads a whole number, so callers check for a number type first.
double FloatOf(const TExpToken* node) {
  switch (node->DataType) {
    case fldFloat:
    case fldTimeStamp:
      return node->GetValue<double>();
    case fldBCD:
      return BCDStorageToFloat(node->GetValue<std::int64_t>());
    default:
      return WholeValue(node);
  }
}

// The currency value of a BCD, or of a whole number times 10000.
std::int64_t CurrencyOf(const TExpToken* node) {
  if (node->DataType == fldBCD) return BCDStorageToCurr(node->GetValue<std::int64_t>());
  // Widened before multiplying, since a 32-bit product would overflow from 214749 upward.
  return static_cast<std::int64_t>(WholeValue(node)) * kCurrencyUnit;
}

// Currency results are whole ten-thousandths, rounded to nearest (ties to even).
std::int64_t RoundCurrencyValue(long double v) { return static_cast<std::int64_t>(std::nearbyint(v)); }

// Rounds down, so a stamp before day zero falls on the earlier day and the remaining time of day
// is not negative: -1 ms is day -1.
double DayOfStamp(double stamp) { return std::floor(stamp / kMsPerDay); }

// CompareStrings, but texts with the same bytes (within length, when given) are equal
// under every collation without asking the locale: a filter of equalities mostly meets
// values that are either the same text or differ in their first bytes.
int CompareTexts(std::uint16_t languageId, std::uint16_t sortId, const char* a, const char* b, std::int32_t length,
                 bool caseInsensitive) {
  // With language 0 the shortcut is skipped and CompareStrings decides directly.
  if (languageId != 0) {
    std::size_t i = 0;
    // A length of 0 or less means the whole text, expressed as the largest possible limit.
    std::size_t limit = length > 0 ? static_cast<std::size_t>(length) : static_cast<std::size_t>(-1);
    while (i < limit && a[i] == b[i] && a[i] != 0) ++i;
    // Equal bytes at the stopping point can only be two terminators. For "ab" and "abc" the loop
    // stops at index 2 with a terminator against 'c', so it never runs past the shorter text, and
    // CompareStrings settles the order.
    if (i == limit || a[i] == b[i]) return 0;
  }
  return CompareStrings(languageId, sortId, a, b, length, caseInsensitive);
}

// Compares two values in the common domain of their pair; false when the pair has
// none (such pairs never pass the checker).
bool CompareValues(TExpToken* left, TExpToken* right, std::uint16_t languageId, std::uint16_t sortId, int& result) {
  // Sets result to -1, 0 or 1 when it returns true and leaves it untouched otherwise. The order of
  // the number branches matters: the last one is reached only by a float with a float or a whole
  // number.
  TEngineFieldType lt = left->DataType, rt = right->DataType;
  if (IsNumberType(lt) && IsNumberType(rt)) {
    if (IsWholeType(lt) && IsWholeType(rt)) {
      result = Sign(WholeValue(left), WholeValue(right));
    } else if (lt == fldBCD && rt == fldFloat) {
      // Scales the float up to ten-thousandths instead of dividing the BCD down, so a BCD of 1.5
      // is compared as 15000 with 1.5 * 10000.
      result = Sign(static_cast<double>(CurrencyOf(left)), right->GetValue<double>() * kCurrencyUnit);
    } else if (lt == fldFloat && rt == fldBCD) {
      result = Sign(left->GetValue<double>() * kCurrencyUnit, static_cast<double>(CurrencyOf(right)));
    } else if (lt == fldBCD || rt == fldBCD) {
      // Two BCDs, or a BCD and a whole number, are compared as 64-bit integers, without any
      // floating-point rounding.
      result = Sign(CurrencyOf(left), CurrencyOf(right));
    } else {
      result = Sign(FloatOf(left), FloatOf(right));
    }
    return true;
  }
  if ((lt == fldDate || lt == fldTimeStamp) && (rt == fldDate || rt == fldTimeStamp)) {
    // Two dates compare as day counts. A mixed pair is brought to milliseconds, where a date
    // stands for its midnight, so a date equals a timestamp only at 00:00.
    if (lt == fldDate && rt == fldDate)
      result = Sign(left->GetValue<std::int32_t>(), right->GetValue<std::int32_t>());
    else
      result = Sign(lt == fldDate ? left->GetValue<std::int32_t>() * kMsPerDay : left->GetValue<double>(),
                    rt == fldDate ? right->GetValue<std::int32_t>() * kMsPerDay : right->GetValue<double>());
    return true;
  }
  if (lt == fldTime && rt == fldTime) {
    result = Sign(left->GetValue<std::int32_t>(), right->GetValue<std::int32_t>());
    return true;
  }
  if (IsTextType(lt) && IsTextType(rt)) {
    // Whole texts, case sensitive. Partial and case-insensitive comparisons go through
    // EvaluateStringComparison.
    result = CompareTexts(languageId, sortId, TerminatedText(left), TerminatedText(right), 0, false);
    return true;
  }
  if (lt == fldBoolean && rt == fldBoolean) {
    // Any nonzero value counts as true, so two true values stored with different bits are still
    // equal.
    result = Sign(left->GetValue<std::uint16_t>() != 0, right->GetValue<std::uint16_t>() != 0);
    return true;
  }
  return false;
}

// Only the sign of c matters. The default branch stands for <=.
bool ComparisonHolds(TExpOperator op, int c) {
  switch (op) {
    case opEqual:
      return c == 0;
    case opNotEqual:
      return c != 0;
    case opGreater:
      return c > 0;
    case opLess:
      return c < 0;
    case opGreaterEqual:
      return c >= 0;
    default:
      return c <= 0;
  }
}

// A whole-number result in the width of the result's type.
void StoreWhole(TExpToken* result, std::int64_t v) {
  // Narrow types keep the low bits: -1 stored as a word is 65535, and 70000 stored as a smallint
  // is 4464. The default branch, which also serves dates and times, wraps at 32 bits.
  switch (result->DataType) {
    case fldWord:
      StoreValue<std::uint16_t>(result, static_cast<std::uint16_t>(v));
      break;
    case fldSmallInt:
      StoreValue<std::int16_t>(result, static_cast<std::int16_t>(static_cast<std::uint16_t>(v)));
      break;
    case fldFloat:
    case fldTimeStamp:
      StoreValue<double>(result, static_cast<double>(v));
      break;
    default:
      StoreValue<std::int32_t>(result, Wrap32(v));
      break;
  }
}

void StoreBCD(TExpToken* result, std::uint8_t scale, std::int64_t currency) {
  StoreValue<std::int64_t>(result, CurrToBCDStorage(scale, currency));
}

void Concatenate(TExpToken* left, TExpToken* right, TExpToken* result) {
  std::string_view a = left->StringValue(), b = right->StringValue();
  std::int32_t length = static_cast<std::int32_t>(a.size() + b.size());
  // Room for the declared Size or for the text with its terminator, whichever is larger. 'ab' +
  // 'cde' with Size 10 takes ten bytes, with Size 4 it takes six.
  EnsureValueRoom(result, (result->Size > length ? result->Size : length + 1));
  // The operands are other nodes, so the texts never overlap the result's buffer.
  if (!a.empty()) std::memcpy(result->Value, a.data(), a.size());
  if (!b.empty()) std::memcpy(result->Value + a.size(), b.data(), b.size());
  std::int32_t end = result->Size > length ? result->Size : length + 1;
  // Clears from the end of the text to the end of the reserved room, which also writes the
  // terminator.
  std::memset(result->Value + length, 0, static_cast<std::size_t>(end - length));
  result->IsNull = false;
}

// Date, time and timestamp arithmetic; false when the pair holds none of them.
bool DateTimeArithmetic(TExpOperator op, TExpToken* left, TExpToken* right, TExpToken* result) {
  // Each branch requires a date, time or timestamp operand, so a pair of plain numbers falls
  // through to false and is left to NumberArithmetic.
  TEngineFieldType lt = left->DataType, rt = right->DataType;
  bool subtract = op == opSubtract;
  if (op != opAdd && !subtract) return false;
  if ((lt == fldDate || lt == fldTime) && IsWholeType(rt)) {
    // The sum is formed in 64 bits, and any wrapping happens only in StoreWhole.
    std::int64_t base = left->GetValue<std::int32_t>(), w = WholeValue(right);
    StoreWhole(result, subtract ? base - w : base + w);
    return true;
  }
  // Addition works with the operands in either order, but a whole number minus a date has no rule.
  if (IsWholeType(lt) && (rt == fldDate || rt == fldTime) && !subtract) {
    StoreWhole(result, static_cast<std::int64_t>(WholeValue(left)) + right->GetValue<std::int32_t>());
    return true;
  }
  if ((lt == fldDate && rt == fldDate) || (lt == fldTime && rt == fldTime)) {
    StoreWhole(result, static_cast<std::int64_t>(left->GetValue<std::int32_t>()) - right->GetValue<std::int32_t>());
    return true;
  }
  // A timestamp with a whole number moves by days and keeps its time of day.
  auto shiftDays = [](double stamp, std::int64_t days) {
    // Day and time of day are split so that only the day part moves. Noon of day 2 is 216000000;
    // shifted by -1 it gives 86400000 + 43200000 = 129600000, noon of day 1.
    double day = DayOfStamp(stamp);
    return (day + static_cast<double>(days)) * kMsPerDay + (stamp - day * kMsPerDay);
  };
  if (lt == fldTimeStamp && IsWholeType(rt)) {
    // Held in 64 bits so that negating the smallest 32-bit value does not overflow.
    std::int64_t w = WholeValue(right);
    StoreValue<double>(result, shiftDays(left->GetValue<double>(), subtract ? -w : w));
    return true;
  }
  if (IsWholeType(lt) && rt == fldTimeStamp && !subtract) {
    StoreValue<double>(result, shiftDays(right->GetValue<double>(), WholeValue(left)));
    return true;
  }
  if (lt == fldTimeStamp && subtract) {
    // What is subtracted decides the unit: a date gives whole days and ignores the time of day, a
    // time is taken from the milliseconds since midnight, and another timestamp gives
    // milliseconds. Noon of day 10 minus date 7 is 3.
    double stamp = left->GetValue<double>(), day = DayOfStamp(stamp);
    switch (rt) {
      case fldDate:
        StoreWhole(result, static_cast<std::int64_t>(day) - right->GetValue<std::int32_t>());
        return true;
      case fldTime:
        StoreWhole(result, static_cast<std::int64_t>(stamp - day * kMsPerDay) - right->GetValue<std::int32_t>());
        return true;
      case fldTimeStamp:
        StoreValue<double>(result, stamp - right->GetValue<double>());
        return true;
      default:
        break;
    }
  }
  return false;
}

void NumberArithmetic(TExpOperator op, TExpToken* left, TExpToken* right, TExpToken* result) {
  TEngineFieldType lt = left->DataType, rt = right->DataType;
  if (!IsNumberType(lt) || !IsNumberType(rt)) return;

  if (IsWholeType(lt) && IsWholeType(rt)) {
    // Both operands fit in 32 bits, so the 64-bit sum, difference and product are exact before
    // they are stored.
    std::int64_t a = WholeValue(left), b = WholeValue(right);
    switch (op) {
      case opAdd:
        StoreWhole(result, a + b);
        break;
      case opSubtract:
        StoreWhole(result, a - b);
        break;
      case opMultiply:
        // The product wraps to 32 bits before the result type is considered, so even a float
        // result of 100000 * 100000 is 1410065408.
        StoreWhole(result, Wrap32(a * b));
        break;
      // Whole-number division yields a fraction, 7 / 2 being 3.5, and is stored as a double
      // whatever the result's declared type. Dividing by zero gives NULL.
      default:
        if (b == 0)
          StoreNull(result);
        else
          StoreValue<double>(result, static_cast<double>(a) / static_cast<double>(b));
        break;
    }
    return;
  }

  // One float operand is enough to move the whole calculation to double, including a BCD on the
  // other side.
  if (lt == fldFloat || rt == fldFloat) {
    double a = FloatOf(left), b = FloatOf(right);
    switch (op) {
      case opAdd:
        StoreValue<double>(result, a + b);
        break;
      case opSubtract:
        StoreValue<double>(result, a - b);
        break;
      case opMultiply:
        StoreValue<double>(result, a * b);
        break;
      default:
        if (b == 0)
          StoreNull(result);
        else
          StoreValue<double>(result, a / b);
        break;
    }
    return;
  }

  // A BCD with a whole number or a BCD: currency values, stored at the BCD operand's
  // scale (the left one when both are BCDs).
  std::uint8_t scale = lt == fldBCD ? left->Scale : right->Scale;
  std::int64_t a = CurrencyOf(left), b = CurrencyOf(right);
  switch (op) {
    case opAdd:
      // Added as unsigned numbers because signed overflow is undefined; an overflowing sum wraps
      // instead.
      StoreBCD(result, scale, static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b)));
      break;
    case opSubtract:
      StoreBCD(result, scale, static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b)));
      break;
    // Two BCDs carry the factor 10000 twice, so one is divided out: 1.5 * 2.5 is 15000 * 25000 /
    // 10000 = 37500, or 3.75. With a whole operand there is nothing to divide: 1.5 * 3 is 45000.
    // Long double keeps the intermediate product from overflowing 64 bits.
    case opMultiply:
      // A whole operand counts as itself, a BCD as its currency value.
      if (lt == fldBCD && rt == fldBCD)
        StoreBCD(result, scale, RoundCurrencyValue(static_cast<long double>(a) * b / kCurrencyUnit));
      else
        StoreBCD(result, scale,
                 RoundCurrencyValue(lt == fldBCD ? static_cast<long double>(a) * WholeValue(right)
                                                 : static_cast<long double>(WholeValue(left)) * b));
      break;
    default:
      // The factors cancel in the quotient and one is put back: 3.0 / 2.0 is 30000 / 20000 * 10000
      // = 15000, or 1.5.
      if (lt == fldBCD && rt == fldBCD) {
        if (b == 0)
          StoreNull(result);
        else
          StoreBCD(result, scale, RoundCurrencyValue(static_cast<long double>(a) / b * kCurrencyUnit));
      } else if (lt == fldBCD) {
        // The divisor is used unscaled, so 4.5 / 3 is 45000 / 3 = 15000.
        std::int32_t w = WholeValue(right);
        if (w == 0)
          StoreNull(result);
        else
          StoreBCD(result, scale, RoundCurrencyValue(static_cast<long double>(a) / w));
      } else {
        // The factor 1e8 is 10000 twice, once to cancel the divisor's scaling and once to scale
        // the result: 3 / 1.5 is 3 / 15000 * 1e8 = 20000, or 2.0.
        if (b == 0)
          StoreNull(result);
        else
          StoreBCD(result, scale, RoundCurrencyValue(static_cast<long double>(WholeValue(left)) / b * 1e8L));
      }
      break;
  }
}

}  // namespace

void EvaluateUnaryOperator(TExpOperator op, TExpToken* operand, TExpToken* result) {
  switch (op) {
    // The null tests read only the flag and must come before the general NULL handling below,
    // which would turn their answer into NULL.
    case opIsNull:
      StoreBoolean(result, operand->IsNull);
      return;
    case opIsNotNull:
      StoreBoolean(result, !operand->IsNull);
      return;
    case opNot:
      // Tests the stored value without looking at the null flag.
      StoreBoolean(result, operand->GetValue<std::uint16_t>() == 0);
      return;
    case opNegate:
    case opPositive:
      break;
    default:
      return;
  }
  if (operand->IsNull) {
    StoreNull(result);
    return;
  }
  result->IsNull = false;
  bool negate = op == opNegate;
  switch (operand->DataType) {
    case fldDate:
    case fldTime:
    case fldInteger:
    case fldSmallInt: {
      // Negated as a 32-bit integer; a smallint result reads its own two bytes of it.
      std::int64_t v = WholeValue(operand);
      // Dates and times are read directly as their 32-bit count.
      if (operand->DataType == fldDate || operand->DataType == fldTime) v = operand->GetValue<std::int32_t>();
      // Negating in 64 bits and wrapping afterwards makes -2147483648 come back as itself instead
      // of overflowing.
      StoreValue<std::int32_t>(result, Wrap32(negate ? -v : v));
      break;
    }
    case fldFloat:
    case fldTimeStamp: {
      double v = operand->GetValue<double>();
      StoreValue<double>(result, negate ? -v : v);
      break;
    }
    case fldBCD: {
      std::int64_t stored = operand->GetValue<std::int64_t>();
      std::int64_t currency = BCDStorageToCurr(stored);
      // Negation keeps the operand's scale; a plus sign stores the value again at its
      // own scale, the last digit of the stored form.
      std::uint8_t scale = negate ? operand->Scale : static_cast<std::uint8_t>((stored < 0 ? -stored : stored) % 10);
      StoreBCD(result, scale, negate ? -currency : currency);
      break;
    }
    case fldWord: {
      std::uint16_t v = operand->GetValue<std::uint16_t>();
      // Negation stays within 16 unsigned bits: 1 becomes 65535 and 0 stays 0.
      StoreValue<std::uint16_t>(result, negate ? static_cast<std::uint16_t>(-v) : v);
      break;
    }
    default:
      break;
  }
}

void EvaluateBinaryOperator(TExpOperator op, TExpToken* left, TExpToken* right, std::uint16_t languageId,
                            std::uint16_t sortId, TExpToken* result) {
  switch (op) {
    case opEqual:
    case opNotEqual: {
      // Two NULLs are equal and a NULL differs from any value, so = and <> give true or false
      // here, not NULL.
      if (left->IsNull || right->IsNull) {
        bool both = left->IsNull && right->IsNull;
        StoreBoolean(result, op == opEqual ? both : !both);
        return;
      }
      int c = 0;
      // When the pair has no common domain the result node is left as it was.
      if (CompareValues(left, right, languageId, sortId, c)) StoreBoolean(result, ComparisonHolds(op, c));
      return;
    }
    case opGreater:
    case opLess:
    case opGreaterEqual:
    case opLessEqual: {
      // Null flags are not consulted: the stored values compare as they stand.
      int c = 0;
      if (CompareValues(left, right, languageId, sortId, c)) StoreBoolean(result, ComparisonHolds(op, c));
      return;
    }
    // Both operands were evaluated before the call, so any skipping of the second one has to
    // happen in the caller.
    case opAnd:
      StoreBoolean(result, left->GetValue<std::uint16_t>() != 0 && right->GetValue<std::uint16_t>() != 0);
      return;
    case opOr:
      StoreBoolean(result, left->GetValue<std::uint16_t>() != 0 || right->GetValue<std::uint16_t>() != 0);
      return;
    case opAdd:
    case opSubtract:
    case opMultiply:
    case opDivide:
      break;
    default:
      return;
  }
  // Has to come before the NULL test below: joining texts gives a non-NULL result even when an
  // operand is NULL.
  if (op == opAdd && IsTextType(left->DataType) && IsTextType(right->DataType)) {
    Concatenate(left, right, result);
    return;
  }
  if (left->IsNull || right->IsNull) {
    StoreNull(result);
    return;
  }
  result->IsNull = false;
  // NumberArithmetic runs only when no date or time rule applied, and it ignores pairs that are
  // not both numbers.
  if (!DateTimeArithmetic(op, left, right, result)) NumberArithmetic(op, left, right, result);
}

// Evaluates = and <> with a byte limit and optional case folding. Note the parameter order: right
// comes before left, both after the result.
void EvaluateStringComparison(TExpOperator op, std::int32_t partialLength, bool caseInsensitive,
                              std::uint16_t languageId, std::uint16_t sortId, TExpToken* result, TExpToken* right,
                              TExpToken* left) {
  if (op != opEqual && op != opNotEqual) return;
  // The same NULL rule as in EvaluateBinaryOperator, so turning a comparison into this form does
  // not change how NULLs match.
  if (left->IsNull || right->IsNull) {
    bool both = left->IsNull && right->IsNull;
    StoreBoolean(result, op == opEqual ? both : !both);
    return;
  }
  if (!IsTextType(left->DataType) || !IsTextType(right->DataType)) return;
  // A partial comparison reads at most partialLength bytes of each text and never past
  // its terminator.
  std::int32_t length = partialLength > 0 ? partialLength : 0;
  const char* a = TerminatedText(left);
  const char* b = TerminatedText(right);
  int c = CompareTexts(languageId, sortId, a, b, length, caseInsensitive);
  StoreBoolean(result, op == opEqual ? c == 0 : c != 0);
}

}  // namespace vellum
