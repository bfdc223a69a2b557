// The prepare of the row-changing statements: the target table opened with its record
// buffer, the values of an INSERT ... SELECT taken from its SELECT, the target columns
// bound to the table's fields and the values checked against them.
#include <string>

#include "engine/engine_field_desc.h"
#include "expressions/exp_token_stack.h"
#include "expressions/expression_checker.h"
#include "expressions/expression_tree.h"
#include "expressions/type_rules.h"
#include "expressions/value_conversions.h"
#include "sql/data_query.h"
#include "sql/query_statement.h"
#include "sql/source_table.h"
#include "support/format_settings_lock.h"

namespace vellum {
namespace {

bool IsDateOrTimeType(TEngineFieldType type) { return type == fldDate || type == fldTime || type == fldTimeStamp; }

void TakeFieldDesc(TUpdateField& field, TSourceTable* table, const TEngineFieldDesc& desc) {
  field.SourceTable = table;
  field.CorrelationName = table->CorrelationName;
  field.ColumnName = desc.GetName();
  field.StoredName = desc.GetName();
  field.FieldNo = desc.Number;
  field.DataType = desc.DataType;
  field.SubType = desc.SubType;
  field.Size = desc.StoredSize;
  field.Scale = desc.StoredScale;
}

}  // namespace

void TDataQuery::PrepareRowChange() {
  OpenSources();
  AllocRecordBuffers();
  FirstSource = SourceAt(0);
  if (Kind == skInsert) {
    FirstSource->Cursor->SwitchIndex(0);
    if (InsertSelect) BuildInsertSelectValues();
  }
  if (Kind == skInsert || Kind == skUpdate) {
    ResolveUpdateFields(Kind == skInsert);
    CheckUpdateValues();
  }
  // The single-table normalisation of the WHERE tree that a SELECT gets too: constants
  // go to the right of their comparisons, where the table engine's indexes look.
  if (HasConditions) PlanWhere();
}

void TDataQuery::BuildInsertSelectValues() {
  const TDataQuery* select = Statement->QueryAt(1);
  for (std::int32_t i = 0; i < select->ResultFields.Count; ++i) {
    const TResultField* item = select->ResultFieldAt(i);
    auto* value = new TUpdateValue(this);
    UpdateValues.Add(value);
    value->Text = item->ExpressionText;
    if (select->LiveRequested) {
      value->Expression = CopyExpressionTree(item->Expression);
      continue;
    }
    TExpToken* column = GetExpToken();
    value->Expression = column;
    column->Kind = etColumn;
    column->ColumnName = item->ResultName;
    column->Text = item->ResultName.Str();
    // An aggregate is stored as its result computes it (AVG a float), not as its
    // argument.
    TakeResultFieldColumn(*item, column);
  }
}

void TDataQuery::AddTableUpdateFields(TSourceTable* table) {
  TEngineFieldDesc desc;
  for (std::uint16_t number = 1; table->Cursor->GetTableFieldDesc(number, desc); ++number) {
    auto* field = new TUpdateField(this);
    UpdateFields.Add(field);
    TakeFieldDesc(*field, table, desc);
  }
}

void TDataQuery::ResolveUpdateFields(bool starAllowed) {
  for (std::int32_t i = 0; i < UpdateFields.Count;) {
    TUpdateField* field = UpdateFieldAt(i);
    auto fail = [&] {
      RaiseSqlError("Invalid column name '" + field->ColumnName.Str() + "'" + " or table correlation name " + "'" +
                    field->CorrelationName.Str() + "'" + " specified in table columns");
    };
    if (!(field->ColumnName == "*")) {
      // Only a field of the table itself: a lookup that finds a table but no field
      // (an empty name, a correlation name alone) binds nothing.
      std::uint16_t number = 0;
      TSourceTable* table = FindSourceColumn(field->CorrelationName, field->ColumnName, number);
      field->SourceTable = table;
      TEngineFieldDesc desc;
      if (!table || number == 0 || !table->Cursor->GetTableFieldDesc(number, desc)) fail();
      TakeFieldDesc(*field, table, desc);
      ++i;
      continue;
    }
    if (!starAllowed) fail();
    TSourceTable* table = FindSourceColumn(field->CorrelationName, "*");
    if (!table) fail();
    UpdateFields.Delete(i);
    delete field;
    AddTableUpdateFields(table);
    i = UpdateFields.Count;
  }
  if (UpdateFields.Count != UpdateValues.Count) RaiseSqlError("The number of values must match the number of table columns");
}

void TDataQuery::CheckUpdateValues() {
  TFormatSettingsScope formats(GetLanguageID(), GetSortID());
  for (std::int32_t i = 0; i < UpdateFields.Count; ++i) {
    const TUpdateField* field = UpdateFieldAt(i);
    TExpToken* root = UpdateValueAt(i)->Expression;
    if (!InsertSelect) CheckExpression(kErrSql, "", "update values", root, nullptr, this, &ResolveSourceColumn, false);
    if (root->Kind != etConstant || root->DataType == field->DataType) continue;
    if (root->DataType == fldString && IsDateOrTimeType(field->DataType)) {
      root->ResizeValue(kConversionBufferSize);
      if (!TextToDateTimeValue(root->Value, field->DataType))
        RaiseSqlError("Date, time, or timestamp expression expected, instead found '" + root->Text + "'" +
                      " in update values");
      root->DataType = field->DataType;
      root->SetSize(field->Size);
      root->Scale = field->Scale;
    } else if (!AreCompatibleOperands(opEqual, field->DataType, field->SubType, root->SubType, root->DataType)) {
      RaiseSqlError("Type mismatch between " + std::string("column") + " " + "'" + field->StoredName.Str() + "'" +
                    " and " + "constant" + " " + "'" + root->Text + "'" + " in update values");
    }
  }
}

}  // namespace vellum
