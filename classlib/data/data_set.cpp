/*
 * Runs a data set from opening to closing, binds its fields, computes calculated values, converts
 * field data and passes changes on to the data sources. Opening lets the subclass open its cursor,
 * fills the record buffers and only then announces the browse state; closing announces the
 * inactive state before the buffers go. Changes are reported through DataEvent, which reaches the
 * sources only while disableCount_ is zero. That count is shared by DisableControls and the
 * temporary states, so each raise needs its matching drop, also when an exception passes.
 */
#include "classlib/data/data_set.h"

#include <cstring>

#include "classlib/core/application_exception.h"
#include "classlib/core/date_time.h"
#include "classlib/core/property_table.h"
#include "classlib/core/strings.h"
#include "classlib/data/data_source.h"
#include "classlib/data/field.h"
#include "classlib/data/field_names.h"

namespace classlib {

const TClassInfo& TDataSet::StaticClass() {
  // The filter properties name virtual setters, so assigning one through the property table runs a
  // subclass's override.
  static const TClassInfo info = MakeClassInfo<TDataSet, TComponent>(
      "TDataSet",
      {Property("Active", &TDataSet::Active, &TDataSet::SetActive).Default(false),
       Property("AutoCalcFields", &TDataSet::AutoCalcFields, &TDataSet::SetAutoCalcFields).Default(true),
       Property("Filter", &TDataSet::Filter, &TDataSet::SetFilterText).Default(""),
       Property("Filtered", &TDataSet::Filtered, &TDataSet::SetFiltered).Default(false),
       Property("FilterOptions", &TDataSet::FilterOptions, &TDataSet::SetFilterOptions).Default(TFilterOptions{}),
       Property("BeforeOpen", &TDataSet::BeforeOpen), Property("AfterOpen", &TDataSet::AfterOpen),
       Property("BeforeClose", &TDataSet::BeforeClose), Property("AfterClose", &TDataSet::AfterClose),
       Property("BeforeInsert", &TDataSet::BeforeInsert), Property("AfterInsert", &TDataSet::AfterInsert),
       Property("BeforeEdit", &TDataSet::BeforeEdit), Property("AfterEdit", &TDataSet::AfterEdit),
       Property("BeforePost", &TDataSet::BeforePost), Property("AfterPost", &TDataSet::AfterPost),
       Property("BeforeCancel", &TDataSet::BeforeCancel), Property("AfterCancel", &TDataSet::AfterCancel),
       Property("BeforeDelete", &TDataSet::BeforeDelete), Property("AfterDelete", &TDataSet::AfterDelete),
       Property("BeforeScroll", &TDataSet::BeforeScroll), Property("AfterScroll", &TDataSet::AfterScroll),
       Property("OnCalcFields", &TDataSet::OnCalcFields), Property("OnDeleteError", &TDataSet::OnDeleteError),
       Property("OnEditError", &TDataSet::OnEditError),
       Property("OnFilterRecord", &TDataSet::onFilterRecord_, &TDataSet::SetOnFilterRecord),
       Property("OnNewRecord", &TDataSet::OnNewRecord), Property("OnPostError", &TDataSet::OnPostError)});
  return info;
}

TDataSet::TDataSet(TComponent* owner) : TComponent(owner), fieldDefs_(this), fields_(this) {}

TDataSet::~TDataSet() {
  // Normally closed in BeforeDestruction; a data set deleted without Free still lets
  // go of its sources and fields here.
  DetachDataSources();
  // Owned default fields are freed with this component's own; none may reach back.
  for (TField* field : fields_) field->dataSet_ = nullptr;
}

void TDataSet::BeforeDestruction() {
  TComponent::BeforeDestruction();
  try {
    SetActive(false);
  } catch (...) {
    InternalHandleException();
  }
  // The sources are released after closing, so that the state event sent by SetActive can still
  // reach them.
  DetachDataSources();
}

void TDataSet::DetachDataSources() {
  // A source may have forgotten this data set already (told of its going by the
  // owner); each is told once and the list emptied.
  std::vector<TDataSource*> sources;
  // The list is emptied before the loop, so a source that calls back into RemoveDataSource does
  // not disturb the vector being walked.
  sources.swap(dataSources_);
  for (TDataSource* source : sources) source->ForgetDataSet(this);
}

void TDataSet::Loaded() {
  TComponent::Loaded();
  if (!streamedActive_) return;
  // Cleared before the attempt, so a failed opening is not tried again by a later call.
  streamedActive_ = false;
  try {
    SetActive(true);
  } catch (...) {
    // At design time a failed opening is only reported and loading goes on; at run time it reaches
    // the caller.
    if (ComponentState().Contains(csDesigning))
      InternalHandleException();
    else
      throw;
  }
}

void TDataSet::SetActive(bool active) {
  if (ComponentState().Contains(csReading) || ComponentState().Contains(csLoading)) {
    streamedActive_ = active;
    return;
  }
  if (active == Active()) return;
  bool destroying = ComponentState().Contains(csDestroying);
  if (active) {
    // This runs before the state changes, so a handler that raises an exception stops the opening
    // with nothing to undo.
    DoBeforeOpen();
    // Nobody hears of the opening state: the data links learn of the open data set.
    state_ = dsOpening;
    try {
      OpenCursor(false);
    } catch (...) {
      // A failed opening is rolled back without telling the links, which never heard of it. An
      // error from CloseCursor is swallowed so that the caller gets the one that stopped the
      // opening.
      state_ = dsInactive;
      try {
        CloseCursor();
      } catch (...) {
      }
      throw;
    }
    SetState(dsBrowse);
    DoAfterOpen();
    if (!IsEmpty()) DoAfterScroll();
    return;
  }
  if (!destroying) DoBeforeClose();
  // An edit still open is given up: the subclass lets go of its record lock.
  if (IsEditState(state_)) {
    try {
      // The subclass's cursor may stand elsewhere, so it is put on the active record before
      // InternalCancel works on it.
      UpdateCursorPos();
      InternalCancel();
    } catch (...) {
      if (!destroying) throw;
    }
  }
  // The links must go inactive first: they read record positions from the data set, and
  // CloseCursor frees the buffers behind them.
  SetState(dsInactive);
  CloseCursor();
  if (!destroying) DoAfterClose();
}

void TDataSet::OpenCursor(bool infoQuery) {
  if (infoQuery) {
    InternalInitFieldDefs();
    return;
  }
  if (state_ != dsOpening) CheckInactive();
  DoInternalOpen();
}

void TDataSet::DoInternalOpen() {
  // Decided before InternalOpen, because fields created while opening would make the count
  // non-zero.
  defaultFields_ = FieldCount() == 0;
  InternalOpen();
  // Set only once InternalOpen has returned. If that raises, CloseCursor does nothing here, so the
  // subclass must release whatever it had already acquired.
  internalOpenComplete_ = true;
  UpdateBufferCount();
  ClearBuffers();
  GetNextRecords();
  // The buffers have just been filled from the start of the cursor, so the active record is the
  // first.
  bof_ = true;
}

void TDataSet::CloseCursor() {
  if (internalOpenComplete_) DoInternalClose();
}

void TDataSet::DoInternalClose() {
  // Dropped first, so a second CloseCursor, even one made during this one, finds nothing left to
  // close.
  internalOpenComplete_ = false;
  FreeFieldBuffers();
  ClearBuffers();
  // The buffers are freed while the subclass's cursor is still open; InternalClose comes after
  // them.
  FreeAllBuffers();
  InternalClose();
  calcBuffer_ = nullptr;
}

void TDataSet::InitFieldDefs() {
  if (IsCursorOpen()) {
    InternalInitFieldDefs();
    return;
  }
  // A closed data set opens its cursor for the definitions alone.
  OpenCursor(true);
  // After a definitions-only opening internalOpenComplete_ is false, so the base version does
  // nothing; the call matters to a subclass that opened a cursor in its override.
  CloseCursor();
}

void TDataSet::UpdateFieldDefs() {
  if (fieldDefs_.Updated()) return;
  fieldDefs_.BeginInternalUpdate();
  try {
    InitFieldDefs();
  } catch (...) {
    fieldDefs_.EndInternalUpdate();
    throw;
  }
  fieldDefs_.EndInternalUpdate();
  // Reached only on success, so after a failure the definitions still count as out of date and the
  // next call reads them again.
  fieldDefs_.SetUpdated(true);
}

void NotifyDefChanged(TDataSet* dataSet, TObject* defs) {
  if (dataSet && !dataSet->ComponentState().Contains(csDestroying)) dataSet->DefChanged(defs);
}

void TDataSet::CreateFields() {
  for (int i = 0; i < fieldDefs_.Count(); ++i) {
    const TFieldDef* def = fieldDefs_.Items(i);
    if (def->DataType() != ftUnknown) def->CreateField(this);
  }
}

void TDataSet::DestroyFields() {
  // The loop walks a copy, because a field may leave fields_ as it is freed. Fields with another
  // owner, such as those placed on a form, are kept.
  for (TField* field : std::vector<TField*>(fields_.begin(), fields_.end()))
    if (field->Owner() == this) field->Free();
}

void TDataSet::BindFields(bool binding) {
  // The area is laid out afresh on each call. Unbinding leaves its size at 0, which also makes
  // HasCalcFields false.
  calcFieldsSize_ = 0;
  hasLookupFields_ = false;
  for (TField* field : fields_) {
    if (!binding) {
      if (field->FieldKind() == fkData) field->fieldNo_ = 0;
      continue;
    }
    if (field->FieldKind() == fkData || field->FieldKind() == fkInternalCalc) {
      int index = fieldDefs_.IndexOf(field->FieldName());
      if (index < 0) DatabaseErrorFmt(db_messages::kFieldNotFound, {field->DisplayName()}, this);
      const TFieldDef* def = fieldDefs_.Items(index);
      // The types must match exactly, since a field reads and writes the record's bytes according
      // to its own type.
      if (def->DataType() != field->DataType())
        DatabaseErrorFmt(db_messages::kFieldTypeMismatch,
                         {field->DisplayName(), FieldTypeName(field->DataType()), FieldTypeName(def->DataType())},
                         this);
      field->fieldNo_ = def->FieldNo();
    } else {
      field->fieldNo_ = -1;
      // Each slot is one has-value byte followed by the data. A 4-byte field and then a 2-byte
      // field get offsets 0 and 5, and the area is 8 bytes long.
      field->offset_ = calcFieldsSize_;
      calcFieldsSize_ += field->DataSize() + 1;
      if (field->FieldKind() == fkLookup) hasLookupFields_ = true;
    }
  }
}

bool TDataSet::ReadCalcField(const char* calcArea, const TField* field, void* dest) {
  const char* slot = calcArea + field->Offset();
  bool hasValue = slot[0] != 0;
  // A null dest only asks whether there is a value. For a null value dest is left untouched, so
  // callers must check the result before using it.
  if (hasValue && dest) std::memcpy(dest, slot + 1, static_cast<std::size_t>(field->DataSize()));
  return hasValue;
}

void TDataSet::WriteCalcField(char* calcArea, const TField* field, const void* value) {
  char* slot = calcArea + field->Offset();
  // A null value clears the flag byte and zeroes the data, so no bytes of the former value stay in
  // the slot.
  slot[0] = value ? 1 : 0;
  if (value)
    std::memcpy(slot + 1, value, static_cast<std::size_t>(field->DataSize()));
  else
    std::memset(slot + 1, 0, static_cast<std::size_t>(field->DataSize()));
}

void TDataSet::SetState(TDataSetState state) {
  if (state_ == state) return;
  state_ = state;
  // A new state starts unmodified, and the mark is cleared before the links hear of the change.
  modified_ = false;
  DataEvent(deUpdateState, 0);
}

TDataSetState TDataSet::SetTempState(TDataSetState state) {
  TDataSetState previous = state_;
  state_ = state;
  // Raising the count keeps events from the data sources while field access is redirected. The
  // caller must hand the returned state to RestoreState on every path, or the links stay cut off.
  ++disableCount_;
  return previous;
}

void TDataSet::RestoreState(TDataSetState state) {
  state_ = state;
  --disableCount_;
}

void TDataSet::DataEvent(TDataEvent event, std::intptr_t info) {
  TField* changedField = nullptr;
  switch (event) {
    case deFieldChange:
      changedField = reinterpret_cast<TField*>(info);
      // A data field's change recalculates; a calculated field's own does not.
      if (changedField->FieldKind() == fkData || changedField->FieldKind() == fkInternalCalc) {
        modified_ = true;
        // Recalculation comes before the sources are told, so controls that redraw on this event
        // find the new calculated values.
        UpdateCalcFields();
      }
      break;
    case dePropertyChange:
      fieldDefs_.SetUpdated(false);
      break;
    default:
      break;
  }
  if (disableCount_ == 0) {
    // A copy is walked because a handler may add or remove sources. When events are held back
    // instead, the counts are equal only if no temporary state is in force: DisableControls
    // followed by a calculation gives 2 against 1, and an event raised then is not remembered.
    for (TDataSource* source : std::vector<TDataSource*>(dataSources_)) source->DataEvent(event, info);
  } else if (controlsDisabled_ > 0 && disableCount_ == controlsDisabled_) {
    // Remembered for EnableControls: a layout change outweighs a data change.
    if (event == deLayoutChange || event == deFieldListChange) enableEvent_ = deLayoutChange;
  }
  // The field's own change notice comes last, after the recalculation and the controls.
  if (changedField) changedField->Change();
}

void TDataSet::DisableControls() {
  // Only the outermost call records the state; nested calls just count.
  if (controlsDisabled_ == 0) {
    disableState_ = state_;
    enableEvent_ = deDataSetChange;
  }
  ++controlsDisabled_;
  ++disableCount_;
}

void TDataSet::EnableControls() {
  // An unmatched call is ignored, which keeps disableCount_ from dropping below the temporary
  // states' share.
  if (controlsDisabled_ == 0) return;
  --controlsDisabled_;
  --disableCount_;
  if (controlsDisabled_ != 0) return;
  // The state goes first, so that links are active or inactive before data arrives. If the data
  // set was closed at either end of the disabled stretch, the state event alone is sent.
  if (disableState_ != state_) DataEvent(deUpdateState, 0);
  if (disableState_ != dsInactive && state_ != dsInactive) DataEvent(enableEvent_, 0);
}

void TDataSet::CheckActive() const {
  // While opening, both this check and CheckInactive pass: the state is no longer dsInactive, but
  // Active is still false.
  if (state_ == dsInactive) DatabaseError(db_messages::kDataSetClosed, this);
}

void TDataSet::CheckInactive() const {
  if (Active()) DatabaseError(db_messages::kDataSetOpen, this);
}

void TDataSet::CheckCanModify() {
  if (!CanModify()) DatabaseError(db_messages::kDataSetReadOnly, this);
}

void TDataSet::InternalHandleException() { HandleApplicationException(this); }

void TDataSet::DoOnNewRecord() { OnNewRecord(this); }

int TDataSet::Translate(const char* source, char* dest, bool) {
  std::size_t length = std::strlen(source);
  // The copy includes the terminating zero and allows overlapping buffers; dest must have room for
  // length + 1 bytes.
  if (dest != source) std::memmove(dest, source, length + 1);
  return static_cast<int>(length);
}

void TDataSet::GetFieldList(TList<TField*>& list, std::string_view fieldNames) const {
  for (const std::string& name : SplitFieldNames(fieldNames)) list.Add(FieldByName(name));
}

void TDataSet::GetFieldNames(TStrings& list) {
  list.Update([&] {
    list.Clear();
    if (FieldCount() > 0) {
      for (TField* field : fields_) list.Add(field->FieldName());
      return;
    }
    // Without fields the names come from the definitions, and fetching those may open the cursor
    // of a closed data set.
    UpdateFieldDefs();
    for (int i = 0; i < fieldDefs_.Count(); ++i) list.Add(fieldDefs_.Items(i)->Name());
  });
}

TVariant TDataSet::FieldValues(std::string_view fieldNames) const {
  TList<TField*> list;
  GetFieldList(list, fieldNames);
  if (list.Count() == 1) return list.Items(0)->AsVariant();
  std::vector<TVariant> values;
  for (TField* field : list) values.push_back(field->AsVariant());
  return TVariant::ArrayOf(std::move(values));
}

void TDataSet::SetFieldValues(std::string_view fieldNames, const TVariant& value) {
  TList<TField*> list;
  GetFieldList(list, fieldNames);
  // An array given for a single field falls through to the loop, which assigns its first element.
  // Fields are set one after another, so an exception leaves the earlier ones changed.
  if (list.Count() == 1 && !value.IsArray()) {
    list.Items(0)->SetAsVariant(value);
    return;
  }
  for (int i = 0; i < list.Count(); ++i) list.Items(i)->SetAsVariant(value[i]);
}

bool TDataSet::GetFieldData(TField* field, void* buffer, bool nativeFormat) {
  // A null buffer only asks whether there is a value, so there is nothing to convert.
  if (nativeFormat || !buffer) return GetFieldData(field, buffer);
  // The extra byte keeps the buffer non-empty for fields whose DataSize is 0, as with BLOB fields.
  std::vector<char> native(static_cast<std::size_t>(field->DataSize()) + 1);
  bool result = GetFieldData(field, native.data());
  if (result) DataConvert(field, native.data(), buffer, false);
  return result;
}

void TDataSet::SetFieldData(TField* field, const void* buffer, bool nativeFormat) {
  // A null buffer stands for a null value and goes straight to the subclass without conversion.
  if (nativeFormat || !buffer) {
    SetFieldData(field, buffer);
    return;
  }
  std::vector<char> native(static_cast<std::size_t>(field->DataSize()) + 1);
  DataConvert(field, buffer, native.data(), true);
  SetFieldData(field, native.data());
}

void TDataSet::DataConvert(TField* field, const void* source, void* dest, bool toNative) {
  switch (field->DataType()) {
    case ftDate:
    case ftTime: {
      if (toNative) {
        TDateTime value;
        // Values are copied with memcpy because the record's bytes need not be aligned for their
        // type.
        std::memcpy(&value, source, sizeof value);
        TTimeStamp stamp = DateTimeToTimeStamp(value);
        std::int32_t stored = field->DataType() == ftDate ? stamp.Date : stamp.Time;
        std::memcpy(dest, &stored, sizeof stored);
      } else {
        std::int32_t stored;
        std::memcpy(&stored, source, sizeof stored);
        // A native time is milliseconds since midnight and its exchange form a fraction of a day:
        // 06:00 is stored as 21600000 and read back as 0.25. A date is stored as the day number
        // alone.
        TDateTime value = field->DataType() == ftDate ? TimeStampToDateTime(TTimeStamp{0, stored})
                                                      : static_cast<double>(stored) / kMSecsPerDay;
        std::memcpy(dest, &value, sizeof value);
      }
      return;
    }
    case ftDateTime: {
      double value;
      std::memcpy(&value, source, sizeof value);
      // Both forms are doubles of the same size, so only their meaning changes: milliseconds of a
      // time stamp in the record, days with a fraction outside it.
      double converted = toNative ? TimeStampToMSecs(DateTimeToTimeStamp(value))
                                  : TimeStampToDateTime(MSecsToTimeStamp(value));
      std::memcpy(dest, &converted, sizeof converted);
      return;
    }
    default:
      std::memcpy(dest, source, static_cast<std::size_t>(field->DataSize()));
      return;
  }
}

void TDataSet::GetCalcFields(TRecordBuffer buffer) {
  if (HasCalcFields()) CalculateFields(buffer);
}

void TDataSet::CalculateFields(TRecordBuffer buffer) {
  // The former buffer and state are kept so that a calculation started inside another one returns
  // to it correctly.
  TRecordBuffer previousBuffer = calcBuffer_;
  calcBuffer_ = buffer;
  TDataSetState previous = SetTempState(dsCalcFields);
  try {
    // Old results are cleared first, so a field that nothing sets does not keep another record's
    // value. Lookup fields come next, which lets an OnCalcFields handler use them.
    ClearCalcFields(buffer);
    if (hasLookupFields_)
      for (TField* field : fields_)
        if (field->FieldKind() == fkLookup) CalculateLookupField(field);
    OnCalcFields(this);
  } catch (...) {
    // Without this restore an exception in a handler would leave the data set in dsCalcFields,
    // with its events held back.
    RestoreState(previous);
    calcBuffer_ = previousBuffer;
    throw;
  }
  RestoreState(previous);
  calcBuffer_ = previousBuffer;
}

void TDataSet::CalculateLookupField(TField* field) {
  TDataSet* lookup = field->LookupDataSet();
  if (!lookup || field->KeyFields.empty() || field->LookupKeyFields.empty() || field->LookupResultField.empty())
    DatabaseErrorFmt(db_messages::kLookupInfoError, {field->DisplayName()}, this);
  if (lookup == this) DatabaseErrorFmt(db_messages::kCircularLookup, {field->DisplayName()}, this);
  // With the lookup data set closed, the field simply keeps the state that ClearCalcFields gave
  // it.
  if (!lookup->Active()) return;
  TVariant keys = FieldValues(field->KeyFields);
  // One null key is enough to skip the search: for keys "A;B" with values 5 and null, nothing is
  // looked up.
  bool anyNull = keys.IsNull();
  if (keys.IsArray())
    for (int i = 0; i < keys.ArrayCount(); ++i) anyNull = anyNull || keys[i].IsNull();
  if (anyNull) return;
  field->SetAsVariant(lookup->Lookup(field->LookupKeyFields, keys, field->LookupResultField));
}

void TDataSet::UpdateCalcFields() {
  if (state_ == dsSetKey || !HasCalcFields() || !autoCalcFields_) return;
  // Assigning a field inside OnCalcFields raises another field change, which would start the
  // calculation again from within itself without this test.
  if (state_ == dsCalcFields || state_ == dsFilter || state_ == dsNewValue) return;
  if (IsEditState(state_)) GetCalcFields(ActiveBuffer());
}

void TDataSet::AddDataSource(TDataSource* source) {
  dataSources_.push_back(source);
  // The new source may bring links that want more buffers, so the ring is sized again; removing a
  // source likewise lets it shrink.
  UpdateBufferCount();
}

void TDataSet::RemoveDataSource(TDataSource* source) {
  std::erase(dataSources_, source);
  UpdateBufferCount();
}

}  // namespace classlib
