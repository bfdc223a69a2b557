#pragma once
// Conversions and checks of values in their stored forms: CAST, the SQL engine's INSERT
// and UPDATE values and the restructuring of tables convert with ConvertFieldValue;
// string constants compared with dates and times go through TextToDateTimeValue; the
// default, minimum and maximum texts of field definitions are checked with
// IsValidValueText. All text handling reads the process-wide format settings, which
// callers hold locked with the settings of the language in force installed.
#include <cstdint>
#include <string_view>

#include "support/field_types.h"

namespace vellum {

// The conversion buffer holds at least this many bytes: the source value on entry, the
// target value on return. Values are zeroed over its first 251 bytes around a
// conversion.
inline constexpr int kConversionBufferSize = 256;

// Converts the value in buffer from the source type to the target type in place. True
// when converted (or nothing was to be done); false for a pair that is not converted
// (the buffer then holds zeros, except for bytes to BLOB, which leaves it alone). A
// NULL (type 0) or BLOB source is left as it is. Text that is no valid number, date,
// time or boolean raises the runtime's conversion error. The source scale is not used:
// a BCD value carries its own.
bool ConvertFieldValue(TEngineFieldType sourceType, std::uint8_t sourceSize, std::uint8_t sourceScale,
                       std::uint8_t* buffer, TEngineFieldType targetType, std::uint8_t targetSize,
                       std::uint8_t targetScale);

// For date (2), time (10) and timestamp (11): replaces the zero-terminated text in
// buffer (its first 255 characters count) by the stored value; an invalid text gives
// false and the zero date and time (30 December 1899, midnight). Other types: true,
// nothing changed.
bool TextToDateTimeValue(std::uint8_t* buffer, TEngineFieldType type);

// Whether text is a valid default, minimum or maximum text for a field of the type; the
// empty text always is.
bool IsValidValueText(std::string_view text, TEngineFieldType type);

// 0 and 1 stay; every other value becomes 1.
inline std::uint16_t NormalizeBoolean(std::uint16_t value) { return value == 0 ? 0 : 1; }

}  // namespace vellum
