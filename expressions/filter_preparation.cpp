/*
 * Copies a condition tree into a form that is cheaper to test per record, and separately strips
 * tests against NULL from a tree in place. Prepare copies each node and hands comparisons,
 * functions and predicates to helpers that may change the node's kind, operator or constant. A
 * constant compared with a whole-number operand goes through NeedsWholeFit, FitWhole and
 * StoreWholeAs, which keep the comparison's meaning exact; other constants go through
 * ConvertToReference, which converts plainly. DropNullTests works on its own, marking subtrees for
 * removal and letting the caller free them.
 */
#include "expressions/filter_preparation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "expressions/exp_token_stack.h"
#include "expressions/expression_tree.h"
#include "expressions/value_access.h"
#include "support/bcd_storage.h"

namespace vellum {
namespace {

constexpr double kMsPerDay = 86400000.0;

// A constant, or a sign over one.
bool IsConstantOperand(const TExpToken* node) {
  // Just one sign level counts: -5 qualifies, while -(-5) and 2 + 3 do not and are prepared like
  // any other operand. A null node gives false.
  return node && (node->Kind == etConstant ||
                  (node->Kind == etUnary && (node->Operator == opPositive || node->Operator == opNegate) &&
                   node->Left && node->Left->Kind == etConstant));
}

// Keeps a node's Text in step with its Operator after a rewrite. The default branch stands for <=,
// so callers should pass comparison operators only.
const char* OperatorSymbol(TExpOperator op) {
  switch (op) {
    case opEqual:
      return "=";
    case opNotEqual:
      return "<>";
    case opGreater:
      return ">";
    case opLess:
      return "<";
    case opGreaterEqual:
      return ">=";
    default:
      return "<=";
  }
}

// Bytes a value of the type takes in a value buffer. Zero means there is no fixed width here, and
// ConvertToReference then falls back on the reference's Size.
std::int32_t TypeWidth(TEngineFieldType type) {
  switch (type) {
    case fldBoolean:
    case fldSmallInt:
    case fldWord:
      return 2;
    case fldDate:
    case fldInteger:
    case fldTime:
      return 4;
    case fldFloat:
    case fldBCD:
    case fldTimeStamp:
      return 8;
    default:
      return 0;
  }
}

// Copies bytes instead of casting the pointer, because a void pointer promises no alignment for T
// and a cast could break the aliasing rules.
template <class T>
T Read(const void* p) {
  T v;
  std::memcpy(&v, p, sizeof(T));
  return v;
}

template <class T>
void Write(void* p, T v) {
  std::memcpy(p, &v, sizeof(T));
}

// Drops the fraction toward zero, so -2.7 gives -2. The range test comes before the cast because
// casting an out-of-range double is undefined; huge values, infinities and NaN (whose comparison
// is false) give 0.
std::int64_t TruncToInt64(double v) {
  double t = std::trunc(v);
  return std::fabs(t) < 9.2e18 ? static_cast<std::int64_t>(t) : 0;
}

// Gives the value node the reference's type: its bytes converted, written in the full
// width of the type (a reference's Size may be smaller than its type, as for
// smallint - smallint), then the reference's type, subtype, size and scale.
void ConvertToReference(TExpToken* value, const TExpToken* reference) {
  if (value->IsNull || value->DataType == fldString || value->DataType == reference->DataType) return;
  std::uint8_t in[8] = {}, out[8] = {};
  // The value's buffer may hold fewer than eight bytes, so the copy is bounded and the rest of in
  // stays zero.
  std::memcpy(in, value->Value, static_cast<std::size_t>(std::min<std::int32_t>(8, value->ValueCapacity)));
  // ConvertValueType writes nothing for pairs without a rule, so out starts as the input and such
  // values keep their bytes.
  std::memcpy(out, in, sizeof out);
  // Must run before DataType is overwritten below, since the conversion reads the source type from
  // the node.
  ConvertValueType(value, in, reference, out);
  std::int32_t width = TypeWidth(reference->DataType);
  // An integer reference with Size 2 still needs four bytes here, or the write of the full width
  // would run past the room reserved.
  std::int32_t bytes = std::max(width, reference->Size);
  EnsureValueRoom(value, bytes);
  std::memset(value->Value, 0, static_cast<std::size_t>(bytes));
  // Without a fixed width at most eight bytes are copied, which is all that out holds; the
  // remainder of the buffer keeps the zeros from memset.
  std::memcpy(value->Value, out, static_cast<std::size_t>(width > 0 ? width : std::min<std::int32_t>(bytes, 8)));
  value->DataType = reference->DataType;
  value->SubType = reference->SubType;
  value->SetSize(reference->Size);
  value->Scale = reference->Scale;
}

// How a comparison of a whole-number value with a numeric constant reads once the
// constant is a value of the whole type: a comparison with an in-range value, or an
// outcome that holds for every value of the type.
struct TWholeFit {
  enum TKind { Compare, AlwaysTrue, AlwaysFalse } kind = Compare;
  TExpOperator op = opEqual;
  std::int64_t value = 0;
};

// Works in three steps: take the floor and ceiling of the constant, pick the one that keeps the
// operator exact, then test it against the type's range. Long double lets one variable carry
// doubles, currency quotients and integers until the range is known.
TWholeFit FitWhole(TExpOperator op, const TExpToken* constant, TEngineFieldType type) {
  long double low = 0, high = 0;
  switch (type) {
    case fldSmallInt:
      low = -32768, high = 32767;
      break;
    case fldWord:
      low = 0, high = 65535;
      break;
    default:
      low = std::numeric_limits<std::int32_t>::min(), high = std::numeric_limits<std::int32_t>::max();
      break;
  }
  // The constant's exact floor and ceiling.
  long double floorValue = 0, ceilValue = 0;
  switch (constant->DataType) {
    case fldFloat: {
      double d = constant->GetValue<double>();
      // NaN has no floor and equals nothing, so <> holds for every value and the other comparisons
      // for none.
      if (std::isnan(d)) return {op == opNotEqual ? TWholeFit::AlwaysTrue : TWholeFit::AlwaysFalse};
      floorValue = std::floor(d);
      ceilValue = std::ceil(d);
      break;
    }
    case fldBCD: {
      // The currency value counts ten-thousandths and C++ division truncates toward zero, so the
      // sign of the remainder decides the correction. For -2.5, c is -25000, q is -2 and r is
      // -5000, giving floor -3 and ceiling -2.
      std::int64_t c = BCDStorageToCurr(constant->GetValue<std::int64_t>());
      std::int64_t q = c / 10000, r = c % 10000;
      floorValue = static_cast<long double>(r < 0 ? q - 1 : q);
      ceilValue = static_cast<long double>(r > 0 ? q + 1 : q);
      break;
    }
    default:
      floorValue = ceilValue = WholeValue(constant);
      break;
  }
  long double v = floorValue;
  if (floorValue != ceilValue) {
    // No whole number equals a fraction; the order comparisons move to the next whole
    // number on the side that keeps them exact.
    switch (op) {
      case opEqual:
        return {TWholeFit::AlwaysFalse};
      case opNotEqual:
        return {TWholeFit::AlwaysTrue};
      // With 2.5, x >= 2.5 becomes x >= 3 and x < 2.5 becomes x < 3.
      case opGreaterEqual:
      case opLess:
        v = ceilValue;
        break;
      // With 2.5, x > 2.5 becomes x > 2 and x <= 2.5 becomes x <= 2.
      default:
        v = floorValue;
        break;
    }
  }
  // The test uses the moved value, not the original constant: smallint x >= 32767.5 has moved to
  // 32768 and so is never true, while x > 32767.5 has moved to 32767 and stays an ordinary
  // comparison.
  bool below = v<low, above = v> high;
  if (below || above) {
    switch (op) {
      case opEqual:
        return {TWholeFit::AlwaysFalse};
      case opNotEqual:
        return {TWholeFit::AlwaysTrue};
      // A constant under the range makes "greater" hold for every value, one over it for none. For
      // a smallint, x > -40000 is always true and x > 40000 always false; the default branch
      // mirrors this for < and <=.
      case opGreater:
      case opGreaterEqual:
        return {below ? TWholeFit::AlwaysTrue : TWholeFit::AlwaysFalse};
      default:
        return {above ? TWholeFit::AlwaysTrue : TWholeFit::AlwaysFalse};
    }
  }
  // The value is whole and within the type's range at this point, so the cast loses nothing.
  return {TWholeFit::Compare, op, static_cast<std::int64_t>(v)};
}

// These limits must agree with the ranges in FitWhole; MakeConstantOutcome and Between build their
// fixed outcomes from them.
std::int64_t WholeTypeMinimum(TEngineFieldType type) {
  if (type == fldSmallInt) return -32768;
  if (type == fldWord) return 0;
  return std::numeric_limits<std::int32_t>::min();
}

std::int64_t WholeTypeMaximum(TEngineFieldType type) {
  if (type == fldSmallInt) return 32767;
  if (type == fldWord) return 65535;
  return std::numeric_limits<std::int32_t>::max();
}

// Makes the value node a value of the reference's whole type.
void StoreWholeAs(TExpToken* value, const TExpToken* reference, std::int64_t v) {
  // At least four bytes are reserved and cleared, so the 32-bit write below fits even when the
  // reference's Size is 2. The caller must pass a v within the reference's range, because the
  // casts below would otherwise wrap it.
  std::int32_t bytes = std::max(4, reference->Size);
  EnsureValueRoom(value, bytes);
  std::memset(value->Value, 0, static_cast<std::size_t>(bytes));
  if (reference->DataType == fldSmallInt)
    Write<std::int16_t>(value->Value, static_cast<std::int16_t>(v));
  else if (reference->DataType == fldWord)
    Write<std::uint16_t>(value->Value, static_cast<std::uint16_t>(v));
  else
    Write<std::int32_t>(value->Value, static_cast<std::int32_t>(v));
  value->DataType = reference->DataType;
  value->SubType = reference->SubType;
  value->SetSize(reference->Size);
  value->Scale = reference->Scale;
}

// A constant compared with a whole-number value is converted exactly only when the
// conversion would lose something; the other constants convert as they stand.
bool NeedsWholeFit(const TExpToken* reference, const TExpToken* value) {
  // Plain conversion would turn 2.5 into 2 and, for a smallint, 40000 into -25536, changing which
  // records match. A value already of the reference's type needs nothing, and a NULL has no number
  // to fit.
  return IsWholeType(reference->DataType) && !value->IsNull && IsNumberType(value->DataType) &&
         value->DataType != reference->DataType;
}

// Recursive rewriter that reads the source tree and builds new nodes. Prepare allocates the copy
// and clears its child links; the helpers receive the source node and that copy as c, and must
// fill in the children themselves. Settings stay fixed for the object's life.
class TPreparer {
 public:
  TPreparer(void* owner, TColumnValueCallback callback, std::uint16_t languageId, std::uint16_t sortId,
            bool caseInsensitive, bool noPartialCompare)
      : owner_(owner),
        callback_(callback),
        languageId_(languageId),
        sortId_(sortId),
        caseInsensitive_(caseInsensitive),
        noPartialCompare_(noPartialCompare) {}

