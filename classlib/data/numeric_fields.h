#pragma once
// Number fields: integers of 16 and 32 bits (signed, unsigned, auto-increment),
// floats, money held as floats, and BCD numbers exchanged as currency values. Their
// texts follow DisplayFormat and EditFormat (number pictures) under the format
// settings; a value outside the field's range raises EConvertError.
#include <string>

#include "classlib/data/field.h"

namespace classlib {

class TNumericField : public TField {
 public:
  explicit TNumericField(TComponent* owner);
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  std::string DisplayFormat;
  std::string EditFormat;

 protected:
  // The picture for the text asked for, or empty.
  const std::string& PictureFor(bool displayText) const;
  // A float as a 32-bit integer (half to even); EConvertError outside the range.
  std::int32_t RoundToInteger(double value) const;
};

class TIntegerField : public TNumericField {
 public:
  explicit TIntegerField(TComponent* owner);
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  int DataSize() const override;
  // A range of its own; both 0: the range of the type.
  std::int32_t MinValue = 0;
  std::int32_t MaxValue = 0;

 protected:
  TIntegerField(TComponent* owner, TFieldType type, std::int32_t minRange, std::int32_t maxRange);

  std::string GetAsString() const override;
  void SetAsStringValue(const std::string& value) override;
  std::int32_t GetAsInteger() const override;
  void SetAsIntegerValue(std::int32_t value) override;
  double GetAsFloat() const override;
  void SetAsFloatValue(double value) override;
  Currency GetAsCurrency() const override;
  void SetAsCurrencyValue(Currency value) override;
  TVariant GetAsVariantValue() const override;
  void SetAsVariantValue(const TVariant& value) override;
  void GetText(std::string& text, bool displayText) const override;

 private:
  bool GetValue(std::int32_t& value) const;
  // Sets a value of any size after the range check.
  void SetWideValue(std::int64_t value);

  std::int32_t minRange_;
  std::int32_t maxRange_;
};

class TSmallintField : public TIntegerField {
 public:
  explicit TSmallintField(TComponent* owner);
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }
};

class TWordField : public TIntegerField {
 public:
  explicit TWordField(TComponent* owner);
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }
};

class TAutoIncField : public TIntegerField {
 public:
  explicit TAutoIncField(TComponent* owner);
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }
};

class TFloatField : public TNumericField {
 public:
  explicit TFloatField(TComponent* owner);
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  int DataSize() const override { return 8; }
  // Texts as money (the currency string and decimals of the format settings).
  bool Currency = false;
  int Precision = 15;
  // A range of its own; both 0: none.
  double MinValue = 0;
  double MaxValue = 0;

 protected:
  TFloatField(TComponent* owner, TFieldType type);

  std::string GetAsString() const override;
  void SetAsStringValue(const std::string& value) override;
  std::int32_t GetAsInteger() const override;
  void SetAsIntegerValue(std::int32_t value) override;
  double GetAsFloat() const override;
  void SetAsFloatValue(double value) override;
  classlib::Currency GetAsCurrency() const override;
  void SetAsCurrencyValue(classlib::Currency value) override;
  TVariant GetAsVariantValue() const override;
  void SetAsVariantValue(const TVariant& value) override;
  void GetText(std::string& text, bool displayText) const override;
};

class TCurrencyField : public TFloatField {
 public:
  explicit TCurrencyField(TComponent* owner);
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }
};

// Size is the number of decimals (the scale).
class TBCDField : public TNumericField {
 public:
  explicit TBCDField(TComponent* owner);
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  int DataSize() const override { return 8; }
  bool Currency = false;
  int Precision = 0;
  classlib::Currency MinValue = 0;
  classlib::Currency MaxValue = 0;

 protected:
  std::string GetAsString() const override;
  void SetAsStringValue(const std::string& value) override;
  std::int32_t GetAsInteger() const override;
  void SetAsIntegerValue(std::int32_t value) override;
  double GetAsFloat() const override;
  void SetAsFloatValue(double value) override;
  classlib::Currency GetAsCurrency() const override;
  void SetAsCurrencyValue(classlib::Currency value) override;
  TVariant GetAsVariantValue() const override;
  void SetAsVariantValue(const TVariant& value) override;
  void GetText(std::string& text, bool displayText) const override;
  // 0 to 32 decimals.
  void CheckTypeSize(int size) const override;
};

}  // namespace classlib
