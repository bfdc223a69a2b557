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

class TFieldDef : public TPersistent {
 public:
  TFieldDef(TFieldDefs* owner, std::string name, TFieldType dataType, int size, bool required, int fieldNo);

  const std::string& Name() const { return name_; }
  TFieldType DataType() const { return dataType_; }
  int Size() const { return size_; }
  int Precision() const { return precision_; }
  void SetPrecision(int precision);
  bool Required() const { return required_; }
  int FieldNo() const { return fieldNo_; }
  bool InternalCalcField() const { return internalCalcField_; }
  void SetInternalCalcField(bool value);

  // A field of the class for the type, named and sized after the definition, owned by
  // owner and added to the definitions' data set. EDatabaseError for a type without a
  // field class.
  TField* CreateField(TComponent* owner) const;

  void Assign(const TPersistent* source) override;

 private:
  TFieldDefs* owner_;
  std::string name_;
  TFieldType dataType_;
  int size_;
  int precision_ = 0;
  bool required_;
  int fieldNo_;
  bool internalCalcField_ = false;
};

class TFieldDefs : public TDefCollection<TFieldDef> {
 public:
  using TDefCollection::TDefCollection;

  // A new definition; its field number is its position + 1 unless one is given.
  // EDatabaseError "Duplicate field name '<name>'" when the name is there already.
  TFieldDef* Add(const std::string& name, TFieldType dataType, int size = 0, bool required = false,
                 int fieldNo = 0);
  // EDatabaseError "Field '<name>' not found".
  TFieldDef* Find(std::string_view name) const;
  // Brings the definitions up to date with the data set's cursor.
  void Update();

  void Assign(const TPersistent* source) override;
};

}  // namespace classlib