  TExpToken* Prepare(const TExpToken* node);

 private:
  TExpToken* Evaluate(const TExpToken* constant) {
    // The null second argument means no record is supplied, so this suits only operands whose
    // value does not depend on one.
    return EvaluateExpression(constant, nullptr, owner_, languageId_, sortId_, callback_);
  }
  void Comparison(const TExpToken* node, TExpToken* c);
  void Function(const TExpToken* node, TExpToken* c);
  void Predicate(const TExpToken* node, TExpToken* c);
  void InList(const TExpToken* node, TExpToken* c);
  void Between(const TExpToken* node, TExpToken* c);
  // Prepares the operand and hangs a prepared copy of its chained argument on its Right.
  TExpToken* PrepareWithNext(const TExpToken* node) {
    if (!node) return nullptr;
    TExpTreeHolder copy(Prepare(node));
    // Prepare hands back a constant or column with an empty Right, so the link to the next
    // argument has to be set again here, in the original order.
    if (node->Right) copy->Right = PrepareWithNext(node->Right);
    return copy.Release();
  }
  // A comparison that holds always or never: value < minimum, value >= minimum.
  void MakeConstantOutcome(TExpToken* c, const TExpToken* reference, TExpTreeHolder& value, bool outcome) {
    // For a smallint, x < -32768 is false and x >= -32768 is true whatever x is. Ordering
    // operators are chosen because EvaluateBinaryOperator compares them without consulting null
    // flags, whereas = and <> branch on NULL. The caller must already have set c->Left.
    StoreWholeAs(value.Get(), reference, WholeTypeMinimum(reference->DataType));
    // InList arrives with a predicate node, so the kind has to change along with the operator.
    c->Kind = etBinary;
    c->Operator = outcome ? opGreaterEqual : opLess;
    c->Text = OperatorSymbol(c->Operator);
    c->DataType = fldBoolean;
    c->Right = value.Release();
  }

