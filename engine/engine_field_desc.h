#pragma once
// TEngineFieldDesc: the definition of one field, 768 bytes in the data file and passed
// between the components, the SQL engine and the table engine.
#include <cstdint>
#include <string>
#include <string_view>

#include "support/engine_heap.h"

namespace vellum {

// TEngineFieldType: the engine's data types.
inline constexpr std::uint8_t kFieldTypeString = 1;
inline constexpr std::uint8_t kFieldTypeDate = 2;
inline constexpr std::uint8_t kFieldTypeBlob = 3;
inline constexpr std::uint8_t kFieldTypeBoolean = 4;
inline constexpr std::uint8_t kFieldTypeSmallInt = 5;
inline constexpr std::uint8_t kFieldTypeInteger = 6;
inline constexpr std::uint8_t kFieldTypeFloat = 7;
inline constexpr std::uint8_t kFieldTypeBCD = 8;
inline constexpr std::uint8_t kFieldTypeBytes = 9;
inline constexpr std::uint8_t kFieldTypeTime = 10;
inline constexpr std::uint8_t kFieldTypeTimeStamp = 11;
inline constexpr std::uint8_t kFieldTypeWord = 12;
inline constexpr std::uint8_t kFieldType13 = 13;
inline constexpr std::uint8_t kFieldType14 = 14;
inline constexpr std::uint8_t kFieldTypeVarBytes = 15;

// TEngineFieldSubType values the table files look at.
inline constexpr std::uint8_t kFieldSubTypeMoney = 21;
inline constexpr std::uint8_t kFieldSubTypeMemo = 22;
inline constexpr std::uint8_t kFieldSubTypeAutoInc = 29;

// The longest declared size of a string, bytes or varbytes field.
inline constexpr std::uint8_t kMaxFieldSize = 250;

// Character case applied when a string is stored.
inline constexpr std::uint8_t kCaseUnchanged = 0;
inline constexpr std::uint8_t kCaseLower = 1;
inline constexpr std::uint8_t kCaseUpper = 2;

// Offsets of the stored descriptor.
namespace field_desc_layout {
inline constexpr std::int32_t kNumber = 0;
inline constexpr std::int32_t kName = 2;
inline constexpr std::int32_t kDescription = 33;
inline constexpr std::int32_t kDataType = 84;
inline constexpr std::int32_t kSubType = 85;
inline constexpr std::int32_t kSize = 86;
inline constexpr std::int32_t kScale = 87;
inline constexpr std::int32_t kStoredSize = 88;
inline constexpr std::int32_t kStoredScale = 89;
inline constexpr std::int32_t kOffset = 90;
inline constexpr std::int32_t kRequired = 92;
inline constexpr std::int32_t kCharCase = 93;
inline constexpr std::int32_t kMinValue = 94;
inline constexpr std::int32_t kMaxValue = 145;
inline constexpr std::int32_t kDefaultValue = 196;
inline constexpr std::int32_t kCalculated = 247;
inline constexpr std::int32_t kExpression = 248;
inline constexpr std::int32_t kInternal = 252;
inline constexpr std::int32_t kDescending = 253;
inline constexpr std::int32_t kQualifiedName = 254;
inline constexpr std::int32_t kReserved = 355;
inline constexpr std::int32_t kReservedSize = 413;
inline constexpr std::int32_t kSize768 = kReserved + kReservedSize;
}  // namespace field_desc_layout

struct TEngineFieldDesc : TEngineHeapObject {
  static constexpr std::int32_t kStoredSize = 768;
  static constexpr std::int32_t kNameCapacity = 30;
  static constexpr std::int32_t kTextCapacity = 50;
  static constexpr std::int32_t kQualifiedNameCapacity = 100;

  std::uint16_t Number = 0;
  std::uint8_t Name[31] = {};         // String[30]
  std::uint8_t Description[51] = {};  // String[50]
  std::uint8_t DataType = 0;
  std::uint8_t SubType = 0;
  std::uint8_t Size = 0;
  std::uint8_t Scale = 0;
  std::uint8_t StoredSize = 0;
  std::uint8_t StoredScale = 0;
  std::uint16_t Offset = 0;  // of the field's null byte in the record image
  std::uint8_t Required = 0;
  std::uint8_t CharCase = 0;
  std::uint8_t MinValue[51] = {};
  std::uint8_t MaxValue[51] = {};
  std::uint8_t DefaultValue[51] = {};
  std::uint8_t Calculated = 0;
  // In memory only: the handle of a calculated column's expression tree. It is never
  // stored (zeros are written) and is 0 after a read.
  std::uint32_t Expression = 0;
  std::uint8_t Internal = 0;
  std::uint8_t Descending = 0;
  std::uint8_t QualifiedName[101] = {};  // String[100]
  std::uint8_t Reserved[field_desc_layout::kReservedSize] = {};

  // From and to the 768 stored bytes.
  void Decode(const std::uint8_t* stored);
  void Encode(std::uint8_t* stored) const;

  std::string GetName() const;
  void SetName(std::string_view name);
  std::string GetDescription() const;
  void SetDescription(std::string_view text);
  std::string GetMinValue() const;
  void SetMinValue(std::string_view text);
  std::string GetMaxValue() const;
  void SetMaxValue(std::string_view text);
  std::string GetDefaultValue() const;
  void SetDefaultValue(std::string_view text);
  std::string GetQualifiedName() const;
  void SetQualifiedName(std::string_view text);

  // An auto-increment field: its value is the record's row id, it has no slot of its own.
  bool IsAutoIncrement() const { return DataType == kFieldTypeInteger && SubType == kFieldSubTypeAutoInc; }
  // Takes room in the record image: neither auto-increment nor calculated.
  bool HasRecordSlot() const { return !IsAutoIncrement() && Calculated == 0; }
};

static_assert(field_desc_layout::kSize768 == TEngineFieldDesc::kStoredSize);
static_assert(field_desc_layout::kQualifiedName + 101 == field_desc_layout::kReserved);
static_assert(field_desc_layout::kDefaultValue + 51 == field_desc_layout::kCalculated);

// Bytes of the value in the record image for a data type and declared size.
std::uint8_t StoredFieldSize(std::uint8_t dataType, std::uint8_t size);
// SetStoredFieldSize and SetStoredFieldScale: recompute the stored size and scale.
void SetStoredFieldSize(TEngineFieldDesc& desc);
void SetStoredFieldScale(TEngineFieldDesc& desc);

}  // namespace vellum
