#pragma once
// The class library's field types, with their ordinals as stored in form files and
// parameter streams.
#include <cstdint>
#include <string>

#include "classlib/core/property_info.h"

namespace classlib {

enum TFieldType : std::uint8_t {
  ftUnknown = 0,
  ftString = 1,
  ftSmallint = 2,
  ftInteger = 3,
  ftWord = 4,
  ftBoolean = 5,
  ftFloat = 6,
  ftCurrency = 7,
  ftBCD = 8,
  ftDate = 9,
  ftTime = 10,
  ftDateTime = 11,
  ftBytes = 12,
  ftVarBytes = 13,
  ftAutoInc = 14,
  ftBlob = 15,
  ftMemo = 16,
  ftGraphic = 17,
  ftFmtMemo = 18,
  ftParadoxOle = 19,
  ftDBaseOle = 20,
  ftTypedBinary = 21,
  ftCursor = 22,
  ftFixedChar = 23,
  ftWideString = 24,
  ftLargeint = 25,
  ftADT = 26,
  ftArray = 27,
  ftReference = 28,
  ftDataSet = 29,
  ftOraBlob = 30,
  ftOraClob = 31,
  ftVariant = 32,
  ftInterface = 33,
  ftIDispatch = 34,
  ftGuid = 35,
};
inline constexpr int kFieldTypeCount = 36;

const TEnumInfo& EnumInfo(TFieldType);
// The type's description as type-mismatch messages give it ("String", "Integer").
std::string FieldTypeName(TFieldType type);
// BLOB types: their values live outside the record and are read through BLOB streams.
constexpr bool IsBlobType(TFieldType type) {
  return type == ftBlob || type == ftMemo || (type >= ftGraphic && type <= ftTypedBinary) || type == ftOraBlob ||
         type == ftOraClob;
}

}  // namespace classlib
