// TDataCursor: whole records. Blank and initialised images, the required, minimum and
// maximum checks, reading the current, next and prior record, copying a record for a
// new one, inserting, modifying and deleting with the maintenance of every index, and
// the record and table locks.
//
// A change that fails after it began to change keys or counters leaves nothing half
// done: the checks that can fail come first, and a later failure either drops the
// caches of a shared table (which then hold only this change, as every change is
// written through) or, for an exclusive table and inside a transaction, reverses the
// operation's own key, counter and slot changes from its undo list.
#include <algorithm>
#include <cstring>
#include <exception>
#include <string>

#include "classlib/core/date_time.h"
#include "classlib/core/date_time_text.h"
#include "classlib/core/number_text.h"
#include "classlib/core/string_utils.h"
#include "engine/blob_buffer.h"
#include "engine/blob_handles.h"
#include "engine/cursor_field_access.h"
#include "engine/cursor_read_scope.h"
#include "engine/cursor_start_over.h"
#include "engine/data_cursor.h"
#include "engine/data_table.h"
#include "engine/failure_sequence.h"
#include "engine/file_integers.h"
#include "engine/record.h"
#include "engine/record_undo.h"
#include "support/bcd_storage.h"
#include "support/collation.h"
#include "support/format_settings_lock.h"
#include "support/records_bitmap.h"
#include "support/value_text.h"

