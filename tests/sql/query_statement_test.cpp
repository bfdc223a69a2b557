// The statement: preparing a text, binding parameters from the parameter buffer, the
// checks of each execution, the source locks of WITH LOCKS, the session's language in
// the text, and sub-selects parsed and checked through the expression engine.
#include <cstring>
#include <string>
#include <vector>

#include "engine/file_integers.h"
#include "sql/parameter_blobs.h"
#include "sql_test_support.h"

namespace vellum {
namespace {

using testing::RaisedCode;
using testing::SqlTest;
using testing::V;

namespace fi = file_integers;

// The fixture gives each test t with the rows (1, 'x') and (2, 'y') and u with the single row (1,
// 'p'). Column a of t and k of u are integers, b and c are strings, so a sub-select on u can match
// or mismatch the type of a column of t by its choice of column.
class StatementTest : public SqlTest {
 protected:
  void SetUp() override {
    SqlTest::SetUp();
    MakeTable("t", {{"a", kFieldTypeInteger}, {"b", kFieldTypeString, 10}}, {{V(1), V("x")}, {V(2), V("y")}});
    MakeTable("u", {{"k", kFieldTypeInteger}, {"c", kFieldTypeString, 10}}, {{V(1), V("p")}});
  }

  // The message of preparing the text and executing it without parameters.
  std::string ExecutionError(const std::string& text) {
    // Prepare and Execute run in one guarded call, so the message may come from either step. A
    // test that must tell the two apart calls them itself.
    return ErrorOf([&] {
      std::int32_t end = 0;
      TDataCursor* cursor = nullptr;
      NewStatement().Prepare(text, end);
      statement_->Execute(cursor);
    });
  }

