// The table and index statements: their messages, what they create and change (read
// back through the table engine), the listed edge cases, the limits refused before the
// descriptors are filled, and exclusive work on a table another process holds open.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/data_cursor.h"
#include "engine/data_session.h"
#include "sql/query_statement.h"
#include "result_rows.h"
#include "sql_test_support.h"
#include "support/file_peer_client.h"

namespace vellum {
namespace {

using testing::SqlTest;
using testing::V;

// Fixture for statements that return no rows. Its Run hides the base class's, which hands back a
// cursor, so a SELECT can't go through it. A test changes a table with Run or Failure, then reads
// it back with Shape, Rows or FileThere, which ask the table engine or the disk and not the
// statement that did the work.
class TableStatementsTest : public SqlTest {
 protected:
  // Prepares and executes in one step, and expects no cursor and a count of 0 even where rows were
  // copied or dropped on the way. Engine errors pass through to the caller.
  void Run(const std::string& text) {
    TQueryStatement& s = NewStatement();
    std::int32_t end = 0;
    s.Prepare(text, end);
    TDataCursor* cursor = nullptr;
    s.Execute(cursor);
    EXPECT_EQ(cursor, nullptr);
    EXPECT_EQ(s.GetRowsAffected(), 0);
    // Reached only on success. When Prepare or Execute throws, the statement stays in statement_,
    // which is why Failure resets it again.
    statement_.reset();
  }
  // The engine code of a failure, with its message.
  std::string Failure(const std::string& text) {
    // Gives the whole message with its "Vellum Engine Error # n" start, where ErrorOf cuts that
    // start off for SQL errors. An exception of another type isn't caught and fails the test.
    try {
      Run(text);
    } catch (const EVellumEngineError& e) {
      statement_.reset();
      return e.Message();
    }
    // A statement that unexpectedly succeeds comes back as this text, so the caller's comparison
    // fails and prints it.
    return "(no error)";
  }

