#pragma once
// TDataCursor: one open view of one table. The cursor is configured while closed, opened
// on the shared TDataTable of its name, and from then on keeps its own current index,
// position, key range, view bitmaps, copies of the field descriptors and open BLOBs,
// while records, index pages and BLOB blocks come from the shared table's caches.
//
// The public part is the cursor's face: what the components, the SQL engine, table
// definitions, restructuring and the sorter call, the callbacks the table files and the
// expression evaluator call back (TCursorLink, TIndexCursor, the column-value
// callbacks), and read-only state. The page, record, block and key plumbing behind it
// is private; the walk along the index (TCursorWalk), the filters (TFilter) and the
// index kept across a step on another one (TCursorIndexScope) are its helpers.
//
// The operations are spread over files by group: life, options, change check and
// calculated fields (data_cursor.cpp), index keys and index maintenance
// (cursor_index_keys.cpp), navigation, key search, ranges and the view
// (cursor_navigation.cpp), records and record locks (cursor_records.cpp), fields and
// bookmarks (cursor_fields.cpp), filters (cursor_filters.cpp), BLOB access
// (cursor_blobs.cpp) and table definitions (cursor_table_definition.cpp).
//
// Every operation that reads starts with the change check (CheckForChanges) and ends,
// also on an exception, with EndRead, which gives back the table's reader byte
// (TCursorReadScope).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine_field_desc.h"
#include "engine/index_key.h"
#include "engine/index_layout.h"
#include "engine/index_links.h"
#include "engine/key_bound.h"
#include "expressions/exp_token.h"
#include "support/char_maps.h"
#include "support/engine_errors.h"
#include "support/system_list.h"

namespace vellum {

class TBlobBuffer;
class TBlock;
class TCursorWalk;
class TDataDirectory;
class TDataTable;
class TExpressionParser;
class TExpToken;
class TFilter;
class TIndexBuilder;
class TKeySorter;
class TPage;
class TRecord;
class TRecordsBitmap;
class TRecordUndo;
struct TSortRequest;
struct TTableDefinition;

// Asked when an encrypted table's password is not in the session: true when the open
// should be tried again with the session's passwords.
using TPasswordCallback = bool (*)(void* userData);
// A line of a repair log.
using TRepairLogCallback = void (*)(void* userData, std::string_view text);
// After each record slot of an index build or a restructure: the record number and
// the percentage done.
using TEngineProgressCallback = void (*)(void* userData, std::int32_t recordNumber, std::int32_t percent);
// A restructure is about to lose data: the cause (0 to 4), a field or index name;
// continueOn false stops the restructure, stopAsking true accepts every further loss.
using TDataLossCallback = void (*)(void* userData, std::int32_t cause, std::string_view text, bool& continueOn,
                                   bool& stopAsking);

// Thrown inside the cursor when a page, record or block fetch reports that another
// process changed the table (the cursor has re-positioned itself by its bookmark); the
// operation that runs the fetch catches it and starts again from its first step.
struct TStartOver {};

// A record filter: true when the record passes.
using TRecordFilterCallback = bool (*)(void* userData, const std::uint8_t* image, std::int32_t recordNumber);

// Read directions of the data file's read-ahead.
inline constexpr std::int32_t kReadForward = 1;
inline constexpr std::int32_t kReadBackward = 2;

// The index number of physical (record-number) order.
inline constexpr std::uint8_t kPhysicalOrder = 255;

// BLOB open modes, and the most BLOBs one cursor keeps open.
inline constexpr std::uint8_t kBlobRead = 1;
inline constexpr std::uint8_t kBlobWrite = 2;
inline constexpr std::int32_t kMaxOpenBlobs = 64;

// Room for field descriptors and the size of a field value buffer.
inline constexpr std::int32_t kMaxCursorFields = 1024;
inline constexpr std::int32_t kFieldValueSize = 251;

class TDataCursor : public TIndexCursor {
 public:
  // The callback slots that have a use; each procedure is called only when set.
  struct TCallbacks {
    TPasswordCallback Password = nullptr;
    void* PasswordData = nullptr;
    TRepairLogCallback RepairLog = nullptr;
    void* RepairLogData = nullptr;
    TEngineProgressCallback IndexProgress = nullptr;
    void* IndexProgressData = nullptr;
    TEngineProgressCallback RestructureProgress = nullptr;
    void* RestructureProgressData = nullptr;
    TDataLossCallback DataLoss = nullptr;
    void* DataLossData = nullptr;
  };

  // ---- Life (data_cursor.cpp) -------------------------------------------------------
  explicit TDataCursor(TDataDirectory* directory);
  // Closes with discard set and gives the bitmaps back to the pool.
  ~TDataCursor() override;
  TDataCursor(const TDataCursor&) = delete;
  TDataCursor& operator=(const TDataCursor&) = delete;

  // Nothing happens when already open. A failure after the table was taken closes the
  // cursor (discard) before it passes on.
  void Open();
  // Nothing happens when closed. Clears the callback slots.
  void Close(bool discard);
  void Refresh();

