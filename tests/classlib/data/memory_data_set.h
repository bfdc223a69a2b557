#pragma once
// A data set over rows kept in memory, for tests of the data-access model and of the
// data-aware controls above it. It implements the abstract record-buffer operations
// of TDataSet and nothing more: define its fields, open it, and fill it through the
// data set itself (AppendRecord, or LoadRows). The rows stay while it is closed.
//
// Record buffer: the record image (per field a null byte and the value's native
// bytes; a BLOB field holds a 32-bit handle into the data set's BLOB store), the
// calculated-field area, the row's identifier and bookmark flag, and the bookmark (the
// row identifier). Filtered with OnFilterRecord assigned, rows the handler rejects are
// left out. Locate, Lookup and FindFirst..FindLast scan the rows.
//
// Another test folder reuses it by linking the library classlib_data_test_support
// (tests/classlib/data/CMakeLists.txt) and including "classlib/data/memory_data_set.h".
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "classlib/data/data_set.h"

namespace classlib::testing {

class TMemoryDataSet : public TDataSet {
 public:
  explicit TMemoryDataSet(TComponent* owner);
  ~TMemoryDataSet() override;

  // A column of the rows; only while closed and without rows.
  void DefineField(const std::string& name, TFieldType type, int size = 0, bool required = false);
  // Appends every row (values in field order), opening the data set first when closed,
  // with the controls disabled; ends on the first record.
  void LoadRows(const std::vector<std::vector<TVariant>>& rows);
  int RowCount() const { return static_cast<int>(rows_.size()); }
  // The number of BLOB values in the store (rows' and open edits').
  int BlobStoreCount() const { return static_cast<int>(blobs_.size()); }
  // Read-only data set: CanModify gives false.
  bool ReadOnly = false;

  int RecordCount() override;
  int RecNo() override;
  void SetRecNo(int recNo) override;
  int RecordSize() override { return recordSize_; }
  bool IsSequenced() override { return !Filtered(); }
  bool CanModify() override { return !ReadOnly; }
  bool BookmarkValid(const TBookmark& bookmark) override;
  int CompareBookmarks(const TBookmark& a, const TBookmark& b) override;
  bool Locate(std::string_view keyFields, const TVariant& keyValues, TLocateOptions options) override;
  TVariant Lookup(std::string_view keyFields, const TVariant& keyValues, std::string_view resultFields) override;
  TStream* CreateBlobStream(TField* field, TBlobStreamMode mode) override;
  void CloseBlob(TField* field) override;
  bool GetFieldData(TField* field, void* buffer) override;
  void SetFieldData(TField* field, const void* buffer) override;
  using TDataSet::GetFieldData;
  using TDataSet::SetFieldData;

 protected:
  TRecordBuffer AllocRecordBuffer() override;
  void FreeRecordBuffer(TRecordBuffer& buffer) override;
  void InternalInitRecord(TRecordBuffer buffer) override;
  void ClearCalcFields(TRecordBuffer buffer) override;
  TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck) override;
  void InternalOpen() override;
  void InternalClose() override;
  void InternalFirst() override { cursor_ = -1; }
  void InternalLast() override { cursor_ = RowCount(); }
  void InternalInitFieldDefs() override;
  void InternalPost() override;
  void InternalDelete() override;
  void InternalAddRecord(TRecordBuffer buffer, bool append) override;
  void InternalGotoBookmark(const TBookmark& bookmark) override;
  void InternalSetToRecord(TRecordBuffer buffer) override;
  TBookmark GetBookmarkData(TRecordBuffer buffer) override;
  void SetBookmarkData(TRecordBuffer buffer, const TBookmark& bookmark) override;
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) override;
  void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) override;
  bool IsCursorOpen() override { return open_; }
  bool FindRecord(bool restart, bool goForward) override;

 private:
  friend class TMemoryBlobStream;

  struct TColumn {
    std::string Name;
    TFieldType Type;
    int Size;
    bool Required;
    int Offset = 0;    // in the record image
    int DataSize = 0;  // the value's bytes after the null byte
  };
  struct TRow {
    std::int32_t Id;
    std::string Image;
  };
  struct TRecordInfo {
    std::int32_t RowId;
    TBookmarkFlag Flag;
  };

  TRecordInfo InfoOf(TRecordBuffer buffer) const;
  void SetInfo(TRecordBuffer buffer, const TRecordInfo& info) const;
  // The buffer that field access uses in the current state; null when none.
  TRecordBuffer StateBuffer();
  const TColumn& ColumnOf(const TField* field) const;
  int RowIndex(std::int32_t id) const;
  // Whether the row passes OnFilterRecord (when filtering is on, or forced for a search).
  bool RowVisible(int index, bool forceFilter = false);
  void FillBuffer(TRecordBuffer buffer, int index);
  void StoreRow(TRecordBuffer buffer, int index, bool replace);
  std::int32_t BlobHandle(TRecordBuffer buffer, const TColumn& column) const;
  void ForgetUnusedBlob(std::int32_t handle);
  // Runs read on a row's values: the row is loaded into the spare buffer and read in
  // a temporary filter state.
  template <class F>
  auto ReadRow(int index, F&& read);
  bool RowMatches(int index, const TList<TField*>& keys, const TVariant& values, TLocateOptions options);
  int FindRow(std::string_view keyFields, const TVariant& keyValues, TLocateOptions options);

  std::vector<TColumn> columns_;
  std::vector<TRow> rows_;
  std::map<std::int32_t, std::string> blobs_;
  std::int32_t nextRowId_ = 1;
  std::int32_t nextBlob_ = 1;
  bool open_ = false;
  int recordSize_ = 0;
  int cursor_ = -1;
  TRecordBuffer filterBuffer_ = nullptr;
  TRecordBuffer oldBuffer_ = nullptr;
  bool forceFilter_ = false;
};

}  // namespace classlib::testing
