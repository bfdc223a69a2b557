/*
 * Stores a table's rows in one file: a fixed-size header, the field definitions, then records of
 * equal size numbered from 1. Records are served from a cache; a miss reads a run of neighbouring
 * records, and changed buffers go back to disk when they are flushed or when the cache needs room.
 * The header counters hand out record slots and the auto-increment and blob numbers; they change
 * in memory first and reach the file with the next header write. The file must be opened or
 * created before records are used, and each record handed out must be released.
 */
#include "engine/data_file.h"

#include <algorithm>
#include <cstring>

#include "engine/cached_file_parts.h"
#include "engine/file_integers.h"
#include "engine/file_lock_retry.h"
#include "engine/scramble.h"
#include "classlib/core/date_time.h"
#include "classlib/core/string_utils.h"
#include "platform/languages.h"
#include "support/char_classes.h"
#include "support/engine_errors.h"
#include "support/format_settings_lock.h"
#include "support/language_settings.h"

namespace vellum {
namespace {

using cached_file::RaisedCounter;
using cached_file::TRunWindow;

// A header text: length byte plain, its characters scrambled when encrypted.
void PutHeaderText(std::uint8_t* field, std::size_t capacity, std::string_view text, bool scrambled) {
  file_integers::PutShortString(field, capacity, text);
  if (scrambled) ScrambleBuffer(field + 1, field[0], EngineSettings().HeaderTextSeeds);
}

// Works on a copy, so the header itself keeps its stored, possibly scrambled form. The capacity
// may be at most 255, since the copy holds 256 bytes.
std::string GetHeaderText(const std::uint8_t* field, std::size_t capacity, bool scrambled) {
  std::uint8_t copy[256] = {};
  std::memcpy(copy, field, capacity + 1);
  // A damaged length byte is cut to the capacity; otherwise unscrambling would run past the bytes
  // that were copied.
  copy[0] = static_cast<std::uint8_t>(std::min<std::size_t>(copy[0], capacity));
  if (scrambled) UnscrambleBuffer(copy + 1, copy[0], EngineSettings().HeaderTextSeeds);
  return file_integers::GetShortString(copy, capacity);
}

// The next value of a counter that runs 1 .. 2147483647 and then starts again at 1.
std::int32_t NextCounter(std::int32_t& counter) {
  // The reset comes before the increment because raising 2147483647 would overflow: the counter
  // goes to 0 and the caller receives 1.
  if (counter == INT32_MAX) counter = 0;
  return ++counter;
}

}  // namespace

TDataFile::TDataFile(TTableLink* table) : table_(table), pool_(this) {
  // WriteHeader encodes into the write buffer without resizing it, so the initial size must be
  // enough for a whole stored header.
  ResizeBuffer(kInitialBuffer, kBufferStep, readBuffer_, readCapacity_);
  ResizeBuffer(kInitialBuffer, kBufferStep, writeBuffer_, writeCapacity_);
}

// Close does nothing when the file is not open, so the descriptors and the cache are freed here
// again; both may exist without an open file.
TDataFile::~TDataFile() {
  Close();
  FreeFieldDescs();
  DropCache();
  EngineFree(readBuffer_);
  EngineFree(writeBuffer_);
}

// Raises whatever engine code it is given, not only damage: a full table and wrong field limits
// also come through here. Without a table link the file name stands in for the table name.
void TDataFile::Corrupt(std::int32_t code) const {
  SignalEngineError(static_cast<TEngineErrorCode>(code), table_ ? table_->TableName() : FileName, "", "", "");
}

// The cache is bounded by bytes as well as by count, so large records get fewer buffers. A record
// size of 0 means that no header has been set yet, and the test avoids dividing by it.
std::int32_t TDataFile::CacheLimit() const {
  std::int32_t r = header_.RecordSize;
  return r == 0 ? kMaxCacheRecords : std::min(kCacheBytes / r, kMaxCacheRecords);
}

// Walks the whole array rather than FieldCount entries, so it also cleans up after a half-finished
// load or a replaced header. Clearing the pointers makes a second call harmless.
void TDataFile::FreeFieldDescs() {
  for (TEngineFieldDesc*& desc : fieldDescs_) {
    delete desc;
    desc = nullptr;
  }
}

void TDataFile::FlushIfForced() {
  if (table_->ForceBufferFlush()) Flush();
}

// ---------------------------------------------------------------------------------
// Life, header and definitions

void TDataFile::Open() {
  if (Opened) return;
  readAheadCount_ = 0;
  FreeFieldDescs();
  TFileHandler::Open();
  try {
    ReadHeader();
    // The number of records that fit in one read run. It is 0 for a record larger than kRunBytes,
    // which GetRecord raises to one.
    readAheadCount_ = header_.RecordSize == 0 ? 1 : kRunBytes / header_.RecordSize;
    // Must come before the loop below, which uses the stored count to index the descriptor array.
    if (header_.FieldCount > TDataFileHeader::kMaxFields) Corrupt(kErrHeaderCorrupt);
    // ReadFieldDefs decodes into existing objects, so they have to be made first.
    for (std::int32_t i = 0; i < header_.FieldCount; ++i) fieldDescs_[i] = new TEngineFieldDesc();
    ReadFieldDefs();
    cache_.SetCapacity(CacheLimit());
  } catch (...) {
    Close();
    throw;
  }
}

// Neither FlushRecords nor WriteHeader is called here; a caller that wants pending changes on disk
// calls them beforehand.
void TDataFile::Close() {
  if (!Opened) return;
  FreeFieldDescs();
  DropCache();
  definitionsChanged_ = false;
  definitionsInOldForm_ = false;
  TFileHandler::Close();
}

// Builds the header and copies of the given descriptors in memory, checks the limits, and only
// then creates the file. The caller keeps ownership of its descriptors.
void TDataFile::CreateTableHeader(std::uint16_t languageId, std::uint16_t sortId, std::uint16_t userMajor,
                                  std::uint16_t userMinor, bool encrypted, std::string_view password,
                                  std::string_view description, std::uint16_t blobBlockSize,
                                  std::uint16_t fieldCount, const TEngineFieldDesc* const* descriptors) {
  // Checked before anything is cleared, so a refused count leaves the present state as it was.
  if (fieldCount > TDataFileHeader::kMaxFields) Corrupt(kErrFieldLimits);
  FreeFieldDescs();
  DropCache();
  header_ = TDataFileHeader();
  header_.LanguageID = languageId;
  header_.SortID = sortId;
  header_.UserMajorVersion = userMajor;
  header_.UserMinorVersion = userMinor;
  header_.Encrypted = encrypted ? 1 : 0;
  // An unencrypted table stores an empty password, whatever the caller passed.
  PutHeaderText(header_.Password, TDataFileHeader::kPasswordCapacity, encrypted ? password : std::string_view(),
                encrypted);
  PutHeaderText(header_.Description, TDataFileHeader::kDescriptionCapacity, description, encrypted);

  header_.FieldCount = fieldCount;
  header_.BlobFieldCount = 0;
  header_.BlobBlockSize = blobBlockSize;
  // Summed in 64 bits, so that the limit is tested on the true total before it is narrowed to the
  // header's 16-bit field.
  std::int64_t recordSize = TRecordHeader::kStoredSize;
  for (std::int32_t i = 0; i < fieldCount; ++i) {
    const TEngineFieldDesc& given = *descriptors[i];
    fieldDescs_[i] = new TEngineFieldDesc(given);
    if (given.DataType == kFieldTypeBlob && ++header_.BlobFieldCount > TDataFileHeader::kMaxBlobFields) {
      FreeFieldDescs();
      Corrupt(kErrBlobDefinition);
    }
    // A field with a slot takes its stored size plus one byte, so a stored size of 4 adds 5.
    // CheckHeader adds up offsets by the same rule, and the two must stay in step.
    if (given.HasRecordSlot()) recordSize += given.StoredSize + 1;
  }
  if (recordSize > kMaxRecordSize) {
    FreeFieldDescs();
    Corrupt(kErrRecordSize);
  }

  definitionsChanged_ = true;
  definitionsInOldForm_ = false;
  header_.Version = TDataFileHeader::kVersion;
  header_.DeletedHead = 0;
  // Record numbers start at 1, so a next number of 1 means an empty table; 0 as the deleted head
  // means that there is no chain.
  header_.NextRecord = 1;
  header_.LastAutoIncrement = 0;
  header_.ChangeCounter = 0;
  header_.RecordSize = static_cast<std::uint16_t>(recordSize);
  header_.HeaderChanged = 1;
  readAheadCount_ = kRunBytes / header_.RecordSize;
  cache_.SetCapacity(CacheLimit());
  try {
    CreateNew();
  } catch (...) {
    FreeFieldDescs();
    throw;
  }
}

// Compares the loaded definitions, the record size and the file length with one another and raises
// on the first mismatch. The descriptors must already be loaded.
void TDataFile::CheckHeader() {
  if (header_.Version != TDataFileHeader::kVersion) Corrupt(kErrVersion);
  if (header_.LanguageID != 0 && !platform::IsValidLocale(MakeLocaleId(header_.LanguageID, header_.SortID)))
    Corrupt(kErrLanguageDriver);

  const std::int32_t count = header_.FieldCount;
  std::int64_t running = TRecordHeader::kStoredSize;
  {
    // The value texts are checked under the table's own formats.
    TFormatSettingsScope formats(header_.LanguageID, header_.SortID);
    for (std::int32_t i = 1; i <= count; ++i) {
      TEngineFieldDesc& desc = *fieldDescs_[i - 1];
      // The stored size is worked out before the offset check further down, which adds it to the
      // running total.
      SetStoredFieldSize(desc);
      SetStoredFieldScale(desc);

      // The length byte is tested before the name is read through it.
      if (desc.Name[0] > TEngineFieldDesc::kNameCapacity) Corrupt(kErrHeaderCorrupt);
      const std::string name = desc.GetName();
      const std::string upper = classlib::AnsiUpperCase(name);
      if (upper.empty() || !IsIdentStart(upper[0]) ||
          upper.size() > static_cast<std::size_t>(TEngineFieldDesc::kNameCapacity))
        Corrupt(kErrHeaderCorrupt);

      const std::string trimmed = classlib::Trim(name);
      // Comparing with the earlier fields only is enough, since each pair then meets once.
      for (std::int32_t j = 1; j < i; ++j) {
        const TEngineFieldDesc& other = *fieldDescs_[j - 1];
        if (other.Number == desc.Number) Corrupt(kErrHeaderCorrupt);
        if (classlib::AnsiSameText(classlib::Trim(other.GetName()), trimmed)) Corrupt(kErrHeaderCorrupt);
      }

      if (desc.DataType == 0) Corrupt(kErrHeaderCorrupt);
      bool sized = desc.DataType == kFieldTypeString || desc.DataType == kFieldTypeBytes ||
                   desc.DataType == kFieldTypeVarBytes;
      // Strings and byte fields carry a size up to the limit; every other type must have 0 there.
      if (sized ? desc.Size > kMaxFieldSize : desc.Size != 0) Corrupt(kErrHeaderCorrupt);

      for (const std::string& text : {desc.GetDefaultValue(), desc.GetMinValue(), desc.GetMaxValue()})
        if (!table_->IsValidValueText(text, desc.DataType)) Corrupt(kErrHeaderCorrupt);

      if (desc.Scale != 0 && desc.DataType != kFieldTypeBCD) Corrupt(kErrHeaderCorrupt);

      // Auto-increment fields live at the row id's place in the record header and calculated
      // fields have no place, so neither moves the running offset. The others must follow without
      // gaps: with a record header of H bytes, fields of stored size 4 and 10 start at H and H+5,
      // and the record ends at H+16.
      if (desc.IsAutoIncrement()) {
        if (desc.Offset != TRecordHeader::kRowIdOffset) Corrupt(kErrHeaderCorrupt);
      } else if (desc.Calculated == 0) {
        if (desc.Offset != running) Corrupt(kErrHeaderCorrupt);
        running += desc.StoredSize + 1;
      }
      if (desc.Number != i) Corrupt(kErrHeaderCorrupt);
    }
  }
  if (header_.RecordSize != running) Corrupt(kErrHeaderCorrupt);

  const std::int64_t size = GetFileSize();
  const std::int64_t definitions = RecordAreaStart(count);
  const std::int64_t r = header_.RecordSize;
  // No append takes a table past these limits (it is refused as full), so a header that
  // counts more records is damaged, whatever the file's size: a sparse file may match
  // any count, and the record bitmaps are sized by it.
  const std::int64_t next = header_.NextRecord;
  if (next > kMaxRecordNumber || (next - 1) * r > kMaxRecordArea) Corrupt(kErrHeaderCorrupt);
  // Tested first because the remainder and quotient below make sense only for a non-negative
  // difference. With definitions ending at 1000, records of 50 bytes and a file of 1150 bytes
  // there are 3 records, so the next number must be 4.
  if (size < definitions) Corrupt(kErrHeaderCorrupt);
  if ((size - definitions) % r != 0) Corrupt(kErrHeaderCorrupt);
  if ((size - definitions) / r + 1 != header_.NextRecord) Corrupt(kErrHeaderCorrupt);
}

void TDataFile::EmptyTable() {
  {
    TFileAccessGuard access(*this);
    Seek(static_cast<std::int32_t>(RecordAreaStart(header_.FieldCount)), kSeekFromStart);
    Write(writeBuffer_, 0);
  }
  FlushIfForced();
  // These resets are in memory only and reach the file with the next header write. CheckHeader
  // expects a next number of 1 when the record area is empty.
  header_.ChangeCounter = 0;
  header_.DeletedHead = 0;
  header_.NextRecord = 1;
  header_.LastAutoIncrement = 0;
  header_.HeaderChanged = 1;
}

void TDataFile::ReadHeader() {
  std::uint8_t stored[TDataFileHeader::kStoredSize];
  {
    TFileAccessGuard access(*this);
    Seek(0, kSeekFromStart);
    Read(stored, TDataFileHeader::kStoredSize, false);
  }
  header_.Decode(stored);
  // The header now equals what is stored, so there is nothing to write; counter changes not yet
  // saved have been overwritten.
  header_.HeaderChanged = 0;
}

void TDataFile::WriteHeader(bool force) {
  if (!force && header_.HeaderChanged == 0) return;
  // Definitions still in the older form must be rewritten before the header claims the
  // current engine version, or the next open unscrambles them wrongly.
  if (definitionsInOldForm_) {
    // WriteFieldDefs returns at once unless this flag is set.
    definitionsChanged_ = true;
    WriteFieldDefs();
  }
  // Raised with each header write, so that another holder of the file sees in HeaderChanged that
  // its own copy is out of date.
  header_.ChangeCounter = RaisedCounter(header_.ChangeCounter);
  header_.EngineVersion = TDataFileHeader::kEngineVersion;
  header_.LastWrite = classlib::Now() - kLastWriteOffset;
  // Must follow the rewrite of the definitions above, which uses the same buffer.
  header_.Encode(writeBuffer_);
  {
    TFileAccessGuard access(*this);
    Seek(0, kSeekFromStart);
    Write(writeBuffer_, TDataFileHeader::kStoredSize);
  }
  FlushIfForced();
  // Cleared last, so a failed write leaves the header marked for another try.
  header_.HeaderChanged = 0;
}

bool TDataFile::HeaderChanged() {
  std::uint8_t stored[TDataFileHeader::kStoredSize];
  {
    TFileAccessGuard access(*this);
    Seek(0, kSeekFromStart);
    Read(stored, TDataFileHeader::kStoredSize, false);
  }
  // Only the counter decides. When it matches, the copy in memory stays as it is, including
  // changes not yet written.
  if (file_integers::GetI32(stored + data_header_layout::kChangeCounter) == header_.ChangeCounter) return false;
  // The field count and record size of a table never change while it is open; a header
  // that says otherwise is not taken over.
  TDataFileHeader taken;
  // Decoded into a separate object, so a header that is refused below leaves the current one
  // untouched.
  taken.Decode(stored);
  if (taken.FieldCount != header_.FieldCount || taken.RecordSize != header_.RecordSize)
    Corrupt(kErrHeaderCorrupt);
  header_ = taken;
  return true;
}

void TDataFile::MarkChanged() {
  header_.ChangeCounter = RaisedCounter(header_.ChangeCounter);
  table_->MarkModified();
}

void TDataFile::ReadFieldDefs() {
  const std::int32_t count = header_.FieldCount;
  const std::int32_t length = count * TEngineFieldDesc::kStoredSize;
  if (length > 0) {
    ResizeBuffer(length, kBufferStep, readBuffer_, readCapacity_);
    TFileAccessGuard access(*this);
    Seek(TDataFileHeader::kStoredSize, kSeekFromStart);
    Read(readBuffer_, length, false);
  }
  definitionsInOldForm_ = false;
  if (Encrypted() && length > 0) {
    // Older engines scrambled only the length modulo 65536.
    std::uint32_t run = static_cast<std::uint32_t>(length);
    if (header_.EngineVersion == 0) {
      // For 70000 bytes of definitions only the first 4464 are unscrambled, as the rest was stored
      // plain. A length below 65536 is unaffected and does not count as the older form.
      run = static_cast<std::uint32_t>(length) % 65536u;
      definitionsInOldForm_ = run != static_cast<std::uint32_t>(length);
    }
    UnscrambleBuffer(readBuffer_, run, EngineSettings().DataSeeds);
  }
  for (std::int32_t i = 0; i < count; ++i)
    fieldDescs_[i]->Decode(readBuffer_ + static_cast<std::int64_t>(i) * TEngineFieldDesc::kStoredSize);
  // Definitions in the older form count as changed, so the next WriteFieldDefs stores them
  // scrambled over their full length.
  definitionsChanged_ = definitionsInOldForm_;
}

void TDataFile::WriteFieldDefs() {
  if (!definitionsChanged_) return;
  const std::int32_t count = header_.FieldCount;
  const std::int32_t length = count * TEngineFieldDesc::kStoredSize;
  if (length > 0) {
    ResizeBuffer(length, kBufferStep, writeBuffer_, writeCapacity_);
    for (std::int32_t i = 0; i < count; ++i)
      fieldDescs_[i]->Encode(writeBuffer_ + static_cast<std::int64_t>(i) * TEngineFieldDesc::kStoredSize);
    // Only the encoded bytes are scrambled; the descriptors in memory stay readable.
    if (Encrypted()) ScrambleBuffer(writeBuffer_, static_cast<std::uint32_t>(length), EngineSettings().DataSeeds);
    {
      TFileAccessGuard access(*this);
      Seek(TDataFileHeader::kStoredSize, kSeekFromStart);
      Write(writeBuffer_, length);
    }
    FlushIfForced();
  }
  definitionsChanged_ = false;
  definitionsInOldForm_ = false;
}

// Positions count from 1, and one out of range gives nullptr. The file owns the descriptor, and
// Close frees it, so callers that need it longer take a copy through GetFieldDesc.
const TEngineFieldDesc* TDataFile::FieldDesc(std::int32_t position) const {
  if (position < 1 || position > header_.FieldCount || position > TDataFileHeader::kMaxFields) return nullptr;
  return fieldDescs_[position - 1];
}

bool TDataFile::GetFieldDesc(std::int32_t position, TEngineFieldDesc& out) const {
  const TEngineFieldDesc* desc = FieldDesc(position);
  if (!desc) return false;
  out = *desc;
  return true;
}

bool TDataFile::GetFieldDescByNumber(std::uint16_t number, TEngineFieldDesc& out) const {
  for (std::int32_t i = 1; i <= header_.FieldCount; ++i) {
    const TEngineFieldDesc* desc = FieldDesc(i);
    if (desc && desc->Number == number) {
      out = *desc;
      return true;
    }
  }
  return false;
}

// Case is ignored but blanks are not trimmed. When nothing matches, out is left unchanged.
bool TDataFile::GetFieldDescByName(std::string_view name, TEngineFieldDesc& out) const {
  for (std::int32_t i = 1; i <= header_.FieldCount; ++i) {
    const TEngineFieldDesc* desc = FieldDesc(i);
    if (desc && classlib::AnsiSameText(desc->GetName(), name)) {
      out = *desc;
      return true;
    }
  }
  return false;
}

// Takes over only what leaves the record layout alone: type, size, scale and offset keep their
// values, since existing records depend on them. A position out of range is ignored, and the
// change is stored by the next WriteFieldDefs.
void TDataFile::UpdateFieldDesc(std::int32_t position, const TEngineFieldDesc& given) {
  if (position < 1 || position > header_.FieldCount || position > TDataFileHeader::kMaxFields) return;
  TEngineFieldDesc& desc = *fieldDescs_[position - 1];
  desc.Number = given.Number;
  desc.SetName(given.GetName());
  desc.SubType = given.SubType;
  desc.SetDescription(given.GetDescription());
  desc.Required = given.Required;
  desc.SetMinValue(given.GetMinValue());
  desc.SetMaxValue(given.GetMaxValue());
  desc.SetDefaultValue(given.GetDefaultValue());
  definitionsChanged_ = true;
}

// A snapshot that RestoreSlotCounters can later put back, undoing the slots and numbers handed out
// since.
TDataFile::TSlotCounters TDataFile::SlotCounters() const {
  return TSlotCounters{header_.NextRecord, header_.DeletedHead, header_.LastAutoIncrement, header_.LastBlobId};
}

void TDataFile::RestoreSlotCounters(const TSlotCounters& counters) {
  cache_.ForgetBusy();
  for (std::int32_t i = 0; i < cache_.Count; ++i) {
    TRecord* record = cache_.At<TRecord>(i);
    // The upper bound is the current counter, so this loop must run before the counters are
    // restored. With 10 saved and 13 now, the buffers of records 10, 11 and 12 are cleared.
    if (record->recordNumber_ >= counters.NextRecord && record->recordNumber_ < header_.NextRecord) {
      // A slot taken at the end is not part of the file any more: nothing to write.
      record->Clear(false);
      record->modified_ = false;
    }
  }
  // When nothing differs the header is not marked, which spares a needless write.
  if (header_.NextRecord == counters.NextRecord && header_.DeletedHead == counters.DeletedHead &&
      header_.LastAutoIncrement == counters.LastAutoIncrement && header_.LastBlobId == counters.LastBlobId)
    return;
  header_.NextRecord = counters.NextRecord;
  header_.DeletedHead = counters.DeletedHead;
  header_.LastAutoIncrement = counters.LastAutoIncrement;
  header_.LastBlobId = counters.LastBlobId;
  header_.HeaderChanged = 1;
}

void TDataFile::SetLastAutoIncrement(std::int32_t value) {
  if (header_.LastAutoIncrement == value) return;
  header_.LastAutoIncrement = value;
  header_.HeaderChanged = 1;
}

std::int32_t TDataFile::NextAutoIncrement() {
  header_.HeaderChanged = 1;
  return NextCounter(header_.LastAutoIncrement);
}

std::int32_t TDataFile::NextBlobId() {
  header_.HeaderChanged = 1;
  return NextCounter(header_.LastBlobId);
}

std::string TDataFile::GetDescription() const {
  return GetHeaderText(header_.Description, TDataFileHeader::kDescriptionCapacity, Encrypted());
}

std::string TDataFile::GetPassword() const {
  if (!Encrypted()) return std::string();
  return GetHeaderText(header_.Password, TDataFileHeader::kPasswordCapacity, true);
}

void TDataFile::SetHeaderInfo(std::string_view password, std::string_view description,
                              std::int32_t lastAutoIncrement, std::uint16_t userMajor, std::uint16_t userMinor) {
  // Whether the table is encrypted cannot be changed here; for an unencrypted table the given
  // password is dropped.
  bool encrypted = Encrypted();
  PutHeaderText(header_.Password, TDataFileHeader::kPasswordCapacity, encrypted ? password : std::string_view(),
                encrypted);
  PutHeaderText(header_.Description, TDataFileHeader::kDescriptionCapacity, description, encrypted);
  header_.LastAutoIncrement = lastAutoIncrement;
  header_.UserMajorVersion = userMajor;
  header_.UserMinorVersion = userMinor;
  header_.HeaderChanged = 1;
}

// ---------------------------------------------------------------------------------
// The record cache

TRecord* TDataFile::TakeCacheSlot(std::int32_t n, std::int32_t& position, bool list) {
  // Buffers taken by the current read but not yet listed are counted too, or a long run would
  // exceed the capacity. The caller passes in position the place where record n belongs in the
  // sorted list.
  if (cache_.Count + static_cast<std::int32_t>(pendingSlots_.size()) >= cache_.Capacity) {
    const bool transaction = table_->HoldsTransactionLock();
    // Outside a transaction, a search that finds nothing to reuse writes the changed records out
    // and looks again. Under the transaction lock nothing is written.
    TRecord* victim = transaction ? cache_.OldestFreeSkippingBusy() : cache_.OldestFreePastModifiedRun();
    if (!victim && !transaction) {
      FlushRecords();
      victim = cache_.OldestFreePastModifiedRun();
    }
    if (victim) {
      std::int32_t at;
      // The oldest buffer is often the lowest listed one.
      std::int32_t index =
          cache_.Count > 0 && cache_.At<TRecord>(0) == victim ? 0 : cache_.Find(victim->recordNumber_, at);
      cache_.MoveToFront(victim);
      // The old number was needed to find the list entry above; from here on the buffer stands for
      // record n.
      victim->SetRecordNumber(n);
      victim->Clear(false);
      if (index >= 0 && list) {
        // A random read replaces one listed record by another: one move of the entries
        // between the two places.
        cache_.Relist(index, position);
        return victim;
      }
      if (index >= 0) {
        cache_.Delete(index);
        // Removing an entry below the insertion place moves that place down: with position 5 and
        // index 2 deleted, the record goes in at 4.
        if (index < position) --position;
      } else {
        // Taken earlier by the same read and not listed yet.
        auto pending = std::find(pendingSlots_.begin(), pendingSlots_.end(), victim);
        // Left in the pending list, the buffer would be listed a second time when the run is
        // joined to the cache.
        if (pending != pendingSlots_.end()) pendingSlots_.erase(pending);
      }
      if (list) cache_.Insert(position, victim);
      return victim;
    }
    // A transaction keeps every change cached: the cache grows instead.
    if (!table_->HoldsTransactionLock()) Corrupt(kErrRecordsCorrupt);
    cache_.SetCapacity(cache_.Capacity + kTransactionGrowth);
  }
  TRecord* record = pool_.Pop();
  record->SetRecordNumber(n);
  cache_.PushFront(record);
  if (list) cache_.Insert(position, record);
  return record;
}

// Appended records may still be only in the cache, so the file can be shorter than the header
// says. That is accepted only from a holder that keeps others out and has changed the table
// itself; otherwise a short read is an error.
bool TDataFile::ShortReadAllowed() const {
  return (Exclusive || table_->HoldsTransactionLock()) && table_->IsModified();
}

// Hands out record n with one use added, which the caller gives back through ReleaseRecord. False
// means that the cursor found the table changed, and the record is then nullptr. Damage and a full
// table are raised.
bool TDataFile::GetRecord(TCursorLink* cursor, std::int32_t n, bool readAhead, bool useCursorRunLength,
                          std::int32_t direction, TRecord*& record) {
  record = nullptr;
  const std::int32_t next = header_.NextRecord;
  // A number equal to the next one is accepted: it asks for a new slot at the end.
  if (n <= 0 || n > next || header_.RecordSize == 0) Corrupt(kErrRecordsCorrupt);

  if (n == next) {
    // The same limits as in CheckHeader, tested before the slot is taken, so a table never grows
    // into a state that its next check would refuse.
    if (static_cast<std::int64_t>(next) + 1 > kMaxRecordNumber ||
        static_cast<std::int64_t>(next) * header_.RecordSize > kMaxRecordArea)
      Corrupt(kErrTableFull);
    std::int32_t position;
    TRecord* slot;
    std::int32_t index = cache_.Find(n, position);
    if (index >= 0) {
      // A buffer left over with the number of the new slot starts afresh.
      slot = cache_.At<TRecord>(index);
      if (slot->InUse()) Corrupt(kErrRecordsCorrupt);
      cache_.MoveToFront(slot);
      slot->Clear(false);
    } else {
      slot = TakeCacheSlot(n, position, true);
    }
    slot->AddUse();
    // Advanced only once the buffer is secured, so a failure above uses up no number.
    header_.NextRecord = next + 1;
    header_.HeaderChanged = 1;
    record = slot;
    return true;
  }

  // A cached record is served without asking the cursor for changes; that question comes only
  // before a disk read.
  if (TRecord* hit = cache_.LookUp(n)) {
    cache_.MoveToFront(hit);
    hit->AddUse();
    record = hit;
    return true;
  }

  if (cursor && !table_->StrictChangeDetection() && cursor->CheckChanged()) return false;

  std::int32_t count = 1;
  const bool forward = direction == 1;
  if (readAhead) {
    count = useCursorRunLength && cursor ? cursor->ReadAheadCount(readAheadCount_, direction)
                                         : std::min(readAheadCount_, next - n);
    // Brings the count between one and a full run; the next step keeps it inside the table. With a
    // run of 32 and a next number of 101, reading forward from 95 takes 6 records, and reading
    // backward from 4 takes 4.
    count = std::clamp(count, 1, std::max(readAheadCount_, 1));
    count = std::min(count, forward ? next - n : n);
  }
  ReadRecords(n, count, direction);

  std::int32_t position;
  // Looked up afresh because the read may have moved list entries, and a short read may not have
  // delivered the record at all.
  std::int32_t index = cache_.Find(n, position);
  if (index < 0) Corrupt(kErrRecordsCorrupt);
  record = cache_.At<TRecord>(index);
  record->AddUse();
  return true;
}

void TDataFile::ReadRecords(std::int32_t n, std::int32_t count, std::int32_t direction) {
  const bool forward = direction == 1;
  const std::int64_t r = header_.RecordSize;
  // A backward run ends at n: 8 records back from 50 start at 43.
  const std::int32_t first = forward ? n : n - count + 1;
  const std::int64_t position = PositionOf(first);
  const std::int64_t length = count * r;
  // File positions are passed as 32-bit numbers, so the whole run must end within that range.
  if (first < 1 || position + length > INT32_MAX) Corrupt(kErrRecordsCorrupt);
  ResizeBuffer(static_cast<std::int32_t>(length), kBufferStep, readBuffer_, readCapacity_);

  // Marks the bytes being read. Taking buffers below may flush the cache, and FlushRecords leaves
  // changed records in this range alone; written and reused after the read, they would come back
  // from the older bytes in the read buffer.
  TRunWindow window(runPosition_, runLength_, position, length);
  std::int32_t got;
  {
    TFileAccessGuard access(*this);
    Seek(static_cast<std::int32_t>(position), kSeekFromStart);
    got = Read(readBuffer_, static_cast<std::int32_t>(length), ShortReadAllowed());
  }
  // Only complete records count: 250 bytes read at 100 a record give 2, and a failed count gives
  // none.
  const std::int32_t whole = static_cast<std::int32_t>(std::max<std::int32_t>(got, 0) / r);

  auto merge = [&](std::int32_t number) {
    std::uint8_t* bytes = readBuffer_ + (number - first) * r;
    std::int32_t at;
    std::int32_t index = cache_.Find(number, at);
    if (index >= 0) {
      TRecord* cached = cache_.At<TRecord>(index);
      // A changed buffer is newer than the disk, and one in use must not change under its holder,
      // so both keep their contents.
      if (!cached->modified_ && !cached->InUse()) cached->LoadImage(bytes);
      cache_.MoveToFront(cached);
      return;
    }
    // A single record is listed at once; a run's records join the list together.
    TRecord* slot = TakeCacheSlot(number, at, whole == 1);
    if (whole != 1) pendingSlots_.push_back(slot);
    slot->LoadImage(bytes);
  };
  // Record n is handled last, so that it is the most recently used. The new buffers
  // join the list together at the end.
  pendingSlots_.clear();
  try {
    if (forward) {
      for (std::int32_t number = first + whole - 1; number >= first; --number) merge(number);
      // The forward walk goes from the highest number down, so the new buffers are turned into
      // ascending order before they join the sorted list.
      std::reverse(pendingSlots_.begin(), pendingSlots_.end());
    } else {
      for (std::int32_t number = first; number < first + whole; ++number) merge(number);
    }
  } catch (...) {
    // Buffers already taken are listed even on failure; otherwise they would occupy the cache
    // without being found by number.
    if (forward) std::reverse(pendingSlots_.begin(), pendingSlots_.end());
    ListPendingSlots();
    throw;
  }
  ListPendingSlots();
}

void TDataFile::ListPendingSlots() {
  cache_.InsertSorted(pendingSlots_.data(), static_cast<std::int32_t>(pendingSlots_.size()));
  pendingSlots_.clear();
}

// Writes the changed records that nobody is using and tells whether there were any. Records in use
// are passed over and stay marked as changed.
bool TDataFile::FlushRecords() {
  cache_.ForgetBusy();
  const std::int64_t r = header_.RecordSize;
  workList_.SetCount(0);
  // The list is sorted by record number, so the work list comes out in file order and neighbours
  // can be written together.
  for (std::int32_t i = 0; i < cache_.Count; ++i) {
    TRecord* record = cache_.At<TRecord>(i);
    if (!record->modified_ || record->InUse()) continue;
    if (runLength_ > 0) {
      std::int64_t position = PositionOf(record->recordNumber_);
      // Skips a record that overlaps the range being read. For bytes 1000 to 1199 and records of
      // 100 bytes, the one at 1100 is skipped, while those at 900 and 1200 are written.
      if (position + r > runPosition_ && position < runPosition_ + runLength_) continue;
    }
    workList_.Add(record);
  }
  if (workList_.Count == 0) return false;
  cached_file::WriteRuns<TRecord>(*this, workList_, r);
  workList_.SetCount(0);
  return true;
}

std::int64_t TDataFile::RunPosition(const TRecord* record) const { return PositionOf(record->recordNumber_); }

void TDataFile::StoreForRun(TRecord* record, std::uint8_t* bytes) { record->StoreImage(bytes); }

void TDataFile::DropCache() { cached_file::DropAll(cache_, pool_); }

// Brings the cache back to its normal limit after a transaction has made it grow in TakeCacheSlot.
void TDataFile::TrimCache() {
  cache_.ForgetBusy();
  const std::int32_t limit = CacheLimit();
  cached_file::TrimTo(cache_, pool_, limit);
}

std::int32_t TDataFile::SortRecords(const TSortRequest& request, std::string_view runDirectory,
                                    TSortedRowIds* rowIds) {
  TRecordSorter sorter(*this, request, runDirectory, rowIds);
  return sorter.Run();
}

// Accepts nullptr, which is what GetRecord leaves behind when it returns false.
void TDataFile::ReleaseRecord(TRecord* record) {
  if (record) record->ReleaseUse();
}

// Deleted slots are reused only when the table has a primary index; without one, new records go at
// the end.
std::int32_t TDataFile::NextFreeRecord() const {
  if (header_.DeletedHead != 0 && table_->HasPrimaryIndex()) return header_.DeletedHead;
  return header_.NextRecord;
}

bool TDataFile::TakeFreeRecord(TCursorLink* cursor, TRecord*& record) {
  const std::int32_t n = NextFreeRecord();
  // Decided before GetRecord runs, because taking a slot at the end advances the next number and
  // the comparison would then fail.
  const bool appended = n == header_.NextRecord;
  if (!GetRecord(cursor, n, false, false, 1, record)) return false;
  if (appended) {
    // An append while a chain exists happens only without a primary index; the chain is then given
    // up.
    header_.DeletedHead = 0;
  } else {
    // A slot of the deleted chain must be a deleted record, and its link must lead to
    // another existing slot or end the chain; anything else is a damaged chain, and
    // taking the slot would overwrite a live record.
    std::int32_t link = record->Link();
    if (record->Status() != kRecordDeleted || link < 0 || link >= header_.NextRecord || link == n) {
      // The use added by GetRecord is returned before raising, or the buffer could never be
      // reused.
      ReleaseRecord(record);
      record = nullptr;
      Corrupt(kErrRecordsCorrupt);
    }
    header_.DeletedHead = link;
  }
  header_.HeaderChanged = 1;
  return true;
}

// Puts the record at the front of the deleted chain. With head 7, deleting record 12 links 12 to 7
// and makes 12 the head, so with a primary index 12 is reused first and the head returns to 7. The
// last link is 0.
void TDataFile::DeleteRecord(TRecord* record) {
  record->SetStatus(kRecordDeleted);
  std::int32_t next = NextFreeRecord();
  record->SetLink(next == header_.NextRecord ? 0 : next);
  header_.DeletedHead = record->recordNumber_;
  header_.HeaderChanged = 1;
}

// ---------------------------------------------------------------------------------
// Lock bytes

bool TDataFile::LockRecord(std::int32_t n) {
  // Lock bytes run downwards from the base, record 5 using the byte at base minus 5. The range
  // test keeps a bad number from locking a byte that belongs to something else.
  if (n < 1 || n > kMaxRecordNumber) return false;
  return LockRange(kRecordLockBase - n, 1, true);
}

bool TDataFile::UnlockRecord(std::int32_t n) {
  if (n < 1 || n > kMaxRecordNumber) return false;
  return LockRange(kRecordLockBase - n, 1, false);
}

bool TDataFile::LockHeader() {
  // The header lock is retried when it is taken, whereas LockRecord makes one attempt and leaves
  // waiting to its caller.
  return RetryFileLock([this] { return LockRange(kDataHeaderLockByte, 1, true); });
}

bool TDataFile::UnlockHeader() { return LockRange(kDataHeaderLockByte, 1, false); }

}  // namespace vellum
