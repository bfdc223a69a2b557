/*
 * Reads and writes blob values through streams that the data set creates, instead of through the
 * record buffer. Each access opens its own stream with OpenStream in read or write mode and holds
 * it in a TOwned for the length of the call; the file methods merely put a file stream at the
 * other end. The modified_ flag decides where IsNull looks and whether FreeBuffers has anything to
 * close.
 */
#include "classlib/data/blob_fields.h"

#include "classlib/core/convert_error.h"
#include "classlib/core/file_stream.h"
#include "classlib/core/memory_stream.h"
#include "classlib/data/data_set.h"

namespace classlib {

const TClassInfo& TBlobField::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TBlobField, TField>("TBlobField");
  return info;
}

// Starts as a plain blob; the memo and graphic descendants replace the type in their own
// constructors, which run afterwards.
TBlobField::TBlobField(TComponent* owner) : TField(owner) { SetDataType(ftBlob); }

void TBlobField::SetBlobType(TFieldType type) {
  if (!IsBlobType(type)) throw EConvertError("Invalid BLOB type " + FieldTypeName(type));
  SetDataType(type);
}

void TBlobField::CheckTypeSize(int size) const {
  if (size < 0) throw EConvertError("Invalid field size");
}

// The caller takes over the stream. The const_cast lets const readers such as GetAsString and
// IsNull pass the field on to CreateBlobStream, which is also used for writing. A null result goes
// to AccessError.
TStream* TBlobField::OpenStream(TBlobStreamMode mode) const {
  TStream* stream = CheckedDataSet().CreateBlobStream(const_cast<TBlobField*>(this), mode);
  if (!stream) AccessError("Blob");
  return stream;
}

std::string TBlobField::GetAsString() const {
  TOwned<TStream> stream(OpenStream(bmRead));
  std::string value(static_cast<std::size_t>(stream->Size()), '\0');
  // Read may deliver fewer bytes than Size announced; the text is cut to what arrived, so no
  // filler zeros remain at its end.
  value.resize(static_cast<std::size_t>(stream->Read(value.data(), static_cast<std::int64_t>(value.size()))));
  return value;
}

void TBlobField::SetAsStringValue(const std::string& value) {
  TOwned<TStream> stream(OpenStream(bmWrite));
  stream->WriteBuffer(value.data(), static_cast<std::int64_t>(value.size()));
}

void TBlobField::LoadFromStream(TStream& source) {
  TOwned<TStream> stream(OpenStream(bmWrite));
  stream->CopyFrom(source, 0);
}

void TBlobField::SaveToStream(TStream& dest) {
  TOwned<TStream> stream(OpenStream(bmRead));
  dest.CopyFrom(*stream, 0);
}

void TBlobField::LoadFromFile(const std::string& fileName) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file);
}

void TBlobField::SaveToFile(const std::string& fileName) {
  TFileStream file(fileName, fmCreate);
  SaveToStream(file);
}

bool TBlobField::IsNull() const {
  // Unless modified_ is set, the base class answers and no stream is opened. Otherwise the
  // stream's size decides, and a blob of length zero counts as null.
  if (!modified_) return TField::IsNull();
  TOwned<TStream> stream(OpenStream(bmRead));
  return stream->Size() == 0;
}

// Opens a stream for writing and lets go of it at the end of the statement, with no bytes written.
void TBlobField::Clear() { TOwned<TStream>(OpenStream(bmWrite)); }

void TBlobField::FreeBuffers() {
  if (!modified_) return;
  // Reset before CloseBlob, so a call that came back here from it would return at once.
  modified_ = false;
  if (DataSet()) DataSet()->CloseBlob(this);
}

// Shows the kind of blob and, by letter case, whether it holds data: a memo gives "(MEMO)" when
// filled and "(memo)" when null.
void TBlobField::GetText(std::string& text, bool) const {
  switch (DataType()) {
    case ftMemo: case ftFmtMemo: case ftOraClob: text = "(Memo)"; break;
    case ftGraphic: text = "(Graphic)"; break;
    default: text = "(Blob)"; break;
  }
  // Asked once ahead of the loop, because IsNull may open a stream.
  bool empty = IsNull();
  for (char& c : text)
    if (c >= 'a' && c <= 'z' && !empty)
      c = static_cast<char>(c - 'a' + 'A');
    else if (c >= 'A' && c <= 'Z' && empty)
      c = static_cast<char>(c - 'A' + 'a');
}

const TClassInfo& TMemoField::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TMemoField, TBlobField>("TMemoField");
  return info;
}
TMemoField::TMemoField(TComponent* owner) : TBlobField(owner) { SetBlobType(ftMemo); }

const TClassInfo& TGraphicField::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TGraphicField, TBlobField>("TGraphicField");
  return info;
}
TGraphicField::TGraphicField(TComponent* owner) : TBlobField(owner) { SetBlobType(ftGraphic); }

}  // namespace classlib
