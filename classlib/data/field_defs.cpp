/*
 * Keeps the field definitions of a data set and turns them into field objects. Definitions enter
 * through Add, which checks the name first, or are refreshed by Update, which hands the work to
 * the data set. CreateField then takes one definition, has CreateFieldOfType pick the class and
 * sets the field up before attaching it to the data set. The property setters each report the
 * change to the collection.
 */
#include "classlib/data/field_defs.h"

#include "classlib/core/property_table.h"
#include "classlib/data/data_set.h"
#include "classlib/data/database_error.h"
#include "classlib/data/field.h"
#include "classlib/data/field_classes.h"

namespace classlib {

const TClassInfo& TFieldDef::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TFieldDef, TNamedItem>(
      "TFieldDef", {Property("DataType", &TFieldDef::DataType, &TFieldDef::SetDataType).Default(ftUnknown),
                    Property("Precision", &TFieldDef::Precision, &TFieldDef::SetPrecision).Default(0),
                    Property("Required", &TFieldDef::Required, &TFieldDef::SetRequired).Default(false),
                    Property("Size", &TFieldDef::Size, &TFieldDef::SetSize).Default(0)});
  return info;
}

void TFieldDef::SetDataType(TFieldType type) {
  dataType_ = type;
  Changed(false);
}

void TFieldDef::SetSize(int size) {
  size_ = size;
  Changed(false);
}

void TFieldDef::SetPrecision(int precision) {
  precision_ = precision;
  Changed(false);
}

void TFieldDef::SetRequired(bool required) {
  required_ = required;
  Changed(false);
}

void TFieldDef::SetInternalCalcField(bool value) {
  internalCalcField_ = value;
  Changed(false);
}

// Relies on the definition belonging to a TFieldDefs, since the data set is taken from there.
TField* TFieldDef::CreateField(TComponent* owner) const {
  TDataSet* dataSet = static_cast<const TFieldDefs*>(Collection())->DataSet();
  TField* field = CreateFieldOfType(dataType_, owner);
  if (!field) DatabaseErrorFmt("Field '%s' is of an unsupported type", {name_}, dataSet);
  try {
    // A size of 0 leaves the class's own default in place, such as the 4 that TBCDField sets; BLOB
    // types get their size even when it is 0.
    if (size_ != 0 || IsBlobType(dataType_)) field->SetSize(size_);
    field->SetFieldName(name_);
    field->SetRequired(required_);
    if (internalCalcField_) field->SetFieldKind(fkInternalCalc);
    // Attaching comes last, so the data set receives a field that already has its name, size and
    // kind.
    field->SetDataSet(dataSet);
  } catch (...) {
    // The owner already holds the field, so a half-prepared one would stay there if it were not
    // freed before the exception goes on.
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
    // The stored number is copied, not the result of FieldNo(): a 0 stays 0, and the copy then
    // numbers itself by its own place.
    fieldNo_ = other->fieldNo_;
    internalCalcField_ = other->internalCalcField_;
    Changed(false);
    return;
  }
  TNamedItem::Assign(source);
}

const TClassInfo& TFieldDefs::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TFieldDefs, TDefCollection>("TFieldDefs");
  return info;
}

TFieldDef* TFieldDefs::Add(const std::string& name, TFieldType dataType, int size, bool required, int fieldNo) {
  // Both name checks run before AddItem, so a refused name leaves the collection as it was.
  if (name.empty()) DatabaseError(db_messages::kFieldNameMissing, DataSet());
  if (IndexOf(name) >= 0) DatabaseErrorFmt(db_messages::kDuplicateFieldName, {name}, DataSet());
  return AddItem<TFieldDef>([&](TFieldDef& def) {
    def.name_ = name;
    def.dataType_ = dataType;
    def.size_ = size;
    def.required_ = required;
    def.fieldNo_ = fieldNo;
  });
}

TFieldDef* TFieldDefs::Find(std::string_view name) const {
  int index = IndexOf(name);
  if (index < 0) DatabaseErrorFmt(db_messages::kFieldNotFound, {name}, DataSet());
  return Items(index);
}

void TFieldDefs::Update() {
  if (DataSet()) DataSet()->UpdateFieldDefs();
}

}  // namespace classlib
