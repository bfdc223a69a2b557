/*
 * Converts numeric field values between their stored form and the types, texts and variants that
 * callers use. In each family the setters lead to one method that checks the limits and then calls
 * SetData: SetWideValue for integers, SetAsFloatValue for floats and SetAsCurrencyValue for BCD.
 * Getters read through GetData, whose result tells a null from a zero. For display and editing,
 * GetText uses the picture chosen by PictureFor, or the class's plain form when there is none.
 */
#include "classlib/data/numeric_fields.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "classlib/core/convert_error.h"
#include "classlib/core/currency_text.h"
#include "classlib/core/format_settings.h"
#include "classlib/core/property_table.h"

namespace classlib {
namespace {

// Half to even, as the runtime's Round; false when the value leaves the 64-bit range.
bool RoundFloat(double value, std::int64_t& result) {
  // The bounds lie just inside the 64-bit limits, because converting a double that does not fit is
  // undefined behaviour. NaN and the infinities are refused first.
  if (!std::isfinite(value) || value <= -9.2e18 || value >= 9.2e18) return false;
  // nearbyint follows the current rounding mode, by default half to even: 2.5 gives 2 and 3.5
  // gives 4.
  result = static_cast<std::int64_t>(std::nearbyint(value));
  return true;
}

}  // namespace

// TNumericField

const TClassInfo& TNumericField::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TNumericField, TField>(
      "TNumericField", {Property("DisplayFormat", &TNumericField::DisplayFormat).Default(""),
                        Property("EditFormat", &TNumericField::EditFormat).Default("")});
  return info;
}

TNumericField::TNumericField(TComponent* owner) : TField(owner) { SetAlignment(taRightJustify); }

const std::string& TNumericField::PictureFor(bool displayText) const {
  // The edit text falls back to DisplayFormat when EditFormat is empty; the result may still be
  // empty, which callers take as no picture.
  return displayText || EditFormat.empty() ? DisplayFormat : EditFormat;
}

// The range is tested after rounding: 2147483647.4 gives 2147483647, while 2147483647.5 rounds up
// to 2147483648 and raises. The message shows the value before rounding.
std::int32_t TNumericField::RoundToInteger(double value) const {
  std::int64_t whole = 0;
  if (!RoundFloat(value, whole) || whole < std::numeric_limits<std::int32_t>::min() ||
      whole > std::numeric_limits<std::int32_t>::max())
    RangeError(FloatToStr(value), IntToStr(std::numeric_limits<std::int32_t>::min()),
               IntToStr(std::numeric_limits<std::int32_t>::max()));
  return static_cast<std::int32_t>(whole);
}

// TIntegerField and its smaller kinds

const TClassInfo& TIntegerField::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TIntegerField, TNumericField>(
      "TIntegerField", {Property("MaxValue", &TIntegerField::MaxValue).Default(0),
                        Property("MinValue", &TIntegerField::MinValue).Default(0)});
  return info;
}

TIntegerField::TIntegerField(TComponent* owner)
    : TIntegerField(owner, ftInteger, std::numeric_limits<std::int32_t>::min(),
                    std::numeric_limits<std::int32_t>::max()) {}

TIntegerField::TIntegerField(TComponent* owner, TFieldType type, std::int32_t minRange, std::int32_t maxRange)
    : TNumericField(owner), minRange_(minRange), maxRange_(maxRange) {
  // The type set here also selects the stored width in DataSize, GetValue and SetWideValue.
  SetDataType(type);
}

int TIntegerField::DataSize() const { return DataType() == ftSmallint || DataType() == ftWord ? 2 : 4; }

// Reads into a variable of the stored width and then widens it, which keeps the sign right: the
// bits FFFF are -1 in an ftSmallint field and 65535 in an ftWord field. The result is false for
// null.
bool TIntegerField::GetValue(std::int32_t& value) const {
  switch (DataType()) {
    case ftSmallint: {
      std::int16_t small = 0;
      bool present = GetData(&small);
      value = small;
      return present;
    }
    case ftWord: {
      std::uint16_t word = 0;
      bool present = GetData(&word);
      value = word;
      return present;
    }
    default:
      value = 0;
      return GetData(&value);
  }
}

