#pragma once
// TVellumDataSet: the components' data set over one engine cursor. It implements the
// abstract record-buffer operations of the class library's data set: record buffers
// hold the cursor's record image as it is, followed by the calculated fields, the
// record information and the bookmark; field values are read and written in the image
// through the cursor; posting, deleting and cancelling go through the cursor's record
// operations; key buffers and ranges work on the cursor's current index. Tables and
// queries create the cursor (CreateEngineCursor).
//
// Record buffer: [record image | calculated fields | record number (32-bit) and
// bookmark flag (8-bit) | bookmark]. Every position is computed in 32 bits, and the
// bookmark area holds the longest bookmark any index gives, so that switching the index
// keeps the buffers as they are.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/core/list.h"
#include "classlib/core/variant.h"
#include "classlib/data/data_set.h"

namespace vellum {

class TDataCursor;
class TFilter;

class TVellumDataSet : public classlib::TDataSet {
 public:
  explicit TVellumDataSet(classlib::TComponent* owner);
  ~TVellumDataSet() override;
  static const classlib::TClassInfo& StaticClass();
  const classlib::TClassInfo& ClassType() const override { return StaticClass(); }

  TDataCursor* EngineCursor() const { return cursor_; }
  bool AutoDisplayLabels() const { return autoDisplayLabels_; }
  void SetAutoDisplayLabels(bool value);
  bool CopyOnAppend() const { return copyOnAppend_; }
  void SetCopyOnAppend(bool value) { copyOnAppend_ = value; }

  int RecordCount() override;
  int RecNo() override;
  void SetRecNo(int recNo) override;
  int RecordSize() override { return recordSize_; }
  bool IsSequenced() override { return !Filtered(); }
  bool CanModify() override { return canModify_; }
  bool BookmarkValid(const classlib::TBookmark& bookmark) override;
  int CompareBookmarks(const classlib::TBookmark& a, const classlib::TBookmark& b) override;
  classlib::TStream* CreateBlobStream(classlib::TField* field, classlib::TBlobStreamMode mode) override;
  void CloseBlob(classlib::TField* field) override;
  bool GetFieldData(classlib::TField* field, void* buffer) override;
  void SetFieldData(classlib::TField* field, const void* buffer) override;
  using TDataSet::GetFieldData;
  using TDataSet::SetFieldData;
  void DataConvert(classlib::TField* field, const void* source, void* dest, bool toNative) override;
  bool IsIndexField(const classlib::TField* field) const override;
  // The active record read afresh from the cursor into the buffer: false for an empty
  // data set, a buffer of a record not yet posted, or a failed read.
  bool GetCurrentRecord(classlib::TRecordBuffer buffer);

  // Tells the data links that the field's value changed (BLOB streams).
  void NotifyFieldChange(classlib::TField* field) { DataEvent(classlib::deFieldChange, reinterpret_cast<std::intptr_t>(field)); }

  // The record buffer that field access uses in the current state; nullptr when none.
  classlib::TRecordBuffer StateBuffer();

  // Own operations for tables, queries, filters and searches.
  void AddFieldDefFromEngine();
  void ReadIndexInfo();
  void SwitchIndex(std::string_view indexName);
  classlib::TField* GetIndexField(int position);
  void SetIndexField(int position, const classlib::TVariant& value);
  void SetKeyFields(const classlib::TList<classlib::TField*>& fields);
  bool ApplyKeyRange();
  bool CancelKeyRange();
  bool IndexMatchesFields(const classlib::TList<classlib::TField*>& fields, bool caseInsensitive) const;
  int IndexFieldCount() const { return indexFieldCount_; }
  bool IndexCaseInsensitive() const { return indexCaseInsensitive_; }

  // Filters, record searches and lookups (data_set_filters.cpp).
  void SetFilterText(const std::string& text) override;
  void SetFilterOptions(classlib::TFilterOptions options) override;
  void SetFiltered(bool filtered) override;
  void SetOnFilterRecord(classlib::TFilterRecordEvent event) override;
  bool Locate(std::string_view keyFields, const classlib::TVariant& keyValues,
              classlib::TLocateOptions options) override;
  classlib::TVariant Lookup(std::string_view keyFields, const classlib::TVariant& keyValues,
                            std::string_view resultFields) override;
  TFilter* ExpressionFilter() const { return expressionFilter_; }
  TFilter* CallbackFilter() const { return callbackFilter_; }

 protected:
  // The data set's own slots.
  virtual TDataCursor* CreateEngineCursor() { return nullptr; }
  // Closes (discarding) and frees the cursor, unless it is a query result, which stays
  // its statement's.
  virtual void FreeEngineCursor();
  virtual void DropLookupCursor() {}
  virtual TDataCursor* GetLookupCursor(std::string_view keyFields, bool caseInsensitive) { return nullptr; }
  // After the cursor has been opened and positioned.
  virtual void PrepareEngineCursor() {}