  // Options: each raises 10031 while the cursor is open, except where said.
  void SetExclusive(bool value);
  void SetJoinExclusive(bool value);
  void SetReadOnly(bool value);
  void SetInMemory(bool value);
  // Stored with the extension ".DAT" forced; the open check comes first, also for the
  // same text.
  void SetTableName(std::string_view name);
  // Checked only when the value changes.
  void SetQuerySource(bool value);
  void SetTemporary(bool value);
  // No open check.
  void SetQueryResult(bool value);
  // Used on an open cursor; ignored unless the table has an auto-increment field.
  void SetNoAutoInc(bool value);
  // Set only while a restructure works on the cursor: field numbers name descriptors by
  // their number instead of their position.
  void SetFieldNumbersAreIds(bool value) { fieldNumbersAreIds_ = value; }
  // No open check; Close clears them again.
  void SetPasswordCallback(TPasswordCallback callback, void* userData);
  void SetIndexProgressCallback(TEngineProgressCallback callback, void* userData);
  void SetRestructureProgressCallback(TEngineProgressCallback callback, void* userData);
  void SetDataLossCallback(TDataLossCallback callback, void* userData);
  void SetRepairLogCallback(TRepairLogCallback callback, void* userData);
  const TCallbacks& Callbacks() const { return callbacks_; }

  // Header values: an open cursor answers from the shared table, a closed one from the
  // data file header of the named table (ReadTableHeader).
  std::uint16_t GetBlobBlockSize();
  std::int32_t GetBlockDataSize();
  std::uint16_t GetLanguageId();
  std::uint16_t GetSortId();
  std::uint16_t GetUserMajorVersion();
  std::uint16_t GetUserMinorVersion();
  std::string GetDescription();
  bool IsEncrypted();
  std::string GetPassword();
  std::int32_t GetLastAutoInc();
  // Open cursors only; marks the header changed when the value differs.
  void SetLastAutoInc(std::int32_t value);
  // Open cursors only.
  std::int32_t GetPhysicalRecordCount() const;
  std::int32_t GetTableRecordCount() const;
  std::int32_t GetSecondaryIndexCount() const;
  bool HasNoPrimaryIndex() const;

  // Index 255, or the primary index of a table without a primary index.
  bool IsPhysicalOrder() const;

  // The change check at the start of every operation, and the release at its end.
  void CheckForChanges();
  // TCursorLink: takes the reader byte; true when the table changed (the view is then
  // recomputed and the cursor is back on its bookmark).
  bool CheckChanged() override;
  void EndRead();
  void SnapshotChangeCounters();

  // 0, or 8710 when the other cursor's record is not in this one's view.
  [[nodiscard]] TEngineErrorCode SyncToCursor(TDataCursor* other);
  // A new open cursor on the same table, position, range and filters; owned by the
  // caller.
  TDataCursor* Clone();

  // ---- Index keys and maintenance (cursor_index_keys.cpp) ---------------------------
  // TIndexCursor.
  std::uint8_t CurrentIndex() const override { return indexNumber_ == kPhysicalOrder ? 0 : indexNumber_; }
  std::int32_t CompareKeys(const std::uint8_t* a, const std::uint8_t* b, std::int32_t n) override;
  bool BytewiseKeys(bool& reversed) const override;

  void BuildKey(const std::uint8_t* image, std::uint8_t* key);
  void BuildDeletedKey(const std::uint8_t* image, std::uint8_t* key);
  bool KeyExists(const std::uint8_t* key);
  bool HasDuplicateKey(const std::uint8_t* key);
  [[noreturn]] void RaiseDuplicateKey();
  void InsertKey(const std::uint8_t* key, std::int32_t recordNumber);
  void DeleteKey(const std::uint8_t* key);
  void ReplaceKey(const std::uint8_t* oldKey, const std::uint8_t* newKey, std::int32_t recordNumber);
  // 0 for an empty view; the record number in physical order; else the current entry's.
  std::int32_t GetCurrentRecordNo() const;
  // The descriptor is filled in (key size, field count). A unique index over records
  // with duplicate keys keeps the first record of each key and deletes the later ones,
  // once the index is complete.
  void AddIndex(TEngineIndexDesc& desc);
  // Fills the current, empty index with the keys of every active record, sorted and
  // then laid into the tree bottom up; a unique index keeps the first record of each
  // key, and the later ones are listed in slot order.
  void BuildIndexInKeyOrder(std::vector<std::int32_t>& duplicates);
  // Walks the sorted keys of the current index, leaving out the records listed in
  // skipped (in ascending order). With duplicates, an entry of a unique index whose key
  // equals the one before goes there (sorted at the end) instead of into the tree; the
  // others fill the builder, when there is one.
  void WalkSortedKeys(TKeySorter& sorter, const std::vector<std::int32_t>& skipped,
                      std::vector<std::int32_t>* duplicates, TIndexBuilder* builder);
  // Where key sorts keep their run files: the session's private directory.
  std::string KeyRunDirectory() const;
  void DeleteIndex(std::string_view name, bool remove);
  void DeleteIndexByNumber(std::uint8_t index, bool remove);
  void SetIndex(std::uint8_t index);
  void SwitchIndex(std::uint8_t index);
  void SwitchIndexByName(std::string_view name);
  std::int32_t GetBookmarkSize() const;
  // Index 255 gives an all-zero descriptor.
  void GetIndexDesc(std::uint8_t index, TEngineIndexDesc& desc) const;
  void DecActiveCount();
  // The current index's key order, loaded with its descriptor copies.
  const TKeyLayout& KeyLayout() const { return keyLayout_; }

