#include "classlib/data/field_defs.h"

#include "classlib/data/data_set.h"
#include "classlib/data/database_error.h"
#include "classlib/data/field.h"
#include "classlib/data/field_classes.h"

namespace classlib {

TFieldDef::TFieldDef(TFieldDefs* owner, std::string name, TFieldType dataType, int size, bool required, int fieldNo)
    : owner_(owner), name_(std::move(name)), dataType_(dataType), size_(size), required_(required),
      fieldNo_(fieldNo) {}

void TFieldDef::SetPrecision(int precision) {
  precision_ = precision;
  owner_->Changed();
}

void TFieldDef::SetInternalCalcField(bool value) {
  internalCalcField_ = value;
  owner_->Changed();
}

TField* TFieldDef::CreateField(TComponent* owner) const {
  TDataSet* dataSet = owner_->DataSet();
  TField* field = CreateFieldOfType(dataType_, owner);
  if (!field)
    DatabaseErrorFmt("Field '%s' is of an unsupported type", {name_}, dataSet);
  try {
    if (size_ != 0 || IsBlobType(dataType_)) field->SetSize(size_);
    field->SetFieldName(name_);
    field->SetRequired(required_);
    if (internalCalcField_) field->SetFieldKind(fkInternalCalc);
    field->SetDataSet(dataSet);
  } catch (...) {
    field->Free();
    throw;
  }
  return field;
}

void TFieldDef::Assign(const TPersistent* source) {
  if (const auto* other = dynamic_cast<const TFieldDef*>(source)) {
    name_ = other->name_;
    dataType_ = other->dataType_;
    size_ = other->size_;
    precision_ = other->precision_;
    required_ = other->required_;
    internalCalcField_ = other->internalCalcField_;
    owner_->Changed();
    return;
  }
  TPersistent::Assign(source);
}

TFieldDef* TFieldDefs::Add(const std::string& name, TFieldType dataType, int size, bool required, int fieldNo) {
  if (name.empty()) DatabaseError(db_messages::kFieldNameMissing, DataSet());
  if (IndexOf(name) >= 0) DatabaseErrorFmt(db_messages::kDuplicateFieldName, {name}, DataSet());
  return AddItem(std::make_unique<TFieldDef>(this, name, dataType, size, required, fieldNo > 0 ? fieldNo : Count() + 1));
}

TFieldDef* TFieldDefs::Find(std::string_view name) const {
  int index = IndexOf(name);
  if (index < 0) DatabaseErrorFmt(db_messages::kFieldNotFound, {name}, DataSet());
  return Items(index);
}

void TFieldDefs::Update() {
  if (DataSet()) DataSet()->UpdateFieldDefs();
}

void TFieldDefs::Assign(const TPersistent* source) {
  if (const auto* other = dynamic_cast<const TFieldDefs*>(source)) {
    BeginInternalUpdate();
    try {
      Clear();
      for (int i = 0; i < other->Count(); ++i) {
        const TFieldDef* def = other->Items(i);
        Add(def->Name(), def->DataType(), def->Size(), def->Required(), def->FieldNo())->Assign(def);
      }
    } catch (...) {
      EndInternalUpdate();
      throw;
    }
    EndInternalUpdate();
    Changed();
    return;
  }
  TPersistent::Assign(source);
}

}  // namespace classlib