// Takes 64 bits so that a value too large for the field arrives whole and can be refused, not
// wrapped.
void TIntegerField::SetWideValue(std::int64_t value) {
  std::int64_t low = minRange_, high = maxRange_;
  // MinValue and MaxValue both at 0 mean that no limits were set, and the type's own range
  // applies. Otherwise the pair is taken together: 0 and 100 admit 0 to 100.
  if (MinValue != 0 || MaxValue != 0) {
    low = MinValue;
    high = MaxValue;
  }
  // This must come before the narrowing casts: under the default limits 70000 is refused for an
  // ftSmallint field, where the cast would turn it into 4464.
  if (value < low || value > high) RangeError(IntToStr(value), IntToStr(low), IntToStr(high));
  switch (DataType()) {
    case ftSmallint: {
      auto small = static_cast<std::int16_t>(value);
      SetData(&small);
      return;
    }
    case ftWord: {
      auto word = static_cast<std::uint16_t>(value);
      SetData(&word);
      return;
    }
    default: {
      auto whole = static_cast<std::int32_t>(value);
      SetData(&whole);
      return;
    }
  }
}

// The null result is dropped here; callers that must tell null from a number use GetValue or
// IsNull.
std::int32_t TIntegerField::GetAsInteger() const {
  std::int32_t value;
  GetValue(value);
  return value;
}

void TIntegerField::SetAsIntegerValue(std::int32_t value) { SetWideValue(value); }
double TIntegerField::GetAsFloat() const { return GetAsInteger(); }

void TIntegerField::SetAsFloatValue(double value) {
  std::int64_t whole = 0;
  // Reached for NaN, infinities and values beyond 64 bits, which SetWideValue could not be given.
  // Other values are rounded and checked there, so 2.5 stores 2.
  if (!RoundFloat(value, whole)) RangeError(FloatToStr(value), IntToStr(minRange_), IntToStr(maxRange_));
  SetWideValue(whole);
}

// The cast comes first so that the scaling is done in Currency, not in the field's 32 bits.
Currency TIntegerField::GetAsCurrency() const { return static_cast<Currency>(GetAsInteger()) * kCurrencyUnit; }

// Going through double means that fractions round as they do for a float.
void TIntegerField::SetAsCurrencyValue(Currency value) { SetAsFloatValue(CurrToFloat(value)); }

std::string TIntegerField::GetAsString() const {
  std::int32_t value;
  return GetValue(value) ? IntToStr(value) : std::string();
}

// Empty text stores null, the counterpart of GetAsString giving empty text for null.
void TIntegerField::SetAsStringValue(const std::string& value) {
  if (value.empty()) {
    Clear();
    return;
  }
  std::int64_t number = 0;
  // Parsing to 64 bits separates two errors: "abc" is not a valid integer, while 3000000000 parses
  // and then fails the range check in SetWideValue.
  if (!TryStrToInt64(value, number)) InvalidValueError(value, "integer");
  SetWideValue(number);
}

TVariant TIntegerField::GetAsVariantValue() const { return TVariant(GetAsInteger()); }

void TIntegerField::SetAsVariantValue(const TVariant& value) {
  // Strings take the text path, so they are parsed and reported like typed input; other variants
  // go straight to the range check.
  if (value.VarType() == varString)
    SetAsStringValue(value.AsString());
  else
    SetWideValue(value.AsInt64());
}

void TIntegerField::GetText(std::string& text, bool displayText) const {
  std::int32_t value;
  if (!GetValue(value)) {
    text.clear();
    return;
  }
  const std::string& picture = PictureFor(displayText);
  // A double holds every 32-bit integer exactly, so formatting through a picture loses no digits.
  text = picture.empty() ? IntToStr(value) : FormatFloat(picture, value);
}

const TClassInfo& TSmallintField::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TSmallintField, TIntegerField>("TSmallintField");
  return info;
}
TSmallintField::TSmallintField(TComponent* owner) : TIntegerField(owner, ftSmallint, -32768, 32767) {}

