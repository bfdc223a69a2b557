#pragma once
// An in-memory stand-in for a table: typed columns and rows of stored values, with the
// column-resolution and column-value callbacks that filters and calculated fields use,
// so that expressions can be parsed, checked, prepared and evaluated before tables
// exist. Header-only, so that the benchmarks can use it too.
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/core/date_time.h"
#include "expressions/exp_token.h"
#include "support/field_types.h"

namespace vellum {

struct TFakeColumn {
  std::string Name;
  TEngineFieldType Type = fldString;
  TEngineFieldSubType SubType = fldstNone;
  std::int32_t Size = 0;  // as a resolved node carries it: strings count their terminator
  std::uint8_t Scale = 0;
};

// One stored value: its bytes in the stored form and its null flag. A NULL value keeps
// stored bytes too (zeros unless a test says otherwise), as records do.
struct TFakeValue {
  bool IsNull = true;
  std::string Bytes;
};

namespace fake {

template <class T>
TFakeValue Raw(T v) {
  TFakeValue value{false, std::string(sizeof(T), '\0')};
  std::memcpy(value.Bytes.data(), &v, sizeof(T));
  return value;
}

inline TFakeValue Null() { return {}; }
inline TFakeValue Text(std::string_view s) { return {false, std::string(s)}; }
inline TFakeValue Int(std::int32_t v) { return Raw(v); }
inline TFakeValue Small(std::int16_t v) { return Raw(v); }
inline TFakeValue Word(std::uint16_t v) { return Raw(v); }
inline TFakeValue Float(double v) { return Raw(v); }
inline TFakeValue Bool(bool v) { return Raw<std::uint16_t>(v ? 1 : 0); }
inline TFakeValue Stored(std::int64_t bcd) { return Raw(bcd); }

inline std::int32_t DayNumber(int year, int month, int day) {
  std::int32_t n = 0;
  if (!classlib::TryEncodeDayNumber(year, month, day, n)) throw std::invalid_argument("no such date");
  return n;
}
inline std::int32_t Milliseconds(int hour, int minute, int second = 0, int msec = 0) {
  return ((hour * 60 + minute) * 60 + second) * 1000 + msec;
}
inline TFakeValue Date(int year, int month, int day) { return Raw(DayNumber(year, month, day)); }
inline TFakeValue Time(int hour, int minute, int second = 0) { return Raw(Milliseconds(hour, minute, second)); }
inline TFakeValue Stamp(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  return Raw(static_cast<double>(DayNumber(year, month, day)) * 86400000.0 + Milliseconds(hour, minute, second));
}
// A value whose null flag is set but whose stored bytes are those of v.
inline TFakeValue NullOver(TFakeValue v) {
  v.IsNull = true;
  return v;
}

}  // namespace fake

using TFakeRow = std::vector<TFakeValue>;

class TFakeTable {
 public:
  explicit TFakeTable(std::vector<TFakeColumn> columns, std::string name = "fake")
      : Columns(std::move(columns)), Name(std::move(name)), ValueCalls(Columns.size() + 1, 0) {}

  void Add(TFakeRow row) {
    if (row.size() != Columns.size()) throw std::invalid_argument("row does not fit the columns");
    Rows.push_back(std::move(row));
  }

  // The column of that name (ASCII case ignored), 1-based; 0 when there is none.
  int FindColumn(std::string_view name) const {
    for (std::size_t i = 0; i < Columns.size(); ++i)
      if (SameAscii(Columns[i].Name, name)) return static_cast<int>(i) + 1;
    return 0;
  }

  // TResolveColumnCallback with the table as owner.
  static bool Resolve(void* owner, TExpToken* node) {
    auto* table = static_cast<TFakeTable*>(owner);
    ++table->ResolveCalls;
    if (!node->TableName.Empty() && !SameAscii(node->TableName, table->Name)) return false;
    int field = table->FindColumn(node->ColumnName);
    if (field == 0) return false;
    const TFakeColumn& column = table->Columns[static_cast<std::size_t>(field) - 1];
    node->FieldNo = static_cast<std::int16_t>(field);
    node->DataType = column.Type;
    node->SubType = column.SubType;
    node->SetSize(column.Size);
    node->Scale = column.Scale;
    return true;
  }

  // TColumnValueCallback with the table as owner and a TFakeRow as the record. Strings
  // fill the column's size with zeros after the text; BLOBs come whole with one zero
  // byte after them, as the SQL engine's callbacks read them (see BlobTerminator).
  static void ColumnValue(void* owner, void* record, TExpToken* result) {
    auto* table = static_cast<TFakeTable*>(owner);
    const auto& row = *static_cast<const TFakeRow*>(record);
    std::size_t field = static_cast<std::size_t>(result->FieldNo);
    ++table->ValueCalls.at(field);
    const TFakeColumn& column = table->Columns.at(field - 1);
    const TFakeValue& value = row.at(field - 1);
    std::int32_t size = column.Size;
    if (column.Type == fldBlob) size = static_cast<std::int32_t>(value.Bytes.size()) + (table->BlobTerminator ? 1 : 0);
    std::int32_t bytes = static_cast<std::int32_t>(value.Bytes.size());
    if (column.Type == fldString && bytes > size - 1) bytes = size - 1;
    result->SetSize(size);
    if (size > 0) std::memset(result->Value, 0, static_cast<std::size_t>(size));
    if (bytes > 0) std::memcpy(result->Value, value.Bytes.data(), static_cast<std::size_t>(bytes));
    result->IsNull = value.IsNull;
  }

  std::vector<TFakeColumn> Columns;
  std::string Name;
  std::vector<TFakeRow> Rows;
  int ResolveCalls = 0;
  std::vector<int> ValueCalls;  // by field number
  // Off: BLOB values come as their bytes alone, with no zero after them.
  bool BlobTerminator = true;

 private:
  static bool SameAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      char x = a[i], y = b[i];
      if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
      if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
      if (x != y) return false;
    }
    return true;
  }
};

}  // namespace vellum
