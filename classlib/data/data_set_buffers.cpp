// The data set's ring of record buffers and the navigation over it. The ring holds
// bufferCount_ buffers plus one spare; recordCount_ of them are filled, in cursor
// order, and activeRecord_ is the one the fields show. currentRecord_ is the buffer
// whose record the subclass's cursor is on (-1 when unknown).
#include "classlib/data/data_link.h"
#include "classlib/data/data_set.h"
#include "classlib/data/data_source.h"

namespace classlib {

// Null while no buffers are allocated. With no records it still gives buffer 0, so recordCount_
// has to tell whether a record is there.
TRecordBuffer TDataSet::ActiveBuffer() const {
  return activeRecord_ < static_cast<int>(buffers_.size()) ? buffers_[static_cast<std::size_t>(activeRecord_)]
                                                             : nullptr;
}

// The first buffer past the filled ones. The spare keeps one available on a full ring: with
// bufferCount_ 5 and 5 records it is index 5 of 6.
TRecordBuffer TDataSet::TempBuffer() const {
  return recordCount_ < static_cast<int>(buffers_.size()) ? buffers_[static_cast<std::size_t>(recordCount_)]
                                                            : nullptr;
}

TRecordBuffer TDataSet::Buffers(int index) const {
  if (index < 0 || index >= static_cast<int>(buffers_.size())) RaiseListIndexError(index);
  return buffers_[static_cast<std::size_t>(index)];
}

void TDataSet::AllocateBuffers(int count) {
  while (static_cast<int>(buffers_.size()) < count) {
    // The slot is added before its buffer is allocated, so a vector that fails to grow leaves no
    // record buffer without an owner.
    buffers_.push_back(nullptr);
    buffers_.back() = AllocRecordBuffer();
  }
  while (static_cast<int>(buffers_.size()) > count) {
    FreeRecordBuffer(buffers_.back());
    buffers_.pop_back();
  }
}

void TDataSet::FreeAllBuffers() {
  AllocateBuffers(0);
  bufferCount_ = 0;
}

// Forgets the records but keeps the buffers allocated. Both flags true stands for an empty data
// set, until ActivateBuffers clears them for the first record.
void TDataSet::ClearBuffers() {
  recordCount_ = 0;
  activeRecord_ = 0;
  currentRecord_ = -1;
  bof_ = true;
  eof_ = true;
}

// Expects the record to be in buffer 0 already, with the cursor on it.
void TDataSet::ActivateBuffers() {
  recordCount_ = 1;
  activeRecord_ = 0;
  currentRecord_ = 0;
  bof_ = false;
  eof_ = false;
}

// Moves only the pointer; to is the final index in either direction. With the cursor at 2, a move
// from 0 to 3 leaves it at 1. activeRecord_ is not adjusted, so that is up to the caller.
void TDataSet::MoveBuffer(int from, int to) {
  if (from == to) return;
  TRecordBuffer moved = buffers_[static_cast<std::size_t>(from)];
  buffers_.erase(buffers_.begin() + from);
  buffers_.insert(buffers_.begin() + to, moved);
  // The cursor stays on its record, wherever its buffer went.
  if (currentRecord_ == from)
    currentRecord_ = to;
  else if (from < to && currentRecord_ > from && currentRecord_ <= to)
    --currentRecord_;
  else if (from > to && currentRecord_ >= to && currentRecord_ < from)
    ++currentRecord_;
}

// The bookmark flag decides how the cursor gets there: a buffer marked as lying at an end has no
// record to go to. Nothing moves when the index already matches, so currentRecord_ must be
// corrected whenever the cursor moves by other means.
void TDataSet::SetCurrentRecord(int index) {
  if (currentRecord_ == index) return;
  TRecordBuffer buffer = buffers_[static_cast<std::size_t>(index)];
  switch (GetBookmarkFlag(buffer)) {
    case bfCurrent:
    case bfInserted:
      InternalSetToRecord(buffer);
      break;
    case bfBOF:
      InternalFirst();
      break;
    case bfEOF:
      InternalLast();
      break;
  }
  currentRecord_ = index;
}

void TDataSet::UpdateCursorPos() {
  if (recordCount_ > 0) SetCurrentRecord(activeRecord_);
}

// Reads into the spare, so a failed read leaves the filled buffers as they were. On a full ring
// the first buffer goes behind the new record and becomes the spare; activeRecord_ keeps its
// index, which then means the next record.
bool TDataSet::GetNextRecord() {
  TGetMode mode = gmNext;
  if (recordCount_ > 0) {
    SetCurrentRecord(recordCount_ - 1);
    // A new record not yet posted stands before the cursor's record.
    if (state_ == dsInsert && currentRecord_ == activeRecord_ && GetBookmarkFlag(ActiveBuffer()) == bfCurrent)
      mode = gmCurrent;
  }
  if (GetRecord(buffers_[static_cast<std::size_t>(recordCount_)], mode, true) != grOK) {
    CursorPosChanged();
    return false;
  }
  if (recordCount_ == 0)
    ActivateBuffers();
  else if (recordCount_ < bufferCount_)
    ++recordCount_;
  else
    MoveBuffer(0, recordCount_);
  currentRecord_ = recordCount_ - 1;
  return true;
}

bool TDataSet::GetPriorRecord() {
  if (recordCount_ > 0) SetCurrentRecord(0);
  if (GetRecord(buffers_[static_cast<std::size_t>(recordCount_)], gmPrior, true) != grOK) {
    CursorPosChanged();
    return false;
  }
  if (recordCount_ == 0) {
    ActivateBuffers();
  } else {
    // On a full ring this pushes the last record into the spare's place. Otherwise both counters
    // grow, so that the active record stays the same: 3 records with index 1 active become 4 with
    // index 2 active.
    MoveBuffer(recordCount_, 0);
    if (recordCount_ < bufferCount_) {
      ++recordCount_;
      ++activeRecord_;
    }
  }
  currentRecord_ = 0;
  return true;
}

int TDataSet::GetNextRecords() {
  int count = 0;
  while (recordCount_ < bufferCount_ && GetNextRecord()) ++count;
  return count;
}

int TDataSet::GetPriorRecords() {
  int count = 0;
  while (recordCount_ < bufferCount_ && GetPriorRecord()) ++count;
  return count;
}

// firstRecord_ has to follow the ring's indexes: the distance is positive for records added at the
// front, negative for records dropped there.
void TDataSet::AdjustLinksFirstRecord(int distance) {
  if (distance == 0) return;
  for (TDataSource* source : dataSources_)
    for (TDataLink* link : source->links_)
      if (link->Active()) link->firstRecord_ += distance;
}

// The link that needs the most buffers decides: links asking for 1, 10 and 4 give 10, plus the
// spare.
void TDataSet::UpdateBufferCount() {
  if (!internalOpenComplete_) return;
  int count = 1;
  for (TDataSource* source : dataSources_)
    for (TDataLink* link : source->links_)
      if (link->BufferCount() > count) count = link->BufferCount();
  SetBufferCount(count);
}

void TDataSet::SetBufferCount(int count) {
  if (count < 1) count = 1;
  if (count == bufferCount_ && !buffers_.empty()) return;
  // Shrinking: the buffers before the active record go first, so that it stays.
  int drop = activeRecord_ - count + 1;
  // Going from 5 buffers to 3 with index 4 active gives drop 2: the first two buffers move to the
  // end, where AllocateBuffers frees them, and the active index becomes 2.
  if (drop > 0 && bufferCount_ > 0) {
    for (int i = 0; i < drop; ++i) MoveBuffer(0, static_cast<int>(buffers_.size()) - 1);
    activeRecord_ -= drop;
    recordCount_ -= drop;
    AdjustLinksFirstRecord(-drop);
  }
  AllocateBuffers(count + 1);
  bufferCount_ = count;
  if (recordCount_ > count) recordCount_ = count;
  // The cursor's buffer may have been cut off, so its index must not be relied on by the reads
  // below.
  if (currentRecord_ >= recordCount_) CursorPosChanged();
  if (state_ == dsInactive || recordCount_ == 0) return;
  // Growing: fill after the last record, then before the first.
  GetNextRecords();
  AdjustLinksFirstRecord(GetPriorRecords());
}

void TDataSet::RecreateBuffers() {
  int count = bufferCount_;
  ClearBuffers();
  AllocateBuffers(0);
  AllocateBuffers(count + 1);
}

// Index 0 is accepted even with no records, matching what ClearBuffers sets.
void TDataSet::SetActiveRecord(int index) {
  if (index < 0 || index >= std::max(recordCount_, 1)) RaiseListIndexError(index);
  activeRecord_ = index;
}

void TDataSet::CheckBrowseMode() {
  CheckActive();
  DataEvent(deCheckBrowseMode, 0);
  switch (state_) {
    case dsEdit:
    case dsInsert:
      // Runs before modified_ is read, so that a change written in response to its event still
      // decides for Post.
      UpdateRecord();
      if (modified_)
        Post();
      else
        Cancel();
      break;
    case dsSetKey:
      Post();
      break;
    default:
      break;
  }
}

void TDataSet::First() { MoveToEnd(true); }

void TDataSet::Last() { MoveToEnd(false); }

// The first record read clears both flags, so the flag for the end reached is set only after the
// filling. If no record is found, both stay true from ClearBuffers.
void TDataSet::MoveToEnd(bool first) {
  CheckBrowseMode();
  DoBeforeScroll();
  ClearBuffers();
  try {
    if (first) {
      InternalFirst();
      GetNextRecords();
    } else {
      InternalLast();
      GetPriorRecords();
    }
  } catch (...) {
    (first ? bof_ : eof_) = true;
    DataEvent(deDataSetChange, 0);
    throw;
  }
  (first ? bof_ : eof_) = true;
  DataEvent(deDataSetChange, 0);
  DoAfterScroll();
}

int TDataSet::MoveBy(int distance) {
  CheckBrowseMode();
  int moved = 0;
  DoBeforeScroll();
  if (!((distance > 0 && !eof_) || (distance < 0 && !bof_))) return 0;
  bof_ = false;
  eof_ = false;
  int scroll = 0;
  try {
    for (; distance > 0; --distance, ++moved) {
      if (activeRecord_ < recordCount_ - 1) {
        ++activeRecord_;
        continue;
      }
      // Taken before the read, which may itself fill the last place. Only a read on a full ring
      // shifts the records: with 3 full buffers and index 0 active, moving by 3 takes two steps
      // inside the ring and one read, giving scroll -1 and moved 3.
      bool full = recordCount_ >= bufferCount_;
      if (!GetNextRecord()) {
        eof_ = true;
        break;
      }
      if (full) --scroll;
      activeRecord_ = recordCount_ - 1;
    }
    for (; distance < 0; ++distance, --moved) {
      if (activeRecord_ > 0) {
        --activeRecord_;
        continue;
      }
      bool full = recordCount_ >= bufferCount_;
      if (!GetPriorRecord()) {
        bof_ = true;
        break;
      }
      if (full) ++scroll;
      activeRecord_ = 0;
    }
  } catch (...) {
    DataEvent(deDataSetScroll, scroll);
    throw;
  }
  DataEvent(deDataSetScroll, scroll);
  DoAfterScroll();
  return moved;
}

// Rebuilds the ring around the cursor's record. Without rmExact a missing record is replaced by
// the next or else the prior one, and the ring is emptied if neither exists; with rmExact it is an
// error.
void TDataSet::Resync(TResyncMode mode) {
  TRecordBuffer spare = TempBuffer();
  if (!mode.Contains(rmExact)) {
    UpdateCursorPos();
    if (GetRecord(spare, gmCurrent, false) != grOK && GetRecord(spare, gmNext, false) != grOK &&
        GetRecord(spare, gmPrior, false) != grOK) {
      ClearBuffers();
      DataEvent(deDataSetChange, 0);
      return;
    }
  } else if (GetRecord(spare, gmCurrent, true) != grOK) {
    DatabaseError(db_messages::kRecordNotFound, this);
  }
  // Read before ActivateBuffers resets activeRecord_. With 5 buffers rmCenter gives 2, so two
  // prior records are fetched if they exist; otherwise the record keeps its former row where
  // possible.
  int before = mode.Contains(rmCenter) ? (bufferCount_ - 1) / 2 : activeRecord_;
  MoveBuffer(recordCount_, 0);
  ActivateBuffers();
  try {
    while (before > 0 && GetPriorRecord()) --before;
    GetNextRecords();
    // Near the end too few records follow, so the places left are filled from the front.
    GetPriorRecords();
  } catch (...) {
    DataEvent(deDataSetChange, 0);
    throw;
  }
  DataEvent(deDataSetChange, 0);
}

void TDataSet::Refresh() {
  CheckBrowseMode();
  UpdateCursorPos();
  try {
    InternalRefresh();
  } catch (...) {
    // The buffers are rebuilt even after a failure, before the error goes on.
    Resync({});
    throw;
  }
  Resync({});
}

bool TDataSet::BookmarkAvailable() const {
  return (state_ == dsBrowse || state_ == dsEdit || state_ == dsInsert) && !IsEmpty() &&
         const_cast<TDataSet*>(this)->GetBookmarkFlag(ActiveBuffer()) == bfCurrent;
}

TBookmark TDataSet::GetBookmark() const {
  if (!BookmarkAvailable()) return {};
  return const_cast<TDataSet*>(this)->GetBookmarkData(ActiveBuffer());
}

void TDataSet::GotoBookmark(const TBookmark& bookmark) {
  if (bookmark.empty()) return;
  CheckBrowseMode();
  DoBeforeScroll();
  InternalGotoBookmark(bookmark);
  // rmExact also keeps Resync from calling UpdateCursorPos, which could take the cursor back from
  // the bookmark to the old active record.
  Resync({rmExact, rmCenter});
  DoAfterScroll();
}

}  // namespace classlib
