/*
 * Implements what the field types share: membership in a data set, display settings and access to
 * the value. The value is not stored in the field: GetData and SetData go to the data set, except
 * that during Validate reads come from the buffer being checked. Most structural setters call
 * CheckInactive on the data set first, while display setters just send it a layout event. The
 * typed accessors at the end only raise an error, and a derived field overrides those it supports.
 */
#include "classlib/data/field.h"

#include <cstring>
#include <vector>

#include "classlib/core/convert_error.h"
#include "classlib/core/property_table.h"
#include "classlib/core/string_utils.h"
#include "classlib/data/data_set.h"
#include "classlib/data/database_error.h"

namespace classlib {

const TClassInfo& TField::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TField, TComponent>(
      "TField", {Property("Alignment", &TField::Alignment, &TField::SetAlignment).Default(taLeftJustify),
                 Property("DisplayLabel", &TField::displayLabel_, &TField::SetDisplayLabel).Default(""),
                 Property("DisplayWidth", &TField::displayWidth_, &TField::SetDisplayWidth).Default(-1),
                 Property("FieldKind", &TField::FieldKind, &TField::SetFieldKind).Default(fkData),
                 Property("FieldName", &TField::FieldName, &TField::SetFieldName).Default(""),
                 Property("ReadOnly", &TField::ReadOnly, &TField::SetReadOnly).Default(false),
                 Property("Required", &TField::Required, &TField::SetRequired).Default(false),
                 Property("Size", &TField::Size, &TField::SetSize).Default(0),
                 Property("Visible", &TField::Visible, &TField::SetVisible).Default(true),
                 Property("KeyFields", &TField::KeyFields).Default(""),
                 Property("LookupKeyFields", &TField::LookupKeyFields).Default(""),
                 Property("LookupResultField", &TField::LookupResultField).Default(""),
                 Property("LookupDataSet", &TField::lookupDataSet_, &TField::SetLookupDataSet),
                 Property("OnChange", &TField::OnChange), Property("OnGetText", &TField::OnGetText),
                 Property("OnSetText", &TField::OnSetText), Property("OnValidate", &TField::OnValidate)});
  return info;
}

TField::TField(TComponent* owner) : TComponent(owner) {}

TField::~TField() {
  if (dataSet_) {
    dataSet_->fields_.Remove(this);
    // The field list is updated in either case, but a data set that is itself being destroyed gets
    // no event.
    if (!dataSet_->ComponentState().Contains(csDestroying)) dataSet_->DataEvent(deFieldListChange, 0);
  }
}

void TField::SetDataSet(TDataSet* dataSet) {
  if (dataSet == dataSet_) return;
  // Both data sets and the name are checked before anything is altered, so an error leaves the
  // field where it was. A field without a name yet skips the duplicate check.
  if (dataSet_) dataSet_->CheckInactive();
  if (dataSet) dataSet->CheckInactive();
  if (dataSet && !fieldName_.empty() && dataSet->FindField(fieldName_))
    DatabaseErrorFmt(db_messages::kDuplicateFieldName, {fieldName_}, dataSet);
  if (dataSet_) {
    // The field leaves the old list and that data set is told before it joins the new one, so it
    // is never in two lists.
    dataSet_->fields_.Remove(this);
    dataSet_->DataEvent(deFieldListChange, 0);
  }
  dataSet_ = dataSet;
  if (dataSet_) {
    dataSet_->fields_.Add(this);
    dataSet_->DataEvent(deFieldListChange, 0);
  }
}

void TField::SetFieldName(const std::string& name) {
  // A change of case only, such as "id" to "ID", skips the search, which could otherwise find this
  // very field and report it as its own duplicate.
  if (dataSet_ && !AnsiSameText(name, fieldName_) && dataSet_->FindField(name))
    DatabaseErrorFmt(db_messages::kDuplicateFieldName, {name}, dataSet_);
  fieldName_ = name;
  if (dataSet_) dataSet_->DataEvent(deLayoutChange, 0);
}

void TField::SetFieldKind(TFieldKind kind) {
  if (kind == fieldKind_) return;
  if (dataSet_) dataSet_->CheckInactive();
  fieldKind_ = kind;
}