  // "name:type:size[:required][:default]" for each field, then "key:f1,f2" of the
  // primary index and "name:f1" for each secondary one.
  std::string Shape(const std::string& table) {
    TDataCursor c(directory_);
    c.SetTableName(table);
    c.Open();
    std::string text;
    for (std::uint16_t f = 1; f <= c.GetFieldCount(); ++f) {
      TEngineFieldDesc d;
      c.GetFieldDescByPosition(f, d);
      // Type and size are printed as plain numbers: an INTEGER column a gives "a:6:0" and b
      // CHAR(20) gives "b:1:20".
      text += d.GetName() + ":" + std::to_string(d.DataType) + ":" + std::to_string(d.Size);
      if (d.Required) text += ":req";
      if (!d.GetDefaultValue().empty()) text += ":=" + d.GetDefaultValue();
      text += " ";
    }
    // Position 0 is the primary index and the secondary ones follow from 1, so the loop runs up to
    // the count itself. With one secondary index it visits 0 and 1.
    for (std::int32_t i = 0; i <= c.GetSecondaryIndexCount(); ++i) {
      TEngineIndexDesc x;
      c.GetIndexDesc(static_cast<std::uint8_t>(i), x);
      // Position 0 is still there in a table with no primary index, so it must be told apart by
      // this call and not by the count.
      if (i == 0 && c.HasNoPrimaryIndex()) {
        text += "nokey";
        continue;
      }
      // The field part already ended in a space and " key" brings another, so expected texts have
      // two spaces before "key:" but one before "nokey" and before the name of a secondary index.
      text += (i == 0 ? std::string(" key") : " " + x.GetName()) + ":";
      // Fields are given by their number in the table, from 1, in the order of the index: PRIMARY
      // KEY (B, a) on columns a, b prints "2,1".
      for (std::int32_t k = 0; k < x.FieldCount; ++k) text += (k ? "," : "") + std::to_string(x.FieldNumbers[k]);
      if (x.Unique) text += ":u";
    }
    return text;
  }
  // The rows of a table in its primary order, "1,x|2,y".
  std::vector<std::string> Rows(const std::string& table) {
    TDataCursor c(directory_);
    c.SetTableName(table);
    c.Open();
    return testing::ResultRows(c);
  }
  bool FileThere(const std::string& name) const { return std::filesystem::exists(FileName(name)); }
};

// ---- Messages ------------------------------------------------------------------------------

TEST_F(TableStatementsTest, ParseFailuresHaveTheirMessages) {
  struct TCase {
    const char* Text;
    const char* Message;
  };
  // No table t exists here, so these messages must come from the parser alone. Two rows show how
  // words are taken: an unquoted Description begins the table's option, CHAR becomes its text and
  // "(" is left over; in DEFAULT -5 the "-" is taken as the default and "5" is left over.
  const TCase cases[] = {
      {"CREATE TABLE ''", "Table name expected after CREATE TABLE keywords, instead found ''"},
      {"CREATE TABLE (a INTEGER)", "Table name expected after CREATE TABLE keywords, instead found '('"},
      {"CREATE TABLE MEMORY (a INTEGER)", "Table name expected, instead found '('"},
      {"CREATE TABLE t a INTEGER", "Left parentheses expected before list of table columns, instead found 'a'"},
      {"CREATE TABLE t (", "Table column name is empty"},
      {"CREATE TABLE t (a)", "SQL data type keyword expected, instead found ')' in table column"},
      {"CREATE TABLE t (Description CHAR(10))",
       "Right parentheses expected after CREATE TABLE statement, instead found '('"},
      {"CREATE TABLE t (a INTEGER DEFAULT -5)",
       "Right parentheses expected after CREATE TABLE statement, instead found '5'"},
      {"CREATE TABLE t (a INTEGER NOT 5)", "NULL keyword expected after NOT keyword, instead found '5'"},
      {"CREATE TABLE t (a CHAR(10) CHARCASE BIG)",
       "UPPER, LOWER, or NOCHANGE keyword expected after CHARCASE keyword, instead found 'BIG'"},
      {"CREATE TABLE t (a CHAR(300))",
       "Length argument must be an integer greater than 0 and less than or equal to 250 in table column"},
      {"CREATE TABLE t (a INTEGER, PRIMARY (a))", "KEY keyword expected after PRIMARY keyword, instead found '('"},
      {"CREATE TABLE t (a INTEGER, UNIQUE KEY (a))", "PRIMARY keyword expected, instead found 'KEY'"},
      {"CREATE TABLE t (a INTEGER, PRIMARY KEY a)", "Left parentheses expected after KEY keyword, instead found 'a'"},
      {"CREATE TABLE t (a INTEGER, PRIMARY KEY (a b))",
       "Right parentheses expected after primary key clause, instead found 'b'"},
      {"CREATE TABLE t (a INTEGER, PRIMARY KEY (a) COMPRESS ALL)",
       "FULL, DUPBYTE, TRAILBYTE, or NONE keyword expected after COMPRESS keyword, instead found 'ALL'"},
      {"CREATE TABLE t (a INTEGER BLOB SIZE 512)", "BLOCK keyword expected after BLOB keyword, instead found 'SIZE'"},
      {"CREATE TABLE t (a INTEGER BLOB BLOCK 512)", "SIZE keyword expected after BLOCK keyword, instead found '512'"},
      {"CREATE TABLE t (a INTEGER LANGUAGE Klingon)",
       "Invalid language constant 'Klingon' specified after LANGUAGE keyword"},
      {"CREATE TABLE t (a INTEGER ENCRYPTED 'x')", "WITH keyword expected after ENCRYPTED keyword, instead found 'x'"},
      {"CREATE TABLE t (a INTEGER USER MINOR VERSION 2)",
       "MAJOR keyword expected after USER keyword, instead found 'MINOR'"},
      {"CREATE TABLE t (a INTEGER USER MAJOR 2)", "VERSION keyword expected after MAJOR keyword, instead found '2'"},
      {"CREATE TABLE t (a INTEGER USER MAJOR VERSION 2 USER VERSION 3)",
       "MINOR keyword expected after USER keyword, instead found 'VERSION'"},
      {"CREATE TABLE t (a INTEGER USER MAJOR VERSION 2 USER MINOR 3)",
       "VERSION keyword expected after MINOR keyword, instead found '3'"},
      {"CREATE TABLE t (a INTEGER) x", "End of CREATE TABLE statement expected, instead found 'x'"},
      // The options have their order: one written after a later one ends the statement.
      {"CREATE TABLE t (a INTEGER LANGUAGE 'Czech' DESCRIPTION d)",
       "Right parentheses expected after CREATE TABLE statement, instead found 'DESCRIPTION'"},
      {"CREATE UNIQUE i ON t (a)", "INDEX keyword expected, instead found 'i'"},
      {"CREATE INDEX (a)", "Index name expected after INDEX keyword, instead found '('"},
      {"CREATE INDEX i t (a)", "ON keyword expected after index name, instead found 't'"},
      {"CREATE INDEX i ON (a)", "Table name expected after ON keyword, instead found '('"},
      {"CREATE INDEX i ON MEMORY (a)", "Table name expected, instead found '('"},
      {"CREATE INDEX i ON t a", "Left parentheses expected after KEY keyword, instead found 'a'"},
      {"CREATE INDEX i ON t (a) x", "End of CREATE INDEX statement expected, instead found 'x'"},
      {"ALTER TABLE (a)", "Table name expected after ALTER TABLE keywords, instead found '('"},
      {"ALTER TABLE MEMORY ,", "Table name expected, instead found ','"},
      {"ALTER TABLE t DROP CONSTRAINT c KEY", "PRIMARY keyword expected, instead found 'KEY'"},
      {"ALTER TABLE t DROP PRIMARY (a)", "KEY keyword expected after PRIMARY keyword, instead found '('"},
      {"ALTER TABLE t ADD PRIMARY KEY (a) COMPRESS x",
       "FULL, DUPBYTE, TRAILBYTE, or NONE keyword expected after COMPRESS keyword, instead found 'x'"},
      {"ALTER TABLE t LAST 5", "AUTOINC keyword expected after LAST keyword, instead found '5'"},
      {"ALTER TABLE t ADD b INTEGER AT", "column position is empty"},
      {"ALTER TABLE t LAST AUTOINC", "Next auto-increment number is empty"},
      {"ALTER TABLE t REDEFINE a INTEGER;", "Unknown or unexpected symbol ';' found in table column"},
      {"ALTER TABLE t REDEFINE a INTEGER LANGUAGE 'ANSI Standard'",
       "End of ALTER TABLE statement expected, instead found 'ANSI Standard'"},
      {"ALTER TABLE t NOBACKUP x", "End of ALTER TABLE statement expected, instead found 'x'"},
      {"DROP TABLE (", "Table name expected after TABLE keyword, instead found '('"},
      {"DROP TABLE MEMORY (", "Table name expected, instead found '('"},
      {"DROP TABLE t u", "End of DROP TABLE statement expected, instead found 'u'"},
      {"DROP INDEX (", "Table name expected after INDEX keyword, instead found '('"},
      {"DROP INDEX MEMORY (", "Table name expected, instead found '('"},
      {"DROP INDEX t.i x", "End of DROP INDEX statement expected, instead found 'x'"},
  };
  for (const TCase& k : cases) {
    // ErrorOf strips only the prefix of an SQL error. A failure with another engine code keeps its
    // full text and can't match a row by accident.
    EXPECT_EQ(ErrorOf([&] { ParseOnly(k.Text); }), k.Message) << k.Text;
    // ErrorOf has freed the statement by now, so a node left behind by a parse that broke off
    // halfway is reported with its own text, not just once in TearDown.
    EXPECT_EQ(NodesInUse(), 0) << k.Text;
  }
}

TEST_F(TableStatementsTest, EachStatementIsParsedAsItsKind) {
  struct TCase {
    const char* Text;
    TStatementKind Kind;
  };
  // The words before INDEX (unique, NOCASE, DESCENDING) must not hide the kind, and keywords are
  // taken in lower case too.
  const TCase cases[] = {
      {"CREATE TABLE t (a INTEGER)", skCreateTable},     {"create unique index i on t (a)", skCreateIndex},
      {"CREATE NOCASE INDEX i ON t (a)", skCreateIndex}, {"CREATE DESCENDING INDEX i ON t (a)", skCreateIndex},
      {"ALTER TABLE t DROP a", skAlterTable},            {"DROP TABLE t", skDropTable},
      {"DROP INDEX t.i", skDropIndex},
  };
  for (const TCase& k : cases) EXPECT_EQ(ParseOnly(k.Text).Kind, k.Kind) << k.Text;
}

TEST_F(TableStatementsTest, ParsedNodesAndOptions) {
  // One text with nearly every clause of ALTER TABLE, parsed without a table behind it. The
  // reference q and the nodes taken from it live in statement_, so they may be used only until the
  // next ParseOnly below replaces that statement.
  TDataQuery& q = ParseOnly(
      "ALTER TABLE MEMORY t ADD COLUMN c CHAR(5) AT 2 DESCRIPTION 'the c' NOT NULL DEFAULT x MIN a MAX z "
      "CHARCASE UPPER, REDEFINE a b INTEGER, REDEFINE d NOT NULL, DROP e, ADD UNIQUE DESC NOCASE PRIMARY KEY (c, 'b') "
      "COMPRESS DUPBYTE, DESCRIPTION 'new' BLOB BLOCK SIZE 1024 LANGUAGE 'ANSI Standard' ENCRYPTED WITH '' "
      "USER MAJOR VERSION 3 USER MINOR VERSION 4 LAST AUTOINC 1000 NOBACKUP;");
  EXPECT_EQ(q.Kind, skAlterTable);
  EXPECT_EQ(q.TableName.Str(), "t");
  EXPECT_EQ(q.InMemory, 1);
  // Four column actions: ADD c, REDEFINE a, REDEFINE d and DROP e. The primary key goes to
  // CreateIndexes instead. The assertion stops the test before the At calls below index into a
  // shorter list.
  ASSERT_EQ(q.CreateFields.Count, 4);
  TCreateField& c = *q.CreateFields.At<TCreateField>(0);
  // The number passed in comes back as FieldNo. 9 differs from the written position 2, so a mix-up
  // of the two would show.
  c.TakeDefinition(9);
  EXPECT_EQ(c.IsAdd, 1);
  EXPECT_EQ(c.Name.Str(), "c");
  EXPECT_EQ(c.FieldNo, 9);
  EXPECT_EQ(c.DataType, fldString);
  EXPECT_EQ(c.Size, 5);
  EXPECT_EQ(c.Position, 2);
  EXPECT_EQ(c.Description.Str(), "the c");
  EXPECT_EQ(c.Required, 1);
  EXPECT_EQ(c.Default.Str(), "x");
  EXPECT_EQ(c.Minimum.Str(), "a");
  EXPECT_EQ(c.Maximum.Str(), "z");
  EXPECT_EQ(c.CharCase, 2);
  // Each flag counts 1 for a written attribute, so a single missed one makes the sum 5. The flags
  // let a later step tell an attribute that was written from one left at its initial value.
  EXPECT_EQ(c.DescriptionGiven + c.RequiredGiven + c.DefaultGiven + c.MinimumGiven + c.MaximumGiven + c.CharCaseGiven, 6);
  // Two names before the type mean a rename: Name keeps the existing column, NewName takes the
  // second word.
  TCreateField& rename = *q.CreateFields.At<TCreateField>(1);
  rename.TakeDefinition(0);
  EXPECT_EQ(rename.Name.Str(), "a");
  EXPECT_EQ(rename.NewName.Str(), "b");
  EXPECT_EQ(rename.DataType, fldInteger);
  // NOT follows the name directly and must be read neither as a new name nor as a type. DataType 0
  // stands for no type written.
  TCreateField& attribute = *q.CreateFields.At<TCreateField>(2);
  attribute.TakeDefinition(0);
  EXPECT_EQ(attribute.Name.Str(), "d");
  EXPECT_EQ(attribute.NewName.Str(), "");
  EXPECT_EQ(attribute.DataType, 0);
  EXPECT_EQ(attribute.RequiredGiven, 1);
  EXPECT_EQ(q.CreateFields.At<TCreateField>(3)->IsDrop, 1);
  ASSERT_EQ(q.CreateIndexes.Count, 1);
  TCreateIndex& key = *q.CreateIndexes.At<TCreateIndex>(0);
  // The column list is turned into names only by this call. A plain c and a quoted 'b' end up
  // alike.
  key.CollectColumnNames();
  EXPECT_EQ(key.ColumnNames, (std::vector<std::string>{"c", "b"}));
  EXPECT_EQ(key.IsAdd, 1);
  EXPECT_EQ(key.Unique + key.Descending + key.NoCase, 3);
  EXPECT_EQ(key.Compression, icDupByte);
  EXPECT_EQ(q.Description.Str(), "new");
  EXPECT_EQ(q.BlobBlockSize, 1024);
  EXPECT_EQ(q.LanguageGiven, 1);
  // EncryptionGiven says that the clause was written, Encrypted what it asks for. Both are needed,
  // since an ALTER TABLE without the clause must leave the encryption as it is.
  EXPECT_EQ(q.EncryptionGiven, 1);
  EXPECT_EQ(q.Encrypted, 0);
  EXPECT_EQ(q.UserMajorVersion, 3);
  EXPECT_EQ(q.UserMinorVersion, 4);
  EXPECT_EQ(q.LastAutoInc, 1000);
  EXPECT_EQ(q.NoBackup, 1);

  // A quoted path is cut down to the bare table name, without folder and extension, and the index
  // name is still found after the dot that follows the closing quote.
  TDataQuery& drop = ParseOnly("DROP INDEX MEMORY 'c:\\data\\t.dat'.ByName");
  EXPECT_EQ(drop.Kind, skDropIndex);
  EXPECT_EQ(drop.InMemory, 1);
  EXPECT_EQ(drop.TableName.Str(), "t");
  EXPECT_EQ(drop.IndexName.Str(), "ByName");
  // A single name with no dot is taken as the index, not the table. Executing such a statement
  // fails with code 11010, as the engine failure test below shows.
  TDataQuery& bare = ParseOnly("DROP INDEX ByName");
  EXPECT_EQ(bare.TableName.Str(), "");
  EXPECT_EQ(bare.IndexName.Str(), "ByName");
}

// ---- CREATE TABLE and CREATE INDEX ------------------------------------------------------------

TEST_F(TableStatementsTest, CreateTableGivesItsFieldsAndKey) {
  struct TCase {
    const char* Text;
    const char* Shape;
  };
  // Some defaults and lookups shown here: BYTES without a length gets size 10, a negative default
  // is accepted when quoted, and key columns are found whatever their case, so B means b.
  const TCase cases[] = {
      {"CREATE TABLE t1 (a INTEGER, b CHAR(20) NOT NULL DEFAULT 'x', PRIMARY KEY (a))",
       "a:6:0 b:1:20:req:=x  key:1:u"},
      {"CREATE TABLE t2 (a INTEGER)", "a:6:0 nokey"},
      {"CREATE TABLE t3 ('Description' CHAR(10), n BYTES, m BYTES(3))", "Description:1:10 n:9:10 m:9:3 nokey"},
      {"CREATE TABLE t4 (a INTEGER DEFAULT '-5', b SMALLINT, PRIMARY KEY (B, a))", "a:6:0:=-5 b:5:0  key:2,1:u"},
      {"CREATE TABLE t5 (a INTEGER);", "a:6:0 nokey"},
  };
  for (const TCase& k : cases) {
    ASSERT_NO_THROW(Run(k.Text)) << k.Text;
    // "CREATE TABLE " is 13 characters long and the two after it are the table name, so a new row
    // must keep to that start and to a name of two characters.
    std::string name = std::string(k.Text).substr(13, 2);
    EXPECT_EQ(Shape(name), k.Shape) << k.Text;
  }
}

TEST_F(TableStatementsTest, CreateTableTakesLanguageZeroUnlessOneIsWritten) {
  // A session language other than 0 is needed for the check: if CREATE TABLE fell back on it, the
  // table plain would report 1029 instead of 0.
  session_->LanguageID = 1029;
  Run("CREATE TABLE plain (a CHAR(5))");
  Run("CREATE TABLE czech (a CHAR(5) LANGUAGE 'Czech')");
  // After the last column's definition a DESCRIPTION is the column's; after a comma the
  // table's.
  Run("CREATE TABLE described (a CHAR(5) DESCRIPTION 'column', DESCRIPTION 'words' BLOB BLOCK SIZE 1024 "
      "USER MAJOR VERSION 2)");
  // Language, sort, versions and the table's description are read with just the name set. Only the
  // field descriptor further down needs the cursor opened.
  TDataCursor plain(directory_);
  plain.SetTableName("plain");
  EXPECT_EQ(plain.GetLanguageId(), 0);
  EXPECT_EQ(plain.GetSortId(), 0);
  EXPECT_EQ(plain.GetUserMajorVersion(), 1);
  TDataCursor czech(directory_);
  czech.SetTableName("czech");
  EXPECT_EQ(czech.GetLanguageId(), 1029);
  TDataCursor described(directory_);
  described.SetTableName("described");
  EXPECT_EQ(described.GetDescription(), "words");
  described.Open();
  TEngineFieldDesc a;
  described.GetFieldDescByPosition(1, a);
  EXPECT_EQ(a.GetDescription(), "column");
  described.Close(false);
  EXPECT_EQ(described.GetBlobBlockSize(), 1024);
  EXPECT_EQ(described.GetUserMajorVersion(), 2);
}

TEST_F(TableStatementsTest, EngineFailuresKeepTheirCodes) {
  Run("CREATE TABLE t (a INTEGER, PRIMARY KEY (a))");
  struct TCase {
    std::string Text;
    std::string Start;
  };
  std::string manyColumns = "CREATE TABLE wide (";
  // Columns c0 to c1024 make 1025, one more than the 1024 that the field limit test below creates
  // without an error.
  for (int i = 0; i < 1025; ++i) manyColumns += (i ? ", c" : "c") + std::to_string(i) + " INTEGER";
  manyColumns += ")";
  std::string manyKeys = "CREATE TABLE keys (";
  for (int i = 0; i < 17; ++i) manyKeys += "k" + std::to_string(i) + " INTEGER, ";
  manyKeys += "PRIMARY KEY (k0";
  for (int i = 1; i < 17; ++i) manyKeys += ", k" + std::to_string(i);
  manyKeys += "))";
  // All rows run against the same t, so each failure must leave it as it was. SQL errors share
  // code 11949 and are therefore compared with their text, the others by code alone. As t has one
  // field, AT 3 and AT -1 are both answered with the range 1 to 1.
  const TCase cases[] = {
      {"CREATE TABLE t (b INTEGER)", "Vellum Engine Error # 13060"},
      {"CREATE TABLE z (a INTEGER, PRIMARY KEY (z))", "Vellum Engine Error # 10026"},
      {manyColumns, "Vellum Engine Error # 9492"},
      {manyKeys, "Vellum Engine Error # 9487"},
      {"CREATE INDEX i ON nothere (a)", "Vellum Engine Error # 11010"},
      {"CREATE INDEX i ON t (z)", "Vellum Engine Error # 10026"},
      {"DROP INDEX t.nothere", "Vellum Engine Error # 10022"},
      {"DROP INDEX ByName", "Vellum Engine Error # 11010"},
      {"ALTER TABLE t DROP x", "Vellum Engine Error # 11949 SQL error - Column x not found"},
      {"ALTER TABLE t ADD b INTEGER AT 3",
       "Vellum Engine Error # 11949 SQL error - AT column position must be between 1 and 1"},
      {"ALTER TABLE t ADD b INTEGER AT -1",
       "Vellum Engine Error # 11949 SQL error - AT column position must be between 1 and 1"},
      {"ALTER TABLE t ADD PRIMARY KEY (a)",
       "Vellum Engine Error # 11949 SQL error - Cannot REDEFINE the primary key using the ADD keyword"},
  };
  for (const TCase& k : cases) {
    const std::string message = Failure(k.Text);
    // Compares just the start, as long as the expected text. The statement is cut to 60 characters
    // in the output because the one with 1025 columns would flood it.
    EXPECT_EQ(message.substr(0, k.Start.size()), k.Start) << k.Text.substr(0, 60) << ": " << message;
  }
  // A refused CREATE TABLE must not leave a file behind, or a corrected statement of the same name
  // would meet an existing table.
  EXPECT_FALSE(FileThere("wide.DAT"));
  EXPECT_FALSE(FileThere("keys.DAT"));
  EXPECT_EQ(Shape("t"), "a:6:0  key:1:u");
}

TEST_F(TableStatementsTest, CreateIndexFillsItAndDropsLaterDuplicatesOfAUniqueOne) {
  MakeTable("t", {{"a", fldInteger}, {"b", fldString, 10}},
            {{V(1), V("x")}, {V(2), V("y")}, {V(3), V("x")}, {V(4), V("z")}}, {1});
  Run("CREATE INDEX ByB ON t (B)");
  EXPECT_EQ(Shape("t"), "a:6:0 b:1:10  key:1:u ByB:2");
  // Column b holds "x" in rows 1 and 3. The statement succeeds, and row 3 is removed from the
  // table itself, not merely left out of the index.
  Run("CREATE UNIQUE DESC INDEX UniqueB ON t (b)");
  EXPECT_EQ(Rows("t"), (std::vector<std::string>{"1,x", "2,y", "4,z"}));
  Run("DROP INDEX t.ByB");
  EXPECT_EQ(Shape("t"), "a:6:0 b:1:10  key:1:u UniqueB:2:u");
  // The word primary names the primary index, which has no name of its own in a statement. The
  // secondary index stays usable without it.
  Run("DROP INDEX t.primary");
  EXPECT_EQ(Shape("t"), "a:6:0 b:1:10 nokey UniqueB:2:u");
  Run("DROP TABLE t");
  EXPECT_FALSE(FileThere("t.DAT"));
}

// ---- ALTER TABLE ------------------------------------------------------------------------------

TEST_F(TableStatementsTest, AlterTableActionsReachTheTable) {
  MakeTable("t", {{"a", fldSmallInt}, {"b", fldString, 10}, {"c", fldInteger}},
            {{V(1), V("x"), V(10)}, {V(2), V("y"), V(20)}}, {});
  struct TCase {
    const char* Text;
    const char* Shape;
    std::vector<std::string> Rows;
  };
  // The rows build on each other: each starts from the shape the one before left, so their order
  // matters. For example, d, aa, b, c with b moved to 1 and d dropped gives b, aa, c, and the
  // first record reads "x,1,10". ADD PRIMARY KEY works here only because the table has no key at
  // that point.
  const TCase cases[] = {
      // The added field is first; the values stay with their fields.
      {"ALTER TABLE t ADD d INTEGER AT 1", "d:6:0 a:5:0 b:1:10 c:6:0 nokey", {"NULL,1,x,10", "NULL,2,y,20"}},
      {"ALTER TABLE t REDEFINE a aa", "d:6:0 aa:5:0 b:1:10 c:6:0 nokey", {"NULL,1,x,10", "NULL,2,y,20"}},
      {"ALTER TABLE t REDEFINE aa INTEGER", "d:6:0 aa:6:0 b:1:10 c:6:0 nokey", {"NULL,1,x,10", "NULL,2,y,20"}},
      {"ALTER TABLE t REDEFINE b AT 1 DEFAULT 'q', DROP d", "b:1:10:=q aa:6:0 c:6:0 nokey", {"x,1,10", "y,2,20"}},
      {"ALTER TABLE t ADD PRIMARY KEY (c)", "b:1:10:=q aa:6:0 c:6:0  key:3:u", {"x,1,10", "y,2,20"}},
      {"ALTER TABLE t REDEFINE PRIMARY KEY (aa, b)", "b:1:10:=q aa:6:0 c:6:0  key:2,1:u", {"x,1,10", "y,2,20"}},
      {"ALTER TABLE t DROP PRIMARY KEY", "b:1:10:=q aa:6:0 c:6:0 nokey", {"x,1,10", "y,2,20"}},
      {"ALTER TABLE t REDEFINE aa INTEGER, LANGUAGE 'ANSI Standard'", "b:1:10:=q aa:6:0 c:6:0 nokey",
       {"x,1,10", "y,2,20"}},
  };
  for (const TCase& k : cases) {
    // Stops at the first failure, since the later rows would start from the wrong shape.
    ASSERT_NO_THROW(Run(k.Text)) << k.Text;
    EXPECT_EQ(Shape("t"), k.Shape) << k.Text;
    EXPECT_EQ(Rows("t"), k.Rows) << k.Text;
  }
}

TEST_F(TableStatementsTest, AlterTableKeepsTheOptionsItDoesNotWrite) {
  Run("CREATE TABLE t (a INTEGER, m BLOB(1, 1) BLOB BLOCK SIZE 1024 LANGUAGE 'Czech' ENCRYPTED WITH 'pw' "
      "USER MAJOR VERSION 5 USER MINOR VERSION 6)");
  // The table was created encrypted, so the session must know its password before the next
  // statements can work on it.
  session_->AddPassword("pw");
  Run("ALTER TABLE t DESCRIPTION 'new'");
  EXPECT_FALSE(FileThere("t.DBK"));  // a text only
  // This cursor is named but not opened, and its getters are used again after the second ALTER
  // TABLE, where they must show the changed state.
  TDataCursor c(directory_);
  c.SetTableName("t");
  EXPECT_EQ(c.GetDescription(), "new");
  EXPECT_EQ(c.GetLanguageId(), 1029);
  EXPECT_TRUE(c.IsEncrypted());
  EXPECT_EQ(c.GetPassword(), "pw");
  EXPECT_EQ(c.GetBlobBlockSize(), 1024);
  EXPECT_EQ(c.GetUserMajorVersion(), 5);
  EXPECT_EQ(c.GetUserMinorVersion(), 6);

  // ENCRYPTED WITH '' takes the encryption away; the table is copied.
  Run("ALTER TABLE t ENCRYPTED WITH '' NOBACKUP");
  // Taken out before the checks, so that what follows is read with no password left in the
  // session.
  session_->RemovePassword("pw");
  EXPECT_FALSE(c.IsEncrypted());
  EXPECT_FALSE(FileThere("t.DBK"));
  EXPECT_EQ(c.GetDescription(), "new");
}

TEST_F(TableStatementsTest, LastAutoIncAndBackups) {
  // Both rows are inserted with id 0 and the engine numbers them 1 and 2, as the last check of the
  // test shows.
  MakeTable("t", {{"id", fldInteger, 0, fldstAutoInc}, {"b", fldString, 5}}, {{V(0), V("x")}, {V(0), V("y")}}, {1});
  Run("ALTER TABLE t ADD c INTEGER LAST AUTOINC 1000");
  EXPECT_TRUE(FileThere("t.DBK"));
  EXPECT_TRUE(FileThere("t.IBK"));
  TDataCursor c(directory_);
  c.SetTableName("t");
  EXPECT_EQ(c.GetLastAutoInc(), 1000);
  // The backups of the first ALTER TABLE are removed so that the checks after the next one can
  // only find files which that statement made.
  std::filesystem::remove(FileName("t.DBK"));
  std::filesystem::remove(FileName("t.IBK"));
  Run("ALTER TABLE t DROP c NOBACKUP");
  EXPECT_FALSE(FileThere("t.DBK"));
  EXPECT_FALSE(FileThere("t.IBK"));
  // The counter must survive the copy of the table. It stays 1000 and doesn't fall back to 2, the
  // highest id in the rows.
  EXPECT_EQ(c.GetLastAutoInc(), 1000);
  EXPECT_EQ(Rows("t"), (std::vector<std::string>{"1,x", "2,y"}));
}

TEST_F(TableStatementsTest, AlterTablePastTheFieldLimitIsRefusedBeforeTheDescriptorsAreFilled) {
  std::string create = "CREATE TABLE wide (";
  for (int i = 0; i < 1024; ++i) create += (i ? ", c" : "c") + std::to_string(i) + " SMALLINT";
  create += ")";
  // Throws if 1024 columns were refused, so this also proves that the limit itself is allowed. One
  // more column then fails with the same code as a CREATE TABLE with 1025.
  Run(create);
  const std::string message = Failure("ALTER TABLE wide ADD extra SMALLINT");
  // 26 characters cover the start of the message and a code of four digits; the test below takes
  // 27 for one of five.
  EXPECT_EQ(message.substr(0, 26), "Vellum Engine Error # 9492");
}

// ---- Another process holds the table ---------------------------------------------------------

TEST_F(TableStatementsTest, ExclusiveWorkOnATableAnotherProcessHoldsOpenIsRefused) {
  MakeTable("t", {{"a", fldInteger}}, {{V(1)}}, {1});
  testing::TFilePeer peer("table_peer", VELLUM_TABLE_PEER);
  // Asserted, because without the other process's hold the statements below would go through and
  // the last would delete the table. A shared open is enough to refuse them.
  ASSERT_EQ(peer.Ask("open " + dir_.Path().string() + " t shared"), "ok");
  for (const char* text : {"CREATE INDEX i ON t (a)", "ALTER TABLE t ADD b INTEGER", "DROP INDEX t.primary",
                           "DROP TABLE t"}) {
    const std::string message = Failure(text);
    EXPECT_EQ(message.substr(0, 27), "Vellum Engine Error # 11013") << text << ": " << message;
  }
  ASSERT_EQ(peer.Ask("close"), "ok");
  // The same statement that was refused above now succeeds, so the hold was the only obstacle and
  // the failed attempts left no lock of their own. The row "1,NULL" shows the old record intact
  // beside the new column.
  Run("ALTER TABLE t ADD b INTEGER");
  EXPECT_EQ(Rows("t"), (std::vector<std::string>{"1,NULL"}));
}

}  // namespace
}  // namespace vellum
