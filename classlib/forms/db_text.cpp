#include "classlib/forms/db_text.h"

#include "classlib/core/property_table.h"
#include "classlib/data/data_source.h"
#include "classlib/data/field.h"

namespace classlib {

const TClassInfo& TDBText::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TDBText, TLabel>(
      "TDBText", {Property("AutoSize", &TDBText::AutoSize, &TDBText::SetAutoSize).Default(false),
                  Property("Caption", &TDBText::Caption, &TDBText::SetCaption).Stored(false),
                  Property("DataField", &TDBText::DataField, &TDBText::SetDataField).Default(""),
                  Property("DataSource", &TDBText::DataSource, &TDBText::SetDataSource)});
  return info;
}

TDBText::TDBText(TComponent* owner) : TLabel(owner), link_(std::make_unique<TFieldDataLink>()) {
  SetAutoSize(false);
  link_->OnDataChange = TNotifyEvent::Bind<&TDBText::DataChange>(this);
}

TDBText::~TDBText() { link_->OnDataChange = nullptr; }

void TDBText::SetDataSource(TDataSource* source) {
  link_->SetDataSource(source);
  if (source) source->FreeNotification(this);
}

void TDBText::Notification(TComponent* component, TOperation operation) {
  TLabel::Notification(component, operation);
  if (operation == opRemove && component == DataSource()) link_->SetDataSource(nullptr);
}

void TDBText::DataChange(TObject*) {
  TField* field = link_->Field();
  SetCaption(field ? field->DisplayText() : std::string());
}

}  // namespace classlib
