// The filters of a cursor: adding, activating, dropping and replacing them, the parse,
// check and preparation of filter texts, how well indexes answer a tree, the range
// keys of comparisons, and the filters' part in keeping the view current.
#include <algorithm>
#include <cstring>

#include "engine/cursor_index_scope.h"
#include "engine/cursor_read_scope.h"
#include "engine/cursor_start_over.h"
#include "engine/data_directory.h"
#include "engine/data_session.h"
#include "engine/data_table.h"
#include "engine/file_integers.h"
#include "engine/filter.h"
#include "engine/filter_keys.h"
#include "engine/record.h"
#include "expressions/exp_token_stack.h"
#include "expressions/expression_checker.h"
#include "expressions/expression_evaluator.h"
#include "expressions/expression_parser.h"
#include "expressions/expression_tree.h"
#include "expressions/filter_preparation.h"
#include "expressions/value_access.h"
#include "expressions/value_conversions.h"
#include "support/format_settings_lock.h"
#include "support/records_bitmap.h"

namespace vellum {
namespace {

constexpr std::string_view kFilterContext = "filter expression";

// Holds a flag at true for the length of a scope and clears it on an exception too. It sets false
// at the end rather than the earlier value, so two guards on one flag must not be nested;
// BuildFilterBitmap returns early when the flag is already set.
class TFlagGuard {
 public:
  explicit TFlagGuard(bool& flag) : flag_(flag) { flag_ = true; }
  ~TFlagGuard() { flag_ = false; }
  TFlagGuard(const TFlagGuard&) = delete;
  TFlagGuard& operator=(const TFlagGuard&) = delete;

