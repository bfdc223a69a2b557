// TDataCursor: the removal of records whose key duplicates one already in a unique
// index being built, by AddIndex and by a restructure's index rebuild. Both remove the
// duplicates only once the index is complete, so that a build that fails or is stopped
// gives up no record; and the removal itself is all or nothing: the keys and slots of
// every listed record change first, noted in one undo list that a failure plays back,
// and only then are their BLOB chains freed.
#include <cstring>
#include <vector>

#include "engine/data_cursor.h"
#include "engine/data_table.h"
#include "engine/record.h"
#include "engine/record_image.h"
#include "engine/record_undo.h"

namespace vellum {

void TDataCursor::DeleteDuplicateRecord(std::int32_t recordNumber, std::uint32_t buildingIndexes, TRecordUndo& undo,
                                        std::uint8_t* image) {
  TRecord* record = GetRecord(recordNumber, false, kReadForward);
  std::memcpy(image, record->Image(), table_->RecordSize());
  undo.SlotChanged(recordNumber, record->Image(), record->ImageSize());
  ReleaseRecord(record);
  if (record_image::Status(image) != kRecordActive) return;

  std::uint8_t key[kMaxKeySize];
  auto removeKey = [&](std::uint8_t index) {
    if (buildingIndexes & (1u << index)) return;  // it holds no key of the record yet
    SetIndex(index);
    BuildKey(image, key);
    DeleteKey(key);
    undo.KeyDeleted(index, key, keyLength_, recordNumber);
  };
  if (!table_->NoPrimaryIndex()) {
    TEngineIndexDesc primary;
    table_->GetIndexDesc(0, primary);
    if (primary.FieldCount > 0) removeKey(0);
  }
  for (std::int32_t i = 1; i <= table_->SecondaryCount(); ++i) removeKey(static_cast<std::uint8_t>(i));

  // Its "Sys Deleted" entry goes from the active to the deleted range.
  SetIndex(kSysDeletedIndex);
  std::uint8_t header[TRecordHeader::kStoredSize];
  std::memcpy(header, image, sizeof header);
  std::uint8_t deletedKey[kMaxKeySize];
  BuildDeletedKey(header, key);
  record_image::SetStatus(header, kRecordDeleted);
  BuildDeletedKey(header, deletedKey);
  ReplaceKey(key, deletedKey, recordNumber);
  undo.KeyReplaced(kSysDeletedIndex, key, deletedKey, keyLength_, recordNumber);

  record = GetRecord(recordNumber, false, kReadForward);
  DeleteSlot(record);
  ReleaseRecord(record);
  DecActiveCount();
  undo.MarkChanged();
}

void TDataCursor::DeleteDuplicateRecords(const std::vector<std::int32_t>& records, std::uint32_t buildingIndexes) {
  if (records.empty()) return;
  const std::uint8_t previous = indexNumber_;
  const std::size_t size = table_->RecordSize();
  std::vector<std::uint8_t> images(records.size() * size);
  {
    TRecordUndoScope undo;
    undo->Begin(*table_);
    try {
      for (std::size_t i = 0; i < records.size(); ++i)
        DeleteDuplicateRecord(records[i], buildingIndexes, *undo, images.data() + i * size);
    } catch (...) {
      try {
        undo->Undo(*this, *table_);
      } catch (...) {
      }
      SetIndex(previous);
      throw;
    }
  }
  SetIndex(previous);
  if (!table_->HasBlobFields()) return;
  // The records are gone; their BLOBs are emptied, which frees the chains, and the
  // deleted slots keep no reference to them.
  for (std::size_t i = 0; i < records.size(); ++i) {
    std::uint8_t* image = images.data() + i * size;
    if (record_image::Status(image) != kRecordActive) continue;
    OpenBlobsForDelete(image);
    AssignNewBlobIds(image, true);
    StoreModifiedBlobs();
    RestoreBlobOffsets(image, true);
    FreeBlobBuffers(false);
    TRecord* record = GetRecord(records[i], false, kReadForward);
    record->CopyFields(image);
    ReleaseRecord(record);
  }
}

}  // namespace vellum
