// The query component over fixture tables: parameter markers, binding (with its limits
// and the long text bound as a memo), preparing and unpreparing, live and built
// results, edits through a live result, master values from a data source, and the
// query's refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classlib/core/form_reader.h"
#include "classlib/core/form_writer.h"
#include "classlib/data/data_source.h"
#include "classlib/data/field.h"
#include "components/vellum_database.h"
#include "components/vellum_query.h"
#include "components/vellum_session.h"
#include "components_test_support.h"
#include "engine/data_cursor.h"
#include "sql/query_statement.h"
#include "support/engine_errors.h"

namespace vellum::testing {
namespace {

using namespace classlib;

TEST(QueryMarkers, NamedMarkersBecomeQuestionMarks) {
  // A name runs up to a blank, comma, closing bracket, semicolon or line end, but not up to a tab
  // or an equals sign, so ":x=1" names "x=1". Quotes around a whole name are dropped; in ":'x y'z"
  // the quote closes too early and stays part of it. Colons inside quoted text are left alone, and
  // a double colon becomes a single one.
  struct TCase {
    const char* text;
    const char* processed;
    std::vector<std::string> names;
  } const cases[] = {
      {"SELECT * FROM t WHERE a = :x AND b = :y", "SELECT * FROM t WHERE a = ? AND b = ?", {"x", "y"}},
      {"WHERE t = '10:30'", "WHERE t = '10:30'", {}},
      {"WHERE t = \"10:30\" AND u = :u", "WHERE t = \"10:30\" AND u = ?", {"u"}},
      {"WHERE t = 'it''s :no'", "WHERE t = 'it''s :no'", {}},
      {"WHERE t = \"a'b\" AND c = :c", "WHERE t = \"a'b\" AND c = ?", {"c"}},
      {"a::b", "a:b", {}},
      {"a = :x OR b = :x", "a = ? OR b = ?", {"x", "x"}},
      {"(:a,:b)", "(?,?)", {"a", "b"}},
      {"a = :x;", "a = ?;", {"x"}},
      {"a = :x\r\nb", "a = ?\r\nb", {"x"}},
      {"a = :x=1", "a = ?", {"x=1"}},
      {"a = :x\tb", "a = ?", {"x\tb"}},
      {"a = :'my name' ", "a = ? ", {"my name"}},
      {"a = :\"q\"", "a = ?", {"q"}},
      {"a = :'x y'z", "a = ?", {"'x y'z"}},
      {"a = :", "a = ?", {""}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.text);
    TVellumParams params;
    // The parser rewrites the text it is given, so it gets a copy.
    std::string text = c.text;
    TVellumQuery::ParseParamMarkers(&params, text);
    EXPECT_EQ(text, c.processed);
    // A name used twice gives two parameters, one for each question mark, because values are bound
    // by position.
    ASSERT_EQ(params.Count(), static_cast<int>(c.names.size()));
    for (int i = 0; i < params.Count(); ++i) {
      EXPECT_EQ(params.At(i)->Name(), c.names[static_cast<std::size_t>(i)]);
      EXPECT_EQ(params.At(i)->DataType(), ftUnknown);
      EXPECT_FALSE(params.At(i)->Bound());
    }
  }
}

// SetUp fills a BOOKS table of four rows through a plain data set, and the tests then read it
// through queries made by NewQuery. Ids turns a result into the list of its keys, so an
// expectation such as {1, 3} states both the rows and their order.
class QueryTest : public ComponentsTest {
 protected:
  void SetUp() override {
    ComponentsTest::SetUp();
    TTableBuilder books;
    std::uint16_t id = books.Field("ID", kFieldTypeInteger);
    books.Field("TITLE", kFieldTypeString, 30);
    books.Field("YR", kFieldTypeInteger);
    books.Primary({id});
    CreateTable("BOOKS", books);
    TTestDataSet* fill = Create<TTestDataSet>(module_.get());
    fill->SetDatabaseName(Folder());
    fill->TableName = "BOOKS";
    fill->Open();
    // Two books share the year 2001 and the last has none, which gives the tests a condition with
    // several matches and one for null.
    struct TRow {
      int id;
      const char* title;
      int year;  // 0: null
    } const rows[] = {{1, "Alpha", 2001}, {2, "Beta", 2002}, {3, "Gamma", 2001}, {4, "Delta", 0}};
    for (const TRow& r : rows) {
      fill->Append();
      fill->FieldByName("ID")->SetAsInteger(r.id);
      fill->FieldByName("TITLE")->SetAsString(r.title);
      // A zero year is not stored, so the field is posted as null.
      if (r.year) fill->FieldByName("YR")->SetAsInteger(r.year);
      fill->Post();
    }
    fill->Close();
  }
  void TearDown() override {
    module_.reset();
    ComponentsTest::TearDown();
  }
  // Setting the text is what finds the markers and builds the parameter list, so the query comes
  // back closed but ready to take values.
  TVellumQuery* NewQuery(const std::string& sql) {
    auto* query = Create<TVellumQuery>(module_.get());
    query->SetDatabaseName(Folder());
    query->SQL()->SetText(sql);
    return query;
  }
  // Walks the whole result and leaves the data set at its end; a test that reads fields afterwards
  // has to move to a record first.
  static std::vector<int> Ids(TDataSet& dataSet) {
    std::vector<int> ids;
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) ids.push_back(dataSet.FieldByName("ID")->AsInteger());
    return ids;
  }