  // ---- Navigation, key search, ranges and the view (cursor_navigation.cpp) ----------
  void First();
  void Last();
  void SetRecordNumber(std::int32_t n);
  bool FindKey(const std::uint8_t* data, bool isKey, std::int32_t fieldCount, std::int32_t partialLength,
               bool nearest, std::uint8_t* recordOut);
  void SetRange(const std::uint8_t* low, std::int32_t lowCount, const std::uint8_t* high, std::int32_t highCount,
                bool areKeys);
  void CancelRange();
  std::int32_t GetRecordNumber() const;
  std::int32_t GetRecordCount() const;

  void Skip(std::int32_t n);
  void ReadCurrentRecord(std::int32_t direction);
  // TCursorLink: asked by the data file when it reads a run of records.
  std::int32_t ReadAheadCount(std::int32_t count, std::int32_t direction) override;
  std::int32_t GetBlockCount(std::int64_t length);

  // ---- Filters (cursor_filters.cpp) -------------------------------------------------
  // The filters' contract, which the SQL engine and the data sets build on:
  // - AddFilter with a text parses, checks and prepares it, and the filter owns the
  //   tree it made. With a prepared tree instead, that tree is used as it is: neither
  //   copied nor prepared again, only marked by OptimizeLevel (below). With ownsTree
  //   the tree belongs to the filter from then on and goes back to the node pool with
  //   it (or with ReplaceFilterTree); without, it stays the caller's, who keeps it alive
  //   while the filter lives. When AddFilter raises, it has taken nothing.
  // - Without text and tree the callback judges each record. The new filter is
  //   inactive.
  static constexpr std::int32_t kMaxFilters = 64;
  TFilter* AddFilter(void* userData, std::string_view text, TExpToken* tree, bool ownsTree,
                     TRecordFilterCallback callback, bool afterOthers, bool complementRanges, bool caseInsensitive,
                     bool noPartialCompare);
  // nullptr: every filter. An unknown filter raises 10050.
  void ActivateFilter(TFilter* filter);
  void DeactivateFilter(TFilter* filter);
  void DropFilter(TFilter* filter);
  // The filter must be active; a nil tree does nothing. The old tree goes back to the
  // pool when the filter owned it, and the new one is then owned in its place.
  void ReplaceFilterTree(TExpToken* tree, TFilter* filter);
  // 0 (tested record by record), 1 (partly by indexes) or 2 (wholly by indexes). It
  // changes the tree it is given: each node's level is written into the node, and the
  // operands of an AND are exchanged so that the better-answered one comes first. With
  // the test wanted, a comparison below the top that selects more than nine tenths of
  // the records counts as 0. The current index is the same before and after.
  std::uint8_t OptimizeLevel(TExpOperator parent, TExpToken* node, bool testWanted);
  // In index order, the walk over a filtered view keeps to the keys between which its
  // filters' range markings on that index put every record of the view: it jumps to
  // the first such key and stops after the last, and steps inside its page copy while
  // that is current, with the positions, ends and entries of the walk over every key
  // (on by default). Off, each step goes through the tree and every entry is tested
  // against the view bitmap, which tests compare with.
  void SetBoundedViewWalk(bool value);
  bool BoundedViewWalk() const { return boundedViewWalk_; }
  // The keys every record of the view lies between, when the walk keeps to them.
  const TKeyBound* ViewBound() const;
  std::int32_t FilterCount() const { return filters_.Count; }
  TFilter* FilterAt(std::int32_t index) const { return filters_.At<TFilter>(index); }

  // TColumnValueCallback of filters: the record is a record image of the table.
  static void FilterColumnValue(void* owner, void* record, TExpToken* node);

  // ---- Records, fields, bookmarks and locks (cursor_records.cpp, cursor_fields.cpp) -
  void BlankRecord(std::uint8_t* image) const;
  void InitRecord(std::uint8_t* image);
  void CheckRecord(const std::uint8_t* image);
  std::uint16_t GetRecordSize() const { return recordSize_; }
  std::uint16_t GetFieldCount() const { return fieldCount_; }
  std::uint16_t GetBlobFieldCount() const;

  [[nodiscard]] TEngineErrorCode GetCurrentRecord(std::uint8_t* image, bool lock);
  [[nodiscard]] TEngineErrorCode GetNextRecord(std::uint8_t* image);
  [[nodiscard]] TEngineErrorCode GetPriorRecord(std::uint8_t* image);
  [[nodiscard]] TEngineErrorCode CopyCurrentRecord(std::uint8_t* image);
  void InsertRecord(std::uint8_t* image, bool reposition);
  void ModifyRecord(std::uint8_t* image, bool unlock, bool reposition);
  void DeleteRecord(const std::uint8_t* image, bool reposition);

  // Field values in their stored forms, buffers of up to 251 bytes; value nullptr
  // reads nothing or writes null.
  void GetField(std::uint16_t field, const std::uint8_t* image, bool& isNull, std::uint8_t* value);
  void PutField(std::uint16_t field, std::uint8_t* image, bool force, const std::uint8_t* value);
  void GetTableField(std::uint16_t field, const std::uint8_t* image, bool& isNull, std::uint8_t* value);
  void PutTableField(std::uint16_t field, std::uint8_t* image, const std::uint8_t* value);

  void GetBookmark(std::uint8_t* bookmark);
  bool GotoBookmark(const std::uint8_t* bookmark, bool nearAccepted, bool withoutCheck);
  std::int32_t CompareBookmarks(const std::uint8_t* a, const std::uint8_t* b);

