#pragma once
// A field of a data set: one column of its records, read and written through the data
// set's current record buffer. Subclasses per field type give the typed accessors
// (AsString, AsInteger, ...), the texts shown and edited under the format settings, and
// the value's native size in the record. Reading a field as a type it cannot give, or
// writing a value it cannot hold, raises EConvertError; writing outside the edit states
// is refused by the data set.
#include <cstdint>
#include <string>
#include <string_view>

#include "classlib/core/component.h"
#include "classlib/core/date_time.h"
#include "classlib/core/event.h"
#include "classlib/core/number_text.h"
#include "classlib/core/variant.h"
#include "classlib/data/data_types.h"
#include "classlib/data/field_type.h"

namespace classlib {

class TDataSet;
class TField;

using TFieldNotifyEvent = TEvent<TField*>;
// Sender, the text to give, whether it is the display text (else the edit text).
using TFieldGetTextEvent = TEvent<TField*, std::string&, bool>;
using TFieldSetTextEvent = TEvent<TField*, const std::string&>;

class TField : public TComponent {
 public:
  explicit TField(TComponent* owner);
  ~TField() override;

  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  TDataSet* DataSet() const { return dataSet_; }
  // Moves the field into another data set's fields; both must be closed
  // (EDatabaseError "Cannot perform this operation on an open dataset").
  void SetDataSet(TDataSet* dataSet);

  const std::string& FieldName() const { return fieldName_; }
  void SetFieldName(const std::string& name);
  TFieldType DataType() const { return dataType_; }
  TFieldKind FieldKind() const { return fieldKind_; }
  void SetFieldKind(TFieldKind kind);
  bool Calculated() const { return fieldKind_ == fkCalculated; }
  bool Lookup() const { return fieldKind_ == fkLookup; }
  // The field's number in the cursor's record (from 1) for a data field; -1 for
  // calculated and lookup fields; 0 while unbound.
  int FieldNo() const { return fieldNo_; }
  int Size() const { return size_; }
  // Refused while the data set is open; a size the type does not take raises
  // EConvertError.
  void SetSize(int size);
  // The bytes of the value's native form in a record buffer.
  virtual int DataSize() const { return 0; }
  // The place of a calculated or lookup field's value in the calculated-field area.
  int Offset() const { return offset_; }
  // The field's position in its data set's fields.
  int Index() const;
  void SetIndex(int index);

  std::string DisplayLabel() const { return displayLabel_.empty() ? fieldName_ : displayLabel_; }
  void SetDisplayLabel(const std::string& label);
  std::string DisplayName() const { return DisplayLabel(); }
  int DisplayWidth() const { return displayWidth_ >= 0 ? displayWidth_ : DefaultDisplayWidth(); }
  void SetDisplayWidth(int width);
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
  bool Required() const { return required_; }
  void SetRequired(bool required) { required_ = required; }
  // Not read-only, a data field (or a key field while the data set edits a key), and
  // the data set can be modified.
  bool CanModify() const;
  bool IsIndexField() const;

  virtual bool IsNull() const;
  // Sets the value to null.
  virtual void Clear();

  std::string AsString() const { return GetAsString(); }
  void SetAsString(const std::string& value) { SetAsStringValue(value); }
  std::int32_t AsInteger() const { return GetAsInteger(); }
  void SetAsInteger(std::int32_t value) { SetAsIntegerValue(value); }
  double AsFloat() const { return GetAsFloat(); }
  void SetAsFloat(double value) { SetAsFloatValue(value); }
  bool AsBoolean() const { return GetAsBoolean(); }
  void SetAsBoolean(bool value) { SetAsBooleanValue(value); }
  TDateTime AsDateTime() const { return GetAsDateTime(); }
  void SetAsDateTime(TDateTime value) { SetAsDateTimeValue(value); }
  Currency AsCurrency() const { return GetAsCurrency(); }
  void SetAsCurrency(Currency value) { SetAsCurrencyValue(value); }
  // Null for a null value; setting null or empty clears the field.
  TVariant AsVariant() const;
  void SetAsVariant(const TVariant& value);
  TVariant Value() const { return AsVariant(); }
  void SetValue(const TVariant& value) { SetAsVariant(value); }

  // The value as it was before the edit, as the edit made it, and as the cursor holds
  // it now (the data set's old-value, new-value and current-value states).
  TVariant OldValue() { return ValueInState(dsOldValue); }
  TVariant NewValue() { return ValueInState(dsNewValue); }
  TVariant CurValue() { return ValueInState(dsCurValue); }

