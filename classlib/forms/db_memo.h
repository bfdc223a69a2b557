#pragma once
// A memo that shows a field of the current record (a memo field's text).
#include <memory>

#include "classlib/forms/field_data_link.h"
#include "classlib/forms/memo.h"

namespace classlib {

class TDataSource;

class TDBMemo : public TCustomMemo {
 public:
  explicit TDBMemo(TComponent* owner);
  ~TDBMemo() override;

  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  TDataSource* DataSource() const { return link_->DataSource(); }
  void SetDataSource(TDataSource* source);
  std::string DataField() const { return link_->FieldName(); }
  void SetDataField(const std::string& name) { link_->SetFieldName(name); }
  TField* Field() const { return link_->Field(); }

  void Notification(TComponent* component, TOperation operation) override;

 private:
  void DataChange(TObject* sender);

  std::unique_ptr<TFieldDataLink> link_;
};

}  // namespace classlib
