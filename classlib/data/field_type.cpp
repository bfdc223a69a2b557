/*
 * Supplies two name tables for the field types: the enumerator names for property streaming, and
 * the plain names for messages. Both are indexed by ordinal, so a new type needs an entry at the
 * same place in each, and kFieldTypeCount must grow with them.
 */
#include "classlib/data/field_type.h"

namespace classlib {

const TEnumInfo& EnumInfo(TFieldType) {
  static const TEnumInfo info{
      "TFieldType",
      {"ftUnknown", "ftString", "ftSmallint", "ftInteger", "ftWord", "ftBoolean", "ftFloat", "ftCurrency", "ftBCD",
       "ftDate", "ftTime", "ftDateTime", "ftBytes", "ftVarBytes", "ftAutoInc", "ftBlob", "ftMemo", "ftGraphic",
       "ftFmtMemo", "ftParadoxOle", "ftDBaseOle", "ftTypedBinary", "ftCursor", "ftFixedChar", "ftWideString",
       "ftLargeint", "ftADT", "ftArray", "ftReference", "ftDataSet", "ftOraBlob", "ftOraClob", "ftVariant",
       "ftInterface", "ftIDispatch", "ftGuid"}};
  return info;
}

std::string FieldTypeName(TFieldType type) {
  static const char* const names[kFieldTypeCount] = {
      "Unknown", "String", "SmallInt", "Integer", "Word", "Boolean", "Float", "Currency", "BCD", "Date", "Time",
      "DateTime", "Bytes", "VarBytes", "AutoInc", "Blob", "Memo", "Graphic", "FmtMemo", "ParadoxOle", "dBaseOle",
      "TypedBinary", "Cursor", "FixedChar", "WideString", "LargeInt", "ADT", "Array", "Reference", "DataSet",
      "OraBlob", "OraClob", "Variant", "Interface", "IDispatch", "Guid"};
  // An ordinal of 36 or more gives "Unknown" instead of reading past the table; the enum's
  // unsigned base rules out negative ones.
  return static_cast<int>(type) < kFieldTypeCount ? names[type] : "Unknown";
}

}  // namespace classlib
