#pragma once
// Shared by the SQL execution tests: a statement's result read to its end through the
// cursor the statement hands back, as a compact print of its visible columns (name and
// type) and of its rows.
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/data_cursor.h"
#include "engine/engine_field_desc.h"
#include "support/field_types.h"

namespace vellum::testing {

// "name:type" per visible column, e.g. "g:int n:int a:float s:str".
inline std::string ResultColumns(TDataCursor& cursor) {
  std::string text;
  for (std::uint16_t f = 1; f <= cursor.GetFieldCount(); ++f) {
    TEngineFieldDesc desc;
    cursor.GetFieldDesc(f, desc);
    if (desc.Internal) continue;
    const char* type = "?";
    switch (desc.DataType) {
      case fldString: type = "str"; break;
      case fldSmallInt: type = "small"; break;
      case fldInteger: type = "int"; break;
      case fldFloat: type = "float"; break;
      case fldBlob: type = "blob"; break;
      case fldBoolean: type = "bool"; break;
      case fldBCD: type = "bcd"; break;
      default: break;
    }
    if (!text.empty()) text += ' ';
    text += desc.GetName() + ":" + type;
  }
  return text;
}

// One value of the record in its stored form, as text; floats in their shortest form,
// or with that many decimals.
inline std::string FieldText(TDataCursor& cursor, std::uint16_t f, const std::uint8_t* image,
                             int floatDecimals = -1) {
  TEngineFieldDesc desc;
  cursor.GetFieldDesc(f, desc);
  std::uint8_t value[kFieldValueSize + 1] = {};
  bool isNull = false;
  cursor.GetField(f, image, isNull, value);
  if (isNull) return "NULL";
  switch (desc.DataType) {
    case fldSmallInt: {
      std::int16_t n;
      std::memcpy(&n, value, sizeof n);
      return std::to_string(n);
    }
    case fldInteger: {
      std::int32_t n;
      std::memcpy(&n, value, sizeof n);
      return std::to_string(n);
    }
    case fldBoolean: return value[0] ? "true" : "false";
    case fldFloat: {
      double d;
      std::memcpy(&d, value, sizeof d);
      char buffer[32];
      auto end = floatDecimals < 0
                     ? std::to_chars(buffer, buffer + sizeof buffer, d).ptr
                     : std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::fixed, floatDecimals).ptr;
      return std::string(buffer, end);
    }
    case fldBlob: return "<blob>";
    default: return reinterpret_cast<const char*>(value);
  }
}

// Every record of the cursor from its first: "1,a|2,NULL".
inline std::vector<std::string> ResultRows(TDataCursor& cursor, int floatDecimals = -1) {
  std::vector<std::string> rows;
  std::vector<std::uint8_t> image(cursor.GetRecordSize());
  cursor.First();
  while (cursor.GetNextRecord(image.data()) == 0) {
    std::string row;
    for (std::uint16_t f = 1; f <= cursor.GetFieldCount(); ++f) {
      TEngineFieldDesc desc;
      cursor.GetFieldDesc(f, desc);
      if (desc.Internal) continue;
      if (!row.empty()) row += ',';
      row += FieldText(cursor, f, image.data(), floatDecimals);
    }
    rows.push_back(row);
  }
  return rows;
}

inline std::string Joined(const std::vector<std::string>& rows) {
  std::string text;
  for (const std::string& row : rows) text += (text.empty() ? "" : "|") + row;
  return text;
}

}  // namespace vellum::testing
