// Navigation of a cursor: in the order of its current index by walking the B-tree, or in
// physical order through its view bitmap; key ranges, key search, positions from the
// subtree counts, the view bitmaps and reading the current record.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/cursor_index_scope.h"
#include "engine/cursor_read_scope.h"
#include "engine/cursor_start_over.h"
#include "engine/data_cursor.h"
#include "engine/data_table.h"
#include "engine/file_integers.h"
#include "engine/index_maintenance.h"
#include "engine/page.h"
#include "engine/record.h"
#include "engine/record_image.h"
#include "support/records_bitmap.h"

namespace vellum {

// A walk over the current index: the one page of the table's cache it stands on (held
// in use until the walk moves on or ends), its working entry (the page's read position)
// and that entry's ordinal among all keys of the index, counted from the subtree counts.
class TCursorWalk {
 public:
  explicit TCursorWalk(TDataCursor& cursor) : c_(cursor) {}
  ~TCursorWalk() {
    if (page_) c_.ReleasePage(page_);
  }
  TCursorWalk(const TCursorWalk&) = delete;
  TCursorWalk& operator=(const TCursorWalk&) = delete;

  TPage* Page() const { return page_; }
  const std::uint8_t* Key() const { return page_->KeyAt(page_->ReadPosition); }
  std::int32_t Record() const { return page_->PointerAt(page_->ReadPosition); }
  std::int32_t Compare(const std::uint8_t* a, const std::uint8_t* b) { return c_.CompareKeys(a, b, c_.keyLength_); }

  std::int32_t Ordinal = 0;

  // The first and the last key of the index; false for an empty index.
  bool ToFirst() {
    if (!EnterRoot()) return false;
    while (page_->IsInternal()) {
      page_->ReadPosition = 1;
      EnterChild(page_->PointerAt(1));
    }
    page_->ReadPosition = 1;
    Ordinal = 1;
    return true;
  }

  bool ToLast() {
    if (!EnterRoot()) return false;
    std::int32_t before = 0;
    while (page_->IsInternal()) {
      page_->ReadPosition = static_cast<std::uint16_t>(page_->EntryCount());
      before += page_->KeysBefore(false);
      EnterChild(page_->PointerAt(page_->EntryCount()));
    }
    page_->ReadPosition = static_cast<std::uint16_t>(page_->EntryCount());
    Ordinal = before + page_->EntryCount();
    return true;
  }

  // The first key not below the key: false when there is none (the walk then stands on
  // the last key) or the index is empty (no page).
  bool ToNotLess(const std::uint8_t* key) {
    if (!EnterRoot()) return false;
    std::int32_t before = 0;
    while (page_->IsInternal()) {
      std::int32_t pos = std::max<std::int32_t>(LastNotAbove(key), 1);
      page_->ReadPosition = static_cast<std::uint16_t>(pos);
      before += page_->KeysBefore(false);
      EnterChild(page_->PointerAt(pos));
    }
    const std::int32_t pos = LastBelow(key) + 1;
    if (pos <= page_->EntryCount()) {
      page_->ReadPosition = static_cast<std::uint16_t>(pos);
      Ordinal = before + pos;
      return true;
    }
    page_->ReadPosition = static_cast<std::uint16_t>(page_->EntryCount());
    Ordinal = before + page_->EntryCount();
    return Next();
  }

  // The last key not above the key: false when there is none (the walk then stands on
  // the first key) or the index is empty.
  bool ToNotGreater(const std::uint8_t* key) {
    if (!EnterRoot()) return false;
    std::int32_t before = 0;
    while (page_->IsInternal()) {
      std::int32_t pos = std::max<std::int32_t>(LastNotAbove(key), 1);
      page_->ReadPosition = static_cast<std::uint16_t>(pos);
      before += page_->KeysBefore(false);
      EnterChild(page_->PointerAt(pos));
    }
    const std::int32_t pos = LastNotAbove(key);
    if (pos >= 1) {
      page_->ReadPosition = static_cast<std::uint16_t>(pos);
      Ordinal = before + pos;
      return true;
    }
    page_->ReadPosition = 1;
    Ordinal = before + 1;
    return Prior();
  }

  // The first (or the last) key of the cursor's key range, or of the whole index when
  // no range is set; false when there is none.
  bool ToRangeEnd(bool first) {
    if (first) return c_.rangeActive_ ? ToNotLess(c_.rangeLowKey_) : ToFirst();
    return c_.rangeActive_ ? ToNotGreater(c_.rangeHighKey_) : ToLast();
  }

  // Puts the cursor on the first (or the last) record of its view, or leaves it empty.
  static void GoToEnd(TDataCursor& c, bool first) {
    c.travelling_ = true;
    if (c.IsPhysicalOrder()) {
      if (c.viewCount_ <= 0) {
        c.SetEmpty();
        return;
      }
      c.bof_ = c.eof_ = false;
      std::int32_t r = first ? 0 : c.viewBitmap_->RecordCount() + 1;
      std::int32_t counter = first ? 0 : c.viewCount_ + 1;
      if (first ? c.viewBitmap_->FindNext(r, 1, counter) : c.viewBitmap_->FindPrior(r, 1, counter)) {
        c.recordNumber_ = r;
        c.position_ = counter;
      } else {
        c.SetEmpty();
      }
      return;
    }
    RunStartingOver([&] {
      if (c.GetRecordCount() == 0) {
        c.SetEmpty();
        return;
      }
      TCursorWalk walk(c);
      if (!walk.ToRangeEnd(first) || !c.WalkToVisible(walk, first)) {
        c.SetEmpty();
        return;
      }
      c.TakeEntry(walk.Page(), walk.Ordinal);
      c.bof_ = c.eof_ = false;
    });
  }

