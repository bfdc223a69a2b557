/*
 * Defines one-byte numbers for a field's base type and for the subtype that refines it, as
 * compile-time constants without any code.
 */
#pragma once
// The engine's data type and subtype numbers, shared by tables, expressions, SQL and
// the components.
#include <cstdint>

namespace vellum {

using TEngineFieldType = std::uint8_t;
using TEngineFieldSubType = std::uint8_t;

inline constexpr TEngineFieldType fldUnknown = 0;  // in expressions: an untyped NULL
inline constexpr TEngineFieldType fldString = 1;
inline constexpr TEngineFieldType fldDate = 2;
inline constexpr TEngineFieldType fldBlob = 3;
inline constexpr TEngineFieldType fldBoolean = 4;
inline constexpr TEngineFieldType fldSmallInt = 5;
inline constexpr TEngineFieldType fldInteger = 6;
inline constexpr TEngineFieldType fldFloat = 7;
inline constexpr TEngineFieldType fldBCD = 8;
inline constexpr TEngineFieldType fldBytes = 9;
inline constexpr TEngineFieldType fldTime = 10;
inline constexpr TEngineFieldType fldTimeStamp = 11;
inline constexpr TEngineFieldType fldWord = 12;
// Types 13 and 14 are not defined here, so a table indexed by type needs entries for the gap.
inline constexpr TEngineFieldType fldVarBytes = 15;

// Apart from this 0, subtypes start at 21, above the highest type number of 15, so a nonzero
// subtype never equals a type. Number 30 is left out between fldstAutoInc and fldstFixed.
inline constexpr TEngineFieldSubType fldstNone = 0;
inline constexpr TEngineFieldSubType fldstMoney = 21;
inline constexpr TEngineFieldSubType fldstMemo = 22;
inline constexpr TEngineFieldSubType fldstBinary = 23;
inline constexpr TEngineFieldSubType fldstFmtMemo = 24;
inline constexpr TEngineFieldSubType fldstOle = 25;
inline constexpr TEngineFieldSubType fldstGraphic = 26;
inline constexpr TEngineFieldSubType fldstDbSoleOle = 27;
inline constexpr TEngineFieldSubType fldstTypedBinary = 28;
inline constexpr TEngineFieldSubType fldstAutoInc = 29;
inline constexpr TEngineFieldSubType fldstFixed = 31;

}  // namespace vellum