  void GetFieldDesc(std::uint16_t field, TEngineFieldDesc& out) const;
  void GetFieldDescByPosition(std::uint16_t position, TEngineFieldDesc& out) const;
  // False when the table has no such field.
  bool GetTableFieldDesc(std::uint16_t field, TEngineFieldDesc& out) const;
  // The buffer is left as it was when no field has the name.
  void FieldNumberByName(std::string_view name, TEngineFieldDesc& buffer) const;
  void SetTableFieldTexts(std::uint16_t position, const TEngineFieldDesc& desc);
  void GetIndexFields(std::uint8_t index, std::uint8_t* fields) const;
  void SetSecondaryIndexCount(std::int32_t count);
  void SetNoPrimaryIndex(bool flag);

  // Record locks count for the whole process: a second lock of a record from any
  // cursor of the process fails with 10258.
  void LockRecord(std::int32_t recordNumber);
  void UnlockRecord(std::int32_t recordNumber);
  bool LockTableForWrite();
  void UnlockTableForWrite();
  void WriteTableCache(bool trim, bool forceDataHeaders, bool forceIndexHeader);
  void DropTableCache(bool trim, bool reread);

  // ---- BLOB access (cursor_blobs.cpp) -----------------------------------------------
  // Each returns an engine code instead of raising. byTable: the field is numbered as
  // in the table's own descriptors, else as in the cursor's.
  [[nodiscard]] TEngineErrorCode OpenBlob(std::uint16_t field, std::uint8_t* image, std::uint8_t mode, bool byTable,
                            std::uint8_t tag);
  [[nodiscard]] TEngineErrorCode FreeBlob(std::uint16_t field, std::uint8_t* image, std::uint8_t tag, bool byTable);
  [[nodiscard]] TEngineErrorCode ReadBlob(std::uint16_t field, const std::uint8_t* image, bool byTable, std::int32_t offset,
                            void* destination, std::int32_t count, std::int32_t& bytesRead);
  [[nodiscard]] TEngineErrorCode WriteBlob(std::uint16_t field, const std::uint8_t* image, bool byTable, std::int32_t offset,
                             const void* source, std::int32_t count);
  [[nodiscard]] TEngineErrorCode TruncateBlob(std::uint16_t field, const std::uint8_t* image, bool byTable, std::int32_t length);
  [[nodiscard]] TEngineErrorCode GetBlobSize(std::uint16_t field, const std::uint8_t* image, bool byTable, std::int32_t& length);
  bool IsOpenBlob(const TBlobBuffer* buffer) const;
  std::int32_t GetBlobId(std::uint16_t field, const std::uint8_t* image, bool byTable);
  void SetBlobId(std::uint16_t field, std::uint8_t* image, bool byTable, std::int32_t id);
  void RestoreBlobOffsets(std::uint8_t* image, bool byTable);
  // Newest first: every buffer, or only those with a non-zero tag.
  void FreeBlobBuffers(bool all);
  std::int32_t OpenBlobCount() const { return blobBuffers_.Count; }

  // ---- Table definitions (cursor_table_definition.cpp) ------------------------------
  void CreateTable(const TTableDefinition& definition);
  void CheckTableDefinition(std::uint16_t languageId, std::uint16_t sortId, bool allowEmptyPrimary,
                            TEngineIndexDesc* const* indexes, std::int32_t secondaryCount,
                            TEngineFieldDesc* const* fields, std::int32_t fieldCount, std::int32_t lastAutoInc,
                            std::int32_t blobBlockSize, std::string_view password, bool encrypted);
  void CheckFieldDefs(std::uint16_t languageId, std::uint16_t sortId, bool computeOffsets,
                      TEngineFieldDesc* const* fields, std::int32_t fieldCount);
  void CheckIndexDefs(bool allowEmptyPrimary, TEngineIndexDesc* const* indexes, std::int32_t secondaryCount,
                      TEngineFieldDesc* const* fields, std::int32_t fieldCount);
  void DeleteTable();
  void RenameTable(std::string_view newName);
  void EmptyTable();
  void DefineFields(std::uint16_t fieldCount, const TEngineFieldDesc* const* fields);
  // Sorts the records in place (cursor_sort.cpp): only an exclusive cursor, and only a
  // table without indexes (a table with one is left as it is); the cursor then stands
  // before the first record of the new order.
  void SortRecords(const TSortRequest& request);
  void CheckExclusive() const;
  void CheckWritable() const;
  void CheckClosed() const;
  // The 127-byte data file header: the open table's copy, or read from the file.
  void ReadTableHeader(std::uint8_t* header);

