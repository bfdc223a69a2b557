#pragma once
// Byte fields kept in the record: fixed-size bytes (Size bytes) and bytes of varying
// length (a 16-bit length, then up to Size bytes). Their values are byte strings; a
// value longer than Size raises EConvertError. Shorter fixed bytes are padded with
// zeros.
#include "classlib/data/field.h"

namespace classlib {

class TBinaryField : public TField {
 public:
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

 protected:
  TBinaryField(TComponent* owner, TFieldType type);

  std::string GetAsString() const override;
  void SetAsStringValue(const std::string& value) override;
  TVariant GetAsVariantValue() const override { return TVariant(GetAsString()); }
  void SetAsVariantValue(const TVariant& value) override { SetAsStringValue(value.AsString()); }
  // The field's kind in brackets, as grids show byte values.
  void GetText(std::string& text, bool displayText) const override;
  // 1 to 8192 bytes.
  void CheckTypeSize(int size) const override;
};

class TBytesField : public TBinaryField {
 public:
  explicit TBytesField(TComponent* owner);
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }
  int DataSize() const override { return Size(); }
};

class TVarBytesField : public TBinaryField {
 public:
  explicit TVarBytesField(TComponent* owner);
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }
  int DataSize() const override { return Size() + 2; }
};

}  // namespace classlib
