/*
 * Holds the value in one of four members chosen by the type code: int_ for integers, booleans and
 * currency, float_ for doubles and dates, text_ for strings and elements_ for arrays. Each
 * conversion switches on that code and either returns or falls out to CastError, which throws.
 * Some conversions build on others: AsInteger narrows AsInt64, AsCurrency uses AsInt64 for whole
 * numbers, and AsDateTime uses AsFloat. A new type code has to be added to each switch, because
 * several default branches read int_.
 */
#include "classlib/core/variant.h"

#include <cmath>
#include <limits>

#include "classlib/core/date_time_text.h"
#include "classlib/core/string_utils.h"

namespace classlib {

TVariant TVariant::Null() { return TVariant(varNull); }

TVariant TVariant::FromCurrency(Currency value) {
  TVariant v(varCurrency);
  // Stored as it comes, already scaled by kCurrencyUnit; conversions to other numbers have to
  // divide it out.
  v.int_ = value;
  return v;
}

TVariant TVariant::FromDateTime(TDateTime value) {
  TVariant v(varDate);
  v.float_ = value;
  return v;
}

TVariant TVariant::ArrayOf(std::vector<TVariant> elements) {
  TVariant v(varArray);
  v.elements_ = std::move(elements);
  return v;
}

std::string VarTypeName(TVarType type) {
  switch (type) {
    case varEmpty: return "Empty";
    case varNull: return "Null";
    case varSmallint: return "Smallint";
    case varInteger: return "Integer";
    case varDouble: return "Double";
    case varCurrency: return "Currency";
    case varDate: return "Date";
    case varBoolean: return "Boolean";
    case varByte: return "Byte";
    case varWord: return "Word";
    case varLongWord: return "LongWord";
    case varInt64: return "Int64";
    case varString: return "String";
    case varArray: return "Array Variant";
  }
  return "Unknown";
}

void TVariant::CastError(TVarType to) const {
  throw EVariantError("Could not convert variant of type (" + VarTypeName(type_) + ") into type (" +
                      VarTypeName(to) + ")");
}

int TVariant::ArrayCount() const {
  if (type_ != varArray) throw EVariantError("Variant is not an array");
  return static_cast<int>(elements_.size());
}

const TVariant& TVariant::operator[](int index) const {
  // A negative index is refused before ArrayCount runs, so on a variant that is no array it gives
  // the bounds message, and other indexes give the "not an array" one.
  if (index < 0 || index >= ArrayCount()) throw EVariantError("Variant or safe array index out of bounds");
  return elements_[static_cast<std::size_t>(index)];
}

TVariant& TVariant::operator[](int index) {
  if (index < 0 || index >= ArrayCount()) throw EVariantError("Variant or safe array index out of bounds");
  return elements_[static_cast<std::size_t>(index)];
}

namespace {

// Rounds half to even, as the runtime's Round; false outside the 64-bit range.
bool RoundToInt64(double value, std::int64_t& result) {
  if (!std::isfinite(value)) return false;
  // In the default rounding mode a tie goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
  double rounded = std::nearbyint(value);
  // The upper test is >= because the largest 64-bit integer has no exact double; the nearest one
  // is 2 to the 63rd, already out of range. Casting a value outside the range would be undefined
  // behaviour.
  if (rounded < -9223372036854775808.0 || rounded >= 9223372036854775808.0) return false;
  result = static_cast<std::int64_t>(rounded);
  return true;
}

}  // namespace

std::int64_t TVariant::AsInt64() const {
  std::int64_t result = 0;
  switch (type_) {
    case varEmpty: return 0;
    case varSmallint: case varInteger: case varByte: case varWord: case varLongWord: case varInt64:
      return int_;
    case varBoolean: return int_ ? -1 : 0;
    case varCurrency:
      if (RoundToInt64(static_cast<double>(int_) / kCurrencyUnit, result)) return result;
      break;
    case varDouble: case varDate:
      if (RoundToInt64(float_, result)) return result;
      break;
    case varString: {
      // Tried as an integer first to keep every digit: by way of a double, "9007199254740993"
      // would come back as 9007199254740992. Text such as "2.5" fails here and is rounded below,
      // to 2.
      if (TryStrToInt64(text_, result)) return result;
      double value = 0;
      if (TryStrToFloat(text_, value) && RoundToInt64(value, result)) return result;
      break;
    }
    default: break;
  }
  CastError(varInt64);
}

std::int32_t TVariant::AsInteger() const {
  std::int64_t value = 0;
  try {
    value = AsInt64();
  } catch (const EVariantError&) {
    // Raised anew so that the message names Integer, the type asked for, and not Int64.
    CastError(varInteger);
  }
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
    CastError(varInteger);
  return static_cast<std::int32_t>(value);
}

double TVariant::AsFloat() const {
  switch (type_) {
    case varEmpty: return 0;
    case varSmallint: case varInteger: case varByte: case varWord: case varLongWord: case varInt64:
      return static_cast<double>(int_);
    case varBoolean: return int_ ? -1 : 0;
    case varCurrency: return CurrToFloat(int_);
    case varDouble: case varDate: return float_;
    case varString: {
      double value = 0;
      if (TryStrToFloat(text_, value)) return value;
      break;
    }
    default: break;
  }
  CastError(varDouble);
}

// Currency comes back unchanged and text is parsed straight to currency, so neither passes through
// a double. The default branch takes doubles and dates first; what remains is empty, integers and
// booleans, for which AsInt64 cannot fail.
Currency TVariant::AsCurrency() const {
  Currency value = 0;
  switch (type_) {
    case varCurrency: return int_;
    case varString:
      if (TryStrToCurr(text_, value)) return value;
      break;
    case varNull: case varArray: break;
    default:
      if (type_ == varDouble || type_ == varDate) {
        if (TryFloatToCurr(float_, value)) return value;
        break;
      }
      {
        std::int64_t whole = AsInt64();
        // The limits are divided, not the value multiplied, so the product is known to fit before
        // it is formed.
        if (whole <= kMaxCurrency / kCurrencyUnit && whole >= kMinCurrency / kCurrencyUnit) return whole * kCurrencyUnit;
      }
      break;
  }
  CastError(varCurrency);
}

TDateTime TVariant::AsDateTime() const {
  if (type_ == varString) {
    TDateTime value = 0;
    if (TryStrToDateTime(text_, value)) return value;
    CastError(varDate);
  }
  // Stopped here so that the error names Date; AsFloat would raise it with Double. Other types
  // pass on, and their number is taken as the date value.
  if (type_ == varNull || type_ == varArray) CastError(varDate);
  return AsFloat();
}

bool TVariant::AsBoolean() const {
  switch (type_) {
    case varEmpty: return false;
    case varDouble: case varDate: return float_ != 0;
    case varString: {
      // The words are matched in any ASCII case before the text is tried as a number, so "TRUE"
      // and "2" are both true and "0" is false.
      if (SameText(text_, "True")) return true;
      if (SameText(text_, "False")) return false;
      double value = 0;
      if (TryStrToFloat(text_, value)) return value != 0;
      break;
    }
    case varNull: case varArray: break;
    // Integers, booleans and currency share int_, and a scaled amount is zero exactly when the
    // amount is.
    default: return int_ != 0;
  }
  CastError(varBoolean);
}

std::string TVariant::AsString() const {
  switch (type_) {
    case varEmpty: return "";
    case varSmallint: case varInteger: case varByte: case varWord: case varLongWord: case varInt64:
      return IntToStr(int_);
    case varBoolean: return int_ ? "True" : "False";
    case varCurrency: return CurrToStr(int_);
    case varDouble: return FloatToStr(float_);
    case varDate: return DateTimeToStr(float_);
    case varString: return text_;
    default: break;
  }
  CastError(varString);
}

bool TVariant::operator==(const TVariant& other) const {
  // No conversion takes place: an Integer 1 and an Int64 1 are unequal.
  if (type_ != other.type_) return false;
  switch (type_) {
    case varDouble: case varDate: return float_ == other.float_;
    case varString: return text_ == other.text_;
    case varArray: return elements_ == other.elements_;
    // Empty and null leave int_ at 0, so two empties are equal, as are two nulls.
    default: return int_ == other.int_;
  }
}

// Only empty and null are softened to an empty text; an array still raises EVariantError from
// AsString.
std::string VarToStr(const TVariant& value) { return value.IsClear() ? std::string() : value.AsString(); }

}  // namespace classlib