  TOwned<TTestModule> module_{Create<TTestModule>(nullptr)};
};

TEST_F(QueryTest, ParametersAreBoundByNameAndSameNamesTakeTheFirstsValue) {
  TVellumQuery* query = NewQuery("SELECT * FROM BOOKS\nWHERE YR = :y OR ID = :y");
  // The text is kept as lines and joined with CR LF, so the single line feed of the source comes
  // back as two characters.
  EXPECT_EQ(query->ProcessedText(), "SELECT * FROM BOOKS\r\nWHERE YR = ? OR ID = ?");
  ASSERT_EQ(query->Params()->Count(), 2);
  // The lookup ignores case, "Y" for ":y".
  query->ParamByName("Y")->SetAsInteger(2);
  // At gives the parameter at a place, Items the first one of the same name. A value set once
  // through the name therefore serves both question marks.
  EXPECT_EQ(query->Params()->Items(1), query->Params()->At(0));
  query->Open();
  // With 2 in both places no year matches and one ID does.
  EXPECT_EQ(Ids(*query), (std::vector<int>{2}));
  EXPECT_EQ(query->RowsAffected(), 1);
  query->Close();
  query->ParamByName("y")->SetAsInteger(2001);
  query->Open();
  // With 2001 the year matches books 1 and 3 and no ID does.
  EXPECT_EQ(Ids(*query), (std::vector<int>{1, 3}));
  EXPECT_EQ(RaisedMessage([&] { query->ParamByName("z"); }), "Parameter 'z' not found");
}

TEST_F(QueryTest, AnUnsetParameterFailsTheOpeningAndAClearedOneBindsAsNull) {
  TVellumQuery* query = NewQuery("SELECT * FROM BOOKS WHERE YR = :y");
  EXPECT_EQ(RaisedMessage([&] { query->Open(); }), "No value for parameter 'y'");
  EXPECT_FALSE(query->Active());
  query->ParamByName("y")->SetAsInteger(1);
  // Setting a value and clearing it again leaves a null that has a type. This is different from a
  // parameter never set, which stops the opening above.
  query->ParamByName("y")->Clear();
  EXPECT_EQ(query->ParamByName("y")->DataType(), ftInteger);
  query->Open();
  // NULL = NULL holds in this dialect: the row without a year.
  EXPECT_EQ(Ids(*query), (std::vector<int>{4}));
}

TEST_F(QueryTest, TheTextIsRefusedWhenItHoldsNoStatementOrMoreThanOne) {
  // A single letter is no statement, and is refused with the same message as an empty text.
  TVellumQuery* query = NewQuery("S");
  EXPECT_EQ(RaisedMessage([&] { query->PrepareQuery(); }), "No SQL statement available");
  query->SQL()->Clear();
  EXPECT_EQ(RaisedMessage([&] { query->Open(); }), "No SQL statement available");
  query->SQL()->SetText("SELECT * FROM BOOKS; SELECT * FROM BOOKS");
  EXPECT_EQ(RaisedMessage([&] { query->PrepareQuery(); }), "Only one SQL statement can be run by a query");
  EXPECT_FALSE(query->Prepared());
  // A refused text leaves nothing half prepared.
  EXPECT_EQ(query->Statement(), nullptr);
  EXPECT_EQ(RaisedMessage([&] { query->Open(); }), "Only one SQL statement can be run by a query");
  // The failed opening has also given the database back.
  EXPECT_EQ(query->Database(), nullptr);
  // Blanks, a semicolon and comments after the statement are no second statement.
  query->SQL()->SetText("SELECT * FROM BOOKS;  \n/* the end */ ");
  query->Open();
  EXPECT_EQ(query->RecordCount(), 4);
}

TEST_F(QueryTest, APreparedQueryKeepsItsStatementAcrossReopeningUntilTheTextChanges) {
  TVellumQuery* query = NewQuery("SELECT * FROM BOOKS WHERE ID > :n");
  query->ParamByName("n")->SetAsInteger(2);
  query->PrepareQuery();
  // The pointer is kept to show further down that reopening uses the same statement and does not
  // prepare a new one.
  TQueryStatement* statement = query->Statement();
  ASSERT_NE(statement, nullptr);
  query->Open();
  EXPECT_EQ(Ids(*query), (std::vector<int>{3, 4}));
  // The open result depends on the statement, so the statement cannot be dropped before the query
  // is closed.
  EXPECT_EQ(RaisedMessage([&] { query->Unprepare(); }), "Cannot perform this operation on an open dataset");
  query->Close();
  // A new value needs no new preparing, as values are bound at each opening: ID > 3 leaves book 4.
  query->ParamByName("n")->SetAsInteger(3);
  query->Open();
  EXPECT_EQ(query->Statement(), statement);
  EXPECT_EQ(Ids(*query), (std::vector<int>{4}));
  // The text changes: closed and unprepared, the value kept for the same name.
  query->SQL()->SetText("SELECT * FROM BOOKS WHERE ID < :n");
  EXPECT_FALSE(query->Active());
  EXPECT_FALSE(query->Prepared());
  EXPECT_EQ(query->Statement(), nullptr);
  // The new text has a marker of the same name, so the 3 is carried over and ID < 3 gives books 1
  // and 2.
  EXPECT_EQ(query->ParamByName("n")->AsInteger(), 3);
  query->Open();
  EXPECT_EQ(Ids(*query), (std::vector<int>{1, 2}));
  // Opened without PrepareQuery: the statement goes with the closing.
  query->Close();
  // This time Open did the preparing, so Close undoes it and releases the database too.
  EXPECT_FALSE(query->Prepared());
  EXPECT_EQ(query->Database(), nullptr);
}

TEST_F(QueryTest, ALiveResultIsEditedThroughTheQueryAndABuiltOneIsNot) {
  TVellumQuery* query = NewQuery("SELECT * FROM BOOKS WHERE YR = 2001");
  // A request, not a promise: the statement decides whether the result can be live, as the second
  // query shows.
  query->SetRequestLive(true);
  query->Open();
  EXPECT_EQ(query->Statement()->MainQuery->Live, 1);
  EXPECT_TRUE(query->CanModify());
  EXPECT_EQ(Ids(*query), (std::vector<int>{1, 3}));
  query->First();
  query->Edit();
  query->FieldByName("TITLE")->SetAsString("Alpha II");
  // The change goes through to BOOKS itself, where the next query finds it.
  query->Post();
  query->Close();

  TVellumQuery* built = NewQuery("SELECT ID, TITLE FROM BOOKS ORDER BY TITLE");
  built->SetRequestLive(true);
  built->Open();
  // Chosen columns put in order need a result table of their own, so the request for a live one is
  // not met.
  EXPECT_EQ(built->Statement()->MainQuery->Live, 0);
  // By title: Alpha II, Beta, Delta, Gamma.
  EXPECT_EQ(Ids(*built), (std::vector<int>{1, 2, 4, 3}));
  built->First();
  EXPECT_EQ(built->FieldByName("TITLE")->AsString(), "Alpha II");
  // The data set's filters work on a query result too, and leave it when it closes.
  built->SetFilterText("ID > 2");
  built->SetFiltered(true);
  // The filter keeps the order of the result, so Delta still comes before Gamma.
  EXPECT_EQ(Ids(*built), (std::vector<int>{4, 3}));
  EXPECT_TRUE(built->Locate("TITLE", TVariant("Gamma"), {}));
  EXPECT_EQ(built->FieldByName("ID")->AsInteger(), 3);
  built->Close();
  built->Open();
  // The filter text and its switch are properties of the query, so they apply again to the newly
  // built result.
  EXPECT_EQ(Ids(*built), (std::vector<int>{4, 3}));
}

TEST_F(QueryTest, UnboundParametersTakeTheMastersValuesAtEveryRecordChange) {
  TTestDataSet* master = Create<TTestDataSet>(module_.get());
  master->SetDatabaseName(Folder());
  master->TableName = "BOOKS";
  auto* source = Create<TDataSource>(module_.get());
  source->SetDataSet(master);
  // The parameter has the name of a master field, YR, and that is how its value is found.
  TVellumQuery* detail = NewQuery("SELECT * FROM BOOKS WHERE YR = :YR");
  detail->SetDataSource(source);
  // The master is opened first so that it has a current record when the query takes its value.
  master->Open();
  detail->Open();
  EXPECT_EQ(Ids(*detail), (std::vector<int>{1, 3}));
  // A value taken from the master does not make the parameter bound, so it can be replaced at the
  // next record.
  EXPECT_FALSE(detail->ParamByName("YR")->Bound());
  master->Next();
  // The master's second record has the year 2002, and the query has run again without a call from
  // the test.
  EXPECT_EQ(Ids(*detail), (std::vector<int>{2}));
  master->Last();
  // The last record has no year: the null is passed on and matches the book without one.
  EXPECT_EQ(Ids(*detail), (std::vector<int>{4}));
  // A bound parameter keeps its own value.
  detail->ParamByName("YR")->SetAsInteger(2001);
  master->First();
  EXPECT_EQ(Ids(*detail), (std::vector<int>{1, 3}));
  // A source that takes its values from the query itself is refused.
  auto* back = Create<TDataSource>(module_.get());
  // This source has the query itself as its data set, so the query would wait for its own values.
  back->SetDataSet(detail);
  EXPECT_EQ(RaisedMessage([&] { detail->SetDataSource(back); }), "Circular datalinks are not allowed");
}

TEST_F(QueryTest, WithoutParamCheckTheMarkersStayAsWritten) {
  auto* query = Create<TVellumQuery>(module_.get());
  query->SetDatabaseName(Folder());
  // Switched off before the text is set, because the markers are looked for at that moment.
  query->SetParamCheck(false);
  query->SQL()->SetText("SELECT * FROM BOOKS WHERE TITLE = :x");
  EXPECT_EQ(query->ProcessedText(), "SELECT * FROM BOOKS WHERE TITLE = :x");
  EXPECT_EQ(query->Params()->Count(), 0);
  // The colon reaches the SQL engine as written, and the engine refuses it.
  EXPECT_THROW(query->Open(), EVellumEngineError);
}

TEST_F(QueryTest, ATextLongerThanAStringSlotIsBoundAsAMemo) {
  TVellumQuery* query = NewQuery("SELECT * FROM BOOKS WHERE TITLE = :t OR ID = :i");
  // No title is that long, so this half of the condition matches nothing. The ID in the other half
  // shows that the statement still ran.
  query->ParamByName("t")->SetAsString(std::string(300, 'x'));
  query->ParamByName("i")->SetAsInteger(2);
  query->Open();
  EXPECT_EQ(Ids(*query), (std::vector<int>{2}));
  query->Close();
  // The same parameter takes a short text next: its binding is worked out anew at the opening, and
  // Gamma joins book 2.
  query->ParamByName("t")->SetAsString("Gamma");
  query->Open();
  EXPECT_EQ(Ids(*query), (std::vector<int>{2, 3}));
}

TEST_F(QueryTest, BindingRefusesTooManyParametersOrTooLargeAValueBuffer) {
  TVellumQuery* query = NewQuery("SELECT * FROM BOOKS WHERE ID = :a");
  query->ParamByName("a")->SetAsInteger(1);
  // These come on top of the parameter from the text, so the list is one longer than the limit.
  // They have no marker in the text; the count is checked all the same.
  for (int i = 0; i < kMaxBoundParams; ++i)
    query->Params()->CreateParam(ftInteger, "p" + std::to_string(i), 0)->SetAsInteger(i);
  EXPECT_EQ(RaisedMessage([&] { query->Open(); }), "Too many parameters: at most 1024 can be bound");
  // Setting the text builds the list anew without the added parameters. Otherwise the count would
  // be refused again before the size.
  query->SQL()->SetText("SELECT * FROM BOOKS WHERE ID = :a");
  query->ParamByName("a")->SetAsInteger(1);
  // 300 texts of 250 characters are 75000 bytes, above 65535, while 301 parameters are well within
  // the number allowed.
  for (int i = 0; i < 300; ++i)
    query->Params()->CreateParam(ftString, "s" + std::to_string(i), 0)->SetAsString(std::string(250, 's'));
  EXPECT_EQ(RaisedMessage([&] { query->Open(); }), "Parameter values too large: at most 65535 bytes can be bound");
  EXPECT_FALSE(query->Active());
}

TEST_F(QueryTest, ParametersOfTypesWithoutAnEngineTypeAreRefused) {
  TVellumQuery* query = NewQuery("SELECT * FROM BOOKS WHERE ID = :a");
  // The two types fail at different checks: a variant counts as having no value, while bytes pass
  // that check and fail when an engine type is looked up.
  query->ParamByName("a")->SetDataType(ftVariant);
  EXPECT_EQ(RaisedMessage([&] { query->Open(); }), "No value for parameter 'a'");
  query->ParamByName("a")->SetDataType(ftBytes);
  EXPECT_EQ(RaisedMessage([&] { query->Open(); }), "Field 'a' is of an unsupported type");
}

TEST_F(QueryTest, TheProgressEventSeesTheRowsOfABuiltResult) {
  struct TCounter : TObject {
    int calls = 0;
    // The abort flag is left as it came, so the query runs to its end.
    void Progress(TObject*, std::int32_t, std::uint16_t percent, bool& abort) {
      ++calls;
      EXPECT_LE(percent, 100);
    }
  } counter;
  // The ORDER BY makes the engine build a result, and the event is raised during that work.
  TVellumQuery* query = NewQuery("SELECT ID, TITLE FROM BOOKS ORDER BY TITLE");
  query->OnQueryProgress = TQueryProgressEvent::Bind<&TCounter::Progress>(&counter);
  query->Open();
  EXPECT_GT(counter.calls, 0);
}

TEST_F(QueryTest, AFormStoresTheTextTheParametersAndTheQuerysOwnData) {
  // The form is a module of its own, so that it can be written, destroyed and read back while the
  // fixture's module stays.
  TOwned<TTestModule> form{Create<TTestModule>(nullptr)};
  form->SetName("Module1");
  auto* query = Create<TVellumQuery>(form.get());
  query->SetName("Query1");
  query->SetDatabaseName(Folder());
  query->SQL()->SetText("SELECT * FROM BOOKS\nWHERE YR = :y");
  query->ParamByName("y")->SetAsInteger(2001);
  const std::string text = WriteForm(*form);
  // The parameters are stored as a block of their own, so their values survive along with the
  // text.
  EXPECT_NE(text.find("Params.Data"), std::string::npos) << text;
  // A property that still has its default is not written.
  EXPECT_EQ(text.find("RequestLive"), std::string::npos) << text;
  form.reset();

  TOwned<TTestModule> again{Create<TTestModule>(nullptr)};
  ReadForm(*again, text + "", "module.form");
  auto* read = As<TVellumQuery>(again->FindComponent("Query1"));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->ProcessedText(), "SELECT * FROM BOOKS\r\nWHERE YR = ?");
  ASSERT_EQ(read->Params()->Count(), 1);
  EXPECT_EQ(read->ParamByName("y")->AsInteger(), 2001);
  // The value comes back as bound, so the query opens without anyone setting it again.
  EXPECT_TRUE(read->ParamByName("y")->Bound());
  read->Open();
  EXPECT_EQ(Ids(*read), (std::vector<int>{1, 3}));
  read->Close();
  // Writing the form that was read gives the same text, so nothing is lost or added on the way,
  // and opening and closing the query leaves no trace in it.
  EXPECT_EQ(WriteForm(*again), text);

  // The query's own Data block goes back as it came, until the text changes.
  const std::string withData = "object Module1: TTestModule\n  object Query1: TVellumQuery\n    Data = {0A0B0C}\n  end\nend\n";
  TOwned<TTestModule> third{Create<TTestModule>(nullptr)};
  ReadForm(*third, withData, "data.form");
  auto* holder = As<TVellumQuery>(third->FindComponent("Query1"));
  // The hex digits in braces are read as three bytes and kept as they are.
  EXPECT_EQ(holder->FormData(), (std::vector<std::uint8_t>{0x0A, 0x0B, 0x0C}));
  EXPECT_NE(WriteForm(*third).find("0A0B0C"), std::string::npos) << WriteForm(*third);
  // The block belongs to the old text, so a new text drops it and the form is written without it.
  holder->SQL()->SetText("SELECT * FROM BOOKS");
  EXPECT_FALSE(holder->HasFormData());
  EXPECT_EQ(WriteForm(*third).find("0A0B0C"), std::string::npos);
}

}  // namespace
}  // namespace vellum::testing
