#pragma once
// The data set: the base of every set of records that data-aware controls show. It
// keeps the state (browse, edit, insert, ...), a ring of record buffers around the
// active record whose size follows the largest buffer count that a data link asks
// for, the fields and field definitions, and the Before/After/On events, and it tells
// its data sources (and through them their data links) of every change. A subclass
// gives the records: it implements the abstract record-buffer operations below over
// its own cursor, and nothing else is needed for the data set to be navigated, edited
// and shown.
//
// The cursor contract of a subclass: GetRecord moves the subclass's cursor to the
// record it fetches; InternalSetToRecord and InternalGotoBookmark put it on a buffer's
// record; InternalFirst and InternalLast put it before the first and after the last
// record; InternalPost leaves it on the record it posted and InternalDelete on the
// place of the deleted record.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/core/abort.h"
#include "classlib/core/component.h"
#include "classlib/core/event.h"
#include "classlib/core/list.h"
#include "classlib/core/variant.h"
#include "classlib/data/data_types.h"
#include "classlib/data/database_error.h"
#include "classlib/data/field_defs.h"
#include "classlib/data/fields.h"

namespace classlib {

class TDataSource;
class TField;
class TStream;
class TStrings;

using TDataSetNotifyEvent = TEvent<TDataSet*>;
using TDataSetErrorEvent = TEvent<TDataSet*, EDatabaseError&, TDataAction&>;
using TFilterRecordEvent = TEvent<TDataSet*, bool&>;

// A record buffer: bytes that the subclass lays out (record, calculated fields, its
// record information and bookmark).
using TRecordBuffer = char*;

class TDataSet : public TComponent {
 public:
  explicit TDataSet(TComponent* owner);
  ~TDataSet() override;

  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }
  // Closes the data set (without events) while the subclass is still whole.
  void BeforeDestruction() override;
  void Loaded() override;

  // Opening and closing.
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  bool Active() const { return state_ != dsInactive && state_ != dsOpening; }
  // While the data set is read from a form, the value is kept and applied in Loaded.
  void SetActive(bool active);
  TDataSetState State() const { return state_; }

  // Navigation. Each moves in browse mode (an edit is posted first) and fires
  // BeforeScroll and, when it moved, AfterScroll.
  void First();
  void Last();
  void Next() { MoveBy(1); }
  void Prior() { MoveBy(-1); }
  // The number of records moved (negative backwards).
  int MoveBy(int distance);
  bool Bof() const { return bof_; }
  bool Eof() const { return eof_; }
  bool IsEmpty() const { return activeRecord_ >= recordCount_; }
  // Refills the buffers around the cursor's record. rmExact: the record must still be
  // there (else "Record not found"); rmCenter: it goes to the middle of the buffers.
  void Resync(TResyncMode mode);
  void Refresh();
  // Posts a changed edit, cancels an unchanged one; raises on a closed data set.
  void CheckBrowseMode();
  // Puts the subclass's cursor on the active record.
  void UpdateCursorPos();
  // Forgets where the cursor is, so that the next operation puts it back.
  void CursorPosChanged() { currentRecord_ = -1; }

  // Searches through the filters (Filter, OnFilterRecord) while Filtered is off: the
  // subclass's FindRecord does the work; the base finds nothing.
  bool FindFirst() { return FindRecord(true, true); }
  bool FindNext() { return FindRecord(false, true); }
  bool FindPrior() { return FindRecord(false, false); }
  bool FindLast() { return FindRecord(true, false); }
  bool Found() const { return found_; }

  // Editing.
  void Edit();
  void Insert();
  void Append();
  void Post();
  void Cancel();
  void Delete();
  // A new record with the values in field order, posted at once (the subclass's
  // InternalAddRecord).
  void InsertRecord(const std::vector<TVariant>& values) { AddRecord(values, false); }
  void AppendRecord(const std::vector<TVariant>& values) { AddRecord(values, true); }
  // Assigns the values to the fields in order (the data set must be editing).
  void SetFields(const std::vector<TVariant>& values);
  void ClearFields();
  // Asks the controls to write their values into the record (deUpdateRecord).
  void UpdateRecord();
  bool Modified() const { return modified_; }
  void SetModified(bool modified) { modified_ = modified; }

  // Bookmarks: the subclass's bookmark of the active record; empty when there is none.
  bool BookmarkAvailable() const;
  TBookmark GetBookmark() const;
  void GotoBookmark(const TBookmark& bookmark);
  TBookmark Bookmark() const { return GetBookmark(); }
  void SetBookmark(const TBookmark& bookmark) { GotoBookmark(bookmark); }
  virtual bool BookmarkValid(const TBookmark& bookmark) { return false; }
  // Negative, 0 or positive as the first lies before, at or after the second.
  virtual int CompareBookmarks(const TBookmark& a, const TBookmark& b) { return 0; }

