#pragma once
// TFilter: one filter of a cursor, a prepared expression tree or a record callback,
// with the bitmap of the records that pass it. An expression filter answers what the
// cursor's indexes can answer by marking key ranges and tests the rest record by
// record; whichever way a node goes, it selects the same records.
//
// Evaluating a node narrows a bitmap B: the result R is exact on B (a record of B is in
// R exactly when it satisfies the node); a range marking is exact on every record, a
// scan under AND tests only the records of B, and NOT, AND and OR combine their
// operands so that this holds for them too.
#include <cstdint>

#include "engine/data_cursor.h"
#include "engine/key_bound.h"
#include "expressions/exp_token.h"
#include "support/engine_heap.h"

namespace vellum {

class TRecordsBitmap;

class TFilter : public TEngineHeapObject {
 public:
  // An expression filter; the tree is given back to the node pool at the end when
  // owned.
  TFilter(TDataCursor* cursor, TExpToken* tree, bool ownsTree, bool afterOthers, bool complementRanges);
  // A callback filter.
  TFilter(TDataCursor* cursor, void* userData, TRecordFilterCallback callback, bool afterOthers,
          bool complementRanges);
  TFilter(const TFilter&) = delete;
  TFilter& operator=(const TFilter&) = delete;
  ~TFilter();

  // Narrows the bitmap (the caller has filled it with the candidate records) to the
  // records that pass. A page or record fetch that finds the table changed throws
  // TStartOver: the caller builds the bitmaps again from the start.
  void Evaluate();

  // The keys of the cursor's index at the last evaluation between which every record
  // of the bitmap lies, as its range markings on that index leave them; unknown for a
  // filter the index does not answer by ranges.
  const TKeyBound& Bound() const { return bound_; }
  std::uint8_t BoundIndex() const { return boundIndex_; }
  // A record passed outside the bound (the record test and the index disagreed).
  void DropBound() { bound_.SetUnknown(); }

  // Takes a new tree (the old one goes back to the pool when owned).
  void ReplaceTree(TExpToken* tree);

  TDataCursor* Cursor() const { return cursor_; }
  bool OwnsTree() const { return ownsTree_; }
  TExpToken* Tree() const { return tree_; }
  void* UserData() const { return userData_; }
  TRecordFilterCallback Callback() const { return callback_; }
  TRecordsBitmap& Bitmap() const { return *bitmap_; }
  bool Active() const { return active_; }
  void SetActive(bool active) { active_ = active; }
  bool IsCallbackFilter() const { return callbackFilter_; }
  std::uint8_t OptimizeLevel() const { return optimizeLevel_; }
  void SetOptimizeLevel(std::uint8_t level) { optimizeLevel_ = level; }
  bool AfterOthers() const { return afterOthers_; }
  bool ComplementRanges() const { return complementRanges_; }

 private:
  // bound: on entry the bound of b's records, on return that of the result.
  void EvaluateNode(TRecordsBitmap& b, TExpToken* node, TExpOperator parent, TKeyBound& bound);
  // An AND of two ranges of the index the cursor walks: each side marks only the keys
  // the other can hold as well, so a narrow band of two wide ranges marks the band.
  bool EvaluateRangePair(TRecordsBitmap& b, TExpToken* node, TKeyBound& bound);
  // b := left AND right, the right tested on the left's records; with the right side's
  // keys, each side's markings keep to the other's.
  void EvaluateAnd(TRecordsBitmap& b, TExpToken* node, TKeyBound& bound, const TKeyBound* rightKeys);
  // Tests the records: under AND those of b, otherwise every active record (b then
  // starts full). node nullptr: the callback.
  void ScanRecords(TRecordsBitmap& b, const TExpToken* node, TExpOperator parent);
  // b := the records whose key in the current index satisfies op against the constant
  // (nil or NULL: a NULL test), exact on every record, NULL values included as the
  // evaluator compares them.
  void RangeForComparison(TRecordsBitmap& b, TExpOperator op, std::int32_t partialLength, const TExpToken* constant,
                          const TExpToken* column);
  void RangeBetween(TRecordsBitmap& b, const TExpToken* lower, const TExpToken* upper, const TExpToken* column);
  // b := the keys of one comparison against an encoded value (its key prefix in v),
  // through the complement when that is smaller.
  void MarkComparison(TRecordsBitmap& b, TExpOperator op, std::int32_t partialLength, const std::uint8_t* v,
                      const std::uint8_t* upper, const TExpToken* column);
  void MarkKeys(TRecordsBitmap& b, const std::uint8_t* low, const std::uint8_t* high);
  // Marks the records outside [low, high] and inverts.
  void RangeComplement(TRecordsBitmap& b, const std::uint8_t* low, const std::uint8_t* high);
  // b := b OR the null keys of the column.
  void AddNullKeys(TRecordsBitmap& b, const TExpToken* column);

  TDataCursor* cursor_;
  bool ownsTree_ = false;
  TExpToken* tree_ = nullptr;
  void* userData_ = nullptr;
  TRecordFilterCallback callback_ = nullptr;
  TRecordsBitmap* bitmap_ = nullptr;
  bool active_ = false;
  bool callbackFilter_ = false;
  std::uint8_t optimizeLevel_ = 0;
  bool afterOthers_ = false;
  bool complementRanges_ = false;
  TKeyBound bound_;
  std::uint8_t boundIndex_ = 0;
  // While a node marks ranges: the bound its markings widen.
  TKeyBound* marked_ = nullptr;
  // While one side of an AND of two ranges marks: the keys outside which the AND keeps
  // no record, so that the marking may leave them out.
  const TKeyBound* limit_ = nullptr;
  // The markings only widen the bound, marking nothing.
  bool boundOnly_ = false;
};

}  // namespace vellum
