// The grammar of the row-changing statements INSERT, UPDATE and DELETE: the target
// table as the only source table, the target columns and their values, the WHERE
// condition and the options NOAUTOINC and COMMIT INTERVAL. Nothing is resolved here.
#include <string>

#include "expressions/expression_tree.h"
#include "sql/data_query.h"
#include "sql/query_statement.h"
#include "sql/source_table.h"
#include "sql/parse_helpers.h"

namespace vellum {
namespace {

// The correlation name after the target table: after AS (when AS is a keyword of the
// statement) a word or string, else any word or string but the words that go on with
// the statement.
void ParseTargetCorrelation(TExpressionParser& p, TSourceTable& table, bool afterAs,
                            std::initializer_list<std::string_view> statementWords) {
  // After AS the next word is taken without a look at statementWords, so UPDATE t AS SET SET a = 1
  // names the table SET. Without AS, those words leave the name unset and the token unread for the
  // caller.
  if (afterAs && p.IsKeyword("AS")) {
    p.NextToken();
    if (!IsWordOrString(p)) RaiseFound(p, "Symbol or string expected after AS keyword, instead found '");
  } else if (!IsWordOrString(p) || IsAnyKeyword(p, statementWords)) {
    return;
  }
  table.SetCorrelationName(p.TokenText());
  p.NextToken();
}

}  // namespace

// The target must be the first entry of Sources, because PrepareRowChange takes SourceAt(0) as the
// table to change. On return the parser stands behind the table name, at a possible correlation
// name.
TSourceTable* TDataQuery::ParseTargetTable(std::string_view nameMessage) {
  TExpressionParser& p = Parser();
  if (!IsWordOrString(p)) RaiseFound(p, nameMessage);
  auto* table = new TSourceTable(this);
  Sources.Add(table);
  // The word reads as a prefix here, so a table name still has to follow it.
  if (p.IsKeyword("MEMORY")) {
    table->InMemory = 1;
    p.NextToken();
    if (!IsWordOrString(p)) RaiseFound(p, nameMessage);
  }
  table->TextOrder = 1;
  table->SetTableName(p.TokenText());
  p.NextToken();
  return table;
}

void TDataQuery::ParseTargetColumn(TUpdateField* field, TEntry entry) {
  TExpToken* node = ParseElement("table column", entry, 0, "Table column name is empty", true);
  field->Column = node;
  // A quoted string names a column too, so that names with blanks can be written.
  if (node->Kind == etConstant && node->DataType == fldString && !node->IsParameter) {
    node->ColumnName = node->StringValue();
    if (!node->ColumnName.Empty()) {
      // The constant's type is kept in the Saved fields before the node turns into a column. An
      // empty string skips this and stays a constant, and its empty name is refused later in
      // ResolveUpdateFields.
      node->SavedDataType = node->DataType;
      node->SavedSubType = node->SubType;
      node->SavedSize = node->Size;
      node->SavedScale = node->Scale;
      node->Kind = etColumn;
      node->FromStringConstant = true;
    }
  }
  // ResolveUpdateFields looks the column up by these two copies, not by the node.
  field->CorrelationName = node->TableName;
  field->ColumnName = node->ColumnName;
}

void TDataQuery::ParseInsertColumn(TUpdateField* field) { ParseTargetColumn(field, TEntry::Expression); }

// The narrower entry leaves the = unread for ParseUpdate; as a full expression, a = 5 could be
// taken whole as a comparison.
void TDataQuery::ParseUpdateColumn(TUpdateField* field) { ParseTargetColumn(field, TEntry::Primary); }

void TDataQuery::ParseInsertValue(TUpdateValue* value) {
  value->Expression =
      ParseElement("value expression", TEntry::Expression, pfParameters, "Value expression is empty", true);
  // Kept for messages: StoreUpdateValue quotes this text when a value can't be converted to its
  // column's type.
  value->Text = Parser().MarkedText();
}

void TDataQuery::ParseUpdateValue(TUpdateValue* value) { ParseInsertValue(value); }

// A clause that the flags don't allow is not consumed, so it ends in endMessage like any other
// stray token.
void TDataQuery::ParseRowChangeEnd(bool where, bool noAutoInc, std::string_view endMessage) {
  TExpressionParser& p = Parser();
  if (where && p.IsKeyword("WHERE")) {
    p.NextToken();
    HasConditions = 1;
    ParseCondition(false);
  }
  // The options in this order only: NOAUTOINC, then COMMIT INTERVAL.
  if (noAutoInc && p.IsKeyword("NOAUTOINC")) {
    NoAutoInc = 1;
    p.NextToken();
  }
  if (p.IsKeyword("COMMIT")) {
    p.NextToken();
    ExpectKeyword(p, "INTERVAL", "INTERVAL keyword expected after COMMIT keyword, instead found '");
    const std::int32_t interval = ReadCommitInterval();
    // Checked before it is stored, since RowChanged divides by the interval (n % CommitInterval)
    // and zero would break it.
    if (interval <= 0)
      RaiseSqlError("COMMIT INTERVAL specified (" + std::to_string(interval) + ") is invalid, it must be " +
                    "greater than 0");
    CommitInterval = interval;
    // Makes the interval count even inside a caller's transaction, and stops the computed default
    // from replacing it. With 100 and 250 changed rows, commits come after rows 100 and 200;
    // Finish commits the last 50 only in the statement's own transaction.
    CommitIntervalGiven = 1;
  }
  if (p.IsTokenKind(';')) {
    p.NextToken();
    return;
  }
  if (p.TokenKind != ltEnd) RaiseFound(p, endMessage);
}

void TDataQuery::ParseInsert() {
  TExpressionParser& p = Parser();
  p.NextToken();
  RequestLive = 1;
  ExpectKeyword(p, "INTO", "INTO keyword expected, instead found '");
  if (!IsWordOrString(p)) RaiseFound(p, "Table name expected after INTO clause, instead found '");
  TSourceTable* table = ParseTargetTable("Table name expected after INTO keyword, instead found '");
  // AS is no keyword here: it would be the correlation name.
  ParseTargetCorrelation(p, *table, false, {"VALUES", "SELECT"});

  if (p.IsTokenKind('(')) {
    p.NextToken();
    for (;;) {
      auto* field = new TUpdateField(this);
      UpdateFields.Add(field);
      ParseInsertColumn(field);
      if (!p.IsTokenKind(',')) break;
      p.NextToken();
    }
    if (!p.IsTokenKind(')')) RaiseFound(p, "Right parentheses expected after list of table columns, instead found '");
    p.NextToken();
  } else {
    // Without a column list a single * stands for the whole table. ResolveUpdateFields replaces it
    // with one entry per table field in field number order, so a table of three fields needs three
    // values.
    auto* field = new TUpdateField(this);
    UpdateFields.Add(field);
    field->ColumnName = "*";
  }

  if (p.IsKeyword("VALUES")) {
    p.NextToken();
    if (!p.IsTokenKind('(')) RaiseFound(p, "Left parentheses expected after VALUES keyword, instead found '");
    p.NextToken();
    // Values pair with columns by position. Their counts are compared only in ResolveUpdateFields,
    // once a * has been expanded.
    for (;;) {
      auto* value = new TUpdateValue(this);
      UpdateValues.Add(value);
      ParseInsertValue(value);
      if (!p.IsTokenKind(',')) break;
      p.NextToken();
    }
    if (!p.IsTokenKind(')')) RaiseFound(p, "Right parentheses expected after list of values, instead found '");
    p.NextToken();
  } else if (p.IsKeyword("SELECT")) {
    // Set first: the nested SELECT leaves NOAUTOINC and COMMIT to this statement.
    InsertSelect = 1;
    auto* select = new TDataQuery(Statement);
    // Has to become the statement's second query: BuildInsertSelectValues and ExecuteInsertSelect
    // fetch it with QueryAt(1). UpdateValues stays empty until the former fills it from the result
    // columns.
    Statement->AddQuery(select);
    select->RequestLive = 1;
    select->Parse(true);
  } else {
    RaiseFound(p, "VALUES or SELECT  keyword expected, instead found '");
  }

  // No WHERE is accepted here; in INSERT ... SELECT it belongs to the nested query.
  ParseRowChangeEnd(false, true, "End of INSERT statement expected, instead found '");
}

void TDataQuery::ParseUpdate() {
  TExpressionParser& p = Parser();
  p.NextToken();
  RequestLive = 1;
  TSourceTable* table = ParseTargetTable("Table name expected, instead found '");
  ParseTargetCorrelation(p, *table, true, {"SET"});
  ExpectKeyword(p, "SET", "SET keyword expected, instead found '");
  // Column and value are added in pairs, and their order matters: ChangeRows stores each value
  // before evaluating the next. With a at 5, SET a = 1, b = a gives b the value 1.
  for (;;) {
    auto* field = new TUpdateField(this);
    UpdateFields.Add(field);
    ParseUpdateColumn(field);
    if (!p.IsTokenKind('='))
      RaiseFound(p, "Assignment (=) operator expected after column name, instead found '");
    p.NextToken();
    auto* value = new TUpdateValue(this);
    UpdateValues.Add(value);
    ParseUpdateValue(value);
    if (!p.IsTokenKind(',')) break;
    p.NextToken();
  }
  ParseRowChangeEnd(true, true, "End of UPDATE statement expected, instead found '");
}

void TDataQuery::ParseDelete() {
  TExpressionParser& p = Parser();
  p.NextToken();
  RequestLive = 1;
  ExpectKeyword(p, "FROM", "FROM keyword expected, instead found '");
  TSourceTable* table = ParseTargetTable("Table name expected, instead found '");
  // These words can follow the table directly, so in DELETE FROM t WHERE ... the WHERE must not
  // become the correlation name.
  ParseTargetCorrelation(p, *table, true, {"WHERE", "NOJOINOPTIMIZE", "COMMIT"});
  ParseRowChangeEnd(true, false, "End of DELETE statement expected, instead found '");
}

}  // namespace vellum