  // ---- Restructuring (cursor_alter_table.cpp, cursor_duplicates.cpp) ---------------
  // Gives the closed, exclusive, writable cursor's table the new definition and keeps
  // its data, with the least work: a copy into a new table whose files then replace the
  // old ones, a rebuild of the changed indexes in place, or new texts only. Each new
  // field descriptor carries the number of the old field whose values it takes (a new
  // field a number no old field has). lastAutoInc -1 keeps the table's counter;
  // noBackup deletes the old files instead of keeping them as ".DBK", ".IBK", ".BBK".
  // Losses go to the data-loss callback, which may stop the work; without one they are
  // accepted silently. The cursor is closed again at the end.
  void AlterTable(const TTableDefinition& definition, std::int32_t lastAutoInc, bool noBackup);
  // Names and descriptions do not count; the texts compare without regard to case.
  static bool FieldDefChanged(const TEngineFieldDesc& oldDesc, const TEngineFieldDesc& newDesc);
  // Names do not count; a key field that no new field carries raises 9985.
  bool IndexDefChanged(const TEngineIndexDesc& oldDesc, const TEngineIndexDesc& newDesc,
                       TEngineFieldDesc* const* newFields, std::int32_t newFieldCount) const;
  // Index key field numbers become the positions of the fields carrying them, then
  // every field's number becomes its position.
  void RenumberFields();
  void RenameToBackup();
  void BackupIndexFile();
  void RestoreIndexFile(bool noCopy, bool deleteBackup);
  // The password is kept only for an encrypted table.
  void SetHeaderTexts(std::string_view password, std::string_view description, std::uint16_t userMajor,
                      std::uint16_t userMinor, std::int32_t lastAutoInc);
  // The whole descriptor (root page 0), or only its name and key field numbers; the
  // cursor takes the new key description when the index is its current one.
  void ReplaceIndexDesc(std::uint8_t index, const TEngineIndexDesc& desc);
  void RenumberIndexDesc(std::uint8_t index, const TEngineIndexDesc& desc);
  // Removes the active records whose keys duplicate ones of a unique index being built:
  // their keys in every index but those being built (a bit per index number), their
  // slot-index entries and the slots themselves, which go on the deleted chain, and
  // then their BLOBs. A failure before the BLOBs takes every change back.
  void DeleteDuplicateRecords(const std::vector<std::int32_t>& records, std::uint32_t buildingIndexes);

  // ---- State, for the components, the SQL engine and tests --------------------------
  TDataDirectory* Directory() const { return directory_; }
  TDataTable* Table() const { return table_; }
  const std::string& TableName() const { return tableName_; }
  bool IsOpen() const { return open_; }
  bool IsExclusive() const { return exclusive_; }
  bool IsJoinExclusive() const { return joinExclusive_; }
  bool IsReadOnly() const { return readOnly_; }
  bool FilesReadOnly() const { return filesReadOnly_; }
  bool IsInMemory() const { return inMemory_; }
  bool IsQueryResult() const { return queryResult_; }
  bool IsQuerySource() const { return querySource_; }
  bool IsTemporary() const { return temporary_; }
  bool FieldNumbersAreIds() const { return fieldNumbersAreIds_; }
  bool NoAutoInc() const { return noAutoInc_; }
  bool IsBOF() const { return bof_; }
  bool IsEOF() const { return eof_; }
  std::int32_t Position() const { return position_; }
  std::int32_t CurrentRecordNumber() const { return recordNumber_; }
  std::uint8_t IndexNumber() const { return indexNumber_; }
  const std::string& IndexName() const { return indexName_; }
  std::uint16_t KeyLength() const { return keyLength_; }
  std::uint8_t KeyFieldCount() const { return keyFieldCount_; }
  bool IndexDescending() const { return descending_ != 0; }
  bool IndexUnique() const { return unique_ != 0; }
  bool IndexCaseInsensitive() const { return caseInsensitive_ != 0; }
  std::int32_t RangeFirst() const { return rangeFirst_; }
  std::int32_t RangeLast() const { return rangeLast_; }
  bool RangeActive() const { return rangeActive_; }
  const std::uint8_t* RangeLowKey() const { return rangeLowKey_; }
  const std::uint8_t* RangeHighKey() const { return rangeHighKey_; }
  bool UseView() const { return useView_; }
  std::int32_t ViewCount() const { return viewCount_; }
  TRecordsBitmap* ViewBitmap() const { return viewBitmap_; }
  TRecordsBitmap* RangeBitmap() const { return rangeBitmap_; }
  TRecordsBitmap* ActiveBitmap() const { return activeBitmap_; }
  TRecord* CurrentRecord() const { return record_; }
  // The current record's image in the cursor's record buffer.
  std::uint8_t* CurrentImage() const;
  TPage* CurrentPage() const { return page_; }
  TExpressionParser* Parser() const { return parser_; }
  std::uint16_t LanguageID() const { return languageId_; }
  std::uint16_t SortID() const { return sortId_; }
  const TCharSortMap& SortMap() const { return sortMap_; }
  // The cursor's descriptor at a position (1 to field count), nullptr outside.
  const TEngineFieldDesc* FieldDescAt(std::int32_t position) const {
    return position >= 1 && position <= fieldCount_ ? fieldDescs_[position - 1] : nullptr;
  }
  bool HasChecks() const { return hasChecks_; }
  bool HasDefaults() const { return hasDefaults_; }
  bool HasCalculatedFields() const { return hasCalculatedFields_; }
  bool HasAutoIncField() const { return hasAutoIncField_; }

 private:
  // The walk along the index, the index kept across a step on another one, and the
  // filters work on the cursor's state directly.
  friend class TCursorIndexScope;
  friend class TCursorWalk;
  friend class TFilter;