  // The edit text and the display text: OnGetText when assigned, else the field's own
  // form. Setting the text runs OnSetText when assigned, else sets AsString.
  std::string Text() const { return TextOf(false); }
  void SetText(const std::string& text);
  std::string DisplayText() const { return TextOf(true); }

  // The value through the data set's current record: native form (as the record holds
  // it) or exchange form (dates as date-and-time values, BCD as currency). False for a
  // null value; buffer may be null to test for null alone.
  bool GetData(void* buffer, bool nativeFormat = true) const;
  // Writes the value (null buffer: null).
  void SetData(const void* buffer, bool nativeFormat = true);
  // Runs OnValidate while buffer (the new value in native form, null for null) is the
  // value that reading the field gives. Data sets call it before storing a value.
  void Validate(const void* buffer);
  // Fires OnChange (the data set calls it after a value changed).
  void Change();
  // Asks the data links to focus the field's control.
  void FocusControl();

  // Lookup fields: the value of LookupResultField in the record of LookupDataSet whose
  // LookupKeyFields equal this data set's KeyFields.
  TDataSet* LookupDataSet() const { return lookupDataSet_; }
  void SetLookupDataSet(TDataSet* dataSet);
  std::string KeyFields;
  std::string LookupKeyFields;
  std::string LookupResultField;

  TFieldNotifyEvent OnChange;
  TFieldNotifyEvent OnValidate;
  TFieldGetTextEvent OnGetText;
  TFieldSetTextEvent OnSetText;

  void Notification(TComponent* component, TOperation operation) override;

 protected:
  // Each typed access the class cannot give raises EConvertError "Cannot access field
  // '<name>' as type <type>".
  virtual std::string GetAsString() const;
  virtual void SetAsStringValue(const std::string& value);
  virtual std::int32_t GetAsInteger() const;
  virtual void SetAsIntegerValue(std::int32_t value);
  virtual double GetAsFloat() const;
  virtual void SetAsFloatValue(double value);
  virtual bool GetAsBoolean() const;
  virtual void SetAsBooleanValue(bool value);
  virtual TDateTime GetAsDateTime() const;
  virtual void SetAsDateTimeValue(TDateTime value);
  virtual Currency GetAsCurrency() const;
  virtual void SetAsCurrencyValue(Currency value);
  // The value of a field that is not null.
  virtual TVariant GetAsVariantValue() const;
  // A value that is neither null nor empty.
  virtual void SetAsVariantValue(const TVariant& value);
  // The field's own text: the display or the edit text.
  virtual void GetText(std::string& text, bool displayText) const { text = GetAsString(); }
  virtual int DefaultDisplayWidth() const { return 10; }
  // A size the type does not take raises EConvertError.
  virtual void CheckTypeSize(int size) const;
  // Lets go of what the field holds for the current edit (a BLOB's modified state);
  // the data set calls it when an edit ends.
  virtual void FreeBuffers() {}

  void SetDataType(TFieldType type) { dataType_ = type; }
  [[noreturn]] void AccessError(std::string_view typeName) const;
  // "'<text>' is not a valid <what> value for field '<name>'" as EConvertError.
  [[noreturn]] void InvalidValueError(std::string_view text, std::string_view what) const;
  // "<value> is not a valid value for field '<name>'. The allowed range is <min> to
  // <max>" as EConvertError.
  [[noreturn]] void RangeError(std::string_view value, std::string_view min, std::string_view max) const;

  // The data set is known (EDatabaseError "Field '<name>' has no dataset").
  TDataSet& CheckedDataSet() const;

 private:
  friend class TDataSet;
  friend class TFields;

  std::string TextOf(bool displayText) const;
  // The value read in a temporary state of the data set.
  TVariant ValueInState(TDataSetState state);

  TDataSet* dataSet_ = nullptr;
  std::string fieldName_;
  TFieldType dataType_ = ftUnknown;
  TFieldKind fieldKind_ = fkData;
  int fieldNo_ = 0;
  int size_ = 0;
  int offset_ = 0;
  std::string displayLabel_;
  int displayWidth_ = -1;
  bool visible_ = true;
  TAlignment alignment_ = taLeftJustify;
  bool readOnly_ = false;
  bool required_ = false;
  TDataSet* lookupDataSet_ = nullptr;
  // While OnValidate runs: the value being validated.
  bool validating_ = false;
  const void* validateBuffer_ = nullptr;
};

}  // namespace classlib