  // Controls: while disabled, no data event reaches the data links; enabling them
  // again tells them of the state and the data once.
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return disableCount_ > 0; }

  // Fields.
  TFields& Fields() { return fields_; }
  const TFields& Fields() const { return fields_; }
  int FieldCount() const { return fields_.Count(); }
  TField* FieldByName(std::string_view name) const { return fields_.FieldByName(name); }
  TField* FindField(std::string_view name) const { return fields_.FindField(name); }
  TField* FieldByNumber(int fieldNo) const { return fields_.FieldByNumber(fieldNo); }
  // The fields named in a ';'-separated list, in its order (unknown names raise).
  void GetFieldList(TList<TField*>& list, std::string_view fieldNames) const;
  void GetFieldNames(TStrings& list);
  // The value of one field, or an array of the values of several (';'-separated).
  TVariant FieldValues(std::string_view fieldNames) const;
  void SetFieldValues(std::string_view fieldNames, const TVariant& value);
  TFieldDefs& FieldDefs() { return fieldDefs_; }
  // The data set made its fields from its field definitions when it opened.
  bool DefaultFields() const { return defaultFields_; }
  // Field definitions matching the cursor: a closed data set opens its cursor for them.
  virtual void UpdateFieldDefs();
  // Data sets with index definitions bring them up to date here.
  virtual void UpdateIndexDefs() {}
  // A field or index definition list changed outside the data set's own update.
  virtual void DefChanged(TObject* sender) {}

  // Records.
  virtual int RecordCount() { return -1; }
  // The active record's number (from 1), -1 when unknown.
  virtual int RecNo() { return -1; }
  virtual void SetRecNo(int recNo) {}
  virtual int RecordSize() { return 0; }
  // The record numbers follow the cursor's order.
  virtual bool IsSequenced() { return true; }
  virtual bool CanModify() { return true; }

  // Filters. The base stores them; a subclass applies them in its setters.
  const std::string& Filter() const { return filterText_; }
  virtual void SetFilterText(const std::string& text) { filterText_ = text; }
  bool Filtered() const { return filtered_; }
  virtual void SetFiltered(bool filtered) { filtered_ = filtered; }
  TFilterOptions FilterOptions() const { return filterOptions_; }
  virtual void SetFilterOptions(TFilterOptions options) { filterOptions_ = options; }
  const TFilterRecordEvent& OnFilterRecord() const { return onFilterRecord_; }
  virtual void SetOnFilterRecord(TFilterRecordEvent event) { onFilterRecord_ = event; }

  // Record searches by key values: one value, or an array of values for several
  // ';'-separated key fields. The base finds nothing.
  virtual bool Locate(std::string_view keyFields, const TVariant& keyValues, TLocateOptions options) {
    return false;
  }
  // The value (or array of values) of the result fields in the record found; Null
  // when none is. The current record does not change.
  virtual TVariant Lookup(std::string_view keyFields, const TVariant& keyValues, std::string_view resultFields) {
    return TVariant::Null();
  }

  // BLOB fields read and write through the subclass's streams; the caller frees the
  // stream. The base gives none.
  virtual TStream* CreateBlobStream(TField* field, TBlobStreamMode mode) { return nullptr; }
  // A BLOB field's edit ended: the subclass lets go of the BLOB it kept open for it.
  virtual void CloseBlob(TField* field) {}
  // Text translation between the record's character set and the program's: the base
  // copies the zero-terminated text and gives its length.
  virtual int Translate(const char* source, char* dest, bool toOem);

  // Field values in the current state's record buffer, in native form (the subclass's)
  // or exchange form (converted by DataConvert).
  virtual bool GetFieldData(TField* field, void* buffer) = 0;
  bool GetFieldData(TField* field, void* buffer, bool nativeFormat);
  virtual void SetFieldData(TField* field, const void* buffer) = 0;
  void SetFieldData(TField* field, const void* buffer, bool nativeFormat);
  // Between native and exchange forms: dates (day number / date-and-time), times
  // (milliseconds / date-and-time) and date-and-times (time-stamp milliseconds /
  // date-and-time). BCD is exchanged as currency, and here also stored as currency.
  virtual void DataConvert(TField* field, const void* source, void* dest, bool toNative);
  // Whether the field belongs to the current index (key fields).
  virtual bool IsIndexField(const TField* field) const { return false; }
  // The data source that this data set takes its master values from, if any.
  virtual TDataSource* GetDataSource() const { return nullptr; }

  bool AutoCalcFields() const { return autoCalcFields_; }
  void SetAutoCalcFields(bool value) { autoCalcFields_ = value; }

  // Tells the data sources (and their links) of a change; the data set's own part
  // (modified mark, calculated fields, definitions) comes first. Public for the BLOB
  // streams and components that report field changes of their data set.
  virtual void DataEvent(TDataEvent event, std::intptr_t info);

  // For data links: the buffers and the active one. The data set's own number of
  // filled buffers is BufferRecordCount.
  int ActiveRecord() const { return activeRecord_; }
  int BufferCount() const { return bufferCount_; }
  int BufferRecordCount() const { return recordCount_; }
  // Makes another filled buffer the active one (grids read their rows so).
  void SetActiveRecord(int index);
  // The buffer count becomes the largest that a data link asks for (at least 1).
  void UpdateBufferCount();

  TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
  TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
  TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
  TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
  TDataSetNotifyEvent OnCalcFields, OnNewRecord;
  TDataSetErrorEvent OnDeleteError, OnEditError, OnPostError;

 protected:
  // The abstract record-buffer operations.
  virtual TRecordBuffer AllocRecordBuffer() = 0;
  virtual void FreeRecordBuffer(TRecordBuffer& buffer) = 0;
  // A new record's values (defaults) into the buffer.
  virtual void InternalInitRecord(TRecordBuffer buffer) = 0;
  virtual void ClearCalcFields(TRecordBuffer buffer) {}
  // The current, next or prior record of the cursor into the buffer. doCheck: errors
  // raise instead of giving grError.
  virtual TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck) = 0;
  virtual void InternalOpen() = 0;
  virtual void InternalClose() = 0;
  virtual void InternalFirst() = 0;
  virtual void InternalLast() = 0;
  virtual void InternalInitFieldDefs() = 0;
  virtual void InternalPost() = 0;
  virtual void InternalDelete() = 0;
  virtual void InternalCancel() {}
  virtual void InternalEdit() {}
  virtual void InternalInsert() {}
  virtual void InternalAddRecord(TRecordBuffer buffer, bool append) = 0;
  virtual void InternalRefresh() {}
  virtual void InternalGotoBookmark(const TBookmark& bookmark) = 0;
  virtual void InternalSetToRecord(TRecordBuffer buffer) = 0;
  virtual TBookmark GetBookmarkData(TRecordBuffer buffer) = 0;
  virtual void SetBookmarkData(TRecordBuffer buffer, const TBookmark& bookmark) = 0;
  virtual TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) = 0;
  virtual void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) = 0;
  virtual bool IsCursorOpen() = 0;
  // An exception in an operation that cannot pass it on; the base sends it to the
  // application's exception handler. Called inside a catch block.
  virtual void InternalHandleException();
  // Fires OnNewRecord (after Insert and Append, in the insert state).
  virtual void DoOnNewRecord();
  // The search behind FindFirst..FindLast; sets Found.
  virtual bool FindRecord(bool restart, bool goForward) { return false; }
  void SetFound(bool found) { found_ = found; }

  // Opening: infoQuery reads the field definitions only (InternalInitFieldDefs).
  // Subclasses that open a cursor of their own do it first and call the base.
  virtual void OpenCursor(bool infoQuery);
  virtual void CloseCursor();
  // Field definitions from the cursor, opening it for them when closed.
  virtual void InitFieldDefs();
  // Default fields from the field definitions.
  virtual void CreateFields();
  virtual void DestroyFields();
  // Binds data fields to their definitions' field numbers (binding) or unbinds them,
  // and lays out the calculated-field area.
  virtual void BindFields(bool binding);

  // States. A temporary state makes field access use another buffer (calculation,
  // filter, old values, ...) without telling the data links.
  void SetState(TDataSetState state);
  TDataSetState SetTempState(TDataSetState state);
  void RestoreState(TDataSetState state);

  // The buffers.
  TRecordBuffer ActiveBuffer() const;
  // The buffer calculated fields are being computed into.
  TRecordBuffer CalcBuffer() const { return calcBuffer_; }
  // The spare buffer beyond the filled ones.
  TRecordBuffer TempBuffer() const;
  TRecordBuffer Buffers(int index) const;
  // InternalInitRecord, ClearCalcFields and the inserted flag.
  virtual void InitRecord(TRecordBuffer buffer);
  // Calculated and lookup fields of the buffer (OnCalcFields).
  void GetCalcFields(TRecordBuffer buffer);
  virtual void CalculateFields(TRecordBuffer buffer);
  // The size of the calculated-field area: per calculated or lookup field a has-value
  // byte and its data bytes.
  int CalcFieldsSize() const { return calcFieldsSize_; }
  bool HasCalcFields() const { return calcFieldsSize_ > 0; }
  // A calculated field's value in a calculated-field area laid out by BindFields.
  static bool ReadCalcField(const char* calcArea, const TField* field, void* dest);
  static void WriteCalcField(char* calcArea, const TField* field, const void* value);
  // The buffer count; the ring keeps the active record in view.
  void SetBufferCount(int count);
  // Frees every record buffer and allocates the ring again, empty, for a subclass whose
  // buffer size changed (another index, another bookmark size); refill it with Resync
  // or First.
  void RecreateBuffers();

  void CheckActive() const;
  void CheckInactive() const;
  void CheckCanModify();
  // Runs the operation; an EDatabaseError goes to the error event, which may retry,
  // abort (EAbort) or fail (the error raised again).
  template <class F>
  void CheckOperation(F&& operation, const TDataSetErrorEvent& errorEvent);

  virtual void DoBeforeOpen() { BeforeOpen(this); }
  virtual void DoAfterOpen() { AfterOpen(this); }
  virtual void DoBeforeClose() { BeforeClose(this); }
  virtual void DoAfterClose() { AfterClose(this); }
  virtual void DoBeforeScroll() { BeforeScroll(this); }
  virtual void DoAfterScroll() { AfterScroll(this); }

  // The size of the subclass's bookmarks; GetBookmark copies this many bytes.
  int bookmarkSize_ = 0;

 private:
  friend class TDataSource;
  friend class TField;
  friend void NotifyDefChanged(TDataSet* dataSet, TObject* defs);

  void DoInternalOpen();
  void DoInternalClose();
  void FreeFieldBuffers();
  void CheckRequiredFields();
  void UpdateCalcFields();
  void CalculateLookupField(TField* field);

  // The ring.
  void AllocateBuffers(int count);
  void FreeAllBuffers();
  void ClearBuffers();
  void ActivateBuffers();
  void SetCurrentRecord(int index);
  // Moves the buffer at index from to index to, shifting the ones between.
  void MoveBuffer(int from, int to);
  bool GetNextRecord();
  bool GetPriorRecord();
  int GetNextRecords();
  int GetPriorRecords();
  // Tells the data links that the buffers moved by distance.
  void AdjustLinksFirstRecord(int distance);

  // First (true) or Last: the buffers filled from that end.
  void MoveToEnd(bool first);
  void BeginInsertAppend();
  void EndInsertAppend();
  void AddRecord(const std::vector<TVariant>& values, bool append);
  // Post's steps after the edit has been written (or a new record added).
  void FinishPost();

  void AddDataSource(TDataSource* source);
  void DetachDataSources();
  void RemoveDataSource(TDataSource* source);

  TDataSetState state_ = dsInactive;
  bool streamedActive_ = false;
  bool internalOpenComplete_ = false;
  bool defaultFields_ = false;
  bool modified_ = false;
  bool found_ = false;
  bool bof_ = true;
  bool eof_ = true;
  bool autoCalcFields_ = true;
  bool hasLookupFields_ = false;

  std::vector<TRecordBuffer> buffers_;  // bufferCount_ + 1 once open
  int bufferCount_ = 0;
  int recordCount_ = 0;
  int activeRecord_ = 0;
  int currentRecord_ = -1;
  TRecordBuffer calcBuffer_ = nullptr;
  int calcFieldsSize_ = 0;

  int disableCount_ = 0;     // DisableControls and temporary states
  int controlsDisabled_ = 0; // DisableControls alone
  TDataSetState disableState_ = dsInactive;
  TDataEvent enableEvent_ = deDataSetChange;

  TFieldDefs fieldDefs_;
  TFields fields_;
  std::vector<TDataSource*> dataSources_;

  std::string filterText_;
  bool filtered_ = false;
  TFilterOptions filterOptions_;
  TFilterRecordEvent onFilterRecord_;
};

template <class F>
void TDataSet::CheckOperation(F&& operation, const TDataSetErrorEvent& errorEvent) {
  for (;;) {
    try {
      operation();
      return;
    } catch (EDatabaseError& e) {
      TDataAction action = daFail;
      errorEvent(this, e, action);
      if (action == daFail) throw;
      if (action == daAbort) Abort();
    }
  }
}

}  // namespace classlib