  // ---- Life (data_cursor.cpp) -------------------------------------------------------
  void CheckCounters();
  bool CountersChanged();
  bool AskPassword();
  // Calculated fields.
  void ComputeCalculatedFields(std::uint8_t* image);
  // TColumnValueCallback: the owner is the cursor, the record a record image.
  static void CalcColumnValue(void* owner, void* record, TExpToken* node);
  // Pass-through to the table's files. The fetches throw TStartOver when the table
  // changed under a cache miss; the descents of key maintenance run under the modify
  // lock, where that cannot happen.
  std::int32_t RootPage() const;
  // The root of the current index, nullptr for an empty index; in use until released.
  TPage* GetRootPage();
  TPage* GetPage(std::int32_t offset);
  void ReleasePage(TPage* page);
  TPage* AllocatePage();
  void FreePage(TPage* page);
  void SetRootPage(std::int32_t offset);
  TPage* TakePageBuffer();
  void ReturnPageBuffer(TPage*& page);
  TRecord* GetRecord(std::int32_t recordNumber, bool readAhead, std::int32_t direction);
  void ReleaseRecord(TRecord* record);
  // Reads a record in a walk over every slot (with read-ahead); when it is active its
  // image goes to image, of the record size, and the answer is true.
  bool CopyActiveRecord(std::int32_t recordNumber, std::uint8_t* image);
  TRecord* TakeFreeRecord();
  void DeleteSlot(TRecord* record);
  std::int32_t NextFreeRecord() const;
  TRecord* TakeRecordBuffer();
  void ReturnRecordBuffer(TRecord*& record);
  TBlock* GetBlock(std::int32_t offset, bool readAhead, std::int32_t count);
  void ReleaseBlock(TBlock* block);
  TBlock* TakeFreeBlock();
  std::int32_t BlobEndOfFile() const;
  static std::int32_t GetRowId(const std::uint8_t* image);
  static void SetRowId(std::uint8_t* image, std::int32_t rowId);

  // ---- Index keys and maintenance (cursor_index_keys.cpp) ---------------------------
  // The key of the current page's current entry.
  const std::uint8_t* CurrentKey() const;
  void RebuildIndexes();
  void LoadIndexInfo();
  // 8961 for an index whose key size no key buffer holds; checked before the cursor
  // takes an index as current, so that a refused one leaves the current index as it was.
  void CheckIndexKeySize(std::uint8_t index) const;
  void FreePageTree();
  void IncActiveCount();

  // ---- Navigation, key search, ranges and the view (cursor_navigation.cpp) ----------
  bool SearchKey(const std::uint8_t* key, bool nearest, bool keepFlags);
  void GoFirst();
  void GoLast();
  void GotoPosition(std::int32_t n);
  void GotoRecordNumber(std::int32_t recordNumber);
  void NearestVisible();
  void SetEmpty();
  void Resync();
  void RecountView();
  void ComputeRangeBounds();
  void ResetRange();
  // The next (previous) leaf by the page links; the page held is released and the new
  // one's working entry is its first (last). False at the end of the chain, with the
  // page still held.
  bool NextLeaf(TPage*& page);
  bool PriorLeaf(TPage*& page);
  void FillKeyLow(std::uint8_t* key, std::int32_t from);
  void FillKeyHigh(std::uint8_t* key, std::int32_t from);
  void MinKey(std::uint8_t* key);
  void MaxKey(std::uint8_t* key);
  // The view: the active records inside the range that pass every active filter.
  void BuildFilterBitmaps();
  void CombineView();
  void UpdateViewForRecord(std::int32_t recordNumber, const std::uint8_t* image);
  void RemoveFromView(std::int32_t recordNumber);
  void AfterRecordChange(std::int32_t recordNumber, const std::uint8_t* image);
  void AfterRecordDelete(std::int32_t recordNumber);
  // Keys of the current index below the key, or not above it (one descent).
  std::int32_t CountKeysBelow(const std::uint8_t* key, bool orEqual);

  // ---- Filters (cursor_filters.cpp) -------------------------------------------------
  // The number of keys of the current index a comparison's range selects.
  std::int32_t CountMatching(TExpOperator op, const TExpToken* column, std::int32_t partialLength,
                             const TExpToken* constant);
  void BuildFilterBitmap(TFilter* filter);
  void RecomputeUseView();
  // The current index and its descriptor copies, to be put back after a step on
  // another index.
  struct TIndexSnapshot {
    std::uint8_t Number = 0;
    std::string Name;
    std::uint16_t KeyLength = 0;
    std::uint8_t FieldCount = 0, Compression = 0, Descending = 0, Unique = 0, CaseInsensitive = 0;
    bool UseView = false;
    TKeyLayout Layout;
  };
  TIndexSnapshot SaveIndex() const;
  void RestoreIndex(const TIndexSnapshot& snapshot);
  // Parsing and checking of filter texts under the session's language.
  TExpToken* ParseFilter(std::string_view text);
  void CheckFilter(TExpToken* tree);
  static bool ResolveFilterColumn(void* owner, TExpToken* node);
  static void PutColumnFirst(TExpToken* node);
  // Makes the first index whose first key field is the column current (without
  // re-positioning): false when none serves.
  bool SelectIndexForColumn(std::int16_t fieldNumber, bool caseInsensitive, bool anyCase);
  // Clears the record's bit in the bitmap when the filter (or its subtree node) rejects
  // the record; true when it passes.
  bool TestRecord(TFilter& filter, const TExpToken* node, std::uint8_t* image, std::int32_t recordNumber,
                  TRecordsBitmap& bitmap);
  // The low key (V) and the high key (H) of a comparison on the first field of the
  // current index, V holding the encoded value; false when no key can lie inside.
  bool BuildRangeKeys(TExpOperator op, std::uint8_t dataType, std::uint8_t storedSize, std::int32_t partialLength,
                      bool descending, std::uint8_t* low, std::uint8_t* high);
  // One more (one less) over the first n bytes as a big-endian number; false, with the
  // key unchanged, when it is all 0xFF (all 0x00).
  static bool KeyIncrement(std::uint8_t* key, std::int32_t n);
  static bool KeyDecrement(std::uint8_t* key, std::int32_t n);
  std::int32_t CountKeysBetween(const std::uint8_t* low, const std::uint8_t* high);

