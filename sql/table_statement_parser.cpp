// The grammar of the table and index statements: CREATE TABLE, CREATE INDEX, ALTER
// TABLE, DROP TABLE and DROP INDEX, walked token by token with the statement's parser
// into TCreateField and TCreateIndex nodes and the query's table options. Column names
// and types are elements of the expression grammar; the table engine validates the
// definitions when the statement runs.
#include <string>

#include "expressions/expression_checker.h"
#include "expressions/expression_tree.h"
#include "sql/data_query.h"
#include "sql/parse_helpers.h"

namespace vellum {
namespace {

constexpr std::string_view kColumnContext = "table column";

// The words that start a key clause.
bool StartsKeyClause(const TExpressionParser& p) {
  // The index options are listed because they may stand before PRIMARY, as in DESC PRIMARY KEY
  // (a). A match therefore promises no PRIMARY; ParseKeyClause checks for it.
  return IsAnyKeyword(p, {"CONSTRAINT", "PRIMARY", "UNIQUE", "ASC", "ASCENDING", "DESC", "DESCENDING", "NOCASE"});
}

}  // namespace

// ---- Elements ------------------------------------------------------------------------------

void TDataQuery::ParseColumnDefinition(TCreateField* field, bool typeRequired) {
  TExpressionParser& p = Parser();
  TExpToken* node = ParseElement(kColumnContext, TEntry::Primary, 0, "Table column name is empty", true);
  // A string is a column name too.
  if (node->Kind == etConstant && !node->IsParameter && node->DataType == fldString) {
    node->Kind = etColumn;
    node->ColumnName = node->Text;
  }
  // A second call for the same field, as in REDEFINE a b, puts a's node under b's, and
  // TakeDefinition reads the two names from that shape. On a first call Definition is null and the
  // operand stays empty.
  node->Left = field->Definition;
  field->Definition = node;
  // The element may bring a type of its own, as a string constant does. Once cleared, a 0 after
  // ParseDataType means that no type was written.
  node->DataType = 0;
  TContextScope context(p, kColumnContext);
  p.ParseDataType(node, 0, !typeRequired);
  if (node->DataType == 0) return;
  // The arguments are checked as CAST's are; a BYTES without a length has 10 bytes
  // (the first name of a REDEFINE is no operand whose size it could take).
  TExpToken* left = node->Left;
  node->Left = nullptr;
  try {
    CheckCastArguments(kErrSql, "", kColumnContext, node);
  } catch (...) {
    // The node already belongs to the field, so the link must be back before the error leaves;
    // otherwise the field's destructor would not reach the first name's node.
    node->Left = left;
    throw;
  }
  node->Left = left;
}

void TDataQuery::ParseIndexColumn(TCreateIndex* index) {
  // A name written as a string stays a constant in the chain, where ParseColumnDefinition would
  // turn it into a column node; CollectColumnNames takes the constant's text instead.
  index->AppendColumn(ParseElement("index column", TEntry::Primary, 0, "Index column name is empty", true));
}

// Reads the index as if it were a column reference: for t.i the qualifier t becomes TableName and
// the column part i becomes IndexName.
void TDataQuery::ParseIndexName() {
  TExpTreeHolder node(
      ParseElement("index name expression", TEntry::Primary, 0, "Index name expression is empty", true));
  TableName = node->TableName.View();
  IndexName = node->ColumnName.View();
}

// ---- Shared clauses -------------------------------------------------------------------------

void TDataQuery::ParseTargetTable(std::string_view message, bool takeName) {
  TExpressionParser& p = Parser();
  if (!IsWordOrString(p)) RaiseFound(p, message);
  if (p.IsKeyword("MEMORY")) {
    InMemory = 1;
    p.NextToken();
    if (!IsWordOrString(p)) RaiseFound(p, "Table name expected, instead found '");
  }
  // Callers that pass false find the parser still on the name: ParseCreateTable first tests it for
  // being empty, and ParseDropIndex reads it together with the index name.
  if (!takeName) return;
  TableName = p.TokenText();
  p.NextToken();
}

// The clauses are tested once each in a fixed order: AT, DESCRIPTION, NOT NULL, DEFAULT, MIN, MAX,
// CHARCASE. In DEFAULT 0 NOT NULL the test for NOT has already passed, so NOT stays unread and the
// caller meets it where a comma or the rest of the statement should come.
void TDataQuery::ParseColumnAttributes(TCreateField* field, bool alter) {
  TExpressionParser& p = Parser();
  if (p.IsTokenKind(',')) return;
  // One token, whatever its kind, as written.
  auto text = [&p](TString255& target, std::uint8_t& given) {
    p.NextToken();
    target = p.TokenText();
    // Tells a clause with an empty value from one that was not written.
    given = 1;
    p.NextToken();
  };
  if (alter && p.IsKeyword("AT")) {
    p.NextToken();
    field->Position = ReadColumnPosition();
  }
  if (p.IsKeyword("DESCRIPTION")) text(field->Description, field->DescriptionGiven);
  if (p.IsKeyword("NOT")) {
    p.NextToken();
    ExpectKeyword(p, "NULL", "NULL keyword expected after NOT keyword, instead found '");
    field->Required = 1;
    field->RequiredGiven = 1;
  }
  if (p.IsKeyword("DEFAULT")) text(field->Default, field->DefaultGiven);
  if (p.IsKeyword("MIN") || p.IsKeyword("MINIMUM")) text(field->Minimum, field->MinimumGiven);
  if (p.IsKeyword("MAX") || p.IsKeyword("MAXIMUM")) text(field->Maximum, field->MaximumGiven);
  if (p.IsKeyword("CHARCASE")) {
    p.NextToken();
    if (p.IsKeyword("UPPER"))
      field->CharCase = 2;
    else if (p.IsKeyword("LOWER"))
      field->CharCase = 1;
    else if (p.IsKeyword("NOCHANGE"))
      field->CharCase = 0;
    else
      RaiseFound(p, "UPPER, LOWER, or NOCHANGE keyword expected after CHARCASE keyword, instead found '");
    // NOCHANGE gives CharCase the same 0 as its default, so this flag alone shows that the clause
    // was written.
    field->CharCaseGiven = 1;
    p.NextToken();
  }
}

// Takes the options in the order UNIQUE, direction, NOCASE, and may take none. What is not written
// keeps the defaults of TCreateIndex: not unique, ascending, NoCase off.
void TDataQuery::ParseIndexOptions(TCreateIndex* index) {
  TExpressionParser& p = Parser();
  if (p.IsKeyword("UNIQUE")) {
    index->Unique = 1;
    p.NextToken();
  }
  if (p.IsKeyword("ASC") || p.IsKeyword("ASCENDING")) {
    index->Descending = 0;
    p.NextToken();
  } else if (p.IsKeyword("DESC") || p.IsKeyword("DESCENDING")) {
    index->Descending = 1;
    p.NextToken();
  }
  if (p.IsKeyword("NOCASE")) {
    index->NoCase = 1;
    p.NextToken();
  }
}

void TDataQuery::ParseKeyClause(TCreateIndex* index) {
  TExpressionParser& p = Parser();
  if (p.IsKeyword("CONSTRAINT")) {
    p.NextToken();
    p.NextToken();  // the constraint's name is not kept
  }
  // The options sit between the constraint's name and PRIMARY: CONSTRAINT c UNIQUE DESC PRIMARY
  // KEY (a, b).
  ParseIndexOptions(index);
  ExpectKeyword(p, "PRIMARY", "PRIMARY keyword expected, instead found '");
  ExpectKeyword(p, "KEY", "KEY keyword expected after PRIMARY keyword, instead found '");
  ParseKeyColumns(index);
}

// Shared by the key clauses and CREATE INDEX. The loop reads a column before it looks for a comma,
// so an empty list is not taken as a key without columns but goes to ParseIndexColumn. Without
// COMPRESS the index keeps icNone.
void TDataQuery::ParseKeyColumns(TCreateIndex* index) {
  TExpressionParser& p = Parser();
  ExpectSymbol(p, '(', "Left parentheses expected after KEY keyword, instead found '");
  for (;;) {
    ParseIndexColumn(index);
    if (!p.IsTokenKind(',')) break;
    p.NextToken();
  }
  ExpectSymbol(p, ')', "Right parentheses expected after primary key clause, instead found '");
  if (!p.IsKeyword("COMPRESS")) return;
  p.NextToken();
  if (p.IsKeyword("FULL"))
    index->Compression = icFull;
  else if (p.IsKeyword("DUPBYTE"))
    index->Compression = icDupByte;
  else if (p.IsKeyword("TRAILBYTE"))
    index->Compression = icTrailByte;
  else if (p.IsKeyword("NONE"))
    index->Compression = icNone;
  else
    RaiseFound(p, "FULL, DUPBYTE, TRAILBYTE, or NONE keyword expected after COMPRESS keyword, instead found '");
  p.NextToken();
}

// The order of the options is fixed, because a test looks at the current token once and parsing
// never returns to it. If BLOB BLOCK SIZE comes before DESCRIPTION, the word DESCRIPTION stays
// unread, and the caller's check for the closing parenthesis or the statement's end meets it.
void TDataQuery::ParseTableStatementOptions(bool alter) {
  TExpressionParser& p = Parser();
  if (p.IsKeyword("DESCRIPTION")) {
    p.NextToken();
    Description = p.TokenText();
    DescriptionGiven = 1;
    p.NextToken();
  }
  if (p.IsKeyword("BLOB")) {
    p.NextToken();
    ExpectKeyword(p, "BLOCK", "BLOCK keyword expected after BLOB keyword, instead found '");
    ExpectKeyword(p, "SIZE", "SIZE keyword expected after BLOCK keyword, instead found '");
    BlobBlockSize = static_cast<std::uint16_t>(ReadBlobBlockSize());
    BlobBlockSizeGiven = 1;
  }
  ParseLanguageOption();
  ParseEncryptionOption();
  if (p.IsKeyword("USER")) {
    p.NextToken();
    ExpectKeyword(p, "MAJOR", "MAJOR keyword expected after USER keyword, instead found '");
    ExpectKeyword(p, "VERSION", "VERSION keyword expected after MAJOR keyword, instead found '");
    UserMajorVersion = static_cast<std::uint16_t>(ReadUserVersion());
    UserMajorVersionGiven = 1;
  }
  if (p.IsKeyword("USER")) {
    p.NextToken();
    ExpectKeyword(p, "MINOR", "MINOR keyword expected after USER keyword, instead found '");
    ExpectKeyword(p, "VERSION", "VERSION keyword expected after MINOR keyword, instead found '");
    UserMinorVersion = static_cast<std::uint16_t>(ReadUserVersion());
    UserMinorVersionGiven = 1;
  }
  // LAST AUTOINC and NOBACKUP belong to ALTER TABLE; in CREATE TABLE they stay unread and fail at
  // the closing parenthesis.
  if (!alter) return;
  if (p.IsKeyword("LAST")) {
    p.NextToken();
    ExpectKeyword(p, "AUTOINC", "AUTOINC keyword expected after LAST keyword, instead found '");
    LastAutoInc = ReadLastAutoInc();
  }
  if (p.IsKeyword("NOBACKUP")) {
    NoBackup = 1;
    p.NextToken();
  }
}

void TDataQuery::ParseStatementEnd(std::string_view message) {
  TExpressionParser& p = Parser();
  // A semicolon is passed, which leaves the parser on whatever follows the statement; without one
  // the text must end here.
  if (p.IsTokenKind(';')) {
    p.NextToken();
    return;
  }
  if (p.TokenKind != ltEnd) RaiseFound(p, message);
}

// ---- The statements ---------------------------------------------------------------------------

void TDataQuery::ParseCreateTable() {
  TExpressionParser& p = Parser();
  p.NextToken();
  const bool memory = p.IsKeyword("MEMORY");
  ParseTargetTable("Table name expected after CREATE TABLE keywords, instead found '", false);
  // An empty name would create the table under a temporary one.
  if (p.TokenText().empty())
    RaiseFound(p, memory ? "Table name expected, instead found '"
                         : "Table name expected after CREATE TABLE keywords, instead found '");
  TableName = p.TokenText();
  p.NextToken();
  ExpectSymbol(p, '(', "Left parentheses expected before list of table columns, instead found '");
  // A word that opens a key clause or a table option ends the columns, even right after a comma:
  // in (a INTEGER, PRIMARY KEY (a)) the second round stops at PRIMARY.
  while (!p.IsTokenKind(')') &&
         !(StartsKeyClause(p) || IsAnyKeyword(p, {"DESCRIPTION", "BLOB", "LANGUAGE", "ENCRYPTED", "USER"}))) {
    auto* field = new TCreateField(this);
    // The field joins the query's list before its parsing starts, so that the query still owns and
    // frees it when a later step raises an error. The index nodes are added the same way.
    CreateFields.Add(field);
    ParseColumnDefinition(field, true);
    ParseColumnAttributes(field, false);
    if (!p.IsTokenKind(',')) break;
    p.NextToken();
  }
  if (StartsKeyClause(p)) {
    auto* index = new TCreateIndex(this);
    CreateIndexes.Add(index);
    ParseKeyClause(index);
  }
  // The options stand inside the column list's parentheses, and no comma separates them from a key
  // clause.
  ParseTableStatementOptions(false);
  ExpectSymbol(p, ')', "Right parentheses expected after CREATE TABLE statement, instead found '");
  ParseStatementEnd("End of CREATE TABLE statement expected, instead found '");
}

void TDataQuery::ParseCreateIndex() {
  TExpressionParser& p = Parser();
  // Parsing starts on the word after CREATE, since UNIQUE, DESC or INDEX itself may stand there.
  // The other statements start on TABLE or, for DROP INDEX, on INDEX and step past it.
  auto* index = new TCreateIndex(this);
  CreateIndexes.Add(index);
  ParseIndexOptions(index);
  ExpectKeyword(p, "INDEX", "INDEX keyword expected, instead found '");
  if (!IsWordOrString(p)) RaiseFound(p, "Index name expected after INDEX keyword, instead found '");
  index->Name = p.TokenText();
  p.NextToken();
  ExpectKeyword(p, "ON", "ON keyword expected after index name, instead found '");
  ParseTargetTable("Table name expected after ON keyword, instead found '", true);
  ParseKeyColumns(index);
  ParseStatementEnd("End of CREATE INDEX statement expected, instead found '");
}

void TDataQuery::ParseAlterTable() {
  TExpressionParser& p = Parser();
  p.NextToken();
  ParseTargetTable("Table name expected after ALTER TABLE keywords, instead found '", true);
  while (p.IsKeyword("ADD") || p.IsKeyword("REDEFINE") || p.IsKeyword("DROP")) {
    const bool add = p.IsKeyword("ADD");
    const bool redefine = p.IsKeyword("REDEFINE");
    p.NextToken();
    // DROP takes no index options, so a key is recognised here by CONSTRAINT or PRIMARY alone. Its
    // node carries IsDrop but no name or columns.
    if (!add && !redefine && (p.IsKeyword("CONSTRAINT") || p.IsKeyword("PRIMARY"))) {
      if (p.IsKeyword("CONSTRAINT")) {
        p.NextToken();
        p.NextToken();
      }
      ExpectKeyword(p, "PRIMARY", "PRIMARY keyword expected, instead found '");
      ExpectKeyword(p, "KEY", "KEY keyword expected after PRIMARY keyword, instead found '");
      auto* index = new TCreateIndex(this);
      CreateIndexes.Add(index);
      index->IsDrop = 1;
    } else if (!add && !redefine) {
      if (p.IsKeyword("COLUMN")) p.NextToken();
      auto* field = new TCreateField(this);
      CreateFields.Add(field);
      field->IsDrop = 1;
      ParseColumnDefinition(field, false);
    } else if (StartsKeyClause(p)) {
      auto* index = new TCreateIndex(this);
      CreateIndexes.Add(index);
      index->IsAdd = add ? 1 : 0;
      index->IsRedefine = redefine ? 1 : 0;
      ParseKeyClause(index);
    } else {
      if (p.IsKeyword("COLUMN")) p.NextToken();
      auto* field = new TCreateField(this);
      CreateFields.Add(field);
      field->IsAdd = add ? 1 : 0;
      field->IsRedefine = redefine ? 1 : 0;
      // ADD needs a type; REDEFINE may leave it out, and the node's DataType is then 0.
      ParseColumnDefinition(field, add);
      // REDEFINE a b [type]: the second name is the new one.
      if (redefine && p.TokenKind != ltEnd && !p.IsTokenKind(',') &&
          !IsAnyKeyword(p, {"AT", "DESCRIPTION", "NOT", "DEFAULT", "MIN", "MINIMUM", "MAX", "MAXIMUM", "CHARCASE"}))
        ParseColumnDefinition(field, false);
      ParseColumnAttributes(field, true);
    }
    // A further action needs a comma and its own ADD, REDEFINE or DROP, as in ADD a INTEGER, DROP
    // b.
    if (!p.IsTokenKind(',')) break;
    p.NextToken();
  }
  ParseTableStatementOptions(true);
  ParseStatementEnd("End of ALTER TABLE statement expected, instead found '");
}

void TDataQuery::ParseDropTable() {
  Parser().NextToken();
  ParseTargetTable("Table name expected after TABLE keyword, instead found '", true);
  ParseStatementEnd("End of DROP TABLE statement expected, instead found '");
}

void TDataQuery::ParseDropIndex() {
  Parser().NextToken();
  ParseTargetTable("Table name expected after INDEX keyword, instead found '", false);
  ParseIndexName();
  ParseStatementEnd("End of DROP INDEX statement expected, instead found '");
}

}  // namespace vellum