  // A descriptor of a parameter slot at the offset.
  static TParameterDescriptor Descriptor(std::uint8_t type, std::uint8_t storedSize, std::uint16_t offset,
                                         std::uint8_t subType = 0) {
    // The offset names the slot's first byte, a flag that is 1 for a value and 0 for NULL. The
    // value starts one byte later, so an integer slot at offset 0 keeps its number in bytes 1 to
    // 4.
    TParameterDescriptor d;
    d.DataType = type;
    d.SubType = subType;
    d.StoredSize = storedSize;
    d.Offset = offset;
    return d;
  }
};

TEST_F(StatementTest, PrepareParsesTheFirstStatementAndGivesTheOffsetAfterIt) {
  TQueryStatement& s = NewStatement();
  // Prepare adds the length it has read to the offset passed in. "SELECT a FROM t" is 15
  // characters, and the semicolon and the blank after it make 17, so the result 117 points at the
  // second SELECT. Without a semicolon the offset stops at the end of the text, 15.
  std::int32_t end = 100;
  s.Prepare("SELECT a FROM t; SELECT b FROM u", end);
  EXPECT_EQ(end, 100 + 17);
  std::int32_t whole = 0;
  NewStatement().Prepare("SELECT a FROM t", whole);
  EXPECT_EQ(whole, 15);
}

TEST_F(StatementTest, ATextPreparedAgainStartsAfresh) {
  TQueryStatement& s = NewStatement();
  // Both settings are made before the first text and must survive two calls of Prepare. What
  // belongs to a text must not: the first one leaves a marker and a second query for its
  // sub-select, and after the second text one query and no parameter remain.
  s.SetRequestLive(true);
  s.SetMaxRowCount(10);
  std::int32_t end = 0;
  s.Prepare("SELECT a FROM t WHERE a = ? AND a IN (SELECT k FROM u)", end);
  s.Prepare("SELECT k FROM u", end);
  EXPECT_EQ(s.Queries.Count, 1);
  EXPECT_EQ(s.Parameters.Count, 0);
  EXPECT_EQ(s.MainQuery->RequestLive, 1);
  EXPECT_EQ(s.MainQuery->MaxRowCount, 10);
  ASSERT_EQ(s.MainQuery->ResultFields.Count, 1);
  EXPECT_EQ(s.MainQuery->ResultFieldAt(0)->ResultName.Str(), "k");
}

TEST_F(StatementTest, ConditionsAreCheckedInTheSessionsLanguage) {
  // The table has no rows, so an error can only come from checking the constant against the date
  // column, not from comparing values.
  MakeTable("d", {{"day", kFieldTypeDate}}, {});
  session_->LanguageID = 1029;  // d.M.yyyy
  // In this order the constant is the first of February, the same day that '2/1/2001' names under
  // 1033 below. The language is set before each Prepare, since the text is read and checked under
  // it.
  EXPECT_EQ(ErrorOf([&] { Prepare("SELECT day FROM d WHERE day = '1.2.2001'").CheckWhere(); }), "(no error)");
  session_->LanguageID = 1033;  // M/d/yyyy
  EXPECT_EQ(ErrorOf([&] { Prepare("SELECT day FROM d WHERE day = '2/1/2001'").CheckWhere(); }), "(no error)");
  const std::string message = ErrorOf([&] { Prepare("SELECT day FROM d WHERE day = '1.2.2001'").CheckWhere(); });
  EXPECT_NE(message, "(no error)");
}

TEST_F(StatementTest, ParametersTakeTheirTypesAndValuesFromTheBuffer) {
  TQueryStatement& s = NewStatement();
  std::int32_t end = 0;
  s.Prepare("SELECT a FROM t WHERE a = ? AND b = ? AND b <> ? AND a <> ?", end);
  ASSERT_EQ(s.Parameters.Count, 4);

  // The text has nine characters but the slot will give a length of 4, so the bound value must be
  // "memo": the length in the slot decides, not the terminating zero.
  const char memo[] = "memo text";
  const std::uint32_t handle = RegisterParameterBlob(memo);
  // The slots lie one after another: the integer takes bytes 0 to 4, the string 5 to 16 (flag and
  // 11 bytes), the small integer 17 to 19, and the BLOB starts at 30. The zero fill also ends the
  // text "abc", of which only three bytes are copied.
  std::uint8_t buffer[64] = {};
  buffer[0] = 1;
  fi::PutI32(buffer + 1, 42);
  buffer[5] = 1;
  std::memcpy(buffer + 6, "abc", 3);
  buffer[17] = 0;  // NULL, with its declared type
  buffer[30] = 1;
  // A BLOB slot holds no data itself, only a length and a handle under which the data was
  // registered. Both constants count from the start of the slot, flag included.
  fi::PutI32(buffer + 30 + kParameterBlobLengthOffset, 4);
  fi::PutU32(buffer + 30 + kParameterBlobHandleOffset, handle);
  TParameterDescriptor d0 = Descriptor(fldInteger, 4, 0);
  TParameterDescriptor d1 = Descriptor(fldString, 11, 5);
  TParameterDescriptor d2 = Descriptor(fldSmallInt, 2, 17);
  TParameterDescriptor d3 = Descriptor(fldBlob, 10, 30, fldstMemo);
  const TParameterDescriptor* descriptors[] = {&d0, &d1, &d2, &d3};
  EXPECT_EQ(s.SetParams(4, descriptors, buffer), 0);
  // The handle is needed only while SetParams runs. The array memo stays alive until the end of
  // the test, so the value checked below can be read in either case, copied or not.
  ReleaseParameterBlob(handle);

  const TExpToken* p0 = s.ParameterAt(0);
  EXPECT_EQ(p0->DataType, fldInteger);
  EXPECT_EQ(p0->Size, 4);
  EXPECT_FALSE(p0->IsNull);
  EXPECT_EQ(p0->GetValue<std::int32_t>(), 42);
  const TExpToken* p1 = s.ParameterAt(1);
  EXPECT_EQ(p1->DataType, fldString);
  EXPECT_EQ(p1->Size, 11);
  EXPECT_EQ(p1->StringValue(), "abc");
  const TExpToken* p2 = s.ParameterAt(2);
  EXPECT_EQ(p2->DataType, fldSmallInt);
  EXPECT_TRUE(p2->IsNull);
  const TExpToken* p3 = s.ParameterAt(3);
  EXPECT_EQ(p3->DataType, fldBlob);
  EXPECT_EQ(p3->SubType, fldstMemo);
  EXPECT_EQ(p3->Size, 4);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p3->Value), 4), "memo");

  // Fewer values bind the first ones only; the others keep theirs.
  fi::PutI32(buffer + 1, 7);
  // The pointers fetched earlier show the new number, so binding again writes into the same
  // parameter tokens instead of replacing them.
  EXPECT_EQ(s.SetParams(1, descriptors, buffer), 0);
  EXPECT_EQ(p0->GetValue<std::int32_t>(), 7);
  EXPECT_EQ(p1->StringValue(), "abc");
  EXPECT_EQ(s.SetParams(0, descriptors, buffer), 0);
  EXPECT_EQ(p0->GetValue<std::int32_t>(), 7);
}