const TClassInfo& TWordField::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TWordField, TIntegerField>("TWordField");
  return info;
}
// The upper limit fits the 32-bit value that GetAsInteger returns, so the unsigned type needs no
// wider access.
TWordField::TWordField(TComponent* owner) : TIntegerField(owner, ftWord, 0, 65535) {}

const TClassInfo& TAutoIncField::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TAutoIncField, TIntegerField>("TAutoIncField");
  return info;
}
TAutoIncField::TAutoIncField(TComponent* owner)
    : TIntegerField(owner, ftAutoInc, std::numeric_limits<std::int32_t>::min(),
                    std::numeric_limits<std::int32_t>::max()) {}

// TFloatField and TCurrencyField

const TClassInfo& TFloatField::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TFloatField, TNumericField>(
      "TFloatField", {Property("Currency", &TFloatField::Currency).Default(false),
                      Property("MaxValue", &TFloatField::MaxValue).Default(0.0),
                      Property("MinValue", &TFloatField::MinValue).Default(0.0),
                      Property("Precision", &TFloatField::Precision).Default(15)});
  return info;
}

TFloatField::TFloatField(TComponent* owner) : TFloatField(owner, ftFloat) {}
TFloatField::TFloatField(TComponent* owner, TFieldType type) : TNumericField(owner) { SetDataType(type); }

double TFloatField::GetAsFloat() const {
  double value = 0;
  // A null reads as 0 here; GetAsString and GetText test GetData themselves and give empty text.
  return GetData(&value) ? value : 0;
}

void TFloatField::SetAsFloatValue(double value) {
  // As with integers, limits of 0 and 0 mean none. An infinity fails this test when limits are
  // set, but NaN passes it, since its comparisons are false.
  if ((MinValue != 0 || MaxValue != 0) && (value < MinValue || value > MaxValue))
    RangeError(FloatToStr(value), FloatToStr(MinValue), FloatToStr(MaxValue));
  // Stops NaN, and infinities when no limits are set, before they reach the record.
  if (!std::isfinite(value)) InvalidValueError(FloatToStr(value), "floating point");
  SetData(&value);
}

std::int32_t TFloatField::GetAsInteger() const {
  // Reading can raise too: a stored 3e9 is a valid float but lies outside the 32-bit range.
  return RoundToInteger(GetAsFloat());
}

void TFloatField::SetAsIntegerValue(std::int32_t value) { SetAsFloatValue(value); }
// The type is written with its namespace because the Currency property hides it inside the class.
classlib::Currency TFloatField::GetAsCurrency() const { return FloatToCurr(GetAsFloat()); }
void TFloatField::SetAsCurrencyValue(classlib::Currency value) { SetAsFloatValue(CurrToFloat(value)); }

std::string TFloatField::GetAsString() const {
  double value = 0;
  return GetData(&value) ? FloatToStr(value) : std::string();
}

void TFloatField::SetAsStringValue(const std::string& value) {
  if (value.empty()) {
    Clear();
    return;
  }
  double number = 0;
  if (!TryStrToFloat(value, number)) InvalidValueError(value, "floating point");
  // Parsed text goes through the same limit and finiteness checks as a value set directly.
  SetAsFloatValue(number);
}

TVariant TFloatField::GetAsVariantValue() const { return TVariant(GetAsFloat()); }

void TFloatField::SetAsVariantValue(const TVariant& value) {
  if (value.VarType() == varString)
    SetAsStringValue(value.AsString());
  else
    SetAsFloatValue(value.AsFloat());
}

void TFloatField::GetText(std::string& text, bool displayText) const {
  double value = 0;
  if (!GetData(&value)) {
    text.clear();
    return;
  }
  const std::string& picture = PictureFor(displayText);
  // An explicit picture wins over the Currency flag. Without one, the flag gives currency text for
  // display, but a bare number with fixed decimals for editing: CurrencyDecimals of 2 builds the
  // picture "0.00", and 0 builds "0".
  if (!picture.empty())
    text = FormatFloat(picture, value);
  else if (Currency && displayText)
    text = FloatToCurrencyText(value);
  else if (Currency)
    text = FormatFloat(FormatSettings().CurrencyDecimals > 0
                           ? "0." + std::string(static_cast<std::size_t>(FormatSettings().CurrencyDecimals), '0')
                           : "0",
                       value);
  else
    text = FloatToStr(value);
}

