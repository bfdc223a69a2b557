#pragma once
// The link of a data-aware control to one field of its data source's data set: it finds
// the field by name while the data set is open and tells the control when the field's
// value, the record or the data set's state changed.
#include <string>

#include "classlib/core/event.h"
#include "classlib/data/data_link.h"

namespace classlib {

class TComponent;

class TFieldDataLink : public TDataLink {
 public:
  TFieldDataLink() = default;

  const std::string& FieldName() const { return fieldName_; }
  void SetFieldName(const std::string& name);
  // Null while the data set is closed or has no field of that name.
  TField* Field() const { return field_; }

  // The record or the linked field changed (also when the data set opens or closes).
  TNotifyEvent OnDataChange;
  TNotifyEvent OnActiveChange;

 protected:
  void ActiveChanged() override;
  void LayoutChanged() override;
  void RecordChanged(TField* field) override;

 private:
  void UpdateField();

  std::string fieldName_;
  TField* field_ = nullptr;
};

}  // namespace classlib
