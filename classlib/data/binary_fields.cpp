/*
 * Moves byte strings in and out of a record buffer whose layout depends on the data type. Fixed
 * bytes fill the buffer from its start, while varying ones put a 16-bit length in front, which is
 * why that field's DataSize is two more than its Size. Reading and writing both work on a
 * temporary buffer of DataSize bytes passed to GetData or SetData, so the two must agree on the
 * layout.
 */
#include "classlib/data/binary_fields.h"

#include <cstring>
#include <vector>

#include "classlib/core/convert_error.h"

namespace classlib {

const TClassInfo& TBinaryField::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TBinaryField, TField>("TBinaryField");
  return info;
}

TBinaryField::TBinaryField(TComponent* owner, TFieldType type) : TField(owner) {
  SetDataType(type);
  SetSize(16);
}

void TBinaryField::CheckTypeSize(int size) const {
  // The upper limit also keeps every length within the 16-bit prefix.
  if (size < 1 || size > 8192) throw EConvertError("Invalid field size");
}

std::string TBinaryField::GetAsString() const {
  std::vector<char> buffer(static_cast<std::size_t>(DataSize()), 0);
  if (!GetData(buffer.data())) return {};
  // Fixed bytes come back with their padding: "ab" in a field of size 4 reads as four bytes, the
  // last two zero.
  if (DataType() != ftVarBytes) return std::string(buffer.data(), buffer.size());
  std::uint16_t length;
  std::memcpy(&length, buffer.data(), sizeof length);
  // A length beyond the field's size is damage; no more than the field holds is read.
  std::size_t count = std::min<std::size_t>(length, static_cast<std::size_t>(Size()));
  return std::string(buffer.data() + 2, count);
}

void TBinaryField::SetAsStringValue(const std::string& value) {
  // Checked before any copying, as the buffer has room for just Size bytes of value.
  if (value.size() > static_cast<std::size_t>(Size()))
    throw EConvertError("Value of " + std::to_string(value.size()) + " bytes is too large for field '" +
                        DisplayName() + "' of " + std::to_string(Size()) + " bytes");
  std::vector<char> buffer(static_cast<std::size_t>(DataSize()), 0);
  char* bytes = buffer.data();
  if (DataType() == ftVarBytes) {
    // In a field of size 16, "abc" makes an 18-byte buffer: the length 3 in bytes 0 and 1, the
    // text from byte 2 and zeros after it.
    auto length = static_cast<std::uint16_t>(value.size());
    std::memcpy(bytes, &length, sizeof length);
    bytes += 2;
  }
  value.copy(bytes, value.size());
  SetData(buffer.data());
}

// The value is not read, so a null field shows the same text as a filled one.
void TBinaryField::GetText(std::string& text, bool) const { text = DataType() == ftVarBytes ? "(VarBytes)" : "(Bytes)"; }

const TClassInfo& TBytesField::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TBytesField, TBinaryField>("TBytesField");
  return info;
}
TBytesField::TBytesField(TComponent* owner) : TBinaryField(owner, ftBytes) {}

const TClassInfo& TVarBytesField::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TVarBytesField, TBinaryField>("TVarBytesField");
  return info;
}
TVarBytesField::TVarBytesField(TComponent* owner) : TBinaryField(owner, ftVarBytes) {}

}  // namespace classlib
