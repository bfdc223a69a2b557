#pragma once
// Field definitions: what the data set's cursor says of each of its fields (name, type,
// size, field number, required). Default fields are made from them when a data set
// opens without fields of its own.
#include <cstdint>
#include <string>

#include "classlib/data/def_collection.h"
#include "classlib/data/field_type.h"

namespace classlib {

class TComponent;
class TField;
class TFieldDefs;

class TFieldDef : public TNamedItem {
 public:
  explicit TFieldDef(TCollection* collection) : TNamedItem(collection) {}
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  TFieldType DataType() const { return dataType_; }
  void SetDataType(TFieldType type);
  int Size() const { return size_; }
  void SetSize(int size);
  int Precision() const { return precision_; }
  void SetPrecision(int precision);
  bool Required() const { return required_; }
  void SetRequired(bool required);
  // The field's number in the cursor's records; by default the definition's place + 1.
  int FieldNo() const { return fieldNo_ > 0 ? fieldNo_ : Index() + 1; }
  bool InternalCalcField() const { return internalCalcField_; }
  void SetInternalCalcField(bool value);

  // A field of the class for the type, named and sized after the definition, owned by
  // owner and added to the definitions' data set. EDatabaseError for a type without a
  // field class.
  TField* CreateField(TComponent* owner) const;

  void Assign(const TPersistent* source) override;

 private:
  friend class TFieldDefs;
  TFieldType dataType_ = ftUnknown;
  int size_ = 0;
  int precision_ = 0;
  bool required_ = false;
  int fieldNo_ = 0;
  bool internalCalcField_ = false;
};

class TFieldDefs : public TDefCollection {
 public:
  explicit TFieldDefs(TDataSet* dataSet) : TDefCollection(dataSet, TFieldDef::StaticClass()) {}
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  TFieldDef* Items(int index) const { return static_cast<TFieldDef*>(TCollection::Items(index)); }
  // A new definition; its field number is its position + 1 unless one is given.
  // EDatabaseError "Duplicate field name '<name>'" when the name is there already.
  TFieldDef* Add(const std::string& name, TFieldType dataType, int size = 0, bool required = false,
                 int fieldNo = 0);
  // EDatabaseError "Field '<name>' not found".
  TFieldDef* Find(std::string_view name) const;
  // Brings the definitions up to date with the data set's cursor.
  void Update();
};

}  // namespace classlib