  // ---- Records, fields, bookmarks and locks (cursor_records.cpp, cursor_fields.cpp) -
  bool CheckFieldLimit(std::string_view text, bool isMaximum, const TEngineFieldDesc& desc,
                       const std::uint8_t* value);
  void ReadFieldValue(const TEngineFieldDesc& desc, const std::uint8_t* image, bool& isNull, std::uint8_t* value);
  void WriteFieldValue(const TEngineFieldDesc& desc, std::uint8_t* image, bool force, const std::uint8_t* value);
  void BeginModify();
  void EndModify();
  // One record on (or back), from before the start onto the first record (from after
  // the end onto the last); the record it then stands on (cursor_records.cpp).
  TEngineErrorCode StepAndRead(bool forward, std::uint8_t* image);
  // The end of a change that is in the table: back on the index the cursor had, the
  // view and the position follow it (place), then the record lock (with unlock) and the
  // modify lock are given back (cursor_records.cpp).
  template <class Place>
  void FinishChange(std::uint8_t index, std::int32_t n, bool unlock, Place&& place);

  // ---- BLOB access (cursor_blobs.cpp) -----------------------------------------------
  void OpenBlobsForDelete(std::uint8_t* image);
  void AssignNewBlobIds(std::uint8_t* image, bool byTable);
  void StoreModifiedBlobs();

  // ---- Table definitions (cursor_table_definition.cpp) ------------------------------
  void CheckHeaders();
  bool FreeBlobChain(std::int32_t blobId, std::int32_t& firstBlock);
  bool FreeChainFrom(std::int32_t blobId, std::int32_t count, TBlock* block);

  // ---- Restructuring helpers (cursor_alter_table.cpp) ------------------------------
  struct TAlterWork;
  void CopyIntoNewTable(TAlterWork& work);
  void RebuildChangedIndexes(TAlterWork& work);
  // Fill the indexes of the mask (marked for rebuilding) from every active record, with
  // the data-loss reports and progress of the rebuild; completed turns false when a
  // report stopped it. The first sorts the keys of each index and fills its tree bottom
  // up; it answers false, having changed nothing, where duplicates of several unique
  // indexes meet or a key cannot be added, and the second then inserts record by record.
  bool RebuildIndexesInKeyOrder(TAlterWork& work, std::uint32_t indexes, std::vector<std::int32_t>& duplicates,
                                bool& completed);
  void RebuildIndexesRecordByRecord(TAlterWork& work, std::uint32_t indexes, std::vector<std::int32_t>& duplicates,
                                    bool& completed);
  void RewriteTexts(TAlterWork& work);
  // Asks the data-loss callback while it wants to be asked; false once it said stop.
  bool ReportLoss(TAlterWork& work, std::int32_t cause, std::string_view text);
  void ReportRestructureProgress(std::int32_t recordNumber, std::int32_t total);
  // One record of DeleteDuplicateRecords: its keys and slot, noted in the undo list; its
  // image (as it was) goes to the buffer (cursor_duplicates.cpp).
  void DeleteDuplicateRecord(std::int32_t recordNumber, std::uint32_t buildingIndexes, TRecordUndo& undo,
                             std::uint8_t* image);