TEST_F(StatementTest, ParameterBufferFaultsAreRefused) {
  TQueryStatement& s = NewStatement();
  std::int32_t end = 0;
  s.Prepare("SELECT a FROM t WHERE a = ?", end);
  std::uint8_t buffer[32] = {};
  buffer[0] = 1;
  fi::PutI32(buffer + 1, 5);
  TParameterDescriptor d = Descriptor(fldInteger, 4, 0);
  const TParameterDescriptor* two[] = {&d, &d};
  // A surplus value fails when it is reached, after the earlier ones are bound.
  EXPECT_EQ(ErrorOf([&] {
              // The statement has one marker and the call passes two values. Each refused call
              // gets a statement of its own, so nothing bound by the one carries over to the
              // other.
              NewStatement().Prepare("SELECT a FROM t WHERE a = ?", end);
              statement_->SetParams(2, two, buffer);
            }),
            "Internal parameter error");
  // A BLOB length without data behind its handle.
  TParameterDescriptor blob = Descriptor(fldBlob, 10, 0);
  const TParameterDescriptor* one[] = {&blob};
  // The flag in byte 0 is still 1, so the slot counts as a value. The length 3 replaces the 5
  // written before, and the handle after it is a number this test never registered.
  fi::PutI32(buffer + 1, 3);
  fi::PutU32(buffer + 5, 12345);
  EXPECT_EQ(ErrorOf([&] {
              NewStatement().Prepare("SELECT a FROM t WHERE a = ?", end);
              statement_->SetParams(1, one, buffer);
            }),
            "Internal parameter error");
}

TEST_F(StatementTest, AMarkerWithoutAValueRaisesAtExecute) {
  std::int32_t end = 0;
  // A flag of 1 is followed by the number 2, low byte first. Both descriptors point at offset 0,
  // so two markers can share this one slot and both receive 2.
  std::uint8_t buffer[16] = {1, 2, 0, 0, 0};
  TParameterDescriptor d = Descriptor(fldInteger, 4, 0);
  const TParameterDescriptor* descriptors[] = {&d, &d};
  TDataCursor* cursor = nullptr;
  // Markers are numbered from 1 in the message, which names the first one without a value: with
  // nothing bound that is 1, and with one value bound, below, it is 2.
  EXPECT_EQ(ExecutionError("SELECT a FROM t WHERE a = ? OR a = ?"), "No value for parameter 1");
  EXPECT_EQ(ErrorOf([&] {
              NewStatement().Prepare("SELECT a FROM t WHERE a = ? OR a = ?", end);
              statement_->SetParams(1, descriptors, buffer);
              statement_->Execute(cursor);
            }),
            "No value for parameter 2");
  // Bound once, a marker keeps its value for later executions.
  TQueryStatement& s = NewStatement();
  s.Prepare("SELECT a FROM t WHERE a = ? OR a = ?", end);
  s.SetParams(2, descriptors, buffer);
  const std::string first = ErrorOf([&] { s.Execute(cursor); });
  EXPECT_EQ(first, "(no error)");
  EXPECT_NE(cursor, nullptr);
}

