#include "components/field_type_map.h"

#include <array>

namespace vellum {
namespace {

using namespace classlib;

constexpr std::array<TFieldType, 24> kEngineToField = {
    ftUnknown, ftString,   ftDate,    ftBlob,     ftBoolean, ftSmallint, ftInteger, ftFloat,
    ftBCD,     ftBytes,    ftTime,    ftDateTime, ftWord,    ftInteger,  ftUnknown, ftVarBytes,
    ftUnknown, ftUnknown,  ftLargeint, ftLargeint, ftADT,    ftArray,    ftReference, ftDataSet};

constexpr std::array<TEngineTypePair, kFieldTypeCount> kFieldToEngine = {{
    {0, 0},   // ftUnknown
    {1, 0},   // ftString
    {5, 0},   // ftSmallint
    {6, 0},   // ftInteger
    {12, 0},  // ftWord
    {4, 0},   // ftBoolean
    {7, 0},   // ftFloat
    {7, 21},  // ftCurrency
    {8, 0},   // ftBCD
    {2, 0},   // ftDate
    {10, 0},  // ftTime
    {11, 0},  // ftDateTime
    {9, 0},   // ftBytes
    {15, 0},  // ftVarBytes
    {6, 29},  // ftAutoInc
    {3, 0},   // ftBlob
    {3, 22},  // ftMemo
    {3, 26},  // ftGraphic
    {3, 24},  // ftFmtMemo
    {3, 0},   // ftParadoxOle
    {3, 0},   // ftDBaseOle
    {3, 28},  // ftTypedBinary
    {17, 0},  // ftCursor
    {1, 31},  // ftFixedChar
    {1, 32},  // ftWideString
    {18, 0},  // ftLargeint
    {20, 0},  // ftADT
    {21, 0},  // ftArray
    {22, 0},  // ftReference
    {23, 0},  // ftDataSet
    {3, 0},   // ftOraBlob
    {3, 0},   // ftOraClob
    {0, 0},   // ftVariant
    {0, 0},   // ftInterface
    {0, 0},   // ftIDispatch
    {1, 0},   // ftGuid
}};

}  // namespace

TEngineTypePair FieldTypeToEngineType(TFieldType type) {
  if (static_cast<int>(type) >= kFieldTypeCount) return {};
  return kFieldToEngine[type];
}

TFieldType EngineTypeToFieldType(TEngineFieldType type, TEngineFieldSubType subType) {
  if (type >= kEngineToField.size()) return ftUnknown;
  if (type == fldInteger && subType == 29) return ftAutoInc;
  if (type == fldFloat && subType == 21) return ftCurrency;
  if (type == fldBlob) {
    switch (subType) {
      case 22: return ftMemo;
      case 24: return ftFmtMemo;
      case 26: return ftGraphic;
      case 28: return ftTypedBinary;
      default: return ftBlob;
    }
  }
  return kEngineToField[type];
}

}  // namespace vellum
