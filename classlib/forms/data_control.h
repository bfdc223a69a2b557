#pragma once
// What the controls that show one field share: the data source and the field name,
// published by each, a field data link that calls DataChange, and letting go of a data
// source that is freed.
#include <memory>
#include <string>

#include "classlib/data/data_source.h"
#include "classlib/forms/field_data_link.h"

namespace classlib {

template <class Base>
class TFieldDataControl : public Base {
 public:
  explicit TFieldDataControl(TComponent* owner) : Base(owner), link_(std::make_unique<TFieldDataLink>()) {
    link_->OnDataChange = TNotifyEvent::Bind<&TFieldDataControl::LinkDataChange>(this);
  }
  ~TFieldDataControl() override { link_->OnDataChange = nullptr; }

  TDataSource* DataSource() const { return link_->DataSource(); }
  void SetDataSource(TDataSource* source) {
    link_->SetDataSource(source);
    if (source) source->FreeNotification(this);
  }
  std::string DataField() const { return link_->FieldName(); }
  void SetDataField(const std::string& name) { link_->SetFieldName(name); }
  TField* Field() const { return link_->Field(); }

  void Notification(TComponent* component, TOperation operation) override {
    Base::Notification(component, operation);
    if (operation == opRemove && component == DataSource()) link_->SetDataSource(nullptr);
  }

 protected:
  // The record or the field changed: show the field's value (Field() is null while
  // there is none).
  virtual void DataChange() = 0;

 private:
  void LinkDataChange(TObject*) { DataChange(); }

  std::unique_ptr<TFieldDataLink> link_;
};

}  // namespace classlib
