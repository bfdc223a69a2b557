// TDataCursor: restructuring. AlterTable chooses the least work that gives the table its
// new definition: a copy of every record into a new table whose files then take the old
// ones' place (new record layout, language, encryption or BLOB block size, or a field's
// type, size, checks or default), a rebuild of the changed indexes in place with a
// backup of the index file (only indexes change), or new names, descriptions and header
// texts only.
//
// The old files are touched only once the new table is complete and closed: they are
// renamed to their backups (or, without backups, to a temporary name beside them), the
// new files are moved under the table's name, and only then are the set-aside files
// deleted. A move that fails puts the old files back, so a failure never leaves no table
// under its name; a crash between the renames can (the swap is not atomic).
#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "classlib/core/convert_error.h"
#include "classlib/core/string_utils.h"
#include "engine/data_cursor.h"
#include "engine/data_directory.h"
#include "engine/data_session.h"
#include "engine/data_table.h"
#include "engine/definition_copy.h"
#include "engine/index_builder.h"
#include "engine/index_key.h"
#include "engine/key_sorter.h"
#include "engine/password_for_operation.h"
#include "engine/record.h"
#include "engine/record_image.h"
#include "engine/table_definition.h"
#include "engine/table_file_moves.h"
#include "expressions/value_conversions.h"
#include "support/engine_errors.h"
#include "support/file_list.h"
#include "support/file_names.h"
#include "support/format_settings_lock.h"

namespace vellum {
namespace {

constexpr std::string_view kTableExtensions[] = {".DAT", ".IDX", ".BLB"};
constexpr std::string_view kBackupExtensions[] = {".DBK", ".IBK", ".BBK"};

// The data-loss causes.
constexpr std::int32_t kLossOther = 0;
constexpr std::int32_t kLossDuplicate = 1;
constexpr std::int32_t kLossCheck = 2;
constexpr std::int32_t kLossNoField = 3;
constexpr std::int32_t kLossConversion = 4;

// A failure that concerns the record being carried over, which the data-loss callback
// may accept. Failures of the files, the heap, locks and damaged tables are not: they
// end the restructure, so that no record is lost because a disk was full.
bool IsRecordFailure(TEngineErrorCode code) {
  switch (code) {
    case kErrRead:
    case kErrWrite:
    case kErrNoMemory:
    case kErrMemoryLength:
    case kErrLockFailure:
    case kErrUnlock:
    case kErrRecordLocked:
    case kErrAccessDenied:
    case kErrInvalidPath:
    case kErrTooManyFiles:
    case kErrFileHandle:
    case kErrDevice:
    case kErrOsUnknown:
    case kErrHeaderCorrupt:
    case kErrRecordsCorrupt:
    case kErrBlobCorrupt:
    case kErrIndexCorrupt:
      return false;
    default:
      return true;
  }
}

const TEngineFieldDesc* FieldWithNumber(TEngineFieldDesc* const* fields, std::int32_t count, std::uint16_t number) {
  for (std::int32_t i = 0; i < count; ++i)
    if (fields[i]->Number == number) return fields[i];
  return nullptr;
}

// Gives the directory back to its session on every way out.
class TWorkDirectory {
 public:
  TWorkDirectory(TDataSession* session, bool inMemory) : session_(session) {
    directory_ = inMemory ? session->OpenDirectory(kMemoryDatabaseName, "")
                          : session->OpenDirectory("", session->GetPrivateDir());
  }
  ~TWorkDirectory() { session_->CloseDirectory(directory_); }
  TWorkDirectory(const TWorkDirectory&) = delete;
  TWorkDirectory& operator=(const TWorkDirectory&) = delete;
  TDataDirectory* operator->() const { return directory_; }
  TDataDirectory* Get() const { return directory_; }

