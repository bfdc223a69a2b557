// Editing a data set: edit, insert, append, post, cancel and delete with their state
// checks and events, and the fields' part in them (required values, BLOB buffers).
#include "classlib/data/data_set.h"
#include "classlib/data/field.h"

namespace classlib {

// The flag set here is a default; Insert and Append replace it when the new record belongs at an
// end.
void TDataSet::InitRecord(TRecordBuffer buffer) {
  InternalInitRecord(buffer);
  ClearCalcFields(buffer);
  SetBookmarkFlag(buffer, bfInserted);
}

void TDataSet::FreeFieldBuffers() {
  for (TField* field : fields_) field->FreeBuffers();
}

// Focus moves to the offending field before the error is raised, since nothing after the raise
// would run.
void TDataSet::CheckRequiredFields() {
  for (TField* field : fields_)
    if (field->Required() && !field->ReadOnly() && field->FieldKind() == fkData && field->IsNull()) {
      field->FocusControl();
      DatabaseErrorFmt(db_messages::kFieldRequired, {field->DisplayName()}, this);
    }
}

void TDataSet::UpdateRecord() {
  if (!IsWriteState(state_)) DatabaseError(db_messages::kNotEditing, this);
  DataEvent(deUpdateRecord, 0);
}

// On an empty data set there is no record to edit, so a new one is inserted instead.
void TDataSet::Edit() {
  if (IsEditState(state_)) return;
  if (recordCount_ == 0) {
    Insert();
    return;
  }
  CheckBrowseMode();
  CheckCanModify();
  BeforeEdit(this);
  UpdateCursorPos();
  CheckOperation([this] { InternalEdit(); }, OnEditError);
  GetCalcFields(ActiveBuffer());
  SetState(dsEdit);
  DataEvent(deRecordChange, 0);
  AfterEdit(this);
}

// Runs the checks and events before the ring is rearranged, so an exception from them leaves no
// half-made new record.
void TDataSet::BeginInsertAppend() {
  CheckBrowseMode();
  CheckCanModify();
  BeforeInsert(this);
  DoBeforeScroll();
}

void TDataSet::EndInsertAppend() {
  SetState(dsInsert);
  try {
    DoOnNewRecord();
  } catch (...) {
    // A failure while the new record is being set up drops it: the state returns to browsing and
    // Resync reads the ring again.
    UpdateCursorPos();
    FreeFieldBuffers();
    SetState(dsBrowse);
    Resync({});
    throw;
  }
  // Values set by DoOnNewRecord do not count as changes, so CheckBrowseMode cancels a new record
  // that nobody touched afterwards.
  modified_ = false;
  DataEvent(deDataSetChange, 0);
  AfterInsert(this);
  DoAfterScroll();
}

void TDataSet::Insert() {
  BeginInsertAppend();
  UpdateCursorPos();
  // The new record takes the active record's place; it remembers that record's
  // bookmark, so that posting puts it there.
  TBookmark before = recordCount_ > 0 ? GetBookmarkData(ActiveBuffer()) : TBookmark();
  TBookmarkFlag beforeFlag = recordCount_ > 0 ? GetBookmarkFlag(ActiveBuffer()) : bfBOF;
  // The spare becomes the new record's buffer. With 3 of 5 filled and index 1 active, it moves
  // from 3 to 1 and the old active record to 2; on a full ring the last record drops into the
  // spare's place. The bookmark is taken earlier because ActiveBuffer() changes here.
  MoveBuffer(recordCount_, activeRecord_);
  TRecordBuffer buffer = ActiveBuffer();
  InitRecord(buffer);
  if (recordCount_ == 0 || beforeFlag != bfCurrent)
    SetBookmarkFlag(buffer, recordCount_ == 0 ? bfBOF : beforeFlag);
  else
    SetBookmarkData(buffer, before);
  if (recordCount_ < bufferCount_) ++recordCount_;
  InternalInsert();
  EndInsertAppend();
}

void TDataSet::Append() {
  BeginInsertAppend();
  ClearBuffers();
  TRecordBuffer buffer = buffers_[0];
  InitRecord(buffer);
  // With this flag SetCurrentRecord goes to the end by InternalLast, both for the filling below
  // and when posting.
  SetBookmarkFlag(buffer, bfEOF);
  recordCount_ = 1;
  bof_ = false;
  // The records before the end fill the buffers above the new one.
  InternalLast();
  GetPriorRecords();
  InternalInsert();
  EndInsertAppend();
}

// In dsSetKey there is no record to write, so posting only returns to browsing. Otherwise the
// cursor is placed by the active buffer's bookmark or flag before InternalPost runs.
void TDataSet::Post() {
  UpdateRecord();
  if (!IsEditState(state_)) {
    if (state_ == dsSetKey) SetState(dsBrowse);
    return;
  }
  DataEvent(deCheckBrowseMode, 0);
  BeforePost(this);
  UpdateCursorPos();
  CheckOperation(
      [this] {
        CheckRequiredFields();
        InternalPost();
      },
      OnPostError);
  FinishPost();
}

void TDataSet::FinishPost() {
  // The subclass left its cursor on the posted record.
  currentRecord_ = activeRecord_;
  FreeFieldBuffers();
  SetState(dsBrowse);
  Resync({});
  AfterPost(this);
}

// A failure up to and including the write cancels the new record and passes the error on.
// FinishPost stands outside the try, since the record is written by then.
void TDataSet::AddRecord(const std::vector<TVariant>& values, bool append) {
  if (append)
    Append();
  else
    Insert();
  try {
    SetFields(values);
    DataEvent(deCheckBrowseMode, 0);
    BeforePost(this);
    UpdateCursorPos();
    CheckOperation(
        [&] {
          CheckRequiredFields();
          InternalAddRecord(ActiveBuffer(), append);
        },
        OnPostError);
  } catch (...) {
    Cancel();
    throw;
  }
  FinishPost();
}

// Values go to fields by position, and an empty one leaves its field alone: for 1, empty, 3 only
// fields 0 and 2 are set.
void TDataSet::SetFields(const std::vector<TVariant>& values) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    TField* field = fields_.Fields(static_cast<int>(i));
    if (!values[i].IsEmpty()) field->SetAsVariant(values[i]);
  }
}

