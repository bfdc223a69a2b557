/*
 * Keeps field_ in step with the field name and the data set's state, and reports changes through
 * events. The field is looked up before an event runs, so handlers see the current one.
 */
#include "classlib/forms/field_data_link.h"

#include "classlib/data/data_set.h"

namespace classlib {

void TFieldDataLink::SetFieldName(const std::string& name) {
  if (fieldName_ == name) return;
  fieldName_ = name;
  UpdateField();
  OnDataChange(this);
}

void TFieldDataLink::UpdateField() {
  TDataSet* dataSet = DataSet();
  field_ = Active() && dataSet && !fieldName_.empty() ? dataSet->FindField(fieldName_) : nullptr;
}

void TFieldDataLink::ActiveChanged() {
  UpdateField();
  OnActiveChange(this);
  OnDataChange(this);
}

void TFieldDataLink::LayoutChanged() {
  UpdateField();
  TDataLink::LayoutChanged();
}

void TFieldDataLink::RecordChanged(TField* field) {
  // A null field stands for the whole record; changes of other fields are ignored.
  if (!field || field == field_) OnDataChange(this);
}

}  // namespace classlib