 private:
  TDataSession* session_;
  TDataDirectory* directory_;
};

// A file of a table: the folder (none in memory), the name, the extension.
std::string TableFile(const TDataDirectory& directory, bool inMemory, std::string_view name, std::string_view ext) {
  return ForceExtension((inMemory ? std::string() : directory.Path()) + std::string(name), ext);
}

}  // namespace

struct TDataCursor::TAlterWork {
  const TTableDefinition& Definition;
  // The new definition's descriptors as the checks filled them in.
  TEngineFieldDesc* const* Fields;
  TEngineIndexDesc* const* Indexes;
  std::int32_t LastAutoInc;
  bool NoBackup;
  bool ContinueOn = true;
  bool StopAsking = false;
};

// ---- Supporting operations ------------------------------------------------------------

bool TDataCursor::FieldDefChanged(const TEngineFieldDesc& a, const TEngineFieldDesc& b) {
  return a.Number != b.Number || a.DataType != b.DataType || a.SubType != b.SubType ||
         a.StoredSize != b.StoredSize || a.StoredScale != b.StoredScale || a.Required != b.Required ||
         a.CharCase != b.CharCase || !classlib::AnsiSameText(a.GetDefaultValue(), b.GetDefaultValue()) ||
         !classlib::AnsiSameText(a.GetMinValue(), b.GetMinValue()) ||
         !classlib::AnsiSameText(a.GetMaxValue(), b.GetMaxValue());
}

bool TDataCursor::IndexDefChanged(const TEngineIndexDesc& a, const TEngineIndexDesc& b,
                                  TEngineFieldDesc* const* newFields, std::int32_t newFieldCount) const {
  if (a.KeySize != b.KeySize || a.FieldCount != b.FieldCount || a.Descending != b.Descending ||
      a.CaseInsensitive != b.CaseInsensitive || a.Unique != b.Unique || a.Compression != b.Compression)
    return true;
  for (std::int32_t k = 0; k < a.FieldCount && k < kMaxIndexFields; ++k) {
    // A field's own direction orders the keys as much as its number does.
    if (a.FieldNumbers[k] != b.FieldNumbers[k] || a.FieldDescending[k] != b.FieldDescending[k]) return true;
    const TEngineFieldDesc* newField = FieldWithNumber(newFields, newFieldCount, b.FieldNumbers[k]);
    if (!newField) SignalEngineError(kErrInvalidField, tableName_, std::to_string(b.FieldNumbers[k]), "", "");
    TEngineFieldDesc oldField;
    if (!table_->GetFieldDescByNumber(a.FieldNumbers[k], oldField) || FieldDefChanged(oldField, *newField))
      return true;
  }
  return false;
}

void TDataCursor::RenumberFields() {
  const std::int32_t count = table_->FieldCount();
  auto positionOf = [&](std::uint16_t number) -> std::uint16_t {
    for (std::int32_t p = 1; p <= count; ++p)
      if (table_->DataFile().FieldDesc(p)->Number == number) return static_cast<std::uint16_t>(p);
    return 0;
  };
  for (std::int32_t i = 0; i <= table_->SecondaryCount(); ++i) {
    TEngineIndexDesc desc;
    table_->GetIndexDesc(i, desc);
    for (std::int32_t k = 0; k < kMaxIndexFields && desc.FieldNumbers[k] != 0; ++k)
      desc.FieldNumbers[k] = positionOf(desc.FieldNumbers[k]);
    table_->SetIndexNameAndFields(i, desc);
  }
  for (std::int32_t p = 1; p <= count; ++p) {
    TEngineFieldDesc desc;
    table_->GetFieldDesc(p, desc);
    desc.Number = static_cast<std::uint16_t>(p);
    table_->UpdateFieldDesc(p, desc);
    if (p <= fieldCount_ && fieldDescs_[p - 1]) fieldDescs_[p - 1]->Number = static_cast<std::uint16_t>(p);
  }
  if (indexNumber_ != kPhysicalOrder) LoadIndexInfo();
}

void TDataCursor::RenameToBackup() {
  CheckClosed();
  CheckDirectoryResult(directory_->RenameTable(tableName_, tableName_, true, inMemory_));
}

void TDataCursor::BackupIndexFile() {
  CheckExclusive();
  CheckWritable();
  table_->BackupIndexFile();
}

void TDataCursor::RestoreIndexFile(bool noCopy, bool deleteBackup) {
  CheckExclusive();
  table_->RestoreIndexFile(noCopy, deleteBackup);
}

void TDataCursor::SetHeaderTexts(std::string_view password, std::string_view description, std::uint16_t userMajor,
                                 std::uint16_t userMinor, std::int32_t lastAutoInc) {
  table_->SetHeaderInfo(password, description, lastAutoInc, userMajor, userMinor);
}

void TDataCursor::ReplaceIndexDesc(std::uint8_t index, const TEngineIndexDesc& desc) {
  table_->SetIndexDesc(index, desc);
  if (index == indexNumber_) LoadIndexInfo();
}

void TDataCursor::RenumberIndexDesc(std::uint8_t index, const TEngineIndexDesc& desc) {
  table_->SetIndexNameAndFields(index, desc);
  if (index == indexNumber_) LoadIndexInfo();
}

bool TDataCursor::ReportLoss(TAlterWork& work, std::int32_t cause, std::string_view text) {
  if (callbacks_.DataLoss && !work.StopAsking)
    callbacks_.DataLoss(callbacks_.DataLossData, cause, text, work.ContinueOn, work.StopAsking);
  return work.ContinueOn;
}

void TDataCursor::ReportRestructureProgress(std::int32_t recordNumber, std::int32_t total) {
  if (!callbacks_.RestructureProgress || total <= 0) return;
  const double percent = static_cast<double>(recordNumber) / static_cast<double>(total) * 100.0;
  callbacks_.RestructureProgress(callbacks_.RestructureProgressData, recordNumber, static_cast<std::int32_t>(percent));
}

// ---- AlterTable ---------------------------------------------------------------------------

void TDataCursor::AlterTable(const TTableDefinition& definition, std::int32_t lastAutoInc, bool noBackup) {
  CheckClosed();
  CheckExclusive();
  CheckWritable();
  Open();
  std::exception_ptr failure;
  try {
    TDefinitionCopy copy(definition);
    if (lastAutoInc == -1) lastAutoInc = table_->LastAutoIncrement();
    CheckTableDefinition(definition.LanguageID, definition.SortID, definition.AllowEmptyPrimary, copy.Indexes(),
                         definition.SecondaryCount, copy.Fields(), definition.FieldCount, lastAutoInc,
                         definition.BlobBlockSize, definition.Password, definition.Encrypted);
    TAlterWork work{definition, copy.Fields(), copy.Indexes(), lastAutoInc, noBackup};

    bool fullCopy = definition.Encrypted != table_->Encrypted() ||
                    definition.BlobBlockSize != table_->BlobBlockSize() ||
                    definition.LanguageID != table_->GetLanguageID() || definition.SortID != table_->GetSortID() ||
                    definition.FieldCount != table_->FieldCount();
    for (std::int32_t p = 1; !fullCopy && p <= definition.FieldCount; ++p)
      fullCopy = FieldDefChanged(*table_->DataFile().FieldDesc(p), *work.Fields[p - 1]);

    bool rebuild = definition.SecondaryCount != table_->SecondaryCount() ||
                   (work.Indexes[0]->FieldCount > 0 && table_->NoPrimaryIndex());
    TEngineIndexDesc old;
    for (std::int32_t i = 0; !fullCopy && !rebuild && i <= definition.SecondaryCount; ++i) {
      if (i == 0 && table_->NoPrimaryIndex()) continue;
      table_->GetIndexDesc(i, old);
      rebuild = IndexDefChanged(old, *work.Indexes[i], work.Fields, definition.FieldCount);
    }

    if (fullCopy)
      CopyIntoNewTable(work);
    else if (rebuild)
      RebuildChangedIndexes(work);
    else
      RewriteTexts(work);
  } catch (...) {
    failure = std::current_exception();
  }
  try {
    Close(false);
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  if (failure) std::rethrow_exception(failure);
}

// ---- Full copy ------------------------------------------------------------------------------

void TDataCursor::CopyIntoNewTable(TAlterWork& w) {
  const TTableDefinition& def = w.Definition;
  TDataSession* session = directory_->Session();
  // The new table's password, so that the work cursor can open it.
  TPasswordForOperation password(session, def.Encrypted ? def.Password : "");
  TWorkDirectory workDirectory(session, inMemory_);
  const std::string workName = workDirectory->GetTempTableName(inMemory_);
  if (workName.empty()) SignalEngineError(kErrInvalidPath, tableName_, "", "", "");

  auto work = std::make_unique<TDataCursor>(workDirectory.Get());
  work->SetTableName(workName);
  work->SetExclusive(true);
  work->SetInMemory(inMemory_);
  TTableDefinition checked = def;
  checked.Fields = w.Fields;
  checked.Indexes = w.Indexes;
  checked.AllowOverwrite = true;
  work->CreateTable(checked);
  // Field numbers name the new descriptors by the old fields' numbers until the copy
  // is done; inserts keep the row identifiers they are given.
  work->SetFieldNumbersAreIds(true);
  work->Open();
  work->noAutoInc_ = true;

  const std::int32_t total = GetPhysicalRecordCount();
  const std::int32_t oldFields = table_->FieldCount();
  std::vector<std::uint8_t> oldImage(table_->RecordSize());
  std::vector<std::uint8_t> newImage(work->GetRecordSize());
  std::vector<std::uint8_t> blobData;
  bool completed = true;
  {
    // Values are converted under the old table's language, in which they were written.
    TFormatSettingsScope formats(languageId_, sortId_);
    for (std::int32_t p = 1; p <= total && completed; ++p) {
      if (CopyActiveRecord(p, oldImage.data())) {
        work->InitRecord(newImage.data());
        record_image::SetRowId(newImage.data(), record_image::RowId(oldImage.data()));
        for (std::int32_t position = 1; position <= oldFields && completed; ++position) {
          const TEngineFieldDesc& from = *table_->DataFile().FieldDesc(position);
          const TEngineFieldDesc* to = FieldWithNumber(w.Fields, def.FieldCount, from.Number);
          if (!to) {
            completed = ReportLoss(w, kLossNoField, from.GetName());
            continue;
          }
          bool isNull = false;
          std::uint8_t value[kConversionBufferSize] = {};
          GetTableField(static_cast<std::uint16_t>(position), oldImage.data(), isNull, value);
          if (isNull) continue;
          if (from.DataType == kFieldTypeBlob) {
            if (to->DataType != kFieldTypeBlob) {
              completed = ReportLoss(w, kLossConversion, from.GetName());
              continue;
            }
            const auto field = static_cast<std::uint16_t>(position);
            std::int32_t length = 0, read = 0;
            CheckEngineError(OpenBlob(field, oldImage.data(), kBlobRead, true, 1));
            CheckEngineError(GetBlobSize(field, oldImage.data(), true, length));
            blobData.resize(static_cast<std::size_t>(length));
            if (length > 0) CheckEngineError(ReadBlob(field, oldImage.data(), true, 0, blobData.data(), length, read));
            CheckEngineError(work->OpenBlob(to->Number, newImage.data(), kBlobWrite, true, 1));
            if (length > 0)
              CheckEngineError(work->WriteBlob(to->Number, newImage.data(), true, 0, blobData.data(), length));
            continue;
          }
          bool converted = false;
          try {
            converted = ConvertFieldValue(from.DataType, from.StoredSize, from.StoredScale, value, to->DataType,
                                          to->StoredSize, to->StoredScale);
          } catch (const classlib::EConvertError&) {
            converted = false;
          }
          if (!converted) {
            completed = ReportLoss(w, kLossConversion, from.GetName());
            continue;
          }
          work->PutField(to->Number, newImage.data(), false, value);
        }
        if (completed) {
          try {
            work->InsertRecord(newImage.data(), false);
          } catch (const EVellumEngineError& e) {
            const auto code = static_cast<TEngineErrorCode>(e.ErrorCode());
            if (!IsRecordFailure(code)) throw;
            work->FreeBlobBuffers(true);
            if (code == kErrDuplicateKey)
              completed = ReportLoss(w, kLossDuplicate, GetEngineErrorText(2));
            else if (code == kErrRequired || code == kErrBelowMinimum || code == kErrAboveMaximum)
              completed = ReportLoss(w, kLossCheck, GetEngineErrorText(0));
            else
              completed = ReportLoss(w, kLossOther, "");
          }
        }
        work->FreeBlobBuffers(true);
      }
      FreeBlobBuffers(true);
      ReportRestructureProgress(p, total);
    }
  }
  if (completed) {
    work->RenumberFields();
    work->SetFieldNumbersAreIds(false);
    work->SetLastAutoInc(w.LastAutoInc);
  }
  work->noAutoInc_ = false;
  // Closing writes the new table's caches; only then are the old files touched.
  work->Close(false);
  work.reset();
  Close(false);
  if (!completed) {
    CheckDirectoryResult(workDirectory->DeleteTable(workName, inMemory_));
    return;
  }

  // The old files step aside: to their backups, or to a free temporary name beside
  // them when none are kept (and always in memory, where the old version goes).
  const bool keepBackup = !w.NoBackup && !inMemory_;
  const std::string asideName = keepBackup ? tableName_ : directory_->GetTempTableName(inMemory_);
  if (asideName.empty()) SignalEngineError(kErrInvalidPath, tableName_, "", "", "");
  TTableFileMoves aside(inMemory_);
  TTableFileMoves move(inMemory_);
  for (int i = 0; i < 3; ++i) {
    const std::string asideFile =
        TableFile(*directory_, inMemory_, asideName, keepBackup ? kBackupExtensions[i] : kTableExtensions[i]);
    if (keepBackup && FileExistsOrOpen(asideFile, inMemory_))
      CheckDirectoryResult(GlobalFileList->DeleteFile(asideFile, inMemory_));
    aside.Add(TableFile(*directory_, inMemory_, tableName_, kTableExtensions[i]), asideFile);
    move.Add(TableFile(*workDirectory.Get(), inMemory_, workName, kTableExtensions[i]),
             TableFile(*directory_, inMemory_, tableName_, kTableExtensions[i]));
  }
  aside.Run();
  try {
    move.Run();
  } catch (...) {
    aside.Undo();
    throw;
  }
  if (!keepBackup) aside.DeleteTargets();
}

// ---- Index rebuild ----------------------------------------------------------------------------

void TDataCursor::RebuildChangedIndexes(TAlterWork& w) {
  const TTableDefinition& def = w.Definition;
  // Everything cached goes to the files with the backup: a failure below goes back to
  // them.
  BackupIndexFile();
  auto restore = [&] {
    RestoreIndexFile(false, true);
    DropTableCache(true, true);
    SnapshotChangeCounters();
  };
  try {
    const std::int32_t oldCount = table_->SecondaryCount();
    const std::int32_t newCount = def.SecondaryCount;
    std::uint32_t marked = 0;
    for (std::int32_t i = oldCount; i > newCount; --i) DeleteIndexByNumber(static_cast<std::uint8_t>(i), true);
    for (std::int32_t i = newCount; i > oldCount; --i) {
      ReplaceIndexDesc(static_cast<std::uint8_t>(i), *w.Indexes[i]);
      marked |= 1u << i;
    }
    TEngineIndexDesc old;
    for (std::int32_t i = 0; i <= std::min(oldCount, newCount); ++i) {
      const auto index = static_cast<std::uint8_t>(i);
      bool changed;
      if (i == 0 && table_->NoPrimaryIndex()) {
        changed = w.Indexes[0]->FieldCount > 0;
      } else {
        table_->GetIndexDesc(i, old);
        changed = IndexDefChanged(old, *w.Indexes[i], w.Fields, def.FieldCount);
      }
      if (changed) {
        DeleteIndexByNumber(index, false);
        ReplaceIndexDesc(index, *w.Indexes[i]);
        if (i == 0) SetNoPrimaryIndex(w.Indexes[0]->FieldCount == 0);
        marked |= 1u << i;
      } else {
        // A rename that comes with another index's change is kept too.
        RenumberIndexDesc(index, *w.Indexes[i]);
      }
    }
    SetSecondaryIndexCount(newCount);

    // Records whose key a unique index holds already are deleted only once the
    // rebuild is known to complete.
    std::vector<std::int32_t> duplicates;
    bool completed = true;
    if (marked != 0 && table_->ActiveCount() > 0) {
      const std::uint8_t previous = indexNumber_;
      // The primary index is filled only when it has fields.
      std::uint32_t built = marked;
      if (w.Indexes[0]->FieldCount == 0) built &= ~1u;
      try {
        if (!RebuildIndexesInKeyOrder(w, built, duplicates, completed))
          RebuildIndexesRecordByRecord(w, built, duplicates, completed);
      } catch (...) {
        SetIndex(previous);
        throw;
      }
      SetIndex(previous);
    }

    if (!completed) {
      restore();
      return;
    }
    DeleteDuplicateRecords(duplicates, marked);
    // Field renames and texts that come with an index change are kept too.
    for (std::int32_t p = 1; p <= def.FieldCount; ++p) SetTableFieldTexts(static_cast<std::uint16_t>(p), *w.Fields[p - 1]);
    SetHeaderTexts(def.Password, def.Description, def.UserMajorVersion, def.UserMinorVersion, w.LastAutoInc);
    // The rebuilt table is in the files before its backup may go.
    WriteTableCache(false, true, true);
    if (w.NoBackup) RestoreIndexFile(true, true);
  } catch (...) {
    try {
      restore();
    } catch (...) {
      // The backup stays beside the table.
    }
    throw;
  }
}

bool TDataCursor::RebuildIndexesInKeyOrder(TAlterWork& w, std::uint32_t indexes,
                                           std::vector<std::int32_t>& duplicates, bool& completed) {
  const std::int32_t newCount = w.Definition.SecondaryCount;
  const std::int32_t total = GetPhysicalRecordCount();
  auto each = [&](auto&& action) {
    for (std::int32_t i = 0; i <= newCount; ++i)
      if (indexes & (1u << i)) action(static_cast<std::uint8_t>(i));
  };
  std::vector<std::unique_ptr<TKeySorter>> sorters(static_cast<std::size_t>(newCount + 1));
  std::vector<std::uint8_t> uniques;
  each([&](std::uint8_t i) {
    SetIndex(i);
    sorters[i] = std::make_unique<TKeySorter>(keyLayout_, KeyRunDirectory(), table_->IsInMemory());
    if (unique_ != 0) uniques.push_back(i);
  });
  // The records a unique index keeps out (later records with a key it holds), all
  // from one index, whose name the reports give.
  std::vector<std::int32_t> kept;
  std::int32_t duplicateIndex = -1;
  std::uint32_t filled = 0;
  try {
    std::vector<std::uint8_t> image(table_->RecordSize());
    TIndexKey key;
    for (std::int32_t p = 1; p <= total; ++p) {
      if (!CopyActiveRecord(p, image.data())) continue;
      each([&](std::uint8_t i) {
        BuildIndexKey(sorters[i]->Layout(), image.data(), key.data());
        sorters[i]->Add(key.data(), p);
      });
    }
    each([&](std::uint8_t i) { sorters[i]->Sort(); });

    auto fill = [&](std::uint8_t i, const std::vector<std::int32_t>& skipped, std::vector<std::int32_t>* found) {
      SetIndex(i);
      TIndexBuilder builder(table_->IndexFile(), *this);
      WalkSortedKeys(*sorters[i], skipped, found, &builder);
      filled |= 1u << i;
    };
    if (uniques.size() == 1) {
      // The one unique index goes first; what it keeps out stays out of the others.
      fill(uniques[0], {}, &kept);
      if (!kept.empty()) duplicateIndex = uniques[0];
    } else {
      // With several, a record kept out of one is missing from the others when they
      // are checked record by record; that holds the same only while a single index
      // has duplicates at all.
      for (const std::uint8_t u : uniques) {
        std::vector<std::int32_t> found;
        SetIndex(u);
        WalkSortedKeys(*sorters[u], {}, &found, nullptr);
        if (found.empty()) continue;
        if (duplicateIndex >= 0) return false;
        duplicateIndex = u;
        kept = std::move(found);
      }
    }
    each([&](std::uint8_t i) {
      if (!(filled & (1u << i))) fill(i, kept, nullptr);
    });
  } catch (const EVellumEngineError& e) {
    if (!IsRecordFailure(static_cast<TEngineErrorCode>(e.ErrorCode()))) throw;
    // A key that cannot be added is reported with its record: the trees filled so far
    // go back, and the rebuild goes record by record.
    each([&](std::uint8_t i) {
      if (!(filled & (1u << i))) return;
      SetIndex(i);
      FreePageTree();
      table_->SetRootPage(i, 0);
    });
    return false;
  }

  // The reports and the progress as a rebuild record by record gives them.
  std::string duplicateIn;
  if (duplicateIndex >= 0) {
    SetIndex(static_cast<std::uint8_t>(duplicateIndex));
    duplicateIn = indexName_;
  }
  std::size_t next = 0;
  for (std::int32_t p = 1; p <= total && completed; ++p) {
    if (next < kept.size() && kept[next] == p) {
      ++next;
      completed = ReportLoss(w, kLossDuplicate, duplicateIn);
      if (completed) duplicates.push_back(p);
    }
    ReportRestructureProgress(p, total);
  }
  return true;
}

void TDataCursor::RebuildIndexesRecordByRecord(TAlterWork& w, std::uint32_t indexes,
                                               std::vector<std::int32_t>& duplicates, bool& completed) {
  const std::int32_t newCount = w.Definition.SecondaryCount;
  const std::int32_t total = GetPhysicalRecordCount();
  std::vector<std::uint8_t> image(table_->RecordSize());
  std::vector<std::uint8_t> keys(static_cast<std::size_t>(newCount + 1) * kMaxKeySize);
  auto keyOf = [&](std::int32_t i) { return keys.data() + static_cast<std::size_t>(i) * kMaxKeySize; };
  auto built = [&](std::int32_t i) { return (indexes & (1u << i)) != 0; };
  for (std::int32_t p = 1; p <= total && completed; ++p) {
    if (CopyActiveRecord(p, image.data())) {
      std::string duplicateIn;
      bool duplicate = false;
      try {
        for (std::int32_t i = 0; i <= newCount && !duplicate; ++i) {
          if (!built(i)) continue;
          SetIndex(static_cast<std::uint8_t>(i));
          BuildKey(image.data(), keyOf(i));
          if (HasDuplicateKey(keyOf(i))) {
            duplicate = true;
            duplicateIn = indexName_;
          }
        }
        for (std::int32_t i = 0; i <= newCount && !duplicate; ++i) {
          if (!built(i)) continue;
          SetIndex(static_cast<std::uint8_t>(i));
          InsertKey(keyOf(i), p);
        }
      } catch (const EVellumEngineError& e) {
        if (!IsRecordFailure(static_cast<TEngineErrorCode>(e.ErrorCode()))) throw;
        completed = ReportLoss(w, kLossOther, "");
      }
      if (duplicate) {
        completed = ReportLoss(w, kLossDuplicate, duplicateIn);
        if (completed) duplicates.push_back(p);
      }
    }
    ReportRestructureProgress(p, total);
  }
}

// ---- Texts only -------------------------------------------------------------------------------

void TDataCursor::RewriteTexts(TAlterWork& w) {
  const TTableDefinition& def = w.Definition;
  for (std::int32_t i = 0; i <= def.SecondaryCount; ++i) RenumberIndexDesc(static_cast<std::uint8_t>(i), *w.Indexes[i]);
  for (std::int32_t p = 1; p <= def.FieldCount; ++p) SetTableFieldTexts(static_cast<std::uint16_t>(p), *w.Fields[p - 1]);
  SetHeaderTexts(def.Password, def.Description, def.UserMajorVersion, def.UserMinorVersion, w.LastAutoInc);
}

}  // namespace vellum
