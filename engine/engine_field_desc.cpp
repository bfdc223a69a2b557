/*
 * Moves a field definition between its members and the 768 stored bytes, and derives the stored
 * size and scale from the declared ones. Decode and Encode walk the same offsets, so a member
 * added to one must be added to the other. Text members travel as raw bytes and become std::string
 * only in the accessors. Neither direction recomputes a derived value: after a change of type,
 * size or scale, SetStoredFieldSize and SetStoredFieldScale have to be called before encoding.
 */
#include "engine/engine_field_desc.h"

#include <cstring>

#include "engine/file_integers.h"

namespace vellum {

using namespace file_integers;
namespace L = field_desc_layout;

// Needs 768 readable bytes and checks no value, so an unknown data type or an odd size arrives in
// the members exactly as stored.
void TEngineFieldDesc::Decode(const std::uint8_t* stored) {
  Number = GetU16(stored + L::kNumber);
  std::memcpy(Name, stored + L::kName, sizeof Name);
  std::memcpy(Description, stored + L::kDescription, sizeof Description);
  DataType = stored[L::kDataType];
  SubType = stored[L::kSubType];
  Size = stored[L::kSize];
  Scale = stored[L::kScale];
  StoredSize = stored[L::kStoredSize];
  StoredScale = stored[L::kStoredScale];
  Offset = GetU16(stored + L::kOffset);
  Required = stored[L::kRequired];
  CharCase = stored[L::kCharCase];
  std::memcpy(MinValue, stored + L::kMinValue, sizeof MinValue);
  std::memcpy(MaxValue, stored + L::kMaxValue, sizeof MaxValue);
  std::memcpy(DefaultValue, stored + L::kDefaultValue, sizeof DefaultValue);
  Calculated = stored[L::kCalculated];
  Expression = 0;  // whatever a file holds there is meaningless
  Internal = stored[L::kInternal];
  Descending = stored[L::kDescending];
  std::memcpy(QualifiedName, stored + L::kQualifiedName, sizeof QualifiedName);
  // Kept rather than dropped, so that a descriptor read and written back returns these 413 bytes
  // unchanged.
  std::memcpy(Reserved, stored + L::kReserved, sizeof Reserved);
}

// Writes each of the 768 bytes, from the number at 0 to the end of the reserved area (355 + 413),
// so the caller's buffer needs no clearing first.
void TEngineFieldDesc::Encode(std::uint8_t* stored) const {
  PutU16(stored + L::kNumber, Number);
  std::memcpy(stored + L::kName, Name, sizeof Name);
  std::memcpy(stored + L::kDescription, Description, sizeof Description);
  stored[L::kDataType] = DataType;
  stored[L::kSubType] = SubType;
  stored[L::kSize] = Size;
  stored[L::kScale] = Scale;
  stored[L::kStoredSize] = StoredSize;
  stored[L::kStoredScale] = StoredScale;
  PutU16(stored + L::kOffset, Offset);
  stored[L::kRequired] = Required;
  stored[L::kCharCase] = CharCase;
  std::memcpy(stored + L::kMinValue, MinValue, sizeof MinValue);
  std::memcpy(stored + L::kMaxValue, MaxValue, sizeof MaxValue);
  std::memcpy(stored + L::kDefaultValue, DefaultValue, sizeof DefaultValue);
  stored[L::kCalculated] = Calculated;
  PutU32(stored + L::kExpression, 0);  // an in-memory handle never reaches the file
  stored[L::kInternal] = Internal;
  stored[L::kDescending] = Descending;
  std::memcpy(stored + L::kQualifiedName, QualifiedName, sizeof QualifiedName);
  std::memcpy(stored + L::kReserved, Reserved, sizeof Reserved);
}

std::string TEngineFieldDesc::GetName() const { return GetShortString(Name, kNameCapacity); }
// The capacity counts characters only: 30 here for a 31-byte array, whose extra byte holds the
// length.
void TEngineFieldDesc::SetName(std::string_view name) { PutShortString(Name, kNameCapacity, name); }
std::string TEngineFieldDesc::GetDescription() const { return GetShortString(Description, kTextCapacity); }
void TEngineFieldDesc::SetDescription(std::string_view text) { PutShortString(Description, kTextCapacity, text); }
std::string TEngineFieldDesc::GetMinValue() const { return GetShortString(MinValue, kTextCapacity); }
void TEngineFieldDesc::SetMinValue(std::string_view text) { PutShortString(MinValue, kTextCapacity, text); }
std::string TEngineFieldDesc::GetMaxValue() const { return GetShortString(MaxValue, kTextCapacity); }
void TEngineFieldDesc::SetMaxValue(std::string_view text) { PutShortString(MaxValue, kTextCapacity, text); }
std::string TEngineFieldDesc::GetDefaultValue() const { return GetShortString(DefaultValue, kTextCapacity); }
void TEngineFieldDesc::SetDefaultValue(std::string_view text) { PutShortString(DefaultValue, kTextCapacity, text); }
std::string TEngineFieldDesc::GetQualifiedName() const {
  return GetShortString(QualifiedName, kQualifiedNameCapacity);
}
void TEngineFieldDesc::SetQualifiedName(std::string_view text) {
  PutShortString(QualifiedName, kQualifiedNameCapacity, text);
}

std::uint8_t StoredFieldSize(std::uint8_t dataType, std::uint8_t size) {
  switch (dataType) {
    case kFieldTypeString:
      // One byte more than declared: size 20 gives 21. The sum fits the byte while the size keeps
      // to kMaxFieldSize, where 250 gives 251.
      return static_cast<std::uint8_t>(size + 1);
    case kFieldTypeDate:
    case kFieldTypeInteger:
    case kFieldTypeTime:
    case kFieldType13:
      // From here to the 10-byte case the type alone decides and the declared size is ignored.
      return 4;
    case kFieldTypeBlob:
    case kFieldTypeFloat:
    case kFieldTypeBCD:
    case kFieldTypeTimeStamp:
      return 8;
    case kFieldTypeBoolean:
    case kFieldTypeSmallInt:
    case kFieldTypeWord:
      return 2;
    case kFieldType14:
      return 10;
    default:  // bytes, varbytes and every other number: the declared size
      // Varbytes gets no extra byte, unlike a string: size 20 stays 20.
      return size;
  }
}

// Reads DataType and Size, so both must be set before the call.
void SetStoredFieldSize(TEngineFieldDesc& desc) { desc.StoredSize = StoredFieldSize(desc.DataType, desc.Size); }

void SetStoredFieldScale(TEngineFieldDesc& desc) { desc.StoredScale = desc.Scale; }

}  // namespace vellum