  // The key with ordinal t (1 to the number of keys; beyond it the last key).
  bool ToOrdinal(std::int32_t t) {
    if (!EnterRoot()) return false;
    std::int32_t before = 0;
    while (page_->IsInternal()) {
      std::int32_t e = 1;
      const std::int32_t n = page_->EntryCount();
      while (e < n && before + page_->CountAt(e) < t) before += page_->CountAt(e++);
      page_->ReadPosition = static_cast<std::uint16_t>(e);
      EnterChild(page_->PointerAt(e));
    }
    std::int32_t pos = std::clamp(t - before, 1, page_->EntryCount());
    page_->ReadPosition = static_cast<std::uint16_t>(pos);
    Ordinal = before + pos;
    return true;
  }

  // The number of keys below the key, or not above it: one descent.
  std::int32_t CountBelow(const std::uint8_t* key, bool orEqual) {
    if (!EnterRoot()) return 0;
    std::int32_t count = 0;
    while (page_->IsInternal()) {
      const std::int32_t pos = orEqual ? LastNotAbove(key) : LastBelow(key);
      // The first entry holds the lowest key of the page's subtree.
      if (pos == 0) return count;
      page_->ReadPosition = static_cast<std::uint16_t>(pos);
      count += page_->KeysBefore(false);
      EnterChild(page_->PointerAt(pos));
    }
    return count + (orEqual ? LastNotAbove(key) : LastBelow(key));
  }

  std::int32_t TotalKeys() {
    if (!EnterRoot()) return 0;
    return page_->TotalCount();
  }

  // One entry forward or back, over the leaf links; false at the end of the chain (the
  // walk stays where it was).
  bool Next() {
    if (page_->ReadPosition < page_->EntryCount()) {
      ++page_->ReadPosition;
      ++Ordinal;
      return true;
    }
    if (!c_.NextLeaf(page_)) return false;
    ++Ordinal;
    return true;
  }

  bool Prior() {
    if (page_->ReadPosition > 1) {
      --page_->ReadPosition;
      --Ordinal;
      return true;
    }
    if (!c_.PriorLeaf(page_)) return false;
    --Ordinal;
    return true;
  }

  // Onto the cached page of the cursor's current page, at its current entry: true when
  // that entry still holds the cursor's current key.
  bool ToCurrentEntry() {
    const TPage* current = c_.page_;
    if (current->PageOffset == 0 || current->EntryCount() == 0) return false;
    const std::int32_t pos = current->ReadPosition;
    if (pos < 1 || pos > current->EntryCount()) return false;
    Enter(current->PageOffset);
    if (!page_->IsLeaf() || pos > page_->EntryCount() ||
        std::memcmp(page_->KeyAt(pos), current->KeyAt(pos), c_.keyLength_) != 0)
      return false;
    page_->ReadPosition = static_cast<std::uint16_t>(pos);
    Ordinal = c_.position_;
    return true;
  }

 private:
  [[noreturn]] void Corrupt() const { c_.Fail(kErrIndexCorrupt); }

  bool EnterRoot() {
    depth_ = 0;
    const std::int32_t root = c_.RootPage();
    if (root == 0) {
      Leave();
      return false;
    }
    Enter(root);
    return true;
  }

  void EnterChild(std::int32_t offset) {
    if (++depth_ >= kMaxTreeDepth) Corrupt();
    Enter(offset);
  }

  // Fetches the page first, so that a start-over leaves the held page to the
  // destructor.
  void Enter(std::int32_t offset) {
    TPage* page = c_.GetPage(offset);
    if (page_) c_.ReleasePage(page_);
    page_ = page;
    if (page_->EntryCount() == 0) Corrupt();
  }

  void Leave() {
    if (page_) c_.ReleasePage(page_);
    page_ = nullptr;
  }

  // Binary searches of the page's entries: the last entry below (not above) the key,
  // 0 when there is none.
  std::int32_t LastBelow(const std::uint8_t* key) {
    std::int32_t low = 1, high = page_->EntryCount();
    while (low <= high) {
      std::int32_t mid = (low + high) >> 1;
      if (Compare(page_->KeyAt(mid), key) < 0)
        low = mid + 1;
      else
        high = mid - 1;
    }
    return high;
  }

  std::int32_t LastNotAbove(const std::uint8_t* key) {
    std::int32_t low = 1, high = page_->EntryCount();
    while (low <= high) {
      std::int32_t mid = (low + high) >> 1;
      if (Compare(page_->KeyAt(mid), key) <= 0)
        low = mid + 1;
      else
        high = mid - 1;
    }
    return high;
  }