const TClassInfo& TCurrencyField::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TCurrencyField, TFloatField>("TCurrencyField");
  return info;
}

// The flag is the only difference in behaviour from TFloatField; GetText reads it to choose the
// currency forms.
TCurrencyField::TCurrencyField(TComponent* owner) : TFloatField(owner, ftCurrency) { Currency = true; }

// TBCDField: the data set exchanges the value as currency.

const TClassInfo& TBCDField::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TBCDField, TNumericField>(
      "TBCDField", {Property("Currency", &TBCDField::Currency).Default(false),
                    Property("Precision", &TBCDField::Precision).Default(0)});
  return info;
}

TBCDField::TBCDField(TComponent* owner) : TNumericField(owner) {
  SetDataType(ftBCD);
  // This size stays until another is set; a definition with size 0 leaves it alone.
  SetSize(4);
}

// Both ends are allowed, so 0 and 32 pass while -1 and 33 raise.
void TBCDField::CheckTypeSize(int size) const {
  if (size < 0 || size > 32) throw EConvertError("Invalid field size");
}

classlib::Currency TBCDField::GetAsCurrency() const {
  classlib::Currency value = 0;
  // The false asks for the exchange form, which matches a Currency buffer. Each GetData and
  // SetData call in this class must pass it, as the native form in the record is laid out
  // differently.
  return GetData(&value, false) ? value : 0;
}

// The other setters end here after converting, so the limits are checked in one place and in
// currency units, without floating-point error.
void TBCDField::SetAsCurrencyValue(classlib::Currency value) {
  if ((MinValue != 0 || MaxValue != 0) && (value < MinValue || value > MaxValue))
    RangeError(CurrToStr(value), CurrToStr(MinValue), CurrToStr(MaxValue));
  SetData(&value, false);
}

double TBCDField::GetAsFloat() const { return CurrToFloat(GetAsCurrency()); }

void TBCDField::SetAsFloatValue(double value) {
  classlib::Currency money = 0;
  // A double that cannot be expressed as currency is reported as an invalid value, before the
  // limits are looked at.
  if (!TryFloatToCurr(value, money)) InvalidValueError(FloatToStr(value), "BCD");
  SetAsCurrencyValue(money);
}

std::int32_t TBCDField::GetAsInteger() const {
  // Goes through double to share the rounding and the 32-bit range check with TFloatField.
  return RoundToInteger(GetAsFloat());
}

void TBCDField::SetAsIntegerValue(std::int32_t value) {
  // Scales the integer directly, with no detour through double.
  SetAsCurrencyValue(static_cast<classlib::Currency>(value) * kCurrencyUnit);
}

std::string TBCDField::GetAsString() const {
  classlib::Currency value = 0;
  return GetData(&value, false) ? CurrToStr(value) : std::string();
}

void TBCDField::SetAsStringValue(const std::string& value) {
  if (value.empty()) {
    Clear();
    return;
  }
  classlib::Currency money = 0;
  if (!TryStrToCurr(value, money)) InvalidValueError(value, "BCD");
  SetAsCurrencyValue(money);
}

// FromCurrency marks the amount as currency, so the variant does not carry it as a plain number.
TVariant TBCDField::GetAsVariantValue() const { return TVariant::FromCurrency(GetAsCurrency()); }

void TBCDField::SetAsVariantValue(const TVariant& value) {
  if (value.VarType() == varString)
    SetAsStringValue(value.AsString());
  else
    SetAsCurrencyValue(value.AsCurrency());
}

void TBCDField::GetText(std::string& text, bool displayText) const {
  classlib::Currency value = 0;
  if (!GetData(&value, false)) {
    text.clear();
    return;
  }
  const std::string& picture = PictureFor(displayText);
  // The Currency flag affects the display text only; without a picture the edit text is the plain
  // amount, with no fixed number of decimals imposed here.
  if (!picture.empty())
    text = FormatCurr(picture, value);
  else if (Currency && displayText)
    text = FloatToCurrencyText(CurrToFloat(value));
  else
    text = CurrToStr(value);
}

}  // namespace classlib
