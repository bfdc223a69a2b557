/*
 * Turns a 16-bit record value into a boolean, a display text or a variant, and back. Reads and
 * writes go through GetData and SetData, and a null value reads as false or as an empty text. The
 * two texts cut from DisplayValues serve both for display and for recognising typed input.
 */
#include "classlib/data/boolean_field.h"

#include <algorithm>

#include "classlib/core/convert_error.h"
#include "classlib/core/property_table.h"
#include "classlib/core/string_utils.h"

namespace classlib {

const TClassInfo& TBooleanField::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TBooleanField, TField>(
      "TBooleanField",
      {Property("DisplayValues", &TBooleanField::DisplayValues, &TBooleanField::SetDisplayValues).Default("True;False")});
  return info;
}

TBooleanField::TBooleanField(TComponent* owner) : TField(owner) { SetDataType(ftBoolean); }

void TBooleanField::SetDisplayValues(const std::string& values) {
  // The first ';' splits the texts, and both must be non-empty: "Yes;No" splits at 3 into "Yes"
  // and "No", while "Yes;" is refused because 3 + 1 equals its size. The check precedes the
  // assignments, so a refused value leaves the old texts in place.
  std::size_t separator = values.find(';');
  if (separator == std::string::npos || separator == 0 || separator + 1 == values.size())
    throw EConvertError("Invalid boolean display values '" + values + "'");
  displayValues_ = values;
  trueText_ = values.substr(0, separator);
  falseText_ = values.substr(separator + 1);
}

bool TBooleanField::GetAsBoolean() const {
  std::int16_t value = 0;
  return GetData(&value) && value != 0;
}

void TBooleanField::SetAsBooleanValue(bool value) {
  std::int16_t stored = value ? 1 : 0;
  SetData(&stored);
}

std::string TBooleanField::GetAsString() const {
  std::int16_t value = 0;
  if (!GetData(&value)) return {};
  return value != 0 ? trueText_ : falseText_;
}

void TBooleanField::SetAsStringValue(const std::string& value) {
  if (value.empty()) {
    Clear();
    return;
  }
  // With the default texts "t" or "TR" gives true, and "Truex" matches neither because the whole
  // input must fit. The true text is tried first, so it wins when both texts begin with the input.
  auto begins = [&](const std::string& text) { return AnsiSameText(text.substr(0, value.size()), value); };
  if (begins(trueText_))
    SetAsBooleanValue(true);
  else if (begins(falseText_))
    SetAsBooleanValue(false);
  else
    InvalidValueError(value, "boolean");
}

TVariant TBooleanField::GetAsVariantValue() const { return TVariant(GetAsBoolean()); }

void TBooleanField::SetAsVariantValue(const TVariant& value) {
  if (value.VarType() == varString)
    SetAsStringValue(value.AsString());
  else
    SetAsBooleanValue(value.AsBoolean());
}

int TBooleanField::DefaultDisplayWidth() const {
  return static_cast<int>(std::max(trueText_.size(), falseText_.size()));
}

}  // namespace classlib
