#include "engine/filter.h"

#include <cstring>
#include <utility>

#include "engine/cursor_index_scope.h"
#include "engine/data_table.h"
#include "engine/filter_keys.h"
#include "engine/record.h"
#include "expressions/exp_token_stack.h"
#include "expressions/expression_tree.h"
#include "support/records_bitmap.h"

namespace vellum {
namespace {

// A bitmap from the pool for the length of a scope, covering the records of another.
class TPoolBitmap {
 public:
  explicit TPoolBitmap(const TRecordsBitmap& like) : bitmap_(GetRecordsBitmap()) {
    bitmap_->SetRecordCount(like.RecordCount());
    bitmap_->ClearAll();
  }
  ~TPoolBitmap() { PutRecordsBitmap(bitmap_); }
  TPoolBitmap(const TPoolBitmap&) = delete;
  TPoolBitmap& operator=(const TPoolBitmap&) = delete;
  TRecordsBitmap& operator*() const { return *bitmap_; }
  TRecordsBitmap* operator->() const { return bitmap_; }

 private:
  TRecordsBitmap* bitmap_;
};

// Records the scan reads come through the data file's cache; a read of a run ahead
// takes the records up to the last one the scan will want within it.
class TScanLink : public TCursorLink {
 public:
  TScanLink(TDataCursor& cursor, const TRecordsBitmap* wanted) : cursor_(cursor), wanted_(wanted) {}

  bool CheckChanged() override { return cursor_.CheckChanged(); }
  std::int32_t ReadAheadCount(std::int32_t count, std::int32_t) override {
    if (!wanted_ || count <= 1) return count;
    for (std::int32_t run = count; run > 1; --run)
      if (wanted_->IsSet(Current + run - 1)) return run;
    return 1;
  }

  std::int32_t Current = 0;

