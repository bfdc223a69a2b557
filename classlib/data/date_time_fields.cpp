/*
 * Converts between date-and-time values, texts and variants for three field types that share one
 * implementation. The data type set in the constructor selects the parser and the default text
 * format, so the date and time classes add little beyond that type. Reads and writes end in
 * GetData and SetData, called with false so that the data set converts from and to the record's
 * form.
 */
#include "classlib/data/date_time_fields.h"

#include "classlib/core/convert_error.h"
#include "classlib/core/date_time_text.h"
#include "classlib/core/property_table.h"

namespace classlib {

const TClassInfo& TDateTimeField::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TDateTimeField, TField>(
      "TDateTimeField", {Property("DisplayFormat", &TDateTimeField::DisplayFormat).Default("")});
  return info;
}

TDateTimeField::TDateTimeField(TComponent* owner) : TDateTimeField(owner, ftDateTime) {}
TDateTimeField::TDateTimeField(TComponent* owner, TFieldType type) : TField(owner) { SetDataType(type); }

TDateTime TDateTimeField::GetAsDateTime() const {
  TDateTime value = 0;
  // A null field reads as 0, so a caller that must tell null from a real 0 has to ask IsNull.
  return GetData(&value, false) ? value : 0;
}

void TDateTimeField::SetAsDateTimeValue(TDateTime value) { SetData(&value, false); }

std::string TDateTimeField::GetAsString() const {
  std::string text;
  // Passing false leaves DisplayFormat out, so the text is in the default format for the type.
  GetText(text, false);
  return text;
}

void TDateTimeField::SetAsStringValue(const std::string& value) {
  if (value.empty()) {
    Clear();
    return;
  }
  // The field is written only after the whole text has been parsed; a text that fails raises an
  // error and leaves the old value.
  TDateTime parsed = 0;
  switch (DataType()) {
    case ftDate:
      if (!TryStrToDate(value, parsed)) RaiseConvertError(TConvertErrorKind::Date, value);
      break;
    case ftTime:
      if (!TryStrToTime(value, parsed)) RaiseConvertError(TConvertErrorKind::Time, value);
      break;
    default:
      if (!TryStrToDateTime(value, parsed)) RaiseConvertError(TConvertErrorKind::DateTime, value);
      break;
  }
  SetAsDateTimeValue(parsed);
}

TVariant TDateTimeField::GetAsVariantValue() const { return TVariant::FromDateTime(GetAsDateTime()); }

void TDateTimeField::SetAsVariantValue(const TVariant& value) {
  // Strings take the parsing route, so an empty string clears the field here too.
  if (value.VarType() == varString)
    SetAsStringValue(value.AsString());
  else
    SetAsDateTimeValue(value.AsDateTime());
}

void TDateTimeField::GetText(std::string& text, bool displayText) const {
  TDateTime value = 0;
  // Null gives an empty text; without this test it would show as the date or time of value 0.
  if (!GetData(&value, false)) {
    text.clear();
    return;
  }
  if (displayText && !DisplayFormat.empty()) {
    text = FormatDateTime(DisplayFormat, value);
    return;
  }
  switch (DataType()) {
    case ftDate: text = DateToStr(value); break;
    case ftTime: text = TimeToStr(value); break;
    default: text = DateTimeToStr(value); break;
  }
}

const TClassInfo& TDateField::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TDateField, TDateTimeField>("TDateField");
  return info;
}
TDateField::TDateField(TComponent* owner) : TDateTimeField(owner, ftDate) {}

const TClassInfo& TTimeField::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TTimeField, TDateTimeField>("TTimeField");
  return info;
}
TTimeField::TTimeField(TComponent* owner) : TDateTimeField(owner, ftTime) {}

}  // namespace classlib