void TField::SetSize(int size) {
  if (dataSet_) dataSet_->CheckInactive();
  // Checked before it is stored, so a refused size leaves the old one in place.
  CheckTypeSize(size);
  size_ = size;
}

void TField::CheckTypeSize(int size) const {
  // This basic check accepts no size but 0.
  if (size != 0) throw EConvertError("Invalid field size");
}

int TField::Index() const { return dataSet_ ? dataSet_->fields_.IndexOf(this) : -1; }

void TField::SetIndex(int index) {
  if (!dataSet_) return;
  dataSet_->CheckInactive();
  dataSet_->fields_.SetFieldIndex(this, index);
  dataSet_->DataEvent(deFieldListChange, 0);
}

void TField::SetDisplayLabel(const std::string& label) {
  // A label equal to the field name is stored as empty, the property's default. With the name
  // "Price", the label "Price" is kept as "", so it does not hold on to the old name after a
  // rename.
  displayLabel_ = label == fieldName_ ? std::string() : label;
  if (dataSet_) dataSet_->DataEvent(deLayoutChange, 0);
}

void TField::SetDisplayWidth(int width) {
  displayWidth_ = width;
  if (dataSet_) dataSet_->DataEvent(deLayoutChange, 0);
}

void TField::SetVisible(bool visible) {
  if (visible_ == visible) return;
  visible_ = visible;
  if (dataSet_) dataSet_->DataEvent(deLayoutChange, 0);
}

void TField::SetAlignment(TAlignment alignment) {
  if (alignment_ == alignment) return;
  alignment_ = alignment;
  if (dataSet_) dataSet_->DataEvent(deLayoutChange, 0);
}

void TField::SetLookupDataSet(TDataSet* dataSet) {
  if (dataSet_) dataSet_->CheckInactive();
  // The old registration is dropped before the pointer is overwritten, as the old data set could
  // not be reached afterwards.
  if (lookupDataSet_) lookupDataSet_->RemoveFreeNotification(this);
  lookupDataSet_ = dataSet;
  // Told when the lookup data set goes (Notification forgets it).
  if (lookupDataSet_) lookupDataSet_->FreeNotification(this);
}

void TField::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove && component == lookupDataSet_) lookupDataSet_ = nullptr;
}

bool TField::CanModify() const {
  if (readOnly_ || !dataSet_) return false;
  // While a search key is being entered, only index fields accept values, and the data set's own
  // CanModify is not asked. A read-only field has already been refused above.
  if (dataSet_->State() == dsSetKey) return IsIndexField();
  // Calculated, lookup and aggregate fields are refused here whatever the data set allows.
  return (fieldKind_ == fkData || fieldKind_ == fkInternalCalc) && dataSet_->CanModify();
}

bool TField::IsIndexField() const { return dataSet_ && fieldKind_ == fkData && dataSet_->IsIndexField(this); }

TDataSet& TField::CheckedDataSet() const {
  // Lets the callers use the result without a null test, since a field outside a data set raises
  // an error here.
  if (!dataSet_) DatabaseErrorFmt(db_messages::kDataSetMissing, {DisplayName()}, this);
  return *dataSet_;
}

bool TField::GetData(void* buffer, bool nativeFormat) const {
  if (validating_) {
    // The value being validated, in native form.
    if (!validateBuffer_) return false;
    // Without a buffer the caller only asks whether there is a value, which is how IsNull works.
    if (buffer) {
      if (nativeFormat)
        std::memcpy(buffer, validateBuffer_, static_cast<std::size_t>(DataSize()));
      else
        CheckedDataSet().DataConvert(const_cast<TField*>(this), validateBuffer_, buffer, false);
    }
    return true;
  }
  // The cast is needed because the data set takes a non-const field even for reading.
  return CheckedDataSet().GetFieldData(const_cast<TField*>(this), buffer, nativeFormat);
}

void TField::SetData(const void* buffer, bool nativeFormat) {
  CheckedDataSet().SetFieldData(this, buffer, nativeFormat);
}

void TField::Validate(const void* buffer) {
  if (!OnValidate) return;
  // While this flag is set, GetData answers from the buffer, so a handler that reads the field
  // sees the proposed value. The handler rejects it by throwing.
  validating_ = true;
  validateBuffer_ = buffer;
  try {
    OnValidate(this);
  } catch (...) {
    // Reset on this path too; otherwise later reads would still go to a buffer that the caller may
    // have released.
    validating_ = false;
    validateBuffer_ = nullptr;
    throw;
  }
  validating_ = false;
  validateBuffer_ = nullptr;
}