namespace vellum {
namespace {

using classlib::TDateTime;

// The auto-increment counter's next value, as the data file draws it.
std::int32_t NextCounterValue(std::int32_t last) { return last == INT32_MAX ? 1 : last + 1; }

std::int32_t TodayDayNumber() { return classlib::DateTimeToTimeStamp(classlib::Date()).Date; }
std::int32_t TimeOfDayMSecs(TDateTime value) { return classlib::DateTimeToTimeStamp(value).Time; }
double TimeStampMSecs(TDateTime value) { return classlib::TimeStampToMSecs(classlib::DateTimeToTimeStamp(value)); }

bool SameWord(std::string_view text, std::string_view word) { return classlib::SameText(text, word); }

// A default text in the stored form of the field, under the format settings in force.
void DefaultValue(const TEngineFieldDesc& desc, const std::string& text, std::uint8_t* value) {
  using namespace file_integers;
  switch (desc.DataType) {
    case kFieldTypeString:
      std::memcpy(value, text.data(), std::min<std::size_t>(text.size(), kFieldValueSize - 1));
      break;
    case kFieldTypeDate:
      PutI32(value, SameWord(text, "DATE") ? TodayDayNumber()
                                           : classlib::DateTimeToTimeStamp(classlib::StrToDate(text)).Date);
      break;
    case kFieldTypeBoolean:
      PutU16(value, TextToBoolean(text) ? 1 : 0);
      break;
    case kFieldTypeSmallInt:
    case kFieldTypeWord:
      PutU16(value, static_cast<std::uint16_t>(classlib::StrToInt(text)));
      break;
    case kFieldTypeInteger:
      PutI32(value, classlib::StrToInt(text));
      break;
    case kFieldTypeFloat:
      PutDouble(value, classlib::StrToFloat(text));
      break;
    case kFieldTypeBCD:
      PutI64(value, CurrToBCDStorage(desc.Scale, classlib::StrToCurr(text)));
      break;
    case kFieldTypeTime:
      PutI32(value, TimeOfDayMSecs(SameWord(text, "TIME") ? classlib::Time() : classlib::StrToTime(text)));
      break;
    case kFieldTypeTimeStamp: {
      TDateTime stamp;
      if (SameWord(text, "NOW")) {
        stamp = classlib::Now();
      } else if (SameWord(text, "DATE")) {
        stamp = classlib::Date();
      } else if (SameWord(text, "TIME")) {
        stamp = classlib::Time();  // the time of day on 30 December 1899
      } else {
        stamp = classlib::StrToDateTime(text);
      }
      PutDouble(value, TimeStampMSecs(stamp));
      break;
    }
    default:
      break;  // the zero value
  }
}

template <class T>
bool Within(T value, T limit, bool isMaximum) {
  return isMaximum ? !(value > limit) : !(value < limit);
}

// Compares two BCD storage values as the numbers they stand for.
int CompareBCD(TBCDStorage a, TBCDStorage b) {
  if (BCDStorageScale(a) == BCDStorageScale(b)) {
    // The same scale: the digits in front of the scale digit order them.
    const std::int64_t x = a / 10;
    const std::int64_t y = b / 10;
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  const double x = BCDStorageToFloat(a);
  const double y = BCDStorageToFloat(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

// Runs a step of the unwinding of a failed operation; its own failure must not hide the
// one that is being reported.
template <class F>
void Unwinding(F&& step) {
  try {
    step();
  } catch (...) {
  }
}

// The indexes a record takes part in, besides "Sys Deleted": the primary index when it
// has fields, then every secondary index.
std::int32_t CollectIndexes(TDataTable& table, std::uint8_t* indexes) {
  std::int32_t count = 0;
  if (!table.NoPrimaryIndex()) {
    TEngineIndexDesc primary;
    table.GetIndexDesc(0, primary);
    if (primary.FieldCount > 0) indexes[count++] = 0;
  }
  const std::int32_t secondaries = std::min(table.SecondaryCount(), kMaxSecondaryIndexes);
  for (std::int32_t i = 1; i <= secondaries; ++i) indexes[count++] = static_cast<std::uint8_t>(i);
  return count;
}

// Calls the function with each field of the table, in the order of their positions.
template <class F>
void ForEachTableField(TDataCursor& cursor, F&& f) {
  const std::int32_t count = TableFieldCount(cursor);
  for (std::int32_t position = 1; position <= count; ++position) {
    if (const TEngineFieldDesc* desc = TableFieldDescAt(cursor, position)) f(*desc);
  }
}

// Makes the index current unless it is already: loading an index's settings is a good
// part of the cost of a small record's insert.
void UseIndex(TDataCursor& cursor, std::uint8_t index) {
  if (cursor.IndexNumber() != index) cursor.SetIndex(index);
}

// The image header that the "Sys Deleted" key of an active record is built from.
void ActiveHeader(std::int32_t rowId, std::uint8_t* header) {
  std::memset(header, 0, TRecordHeader::kStoredSize);
  header[TRecordHeader::kStatusOffset] = kRecordActive;
  record_image::SetRowId(header, rowId);
}

}  // namespace

// ---------------------------------------------------------------------------------
// Images and checks

void TDataCursor::BlankRecord(std::uint8_t* image) const { std::memset(image, 0, recordSize_); }

void TDataCursor::InitRecord(std::uint8_t* image) {
  std::memset(image, 0, recordSize_);
  if (!hasDefaults_) return;
  TFormatSettingsScope settings(languageId_, sortId_);
  ForEachTableField(*this, [&](const TEngineFieldDesc& desc) {
    const std::string text = desc.GetDefaultValue();
    if (text.empty()) return;
    std::uint8_t value[kFieldValueSize + 1] = {};
    DefaultValue(desc, text, value);
    WriteFieldValue(desc, image, false, value);
  });
}

void TDataCursor::CheckRecord(const std::uint8_t* image) {
  if (!hasChecks_) return;
  TFormatSettingsScope settings(languageId_, sortId_);
  ForEachTableField(*this, [&](const TEngineFieldDesc& desc) {
    const std::string minimum = desc.GetMinValue();
    const std::string maximum = desc.GetMaxValue();
    if (desc.Required == 0 && minimum.empty() && maximum.empty()) return;
    std::uint8_t value[kFieldValueSize + 1] = {};
    bool isNull = false;
    ReadFieldValue(desc, image, isNull, value);
    if (desc.Required != 0 && isNull) SignalEngineError(kErrRequired, tableName_, desc.GetName(), "", "");
    if (!minimum.empty() && !CheckFieldLimit(minimum, false, desc, value))
      SignalEngineError(kErrBelowMinimum, tableName_, desc.GetName(), "", "");
    if (!maximum.empty() && !CheckFieldLimit(maximum, true, desc, value))
      SignalEngineError(kErrAboveMaximum, tableName_, desc.GetName(), "", "");
  });
}

bool TDataCursor::CheckFieldLimit(std::string_view text, bool isMaximum, const TEngineFieldDesc& desc,
                                  const std::uint8_t* value) {
  using namespace file_integers;
  switch (desc.DataType) {
    case kFieldTypeString: {
      const std::string limit(text);
      char current[kFieldValueSize + 1] = {};
      std::memcpy(current, value, std::min<std::size_t>(desc.StoredSize, kFieldValueSize));
      const int order = CompareStrings(languageId_, sortId_, current, limit.c_str(), 0, false);
      return Within(order, 0, isMaximum);
    }
    case kFieldTypeDate:
      return Within(GetI32(value), classlib::DateTimeToTimeStamp(classlib::StrToDate(text)).Date, isMaximum);
    case kFieldTypeSmallInt:
      return Within<std::int32_t>(static_cast<std::int16_t>(GetU16(value)), classlib::StrToInt(text), isMaximum);
    case kFieldTypeInteger:
      return Within<std::int64_t>(GetI32(value), classlib::StrToInt(text), isMaximum);
    case kFieldTypeWord:
      return Within<std::int64_t>(GetU16(value), static_cast<std::uint32_t>(classlib::StrToInt(text)), isMaximum);
    case kFieldTypeFloat:
      return Within(GetDouble(value), classlib::StrToFloat(text), isMaximum);
    case kFieldTypeBCD:
      return Within(CompareBCD(GetI64(value), CurrToBCDStorage(desc.Scale, classlib::StrToCurr(text))), 0,
                    isMaximum);
    case kFieldTypeTime:
      return Within(GetI32(value), TimeOfDayMSecs(classlib::StrToTime(text)), isMaximum);
    case kFieldTypeTimeStamp:
      return Within(GetDouble(value), TimeStampMSecs(classlib::StrToDateTime(text)), isMaximum);
    default:
      return true;
  }
}

// ---------------------------------------------------------------------------------
// Reading records

TEngineErrorCode TDataCursor::GetCurrentRecord(std::uint8_t* image, bool lock) {
  return ReadingTable(*this, [&] {
    // The ends of the view come first, so that no lock is taken where there is no record.
    TEngineErrorCode end = kErrNone;
    if (bof_ && eof_) {
      end = kErrNoCurrentRecord;
    } else if (bof_) {
      end = kErrBOF;
    } else if (eof_) {
      end = kErrEOF;
    }
    if (end != kErrNone) {
      if (image) BlankRecord(image);
      return end;
    }
    if (lock) {
      const std::int32_t locked = exclusive_ ? 0 : GetCurrentRecordNo();
      LockRecord(0);
      if (!exclusive_) {
        // The record as it stands now, against the copy the caller started from.
        RunStartingOver([&] { ReadCurrentRecord(kReadForward); });
        if (image && (GetCurrentRecordNo() != locked || std::memcmp(CurrentImage(), image, recordSize_) != 0)) {
          UnlockRecord(locked);
          Fail(kErrRecordChanged);
        }
      }
    }
    RunStartingOver([&] { ReadCurrentRecord(kReadForward); });
    if (image) std::memcpy(image, CurrentImage(), recordSize_);
    return kErrNone;
  });
}

// Moves the cursor one record on (or back), from before the start onto the first record
// (from after the end onto the last), and gives the record it then stands on.
// Inline: it is the body of the two step operations, which run once per record read.
inline TEngineErrorCode TDataCursor::StepAndRead(bool forward, std::uint8_t* image) {
  const auto atEnd = [&] { return forward ? eof_ : bof_; };
  RunStartingOver([&] {
    if (forward ? bof_ : eof_) {
      if (forward)
        GoFirst();
      else
        GoLast();
    } else {
      Skip(forward ? 1 : -1);
    }
    if (!atEnd()) ReadCurrentRecord(forward ? kReadForward : kReadBackward);
  });
  if (atEnd()) {
    if (image) BlankRecord(image);
    return forward ? kErrEOF : kErrBOF;
  }
  if (image) std::memcpy(image, CurrentImage(), recordSize_);
  return kErrNone;
}

TEngineErrorCode TDataCursor::GetNextRecord(std::uint8_t* image) {
  return ReadingTable(*this, [&] { return StepAndRead(true, image); });
}

TEngineErrorCode TDataCursor::GetPriorRecord(std::uint8_t* image) {
  return ReadingTable(*this, [&] { return StepAndRead(false, image); });
}

TEngineErrorCode TDataCursor::CopyCurrentRecord(std::uint8_t* image) {
  const bool none = ReadingTable(*this, [&] {
    if (bof_ && eof_) return true;
    RunStartingOver([&] { ReadCurrentRecord(kReadForward); });
    return false;
  });
  if (none) return kErrNoCurrentRecord;
  BlankRecord(image);
  std::uint8_t* source = CurrentImage();
  std::uint8_t value[kFieldValueSize + 1];
  for (std::int32_t position = 1; position <= fieldCount_; ++position) {
    const TEngineFieldDesc* desc = FieldDescAt(position);
    if (!desc) continue;
    bool isNull = true;
    std::memset(value, 0, sizeof(value));
    ReadFieldValue(*desc, source, isNull, value);
    if (isNull) continue;
    if (desc->DataType != kFieldTypeBlob) {
      WriteFieldValue(*desc, image, true, value);
      continue;
    }
    // A BLOB is copied whole into a new buffer of the target image.
    const std::uint16_t field = fieldNumbersAreIds_ ? desc->Number : static_cast<std::uint16_t>(position);
    TEngineErrorCode code = OpenBlob(field, source, kBlobRead, false, 1);
    if (code == kErrNone) {
      const std::int32_t reference = file_integers::GetI32(source + desc->Offset + kBlobReferenceOffset);
      const TBlobBuffer* from = reference < 0 && reference != INT32_MIN ? FindBlobHandle(-reference) : nullptr;
      code = OpenBlob(field, image, kBlobWrite, false, 1);
      if (code == kErrNone && from && from->Length() > 0)
        code = WriteBlob(field, image, false, 0, from->GetData(), from->Length());
      const TEngineErrorCode freed = FreeBlob(field, source, 1, false);
      if (code == kErrNone) code = freed;
    }
    if (code != kErrNone) Fail(code);
  }
  if (noAutoInc_) record_image::SetRowId(image, record_image::RowId(source));
  return kErrNone;
}

// ---------------------------------------------------------------------------------
// Changing records

namespace {

// Takes back what a failed change did to the table: by its undo inside an exclusive
// table or a transaction, otherwise by dropping the table's cache to read it again.
void TakeBackChanges(TDataCursor& cursor, TRecordUndo& undo, const TSystemList& blobBuffers) {
  TDataTable& table = *cursor.Table();
  if (table.IsExclusive() || table.InTransaction()) {
    Unwinding([&] { undo.Undo(cursor, table); });
  } else {
    Unwinding([&] { cursor.DropTableCache(false, true); });
    undo.RestoreBlobStates(blobBuffers);
  }
}

}  // namespace

// The end of a change that is in the table: back on the index the cursor had, the view
// and the position follow it (place), then the record lock (with unlock) and the modify
// lock are given back whatever failed before; the first failure is reported after all
// three steps, so that a lock that did not unlock is not taken for success.
template <class Place>
void TDataCursor::FinishChange(std::uint8_t index, std::int32_t n, bool unlock, Place&& place) {
  std::exception_ptr failure;
  RunKeepingFirstFailure(failure, [&] {
    UseIndex(*this, index);
    place();
  });
  // A record that no cursor of the process locked (a change made without the lock of
  // GetCurrentRecord) has no lock to give back.
  if (unlock && table_->CursorLocks().IsSet(n)) RunKeepingFirstFailure(failure, [&] { UnlockRecord(n); });
  RunKeepingFirstFailure(failure, [&] { EndModify(); });
  if (failure) std::rethrow_exception(failure);
}

void TDataCursor::InsertRecord(std::uint8_t* image, bool reposition) {
  if (readOnly_) Fail(kErrAccessDenied);
  BeginModify();
  TRecordUndoScope undo;
  const std::uint8_t remembered = indexNumber_;
  std::int32_t n = 0;
  bool locked = false;
  TRecord* slot = nullptr;
  try {
    n = NextFreeRecord();
    LockRecord(n);
    locked = true;
    CheckRecord(image);
    if (!noAutoInc_) record_image::SetRowId(image, NextCounterValue(GetLastAutoInc()));
    const std::int32_t rowId = record_image::RowId(image);
    if (!TRecordUndo::ModifiedBlobsShareOwner(blobBuffers_)) Fail(kErrBlobCorrupt);

    // Every key is built and tested before the first change.
    std::uint8_t indexes[TRecordUndo::kIndexSlots];
    const std::int32_t indexCount = CollectIndexes(*table_, indexes);
    const bool testDuplicates = !queryResult_ || querySource_;
    for (std::int32_t i = 0; i < indexCount; ++i) {
      UseIndex(*this, indexes[i]);
      BuildKey(image, undo->NewKey(i));
      if (testDuplicates && HasDuplicateKey(undo->NewKey(i))) RaiseDuplicateKey();
    }

    undo->Begin(*table_);
    undo_ = undo.Get();
    // Backwards, so that the first insert needs no switch of the index.
    for (std::int32_t i = indexCount - 1; i >= 0; --i) {
      UseIndex(*this, indexes[i]);
      InsertKey(undo->NewKey(i), n);
      undo->KeyInserted(indexes[i], undo->NewKey(i), keyLength_, n);
    }

    // The slot and its "Sys Deleted" entry.
    UseIndex(*this, kSysDeletedIndex);
    const bool appended = n == table_->DataFile().NextRecordNumber();
    slot = TakeFreeRecord();
    std::uint8_t header[TRecordHeader::kStoredSize];
    ActiveHeader(rowId, header);
    std::uint8_t* newKey = undo->NewKey(kSysDeletedIndex);
    std::uint8_t* oldKey = undo->OldKey(kSysDeletedIndex);
    BuildDeletedKey(header, newKey);
    if (appended) {
      undo->MarkChanged();
      InsertKey(newKey, n);
      undo->KeyInserted(kSysDeletedIndex, newKey, keyLength_, n);
    } else {
      undo->SlotChanged(n, slot->Image(), slot->ImageSize());
      BuildDeletedKey(slot->Image(), oldKey);
      ReplaceKey(oldKey, newKey, n);
      undo->KeyReplaced(kSysDeletedIndex, oldKey, newKey, keyLength_, n);
    }

    // The header's counters and the record itself.
    if (noAutoInc_) {
      slot->Clear(false);
      const std::int32_t next = NextCounterValue(GetLastAutoInc());
      SetLastAutoInc(std::max(next, rowId));
    } else {
      slot->Clear(true);
    }
    slot->CopyFields(image);
    slot->SetRowId(rowId);
    IncActiveCount();

    if (table_->HasBlobFields()) {
      undo->SaveBlobStates(blobBuffers_);
      AssignNewBlobIds(slot->Image(), true);
      StoreModifiedBlobs();
      RestoreBlobOffsets(slot->Image(), true);
      FreeBlobBuffers(false);
    }
    record_->SetImageSize(recordSize_);
    std::memcpy(record_->Image(), slot->Image(), slot->ImageSize());
    record_->SetRecordNumber(n);
    ReleaseRecord(slot);
    slot = nullptr;
    if (!exclusive_ && !filesReadOnly_) WriteTableCache(false, true, true);
    undo_ = nullptr;
  } catch (...) {
    undo_ = nullptr;
    if (slot) Unwinding([&] { ReleaseRecord(slot); });
    if (undo->HasChanges()) TakeBackChanges(*this, *undo, blobBuffers_);
    Unwinding([&] { UseIndex(*this, remembered); });
    if (reposition) Unwinding([&] {
        RecountView();
        Resync();
      });
    if (locked) Unwinding([&] { UnlockRecord(n); });
    Unwinding([&] { EndModify(); });
    throw;
  }

  // The record is in; what follows only places the cursor.
  FinishChange(remembered, n, true, [&] {
    // The view follows every change; only the position waits for re-positioning.
    AfterRecordChange(n, CurrentImage());
    if (reposition) {
      // The view is not empty any more: the cursor stands on the new record, not at
      // the ends of an empty view.
      if (bof_ && eof_) bof_ = eof_ = false;
      Resync();
    }
  });
}

void TDataCursor::ModifyRecord(std::uint8_t* image, bool unlock, bool reposition) {
  if (readOnly_) Fail(kErrAccessDenied);
  BeginModify();
  TRecordUndoScope undo;
  const std::uint8_t remembered = indexNumber_;
  const std::int32_t n = GetCurrentRecordNo();
  try {
    if (n == 0) Fail(kErrNoCurrentRecord);
    CheckRecord(image);
    std::uint8_t* current = CurrentImage();
    if (!noAutoInc_) record_image::SetRowId(image, record_image::RowId(current));
    const std::int32_t rowId = record_image::RowId(image);
    if (!TRecordUndo::ModifiedBlobsShareOwner(blobBuffers_)) Fail(kErrBlobCorrupt);

    std::uint8_t indexes[TRecordUndo::kIndexSlots];
    std::int32_t indexCount = CollectIndexes(*table_, indexes);
    // With given row ids, a changed row id moves the record in "Sys Deleted" too.
    if (noAutoInc_) indexes[indexCount++] = kSysDeletedIndex;
    bool changed[TRecordUndo::kIndexSlots] = {};
    bool anyKeyChanged = false;
    const bool testDuplicates = !queryResult_ || querySource_;
    for (std::int32_t i = 0; i < indexCount; ++i) {
      UseIndex(*this, indexes[i]);
      if (indexes[i] == kSysDeletedIndex) {
        std::uint8_t header[TRecordHeader::kStoredSize];
        ActiveHeader(rowId, header);
        BuildDeletedKey(header, undo->NewKey(i));
        ActiveHeader(record_image::RowId(current), header);
        BuildDeletedKey(header, undo->OldKey(i));
      } else {
        BuildKey(image, undo->NewKey(i));
        BuildKey(current, undo->OldKey(i));
      }
      changed[i] = CompareKeys(undo->NewKey(i), undo->OldKey(i), keyLength_) != 0;
      anyKeyChanged = anyKeyChanged || changed[i];
      if (testDuplicates && changed[i] && HasDuplicateKey(undo->NewKey(i))) RaiseDuplicateKey();
    }

    undo->Begin(*table_);
    undo_ = undo.Get();
    if (noAutoInc_ && rowId > GetLastAutoInc()) {
      undo->MarkChanged();
      SetLastAutoInc(rowId);
    }
    for (std::int32_t i = indexCount - 1; i >= 0; --i) {
      if (!changed[i]) continue;
      UseIndex(*this, indexes[i]);
      ReplaceKey(undo->OldKey(i), undo->NewKey(i), n);
      undo->KeyReplaced(indexes[i], undo->OldKey(i), undo->NewKey(i), keyLength_, n);
    }

    TRecord* cached = GetRecord(n, false, kReadForward);
    undo->SlotChanged(n, cached->Image(), cached->ImageSize());
    ReleaseRecord(cached);
    record_->CopyFields(image);
    record_->SetRowId(rowId);
    if (table_->HasBlobFields()) {
      undo->SaveBlobStates(blobBuffers_);
      AssignNewBlobIds(record_->Image(), true);
      StoreModifiedBlobs();
      RestoreBlobOffsets(record_->Image(), true);
      FreeBlobBuffers(false);
    }
    cached = GetRecord(n, false, kReadForward);
    std::memcpy(cached->Image(), record_->Image(), cached->ImageSize());
    cached->SetModified(true);
    ReleaseRecord(cached);
    if (!exclusive_ && !filesReadOnly_) WriteTableCache(false, true, anyKeyChanged);
    undo_ = nullptr;
  } catch (...) {
    undo_ = nullptr;
    if (undo->HasChanges()) TakeBackChanges(*this, *undo, blobBuffers_);
    Unwinding([&] { UseIndex(*this, remembered); });
    // The cursor's copy of the record is the table's again.
    Unwinding([&] {
      if (reposition) RecountView();
      if (n != 0) {
        if (reposition) {
          Resync();
        } else {
          ReadCurrentRecord(kReadForward);
        }
      }
    });
    Unwinding([&] { EndModify(); });
    throw;
  }

  FinishChange(remembered, n, unlock, [&] {
    // The view follows every change; only the position waits for re-positioning.
    AfterRecordChange(n, CurrentImage());
    if (reposition) Resync();
  });
}

void TDataCursor::DeleteRecord(const std::uint8_t* image, bool reposition) {
  if (readOnly_) Fail(kErrAccessDenied);
  BeginModify();
  TRecordUndoScope undo;
  const std::uint8_t remembered = indexNumber_;
  std::int32_t n = 0;
  bool locked = false;
  try {
    n = GetCurrentRecordNo();
    if (n == 0) Fail(kErrNoCurrentRecord);
    std::uint8_t* current = CurrentImage();
    if (!exclusive_ && std::memcmp(current, image, recordSize_) != 0) Fail(kErrRecordChanged);
    LockRecord(n);
    locked = true;
    // LockRecord may have re-read the record.
    current = CurrentImage();
    if (GetCurrentRecordNo() != n) Fail(kErrRecordChanged);
    const std::int32_t rowId = record_image::RowId(current);
    // The buffers the delete opens belong to this record; any other modified one
    // would make the store fail half-way.
    for (std::int32_t i = 0; i < blobBuffers_.Count; ++i) {
      const TBlobBuffer* buffer = blobBuffers_.At<TBlobBuffer>(i);
      if (buffer->Modified && buffer->OwnerRecord != n) Fail(kErrBlobCorrupt);
    }

    std::uint8_t indexes[TRecordUndo::kIndexSlots];
    const std::int32_t indexCount = CollectIndexes(*table_, indexes);
    undo->Begin(*table_);
    undo_ = undo.Get();
    for (std::int32_t i = 0; i < indexCount; ++i) {
      UseIndex(*this, indexes[i]);
      BuildKey(current, undo->OldKey(i));
      DeleteKey(undo->OldKey(i));
      undo->KeyDeleted(indexes[i], undo->OldKey(i), keyLength_, n);
    }
    UseIndex(*this, kSysDeletedIndex);
    std::uint8_t header[TRecordHeader::kStoredSize];
    ActiveHeader(rowId, header);
    std::uint8_t* oldKey = undo->OldKey(kSysDeletedIndex);
    std::uint8_t* newKey = undo->NewKey(kSysDeletedIndex);
    BuildDeletedKey(header, oldKey);
    header[TRecordHeader::kStatusOffset] = kRecordDeleted;
    BuildDeletedKey(header, newKey);
    ReplaceKey(oldKey, newKey, n);
    undo->KeyReplaced(kSysDeletedIndex, oldKey, newKey, keyLength_, n);
    DecActiveCount();

    TRecord* cached = GetRecord(n, false, kReadForward);
    undo->SlotChanged(n, cached->Image(), cached->ImageSize());
    ReleaseRecord(cached);
    if (table_->HasBlobFields()) {
      undo->SaveBlobStates(blobBuffers_);
      OpenBlobsForDelete(current);
      AssignNewBlobIds(current, true);
      StoreModifiedBlobs();
      RestoreBlobOffsets(current, true);
      FreeBlobBuffers(false);
    }
    cached = GetRecord(n, false, kReadForward);
    cached->CopyFields(current);
    DeleteSlot(cached);
    // The cursor's copy is the deleted record, as the table holds it.
    std::memcpy(current, cached->Image(), TRecordHeader::kStoredSize);
    ReleaseRecord(cached);
    if (!exclusive_ && !filesReadOnly_) WriteTableCache(false, true, true);
    undo_ = nullptr;
  } catch (...) {
    undo_ = nullptr;
    if (undo->HasChanges()) {
      TakeBackChanges(*this, *undo, blobBuffers_);
      // Buffers the delete opened are not the caller's.
      Unwinding([&] { FreeBlobBuffers(false); });
    }
    Unwinding([&] { UseIndex(*this, remembered); });
    Unwinding([&] {
      if (reposition) RecountView();
      if (reposition) {
        Resync();
      } else if (n != 0) {
        ReadCurrentRecord(kReadForward);
      }
    });
    if (locked) Unwinding([&] { UnlockRecord(n); });
    Unwinding([&] { EndModify(); });
    throw;
  }

  FinishChange(remembered, n, true, [&] {
    // The view follows every change; only the position waits for re-positioning.
    AfterRecordDelete(n);
    if (reposition) Resync();
  });
}

// ---------------------------------------------------------------------------------
// Locks and caches

void TDataCursor::LockRecord(std::int32_t recordNumber) {
  if (recordNumber == 0) recordNumber = GetCurrentRecordNo();
  std::uint8_t bookmark[kMaxKeySize];
  GetBookmark(bookmark);
  // A record locked by any cursor of the process counts as locked.
  if (table_->CursorLocks().IsSet(recordNumber)) Fail(kErrRecordLocked);
  const bool changed = table_->LockRecord(recordNumber);
  TRecordsBitmap& locks = table_->CursorLocks();
  if (locks.RecordCount() < recordNumber) locks.SetRecordCount(recordNumber);
  locks.Include(recordNumber);
  if (CountersChanged() || changed) {
    RecountView();
    GotoBookmark(bookmark, true, true);
  }
}

void TDataCursor::UnlockRecord(std::int32_t recordNumber) {
  if (recordNumber == 0) recordNumber = GetCurrentRecordNo();
  table_->UnlockRecord(recordNumber);
  table_->CursorLocks().Exclude(recordNumber);
}

bool TDataCursor::LockTableForWrite() {
  std::uint8_t bookmark[kMaxKeySize];
  GetBookmark(bookmark);
  const bool changed = table_->WriteLock();
  if (CountersChanged() || changed) {
    RecountView();
    return GotoBookmark(bookmark, true, true);
  }
  return false;
}

void TDataCursor::UnlockTableForWrite() { table_->WriteUnlock(); }

void TDataCursor::BeginModify() {
  std::uint8_t bookmark[kMaxKeySize];
  GetBookmark(bookmark);
  const bool changed = table_->ModifyLock();
  try {
    if (CountersChanged() || changed) {
      RecountView();
      GotoBookmark(bookmark, true, true);
    }
  } catch (...) {
    Unwinding([&] { table_->ModifyUnlock(); });
    throw;
  }
}

void TDataCursor::EndModify() { table_->ModifyUnlock(); }

void TDataCursor::WriteTableCache(bool trim, bool forceDataHeaders, bool forceIndexHeader) {
  table_->WriteCache(trim, forceDataHeaders, forceIndexHeader);
  SnapshotChangeCounters();
}

void TDataCursor::DropTableCache(bool trim, bool reread) { table_->DropCache(trim, reread); }

}  // namespace vellum