TEST_F(StatementTest, EachExecutionChecksTheConditionsTypes) {
  // A bare integer column has no truth value, so it is refused rather than read as "not zero".
  EXPECT_EQ(ExecutionError("SELECT a FROM t WHERE a"), "WHERE or JOIN clause must be a boolean expression");
  EXPECT_EQ(ExecutionError("SELECT a FROM t WHERE b = 5"),
            "Type mismatch between column 'b' and constant '5' in WHERE or JOIN clause");
  // The column of an empty name is no column, whatever table it names.
  EXPECT_EQ(ExecutionError("SELECT a FROM t WHERE t.[] = 5"),
            "Invalid column name '' or table correlation name 't' specified in WHERE or JOIN clause");
  EXPECT_EQ(ExecutionError("SELECT a FROM t WHERE t.\"\" = 5"),
            "Invalid column name '' or table correlation name 't' specified in WHERE or JOIN clause");
}

TEST_F(StatementTest, WithLocksReleasesTheSourcesAlsoWhenTheExecutionFails) {
  std::int32_t end = 0;
  TQueryStatement& s = NewStatement();
  s.Prepare("SELECT a FROM t WITH LOCKS", end);
  // The writer is a second cursor on the same table, so its inserts meet the statement's locks as
  // those of another user of the table would.
  TDataCursor writer(directory_);
  writer.SetTableName("t");
  writer.Open();
  std::vector<std::uint8_t> image(writer.GetRecordSize());
  auto insert = [&] {
    writer.InitRecord(image.data());
    writer.InsertRecord(image.data(), false);
  };
  // While the statement holds its locks, a change of the table waits for them.
  s.MainQuery->LockSources();
  // The locks are taken by hand here because Execute would release them before returning. This
  // shows that they do block an insert, without which the success after the failed execution would
  // prove nothing.
  EXPECT_EQ(RaisedCode(insert), kErrLockFailure);
  s.MainQuery->UnlockSources();
  // The execution fails while it fills the result, at its second row.
  s.SetProgressCallback(nullptr, [](void*, std::int32_t, std::int32_t, bool&) -> bool { RaiseSqlError("stop"); });
  TDataCursor* cursor = nullptr;
  EXPECT_NE(RaisedCode([&] { s.Execute(cursor); }), 0);
  EXPECT_EQ(RaisedCode(insert), 0);
  writer.Close(false);
}

TEST_F(StatementTest, TheTextIsReadInTheSessionsLanguage) {
  session_->LanguageID = 1029;  // decimal comma
  // With a decimal comma, "1, 2" with a blank stays two list items while "1,5" becomes one number.
  // The printed tree does not depend on the language, so both texts must give the same string.
  TDataQuery& q = Prepare("SELECT a FROM t WHERE a IN (1, 2) OR a = 1,5");
  EXPECT_EQ(PrintTree(q.WhereTree), "or(in(t.a; 1, 2), =(t.a, 1.5f))");
  session_->LanguageID = 1033;
  TDataQuery& english = Prepare("SELECT a FROM t WHERE a IN (1, 2) OR a = 1.5");
  EXPECT_EQ(PrintTree(english.WhereTree), "or(in(t.a; 1, 2), =(t.a, 1.5f))");
}

