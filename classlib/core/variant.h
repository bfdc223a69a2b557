#pragma once
// The runtime's variant: one value whose type is decided at run time (empty, null,
// integers, floats, currency, dates, booleans, texts in the code page, and arrays of
// variants). Data sets pass field values, key values and lookup results as variants.
// Conversions between the types follow the runtime's text conversions; a conversion
// that cannot be made raises EVariantError.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/core/date_time.h"
#include "classlib/core/exception.h"
#include "classlib/core/number_text.h"

namespace classlib {

// The runtime's variant type codes.
enum TVarType : std::uint16_t {
  varEmpty = 0x0000,
  varNull = 0x0001,
  varSmallint = 0x0002,
  varInteger = 0x0003,
  varDouble = 0x0005,
  varCurrency = 0x0006,
  varDate = 0x0007,
  varBoolean = 0x000B,
  varByte = 0x0011,
  varWord = 0x0012,
  varLongWord = 0x0013,
  varInt64 = 0x0014,
  varString = 0x0100,
  varArray = 0x2000,  // here always an array of variants
};

// "Could not convert variant of type (<from>) into type (<to>)", an index outside an
// array, or an operation on a variant that is not an array.
class EVariantError : public Exception {
 public:
  using Exception::Exception;
};

class TVariant {
 public:
  TVariant() = default;
  TVariant(std::int16_t value) : type_(varSmallint), int_(value) {}
  TVariant(std::int32_t value) : type_(varInteger), int_(value) {}
  TVariant(std::uint8_t value) : type_(varByte), int_(value) {}
  TVariant(std::uint16_t value) : type_(varWord), int_(value) {}
  TVariant(std::uint32_t value) : type_(varLongWord), int_(value) {}
  TVariant(std::int64_t value) : type_(varInt64), int_(value) {}
  TVariant(double value) : type_(varDouble), float_(value) {}
  TVariant(bool value) : type_(varBoolean), int_(value ? 1 : 0) {}
  TVariant(std::string value) : type_(varString), text_(std::move(value)) {}
  TVariant(std::string_view value) : type_(varString), text_(value) {}
  TVariant(const char* value) : type_(varString), text_(value) {}

  static TVariant Null();
  static TVariant FromCurrency(Currency value);
  static TVariant FromDateTime(TDateTime value);
  // An array of the given elements (the runtime's VarArrayOf).
  static TVariant ArrayOf(std::vector<TVariant> elements);

  TVarType VarType() const { return type_; }
  bool IsEmpty() const { return type_ == varEmpty; }
  bool IsNull() const { return type_ == varNull; }
  // Empty or null.
  bool IsClear() const { return type_ == varEmpty || type_ == varNull; }
  bool IsArray() const { return type_ == varArray; }

  // Array access; EVariantError for a variant that is no array or an index outside it.
  int ArrayCount() const;
  const TVariant& operator[](int index) const;
  TVariant& operator[](int index);

  // Conversions. Empty converts to 0, False or an empty text; null to nothing but
  // itself (EVariantError). Booleans convert to numbers as -1 and 0, numbers to
  // booleans as non-zero; texts are read with the runtime's conversions under the
  // format settings.
  std::int32_t AsInteger() const;
  std::int64_t AsInt64() const;
  double AsFloat() const;
  Currency AsCurrency() const;
  TDateTime AsDateTime() const;
  bool AsBoolean() const;
  std::string AsString() const;

  // Same type and value (arrays element by element, texts with regard to case).
  bool operator==(const TVariant& other) const;

 private:
  explicit TVariant(TVarType type) : type_(type) {}
  [[noreturn]] void CastError(TVarType to) const;

  TVarType type_ = varEmpty;
  std::int64_t int_ = 0;  // integers, booleans and currency
  double float_ = 0;      // doubles and dates
  std::string text_;
  std::vector<TVariant> elements_;
};

// The name of a variant type as the conversion messages give it ("Integer", "String").
std::string VarTypeName(TVarType type);
// The text of a variant, with null and empty giving an empty text.
std::string VarToStr(const TVariant& value);
// The runtime's VarArrayOf.
inline TVariant VarArrayOf(std::vector<TVariant> elements) { return TVariant::ArrayOf(std::move(elements)); }

}  // namespace classlib
