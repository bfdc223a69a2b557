#pragma once
// TVellumParams and TVellumParam: a query's named parameters in marker order, their
// values and data types, their data forms (the bytes of a value as the parameter
// stream and the binding store them), and the parameter stream stored in forms as the
// binary property "Data" of the list.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/core/date_time.h"
#include "classlib/core/persistent.h"
#include "classlib/core/variant.h"
#include "classlib/data/field_type.h"

namespace classlib {
class TField;
class TStream;
}  // namespace classlib

namespace vellum {

class TVellumParams;

namespace param_messages {
inline constexpr std::string_view kParameterNotFound = "Parameter '%s' not found";
inline constexpr std::string_view kUnknownFieldType = "Field '%s' is of unknown type";
inline constexpr std::string_view kUnsupportedFieldType = "Field '%s' is of an unsupported type";
inline constexpr std::string_view kUnableToLoad = "Unable to load bind parameters";
inline constexpr std::string_view kSaveTooLarge = "Parameter '%s', cannot save data larger than %d bytes";
inline constexpr std::string_view kNoParameterValue = "No value for parameter '%s'";
}  // namespace param_messages

// The largest value the parameter stream stores.
inline constexpr std::int32_t kMaxStoredParamSize = 2048;

class TVellumParam : public classlib::TPersistent {
 public:
  // Adds itself to the list (when given).
  TVellumParam(TVellumParams* owner, std::uint8_t paramType);
  // Removes itself from its list.
  ~TVellumParam() override;
  static const classlib::TClassInfo& StaticClass();
  const classlib::TClassInfo& ClassType() const override { return StaticClass(); }

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  classlib::TFieldType DataType() const { return dataType_; }
  // The value becomes 0.
  void SetDataType(classlib::TFieldType type);
  bool IsNull() const { return null_; }
  bool Bound() const { return bound_; }
  void SetBound(bool bound) { bound_ = bound; }
  std::uint8_t ParamType() const { return paramType_; }
  void SetParamType(std::uint8_t type) { paramType_ = type; }
  const classlib::TVariant& Value() const { return value_; }

  // Typed setters: bound, not null, the data type and the value.
  void SetAsString(const std::string& value) { SetTyped(classlib::ftString, classlib::TVariant(value)); }
  void SetAsMemo(const std::string& value) { SetTyped(classlib::ftMemo, classlib::TVariant(value)); }
  void SetAsBlob(const std::string& value) { SetTyped(classlib::ftBlob, classlib::TVariant(value)); }
  void SetAsInteger(std::int32_t value) { SetTyped(classlib::ftInteger, classlib::TVariant(value)); }
  void SetAsSmallInt(std::int16_t value) { SetTyped(classlib::ftSmallint, classlib::TVariant(value)); }
  void SetAsWord(std::uint16_t value) { SetTyped(classlib::ftWord, classlib::TVariant(value)); }
  void SetAsBoolean(bool value) { SetTyped(classlib::ftBoolean, classlib::TVariant(value)); }
  void SetAsFloat(double value) { SetTyped(classlib::ftFloat, classlib::TVariant(value)); }
  void SetAsCurrency(classlib::Currency value) { SetTyped(classlib::ftCurrency, classlib::TVariant::FromCurrency(value)); }
  void SetAsBCD(classlib::Currency value) { SetTyped(classlib::ftBCD, classlib::TVariant::FromCurrency(value)); }
  void SetAsDate(classlib::TDateTime value) { SetTyped(classlib::ftDate, classlib::TVariant::FromDateTime(value)); }
  void SetAsTime(classlib::TDateTime value) { SetTyped(classlib::ftTime, classlib::TVariant::FromDateTime(value)); }
  void SetAsDateTime(classlib::TDateTime value) {
    SetTyped(classlib::ftDateTime, classlib::TVariant::FromDateTime(value));
  }
  std::string AsString() const { return value_.AsString(); }
  std::int32_t AsInteger() const { return value_.AsInteger(); }
  double AsFloat() const { return value_.AsFloat(); }
  bool AsBoolean() const { return value_.AsBoolean(); }
  classlib::Currency AsCurrency() const { return value_.AsCurrency(); }
  classlib::Currency AsBCD() const { return value_.AsCurrency(); }
  // 0 for a null parameter.
  classlib::TDateTime AsDateTime() const { return null_ ? 0 : value_.AsDateTime(); }

  // Null, the value 0.
  void Clear();
  // From another parameter or a field (AssignField).
  void Assign(const classlib::TPersistent* source) override;
  void AssignField(const classlib::TField* field);
  // The field takes the value.
  void AssignToField(classlib::TField& field) const;

  // The data form: its size, its bytes, and a value read back from them.
  std::int32_t GetDataSize() const;
  void GetData(std::uint8_t* buffer) const;
  void SetData(const std::uint8_t* buffer);
  void SetBlobData(const std::uint8_t* buffer, std::int32_t size);

  // Same variant type and value, name (with regard to case), data type, null, bound
  // and parameter type.
  bool IsEqual(const TVellumParam& other) const;

 protected:
  void AssignTo(classlib::TPersistent* dest) const override;

 private:
  friend class TVellumParams;
  void SetTyped(classlib::TFieldType type, classlib::TVariant value);
  [[noreturn]] void RaiseFieldType(std::string_view message) const;

  TVellumParams* owner_ = nullptr;
  classlib::TVariant value_ = classlib::TVariant(std::int32_t{0});
  std::string name_;
  classlib::TFieldType dataType_ = classlib::ftUnknown;
  bool null_ = false;
  bool bound_ = false;
  std::uint8_t paramType_ = 0;
};

class TVellumParams : public classlib::TPersistent {
 public:
  TVellumParams() = default;
  ~TVellumParams() override;
  TVellumParams(const TVellumParams&) = delete;
  TVellumParams& operator=(const TVellumParams&) = delete;
  static const classlib::TClassInfo& StaticClass();
  const classlib::TClassInfo& ClassType() const override { return StaticClass(); }

  int Count() const { return static_cast<int>(items_.size()); }
  // The first parameter of the name stored at the index.
  TVellumParam* Items(int index) const;
  // The parameter stored at the index itself.
  TVellumParam* At(int index) const { return items_.at(static_cast<std::size_t>(index)); }
  // The first parameter of the name (without regard to case); none raises.
  TVellumParam* ParamByName(std::string_view name) const;
  TVellumParam* FindParam(std::string_view name) const;
  TVellumParam* CreateParam(classlib::TFieldType type, const std::string& name, std::uint8_t paramType);
  // Frees every parameter, last first.
  void Clear();
  // Each own parameter takes the first of the other list's with the same name.
  void AssignValues(const TVellumParams& other);
  void Assign(const classlib::TPersistent* source) override;
  bool IsEqual(const TVellumParams& other) const;

  // The parameter stream ("Data").
  void DefineProperties(classlib::TFiler& filer) override;
  void ReadBinaryData(classlib::TStream& stream);
  void WriteBinaryData(classlib::TStream& stream) const;

 protected:
  void AssignTo(classlib::TPersistent* dest) const override;

 private:
  friend class TVellumParam;
  std::vector<TVellumParam*> items_;
};

}  // namespace vellum