  void* owner_;
  TColumnValueCallback callback_;
  std::uint16_t languageId_;
  std::uint16_t sortId_;
  // Forces = and <> against a string constant into etCompare even when the text has no trailing
  // star.
  bool caseInsensitive_;
  bool noPartialCompare_;
};

TExpToken* TPreparer::Prepare(const TExpToken* node) {
  if (!node) return nullptr;
  // Such a node is already in prepared form, so its subtree is duplicated without a second
  // rewrite.
  if (node->Kind == etCompare) return CopyExpressionTree(node);
  TExpTreeHolder copy(GetExpToken());
  TExpToken* c = copy.Get();
  c->Assign(*node);
  // Assign copies the child links too. They are cleared so the copy never shares children with the
  // source tree, which must stay usable by itself.
  c->Left = c->Right = c->Third = nullptr;
  switch (node->Kind) {
    case etUnary:
      c->Left = Prepare(node->Left);
      break;
    case etBinary:
      // Only a constant on the right is brought to the other side's type. In 5 = x both operands
      // are prepared separately and keep their own types.
      if (IsComparison(node->Operator) && IsConstantOperand(node->Right)) {
        Comparison(node, c);
      } else {
        c->Left = Prepare(node->Left);
        c->Right = Prepare(node->Right);
      }
      break;
    case etFunction:
      Function(node, c);
      break;
    case etPredicate:
      Predicate(node, c);
      break;
    default:
      // Columns, constants and sub-selects: the copy alone.
      break;
  }
  return copy.Release();
}

void TPreparer::Comparison(const TExpToken* node, TExpToken* c) {
  const TExpToken* left = node->Left;
  const TExpToken* right = node->Right;
  TExpOperator op = node->Operator;
  if ((op == opEqual || op == opNotEqual) && right->Kind == etConstant && right->DataType == fldString) {
    std::string_view text = right->StringValue();
    // The emptiness test has to come first, since back() on an empty view is undefined.
    bool star = !text.empty() && text.back() == '*';
    if (star || caseInsensitive_) {
      std::int32_t length = static_cast<std::int32_t>(text.size());
      c->Kind = etCompare;
      c->CaseInsensitive = caseInsensitive_;
      // For 'ab*' the length is 3 and two bytes are compared. Zero means the whole text, which
      // covers a text without a star, noPartialCompare_ and a lone '*'.
      c->PartialLength = star && !noPartialCompare_ ? length - 1 : 0;
      c->Left = Prepare(left);
      c->Right = Prepare(right);
      if (c->PartialLength > 0) {
        // The star in the copy becomes the terminator, so 'ab*' is left as 'ab' plus a zero byte
        // with Size 3. The source constant keeps its star.
        c->Right->Value[length - 1] = 0;
        c->Right->SetSize(length);
      }
      return;
    }
  }
  c->Left = Prepare(left);
  // A signed constant such as -5 collapses into one value node here, so the sign is not applied
  // again for each record.
  TExpTreeHolder value(Evaluate(right));
  if (!NeedsWholeFit(left, value.Get())) {
    ConvertToReference(value.Get(), left);
    c->Right = value.Release();
    return;
  }
  TWholeFit fit = FitWhole(op, value.Get(), left->DataType);
  // The constant lies outside what the type can hold, or is a fraction tested for equality, so the
  // result no longer depends on the record.
  if (fit.kind != TWholeFit::Compare) {
    MakeConstantOutcome(c, left, value, fit.kind == TWholeFit::AlwaysTrue);
    return;
  }
  // Operator, Text and value are stored together: an integer compared as >= 2.5 ends up as >= 3.
  // FitWhole returns the operator unchanged and moves only the value.
  StoreWholeAs(value.Get(), left, fit.value);
  c->Operator = fit.op;
  c->Text = OperatorSymbol(fit.op);
  c->Right = value.Release();
}

void TPreparer::Function(const TExpToken* node, TExpToken* c) {
  switch (node->Operator) {
    // The three parts are duplicated as they stand, so comparisons inside an IF keep their
    // original constants and operators.
    case opIf:
      c->Left = CopyExpressionTree(node->Left);
      c->Right = CopyExpressionTree(node->Right);
      c->Third = CopyExpressionTree(node->Third);
      break;
    // An aggregate's argument is likewise copied without any rewriting.
    case opSum:
    case opCount:
    case opMin:
    case opMax:
    case opAvg:
      c->Left = CopyExpressionTree(node->Left);
      break;
    default:
      // The argument, and the arguments chained on Right: SUBSTRING's FROM and FOR,
      // REPLACE's texts, CAST's type arguments, POS's and OCCURS's search text, TRIM's
      // character, ROUND's places.
      c->Left = Prepare(node->Left);
      c->Right = PrepareWithNext(node->Right);
      break;
  }
}

void TPreparer::Predicate(const TExpToken* node, TExpToken* c) {
  switch (node->Operator) {
    case opLike:
    case opNotLike: {
      const TExpToken* pattern = node->Right;
      // The pattern is dereferenced without a check, so a LIKE node must have a right operand.
      // Patterns that are computed or NULL stay with the general LIKE below.
      if (pattern->Kind == etConstant && pattern->DataType == fldString && !pattern->IsNull) {
        std::string_view text = pattern->StringValue();
        // Accepts 'ab%' but not 'a%b%', 'a_%' or a bare '%', because only a fixed prefix followed
        // by anything equals a comparison of the first bytes.
        bool prefix = text.size() > 1 && text.back() == '%' && std::count(text.begin(), text.end(), '%') == 1 &&
                      text.find('_') == std::string_view::npos;
        if (prefix) {
          std::int32_t length = static_cast<std::int32_t>(text.size());
          // 'ab%' becomes an equality over two bytes, and NOT LIKE the matching inequality.
          // CaseInsensitive is left as copied from the LIKE node, and noPartialCompare_ plays no
          // part here.
          c->Kind = etCompare;
          c->Operator = node->Operator == opLike ? opEqual : opNotEqual;
          c->PartialLength = length - 1;
          c->Left = Prepare(node->Left);
          c->Right = Prepare(pattern);
          // Overwrites the percent sign with the terminator, which Size still counts.
          c->Right->Value[length - 1] = 0;
          c->Right->SetSize(length);
          return;
        }
      }
      c->Left = Prepare(node->Left);
      c->Right = Prepare(pattern);
      break;
    }
    case opIn:
    case opNotIn:
      InList(node, c);
      break;
    case opBetween:
    case opNotBetween:
      Between(node, c);
      break;
    // A predicate without a right operand passes through here too, since Prepare returns null for
    // null.
    default:
      c->Left = Prepare(node->Left);
      c->Right = Prepare(node->Right);
      break;
  }
}

void TPreparer::InList(const TExpToken* node, TExpToken* c) {
  const TExpToken* tested = node->Left;
  c->Left = Prepare(tested);
  // Points at the link to fill next, so kept elements are appended in source order and dropped
  // ones leave no gap.
  TExpToken** tail = &c->Right;
  for (const TExpToken* element = node->Right; element; element = element->Right) {
    TExpTreeHolder value(Evaluate(element));
    // For an integer operand, IN (1, 2.5, 3.0) becomes IN (1, 3). An element outside the type's
    // range, such as 40000 for a smallint, is dropped the same way.
    if (NeedsWholeFit(tested, value.Get())) {
      // An element that no whole number equals can never match: it is left out.
      TWholeFit fit = FitWhole(opEqual, value.Get(), tested->DataType);
      if (fit.kind != TWholeFit::Compare) continue;
      StoreWholeAs(value.Get(), tested, fit.value);
    } else {
      ConvertToReference(value.Get(), tested);
    }
    *tail = value.Release();
    tail = &(*tail)->Right;
  }
  if (!c->Right) {
    // Nothing left to match: IN never holds, NOT IN always does.
    TExpTreeHolder value(GetExpToken());
    // For a smallint, x IN (2.5) turns into x < -32768 and x NOT IN (2.5) into x >= -32768.
    value->Kind = etConstant;
    MakeConstantOutcome(c, tested, value, node->Operator == opNotIn);
  }
}

void TPreparer::Between(const TExpToken* node, TExpToken* c) {
  const TExpToken* tested = node->Left;
  c->Left = Prepare(tested);
  const TExpToken* lowBound = node->Right;
  TExpTreeHolder low(Evaluate(lowBound));
  // The upper bound hangs on the lower bound's Right, so both must be present in the source node.
  TExpTreeHolder high(Evaluate(lowBound->Right));
  bool fitLow = NeedsWholeFit(tested, low.Get()), fitHigh = NeedsWholeFit(tested, high.Get());
  if (fitLow || fitHigh) {
    // Bounds move inward to whole numbers and into the type's range; a range that no
    // value of the type can meet becomes maximum..minimum.
    TEngineFieldType type = tested->DataType;
    std::int64_t lo = 0, hi = 0;
    bool empty = false;
    // Fits one bound and reports whether out must be stored afterwards. It returns false for a
    // bound that needs no fitting, which is converted on the spot. The argument always is the
    // limit used when the bound excludes nothing.
    auto bound = [&](TExpTreeHolder& value, TExpOperator op, std::int64_t always, std::int64_t& out) {
      if (!NeedsWholeFit(tested, value.Get())) {
        ConvertToReference(value.Get(), tested);
        return false;
      }
      TWholeFit fit = FitWhole(op, value.Get(), type);
      if (fit.kind == TWholeFit::AlwaysFalse) empty = true;
      // BETWEEN 1.5 AND 3.5 becomes 2..3. For a smallint a lower bound of -40000 becomes -32768.
      // BETWEEN 2.2 AND 2.8 becomes 3..2, which is empty without needing the flag.
      out = fit.kind == TWholeFit::Compare ? fit.value : always;
      return true;
    };
    bool setLow = bound(low, opGreaterEqual, WholeTypeMinimum(type), lo);
    bool setHigh = bound(high, opLessEqual, WholeTypeMaximum(type), hi);
    if (empty) {
      // Both bounds are replaced, even one that needed no fitting, because a single reversed limit
      // might still leave a range that matches. A smallint BETWEEN 40000 AND 50000 ends as
      // 32767..-32768.
      setLow = setHigh = true;
      lo = WholeTypeMaximum(type);
      hi = WholeTypeMinimum(type);
    }
    if (setLow) StoreWholeAs(low.Get(), tested, lo);
    if (setHigh) StoreWholeAs(high.Get(), tested, hi);
  } else {
    ConvertToReference(low.Get(), tested);
    ConvertToReference(high.Get(), tested);
  }
  // Restores the chain the source node had: the lower bound on the predicate's Right, the upper
  // bound on the lower one's Right.
  low->Right = high.Release();
  c->Right = low.Release();
}

bool IsNullConstant(const TExpToken* node) { return node && node->Kind == etConstant && node->IsNull; }

// Gives node the place of its surviving operand.
void TakeOverSurvivor(TExpToken* node, TExpToken* survivor) {
  // Assign overwrites every link, so the parent is saved first. The node keeps its address, and
  // the pointer that leads to it from above stays valid.
  TExpToken* parent = node->Parent;
  node->Assign(*survivor);
  node->Parent = parent;
  // The moved children still name the survivor as their parent and must be pointed at node before
  // the survivor goes back to the pool.
  for (TExpToken* child : {node->Left, node->Right, node->Third})
    if (child) child->Parent = node;
  // The children now belong to node, so the survivor gives up its links before it is returned.
  survivor->Left = survivor->Right = survivor->Third = nullptr;
  PutExpToken(survivor);
}

// True when node must go (the caller frees it). An operand may be dropped from an AND
// only where the AND works as one (not under an odd number of NOTs) and the AND is a
// condition of its own (strict is off): everywhere else a dropped operand takes its
// whole node along, so the remaining filter lets through at least what the original
// did.
bool DropNullTests(TExpToken* node, bool negated, bool strict) {
  if (!node) return false;
  switch (node->Kind) {
    case etUnary: {
      // A NOT flips the sense for everything below it. Other unary operators use their operand as
      // a value, which turns strict on. If the operand goes, this node goes with it.
      bool isNot = node->Operator == opNot;
      return DropNullTests(node->Left, isNot ? !negated : negated, strict || !isNot);
    }
    case etBinary:
    case etCompare: {
      // Checked for etCompare nodes as well. Ordering comparisons with NULL are not matched here
      // and stay in the tree.
      if ((node->Operator == opEqual || node->Operator == opNotEqual) &&
          (IsNullConstant(node->Right) || IsNullConstant(node->Left)))
        return true;
      if (node->Kind == etCompare) return false;
      bool logic = node->Operator == opAnd || node->Operator == opOr;
      // Below anything but AND and OR, such as an outer comparison, a condition is only part of a
      // value and cannot be shortened.
      bool childStrict = strict || !logic;
      // Both sides are visited before deciding, so that an inner AND on either side can shrink
      // even when the other side has nothing to drop.
      bool dropLeft = DropNullTests(node->Left, negated, childStrict);
      bool dropRight = DropNullTests(node->Right, negated, childStrict);
      if (!dropLeft && !dropRight) return false;
      if (dropLeft && dropRight) return true;
      // In a = 1 OR b = NULL, keeping only a = 1 would let fewer records through, so the whole OR
      // goes. The same holds for NOT (a = 1 AND b = NULL), where NOT (a = 1) would be narrower.
      if (strict || node->Operator != opAnd || negated) return true;
      TExpToken*& dropped = dropLeft ? node->Left : node->Right;
      TExpToken* survivor = dropLeft ? node->Right : node->Left;
      // The dropped side has to be freed first, because TakeOverSurvivor overwrites both links of
      // node.
      FreeExpressionTree(dropped);
      TakeOverSurvivor(node, survivor);
      return false;
    }
    case etFunction:
      if (node->Operator != opIf) return false;
      // A NULL test in any part removes the whole IF. With strict on, nothing below is freed or
      // merged, so stopping at the first hit leaves the IF intact for the caller to free.
      return DropNullTests(node->Left, negated, true) || DropNullTests(node->Right, negated, true) ||
             DropNullTests(node->Third, negated, true);
    default:
      return false;
  }
}

}  // namespace

TExpToken* PrepareFilterTree(const TExpToken* tree, void* owner, TColumnValueCallback callback,
                             std::uint16_t languageId, std::uint16_t sortId, bool caseInsensitive,
                             bool noPartialCompare) {
  // The preparer lives only for this call, and the caller owns the returned tree. A null tree
  // gives null.
  return TPreparer(owner, callback, languageId, sortId, caseInsensitive, noPartialCompare).Prepare(tree);
}

TExpToken* EvaluateConstantAsType(const TExpToken* reference, const TExpToken* constant, void* owner,
                                  std::uint16_t languageId, std::uint16_t sortId, TColumnValueCallback callback) {
  // Converts without FitWhole, so for an integer reference 2.9 becomes 2 instead of moving with an
  // operator.
  TExpTreeHolder value(EvaluateExpression(constant, nullptr, owner, languageId, sortId, callback));
  ConvertToReference(value.Get(), reference);
  return value.Release();
}

void ConvertValueType(const TExpToken* valueNode, const void* value, const TExpToken* reference, void* out) {
  TEngineFieldType from = valueNode->DataType;
  // Called only after the source is known to be a number, which is why the default branch can take
  // the bytes as a BCD.
  auto whole = [&]() -> std::int64_t {
    switch (from) {
      case fldSmallInt:
        return Read<std::int16_t>(value);
      case fldWord:
        return Read<std::uint16_t>(value);
      case fldInteger:
        return Read<std::int32_t>(value);
      case fldFloat:
        return TruncToInt64(Read<double>(value));
      default:  // BCD, truncated toward zero
        return BCDStorageToCurr(Read<std::int64_t>(value)) / 10000;
    }
  };
  bool number = IsNumberType(from);
  switch (reference->DataType) {
    case fldDate:
      // Floor, not truncation, keeps moments before day zero on their own day: -1 ms belongs to
      // day -1.
      if (from == fldTimeStamp)
        Write<std::int32_t>(out, static_cast<std::int32_t>(std::floor(Read<double>(value) / kMsPerDay)));
      break;
    case fldSmallInt:
      // Keeps the low 16 bits: 70000 becomes 4464. Callers that need range handling go through
      // FitWhole first.
      if (number) Write<std::int16_t>(out, static_cast<std::int16_t>(static_cast<std::uint16_t>(whole())));
      break;
    case fldWord:
      if (number) Write<std::uint16_t>(out, static_cast<std::uint16_t>(whole()));
      break;
    case fldInteger:
      if (number) Write<std::int32_t>(out, static_cast<std::int32_t>(static_cast<std::uint32_t>(whole())));
      break;
    case fldFloat:
      if (from == fldBCD)
        Write<double>(out, BCDStorageToFloat(Read<std::int64_t>(value)));
      else if (IsWholeType(from))
        Write<double>(out, static_cast<double>(whole()));
      break;
    case fldBCD:
      if (from == fldFloat)
        Write<std::int64_t>(out, FloatToBCDStorage(reference->Scale, Read<double>(value)));
      else if (IsWholeType(from))
        Write<std::int64_t>(out, CurrToBCDStorage(reference->Scale, whole() * 10000));
      break;
    case fldTimeStamp:
      // A date counts days and a timestamp milliseconds, so day 2 becomes 172800000, its midnight.
      if (from == fldDate) Write<double>(out, Read<std::int32_t>(value) * kMsPerDay);
      break;
    default:
      break;
  }
}

bool RemoveNullTests(TExpToken*& node) {
  // Starts outside any NOT and with strict off, so a top-level AND may shrink. a = 1 AND b = NULL
  // leaves a = 1 in the same root node and returns false.
  if (!DropNullTests(node, false, false)) return false;
  FreeExpressionTree(node);
  return true;
}

}  // namespace vellum
