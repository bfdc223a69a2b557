#pragma once
// Date, time and date-and-time fields. The record holds a day number, milliseconds
// since midnight or a time stamp's milliseconds; the fields see date-and-time values
// (the data set converts). Texts follow DisplayFormat (a date-and-time picture), else
// the short date, the long time, or both.
#include <string>

#include "classlib/data/field.h"

namespace classlib {

class TDateTimeField : public TField {
 public:
  explicit TDateTimeField(TComponent* owner);
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  int DataSize() const override { return 8; }
  std::string DisplayFormat;

 protected:
  TDateTimeField(TComponent* owner, TFieldType type);

  TDateTime GetAsDateTime() const override;
  void SetAsDateTimeValue(TDateTime value) override;
  double GetAsFloat() const override { return GetAsDateTime(); }
  void SetAsFloatValue(double value) override { SetAsDateTimeValue(value); }
  std::string GetAsString() const override;
  // An empty text clears the field; otherwise the text is read as the type's text.
  void SetAsStringValue(const std::string& value) override;
  TVariant GetAsVariantValue() const override;
  void SetAsVariantValue(const TVariant& value) override;
  void GetText(std::string& text, bool displayText) const override;
  int DefaultDisplayWidth() const override { return 18; }
};

class TDateField : public TDateTimeField {
 public:
  explicit TDateField(TComponent* owner);
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }
  int DataSize() const override { return 4; }

 protected:
  int DefaultDisplayWidth() const override { return 10; }
};

class TTimeField : public TDateTimeField {
 public:
  explicit TTimeField(TComponent* owner);
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }
  int DataSize() const override { return 4; }

 protected:
  int DefaultDisplayWidth() const override { return 10; }
};

}  // namespace classlib
