#pragma once
// Text fields: a zero-terminated text of at most Size bytes in the record.
#include "classlib/data/field.h"

namespace classlib {

class TStringField : public TField {
 public:
  explicit TStringField(TComponent* owner);
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  int DataSize() const override { return Size() + 1; }
  // Texts pass through the data set's translation.
  bool Transliterate = true;

 protected:
  std::string GetAsString() const override;
  // A text longer than Size is cut at Size bytes, as the record holds no more.
  void SetAsStringValue(const std::string& value) override;
  std::int32_t GetAsInteger() const override;
  void SetAsIntegerValue(std::int32_t value) override;
  double GetAsFloat() const override;
  void SetAsFloatValue(double value) override;
  bool GetAsBoolean() const override;
  void SetAsBooleanValue(bool value) override;
  TDateTime GetAsDateTime() const override;
  void SetAsDateTimeValue(TDateTime value) override;
  Currency GetAsCurrency() const override;
  void SetAsCurrencyValue(Currency value) override;
  TVariant GetAsVariantValue() const override;
  void SetAsVariantValue(const TVariant& value) override;
  int DefaultDisplayWidth() const override { return Size(); }
  // 1 to 8192 bytes.
  void CheckTypeSize(int size) const override;
};

}  // namespace classlib