 private:
  bool& flag_;
};

// A missing constant counts as NULL for each operator, a NULL constant only for = and <>.
// CountMatching turns these into IS NULL and IS NOT NULL.
bool IsNullConstant(const TExpToken* constant, TExpOperator op) {
  return !constant || (constant->IsNull && (op == opEqual || op == opNotEqual));
}

}  // namespace

// ---------------------------------------------------------------------------------
// Adding, activating, dropping

TFilter* TDataCursor::AddFilter(void* userData, std::string_view text, TExpToken* tree, bool ownsTree,
                                TRecordFilterCallback callback, bool afterOthers, bool complementRanges,
                                bool caseInsensitive, bool noPartialCompare) {
  // Tested before anything is parsed or taken over, so on this failure a tree passed in still
  // belongs to the caller.
  if (filters_.Count >= kMaxFilters) Fail(kErrTooManyFilters);
  TFilter* filter = nullptr;
  // A text wins over a tree, and a tree over a callback. With none of the three the empty text is
  // parsed as well, which makes ParseFilter raise its error for an empty expression. The case and
  // partial-compare switches act on texts alone.
  if (!text.empty() || (!tree && !callback)) {
    // The holder frees the parsed tree on each way out, while the filter keeps the prepared one.
    // CheckFilter must run before the preparation, because it gives the column nodes their field
    // numbers and types.
    TExpTreeHolder parsed(ParseFilter(text));
    CheckFilter(parsed.Get());
    PutColumnFirst(parsed.Get());
    TExpToken* prepared = PrepareFilterTree(parsed.Get(), this, &TDataCursor::FilterColumnValue, languageId_,
                                            sortId_, caseInsensitive, noPartialCompare);
    // A tree made from the text is nobody else's: the filter always owns it.
    try {
      filter = new TFilter(this, prepared, true, afterOthers, complementRanges);
    } catch (...) {
      FreeExpressionTree(prepared);
      throw;
    }
  } else if (tree) {
    filter = new TFilter(this, tree, ownsTree, afterOthers, complementRanges);
  } else {
    filter = new TFilter(this, userData, callback, afterOthers, complementRanges);
  }
  // Ordinary filters stand before those that come after the others. With the list A, B, L, where L
  // is an after-others filter, a new ordinary one goes in at 2 and a new after-others one at 3.
  // EvaluateFilter and TestFiltersForRecord need this order, as they walk the list from front to
  // back.
  std::int32_t at = filters_.Count;
  if (!afterOthers)
    for (std::int32_t i = 0; i < filters_.Count; ++i)
      if (filters_.At<TFilter>(i)->AfterOthers()) {
        at = i;
        break;
      }
  filters_.Insert(at, filter);
  return filter;
}

TFilter* TDataCursor::FindFilter(const TFilter* filter) const {
  // The handle is only compared and not read through, so a pointer to a filter already deleted
  // causes no access to its memory.
  for (std::int32_t i = 0; i < filters_.Count; ++i)
    if (filters_.At<TFilter>(i) == filter) return filters_.At<TFilter>(i);
  return nullptr;
}

void TDataCursor::ActivateFilter(TFilter* filter) { SetFiltersActive(filter, true); }

void TDataCursor::DeactivateFilter(TFilter* filter) { SetFiltersActive(filter, false); }

void TDataCursor::SetFiltersActive(TFilter* filter, bool active) {
  ReadingTable(*this, [&] {
    // A null handle means all filters; a handle that is not in the list changes none of them and
    // raises below.
    TFilter* found = filter ? FindFilter(filter) : nullptr;
    if (found) found->SetActive(active);
    if (!filter)
      for (std::int32_t i = 0; i < filters_.Count; ++i) filters_.At<TFilter>(i)->SetActive(active);
    // This must precede the building of bitmaps: BuildFilterBitmap does nothing while useView_ is
    // false, as it is before the first filter becomes active in key order.
    RecomputeUseView();
    if (filter && !found) Fail(kErrFilterHandle);
    if (active) {
      if (filter)
        BuildFilterBitmap(found);
      else
        BuildFilterBitmaps();
    } else if (found) {
      // Switching a filter off can let more records through, which later after-others filters have
      // not judged. Switching one on needs no such round: their bitmaps already cover more records
      // than now pass, and the view takes the AND.
      RebuildNarrowedAfter(filters_.IndexOf(found));
    }
    CombineView();
    Resync();
  });
}

void TDataCursor::DropFilter(TFilter* filter) {
  ReadingTable(*this, [&] {
    TFilter* found = filter ? FindFilter(filter) : nullptr;
    std::int32_t position = -1;
    if (found) {
      position = filters_.IndexOf(found);
      // Taken out of the list before it is deleted, so that the walks below, RecomputeUseView's
      // first, do not meet a freed filter.
      filters_.Delete(position);
      delete found;
    }
    if (!filter) DropAllFilters();
    RecomputeUseView();
    if (filter && !found) Fail(kErrFilterHandle);
    // The filters behind the dropped one have moved up by one. After dropping position 1, the
    // former 2 stands at 1, so 0 is passed and the rebuild begins at 1.
    if (position >= 0) RebuildNarrowedAfter(position - 1);
    CombineView();
    Resync();
  });
}

void TDataCursor::ReplaceFilterTree(TExpToken* tree, TFilter* filter) {
  // Without a tree nothing happens, and an unknown handle goes unnoticed.
  if (!tree) return;
  ReadingTable(*this, [&] {
    TFilter* found = filter ? FindFilter(filter) : nullptr;
    RecomputeUseView();
    // A null handle fails here, unlike in SetFiltersActive, where it means all filters. An
    // inactive filter is refused too, before its tree is touched.
    if (!found || !found->Active()) Fail(kErrFilterHandle);
    found->ReplaceTree(tree);
    BuildFilterBitmap(found);
    RebuildNarrowedAfter(filters_.IndexOf(found));
    CombineView();
    Resync();
  });
}

void TDataCursor::RebuildNarrowedAfter(std::int32_t position) {
  // A filter after the others tested only the records that the active filters before
  // it let through when it was built; once one of those lets through other records,
  // it has to judge them too.
  for (std::int32_t i = position + 1; i < filters_.Count; ++i) {
    TFilter* later = filters_.At<TFilter>(i);
    // At level 2 EvaluateFilter does not narrow a filter by those before it, so its bitmap does
    // not depend on them and can stay.
    if (later->Active() && later->AfterOthers() && later->OptimizeLevel() != 2) BuildFilterBitmap(later);
  }
}

void TDataCursor::DropAllFilters() {
  for (std::int32_t i = 0; i < filters_.Count; ++i) delete filters_.At<TFilter>(i);
  filters_.Clear();
}

void TDataCursor::CopyFiltersTo(TDataCursor& clone) const {
  for (std::int32_t i = 0; i < filters_.Count; ++i) {
    const TFilter& f = *filters_.At<TFilter>(i);
    // The clone gets a tree of its own, since each filter may free its tree. A callback filter has
    // no tree and shares the callback and its user data with the source.
    TExpToken* tree = f.Tree() ? CopyExpressionTree(f.Tree()) : nullptr;
    TFilter* copy = nullptr;
    try {
      copy = tree ? clone.AddFilter(nullptr, {}, tree, true, nullptr, f.AfterOthers(), f.ComplementRanges(), false,
                                    false)
                  : clone.AddFilter(f.UserData(), {}, nullptr, false, f.Callback(), f.AfterOthers(),
                                    f.ComplementRanges(), false, false);
    } catch (...) {
      FreeExpressionTree(tree);
      throw;
    }
    // Activating in list order means that an after-others filter in the clone is built when the
    // active filters before it already have their bitmaps.
    if (f.Active()) clone.ActivateFilter(copy);
  }
}

void TDataCursor::RecomputeUseView() {
  bool active = false;
  for (std::int32_t i = 0; i < filters_.Count && !active; ++i) active = filters_.At<TFilter>(i)->Active();
  // Physical order walks by the view even when no filter is active; in key order the view is
  // needed only for active filters.
  useView_ = active || IsPhysicalOrder();
  if (!useView_) {
    // Emptying the bitmaps marks them as out of use: the next BuildFilterBitmap finds a view of 0
    // records and builds everything anew instead of one filter.
    viewBitmap_->SetRecordCount(0);
    rangeBitmap_->SetRecordCount(0);
    activeBitmap_->SetRecordCount(0);
  }
  UpdateViewBound();
}

void TDataCursor::SetBoundedViewWalk(bool value) {
  boundedViewWalk_ = value;
  UpdateViewBound();
}

const TKeyBound* TDataCursor::ViewBound() const {
  // A bound consists of keys of one index and means nothing in another, so it is withheld when the
  // current index is no longer the one it was computed for. Callers must be ready for nullptr,
  // which stands for no limit.
  if (!viewBound_.Known() || viewBoundIndex_ != indexNumber_ || !useView_ || IsPhysicalOrder()) return nullptr;
  return &viewBound_;
}

void TDataCursor::UpdateViewBound() {
  // Cleared first, so that each early return leaves no bound rather than an outdated one.
  viewBound_.SetUnknown();
  viewBoundIndex_ = indexNumber_;
  if (!boundedViewWalk_ || !useView_ || IsPhysicalOrder()) return;
  // The view is the AND of the active filters: it lies inside each one's bound.
  for (std::int32_t i = 0; i < filters_.Count; ++i) {
    const TFilter& filter = *filters_.At<TFilter>(i);
    // A filter whose bound belongs to another index is passed over, which leaves the bound wider
    // but still correct. Two filters that admit keys 10 to 50 and 30 to 90 together admit 30 to
    // 50.
    if (filter.Active() && filter.BoundIndex() == indexNumber_)
      viewBound_.Intersect(filter.Bound(), *this, keyLength_);
  }
}

// ---------------------------------------------------------------------------------
// Filter texts

TExpToken* TDataCursor::ParseFilter(std::string_view text) {
  TDataSession* session = directory_ ? directory_->Session() : nullptr;
  // Stays in force until the parse is done. CheckFilter uses the same language and sort ids, so a
  // text is read and checked under the same settings; without a session both are 0.
  TFormatSettingsScope formats(session ? session->LanguageID : 0, session ? session->SortID : 0);
  // The error details are set before the first token is read, since reading it can already fail.
  parser_->ErrorCode = kErrFilter;
  parser_->ErrorName = tableName_;
  parser_->Context = kFilterContext;
  parser_->SetText(text);
  parser_->NextToken();
  if (parser_->TokenKind == ltEnd) SignalEngineError(kErrFilter, tableName_, "", "", "filter expression is empty");
  // Whatever follows a complete expression is not looked at.
  return parser_->ParseExpression(pfExtendedPredicates);
}

void TDataCursor::CheckFilter(TExpToken* tree) {
  TDataSession* session = directory_ ? directory_->Session() : nullptr;
  TFormatSettingsScope formats(session ? session->LanguageID : 0, session ? session->SortID : 0);
  // The table's name, so that every filter error names the table.
  CheckExpression(kErrFilter, tableName_, kFilterContext, tree, nullptr, this, &TDataCursor::ResolveFilterColumn,
                  true);
  // TestRecord reads the result as a 16-bit boolean, so an expression of another type has to be
  // turned away here.
  if (tree->DataType != fldBoolean)
    SignalEngineError(kErrFilter, tableName_, "", "", "filter expression must be a boolean expression");
}

bool TDataCursor::ResolveFilterColumn(void* owner, TExpToken* node) {
  auto& cursor = *static_cast<TDataCursor*>(owner);
  TEngineFieldDesc desc;
  cursor.FieldNumberByName(node->ColumnName.View(), desc);
  // A number of 0 is the sign that no column has that name; the checker gets false and the node
  // stays unresolved.
  if (desc.Number == 0) return false;
  node->FieldNo = static_cast<std::int16_t>(desc.Number);
  node->TableName = "";
  node->DataType = desc.DataType;
  node->SubType = desc.SubType;
  node->SetSize(desc.StoredSize);
  node->Scale = desc.StoredScale;
  return true;
}

void TDataCursor::PutColumnFirst(TExpToken* node) {
  if (!node) return;
  if (node->Kind == etUnary) {
    PutColumnFirst(node->Left);
    return;
  }
  // OptimizeLevel looks for the column on the left only. 5 < Price therefore becomes Price > 5:
  // the operator is mirrored, not negated. When both sides refer to columns, or neither does, the
  // node stays as it is.
  if (node->Kind == etBinary && IsComparison(node->Operator) && !ReferencesColumn(node->Left) &&
      ReferencesColumn(node->Right)) {
    std::swap(node->Left, node->Right);
    node->Operator = MirroredComparison(node->Operator);
  }
}

void TDataCursor::FilterColumnValue(void* owner, void* record, TExpToken* node) {
  auto& cursor = *static_cast<TDataCursor*>(owner);
  auto* image = static_cast<std::uint8_t*>(record);
  const auto field = static_cast<std::uint16_t>(node->FieldNo);
  bool isNull = false;
  if (node->DataType == fldBlob) {
    cursor.GetTableField(field, image, isNull, nullptr);
    // A null BLOB becomes an empty text of one byte, its terminator, and no buffer is opened for
    // it.
    if (isNull) {
      node->SetSize(1);
      node->Value[0] = 0;
      node->IsNull = true;
      return;
    }
    auto check = [&](TEngineErrorCode code) {
      if (code != kErrNone) SignalEngineError(code, cursor.TableName(), "", "", "");
    };
    // Record tests read the values of records one after the other, which were mostly
    // written one after the other: a missing first block brings a run of the blocks
    // behind it into the cache with one read.
    std::uint8_t reference[kFieldValueSize] = {};
    cursor.GetTableField(field, image, isNull, reference);
    const std::int32_t first = file_integers::GetI32(reference);
    // Only a positive reference is a block offset; a negative one means the value is in an open
    // buffer, so there is nothing to bring in. The block is released at once, as only its presence
    // in the cache is wanted.
    if (first > 0) {
      TDataTable& table = *cursor.Table();
      TBlock* block = nullptr;
      if (table.GetBlock(&cursor, first, true, table.BlobFile().ReadAheadLimit(), block) && block)
        table.ReleaseBlock(block);
    }
    // The field, the tag 1 and the table flag must match those in TFree. The guard is declared
    // after the check, so a failed open is not followed by a free.
    check(cursor.OpenBlob(field, image, kBlobRead, true, 1));
    struct TFree {
      TDataCursor& cursor;
      std::uint16_t field;
      std::uint8_t* image;
      // Its code is not checked: the value was read, or its failure is the one reported.
      ~TFree() { static_cast<void>(cursor.FreeBlob(field, image, 1, true)); }
    } free{cursor, field, image};
    std::int32_t size = 0;
    check(cursor.GetBlobSize(field, image, true, size));
    // One byte more than the value, for the terminator: a BLOB of 5 bytes gives a size of 6 and a
    // zero in Value[5]. The size is set before the read so that the bytes have somewhere to go.
    node->SetSize(size + 1);
    std::int32_t read = 0;
    if (size > 0) check(cursor.ReadBlob(field, image, true, 0, node->Value, size, read));
    node->Value[size] = 0;
    node->IsNull = false;
    return;
  }
  // GetTableField copies the field's stored bytes without knowing the node's capacity, so the room
  // has to be made first.
  EnsureValueRoom(node, std::max<std::int32_t>(node->Size, kFieldValueSize));
  cursor.GetTableField(field, image, isNull, node->Value);
  // A NULL holds its type's zero value, whatever bytes its slot keeps, as in its key.
  if (isNull) std::memset(node->Value, 0, static_cast<std::size_t>(node->ValueCapacity));
  node->IsNull = isNull;
}

// ---------------------------------------------------------------------------------
// How well indexes answer a tree

TDataCursor::TIndexSnapshot TDataCursor::SaveIndex() const {
  return {indexNumber_, indexName_, keyLength_, keyFieldCount_, compression_, descending_,
          unique_,      caseInsensitive_, useView_, keyLayout_};
}

void TDataCursor::RestoreIndex(const TIndexSnapshot& s) {
  // The values go back directly, without SetIndex. A member added to the snapshot must be added
  // here and in SaveIndex, in the order of the struct, or a borrowed index would leave a trace.
  indexNumber_ = s.Number;
  indexName_ = s.Name;
  keyLength_ = s.KeyLength;
  keyFieldCount_ = s.FieldCount;
  compression_ = s.Compression;
  descending_ = s.Descending;
  unique_ = s.Unique;
  caseInsensitive_ = s.CaseInsensitive;
  useView_ = s.UseView;
  keyLayout_ = s.Layout;
}

bool TDataCursor::SelectIndexForColumn(std::int16_t fieldNumber, bool caseInsensitive, bool anyCase) {
  // On success the cursor is left on the index found, which is how callers learn it; they have to
  // put the former index back themselves, as OptimizeLevel does through its scope.
  if (!table_ || fieldNumber <= 0) return false;
  TEngineFieldDesc field;
  if (!GetTableFieldDesc(static_cast<std::uint16_t>(fieldNumber), field)) return false;
  const bool isString = field.DataType == kFieldTypeString;
  const std::int32_t last = table_->SecondaryCount();
  for (std::int32_t n = table_->NoPrimaryIndex() ? 1 : 0; n <= last; ++n) {
    TEngineIndexDesc desc;
    table_->GetIndexDesc(n, desc);
    // Only the first field of an index counts: one on City and Name serves a test of City but not
    // one of Name.
    if (desc.FieldCount == 0 || desc.FieldNumbers[0] != static_cast<std::uint16_t>(fieldNumber)) continue;
    // A first field descending on its own is stored (or compared) reversed while the
    // ranges are built ascending: such an index does not serve filters.
    if (desc.Descending == 0 && desc.FieldDescending[0] != 0) continue;
    // Case matters for strings alone. A test for null passes anyCase, since the null byte is the
    // same whichever way the text is folded.
    if (anyCase || (desc.CaseInsensitive != 0) == caseInsensitive || !isString) {
      SetIndex(static_cast<std::uint8_t>(n));
      return true;
    }
  }
  return false;
}

std::uint8_t TDataCursor::OptimizeLevel(TExpOperator parent, TExpToken* node, bool testWanted) {
  // Level 2 means the indexes answer the node wholly, 1 in part, 0 that records must be tested.
  // The level is also stored in the node.
  if (!node || (queryResult_ && !querySource_)) return 0;
  TCursorIndexScope restore(*this);

  // A node the index answers wholly, unless the test finds it selects nine tenths of
  // the records or more below the top.
  auto served = [&](TExpOperator op, const TExpToken* column, std::int32_t partial, const TExpToken* constant,
                    bool selected) -> std::uint8_t {
    // The caller's argument has already run SelectIndexForColumn, so CountMatching below counts in
    // the index chosen for this node.
    if (!selected) return 0;
    // With 1000 records, a node below the top that matches 950 drops to level 0, while one that
    // matches 500 stays at 2.
    if (testWanted && parent != opNone) {
      const auto limit = static_cast<std::int64_t>(0.9L * static_cast<long double>(GetTableRecordCount()));
      if (CountMatching(op, column, partial, constant) > limit) return 0;
    }
    return 2;
  };
  auto column = [](const TExpToken* n) { return n && n->Kind == etColumn ? n : nullptr; };

  std::uint8_t level = 0;
  switch (node->Kind) {
    case etUnary:
      if (node->Operator == opIsNull || node->Operator == opIsNotNull) {
        const TExpToken* c = column(node->Left);
        level = served(node->Operator, c, 0, nullptr,
                       c && IndexAnswersExactly(*this, node->Operator, c, nullptr, 0, false) &&
                           SelectIndexForColumn(c->FieldNo, false, true));
      } else if (node->Operator == opNot) {
        level = OptimizeLevel(opNot, node->Left, testWanted);
      }
      // A negated or signed operand is tested whole.
      break;
    case etBinary:
      if (IsComparison(node->Operator)) {
        // UPPER(column) is left to the test: an index without case folds the constant
        // too, which the test does not.
        const TExpToken* c = column(node->Left);
        // The && chain keeps its order: a missing column stops it first, and the index is changed
        // only once the constant is known to be answered exactly.
        level = served(node->Operator, c, 0, node->Right,
                       c && IndexAnswersExactly(*this, node->Operator, c, node->Right, 0, false) &&
                           SelectIndexForColumn(c->FieldNo, false, false));
      } else if (node->Operator == opAnd) {
        const std::uint8_t l = OptimizeLevel(opAnd, node->Left, testWanted);
        const std::uint8_t r = OptimizeLevel(opAnd, node->Right, testWanted);
        if (l == 2 && r == 2) {
          level = 2;
        } else if (l == 0 && r == 0) {
          level = 0;
        } else {
          level = 1;
          // The better-answered side goes first; the other is tested on its records.
          if ((l == 0 && r >= 1) || (l == 1 && r == 2)) std::swap(node->Left, node->Right);
        }
      } else if (node->Operator == opOr) {
        const std::uint8_t l = OptimizeLevel(opOr, node->Left, testWanted);
        const std::uint8_t r = OptimizeLevel(opOr, node->Right, testWanted);
        // One side tested by records makes the whole OR a matter for the test: a record that the
        // indexed side misses may still satisfy the other, so no record can be left out
        // beforehand.
        level = l == 2 && r == 2 ? 2 : 0;
      }
      break;
    case etCompare: {
      const TExpToken* c = column(node->Left);
      level = served(node->Operator, c, node->PartialLength, node->Right,
                     c && IndexAnswersExactly(*this, node->Operator, c, node->Right, node->PartialLength,
                                              node->CaseInsensitive) &&
                         SelectIndexForColumn(c->FieldNo, node->CaseInsensitive, false));
      break;
    }
    case etPredicate: {
      const TExpToken* c = column(node->Left);
      bool exact = c != nullptr && node->Right != nullptr;
      if (node->Operator == opIn || node->Operator == opNotIn) {
        // The list's elements are chained through Right, and a single one that the index cannot
        // answer exactly sends the whole list to the test.
        for (const TExpToken* e = node->Right; e && exact; e = e->Right)
          exact = IndexAnswersExactly(*this, opEqual, c, e, 0, false);
      } else if (node->Operator == opBetween || node->Operator == opNotBetween) {
        // The lower limit is the right child and the upper one hangs on its Right; each is judged
        // as the comparison it stands for.
        exact = exact && IndexAnswersExactly(*this, opGreaterEqual, c, node->Right, 0, false) &&
                IndexAnswersExactly(*this, opLessEqual, c, node->Right->Right, 0, false);
      } else {
        exact = false;
      }
      level = served(node->Operator, c, 0, node->Right, exact && SelectIndexForColumn(c->FieldNo, false, false));
      break;
    }
    default:
      break;
  }
  node->OptimizeLevel = level;
  return level;
}

std::int32_t TDataCursor::CountMatching(TExpOperator op, const TExpToken* column, std::int32_t partialLength,
                                        const TExpToken* constant) {
  // Stays 0 when the column is unknown or a constant cannot be encoded. Everything is counted in
  // the current index, which must be one on this column.
  std::int32_t result = 0;
  RunStartingOver([&] {
    TEngineFieldDesc desc;
    if (!column || !GetTableFieldDesc(static_cast<std::uint16_t>(column->FieldNo), desc)) return;
    auto count = [&](TExpOperator test, const std::uint8_t* v, const std::uint8_t* upper) -> std::int32_t {
      // BuildRangeKeys rewrites both ends, so it gets copies; the strict comparisons below count
      // twice from the same v.
      std::uint8_t low[kMaxKeySize], high[kMaxKeySize] = {};
      std::memcpy(low, v, kMaxKeySize);
      if (upper) std::memcpy(high, upper, kMaxKeySize);
      if (!BuildRangeKeys(test, desc.DataType, desc.StoredSize, partialLength, IndexDescending(), low, high))
        return 0;
      return CountKeysBetween(low, high);
    };
    std::uint8_t zero[kMaxKeySize] = {};
    const std::int32_t all = GetTableRecordCount();
    auto nulls = [&] { return count(opIsNull, zero, nullptr); };
    // What the node selects in the end, inversions included.
    switch (op) {
      case opIsNull:
      case opIsNotNull:
        result = count(op, zero, nullptr);
        return;
      case opIn:
      case opNotIn: {
        std::int32_t n = 0;
        // Elements are counted singly, so a repeated one counts twice: 40 matches for 3 make 80
        // for IN (3, 3). The result is therefore held at the number of records, and for NOT IN at
        // 0.
        for (const TExpToken* e = constant; e; e = e->Right) n += CountMatching(opEqual, column, 0, e);
        result = op == opIn ? std::min(n, all) : std::max(all - n, 0);
        return;
      }
      case opBetween:
      case opNotBetween: {
        std::uint8_t lowKey[kMaxKeySize] = {}, highKey[kMaxKeySize] = {};
        const TExpToken* upper = constant ? constant->Right : nullptr;
        if (!constant || !upper || !EncodeFilterConstant(*this, column, constant, lowKey) ||
            !EncodeFilterConstant(*this, column, upper, highKey))
          return;
        std::int32_t n = count(opBetween, lowKey, highKey);
        // A null key has a null byte of 0 and lies outside the range, yet the record test sees a
        // null as zero. For BETWEEN -5 AND 5 the nulls pass that test and have to be added.
        if (ZeroValueSatisfies(*this, opBetween, column, constant, upper)) n += nulls();
        result = op == opBetween ? n : std::max(all - n, 0);
        return;
      }
      default:
        break;
    }
    if (IsNullConstant(constant, op)) {
      result = count(op == opNotEqual ? opIsNotNull : opIsNull, zero, nullptr);
      return;
    }
    std::uint8_t v[kMaxKeySize] = {};
    if (!EncodeFilterConstant(*this, column, constant, v)) return;
    std::int32_t n;
    // Where stepping the constant's key is not good enough, the equal keys are subtracted instead:
    // 12 keys at or above the constant with 3 equal to it leave 9 above.
    if ((op == opGreater || op == opLess) && RangeNeedsEqualRemoved(*this, column))
      n = count(op == opGreater ? opGreaterEqual : opLessEqual, v, nullptr) - count(opEqual, v, nullptr);
    else
      n = count(op == opNotEqual ? opEqual : op, v, nullptr);
    if (op >= opGreater && op <= opLessEqual && ZeroValueSatisfies(*this, op, column, constant, nullptr))
      n += nulls();
    // <> is counted through its opposite: 30 equal among 100 records give 70.
    result = op == opNotEqual ? std::max(all - n, 0) : n;
  });
  return result;
}

// ---------------------------------------------------------------------------------
// Range keys

bool TDataCursor::KeyIncrement(std::uint8_t* key, std::int32_t n) {
  std::int32_t i = n - 1;
  while (i >= 0 && key[i] == 0xFF) --i;
  // The bytes are stepped as one number with the highest byte first: 12 FF becomes 13 00. If all
  // are FF there is no next key, and the bytes are left unchanged.
  if (i < 0) return false;
  ++key[i];
  for (std::int32_t j = i + 1; j < n; ++j) key[j] = 0x00;
  return true;
}

bool TDataCursor::KeyDecrement(std::uint8_t* key, std::int32_t n) {
  std::int32_t i = n - 1;
  while (i >= 0 && key[i] == 0x00) --i;
  // The reverse step: 13 00 becomes 12 FF. When all bytes are 00 there is nothing below, and the
  // key stays as it was.
  if (i < 0) return false;
  --key[i];
  for (std::int32_t j = i + 1; j < n; ++j) key[j] = 0xFF;
  return true;
}

bool TDataCursor::BuildRangeKeys(TExpOperator op, std::uint8_t dataType, std::uint8_t storedSize,
                                 std::int32_t partialLength, bool descending, std::uint8_t* v, std::uint8_t* h) {
  // v brings the constant's key and leaves as the start of the range; h leaves as its end and
  // brings something only for BETWEEN. Both must have kMaxKeySize bytes. False means that the
  // range is empty.
  const std::int32_t s = storedSize;
  if (op != opBetween && op != opNotBetween) {
    // The not-null byte and the value; a string's last byte is its terminator. Only the
    // value steps: a value already at its end has nothing beyond it.
    const std::int32_t d = dataType == kFieldTypeString ? s : s + 1;
    if (op == opGreater && !KeyIncrement(v + 1, d - 1)) return false;
    if (op == opLess && !KeyDecrement(v + 1, d - 1)) return false;
    // For < and <= the constant is the upper end, so it moves to h and v starts at the minimum;
    // for the others the upper end is the maximum.
    if (op == opLess || op == opLessEqual) {
      std::memcpy(h, v, kMaxKeySize);
      MinKey(v);
    } else {
      MaxKey(h);
    }
  }
  // Setting the null byte at both ends keeps nulls out of the range, including one that starts at
  // the minimum key. IS NULL relies on the caller having passed a null byte of 0.
  if (op != opIsNull) {
    v[0] = 1;
    h[0] = 1;
  }
  // Counts the leading bytes that decide, the null byte included: 1 for null tests, 4 for a
  // partial length of 3, 5 for a whole 4-byte value. What follows is filled so that the index's
  // further fields do not limit the range.
  const std::int32_t significant =
      op == opIsNull || op == opIsNotNull ? 1 : (partialLength > 0 ? partialLength + 1 : s + 1);
  // These operators, taken by their order in the enumeration, look for one value, so both ends
  // start as the same key and only the filling makes a range of them.
  if (op >= opIsNull && op <= opNotEqual) {
    std::memcpy(h, v, kMaxKeySize);
  } else if (descending) {
    // In a descending index the larger values come first, so the ends change places: the range for
    // x > 5 starts at the maximum and ends at the constant's side. The filling below is reversed
    // to match.
    std::uint8_t swap[kMaxKeySize];
    std::memcpy(swap, v, kMaxKeySize);
    std::memcpy(v, h, kMaxKeySize);
    std::memcpy(h, swap, kMaxKeySize);
  }
  if (!descending) {
    FillKeyLow(v, significant);
    FillKeyHigh(h, significant);
  } else {
    FillKeyHigh(v, significant);
    FillKeyLow(h, significant);
  }
  return true;
}

std::int32_t TDataCursor::CountKeysBetween(const std::uint8_t* low, const std::uint8_t* high) {
  // Limits the wrong way round, as in BETWEEN 9 AND 3, hold no keys. Otherwise 30 keys up to and
  // including high and 12 below low make 18.
  if (CompareKeys(low, high, keyLength_) > 0) return 0;
  return std::max(0, CountKeysBelow(high, true) - CountKeysBelow(low, false));
}

// ---------------------------------------------------------------------------------
// Record tests and the view

bool TDataCursor::TestRecord(TFilter& filter, const TExpToken* node, std::uint8_t* image, std::int32_t recordNumber,
                             TRecordsBitmap& bitmap) {
  bool passes;
  if (!node && filter.IsCallbackFilter()) {
    passes = filter.Callback()(filter.UserData(), image, recordNumber);
  } else {
    // With a node only that part of the tree is judged, without one the whole filter. The result
    // is read before PutExpToken gives the token back.
    TExpToken* result = EvaluateExpression(node ? node : filter.Tree(), image, this, languageId_, sortId_,
                                           &TDataCursor::FilterColumnValue);
    // The null flag of the result is not consulted.
    passes = NormalizeBoolean(result->GetValue<std::uint16_t>()) != 0;
    PutExpToken(result);
  }
  // A record that passes is not marked, only a failing one is cleared. The caller must have set
  // its bit before, as EvaluateFilter and TestFiltersForRecord do.
  if (!passes) bitmap.Exclude(recordNumber);
  return passes;
}

void TDataCursor::EvaluateFilter(TFilter& filter) {
  TRecordsBitmap& bitmap = filter.Bitmap();
  // The bitmap starts with all candidates, the active records inside any range, and evaluation
  // works from there.
  bitmap.Assign(*activeBitmap_);
  if (rangeActive_) bitmap.AndWith(*rangeBitmap_);
  // Levels follow the indexes as they are now.
  if (!filter.IsCallbackFilter()) filter.SetOptimizeLevel(OptimizeLevel(opNone, filter.Tree(), false));
  if (filter.AfterOthers() && filter.OptimizeLevel() != 2)
    for (std::int32_t i = 0; i < filters_.Count; ++i) {
      TFilter* before = filters_.At<TFilter>(i);
      // Only the filters in front have a say; their bitmaps must be finished by now, which the
      // list order in EvaluateFilters ensures.
      if (before == &filter) break;
      if (before->Active()) bitmap.AndWith(before->Bitmap());
    }
  filter.Evaluate();
  UpdateViewBound();
}

void TDataCursor::EvaluateFilters() {
  for (std::int32_t i = 0; i < filters_.Count; ++i) {
    TFilter& filter = *filters_.At<TFilter>(i);
    if (filter.Active()) EvaluateFilter(filter);
  }
}

void TDataCursor::BuildFilterBitmap(TFilter* filter) {
  // The first flag stops a build from starting another one through its own reads; an inactive
  // filter needs no bitmap until it is activated.
  if (buildingFilterBitmaps_ || computingRangeBounds_ || !useView_ || !filter || !filter->Active()) return;
  // A view without records means that no bitmaps are in use yet, so one filter's alone would have
  // nothing to be combined with.
  if (viewBitmap_->RecordCount() <= 0) {
    BuildFilterBitmaps();
    return;
  }
  TFlagGuard guard(buildingFilterBitmaps_);
  RunStartingOver([&] {
    if (RenewRangeAndActiveBitmaps()) EvaluateFilter(*filter);
  });
}

void TDataCursor::AndFilterBitmaps(TRecordsBitmap& view) const {
  for (std::int32_t i = 0; i < filters_.Count; ++i) {
    const TFilter& filter = *filters_.At<TFilter>(i);
    if (filter.Active()) view.AndWith(filter.Bitmap());
  }
}

bool TDataCursor::PassesFilters(std::int32_t recordNumber) const {
  for (std::int32_t i = 0; i < filters_.Count; ++i) {
    const TFilter& filter = *filters_.At<TFilter>(i);
    // Goes by the bitmaps alone and evaluates nothing, so they must be up to date. With no active
    // filter each record passes.
    if (filter.Active() && !filter.Bitmap().IsSet(recordNumber)) return false;
  }
  return true;
}

void TDataCursor::TestFiltersForRecord(std::int32_t recordNumber, const std::uint8_t* image) {
  bool anyActive = false;
  for (std::int32_t i = 0; i < filters_.Count && !anyActive; ++i) anyActive = filters_.At<TFilter>(i)->Active();
  if (!anyActive) return;
  // The tests may open BLOBs of the image, which marks them in the image for a moment:
  // they work on a copy when the table has BLOB fields.
  TRecord* copy = nullptr;
  std::uint8_t* tested = const_cast<std::uint8_t*>(image);
  if (GetBlobFieldCount() > 0) {
    copy = table_->TakeRecordBuffer();
    copy->SetImageSize(table_->RecordSize());
    std::memcpy(copy->Image(), image, table_->RecordSize());
    tested = copy->Image();
  }
  // Gives the buffer back on each way out, an exception from a test included; without BLOB fields
  // there is no copy and nothing to return.
  struct TReturn {
    TDataTable* table;
    TRecord*& record;
    ~TReturn() {
      if (record) table->ReturnRecordBuffer(record);
    }
  } giveBack{table_, copy};
  // A newly added record can have a number beyond the physical count, so the bitmaps have to reach
  // at least that far.
  const std::int32_t count = std::max(GetPhysicalRecordCount(), recordNumber);
  bool passedSoFar = true;
  std::uint8_t key[kMaxKeySize];
  bool keyBuilt = false;
  for (std::int32_t i = 0; i < filters_.Count; ++i) {
    TFilter& filter = *filters_.At<TFilter>(i);
    if (!filter.Active()) continue;
    TRecordsBitmap& bitmap = filter.Bitmap();
    if (bitmap.RecordCount() < count) bitmap.SetRecordCount(count);
    // Set beforehand because TestRecord can only clear it. If an after-others filter is then
    // skipped, its bit stays set; the view still leaves the record out through the filter that
    // refused it.
    bitmap.Include(recordNumber);
    // A filter after the others judges only the records they let through.
    if (filter.AfterOthers() && !passedSoFar) continue;
    if (!TestRecord(filter, nullptr, tested, recordNumber, bitmap)) {
      passedSoFar = false;
      continue;
    }
    // A record that passes with a key outside the filter's bound would be missed by
    // the walk that keeps to it: the bound goes.
    if (filter.Bound().State == TKeyBound::TState::Unknown || filter.BoundIndex() != indexNumber_ ||
        IsPhysicalOrder())
      continue;
    // One key serves all filters, as only bounds of the current index get this far; it is not
    // built at all if no filter needs it.
    if (!keyBuilt) {
      std::memset(key, 0, sizeof key);
      BuildKey(image, key);
      keyBuilt = true;
    }
    if (!filter.Bound().Admits(key, *this, keyLength_)) filter.DropBound();
  }
  // Done once after the loop, so that a bound dropped above is also gone from the combined one.
  UpdateViewBound();
}

void TDataCursor::ExcludeFromFilters(std::int32_t recordNumber) {
  for (std::int32_t i = 0; i < filters_.Count; ++i) {
    TFilter& filter = *filters_.At<TFilter>(i);
    // Inactive filters can be passed over, since activating one builds its bitmap again.
    if (filter.Active()) filter.Bitmap().Exclude(recordNumber);
  }
}

}  // namespace vellum
