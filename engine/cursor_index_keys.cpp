// TDataCursor: index keys and index maintenance. Keys are built and compared through the
// current index's key layout (engine/index_key.h); the descents that look up, insert and
// remove entries are those of engine/index_maintenance.h. Adding, deleting and
// rebuilding whole indexes, and switching the current index, are here too.
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "classlib/core/string_utils.h"
#include "engine/cursor_read_scope.h"
#include "engine/data_cursor.h"
#include "engine/data_table.h"
#include "engine/filter.h"
#include "engine/index_builder.h"
#include "engine/index_maintenance.h"
#include "engine/key_sorter.h"
#include "engine/page.h"
#include "engine/record.h"
#include "support/engine_errors.h"

namespace vellum {
namespace {

// The table's descriptor of a key field: by number while a restructure numbers fields
// by identifier, else by position (which is the number in a data file).
const TEngineFieldDesc* TableKeyField(const void* context, std::uint16_t number) {
  const auto* cursor = static_cast<const TDataCursor*>(context);
  TDataFile& file = cursor->Table()->DataFile();
  if (!cursor->FieldNumbersAreIds()) return file.FieldDesc(number);
  for (std::int32_t i = 1; i <= file.FieldCount(); ++i) {
    const TEngineFieldDesc* desc = file.FieldDesc(i);
    if (desc && desc->Number == number) return desc;
  }
  return nullptr;
}

}  // namespace

// ---- Keys ------------------------------------------------------------------------------

std::int32_t TDataCursor::CompareKeys(const std::uint8_t* a, const std::uint8_t* b, std::int32_t n) {
  return CompareIndexKeys(keyLayout_, a, b, n);
}

bool TDataCursor::BytewiseKeys(bool& reversed) const {
  reversed = keyLayout_.Descending && keyLayout_.IndexNumber != kSysDeletedIndex;
  return keyLayout_.Bytewise();
}

void TDataCursor::BuildKey(const std::uint8_t* image, std::uint8_t* key) { BuildIndexKey(keyLayout_, image, key); }

void TDataCursor::BuildDeletedKey(const std::uint8_t* image, std::uint8_t* key) {
  BuildDeletedIndexKey(image, key, keyLength_);
}

bool TDataCursor::KeyExists(const std::uint8_t* key) { return IndexKeyExists(table_->IndexFile(), *this, key); }

bool TDataCursor::HasDuplicateKey(const std::uint8_t* key) { return unique_ != 0 && KeyExists(key); }

void TDataCursor::RaiseDuplicateKey() { SignalEngineError(kErrDuplicateKey, tableName_, "", indexName_, ""); }

void TDataCursor::InsertKey(const std::uint8_t* key, std::int32_t recordNumber) {
  IndexInsertKey(table_->IndexFile(), *this, key, recordNumber);
}

void TDataCursor::DeleteKey(const std::uint8_t* key) { IndexDeleteKey(table_->IndexFile(), *this, key); }

void TDataCursor::ReplaceKey(const std::uint8_t* oldKey, const std::uint8_t* newKey, std::int32_t recordNumber) {
  // The removal checks that the old key is there (8965) before anything changes.
  IndexDeleteKey(table_->IndexFile(), *this, oldKey);
  IndexInsertKey(table_->IndexFile(), *this, newKey, recordNumber);
}

const std::uint8_t* TDataCursor::CurrentKey() const {
  if (!page_ || page_->EntryCount() == 0) return nullptr;
  const std::int32_t i = page_->ReadPosition;
  return i >= 1 && i <= page_->EntryCount() ? page_->KeyAt(i) : nullptr;
}

std::int32_t TDataCursor::GetCurrentRecordNo() const {
  if (GetRecordCount() == 0) return 0;
  if (IsPhysicalOrder()) return recordNumber_;
  if (!page_ || page_->EntryCount() == 0) return 0;
  const std::int32_t i = page_->ReadPosition;
  return i >= 1 && i <= page_->EntryCount() ? page_->PointerAt(i) : 0;
}

std::int32_t TDataCursor::GetBookmarkSize() const { return IsPhysicalOrder() ? 4 : keyLength_; }

void TDataCursor::GetIndexDesc(std::uint8_t index, TEngineIndexDesc& desc) const {
  if (index == kPhysicalOrder) {
    desc = TEngineIndexDesc();
    return;
  }
  table_->GetIndexDesc(index, desc);
}

void TDataCursor::IncActiveCount() { table_->IncActiveCount(); }

void TDataCursor::DecActiveCount() { table_->DecActiveCount(); }

// ---- The current index -----------------------------------------------------------------

void TDataCursor::CheckIndexKeySize(std::uint8_t index) const {
  if (index == kPhysicalOrder || index == kSysDeletedIndex) return;
  // Every key buffer of the engine holds 528 bytes. The header was checked when it was
  // read, but this is where a key size reaches the buffers. The size is read where it
  // stands; the descriptor is decoded only for the error's index name.
  if (table_->IndexFile().IndexKeySize(index) <= kMaxKeySize) return;
  TEngineIndexDesc desc;
  table_->GetIndexDesc(index, desc);
  SignalEngineError(kErrHeaderCorrupt, tableName_, "", desc.GetName(), "");
}

void TDataCursor::LoadIndexInfo() {
  CheckIndexKeySize(indexNumber_);
  TEngineIndexDesc desc;
  GetIndexDesc(indexNumber_, desc);
  indexName_ = indexNumber_ == kPhysicalOrder ? std::string() : desc.GetName();
  keyLength_ = indexNumber_ == kSysDeletedIndex ? kSysDeletedKeySize : desc.KeySize;
  keyFieldCount_ = desc.FieldCount;
  descending_ = desc.Descending;
  caseInsensitive_ = desc.CaseInsensitive;
  unique_ = desc.Unique;
  compression_ = desc.Compression;
  LoadKeyLayout(indexNumber_, desc, languageId_, sortId_, &TableKeyField, this, keyLayout_);
}

void TDataCursor::SetIndex(std::uint8_t index) {
  CheckIndexKeySize(index);
  indexNumber_ = index;
  if (IsPhysicalOrder()) {
    useView_ = true;
    if (index == kPhysicalOrder) return;
  }
  LoadIndexInfo();
}

void TDataCursor::TakeIndex(std::uint8_t index, std::string_view name) {
  CheckIndexKeySize(index);
  indexNumber_ = index;
  indexName_ = name;
  LoadIndexInfo();
  RecomputeUseView();
  RecountView();
  Resync();
}

void TDataCursor::SwitchIndex(std::uint8_t index) {
  if (index == indexNumber_) return;
  ReadingTable(*this, TReadCheck::ReaderByte, [&] {
    CheckIndexKeySize(index);
    ResetRange();
    indexNumber_ = index;
    if (IsPhysicalOrder()) {
      useView_ = true;
      if (index != kPhysicalOrder) LoadIndexInfo();
    } else {
      RecomputeUseView();
      LoadIndexInfo();
    }
    RecountView();
    Resync();
  });
}

void TDataCursor::SwitchIndexByName(std::string_view name) {
  if (classlib::AnsiSameText(name, indexName_)) return;
  ReadingTable(*this, TReadCheck::ReaderByte, [&] {
    ResetRange();
    const std::int32_t count = table_->SecondaryCount();
    TEngineIndexDesc desc;
    for (std::int32_t i = 0; i <= count; ++i) {
      table_->GetIndexDesc(i, desc);
      if (classlib::AnsiSameText(name, desc.GetName())) {
        TakeIndex(static_cast<std::uint8_t>(i), name);
        return;
      }
    }
    SignalEngineError(kErrIndexName, tableName_, "", name, "");
  });
}

// ---- Whole indexes -----------------------------------------------------------------------

void TDataCursor::FreePageTree() { IndexFreePageTree(table_->IndexFile(), *this); }

void TDataCursor::RemoveNewIndex(std::uint8_t index, std::uint8_t previous) {
  // Its pages go to the slot's free-page chain, which the slot keeps for the next index
  // added there; the descriptor is taken out again.
  indexNumber_ = index;
  LoadIndexInfo();
  try {
    FreePageTree();
  } catch (...) {
    // The tree is unreachable once the descriptor is gone; its pages are lost, not
    // corrupted.
  }
  table_->SetRootPage(index, 0);
  table_->DeleteIndex(index, true);
  SetIndex(previous);
}

void TDataCursor::AddIndex(TEngineIndexDesc& desc) {
  CheckExclusive();
  CheckWritable();
  const std::string name = desc.GetName();
  std::int32_t keySize = 0;
  std::uint8_t fields = 0;
  for (; fields < kMaxIndexFields && desc.FieldNumbers[fields] != 0; ++fields) {
    const TEngineFieldDesc* field = TableKeyField(this, desc.FieldNumbers[fields]);
    if (!field)
      SignalEngineError(kErrIndexField, tableName_, std::to_string(desc.FieldNumbers[fields]), name, "");
    keySize += field->StoredSize + 1;
  }
  if (keySize == 0 || keySize > kMaxKeyFieldBytes) SignalEngineError(kErrKeySize, tableName_, "", name, "");
  if (desc.Unique == 0) keySize += 4;
  desc.KeySize = static_cast<std::uint16_t>(keySize);
  desc.FieldCount = fields;
  // Field numbers after the first 0 and the flags of absent fields mean nothing.
  for (std::int32_t i = fields; i < kMaxIndexFields; ++i) {
    desc.FieldNumbers[i] = 0;
    desc.FieldDescending[i] = 0;
  }

  table_->AddSecondaryIndex(desc);
  const auto number = static_cast<std::uint8_t>(table_->SecondaryCount());
  const std::uint8_t previous = indexNumber_;
  // Every record gets its key, whatever the cursor's range or view holds: an index
  // that misses records would not match the data.
  if (table_->ActiveCount() > 0) {
    // A unique index keeps the first record of each key; the later ones are deleted,
    // but only once the index is complete, so that a failed build gives up nothing.
    std::vector<std::int32_t> duplicates;
    try {
      SetIndex(number);
      BuildIndexInKeyOrder(duplicates);
      SetIndex(previous);
      DeleteDuplicateRecords(duplicates, 1u << number);
    } catch (...) {
      try {
        RemoveNewIndex(number, previous);
      } catch (...) {
        SetIndex(previous);
      }
      throw;
    }
  }
  First();
}

void TDataCursor::DeleteIndexByNumber(std::uint8_t index, bool remove) {
  CheckExclusive();
  CheckWritable();
  if (table_->IndexFile().RootPage(index) != 0) {
    const std::uint8_t previous = indexNumber_;
    try {
      indexNumber_ = index;
      LoadIndexInfo();
      FreePageTree();
    } catch (...) {
      SetIndex(previous);
      throw;
    }
    // The freed pages must not stay reachable from a descriptor that remains.
    table_->SetRootPage(index, 0);
    SetIndex(previous);
  }
  table_->DeleteIndex(index, remove);
  // The numbers of the indexes after it may have moved: the filters' bounds are keys of
  // the indexes as they were numbered, and stay unused until the filters are built anew.
  for (std::int32_t i = 0; i < filters_.Count; ++i) filters_.At<TFilter>(i)->DropBound();
  UpdateViewBound();
}

void TDataCursor::DeleteIndex(std::string_view name, bool remove) {
  CheckExclusive();
  CheckWritable();
  const std::string wanted = classlib::Trim(name);
  const std::int32_t count = table_->SecondaryCount();
  std::int32_t found = -1;
  TEngineIndexDesc desc;
  for (std::int32_t i = 0; i <= count && found < 0; ++i) {
    table_->GetIndexDesc(i, desc);
    if (classlib::AnsiSameText(classlib::Trim(desc.GetName()), wanted)) found = i;
  }
  if (found < 0) SignalEngineError(kErrIndexName, tableName_, "", name, "");
  DeleteIndexByNumber(static_cast<std::uint8_t>(found), remove);
  // The cursor goes to the primary index (physical order without one) even when it
  // stood on it already: its descriptor, or the numbers of the indexes, have changed.
  ReadingTable(*this, TReadCheck::ReaderByte, [&] {
    ResetRange();
    TakeIndex(0, "");
  });
  First();
}

void TDataCursor::RebuildIndexes() {
  BeginModify();
  std::exception_ptr failure;
  const std::uint8_t previous = indexNumber_;
  try {
    table_->SetNoPrimaryIndex(true);
    SetIndex(kSysDeletedIndex);
    const std::int32_t total = GetPhysicalRecordCount();
    // Every slot has its entry; sorted, they are laid into the tree bottom up.
    TKeySorter sorter(keyLayout_, KeyRunDirectory(), table_->IsInMemory());
    TIndexKey key;
    for (std::int32_t i = 1; i <= total; ++i) {
      TRecord* record = GetRecord(i, true, kReadForward);
      if (record->Status() == kRecordActive) IncActiveCount();
      BuildDeletedKey(record->Image(), key.data());
      ReleaseRecord(record);
      sorter.Add(key.data(), i);
    }
    sorter.Sort();
    TIndexBuilder builder(table_->IndexFile(), *this);
    WalkSortedKeys(sorter, {}, nullptr, &builder);
  } catch (...) {
    failure = std::current_exception();
  }
  try {
    table_->WriteCache(false, false, true);
    SnapshotChangeCounters();
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  SetIndex(previous);
  try {
    EndModify();
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace vellum
