/*
 * Logs what one record operation does to keys and record slots, and replays the log backwards to
 * reverse it. Each change becomes a small entry in entries_, while its key or image bytes are
 * appended to the shared pool data_. Begin must run before Undo, because Reset leaves the saved
 * counters and active count of an earlier operation in place. BLOB buffer states are saved and
 * restored separately; Undo doesn't touch them. At the end, TRecordUndoScope recycles these logs
 * through a per-thread stack.
 */
#include "engine/record_undo.h"

#include <cstring>
#include <memory>

#include "engine/blob_buffer.h"
#include "engine/data_cursor.h"
#include "engine/data_table.h"
#include "engine/record.h"

namespace vellum {

void TRecordUndo::Reset() {
  changed_ = false;
  entries_.clear();
  data_.clear();
  blobStates_.clear();
}

void TRecordUndo::Begin(TDataTable& table) {
  Reset();
  counters_ = table.DataFile().SlotCounters();
  activeCount_ = table.ActiveCount();
}

// Returns an offset rather than a pointer, since a later insert may reallocate data_ and move the
// bytes.
std::size_t TRecordUndo::Keep(const std::uint8_t* bytes, std::int32_t length) {
  const std::size_t at = data_.size();
  data_.insert(data_.end(), bytes, bytes + length);
  return at;
}

void TRecordUndo::KeyInserted(std::uint8_t index, const std::uint8_t* key, std::int32_t length,
                              std::int32_t recordNumber) {
  changed_ = true;
  entries_.push_back({TKind::Inserted, index, recordNumber, length, Keep(key, length)});
}

void TRecordUndo::KeyDeleted(std::uint8_t index, const std::uint8_t* key, std::int32_t length,
                             std::int32_t recordNumber) {
  changed_ = true;
  entries_.push_back({TKind::Deleted, index, recordNumber, length, Keep(key, length)});
}

void TRecordUndo::KeyReplaced(std::uint8_t index, const std::uint8_t* oldKey, const std::uint8_t* newKey,
                              std::int32_t length, std::int32_t recordNumber) {
  changed_ = true;
  // The two keys must lie back to back, old first, because the entry holds one offset and one
  // length. With length 12 and offset 40, the old key takes bytes 40 to 51 and the new one 52 to
  // 63.
  const std::size_t at = Keep(oldKey, length);
  Keep(newKey, length);
  entries_.push_back({TKind::Replaced, index, recordNumber, length, at});
}

void TRecordUndo::SlotChanged(std::int32_t recordNumber, const std::uint8_t* image, std::int32_t size) {
  changed_ = true;
  for (const TEntry& entry : entries_)
    if (entry.Kind == TKind::Slot && entry.RecordNumber == recordNumber) return;  // the first image counts
  entries_.push_back({TKind::Slot, 0, recordNumber, size, Keep(image, size)});
}

void TRecordUndo::Undo(TDataCursor& cursor, TDataTable& table) {
  for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry) {
    const std::uint8_t* bytes = data_.data() + entry->Data;
    switch (entry->Kind) {
      case TKind::Inserted:
        cursor.SetIndex(entry->Index);
        cursor.DeleteKey(bytes);
        break;
      case TKind::Deleted:
        cursor.SetIndex(entry->Index);
        cursor.InsertKey(bytes, entry->RecordNumber);
        break;
      case TKind::Replaced:
        cursor.SetIndex(entry->Index);
        // The index now holds the new key, so that one is looked up and the old one put in its
        // place.
        cursor.ReplaceKey(bytes + entry->Length, bytes, entry->RecordNumber);
        break;
      case TKind::Slot: {
        // A slot taken at the end goes with the counters; an existing one gets its
        // image back.
        if (entry->RecordNumber >= counters_.NextRecord) break;
        TRecord* record = nullptr;
        if (!table.GetRecord(nullptr, entry->RecordNumber, false, false, kReadForward, record)) break;
        std::memcpy(record->Image(), bytes,
                    static_cast<std::size_t>(std::min<std::int32_t>(entry->Length, record->ImageSize())));
        record->SetModified(true);
        table.ReleaseRecord(record);
        break;
      }
    }
  }
  table.DataFile().RestoreSlotCounters(counters_);
  table.SetActiveCount(activeCount_);
  entries_.clear();
  data_.clear();
  changed_ = false;
}

// Unmodified buffers are ignored, so a list with none modified yields true.
bool TRecordUndo::ModifiedBlobsShareOwner(const TSystemList& buffers) {
  bool first = true;
  std::int32_t owner = 0;
  for (std::int32_t i = 0; i < buffers.Count; ++i) {
    const TBlobBuffer* buffer = buffers.At<TBlobBuffer>(i);
    if (!buffer->Modified) continue;
    if (first) {
      owner = buffer->OwnerRecord;
      first = false;
    } else if (buffer->OwnerRecord != owner) {
      return false;
    }
  }
  return true;
}

void TRecordUndo::SaveBlobStates(const TSystemList& buffers) {
  blobStates_.clear();
  for (std::int32_t i = 0; i < buffers.Count; ++i) {
    const TBlobBuffer* buffer = buffers.At<TBlobBuffer>(i);
    blobStates_.push_back({buffer, buffer->SavedFirstBlock, buffer->BlobId, buffer->Modified});
  }
}

void TRecordUndo::RestoreBlobStates(const TSystemList& buffers) const {
  for (const TBlobState& state : blobStates_) {
    for (std::int32_t i = 0; i < buffers.Count; ++i) {
      TBlobBuffer* buffer = buffers.At<TBlobBuffer>(i);
      // The saved pointer is only compared, never dereferenced, so a state whose buffer has left
      // the list is passed over.
      if (buffer != state.Buffer) continue;
      buffer->SavedFirstBlock = state.SavedFirstBlock;
      buffer->BlobId = state.BlobId;
      buffer->Modified = state.Modified;
    }
  }
}

namespace {

// The spare lists of this thread; an operation takes the last one, or a new one.
struct TSpareUndoLists {
  std::vector<std::unique_ptr<TRecordUndo>> Lists;
};
thread_local TSpareUndoLists spares;

}  // namespace

TRecordUndoScope::TRecordUndoScope() {
  if (spares.Lists.empty()) {
    undo_ = new TRecordUndo();
  } else {
    // The list leaves the stack while in use, so a nested scope can't pick up the same one.
    undo_ = spares.Lists.back().release();
    spares.Lists.pop_back();
  }
  // A returned list still carries its last operation's entries; clearing them keeps the vectors'
  // capacity for reuse.
  undo_->Reset();
}

TRecordUndoScope::~TRecordUndoScope() {
  try {
    spares.Lists.emplace_back(undo_);
  } catch (...) {
    // If the stack can't grow, the list hasn't been taken over yet and is freed here; an exception
    // must not leave the destructor.
    delete undo_;
  }
}

}  // namespace vellum