  TDataCursor& c_;
  TPage* page_ = nullptr;
  std::int32_t depth_ = 0;
};

// ---------------------------------------------------------------------------------
// Entries, visibility and key fills

void TDataCursor::TakeEntry(TPage* page, std::int32_t ordinal) {
  page_->Assign(*page);
  page_->Modified = false;
  pageGeneration_ = table_->IndexFile().PageGeneration();
  pageIndex_ = indexNumber_;
  position_ = ordinal;
  recordNumber_ = page->PointerAt(page->ReadPosition);
}

bool TDataCursor::EntryVisible(const TPage* page) const {
  return !useView_ || viewBitmap_->IsSet(page->PointerAt(page->ReadPosition));
}

bool TDataCursor::NextLeaf(TPage*& page) {
  const std::int32_t next = page->Next();
  if (next == 0) return false;
  TPage* fetched = GetPage(next);
  ReleasePage(page);
  page = fetched;
  if (page->EntryCount() == 0) Fail(kErrIndexCorrupt);
  page->ReadPosition = 1;
  return true;
}

bool TDataCursor::PriorLeaf(TPage*& page) {
  const std::int32_t prior = page->Prior();
  if (prior == 0) return false;
  TPage* fetched = GetPage(prior);
  ReleasePage(page);
  page = fetched;
  if (page->EntryCount() == 0) Fail(kErrIndexCorrupt);
  page->ReadPosition = static_cast<std::uint16_t>(page->EntryCount());
  return true;
}

std::int32_t TDataCursor::KeyFieldLayout(std::int32_t* offsets, std::uint8_t* sizes, std::uint8_t* types,
                                        std::uint8_t* descending) const {
  std::int32_t pos = 0;
  for (std::int32_t i = 0; i < keyLayout_.FieldCount; ++i) {
    const TKeyField& field = keyLayout_.Fields[i];
    offsets[i] = pos;
    sizes[i] = field.StoredSize;
    types[i] = field.DataType;
    descending[i] = field.Descending ? 1 : 0;
    pos += field.StoredSize + 1;
  }
  return keyLayout_.FieldCount;
}

std::int32_t TDataCursor::KeyPrefixLength(std::int32_t fieldCount) const {
  std::int32_t offsets[kMaxIndexFields];
  std::uint8_t sizes[kMaxIndexFields], types[kMaxIndexFields], descending[kMaxIndexFields];
  const std::int32_t n = KeyFieldLayout(offsets, sizes, types, descending);
  std::int32_t length = 0;
  for (std::int32_t i = 0; i < n && i < fieldCount; ++i) length += sizes[i] + 1;
  return length;
}

bool TDataCursor::FirstFieldReversed() const {
  if (descending_ != 0) return true;
  return languageId_ != 0 && keyLayout_.FieldCount > 0 && keyLayout_.Fields[0].Descending;
}

namespace {

enum class TFillKind { Low, High, Min, Max };

// Fills the key from byte from on: not-null flags and plain bytes with the lowest or
// highest byte (Min and Max: flags 0 and 1), string characters with the character that
// sorts first or last.
void FillKey(std::uint8_t* key, std::int32_t from, TFillKind kind, std::int32_t fieldCount,
             const std::int32_t* offsets, const std::uint8_t* sizes, const std::uint8_t* types,
             const TCharSortMap& map, std::int32_t length) {
  const bool high = kind == TFillKind::High || kind == TFillKind::Max;
  const std::uint8_t plain = high ? 0xFF : 0x00;
  const std::uint8_t text = high ? map.Chars[255] : map.Chars[0];
  std::int32_t end = 0;
  for (std::int32_t f = 0; f < fieldCount; ++f) {
    const std::int32_t flag = offsets[f];
    end = flag + 1 + sizes[f];
    for (std::int32_t b = std::max(from, flag); b < end && b < length; ++b) {
      if (b == flag)
        key[b] = kind == TFillKind::Min ? 0 : kind == TFillKind::Max ? 1 : plain;
      else
        key[b] = types[f] == kFieldTypeString ? text : plain;
    }
  }
  for (std::int32_t b = std::max(from, end); b < length; ++b) key[b] = plain;
}

}  // namespace

void TDataCursor::FillKeyLow(std::uint8_t* key, std::int32_t from) {
  if (from >= keyLength_) return;
  if (languageId_ == 0 || indexNumber_ == kSysDeletedIndex) {
    std::memset(key + from, 0x00, static_cast<std::size_t>(keyLength_ - from));
    return;
  }
  std::int32_t offsets[kMaxIndexFields];
  std::uint8_t sizes[kMaxIndexFields], types[kMaxIndexFields], descending[kMaxIndexFields];
  const std::int32_t n = KeyFieldLayout(offsets, sizes, types, descending);
  FillKey(key, from, TFillKind::Low, n, offsets, sizes, types, sortMap_, keyLength_);
}

void TDataCursor::FillKeyHigh(std::uint8_t* key, std::int32_t from) {
  if (from >= keyLength_) return;
  if (languageId_ == 0 || indexNumber_ == kSysDeletedIndex) {
    std::memset(key + from, 0xFF, static_cast<std::size_t>(keyLength_ - from));
    return;
  }
  std::int32_t offsets[kMaxIndexFields];
  std::uint8_t sizes[kMaxIndexFields], types[kMaxIndexFields], descending[kMaxIndexFields];
  const std::int32_t n = KeyFieldLayout(offsets, sizes, types, descending);
  FillKey(key, from, TFillKind::High, n, offsets, sizes, types, sortMap_, keyLength_);
}

void TDataCursor::MinKey(std::uint8_t* key) {
  std::int32_t offsets[kMaxIndexFields];
  std::uint8_t sizes[kMaxIndexFields], types[kMaxIndexFields], descending[kMaxIndexFields];
  const std::int32_t n = KeyFieldLayout(offsets, sizes, types, descending);
  TCharSortMap identity;
  for (int i = 0; i < 256; ++i) identity.Chars[i] = static_cast<std::uint8_t>(i);
  const bool bytewise = languageId_ == 0 || indexNumber_ == kSysDeletedIndex;
  FillKey(key, 0, TFillKind::Min, n, offsets, sizes, types, bytewise ? identity : sortMap_, keyLength_);
}

void TDataCursor::MaxKey(std::uint8_t* key) {
  std::int32_t offsets[kMaxIndexFields];
  std::uint8_t sizes[kMaxIndexFields], types[kMaxIndexFields], descending[kMaxIndexFields];
  const std::int32_t n = KeyFieldLayout(offsets, sizes, types, descending);
  TCharSortMap identity;
  for (int i = 0; i < 256; ++i) identity.Chars[i] = static_cast<std::uint8_t>(i);
  const bool bytewise = languageId_ == 0 || indexNumber_ == kSysDeletedIndex;
  FillKey(key, 0, TFillKind::Max, n, offsets, sizes, types, bytewise ? identity : sortMap_, keyLength_);
}

std::int32_t TDataCursor::GetBlockCount(std::int64_t length) {
  const std::int64_t data = GetBlockDataSize();
  if (data <= 0 || length <= 0) return 0;
  return static_cast<std::int32_t>(length / data + (length % data != 0 ? 1 : 0));
}

// ---------------------------------------------------------------------------------
// Counts and record numbers

std::int32_t TDataCursor::GetRecordNumber() const {
  if (IsPhysicalOrder()) return position_;
  if (position_ <= 0) return 0;
  return position_ - rangeFirst_ + 1;
}

std::int32_t TDataCursor::GetRecordCount() const {
  if (IsPhysicalOrder() || useView_) return viewCount_;
  // Without a range the count is the table's, also after changes that did not
  // re-position this cursor.
  if (!rangeActive_) return std::max(0, GetTableRecordCount());
  if (rangeFirst_ <= 0 || rangeLast_ <= 0) return 0;
  return std::max(0, rangeLast_ - rangeFirst_ + 1);
}

void TDataCursor::SetEmpty() {
  position_ = 0;
  bof_ = eof_ = true;
  if (page_) page_->Clear();
  if (page_) page_->PageOffset = 0;
  recordNumber_ = 0;
}

// ---------------------------------------------------------------------------------
// Positioning

namespace {

// The key lies inside the cursor's range (always without one).
bool AboveHigh(TDataCursor& c, TCursorWalk& w) {
  return c.RangeActive() && w.Compare(w.Key(), c.RangeHighKey()) > 0;
}
bool BelowLow(TDataCursor& c, TCursorWalk& w) {
  return c.RangeActive() && w.Compare(w.Key(), c.RangeLowKey()) < 0;
}

// The key lies beyond the view's bound in the direction of travel: no record of the
// view follows it.
bool PastView(TDataCursor& c, const std::uint8_t* key, const TKeyBound& b, bool forward) {
  if (b.State == TKeyBound::TState::Empty) return true;
  return forward ? c.CompareKeys(key, b.High, c.KeyLength()) > 0 : c.CompareKeys(key, b.Low, c.KeyLength()) < 0;
}

// The entry lies before the view's bound: no record of the view lies between it and
// the bound's first key.
bool BeforeView(TCursorWalk& w, const TKeyBound& b, bool forward) {
  if (b.State != TKeyBound::TState::Range) return false;
  return forward ? w.Compare(w.Key(), b.Low) < 0 : w.Compare(w.Key(), b.High) > 0;
}

// One step in the direction of travel, or with a view bound the jump over the keys
// before it: false at the end of the chain, or when no key lies inside the bound.
bool StepTowardsView(TCursorWalk& w, const TKeyBound* b, bool forward) {
  if (b && BeforeView(w, *b, forward)) return forward ? w.ToNotLess(b->Low) : w.ToNotGreater(b->High);
  return forward ? w.Next() : w.Prior();
}

}  // namespace

bool TDataCursor::WalkToVisible(TCursorWalk& walk, bool forward) {
  const TKeyBound* bound = ViewBound();
  for (;;) {
    const bool inside = !BelowLow(*this, walk) && !AboveHigh(*this, walk);
    if (inside && EntryVisible(walk.Page())) return true;
    if (forward) {
      if (inside || BelowLow(*this, walk)) {
        if (bound && PastView(*this, walk.Key(), *bound, true)) return false;
        if (!StepTowardsView(walk, bound, true)) return false;
        if (AboveHigh(*this, walk)) return false;
      } else {
        return false;
      }
    } else {
      if (inside || AboveHigh(*this, walk)) {
        if (bound && PastView(*this, walk.Key(), *bound, false)) return false;
        if (!StepTowardsView(walk, bound, false)) return false;
        if (BelowLow(*this, walk)) return false;
      } else {
        return false;
      }
    }
  }
}

void TDataCursor::GoFirst() { TCursorWalk::GoToEnd(*this, true); }

void TDataCursor::GoLast() { TCursorWalk::GoToEnd(*this, false); }

void TDataCursor::Skip(std::int32_t n) {
  if (n == 0) return;
  travelling_ = true;
  const bool forward = n > 0;
  const std::int32_t steps = forward ? n : (n == INT32_MIN ? INT32_MAX : -n);
  if (IsPhysicalOrder()) {
    if (viewCount_ <= 0) {
      SetEmpty();
      return;
    }
    std::int32_t r = recordNumber_, counter = position_;
    const bool ok = forward ? viewBitmap_->FindNext(r, steps, counter) : viewBitmap_->FindPrior(r, steps, counter);
    recordNumber_ = r;
    position_ = counter;
    if (!ok) {
      eof_ = forward;
      bof_ = !forward;
    }
    return;
  }
  if (SkipInPage(n)) return;
  RunStartingOver([&] {
    if (GetRecordCount() == 0) {
      SetEmpty();
      return;
    }
    TCursorWalk walk(*this);
    std::int32_t counted = 0;
    bool atEnd = false;
    if (!walk.ToCurrentEntry()) {
      // The current entry moved (or there is none): find the place of its key again; a
      // key that is gone leaves the walk one step further already.
      const bool hasKey = page_->PageOffset != 0 && page_->EntryCount() > 0;
      std::uint8_t key[kMaxKeySize] = {};
      if (hasKey) std::memcpy(key, page_->KeyAt(page_->ReadPosition), keyLength_);
      bool any;
      if (!hasKey)
        any = walk.ToRangeEnd(forward);
      else
        any = forward ? walk.ToNotLess(key) : walk.ToNotGreater(key);
      if (!walk.Page()) {
        SetEmpty();
        return;
      }
      const bool moved = !hasKey || !any || walk.Compare(walk.Key(), key) != 0;
      if (!any) {
        atEnd = true;
      } else if (moved) {
        if (forward ? AboveHigh(*this, walk) : BelowLow(*this, walk))
          atEnd = true;
        else if (EntryVisible(walk.Page()))
          ++counted;
      }
    }
    // Beyond the view's bound no record of the view follows: the walk ends there as it
    // would at the end of the chain.
    const TKeyBound* bound = ViewBound();
    while (!atEnd && counted < steps) {
      if (bound && PastView(*this, walk.Key(), *bound, forward)) {
        atEnd = true;
        break;
      }
      if (!(forward ? walk.Next() : walk.Prior())) {
        atEnd = true;
        break;
      }
      if (forward ? AboveHigh(*this, walk) : BelowLow(*this, walk)) {
        atEnd = true;
        break;
      }
      if (EntryVisible(walk.Page())) ++counted;
    }
    if (atEnd) {
      // Back onto the nearest record of the view before the end.
      if (!WalkToVisible(walk, !forward)) {
        SetEmpty();
        return;
      }
      TakeEntry(walk.Page(), walk.Ordinal);
      eof_ = forward;
      bof_ = !forward;
      return;
    }
    TakeEntry(walk.Page(), walk.Ordinal);
    bof_ = eof_ = false;
  });
}

bool TDataCursor::SkipInPage(std::int32_t n) {
  if (page_->PageOffset == 0 || pageIndex_ != indexNumber_ ||
      pageGeneration_ != table_->IndexFile().PageGeneration() || !page_->IsLeaf())
    return false;
  if (useView_) return boundedViewWalk_ && SkipVisibleInPage(n);
  const std::int32_t target = page_->ReadPosition + n;
  if (target < 1 || target > page_->EntryCount()) return false;
  // Keys rise along the page: inside the range at the target means inside all the way.
  const std::uint8_t* key = page_->KeyAt(target);
  if (rangeActive_ && (CompareKeys(key, rangeLowKey_, keyLength_) < 0 ||
                       CompareKeys(key, rangeHighKey_, keyLength_) > 0))
    return false;
  page_->ReadPosition = static_cast<std::uint16_t>(target);
  position_ += n;
  recordNumber_ = page_->PointerAt(target);
  bof_ = eof_ = false;
  return true;
}

bool TDataCursor::SkipVisibleInPage(std::int32_t n) {
  const bool forward = n > 0;
  std::int32_t left = forward ? n : (n == INT32_MIN ? INT32_MAX : -n);
  const std::int32_t entries = page_->EntryCount();
  const std::int32_t start = page_->ReadPosition;
  const TKeyBound* bound = ViewBound();
  for (std::int32_t i = start + (forward ? 1 : -1); i >= 1 && i <= entries; i += forward ? 1 : -1) {
    // At an entry beyond the range or the view's bound in the direction of travel the
    // walk ends, which is the walk's to do; a record of the view lies inside the bound.
    const std::uint8_t* key = page_->KeyAt(i);
    if (rangeActive_ && (forward ? CompareKeys(key, rangeHighKey_, keyLength_) > 0
                                 : CompareKeys(key, rangeLowKey_, keyLength_) < 0))
      return false;
    if (!viewBitmap_->IsSet(page_->PointerAt(i))) {
      if (bound && PastView(*this, key, *bound, forward)) return false;
      continue;
    }
    if (--left > 0) continue;
    page_->ReadPosition = static_cast<std::uint16_t>(i);
    position_ += i - start;
    recordNumber_ = page_->PointerAt(i);
    bof_ = eof_ = false;
    return true;
  }
  return false;
}

void TDataCursor::GotoPosition(std::int32_t n) {
  travelling_ = false;
  if (IsPhysicalOrder()) {
    if (viewCount_ <= 0) {
      SetEmpty();
      return;
    }
    if (n < 1) {
      GoFirst();
      bof_ = true;
      eof_ = false;
      return;
    }
    bof_ = eof_ = false;
    std::int32_t r = 0, counter = 0;
    const bool ok = viewBitmap_->FindNext(r, n, counter);
    recordNumber_ = r;
    position_ = counter;
    if (!ok) eof_ = true;
    return;
  }
  RunStartingOver([&] {
    if (GetRecordCount() == 0) {
      SetEmpty();
      return;
    }
    if (!useView_) {
      const std::int32_t count = GetRecordCount();
      if (n < 1) {
        GoFirst();
        bof_ = true;
        eof_ = false;
        return;
      }
      if (n > count) {
        GoLast();
        eof_ = true;
        bof_ = false;
        return;
      }
    } else {
      GoFirst();
      if (n < GetRecordNumber()) {
        bof_ = true;
        eof_ = false;
        return;
      }
      GoLast();
      if (n > GetRecordNumber()) {
        eof_ = true;
        bof_ = false;
        return;
      }
    }
    const std::int32_t last = rangeActive_ ? rangeLast_ : GetTableRecordCount();
    const std::int32_t target = std::min(rangeFirst_ + n - 1, last);
    TCursorWalk walk(*this);
    if (!walk.ToOrdinal(target)) {
      SetEmpty();
      return;
    }
    if (!EntryVisible(walk.Page()) && !WalkToVisible(walk, true)) {
      if (!walk.ToOrdinal(target) || !WalkToVisible(walk, false)) {
        SetEmpty();
        return;
      }
    }
    TakeEntry(walk.Page(), walk.Ordinal);
    bof_ = eof_ = false;
  });
}

void TDataCursor::GotoRecordNumber(std::int32_t recordNumber) {
  if (!IsPhysicalOrder() || recordNumber == 0) return;
  travelling_ = false;
  bof_ = eof_ = false;
  recordNumber_ = recordNumber;
  NearestVisible();
  if (recordNumber_ > 0) position_ = viewBitmap_->CountBefore(recordNumber_) + 1;
}

void TDataCursor::NearestVisible() {
  if (viewCount_ <= 0) {
    SetEmpty();
    return;
  }
  if (viewBitmap_->IsSet(recordNumber_)) return;
  std::int32_t r = recordNumber_, counter = 0;
  if (viewBitmap_->FindNext(r, 1, counter)) {
    recordNumber_ = r;
    return;
  }
  r = std::min(recordNumber_, viewBitmap_->RecordCount() + 1);
  if (viewBitmap_->FindPrior(r, 1, counter)) {
    recordNumber_ = r;
    return;
  }
  SetEmpty();
}

void TDataCursor::First() {
  ReadingTable(*this, [&] {
    GoFirst();
    Skip(-1);
    ReadCurrentRecord(kReadForward);
  });
}

void TDataCursor::Last() {
  ReadingTable(*this, [&] {
    GoLast();
    Skip(1);
    ReadCurrentRecord(kReadBackward);
  });
}

void TDataCursor::SetRecordNumber(std::int32_t n) {
  ReadingTable(*this, [&] {
    GotoPosition(n);
    ReadCurrentRecord(kReadForward);
  });
}

// ---------------------------------------------------------------------------------
// Key search

bool TDataCursor::SearchKey(const std::uint8_t* key, bool nearest, bool keepFlags) {
  bool found = false;
  bool searched = false;
  const bool wasBOF = bof_, wasEOF = eof_;
  travelling_ = false;
  RunStartingOver([&] {
    searched = false;
    found = false;
    if (GetRecordCount() == 0) {
      SetEmpty();
      return;
    }
    if (rangeActive_) {
      if (CompareKeys(key, rangeLowKey_, keyLength_) < 0) {
        GoFirst();
        return;
      }
      if (CompareKeys(key, rangeHighKey_, keyLength_) > 0) {
        GoLast();
        return;
      }
    }
    TCursorWalk walk(*this);
    const bool any = walk.ToNotLess(key);
    if (!walk.Page()) {
      SetEmpty();
      return;
    }
    // Every key of the view lies below the searched one.
    bool beyond = !any;
    bool exact = any && walk.Compare(walk.Key(), key) == 0;
    if (any && AboveHigh(*this, walk)) {
      walk.Prior();
      beyond = true;
      exact = false;
    }
    searched = true;
    if (exact && EntryVisible(walk.Page())) {
      found = true;
      TakeEntry(walk.Page(), walk.Ordinal);
      bof_ = eof_ = false;
      return;
    }
    if (!nearest) return;
    if (!beyond && !WalkToVisible(walk, true)) beyond = true;
    if (beyond && !WalkToVisible(walk, false)) {
      SetEmpty();
      searched = false;
      return;
    }
    TakeEntry(walk.Page(), walk.Ordinal);
    bof_ = false;
    eof_ = beyond;
  });
  if (keepFlags && searched && (found || nearest)) {
    if (wasBOF) {
      Skip(-1);
      if (!bof_) Skip(1);
    } else {
      bof_ = false;
    }
    if (wasEOF) {
      Skip(1);
      if (!eof_) Skip(-1);
    } else {
      eof_ = false;
    }
  }
  return found;
}

bool TDataCursor::FindKey(const std::uint8_t* data, bool isKey, std::int32_t fieldCount,
                          std::int32_t partialLength, bool nearest, std::uint8_t* recordOut) {
  if (IsPhysicalOrder()) return false;
  return ReadingTable(*this, [&] {
    if (!data) return false;
    std::uint8_t key[kMaxKeySize] = {};
    if (isKey)
      std::memcpy(key, data, keyLength_);
    else
      BuildKey(data, key);
    bool found;
    const bool partial = (fieldCount > 0 && fieldCount < keyFieldCount_) || unique_ == 0 ||
                         (fieldCount == 0 && partialLength > 0);
    if (partial) {
      std::int32_t n = fieldCount;
      if (unique_ == 0 && fieldCount == 0 && partialLength == 0) n = keyFieldCount_;
      std::int32_t d = (partialLength > 0 ? partialLength + 1 : 0) + KeyPrefixLength(n);
      if (d > keyLength_) d = keyLength_;
      if (descending_ != 0)
        FillKeyHigh(key, d);
      else
        FillKeyLow(key, d);
      SearchKey(key, true, false);
      found = GetRecordCount() > 0 && position_ > 0 && page_->EntryCount() > 0 &&
              CompareKeys(page_->KeyAt(page_->ReadPosition), key, d) == 0;
    } else {
      found = SearchKey(key, nearest, false);
    }
    if (eof_) GoLast();
    ReadCurrentRecord(kReadForward);
    if (recordOut) std::memcpy(recordOut, CurrentImage(), recordSize_);
    return found;
  });
}

// ---------------------------------------------------------------------------------
// Ranges

void TDataCursor::BuildBoundKey(const std::uint8_t* data, std::int32_t count, bool areKeys, bool high,
                                std::uint8_t* out) {
  std::uint8_t key[kMaxKeySize] = {};
  if (!data) {
    // No bound: a key that sorts before (after) every key of the index.
    const bool reversed = FirstFieldReversed();
    std::memset(key, high != reversed ? 0xFF : 0x00, keyLength_);
  } else {
    if (areKeys)
      std::memcpy(key, data, keyLength_);
    else
      BuildKey(data, key);
    if ((count > 0 && count < keyFieldCount_) || unique_ == 0) {
      const std::int32_t n = count > 0 ? count : keyFieldCount_;
      const std::int32_t d = KeyPrefixLength(n);
      if (high != (descending_ != 0))
        FillKeyHigh(key, d);
      else
        FillKeyLow(key, d);
    }
  }
  std::memset(out, 0, kMaxKeySize);
  std::memcpy(out, key, keyLength_);
}

void TDataCursor::SetRange(const std::uint8_t* low, std::int32_t lowCount, const std::uint8_t* high,
                           std::int32_t highCount, bool areKeys) {
  if (IsPhysicalOrder()) return;
  ReadingTable(*this, [&] {
    std::uint8_t lowKey[kMaxKeySize], highKey[kMaxKeySize];
    BuildBoundKey(low, lowCount, areKeys, false, lowKey);
    BuildBoundKey(high, highCount, areKeys, true, highKey);
    std::memcpy(rangeLowKey_, lowKey, kMaxKeySize);
    std::memcpy(rangeHighKey_, highKey, kMaxKeySize);
    rangeActive_ = true;
    RecountView();
    Resync();
  });
}

void TDataCursor::CancelRange() {
  if (IsPhysicalOrder()) return;
  ReadingTable(*this, [&] {
    ResetRange();
    RecountView();
    Resync();
  });
}

void TDataCursor::ResetRange() {
  if (rangeLowKey_) std::memset(rangeLowKey_, 0x00, kMaxKeySize);
  if (rangeHighKey_) std::memset(rangeHighKey_, 0xFF, kMaxKeySize);
  rangeFirst_ = 1;
  rangeLast_ = GetTableRecordCount();
  rangeActive_ = false;
}

void TDataCursor::ComputeRangeBounds() {
  if (computingRangeBounds_ || buildingFilterBitmaps_) return;
  computingRangeBounds_ = true;
  struct TGuard {
    bool& flag;
    ~TGuard() { flag = false; }
  } guard{computingRangeBounds_};
  if (IsPhysicalOrder() || !rangeActive_) {
    rangeFirst_ = 1;
    rangeLast_ = GetTableRecordCount();
    return;
  }
  if (CompareKeys(rangeLowKey_, rangeHighKey_, keyLength_) > 0) {
    rangeFirst_ = rangeLast_ = 0;
    return;
  }
  RunStartingOver([&] {
    TCursorWalk walk(*this);
    const std::int32_t total = walk.TotalKeys();
    if (total <= 0) {
      rangeFirst_ = rangeLast_ = 0;
      return;
    }
    const std::int32_t below = walk.CountBelow(rangeLowKey_, false);
    const std::int32_t first = below < total ? below + 1 : 0;
    const std::int32_t last = walk.CountBelow(rangeHighKey_, true);
    rangeFirst_ = first;
    rangeLast_ = last;
  });
}

// ---------------------------------------------------------------------------------
// Re-finding the current record

void TDataCursor::Resync() {
  if (IsPhysicalOrder()) {
    // The record buffer names its record (an active record's link is its own number);
    // after an insert that is the new record, not the one the cursor stood on.
    const std::uint8_t* image = CurrentImage();
    if (image && record_image::Status(image) == kRecordActive && record_image::Link(image) > 0)
      recordNumber_ = record_image::Link(image);
    NearestVisible();
    if (!(querySource_ && !queryResult_) && recordNumber_ > 0)
      position_ = viewBitmap_->CountBefore(recordNumber_) + 1;
  } else {
    std::uint8_t key[kMaxKeySize] = {};
    BuildKey(CurrentImage(), key);
    SearchKey(key, true, true);
  }
  ReadCurrentRecord(kReadForward);
}

void TDataCursor::RecountView() {
  ComputeRangeBounds();
  if (IsPhysicalOrder() || useView_) {
    BuildFilterBitmaps();
    CombineView();
  }
}

void TDataCursor::ReadCurrentRecord(std::int32_t direction) {
  std::int32_t n = GetCurrentRecordNo();
  record_->SetImageSize(recordSize_);
  std::uint8_t* image = record_->Image();
  if (n != 0) {
    TRecord* record = nullptr;
    try {
      record = GetRecord(n, true, direction);
    } catch (const TStartOver&) {
      // The change check has put the cursor back on its record: read that one.
      n = GetCurrentRecordNo();
      if (n != 0) record = GetRecord(n, true, direction);
    }
    if (record) {
      const std::int32_t size = std::min<std::int32_t>(record->ImageSize(), table_->RecordSize());
      std::memcpy(image, record->Image(), static_cast<std::size_t>(size));
      ReleaseRecord(record);
    } else {
      std::memset(image, 0, recordSize_);
    }
  } else {
    std::memset(image, 0, recordSize_);
  }
  ComputeCalculatedFields(image);
}

std::int32_t TDataCursor::ReadAheadCount(std::int32_t count, std::int32_t direction) {
  if (count < 1) return count;
  if (!travelling_) return 1;
  std::int32_t run = 1;
  if (IsPhysicalOrder()) {
    const std::int32_t r = recordNumber_;
    if (direction == kReadForward)
      while (run < count && viewBitmap_->IsSet(r + run)) ++run;
    else
      while (run < count && r - run > 0 && viewBitmap_->IsSet(r - run)) ++run;
    return run;
  }
  const std::int32_t entries = page_->EntryCount();
  const std::int32_t pos = page_->ReadPosition;
  if (entries == 0 || pos < 1 || pos > entries) return 1;
  if (direction == kReadForward)
    while (run < count && pos + run <= entries && page_->PointerAt(pos + run) == page_->PointerAt(pos + run - 1) + 1)
      ++run;
  else
    while (run < count && pos - run >= 1 && page_->PointerAt(pos - run) == page_->PointerAt(pos - run + 1) - 1)
      ++run;
  return run;
}

// ---------------------------------------------------------------------------------
// The view: the range over the active records, narrowed by the active filters
// (cursor_filters.cpp).

std::int32_t TDataCursor::CountKeysBelow(const std::uint8_t* key, bool orEqual) {
  TCursorWalk walk(*this);
  return walk.CountBelow(key, orEqual);
}

void TDataCursor::MarkRange(const std::uint8_t* low, const std::uint8_t* high, TRecordsBitmap& bitmap) {
  bitmap.ClearAll();
  if (CompareKeys(low, high, keyLength_) > 0) return;
  TCursorWalk walk(*this);
  if (!walk.ToNotLess(low)) return;
  for (;;) {
    TPage* page = walk.Page();
    const std::int32_t n = page->EntryCount();
    std::int32_t i = page->ReadPosition;
    if (CompareKeys(page->KeyAt(n), high, keyLength_) <= 0) {
      for (; i <= n; ++i) bitmap.Include(page->PointerAt(i));
    } else {
      for (; i <= n && CompareKeys(page->KeyAt(i), high, keyLength_) <= 0; ++i) bitmap.Include(page->PointerAt(i));
      return;
    }
    page->ReadPosition = static_cast<std::uint16_t>(n);
    if (!walk.Next()) return;
  }
}

void TDataCursor::BuildFilterBitmaps() {
  if (buildingFilterBitmaps_ || computingRangeBounds_ || !useView_) return;
  buildingFilterBitmaps_ = true;
  struct TGuard {
    bool& flag;
    ~TGuard() { flag = false; }
  } guard{buildingFilterBitmaps_};
  RunStartingOver([&] {
    if (RenewRangeAndActiveBitmaps()) EvaluateFilters();
  });
}

bool TDataCursor::RenewRangeAndActiveBitmaps() {
  const std::int32_t count = GetPhysicalRecordCount();
  viewBitmap_->SetRecordCount(std::max(count, 0));
  if (count <= 0) {
    rangeBitmap_->SetRecordCount(0);
    activeBitmap_->SetRecordCount(0);
    return false;
  }
  if (rangeActive_) {
    rangeBitmap_->SetRecordCount(count);
    MarkRange(rangeLowKey_, rangeHighKey_, *rangeBitmap_);
  } else {
    rangeBitmap_->SetRecordCount(0);
  }
  // The deleted slots are one key range of the index of record slots.
  activeBitmap_->SetRecordCount(count);
  TCursorIndexScope restore(*this);
  SetIndex(kSysDeletedIndex);
  std::uint8_t low[kMaxKeySize] = {kRecordDeleted, 0, 0, 0, 0};
  std::uint8_t high[kMaxKeySize] = {kRecordDeleted, 0xFF, 0xFF, 0xFF, 0xFF};
  MarkRange(low, high, *activeBitmap_);
  activeBitmap_->Invert();
  return true;
}

void TDataCursor::CombineView() {
  if (buildingFilterBitmaps_ || computingRangeBounds_ || !useView_) return;
  if (viewBitmap_->RecordCount() <= 0) {
    viewCount_ = 0;
    return;
  }
  const std::int32_t count = viewBitmap_->RecordCount();
  viewBitmap_->Assign(*activeBitmap_);
  viewBitmap_->SetRecordCount(count);
  if (rangeActive_) viewBitmap_->AndWith(*rangeBitmap_);
  AndFilterBitmaps(*viewBitmap_);
  viewCount_ = viewBitmap_->Count();
  UpdateViewBound();
}

void TDataCursor::UpdateViewForRecord(std::int32_t recordNumber, const std::uint8_t* image) {
  if (!useView_) return;
  const std::int32_t count = GetPhysicalRecordCount();
  if (count <= 0) {
    viewBitmap_->SetRecordCount(0);
    rangeBitmap_->SetRecordCount(0);
    activeBitmap_->SetRecordCount(0);
    return;
  }
  // The bitmaps grow with the table: a new slot lies past their old size.
  viewBitmap_->SetRecordCount(std::max(count, viewBitmap_->RecordCount()));
  if (activeBitmap_->RecordCount() < count) activeBitmap_->SetRecordCount(count);
  if (rangeActive_) {
    if (rangeBitmap_->RecordCount() < count) rangeBitmap_->SetRecordCount(count);
    std::uint8_t key[kMaxKeySize] = {};
    BuildKey(image, key);
    if (CompareKeys(key, rangeLowKey_, keyLength_) < 0 || CompareKeys(key, rangeHighKey_, keyLength_) > 0)
      rangeBitmap_->Exclude(recordNumber);
    else
      rangeBitmap_->Include(recordNumber);
  }
  activeBitmap_->Include(recordNumber);
  TestFiltersForRecord(recordNumber, image);
}

void TDataCursor::RemoveFromView(std::int32_t recordNumber) {
  if (!useView_ || viewBitmap_->RecordCount() <= 0) return;
  if (rangeActive_) rangeBitmap_->Exclude(recordNumber);
  activeBitmap_->Exclude(recordNumber);
  ExcludeFromFilters(recordNumber);
  if (viewBitmap_->IsSet(recordNumber)) {
    viewBitmap_->Exclude(recordNumber);
    --viewCount_;
  }
}

// The view of one record follows its range, active and filter bits, so the whole view
// need not be combined again.
void TDataCursor::UpdateViewBit(std::int32_t recordNumber) {
  const bool visible = activeBitmap_->IsSet(recordNumber) &&
                       (!rangeActive_ || rangeBitmap_->IsSet(recordNumber)) && PassesFilters(recordNumber);
  const bool was = viewBitmap_->IsSet(recordNumber);
  if (visible == was) return;
  if (visible) {
    viewBitmap_->Include(recordNumber);
    ++viewCount_;
  } else {
    viewBitmap_->Exclude(recordNumber);
    --viewCount_;
  }
}

void TDataCursor::AfterRecordChange(std::int32_t recordNumber, const std::uint8_t* image) {
  ComputeRangeBounds();
  if (IsPhysicalOrder() || useView_) {
    UpdateViewForRecord(recordNumber, image);
    if (useView_ && viewBitmap_->RecordCount() > 0) UpdateViewBit(recordNumber);
  }
}

void TDataCursor::AfterRecordDelete(std::int32_t recordNumber) {
  ComputeRangeBounds();
  if (IsPhysicalOrder() || useView_) RemoveFromView(recordNumber);
}

}  // namespace vellum
