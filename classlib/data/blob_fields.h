#pragma once
// BLOB fields: values kept outside the record (binary data, memo texts, pictures),
// read and written through the data set's BLOB streams. A stream that wrote the value
// marks the field modified; the mark lasts until the edit is posted or cancelled, and
// while it lasts the value is read back from the open BLOB.
#include <string>

#include "classlib/data/field.h"

namespace classlib {

class TStream;

class TBlobField : public TField {
 public:
  explicit TBlobField(TComponent* owner);
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  // The BLOB types: ftBlob, ftMemo, ftGraphic, ftFmtMemo, ftParadoxOle, ftDBaseOle,
  // ftTypedBinary, ftOraBlob, ftOraClob (EConvertError for any other).
  TFieldType BlobType() const { return DataType(); }
  void SetBlobType(TFieldType type);

  bool Modified() const { return modified_; }
  // Set by BLOB streams that wrote the value.
  void SetModified(bool modified) { modified_ = modified; }

  // The value's bytes from / into a stream or a file.
  void LoadFromStream(TStream& stream);
  void SaveToStream(TStream& stream);
  void LoadFromFile(const std::string& fileName);
  void SaveToFile(const std::string& fileName);

  // A modified value is null when the open BLOB is empty.
  bool IsNull() const override;
  // Empties the BLOB through a write stream.
  void Clear() override;
  int DataSize() const override { return 0; }

 protected:
  std::string GetAsString() const override;
  void SetAsStringValue(const std::string& value) override;
  TVariant GetAsVariantValue() const override { return TVariant(GetAsString()); }
  void SetAsVariantValue(const TVariant& value) override { SetAsStringValue(value.AsString()); }
  // "(MEMO)", "(BLOB)", "(GRAPHIC)" for a value, in lower case for none.
  void GetText(std::string& text, bool displayText) const override;
  void CheckTypeSize(int size) const override;
  void FreeBuffers() override;

 private:
  // The data set's stream; EConvertError when the data set gives none.
  TStream* OpenStream(TBlobStreamMode mode) const;

  bool modified_ = false;
};

class TMemoField : public TBlobField {
 public:
  explicit TMemoField(TComponent* owner);
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }
};

class TGraphicField : public TBlobField {
 public:
  explicit TGraphicField(TComponent* owner);
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }
};

}  // namespace classlib