TEST_F(StatementTest, SubSelectsAreCheckedThroughTheirResultColumn) {
  TDataQuery& q = Prepare("SELECT a FROM t WHERE a IN (SELECT k FROM u)");
  // The main query and the sub-select are entries of one list in the statement, with the
  // sub-select at index 1.
  ASSERT_EQ(statement_->Queries.Count, 2);
  const TDataQuery& inner = *statement_->QueryAt(1);
  EXPECT_EQ(inner.Live, 1);  // a nested query without calculated columns
  q.CheckWhere();
  // The root of the condition is the IN operator and its right side stands for the sub-select.
  // CheckWhere must run first, as the type and field number expected here are those of the result
  // column k.
  const TExpToken* column = q.WhereTree->Right;
  EXPECT_EQ(column->Kind, etSubSelect);
  EXPECT_EQ(column->DataType, fldInteger);
  EXPECT_EQ(column->FieldNo, 1);

  // A built sub-select answers from its result column.
  TDataQuery& built = Prepare("SELECT a FROM t WHERE b IN (SELECT DISTINCT c FROM u)");
  EXPECT_EQ(statement_->QueryAt(1)->Live, 0);
  built.CheckWhere();
  EXPECT_EQ(built.WhereTree->Right->DataType, fldString);

  // Three faults found at two moments: an unknown column is raised by Prepare alone, while the
  // number of columns and their type show only in CheckWhere. The messages are compared exactly,
  // including the two blanks before "specified".
  EXPECT_EQ(ErrorOf([&] { Prepare("SELECT a FROM t WHERE a IN (SELECT k, c FROM u)").CheckWhere(); }),
            "More than 1 column for sub-select  specified in WHERE or JOIN clause");
  EXPECT_EQ(ErrorOf([&] { Prepare("SELECT a FROM t WHERE a IN (SELECT z FROM u)"); }),
            "Invalid column name 'z' or table correlation name '' specified in source columns");
  EXPECT_EQ(ErrorOf([&] { Prepare("SELECT a FROM t WHERE a IN (SELECT c FROM u)").CheckWhere(); }),
            "Type mismatch between IN operator and expression 'SELECT' in WHERE or JOIN clause");
}

TEST_F(StatementTest, SourcesOpenWithTheirLanguageAndRaiseTheEnginesErrors) {
  MakeTable("cz", {{"a", kFieldTypeInteger}}, {}, {}, 1029);
  // Of the two sources only cz was made with a language, and the query takes it over. A LANGUAGE
  // clause, as in the next statement, outranks the table's language. Position counts from 1, so
  // the source at index 1 has position 2.
  TDataQuery& q = Prepare("SELECT a FROM cz, t");
  EXPECT_EQ(q.LanguageID, 1029);
  EXPECT_EQ(q.SourceAt(1)->Position, 2);
  TDataQuery& given = Prepare("SELECT a FROM cz WHERE a = 1 LANGUAGE 'ANSI Standard'");
  EXPECT_EQ(given.LanguageID, 0);
  const std::int32_t missing = RaisedCode([&] { Prepare("SELECT a FROM nothing"); });
  EXPECT_NE(missing, 0);
  // The engine's own code must come through, not the general code of SQL errors.
  EXPECT_NE(missing, kErrSql);
  statement_.reset();
  // A path in the statement opens that folder.
  const std::string path = dir_ / "t.dat";
  TDataQuery& elsewhere = Prepare("SELECT a FROM '" + path + "' x");
  // Walk prints the correlation name and then the whole source row, so b appears although only a
  // is selected: in "x:1,x" the first x is the name and the last one the value of b.
  EXPECT_EQ(Walk(elsewhere), (std::vector<std::string>{"x:1,x", "x:2,y"}));
}

TEST_F(StatementTest, TablesOfTheInMemoryDatabase) {
  TDataDirectory* memory = session_->OpenDirectory("MEMORY", "");
  {
    testing::TTableBuilder b;
    b.Field("m", kFieldTypeInteger);
    b.Header().AllowEmptyPrimary = true;
    TDataCursor creator(memory);
    creator.SetTableName("tmp");
    creator.SetInMemory(true);
    // The creator holds the table exclusively, so it lives in a block of its own and is gone
    // before the statement opens tmp.
    creator.SetExclusive(true);
    creator.CreateTable(b.Definition());
  }
  TDataQuery& q = Prepare("SELECT * FROM MEMORY tmp");
  EXPECT_EQ(Walk(q), std::vector<std::string>{});
  statement_.reset();
  // A statement on the in-memory database finds its tables there without MEMORY.
  statement_.reset(new TQueryStatement(memory));
  std::int32_t end = 0;
  statement_->Prepare("SELECT m FROM tmp", end);
  EXPECT_EQ(statement_->MainQuery->ResultFieldAt(0)->ResultName.Str(), "m");
  // The statement was built on this directory and has its table open, so it has to go before the
  // directory is closed.
  statement_.reset();
  EXPECT_EQ(session_->CloseDirectory(memory), 0);
}

struct TPasswordAsked {
  TDataSession* Session = nullptr;
  int Calls = 0;
};

