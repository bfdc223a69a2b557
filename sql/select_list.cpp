// The binding of the select list: every item found in a source table, "*" and "t.*"
// expanded into the tables' columns, the items' types, and unique result names.
#include <string>

#include "classlib/core/string_utils.h"
#include "engine/engine_field_desc.h"
#include "expressions/exp_token_stack.h"
#include "expressions/expression_checker.h"
#include "sql/data_query.h"
#include "sql/source_table.h"
#include "support/format_settings_lock.h"
#include "support/text_helpers.h"

namespace vellum {
namespace {

// Turns the parsed select list into the final result columns. ResolveSelectList first binds each
// item to a source table and replaces star items through AddTableColumns, then checks all
// expressions, then copies their types and sizes into the items. Names come from
// DefaultResultName, which compares with the whole list, items not yet bound included.
// IsAllAggregates and IsCountOnly read flags on the items; CountStar is set during resolution, so
// IsCountOnly has to be asked afterwards.
[[noreturn]] void RaiseColumnName(const TResultField& item) {
  RaiseSqlError("Invalid column name '" + item.SourceColumn.Str() + "'" + " or table correlation name " + "'" +
                item.CorrelationName.Str() + "'" + " specified in source columns");
}

// The default name's prefix for an aggregate, "" for none.
std::string_view AggregatePrefix(TAggregateKind kind) {
  switch (kind) {
    case akSum: return "Sum Of ";
    case akMin: return "Min Of ";
    case akMax: return "Max Of ";
    case akAvg: return "Average Of ";
    case akCount: return "Count Of ";
    default: return "";
  }
}

// A string is allowed one more than a byte field: with a limit of L, a string of size L + 1 passes
// and a byte field of that size does not. Other types are not limited here.
bool ExceedsFieldSize(TEngineFieldType type, std::int32_t size) {
  if (type == fldString) return size - 1 > kMaxResultFieldSize;
  return (type == fldBytes || type == fldVarBytes) && size > kMaxResultFieldSize;
}

}  // namespace

void TDataQuery::ResolveSelectList() {
  std::int32_t n = 0;
  std::int32_t i = 0;
  bool aggregateSeen = false;
  bool plainSeen = false;
  // At the top of each turn i equals n: the first n entries are finished and numbered, the rest
  // are as parsed. In A, T.*, B with three columns in T, A takes 1, the star becomes 2 to 4 and B
  // takes 5.
  while (i < ResultFields.Count) {
    TResultField* f = ResultFieldAt(i);
    if (f->Aggregate != akNone) {
      aggregateSeen = true;
      if (f->Aggregate == akCount && f->SourceColumn == "*") {
        // COUNT(*) is bound to the table's first field; it counts rows all the same.
        f->CountStar = 1;
        TSourceTable* t = FindSourceColumn(f->CorrelationName, "*");
        if (!t) RaiseColumnName(*f);
        const std::string kept = f->ResultName.Str();
        f->CorrelationName = t->CorrelationName;
        std::uint16_t number = 0;
        std::string name;
        t->GetFirstField(number, name);
        f->SetSourceColumn(name);
        f->SourceFieldNo = number;
        // Named while the star is still known: the default is "Count Of *", which the naming
        // further down then keeps as a given name instead of using the first field's name.
        f->ResultName = DefaultResultName("*", kept, akCount, f);
      }
    } else {
      plainSeen = true;
    }
    if (!(f->SourceColumn == "*")) {
      std::uint16_t fieldNumber = 0;
      TSourceTable* t = FindSourceColumn(f->CorrelationName, f->SourceColumn, fieldNumber);
      f->SourceTable = t;
      if (!t) RaiseColumnName(*f);
      f->CorrelationName = t->CorrelationName;
      f->ResultFieldNo = static_cast<std::uint16_t>(++n);
      if (f->Calculated) {
        f->ResultName = DefaultResultName("", f->ResultName, f->Aggregate, f);
      } else {
        f->SourceFieldNo = fieldNumber;
        f->ResultName = DefaultResultName(f->SourceColumn, f->ResultName, f->Aggregate, f);
      }
      ++i;
      continue;
    }
    if (!f->ResultName.Empty())
      RaiseSqlError("Invalid use of column correlation name '" + f->ResultName.Str() + "'" + " for " + "'" +
                    f->SourceColumn.Str() + "'" + " specified in source columns");
    if (!f->CorrelationName.Empty()) {
      TSourceTable* t = FindSourceColumn(f->CorrelationName, "*");
      if (!t) RaiseColumnName(*f);
      ResultFields.Delete(i);
      delete f;
      AddTableColumns(t, n);
    } else {
      // The tables in the order the statement names them, whatever the join order.
      TSystemList tables;
      // A copy is sorted, so Sources itself keeps the join order.
      tables.Assign(Sources);
      tables.Sort(&CompareTextOrder);
      ResultFields.Delete(i);
      delete f;
      for (std::int32_t k = 0; k < tables.Count; ++k) AddTableColumns(tables.At<TSourceTable>(k), n);
    }
    // The inserted columns are already bound and are skipped. If the tables yield none, i stays
    // put and now points at the next item.
    i = n;
  }

  if (ResultFields.Count > kMaxResultColumns)
    RaiseSqlError("Maximum number of columns (" + std::to_string(kMaxResultColumns) + ") in result set exceeded");
  // A star item counts as plain, so T.*, COUNT(*) needs a GROUP BY just as Name, COUNT(*) does.
  if (aggregateSeen && plainSeen && !Grouped)
    RaiseSqlError("Invalid use of aggregate function(s), the necessary GROUP BY clause is missing");

  {
    // The columns added for a star go through this check too; the loop below then takes each
    // item's type from its checked expression.
    TFormatSettingsScope formats(GetLanguageID(), GetSortID());
    for (std::int32_t k = 0; k < ResultFields.Count; ++k)
      CheckExpression(kErrSql, "", "source columns", ResultFieldAt(k)->Expression, nullptr, this,
                      &ResolveSourceColumn, false);
  }
  ResultHasBlobs = 0;
  for (std::int32_t k = 0; k < ResultFields.Count; ++k) {
    TResultField* f = ResultFieldAt(k);
    const TExpToken* root = f->Expression;
    if (f->Calculated && root->Kind == etColumn) {
      // A string constant that names a column was checked into a plain column.
      f->Calculated = 0;
      f->CorrelationName = root->TableName;
      f->SourceTable = root->SourceTable;
      f->SetSourceColumn(root->ColumnName);
      f->SourceFieldNo = static_cast<std::uint16_t>(root->FieldNo);
      if (f->NameNotGiven) f->ResultName = root->ColumnName;
    }
    // The limit is tested on the full size, before it is kept in a byte.
    if (ExceedsFieldSize(root->DataType, root->Size))
      RaiseSqlError("Column expression '" + f->ExpressionText.Str() + "'" + " exceeds the maximum allowable field size");
    f->DataType = root->DataType;
    f->SubType = root->SubType;
    f->Size = static_cast<std::uint8_t>(root->Size);
    f->Scale = root->Scale;
    if (f->Calculated && f->DataType == fldBlob) HasCalculatedBlob = 1;
    if (f->DataType == fldBlob) ResultHasBlobs = 1;
  }
}

// On entry and on return, number is the count of finished columns. The caller removes the star
// item first, or it would remain behind the new columns.
void TDataQuery::AddTableColumns(TSourceTable* table, std::int32_t& number) {
  TEngineFieldDesc desc;
  const std::uint16_t count = table->Cursor->GetFieldCount();
  for (std::uint16_t k = 1; k <= count; ++k) {
    // A field without a description uses up no number, so the result numbers have no gaps.
    if (!table->Cursor->GetTableFieldDesc(k, desc)) continue;
    const std::string name = desc.GetName();
    ++number;
    auto* f = new TResultField(this);
    ResultFields.Insert(number - 1, f);
    f->SourceTable = table;
    f->CorrelationName = table->CorrelationName;
    f->SetSourceColumn(name);
    f->SourceFieldNo = desc.Number;
    f->ResultFieldNo = static_cast<std::uint16_t>(number);
    // With ID in two joined tables, the second becomes ID_1.
    f->ResultName = DefaultResultName(name, name, akNone, f);
    f->ExpressionText = name;
    f->DataType = desc.DataType;
    f->SubType = desc.SubType;
    f->Size = desc.StoredSize;
    f->Scale = desc.StoredScale;
    // Checked later against this very table through its correlation name.
    TExpToken* column = GetExpToken();
    column->Kind = etColumn;
    column->Text = name;
    column->ColumnName = name;
    column->TableName = table->CorrelationName;
    f->Expression = column;
  }
}

// A given name wins. Without one, SUM(Price) becomes "Sum Of Price", a calculated sum "Sum Of
// Expr" and a calculated item "Expression". The item itself is left out of the comparison, so it
// cannot clash with its own earlier name.
std::string TDataQuery::DefaultResultName(std::string_view sourceName, std::string_view givenName,
                                          TAggregateKind kind, const TResultField* item) const {
  std::string base = RightPart(givenName, kResultNameLength);
  if (base.empty()) {
    if (kind == akNone)
      base = sourceName.empty() ? std::string("Expression") : std::string(sourceName);
    else
      base = std::string(AggregatePrefix(kind)) + std::string(sourceName.empty() ? "Expr" : sourceName);
  }
  std::string result = base;
  std::int32_t counter = 0;
  // A new suffix can match an entry already passed, so the list is walked again until nothing
  // matches. With ID_1 and ID present, another ID becomes ID_1, matches on the second walk and
  // ends as ID_2.
  for (bool matched = true; matched;) {
    matched = false;
    for (std::int32_t k = 0; k < ResultFields.Count; ++k) {
      const TResultField* other = ResultFieldAt(k);
      if (other == item || !classlib::AnsiSameText(other->ResultName, result)) continue;
      ++counter;
      result = SuffixedName(base, std::to_string(counter));
      matched = true;
    }
  }
  return result;
}

std::string TDataQuery::SuffixedName(std::string_view base, std::string_view suffix) {
  std::string whole = std::string(base) + "_" + std::string(suffix);
  if (whole.size() <= static_cast<std::size_t>(kResultNameLength)) return whole;
  // Room for the suffix and its underscore, 3 for "12". The base is shortened, not the number,
  // which keeps the names apart.
  const auto k = static_cast<std::int32_t>(suffix.size() + 1);
  return RightPart(base, kResultNameLength - k) + "_" + std::string(suffix);
}

bool TDataQuery::IsAllAggregates() const {
  for (std::int32_t k = 0; k < ResultFields.Count; ++k)
    if (ResultFieldAt(k)->Aggregate == akNone) return false;
  return true;
}

// COUNT of a named column does not qualify, as CountStar marks COUNT(*). Conditions and grouping
// are not looked at here.
bool TDataQuery::IsCountOnly() const {
  if (Sources.Count != 1 || ResultFields.Count != 1) return false;
  const TResultField* item = ResultFieldAt(0);
  return item->Aggregate == akCount && item->CountStar;
}

}  // namespace vellum