  // Filters and searches (data_set_filters.cpp).
  TFilter* AddExpressionFilter(const std::string& text, classlib::TFilterOptions options);
  TFilter* AddCallbackFilter();
  void ActivateFilters();
  void DeactivateFilters();
  void ReplaceFilter(TFilter*& slot, TFilter* filter);
  TFilter* BuildLookupFilter(const classlib::TList<classlib::TField*>& fields, const classlib::TVariant& values,
                             classlib::TLocateOptions options);
  bool LocateRecord(std::string_view keyFields, const classlib::TVariant& keyValues,
                    classlib::TLocateOptions options, bool move);
  bool FindRecord(bool restart, bool goForward) override;

  void OpenCursor(bool infoQuery) override;
  void CloseCursor() override;
  void InternalOpen() override;
  void InternalClose() override;
  void InternalInitFieldDefs() override;
  bool IsCursorOpen() override { return cursor_ != nullptr; }
  classlib::TRecordBuffer AllocRecordBuffer() override;
  void FreeRecordBuffer(classlib::TRecordBuffer& buffer) override;
  void InternalInitRecord(classlib::TRecordBuffer buffer) override;
  void InitRecord(classlib::TRecordBuffer buffer) override;
  void ClearCalcFields(classlib::TRecordBuffer buffer) override;
  classlib::TGetResult GetRecord(classlib::TRecordBuffer buffer, classlib::TGetMode mode, bool doCheck) override;
  void InternalFirst() override;
  void InternalLast() override;
  classlib::TBookmark GetBookmarkData(classlib::TRecordBuffer buffer) override;
  void SetBookmarkData(classlib::TRecordBuffer buffer, const classlib::TBookmark& bookmark) override;
  classlib::TBookmarkFlag GetBookmarkFlag(classlib::TRecordBuffer buffer) override;
  void SetBookmarkFlag(classlib::TRecordBuffer buffer, classlib::TBookmarkFlag flag) override;
  void InternalGotoBookmark(const classlib::TBookmark& bookmark) override;
  void InternalSetToRecord(classlib::TRecordBuffer buffer) override;
  void InternalEdit() override;
  void InternalPost() override;
  void InternalAddRecord(classlib::TRecordBuffer buffer, bool append) override;
  void InternalDelete() override;
  void InternalCancel() override;
  void InternalRefresh() override;
  void DoOnNewRecord() override;

  // The filters' handles and the record a callback filter is testing.
  TFilter* expressionFilter_ = nullptr;
  TFilter* callbackFilter_ = nullptr;
  classlib::TRecordBuffer filterRecord_ = nullptr;
  // The record a lookup computes its calculated fields into and reads its results
  // from; nullptr outside a lookup.
  classlib::TRecordBuffer lookupRecord_ = nullptr;

 private:
  // Key buffer: a modified flag and a field count, then a record image.
  static constexpr std::int32_t kKeyHeaderSize = 8;
  enum TKeyIndex { kRangeStart, kRangeEnd, kAppliedStart, kAppliedEnd, kKeyBufferCount };

  void ComputePositions();
  void AllocateWorkBuffers();
  void FreeWorkBuffers();
  void ClearKeyBuffer(std::uint8_t* key);
  static bool KeyModified(const std::uint8_t* key) { return key && key[0] != 0; }
  std::int32_t RecordNumberOf(classlib::TRecordBuffer buffer) const;
  void SetRecordInfo(classlib::TRecordBuffer buffer, std::int32_t recordNumber, std::uint8_t flag) const;
  void ApplyDisplayLabels();
  void CheckCursorCode(std::int32_t code);
  // Filters (data_set_filters.cpp): the setters' one routine, the filters added at
  // open, and the engine's callback.
  void SetFilterData(const std::string& text, classlib::TFilterOptions options);
  void OpenFilters();
  static bool FilterRecordCallback(void* userData, const std::uint8_t* image, std::int32_t recordNumber);

  TDataCursor* cursor_ = nullptr;
  std::uint16_t indexFieldNumbers_[16] = {};
  bool indexCaseInsensitive_ = false;
  bool canModify_ = false;
  std::int32_t keySize_ = 0;
  classlib::TRecordBuffer oldRecord_ = nullptr;
  std::uint8_t* keyBuffers_[kKeyBufferCount] = {};
  std::uint8_t* keyBuffer_ = nullptr;  // the key buffer being filled
  std::int32_t indexFieldCount_ = 0;
  std::int32_t recordSize_ = 0;
  std::int32_t bookmarkPosition_ = 0;
  std::int32_t recordInfoPosition_ = 0;
  std::int32_t bufferSize_ = 0;
  bool autoDisplayLabels_ = false;
  bool copyOnAppend_ = false;
  // Per field number: the bytes its value takes in the cursor's value buffers.
  std::vector<std::int32_t> valueSizes_;
  // Two index keys built for a range.
  std::vector<std::uint8_t> rangeKeys_;
  // The copy of the record a callback filter tests, so that the handler never writes
  // into the engine's cached image (allocated once per open).
  std::vector<char> filterCopy_;
};

}  // namespace vellum
