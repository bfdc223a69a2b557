#pragma once
// Boolean fields: a 16-bit value, 0 or 1, in the record; texts from DisplayValues
// ("True;False": the true text, ';', the false text).
#include "classlib/data/field.h"

namespace classlib {

class TBooleanField : public TField {
 public:
  explicit TBooleanField(TComponent* owner);
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  int DataSize() const override { return 2; }
  const std::string& DisplayValues() const { return displayValues_; }
  void SetDisplayValues(const std::string& values);

 protected:
  bool GetAsBoolean() const override;
  void SetAsBooleanValue(bool value) override;
  std::string GetAsString() const override;
  // An empty text clears the field; otherwise the text must begin the true or the false
  // text (without regard to case).
  void SetAsStringValue(const std::string& value) override;
  TVariant GetAsVariantValue() const override;
  void SetAsVariantValue(const TVariant& value) override;
  int DefaultDisplayWidth() const override;

 private:
  std::string displayValues_ = "True;False";
  std::string trueText_ = "True";
  std::string falseText_ = "False";
};

}  // namespace classlib