void TField::Change() { OnChange(this); }

void TField::FocusControl() {
  // The field's address travels as the integer argument of the event.
  if (dataSet_) dataSet_->DataEvent(deFocusControl, reinterpret_cast<std::intptr_t>(this));
}

bool TField::IsNull() const { return !GetData(nullptr); }

// A null buffer stands for the null value, in writing as in validating.
void TField::Clear() { SetData(nullptr); }

TVariant TField::AsVariant() const {
  // Tested first because a typed getter may turn null into an ordinary value, as the date fields
  // do with 0.
  if (IsNull()) return TVariant::Null();
  return GetAsVariantValue();
}

void TField::SetAsVariant(const TVariant& value) {
  // Clear variants are caught here, so SetAsVariantValue in the derived fields need not deal with
  // them.
  if (value.IsClear())
    Clear();
  else
    SetAsVariantValue(value);
}

TVariant TField::ValueInState(TDataSetState state) {
  TDataSet& dataSet = CheckedDataSet();
  // Reads the value as the data set gives it in another state: with dsOldValue, for instance, the
  // state is switched, AsVariant reads, and the previous state returns.
  TDataSetState previous = dataSet.SetTempState(state);
  TVariant value;
  try {
    value = AsVariant();
  } catch (...) {
    // Without this, a failed read would leave the data set in the temporary state.
    dataSet.RestoreState(previous);
    throw;
  }
  dataSet.RestoreState(previous);
  return value;
}

std::string TField::TextOf(bool displayText) const {
  std::string text;
  // A handler replaces the field's own formatting altogether: it starts from an empty text, and
  // GetText is not run.
  if (OnGetText)
    OnGetText(const_cast<TField*>(this), text, displayText);
  else
    GetText(text, displayText);
  return text;
}

void TField::SetText(const std::string& text) {
  // With a handler set, nothing is stored unless the handler does it.
  if (OnSetText)
    OnSetText(this, text);
  else
    SetAsString(text);
}

void TField::AccessError(std::string_view typeName) const {
  // For a field "Photo" read as a float, the text is "Cannot access field 'Photo' as type Float".
  throw EConvertError(FormatDatabaseMessage("Cannot access field '%s' as type %s", {DisplayName(), typeName}));
}

void TField::InvalidValueError(std::string_view text, std::string_view what) const {
  throw EConvertError(
      FormatDatabaseMessage("'%s' is not a valid %s value for field '%s'", {text, what, DisplayName()}));
}

void TField::RangeError(std::string_view value, std::string_view min, std::string_view max) const {
  // Arguments must follow the order in the pattern: value 300, field "Age", limits 0 and 255 give
  // "300 is not a valid value for field 'Age'. The allowed range is 0 to 255".
  throw EConvertError(FormatDatabaseMessage("%s is not a valid value for field '%s'. The allowed range is %s to %s",
                                            {value, DisplayName(), min, max}));
}

// None of these defaults returns a value, because AccessError always throws.
std::string TField::GetAsString() const { AccessError("String"); }
void TField::SetAsStringValue(const std::string&) { AccessError("String"); }
std::int32_t TField::GetAsInteger() const { AccessError("Integer"); }
void TField::SetAsIntegerValue(std::int32_t) { AccessError("Integer"); }
double TField::GetAsFloat() const { AccessError("Float"); }
void TField::SetAsFloatValue(double) { AccessError("Float"); }
bool TField::GetAsBoolean() const { AccessError("Boolean"); }
void TField::SetAsBooleanValue(bool) { AccessError("Boolean"); }
TDateTime TField::GetAsDateTime() const { AccessError("DateTime"); }
void TField::SetAsDateTimeValue(TDateTime) { AccessError("DateTime"); }
Currency TField::GetAsCurrency() const { AccessError("Currency"); }
void TField::SetAsCurrencyValue(Currency) { AccessError("Currency"); }
TVariant TField::GetAsVariantValue() const { AccessError("Variant"); }
void TField::SetAsVariantValue(const TVariant&) { AccessError("Variant"); }

}  // namespace classlib