// The callback adds the password to the session and returns true to have the table tried again.
// The counter shows that a single call was enough.
bool SupplyPassword(void* userData) {
  auto* asked = static_cast<TPasswordAsked*>(userData);
  ++asked->Calls;
  asked->Session->AddPassword("secret");
  return true;
}

TEST_F(StatementTest, ThePasswordCallbackReachesTheSourceTables) {
  {
    testing::TTableBuilder b;
    b.Field("a", kFieldTypeInteger);
    b.Header().AllowEmptyPrimary = true;
    b.Header().Encrypted = true;
    b.Header().Password = "secret";
    TDataCursor creator(directory_);
    creator.SetTableName("locked");
    creator.SetExclusive(true);
    creator.CreateTable(b.Definition());
  }
  // The session must not know the password already, or the table would open without asking and
  // neither the error nor the callback would be seen.
  session_->RemoveAllPasswords();
  EXPECT_EQ(RaisedCode([&] { Prepare("SELECT a FROM locked"); }), kErrPasswordRequired);
  statement_.reset();
  TPasswordAsked asked{session_};
  TQueryStatement& s = NewStatement();
  // Prepare opens the source tables, so the callback has to be set before it.
  s.SetPasswordCallback(&asked, &SupplyPassword);
  std::int32_t end = 0;
  s.Prepare("SELECT a FROM locked", end);
  EXPECT_EQ(asked.Calls, 1);
}

TEST_F(StatementTest, ProgressGoesToTheMainQuerysCallback) {
  struct TSeen {
    std::int32_t Record = 0, Percent = 0;
  } seen;
  TQueryStatement& s = NewStatement();
  // The lambda captures nothing, so it can serve as a plain function pointer, and its results
  // travel through the data pointer.
  s.SetProgressCallback(&seen, [](void* data, std::int32_t record, std::int32_t percent, bool& abort) {
    auto* p = static_cast<TSeen*>(data);
    p->Record = record;
    p->Percent = percent;
    abort = true;
    return false;
  });
  bool abort = false;
  // DoProgress is called directly, without an execution, so the numbers must arrive unchanged and
  // the abort flag must come back to the caller. As nothing was executed, the row count and the
  // time at the end are still zero.
  s.MainQuery->DoProgress(3, 60, abort);
  EXPECT_TRUE(abort);
  EXPECT_EQ(seen.Record, 3);
  EXPECT_EQ(seen.Percent, 60);
  TDataQuery nested(&s);
  bool untouched = false;
  nested.DoProgress(1, 1, untouched);  // nested queries have no callback
  EXPECT_FALSE(untouched);
  EXPECT_EQ(s.GetRowsAffected(), 0);
  EXPECT_EQ(s.GetExecutionTime(), 0);
}

TEST(ParameterBlobs, HandlesNameTheirDataUntilReleased) {
  int first = 1, second = 2;
  const std::uint32_t a = RegisterParameterBlob(&first);
  const std::uint32_t b = RegisterParameterBlob(&second);
  EXPECT_NE(a, 0u);
  EXPECT_NE(a, b);
  // The registry hands back the very address it was given, so the data must outlive the handle.
  EXPECT_EQ(ParameterBlobData(a), &first);
  EXPECT_EQ(ParameterBlobData(b), &second);
  ReleaseParameterBlob(a);
  EXPECT_EQ(ParameterBlobData(a), nullptr);
  // The slot is used again under another handle; the old one stays dead.
  const std::uint32_t c = RegisterParameterBlob(&second);
  EXPECT_NE(c, a);
  EXPECT_EQ(ParameterBlobData(a), nullptr);
  EXPECT_EQ(ParameterBlobData(c), &second);
  // Zero is never given out as a handle: it names no data, and releasing it does nothing. The last
  // two releases leave no entries behind for other tests.
  EXPECT_EQ(ParameterBlobData(0), nullptr);
  ReleaseParameterBlob(0);
  ReleaseParameterBlob(b);
  ReleaseParameterBlob(c);
}

}  // namespace
}  // namespace vellum
