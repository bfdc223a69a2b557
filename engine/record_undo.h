#pragma once
// TRecordUndo: what one insert, modify or delete of a cursor has changed so far, so that
// an operation that fails part-way on an exclusive table, or inside a transaction, can
// be reversed in the caches: the keys it inserted, deleted or replaced, the old images
// of the record slots it changed, the data file's slot counters and the active record
// count. A shared table outside a transaction instead drops its caches, which hold
// nothing but this operation's change.
//
// It also holds the operation's keys of every index and the BLOB buffers' states, so
// that an operation allocates nothing per record: undo lists are kept for reuse per
// thread (TRecordUndoScope).
#include <cstdint>
#include <vector>

#include "engine/data_file.h"
#include "engine/index_layout.h"

namespace vellum {

class TDataCursor;
class TDataTable;
class TSystemList;

class TRecordUndo {
 public:
  // Every index a record takes part in: 0..30 and "Sys Deleted".
  static constexpr std::int32_t kIndexSlots = 32;

  // Forgets what an earlier operation noted, so that a failure before Begin reverses
  // nothing of that operation.
  void Reset();
  // Reset, and the counters of the table saved.
  void Begin(TDataTable& table);
  bool HasChanges() const { return changed_; }
  // Something beyond keys and slots changed (the counters are compared at undo).
  void MarkChanged() { changed_ = true; }

  void KeyInserted(std::uint8_t index, const std::uint8_t* key, std::int32_t length, std::int32_t recordNumber);
  void KeyDeleted(std::uint8_t index, const std::uint8_t* key, std::int32_t length, std::int32_t recordNumber);
  void KeyReplaced(std::uint8_t index, const std::uint8_t* oldKey, const std::uint8_t* newKey, std::int32_t length,
                   std::int32_t recordNumber);
  // The image of a record slot before the operation changed it.
  void SlotChanged(std::int32_t recordNumber, const std::uint8_t* image, std::int32_t size);

  // Reverses the noted changes, newest first, and puts the counters back; the cursor's
  // current index is left as the last key change needed it.
  void Undo(TDataCursor& cursor, TDataTable& table);

  // Scratch keys of the operation: the new and the old key of each index slot.
  std::uint8_t* NewKey(std::int32_t slot) { return newKeys_[slot]; }
  std::uint8_t* OldKey(std::int32_t slot) { return oldKeys_[slot]; }

  // The BLOB buffers of the cursor: all modified ones belong to one record (else the
  // store would fail half-way with 8963); their states before the store, and putting
  // them back when the caches they were stored into are dropped.
  static bool ModifiedBlobsShareOwner(const TSystemList& buffers);
  void SaveBlobStates(const TSystemList& buffers);
  void RestoreBlobStates(const TSystemList& buffers) const;

 private:
  enum class TKind : std::uint8_t { Inserted, Deleted, Replaced, Slot };
  struct TEntry {
    TKind Kind;
    std::uint8_t Index;
    std::int32_t RecordNumber;
    std::int32_t Length;
    std::size_t Data;  // offset into data_: the key (the old, then the new one), or the image
  };
  struct TBlobState {
    const void* Buffer;
    std::int32_t SavedFirstBlock;
    std::int32_t BlobId;
    bool Modified;
  };

  std::size_t Keep(const std::uint8_t* bytes, std::int32_t length);

  bool changed_ = false;
  std::vector<TEntry> entries_;
  std::vector<std::uint8_t> data_;
  TDataFile::TSlotCounters counters_;
  std::int32_t activeCount_ = 0;
  std::vector<TBlobState> blobStates_;
  std::uint8_t newKeys_[kIndexSlots][kMaxKeySize] = {};
  std::uint8_t oldKeys_[kIndexSlots][kMaxKeySize] = {};
};

// Lends the calling thread's spare undo list to one record operation and takes it back
// at the end; a nested operation gets a list of its own.
class TRecordUndoScope {
 public:
  TRecordUndoScope();
  ~TRecordUndoScope();
  TRecordUndoScope(const TRecordUndoScope&) = delete;
  TRecordUndoScope& operator=(const TRecordUndoScope&) = delete;
  TRecordUndo& operator*() const { return *undo_; }
  TRecordUndo* operator->() const { return undo_; }
  TRecordUndo* Get() const { return undo_; }

 private:
  TRecordUndo* undo_;
};

}  // namespace vellum