 private:
  TDataCursor& cursor_;
  const TRecordsBitmap* wanted_;
};

}  // namespace

TFilter::TFilter(TDataCursor* cursor, TExpToken* tree, bool ownsTree, bool afterOthers, bool complementRanges)
    : cursor_(cursor),
      ownsTree_(ownsTree),
      tree_(tree),
      bitmap_(GetRecordsBitmap()),
      afterOthers_(afterOthers),
      complementRanges_(complementRanges) {
  optimizeLevel_ = cursor->OptimizeLevel(opNone, tree_, false);
}

TFilter::TFilter(TDataCursor* cursor, void* userData, TRecordFilterCallback callback, bool afterOthers,
                 bool complementRanges)
    : cursor_(cursor),
      userData_(userData),
      callback_(callback),
      bitmap_(GetRecordsBitmap()),
      callbackFilter_(true),
      afterOthers_(afterOthers),
      complementRanges_(complementRanges) {}

TFilter::~TFilter() {
  if (ownsTree_) FreeExpressionTree(tree_);
  PutRecordsBitmap(bitmap_);
}

void TFilter::ReplaceTree(TExpToken* tree) {
  // A tree the filter does not own stays its owner's, like the one it replaces.
  if (ownsTree_) FreeExpressionTree(tree_);
  tree_ = tree;
  optimizeLevel_ = cursor_->OptimizeLevel(opNone, tree_, false);
}

void TFilter::Evaluate() {
  bound_.SetUnknown();
  boundIndex_ = cursor_->IndexNumber();
  if (callbackFilter_) {
    optimizeLevel_ = 0;
    ScanRecords(*bitmap_, nullptr, opAnd);
    return;
  }
  if (tree_) EvaluateNode(*bitmap_, tree_, opAnd, bound_);
}

// ---------------------------------------------------------------------------------
// The bitmap algebra

void TFilter::EvaluateNode(TRecordsBitmap& b, TExpToken* node, TExpOperator parent, TKeyBound& bound) {
  if (b.RecordCount() <= 0 || !node) return;
  TDataCursor& c = *cursor_;
  const std::uint8_t level = node->OptimizeLevel;
  // A scan under AND only clears records of b; otherwise it starts from every record.
  auto scan = [&] {
    ScanRecords(b, node, parent);
    if (parent != opAnd) bound.SetUnknown();
  };
  if (node->Kind == etBinary && node->Operator == opOr ? level != 2 : level == 0) {
    scan();
    return;
  }
  // A step on the index of a column; a node whose index has gone since its level was
  // computed is tested record by record. The step's markings replace b, so their keys
  // (inverted: none) are the bound of the result.
  auto onIndex = [&](const TExpToken* column, bool caseInsensitive, bool anyCase, auto&& step) {
    TKeyBound marked;
    marked.SetEmpty();
    bool inverted = false;
    {
      TCursorIndexScope restore(c);
      if (!c.SelectIndexForColumn(column->FieldNo, caseInsensitive, anyCase)) return false;
      marked_ = &marked;
      struct TEnd {
        TKeyBound*& marked;
        ~TEnd() { marked = nullptr; }
      } end{marked_};
      inverted = step();
    }
    if (inverted)
      bound.SetUnknown();
    else
      bound = marked;
    return true;
  };
  switch (node->Kind) {
    case etUnary:
      if (node->Operator == opIsNull || node->Operator == opIsNotNull) {
        if (!onIndex(node->Left, false, true, [&] {
              RangeForComparison(b, node->Operator, 0, nullptr, node->Left);
              return false;
            }))
          scan();
      } else if (node->Operator == opNot) {
        TPoolBitmap inner(b);
        inner->Assign(b);
        EvaluateNode(*inner, node->Left, opNot, bound);
        b.Assign(*inner);
        b.Invert();
        bound.SetUnknown();
      }
      return;
    case etBinary:
      if (node->Operator >= opEqual && node->Operator <= opLessEqual) {
        if (!onIndex(node->Left, false, false, [&] {
              RangeForComparison(b, node->Operator, 0, node->Right, node->Left);
              const bool invert = node->Operator == opNotEqual && !node->Right->IsNull;
              if (invert) b.Invert();
              return invert;
            }))
          scan();
      } else if (node->Operator == opAnd) {
        const std::uint8_t l = node->Left->OptimizeLevel, r = node->Right->OptimizeLevel;
        if ((l == 0 && r >= 1) || (l == 1 && r == 2)) std::swap(node->Left, node->Right);
        if (!EvaluateRangePair(b, node, bound)) EvaluateAnd(b, node, bound, nullptr);
      } else if (node->Operator == opOr) {
        TPoolBitmap left(b);
        left->Assign(b);
        EvaluateNode(*left, node->Left, opOr, bound);
        TPoolBitmap right(b);
        right->SetAll();
        TKeyBound rightBound;
        EvaluateNode(*right, node->Right, opOr, rightBound);
        b.Assign(*right);
        b.OrWith(*left);
        bound.Hull(rightBound, c, c.KeyLength());
      }
      return;
    case etCompare:
      if (!onIndex(node->Left, node->CaseInsensitive, false, [&] {
            RangeForComparison(b, node->Operator, node->PartialLength, node->Right, node->Left);
            const bool invert = node->Operator == opNotEqual && !node->Right->IsNull;
            if (invert) b.Invert();
            return invert;
          }))
        scan();
      return;
    case etPredicate:
      switch (node->Operator) {
        case opIn:
        case opNotIn:
          if (!onIndex(node->Left, false, false, [&] {
                RangeForComparison(b, opEqual, 0, node->Right, node->Left);
                for (const TExpToken* element = node->Right ? node->Right->Right : nullptr; element;
                     element = element->Right) {
                  TPoolBitmap more(b);
                  RangeForComparison(*more, opEqual, 0, element, node->Left);
                  b.OrWith(*more);
                }
                if (node->Operator == opNotIn) b.Invert();
                return node->Operator == opNotIn;
              }))
            scan();
          return;
        case opBetween:
        case opNotBetween:
          if (!onIndex(node->Left, false, false, [&] {
                RangeBetween(b, node->Right, node->Right ? node->Right->Right : nullptr, node->Left);
                if (node->Operator == opNotBetween) b.Invert();
                return node->Operator == opNotBetween;
              }))
            scan();
          return;
        default:
          return;
      }
    default:
      return;
  }
}

namespace {

// A node whose index answer is the records of its key ranges as marked, not inverted.
bool IsPlainRange(const TExpToken* n) {
  if (!n || n->OptimizeLevel != 2) return false;
  switch (n->Kind) {
    case etUnary:
      return n->Operator == opIsNull || n->Operator == opIsNotNull;
    case etBinary:
    case etCompare:
      return n->Operator >= opEqual && n->Operator <= opLessEqual && n->Operator != opNotEqual;
    case etPredicate:
      return n->Operator == opIn || n->Operator == opBetween;
    default:
      return false;
  }
}

}  // namespace

bool TFilter::EvaluateRangePair(TRecordsBitmap& b, TExpToken* node, TKeyBound& bound) {
  if (boundOnly_ || limit_ || !IsPlainRange(node->Left) || !IsPlainRange(node->Right)) return false;
  // The keys of the right side, found without marking.
  TKeyBound rightKeys;
  {
    TPoolBitmap scratch(b);
    boundOnly_ = true;
    struct TEnd {
      bool& flag;
      ~TEnd() { flag = false; }
    } end{boundOnly_};
    EvaluateNode(*scratch, node->Right, opAnd, rightKeys);
  }
  if (rightKeys.State == TKeyBound::TState::Unknown) return false;
  // Both sides keep every record they would mark inside the other's keys, so the AND
  // of the two is the same. (Neither side is inverted or tested record by record.)
  EvaluateAnd(b, node, bound, &rightKeys);
  return true;
}

void TFilter::EvaluateAnd(TRecordsBitmap& b, TExpToken* node, TKeyBound& bound, const TKeyBound* rightKeys) {
  TDataCursor& c = *cursor_;
  struct TLimit {
    const TKeyBound*& limit;
    ~TLimit() { limit = nullptr; }
  } clear{limit_};
  TPoolBitmap left(b);
  left->Assign(b);
  TKeyBound leftBound = bound;
  limit_ = rightKeys;
  EvaluateNode(*left, node->Left, opAnd, leftBound);
  TPoolBitmap right(b);
  right->Assign(*left);
  bound = leftBound;
  limit_ = rightKeys ? &leftBound : nullptr;
  EvaluateNode(*right, node->Right, opAnd, bound);
  b.Assign(*right);
  b.AndWith(*left);
  bound.Intersect(leftBound, c, c.KeyLength());
}

void TFilter::ScanRecords(TRecordsBitmap& b, const TExpToken* node, TExpOperator parent) {
  TDataCursor& c = *cursor_;
  TDataTable& table = *c.Table();
  const bool candidatesOnly = parent == opAnd;
  if (!candidatesOnly) b.SetAll();
  TScanLink link(c, candidatesOnly ? &b : nullptr);
  const std::int32_t count = b.RecordCount();
  auto test = [&](std::int32_t n) {
    link.Current = n;
    TRecord* record = nullptr;
    if (!table.GetRecord(&link, n, true, true, kReadForward, record) || !record) throw TStartOver();
    struct TRelease {
      TDataTable& table;
      TRecord* record;
      ~TRelease() { table.ReleaseRecord(record); }
    } release{table, record};
    // Deleted slots keep their bit; the view leaves them out.
    if (record->Status() == kRecordActive) c.TestRecord(*this, node, record->Image(), n, b);
  };
  if (candidatesOnly) {
    // The set records word by word, the words read before each is tested.
    const std::uint32_t* words = b.Words();
    const std::int32_t wordCount = (count + 31) / 32;
    for (std::int32_t w = 0; w < wordCount; ++w) {
      std::uint32_t bits = words[w];
      while (bits != 0) {
        const std::int32_t bit = __builtin_ctz(bits);
        bits &= bits - 1;
        const std::int32_t n = w * 32 + bit + 1;
        if (n > count) break;
        test(n);
      }
    }
  } else {
    for (std::int32_t n = 1; n <= count; ++n) test(n);
  }
}

// ---------------------------------------------------------------------------------
// Ranges

void TFilter::RangeForComparison(TRecordsBitmap& b, TExpOperator op, std::int32_t partialLength,
                                 const TExpToken* constant, const TExpToken* column) {
  TDataCursor& c = *cursor_;
  std::uint8_t v[kMaxKeySize] = {};
  if (!constant || (constant->IsNull && (op == opEqual || op == opLike || op == opNotEqual || op == opNotLike))) {
    // Equal to NULL: the null keys; unequal to it: the others.
    MarkComparison(b, op == opNotEqual || op == opNotLike || op == opIsNotNull ? opIsNotNull : opIsNull, 0, v,
                   nullptr, column);
    return;
  }
  if (!EncodeFilterConstant(c, column, constant, v)) {
    b.ClearAll();
    return;
  }
  if (op == opGreater || op == opLess) {
    if (RangeNeedsEqualRemoved(c, column)) {
      // Under a locale a key cannot be stepped by one byte: greater is greater-or-equal
      // without the equal keys.
      MarkComparison(b, op == opGreater ? opGreaterEqual : opLessEqual, 0, v, nullptr, column);
      TPoolBitmap equal(b);
      MarkComparison(*equal, opEqual, 0, v, nullptr, column);
      equal->Invert();
      b.AndWith(*equal);
    } else {
      MarkComparison(b, op, partialLength, v, nullptr, column);
    }
  } else {
    MarkComparison(b, op, partialLength, v, nullptr, column);
  }
  // The evaluator compares a NULL's stored zero value like any other value.
  if (op >= opGreater && op <= opLessEqual && ZeroValueSatisfies(c, op, column, constant, nullptr))
    AddNullKeys(b, column);
}

void TFilter::RangeBetween(TRecordsBitmap& b, const TExpToken* lower, const TExpToken* upper,
                           const TExpToken* column) {
  TDataCursor& c = *cursor_;
  std::uint8_t low[kMaxKeySize] = {};
  std::uint8_t high[kMaxKeySize] = {};
  if (!lower || !upper || !EncodeFilterConstant(c, column, lower, low) ||
      !EncodeFilterConstant(c, column, upper, high)) {
    b.ClearAll();
    return;
  }
  MarkComparison(b, opBetween, 0, low, high, column);
  if (ZeroValueSatisfies(c, opBetween, column, lower, upper)) AddNullKeys(b, column);
}

void TFilter::MarkComparison(TRecordsBitmap& b, TExpOperator op, std::int32_t partialLength, const std::uint8_t* v,
                             const std::uint8_t* upper, const TExpToken* column) {
  TDataCursor& c = *cursor_;
  TEngineFieldDesc desc;
  if (!c.GetTableFieldDesc(static_cast<std::uint16_t>(column->FieldNo), desc)) {
    b.ClearAll();
    return;
  }
  std::uint8_t low[kMaxKeySize];
  std::uint8_t high[kMaxKeySize] = {};
  std::memcpy(low, v, kMaxKeySize);
  if (upper) std::memcpy(high, upper, kMaxKeySize);
  if (!c.BuildRangeKeys(op, desc.DataType, desc.StoredSize, partialLength, c.IndexDescending(), low, high)) {
    b.ClearAll();
    return;
  }
  // Keys of another index than the one the cursor walks bound nothing there.
  const bool walked = c.IndexNumber() == boundIndex_;
  if (limit_ && walked && limit_->State != TKeyBound::TState::Unknown) {
    if (limit_->State == TKeyBound::TState::Empty) {
      b.ClearAll();
      return;
    }
    if (c.CompareKeys(limit_->Low, low, c.KeyLength()) > 0) std::memcpy(low, limit_->Low, kMaxKeySize);
    if (c.CompareKeys(limit_->High, high, c.KeyLength()) < 0) std::memcpy(high, limit_->High, kMaxKeySize);
  }
  if (marked_) {
    if (!walked)
      marked_->SetUnknown();
    else
      marked_->HullRange(low, high, c, c.KeyLength());
  }
  if (boundOnly_) return;
  // Without a language keys step by one byte, so a range holding most of the keys is
  // marked through the keys outside it.
  if (complementRanges_ && c.LanguageID() == 0) {
    const std::int32_t inside = c.CountKeysBetween(low, high);
    if (c.GetTableRecordCount() - inside < inside) {
      RangeComplement(b, low, high);
      return;
    }
  }
  MarkKeys(b, low, high);
}

void TFilter::MarkKeys(TRecordsBitmap& b, const std::uint8_t* low, const std::uint8_t* high) {
  cursor_->MarkRange(low, high, b);
}

void TFilter::RangeComplement(TRecordsBitmap& b, const std::uint8_t* low, const std::uint8_t* high) {
  TDataCursor& c = *cursor_;
  const std::int32_t n = c.KeyLength();
  const bool descending = c.IndexDescending();
  // The index's first and last key bytewise; a descending index runs from the top.
  std::uint8_t first[kMaxKeySize], last[kMaxKeySize];
  std::memset(first, descending ? 0xFF : 0x00, kMaxKeySize);
  std::memset(last, descending ? 0x00 : 0xFF, kMaxKeySize);
  std::uint8_t below[kMaxKeySize], above[kMaxKeySize];
  std::memcpy(below, low, kMaxKeySize);
  std::memcpy(above, high, kMaxKeySize);
  const bool anyBelow = descending ? TDataCursor::KeyIncrement(below, n) : TDataCursor::KeyDecrement(below, n);
  const bool anyAbove = descending ? TDataCursor::KeyDecrement(above, n) : TDataCursor::KeyIncrement(above, n);
  b.ClearAll();
  if (anyBelow) MarkKeys(b, first, below);
  if (anyAbove) {
    TPoolBitmap outside(b);
    MarkKeys(*outside, above, last);
    b.OrWith(*outside);
  }
  b.Invert();
}

void TFilter::AddNullKeys(TRecordsBitmap& b, const TExpToken* column) {
  TPoolBitmap nulls(b);
  std::uint8_t v[kMaxKeySize] = {};
  MarkComparison(*nulls, opIsNull, 0, v, nullptr, column);
  b.OrWith(*nulls);
}

}  // namespace vellum
