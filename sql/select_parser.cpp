// The SELECT grammar: the text of a SELECT walked token by token with the statement's
// parser into the query's nodes, flags and options. Nothing is resolved here; names
// are stored as written.
#include <string>

#include "classlib/core/number_text.h"
#include "engine/engine_languages.h"
#include "expressions/exp_token_stack.h"
#include "expressions/expression_checker.h"
#include "expressions/expression_tree.h"
#include "sql/condition_nodes.h"
#include "sql/data_query.h"
#include "sql/query_statement.h"
#include "sql/source_table.h"

namespace vellum {
namespace {

// Reads a SELECT from left to right without going back: each part leaves the parser on the first
// token it does not own, and the next part goes on from there. ParseSelect takes the clauses in a
// fixed order and calls the other methods for items, tables, joins and conditions. ON and WHERE
// conditions end up together in WhereTree, where JoinMark tells the join comparisons apart, while
// HAVING keeps its own tree. Items and tables enter the query's lists before their text is read,
// so an error midway leaves them reachable there.
bool IsNameToken(const TExpressionParser& p) {
  return p.TokenKind == ltWord || p.TokenKind == ltBracketName || p.TokenKind == ltString;
}

// Used for table and correlation names, where a bracketed name is refused, unlike for columns and
// aliases.
bool IsWordOrString(const TExpressionParser& p) { return p.TokenKind == ltWord || p.TokenKind == ltString; }

// beginning + the current token's text + "'".
[[noreturn]] void RaiseFound(const TExpressionParser& p, std::string_view beginning) {
  RaiseSqlError(std::string(beginning) + p.TokenText() + "'");
}

// On return the parser stands on the token after the keyword; a mismatch raises an error and
// consumes nothing.
void ExpectKeyword(TExpressionParser& p, std::string_view keyword, std::string_view message) {
  if (!p.IsKeyword(keyword)) RaiseFound(p, message);
  p.NextToken();
}

bool IsAnyKeyword(const TExpressionParser& p, std::initializer_list<std::string_view> words) {
  for (std::string_view word : words)
    if (p.IsKeyword(word)) return true;
  return false;
}

}  // namespace

// The clauses after FROM are optional, but each is looked for once, in this order. A WHERE after
// ORDER BY is therefore left unread and raises the end-of-statement error; in a nested SELECT it
// is left to the enclosing statement.
void TDataQuery::ParseSelect() {
  TExpressionParser& p = Parser();
  p.NextToken();
  if (p.IsKeyword("ALL")) p.NextToken();
  // Not an alternative to ALL: SELECT ALL DISTINCT is accepted and sets Distinct.
  if (p.IsKeyword("DISTINCT")) {
    Distinct = 1;
    p.NextToken();
  }

  // The select list, with an alias after AS or written directly after the item.
  auto readAlias = [&](TResultField* field, std::string_view message) {
    if (!IsNameToken(p)) RaiseFound(p, message);
    field->ResultName = p.TokenText();
    // Keeps the alias when ResolveSelectList later finds that a string item names a column.
    field->NameNotGiven = 0;
    p.NextToken();
    if (p.IsTokenKind('.')) {
      // Two names with a point: the second is the alias.
      p.NextToken();
      if (!IsNameToken(p)) RaiseFound(p, "Symbol or string expected after table correlation name, instead found '");
      field->ResultName = p.TokenText();
      p.NextToken();
    }
  };
  for (;;) {
    auto* field = new TResultField(this);
    ResultFields.Add(field);
    ParseResultField(field);
    // INTO and FROM are words too, so an alias without AS has to exclude them, or SELECT Name FROM
    // Customer would take FROM as the alias. After AS no word is excluded.
    if (p.IsKeyword("AS")) {
      p.NextToken();
      readAlias(field, "Symbol or string expected after AS keyword, instead found '");
    } else if (IsNameToken(p) && !p.IsKeyword("INTO") && !p.IsKeyword("FROM")) {
      readAlias(field, "Symbol or string expected after AS keyword, instead found '");
    }
    if (!p.IsTokenKind(',')) break;
    p.NextToken();
  }

  if (p.IsKeyword("INTO")) {
    p.NextToken();
    if (p.IsKeyword("MEMORY")) {
      p.NextToken();
      InMemory = 1;
      if (!IsWordOrString(p)) RaiseFound(p, "Result table name expected in INTO MEMORY clause, instead found '");
    } else if (!IsWordOrString(p)) {
      RaiseFound(p, "Result table name expected in INTO clause, instead found '");
    }
    RequestLive = 0;  // a SELECT ... INTO never gives a live result
    TableName = p.TokenText();
    p.NextToken();
  }

  ExpectKeyword(p, "FROM", "FROM keyword expected, instead found '");
  for (;;) {
    ParseSourceTable(false, false, "Table name expected after FROM keyword, instead found '");
    // Joins are read before the comma is tested, so A JOIN B ON A.ID = B.ID, C is a joined pair
    // followed by a third table.
    if (IsAnyKeyword(p, {"JOIN", "INNER", "LEFT", "RIGHT"})) ParseJoins();
    if (!p.IsTokenKind(',')) break;
    MultiTable = 1;
    p.NextToken();
  }

  if (p.IsKeyword("WHERE")) {
    p.NextToken();
    HasConditions = 1;
    ParseCondition(false);
  }
  if (p.IsKeyword("GROUP")) {
    p.NextToken();
    ExpectKeyword(p, "BY", "BY keyword expected after GROUP keyword, instead found '");
    Grouped = 1;
    for (;;) {
      auto* item = new TGroupByField(this);
      GroupBy.Add(item);
      ParseOrderOrGroupItem(*item, "Column name or column number expected in GROUP BY clause, instead found '");
      if (!p.IsTokenKind(',')) break;
      p.NextToken();
    }
  }
  if (p.IsKeyword("HAVING")) {
    p.NextToken();
    HasHaving = 1;
    HavingGiven = 1;
    ParseHaving();
  }
  if (p.IsKeyword("ORDER")) {
    p.NextToken();
    ExpectKeyword(p, "BY", "BY keyword expected after ORDER keyword, instead found '");
    HasOrderBy = 1;
    for (;;) {
      auto* item = new TOrderByField(this);
      OrderBy.Add(item);
      ParseOrderOrGroupItem(*item, "Column name or column number expected in ORDER BY clause, instead found '");
      if (p.IsKeyword("ASC") || p.IsKeyword("ASCENDING")) {
        p.NextToken();
      } else if (p.IsKeyword("DESC") || p.IsKeyword("DESCENDING")) {
        item->Descending = 1;
        p.NextToken();
      }
      if (!p.IsTokenKind(',')) break;
      p.NextToken();
    }
    // Read after the last item: one flag for the whole ORDER BY, not for a single column.
    if (p.IsKeyword("NOCASE")) {
      OrderNoCase = 1;
      p.NextToken();
    }
  }
  ParseTableOptions();
  if (p.IsKeyword("NOJOINOPTIMIZE")) {
    NoJoinOptimize = 1;
    p.NextToken();
  }
  // A nested SELECT ends here: the enclosing statement goes on from this token.
  if (Nested) return;
  // The parser is left after the semicolon, and the text that follows is not examined here.
  if (p.IsTokenKind(';')) {
    p.NextToken();
    return;
  }
  if (p.TokenKind != ltEnd) RaiseFound(p, "End of SELECT statement expected, instead found '");
}

// Each option may be absent, but their order is fixed: WITH LOCKS, LANGUAGE, ENCRYPTED WITH. SORT
// is read only after a LANGUAGE, because its name is looked up within the language just set.
void TDataQuery::ParseTableOptions() {
  TExpressionParser& p = Parser();
  if (p.IsKeyword("WITH")) {
    p.NextToken();
    ExpectKeyword(p, "LOCKS", "LOCKS keyword expected after WITH keyword, instead found '");
    WithLocks = 1;
  }
  if (p.IsKeyword("LANGUAGE")) {
    p.NextToken();
    const std::string language = p.TokenText();
    if (!IsLanguageName(language))
      RaiseSqlError("Invalid language constant '" + language + "'" + " specified after LANGUAGE keyword");
    LanguageID = LanguageIdByName(language);
    LanguageGiven = 1;
    p.NextToken();
    if (p.IsKeyword("SORT")) {
      p.NextToken();
      const std::string sort = p.TokenText();
      if (!IsSortOrderName(LanguageID, sort))
        RaiseSqlError("Invalid sort constant '" + sort + "'" + " specified after SORT keyword");
      SortID = SortIdByName(LanguageID, sort);
      SortGiven = 1;
      p.NextToken();
    }
  }
  if (p.IsKeyword("ENCRYPTED")) {
    p.NextToken();
    ExpectKeyword(p, "WITH", "WITH keyword expected after ENCRYPTED keyword, instead found '");
    Password = p.TokenText();
    Encrypted = Password.Empty() ? 0 : 1;
    p.NextToken();
  }
}

// Tells a correlation name written without AS from the start of the next clause: in FROM Customer
// C WHERE, C is a name, but in FROM Customer WHERE the word is not. After a joined table ON has to
// follow, so other words count as names.
bool TDataQuery::IsCorrelationWord(bool afterJoinTable) const {
  const TExpressionParser& p = Parser();
  if (!IsWordOrString(p)) return false;
  if (afterJoinTable) return !p.IsKeyword("ON");
  if (IsAnyKeyword(p, {"LEFT", "RIGHT", "INNER", "JOIN", "WHERE", "ORDER", "GROUP", "HAVING", "WITH", "ENCRYPTED"}))
    return false;
  // The options of the INSERT that encloses this SELECT.
  const bool insertSelect = Nested && Statement->MainQuery && Statement->MainQuery->InsertSelect;
  return !(insertSelect && (p.IsKeyword("NOAUTOINC") || p.IsKeyword("COMMIT")));
}

TSourceTable* TDataQuery::ParseSourceTable(bool front, bool afterJoin, std::string_view nameMessage) {
  TExpressionParser& p = Parser();
  auto* table = new TSourceTable(this);
  if (front)
    Sources.Insert(0, table);
  else
    Sources.Add(table);
  if (p.IsKeyword("MEMORY")) {
    // Has to be set before SetTableName, which reads it to choose the database path.
    table->InMemory = 1;
    p.NextToken();
  }
  if (!IsWordOrString(p)) RaiseFound(p, nameMessage);
  // The count after insertion is the table's place in the text, even for one put in front. A RIGHT
  // JOIN B leaves Sources as B, A, but A has 1 and B has 2, so "*" still lists A's columns first.
  table->TextOrder = static_cast<std::uint16_t>(Sources.Count);
  table->SetTableName(p.TokenText());
  p.NextToken();
  if (p.IsKeyword("AS")) {
    p.NextToken();
    if (!IsWordOrString(p)) RaiseFound(p, "Symbol or string expected after AS keyword, instead found '");
    table->SetCorrelationName(p.TokenText());
    p.NextToken();
  } else if (IsCorrelationWord(afterJoin)) {
    table->SetCorrelationName(p.TokenText());
    p.NextToken();
  }
  CheckCorrelationName(table->CorrelationName, table);
  return table;
}

void TDataQuery::ParseJoins() {
  TExpressionParser& p = Parser();
  while (IsAnyKeyword(p, {"JOIN", "INNER", "LEFT", "RIGHT"})) {
    // 1 is inner, also for a bare JOIN, 2 is left and 3 is right. MarkJoinCondition stores it as
    // JoinMark.
    std::uint8_t kind = 1;
    if (p.IsKeyword("INNER")) {
      p.NextToken();
      if (!p.IsKeyword("JOIN")) RaiseFound(p, "JOIN keyword expected after INNER keyword, instead found '");
    } else if (p.IsKeyword("LEFT") || p.IsKeyword("RIGHT")) {
      const bool left = p.IsKeyword("LEFT");
      kind = left ? 2 : 3;
      p.NextToken();
      if (p.IsKeyword("OUTER")) p.NextToken();
      if (!p.IsKeyword("JOIN"))
        RaiseFound(p, left ? "JOIN keyword expected after LEFT or OUTER keyword, instead found '"
                           : "JOIN keyword expected after RIGHT or OUTER keyword, instead found '");
    }
    p.NextToken();  // JOIN
    MultiTable = 1;
    // A RIGHT join's table goes first: it is planned as a left join of that table.
    ParseSourceTable(kind == 3, true, "Table name expected after JOIN keyword, instead found '");
    ExpectKeyword(p, "ON", "ON keyword expected in JOIN clause, instead found '");
    TExpToken* condition = ParseCondition(true);
    HasConditions = 1;
    // Marks only the ON condition just read, although it already sits in WhereTree with the
    // others; WHERE comparisons are not marked here.
    MarkJoinCondition(kind, condition);
    if (p.IsKeyword("FULL")) RaiseSqlError("Full outer joins are currently not supported in Vellum SQL SELECT statements");
  }
}

// Takes a name, a qualified name or a column number. In C.Name, C is first stored as the column
// and moves to CorrelationName when the point is seen.
void TDataQuery::ParseOrderOrGroupItem(TGroupByField& item, std::string_view message) {
  TExpressionParser& p = Parser();
  if (IsNameToken(p)) {
    item.ColumnName = p.TokenText();
    p.NextToken();
    if (p.IsTokenKind('.')) {
      p.NextToken();
      item.CorrelationName = item.ColumnName;
      item.ColumnName = p.TokenText();
      p.NextToken();
    }
    return;
  }
  if (p.TokenKind != ltInteger) RaiseFound(p, message);
  std::int32_t value = 0;
  // A number beyond 32 bits names no column.
  if (!classlib::TryStrToInt(p.TokenText(), value)) value = 0xFFFF;
  item.ColumnNumber = static_cast<std::uint16_t>(value);
  p.NextToken();
}

// An aggregate can be calculated as well: SUM(Price) is tied to the column Price, while SUM(Price
// * 2) sets both Aggregate and Calculated. The caller reads the alias after this returns, so
// clearing ResultName here loses none.
void TDataQuery::ParseResultField(TResultField* field) {
  TExpressionParser& p = Parser();
  field->Expression = ParseElement("source column expression", TEntry::Expression,
                                   pfAggregates | pfAllColumns | pfExtendedPredicates,
                                   "Source column expression is empty", true);
  const std::string text = p.MarkedText();
  TExpToken* top = field->Expression;
  auto calculated = [&]() {
    field->Calculated = 1;
    field->ExpressionText = text;
    HasCalculated = 1;
  };
  auto column = [&](const TExpToken* node) {
    field->Calculated = 0;
    field->CorrelationName = node->TableName;
    field->SetSourceColumn(node->ColumnName);
  };
  if (top->Kind == etColumn) {
    column(top);
  } else if (top->Kind == etFunction && AggregateKindOf(top->Operator) != akNone) {
    field->Aggregate = AggregateKindOf(top->Operator);
    if (field->Aggregate == akAvg) HasAverage = 1;
    if (const TExpToken* argument = top->Left) {
      if (ContainsAggregate(argument)) RaiseSqlError("Aggregate functions cannot be nested");
      if (argument->Kind == etColumn) {
        column(argument);
        field->ResultName.Clear();  // an aggregate gets its default name when resolved
      } else {
        calculated();
      }
    }
  } else {
    // An aggregate has to be the whole item: SUM(Price) + 1 is refused, as its top node is the
    // addition.
    if (ContainsAggregate(top)) RaiseSqlError("Aggregate functions cannot be used within expressions");
    calculated();
  }
}

// Subselects are allowed in WHERE but not in ON, and aggregates in neither.
TExpToken* TDataQuery::ParseCondition(bool join) {
  TExpTreeHolder condition(ParseElement("WHERE or JOIN clause", TEntry::Expression,
                                        join ? pfExtendedPredicates | pfParameters
                                             : pfExtendedPredicates | pfParameters | pfSubSelects,
                                        "WHERE or JOIN clause is empty", false));
  // The holder lets go only after the tree has joined WhereTree, so it still has the tree if that
  // step raises an error. The returned pointer is for marking; the caller does not own it.
  AndCondition(WhereTree, condition.Get());
  return condition.Release();
}

// Aggregates are allowed here, and the tree stays apart from WhereTree.
void TDataQuery::ParseHaving() {
  HavingTree = ParseElement("HAVING clause", TEntry::Expression, pfAggregates, "HAVING clause is empty", false);
}

// Goes down through AND, OR and unary nodes to the single conditions, left sides by recursion and
// right sides by the loop. For A.ID = B.ID AND B.Qty > 5, the AND and both comparisons become
// Planned, but only the first comparison gets JoinMark, because it has columns on both sides.
void TDataQuery::MarkJoinCondition(std::uint8_t kind, TExpToken* condition) {
  for (TExpToken* node = condition; node;) {
    node->Planned = 1;
    if (node->Kind == etUnary) {
      node = node->Left;
    } else if (node->Kind == etBinary && (node->Operator == opAnd || node->Operator == opOr)) {
      MarkJoinCondition(kind, node->Left);
      node = node->Right;
    } else {
      if (node->Kind == etBinary && IsComparison(node->Operator) && ReferencesColumn(node->Left) &&
          ReferencesColumn(node->Right))
        node->JoinMark = kind;
      return;
    }
  }
}

}  // namespace vellum