  // ---- Helpers of every group ---------------------------------------------------------
  [[noreturn]] void Fail(TEngineErrorCode code) const;
  // Raised for a negative result of the directory, with the table name.
  void CheckDirectoryResult(std::int32_t result) const;
  void RequireClosed() const;
  void FreeFieldDescs();
  void ClearDerivedFlags();
  // Takes a bookmark; recomputes the view and goes back to it (flags kept, no check).
  void RecomputeViewAndReturn(const std::uint8_t* bookmark);
  // Navigation helpers (cursor_navigation.cpp).
  // The walk's page and entry become the current page and entry.
  void TakeEntry(TPage* page, std::int32_t ordinal);
  // The record of the page's working entry is in the view.
  bool EntryVisible(const TPage* page) const;
  // The view bound anew from the active filters' bounds on the current index.
  void UpdateViewBound();
  // From the walk's entry on (or back) to the first entry inside the range whose record
  // is visible; false when none is.
  bool WalkToVisible(TCursorWalk& walk, bool forward);
  void BuildBoundKey(const std::uint8_t* data, std::int32_t count, bool areKeys, bool high, std::uint8_t* out);
  bool FirstFieldReversed() const;
  // Offsets, stored sizes, types and descending flags of the current index's key
  // fields; the number of fields.
  std::int32_t KeyFieldLayout(std::int32_t* offsets, std::uint8_t* sizes, std::uint8_t* types,
                              std::uint8_t* descending) const;
  // Bytes of the first fieldCount key fields, their not-null flags included.
  std::int32_t KeyPrefixLength(std::int32_t fieldCount) const;
  // Sets the record of every key from low to high of the current index.
  void MarkRange(const std::uint8_t* low, const std::uint8_t* high, TRecordsBitmap& bitmap);
  void UpdateViewBit(std::int32_t recordNumber);
  // The range and active bitmaps anew for the physical record count; false when the
  // table has no record slots (all three bitmaps then cover none).
  bool RenewRangeAndActiveBitmaps();
  // Filter helpers (cursor_filters.cpp): each active filter's bitmap built in list
  // order; the view narrowed by them; one record tested or taken out; the filters
  // copied to a clone; all filters dropped at close.
  void EvaluateFilters();
  void AndFilterBitmaps(TRecordsBitmap& view) const;
  bool PassesFilters(std::int32_t recordNumber) const;
  void TestFiltersForRecord(std::int32_t recordNumber, const std::uint8_t* image);
  void ExcludeFromFilters(std::int32_t recordNumber);
  void CopyFiltersTo(TDataCursor& clone) const;
  void DropAllFilters();
  TFilter* FindFilter(const TFilter* filter) const;
  // Activate and Deactivate: nullptr for every filter; an unknown one raises 10050.
  void SetFiltersActive(TFilter* filter, bool active);
  // The active filters after others behind the position, built anew.
  void RebuildNarrowedAfter(std::int32_t position);
  void EvaluateFilter(TFilter& filter);
  // Skip inside the current page copy when it is still the cached page; false when the
  // step must walk the tree.
  bool SkipInPage(std::int32_t n);
  // The same over the view: the n-th visible entry on from the current one, when it
  // lies on the same page inside the range.
  bool SkipVisibleInPage(std::int32_t n);
  // Index helpers (cursor_index_keys.cpp): makes a found index current and re-finds
  // the current record in it; removes a new index that could not be filled.
  void TakeIndex(std::uint8_t index, std::string_view name);
  void RemoveNewIndex(std::uint8_t index, std::uint8_t previous);

  // Fields in the order of the data model.
  TDataDirectory* directory_;
  TDataTable* table_ = nullptr;
  std::string tableName_;
  std::int32_t snapshot_[3] = {};
  bool open_ = false;
  bool exclusive_ = false;
  bool joinExclusive_ = false;
  bool readOnly_ = false;
  bool filesReadOnly_ = false;
  bool inMemory_ = false;
  bool queryResult_ = false;
  bool temporary_ = false;
  bool fieldNumbersAreIds_ = false;
  bool noAutoInc_ = false;
  TRecord* record_ = nullptr;
  TCallbacks callbacks_;
  bool querySource_ = false;
  std::int32_t position_ = 0;
  TPage* page_ = nullptr;
  std::int32_t recordNumber_ = 0;
  std::string indexName_;
  std::uint8_t indexNumber_ = 0;
  std::uint16_t keyLength_ = 0;
  std::uint8_t keyFieldCount_ = 0;
  std::uint8_t compression_ = 0;
  std::uint8_t descending_ = 0;
  std::uint8_t unique_ = 0;
  std::uint8_t caseInsensitive_ = 0;
  TKeyLayout keyLayout_;
  // The index file's page generation and the index when the current page was copied:
  // while both hold, the copy equals the cached page and steps inside it need no fetch.
  std::uint32_t pageGeneration_ = 0;
  std::uint8_t pageIndex_ = 0;
  // The last positioning stepped along the view (first, last, skips): the record read
  // next brings the records that follow it along; after a jump (key search, record
  // number) only the record itself is read.
  bool travelling_ = false;
  bool eof_ = false;
  bool bof_ = false;
  std::int32_t rangeFirst_ = 0;
  std::int32_t rangeLast_ = 0;
  std::int32_t viewCount_ = 0;
  std::uint8_t* rangeLowKey_ = nullptr;
  std::uint8_t* rangeHighKey_ = nullptr;
  bool rangeActive_ = false;
  TExpressionParser* parser_ = nullptr;
  TSystemList filters_;
  bool useView_ = false;
  TRecordsBitmap* viewBitmap_ = nullptr;
  TRecordsBitmap* rangeBitmap_ = nullptr;
  TRecordsBitmap* activeBitmap_ = nullptr;
  // The keys of the current index (viewBoundIndex_) that every record of the view
  // lies between, from the filters' bounds; unknown without the bounded walk.
  TKeyBound viewBound_;
  std::uint8_t viewBoundIndex_ = 0;
  bool boundedViewWalk_ = true;
  bool buildingFilterBitmaps_ = false;
  bool computingRangeBounds_ = false;
  TSystemList blobBuffers_;
  TEngineFieldDesc* fieldDescs_[kMaxCursorFields] = {};
  std::uint16_t languageId_ = 0;
  std::uint16_t sortId_ = 0;
  TCharSortMap sortMap_ = {};
  std::uint16_t fieldCount_ = 0;
  std::uint16_t recordSize_ = 0;
  bool hasChecks_ = false;
  bool hasDefaults_ = false;
  bool hasCalculatedFields_ = false;
  bool hasAutoIncField_ = false;
  bool evaluating_ = false;
  // The undo list of the record operation in progress (cursor_records.cpp); nullptr
  // outside one.
  TRecordUndo* undo_ = nullptr;
};

}  // namespace vellum
