/*
 * Keeps text in the record as zero-terminated bytes and offers it as the other value types. The
 * typed getters and setters convert to or from text and go through GetAsString and
 * SetAsStringValue, so cutting, translation and the terminator are handled in those two alone.
 * Reading fetches the bytes and then translates them; writing cuts, translates and then stores.
 */
#include "classlib/data/string_field.h"

#include <vector>

#include "classlib/core/convert_error.h"
#include "classlib/core/date_time_text.h"
#include "classlib/core/property_table.h"
#include "classlib/data/data_set.h"

namespace classlib {

const TClassInfo& TStringField::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TStringField, TField>(
      "TStringField", {Property("Transliterate", &TStringField::Transliterate).Default(true)});
  return info;
}

TStringField::TStringField(TComponent* owner) : TField(owner) {
  SetDataType(ftString);
  SetSize(20);
}

void TStringField::CheckTypeSize(int size) const {
  if (size < 1 || size > 8192) throw EConvertError("Invalid field size");
}

std::string TStringField::GetAsString() const {
  std::vector<char> buffer(static_cast<std::size_t>(DataSize()) + 1, 0);
  // A field without data reads as an empty text, which the typed getters then try to convert.
  if (!GetData(buffer.data())) return {};
  // Ends the text within Size bytes even if the record's bytes carry no terminator; Translate and
  // the string constructor both rely on it.
  buffer[static_cast<std::size_t>(Size())] = 0;
  if (Transliterate) CheckedDataSet().Translate(buffer.data(), buffer.data(), false);
  return std::string(buffer.data());
}

void TStringField::SetAsStringValue(const std::string& value) {
  std::vector<char> buffer(static_cast<std::size_t>(DataSize()) + 1, 0);
  // The buffer starts zero-filled, so a text shorter than Size is already terminated.
  value.copy(buffer.data(), static_cast<std::size_t>(Size()));
  if (Transliterate) CheckedDataSet().Translate(buffer.data(), buffer.data(), true);
  // Set again after the translation, which wrote into the same buffer.
  buffer[static_cast<std::size_t>(Size())] = 0;
  SetData(buffer.data());
}

std::int32_t TStringField::GetAsInteger() const { return StrToInt(GetAsString()); }
void TStringField::SetAsIntegerValue(std::int32_t value) { SetAsStringValue(IntToStr(value)); }
double TStringField::GetAsFloat() const { return StrToFloat(GetAsString()); }
void TStringField::SetAsFloatValue(double value) { SetAsStringValue(FloatToStr(value)); }

bool TStringField::GetAsBoolean() const {
  std::string text = GetAsString();
  // Only the first letter counts: "yes" is true, while "1" and an empty text are false. A "True"
  // cut to "T" by a Size of 1 still reads as true.
  return !text.empty() && (text[0] == 'T' || text[0] == 't' || text[0] == 'Y' || text[0] == 'y');
}

void TStringField::SetAsBooleanValue(bool value) { SetAsStringValue(value ? "True" : "False"); }
TDateTime TStringField::GetAsDateTime() const { return StrToDateTime(GetAsString()); }
void TStringField::SetAsDateTimeValue(TDateTime value) { SetAsStringValue(DateTimeToStr(value)); }
Currency TStringField::GetAsCurrency() const { return StrToCurr(GetAsString()); }
void TStringField::SetAsCurrencyValue(Currency value) { SetAsStringValue(CurrToStr(value)); }
TVariant TStringField::GetAsVariantValue() const { return TVariant(GetAsString()); }
void TStringField::SetAsVariantValue(const TVariant& value) { SetAsStringValue(value.AsString()); }

}  // namespace classlib
