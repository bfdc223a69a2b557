#include "classlib/forms/db_memo.h"

#include "classlib/core/property_table.h"
#include "classlib/data/data_source.h"
#include "classlib/data/field.h"

namespace classlib {

const TClassInfo& TDBMemo::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TDBMemo, TCustomMemo>(
      "TDBMemo", {Property("DataField", &TDBMemo::DataField, &TDBMemo::SetDataField).Default(""),
                  Property("DataSource", &TDBMemo::DataSource, &TDBMemo::SetDataSource)});
  return info;
}

TDBMemo::TDBMemo(TComponent* owner) : TCustomMemo(owner), link_(std::make_unique<TFieldDataLink>()) {
  link_->OnDataChange = TNotifyEvent::Bind<&TDBMemo::DataChange>(this);
}

TDBMemo::~TDBMemo() { link_->OnDataChange = nullptr; }

void TDBMemo::SetDataSource(TDataSource* source) {
  link_->SetDataSource(source);
  if (source) source->FreeNotification(this);
}

void TDBMemo::Notification(TComponent* component, TOperation operation) {
  TCustomMemo::Notification(component, operation);
  if (operation == opRemove && component == DataSource()) link_->SetDataSource(nullptr);
}

void TDBMemo::DataChange(TObject*) {
  TField* field = link_->Field();
  SetText(field ? field->AsString() : std::string());
}

}  // namespace classlib