void TDataSet::ClearFields() {
  if (!IsEditState(state_)) DatabaseError(db_messages::kNotEditing, this);
  DataEvent(deCheckBrowseMode, 0);
  FreeFieldBuffers();
  // Calls InternalInitRecord rather than InitRecord, which would also reset the bookmark flag and
  // so the record's place.
  InternalInitRecord(ActiveBuffer());
  if (state_ != dsSetKey) GetCalcFields(ActiveBuffer());
  DataEvent(deRecordChange, 0);
}

void TDataSet::Cancel() {
  if (!IsEditState(state_)) {
    if (state_ == dsSetKey) SetState(dsBrowse);
    return;
  }
  // Remembered here because SetState changes state_ before the last scroll event is decided.
  bool inserting = state_ == dsInsert;
  DataEvent(deCheckBrowseMode, 0);
  BeforeCancel(this);
  if (inserting) DoBeforeScroll();
  UpdateCursorPos();
  InternalCancel();
  FreeFieldBuffers();
  SetState(dsBrowse);
  Resync({});
  AfterCancel(this);
  if (inserting) DoAfterScroll();
}

// A record still being inserted is not stored yet, so deleting it just cancels it.
void TDataSet::Delete() {
  CheckActive();
  if (state_ == dsInsert || state_ == dsSetKey) {
    Cancel();
    return;
  }
  if (recordCount_ == 0) DatabaseError(db_messages::kDataSetEmpty, this);
  DataEvent(deCheckBrowseMode, 0);
  BeforeDelete(this);
  DoBeforeScroll();
  UpdateCursorPos();
  CheckOperation([this] { InternalDelete(); }, OnDeleteError);
  // The cursor is on the place of the deleted record.
  currentRecord_ = activeRecord_;
  FreeFieldBuffers();
  SetState(dsBrowse);
  Resync({});
  AfterDelete(this);
  DoAfterScroll();
}

}  // namespace classlib
