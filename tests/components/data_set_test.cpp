// The data set over engine tables: field definitions from the engine's descriptors,
// values of every mapped type, navigation, editing, bookmarks, key ranges and
// calculated fields compared with the rows, shared and exclusive.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "classlib/core/date_time.h"
#include "classlib/data/field.h"
#include "classlib/data/numeric_fields.h"
#include "classlib/data/string_field.h"
#include "components/vellum_database.h"
#include "components/vellum_session.h"
#include "components_test_support.h"
#include "engine/data_cursor.h"
#include "engine/data_session.h"
#include "support/engine_errors.h"

namespace vellum::testing {
namespace {

using namespace classlib;

// Gives each test an empty table ROWS with the integer key I, a string S and a memo M. Data sets
// are made by the tests themselves, since some need other tables or exclusive access.
class DataSetTest : public ComponentsTest {
 protected:
  void SetUp() override {
    ComponentsTest::SetUp();
    TTableBuilder rows;
    std::uint16_t i = rows.Field("I", kFieldTypeInteger);
    rows.Field("S", kFieldTypeString, 10);
    rows.Field("M", kFieldTypeBlob, 0, kFieldSubTypeMemo);
    rows.FieldAt(2).SetDescription("Text of the row");
    rows.Primary({i});
    CreateTable("ROWS", rows);
  }
  void TearDown() override {
    // The module owns the data sets and persistent fields, so they are destroyed before the base
    // class stops data access.
    module_.reset();
    ComponentsTest::TearDown();
  }

  // Returns a closed data set owned by the module. TableName and Exclusive are read when the
  // engine cursor is created, so they have to be set before Open.
  TTestDataSet* NewDataSet(const std::string& table, bool exclusive = false) {
    auto* dataSet = Create<TTestDataSet>(module_.get());
    dataSet->SetDatabaseName(Folder());
    dataSet->TableName = table;
    dataSet->Exclusive = exclusive;
    return dataSet;
  }
  // Appends rows of (I, S) through the data set.
  static void AppendRows(TDataSet& dataSet, const std::vector<std::pair<int, std::string>>& rows) {
    // Each row is posted by itself, so the table receives the rows in the order given and has to
    // sort them by key.
    for (const auto& [i, s] : rows) {
      dataSet.Append();
      dataSet.FieldByName("I")->SetAsInteger(i);
      dataSet.FieldByName("S")->SetAsString(s);
      dataSet.Post();
    }
  }
  // The I values from the first record to the last.
  static std::vector<int> Walk(TDataSet& dataSet) {
    // Walking moves the data set and leaves it at the end, so a test that needs a certain record
    // afterwards must position again.
    std::vector<int> seen;
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) seen.push_back(dataSet.FieldByName("I")->AsInteger());
    return seen;
  }

  TOwned<TTestModule> module_{Create<TTestModule>(nullptr)};
};

TEST_F(DataSetTest, FieldDefinitionsFollowTheEngineTypesAndSubtypes) {
  TTableBuilder every;
  // The type, size and subtype go to the engine; the last two members are what the data set must
  // make of them. The subtype can decide alone: a float with 21 becomes ftCurrency, while a BLOB
  // with 25 stays ftBlob.
  struct TCase {
    const char* name;
    std::uint8_t type, size, subType;
    TFieldType fieldType;
    int fieldSize;
  } const cases[] = {
      {"S", kFieldTypeString, 20, 0, ftString, 20},     {"D", kFieldTypeDate, 0, 0, ftDate, 0},
      {"B", kFieldTypeBoolean, 0, 0, ftBoolean, 0},     {"SI", kFieldTypeSmallInt, 0, 0, ftSmallint, 0},
      {"I", kFieldTypeInteger, 0, 0, ftInteger, 0},     {"F", kFieldTypeFloat, 0, 0, ftFloat, 0},
      {"BC", kFieldTypeBCD, 0, 0, ftBCD, 2},            {"BY", kFieldTypeBytes, 4, 0, ftBytes, 4},
      {"T", kFieldTypeTime, 0, 0, ftTime, 0},           {"TS", kFieldTypeTimeStamp, 0, 0, ftDateTime, 0},
      {"W", kFieldTypeWord, 0, 0, ftWord, 0},           {"CUR", kFieldTypeFloat, 0, 21, ftCurrency, 0},
      {"M", kFieldTypeBlob, 0, 22, ftMemo, 0},          {"BL", kFieldTypeBlob, 0, 0, ftBlob, 0},
      {"G", kFieldTypeBlob, 0, 26, ftGraphic, 0},       {"B25", kFieldTypeBlob, 0, 25, ftBlob, 0},
      {"AI", kFieldTypeInteger, 0, 29, ftAutoInc, 0},
  };
  for (const TCase& c : cases) {
    std::uint16_t n = every.Field(c.name, c.type, c.size, c.subType);
    // A BCD field's definition reports the scale as its size, hence the 2 expected for BC although
    // no size is passed to the engine.
    if (c.type == kFieldTypeBCD) every.FieldAt(n).Scale = 2;
  }
  // Field number 5 is I, the fifth entry of the table above.
  every.Primary({5});
  CreateTable("EVERY", every);
  TTestDataSet* dataSet = NewDataSet("EVERY");
  // Update works on a data set that was never opened.
  dataSet->FieldDefs().Update();
  ASSERT_EQ(dataSet->FieldDefs().Count(), static_cast<int>(std::size(cases)));
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TFieldDef* def = dataSet->FieldDefs().Find(c.name);
    EXPECT_EQ(def->DataType(), c.fieldType);
    EXPECT_EQ(def->Size(), c.fieldSize);
    if (c.fieldType == ftBCD) {
      EXPECT_EQ(def->Precision(), 20);
    }
  }
  // The definitions were read through a cursor of their own, which is gone again.
  EXPECT_FALSE(dataSet->Active());
  // The database used for reading the definitions has been let go of too.
  EXPECT_EQ(dataSet->Database(), nullptr);
}

TEST_F(DataSetTest, FieldValuesOfEveryMappedTypeComeBackAfterReopening) {
  TTableBuilder every;
  every.Field("I", kFieldTypeInteger);
  every.Field("S", kFieldTypeString, 20);
  every.Field("D", kFieldTypeDate);
  every.Field("B", kFieldTypeBoolean);
  every.Field("SI", kFieldTypeSmallInt);
  every.Field("F", kFieldTypeFloat);
  // Field returns the new field's number, which FieldAt takes to reach its definition.
  every.FieldAt(every.Field("BC", kFieldTypeBCD)).Scale = 2;
  every.Field("T", kFieldTypeTime);
  every.Field("TS", kFieldTypeTimeStamp);
  every.Field("W", kFieldTypeWord);
  every.Field("CUR", kFieldTypeFloat, 0, kFieldSubTypeMoney);
  every.Field("BY", kFieldTypeBytes, 4);
  every.Field("M", kFieldTypeBlob, 0, kFieldSubTypeMemo);
  every.Primary({1});
  CreateTable("EVERY", every);
  // Several values lie near the limits of their types. 65000 does not fit a signed 16-bit integer,
  // so a word read as signed would come back negative. Currency values are given in
  // ten-thousandths: -45678 is -4.5678.
  struct TCase {
    const char* name;
    TVariant value;
  } const cases[] = {
      {"I", TVariant(std::int32_t{-123456})},
      {"S", TVariant("twenty characters!!")},
      {"D", TVariant::FromDateTime(EncodeDate(2001, 12, 24))},
      {"B", TVariant(true)},
      {"SI", TVariant(std::int16_t{-32000})},
      {"F", TVariant(2.5e-7)},
      {"BC", TVariant::FromCurrency(123000)},  // 12.30
      {"T", TVariant::FromDateTime(0.75)},
      {"TS", TVariant::FromDateTime(EncodeDate(1999, 1, 2) + 0.5)},
      {"W", TVariant(std::uint16_t{65000})},
      {"CUR", TVariant::FromCurrency(-45678)},
      {"BY", TVariant("\x01\x02\x00\xff")},
      {"M", TVariant("a memo of a few words")},
  };
  TTestDataSet* dataSet = NewDataSet("EVERY");
  dataSet->Open();
  dataSet->Append();
  for (const TCase& c : cases) {
    // The bytes contain a zero, at which a plain C string ends, so the field is set and compared
    // through a string of explicit length 4 and the table's own value for BY is not used.
    if (std::string(c.name) == "BY")
      dataSet->FieldByName("BY")->SetAsString(std::string("\x01\x02\x00\xff", 4));
    else
      dataSet->FieldByName(c.name)->SetAsVariant(c.value);
  }
  dataSet->Post();
  // Reopening makes the values come from the stored record and not from the buffer they were just
  // written to.
  dataSet->Close();
  dataSet->Open();
  ASSERT_EQ(dataSet->RecordCount(), 1);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TField* field = dataSet->FieldByName(c.name);
    if (std::string(c.name) == "BY")
      EXPECT_EQ(field->AsString(), std::string("\x01\x02\x00\xff", 4));
    else
      EXPECT_EQ(field->AsVariant().AsString(), c.value.AsString());
  }
  // A BCD of scale 2 is stored in its stored form: 12.30 is 12302.
  std::uint8_t value[8] = {};
  // Starts as true and value as zeros, so neither can pass for a result of GetField. Field 7 is
  // BC, counted from 1.
  bool isNull = true;
  dataSet->EngineCursor()->GetField(7, reinterpret_cast<const std::uint8_t*>(dataSet->StateBuffer()), isNull, value);
  std::int64_t stored;
  // The bytes are copied into the integer because reading the byte array through an integer
  // pointer would break the aliasing and alignment rules.
  std::memcpy(&stored, value, sizeof stored);
  EXPECT_EQ(stored, 12302);
}

TEST_F(DataSetTest, ARecordNear64KWithALongKeyGetsBuffersLargeEnoughForItsBookmark) {
  // 259 strings of 250 bytes make a record of 65277 bytes; the key over the first two
  // adds a bookmark of about 500 bytes, past what 16 bits can count.
  TTableBuilder wide;
  // The record alone still fits in 16 bits, but 65277 and about 500 make some 65777, above the
  // limit of 65535. A buffer size kept in 16 bits would wrap to a few hundred bytes.
  for (int i = 1; i <= 259; ++i) wide.Field("F" + std::to_string(i), kFieldTypeString, 250);
  wide.Primary({1, 2});
  CreateTable("WIDE", wide);
  TTestDataSet* dataSet = NewDataSet("WIDE");
  dataSet->Open();
  ASSERT_GT(dataSet->RecordSize(), 65000);
  const std::string last(250, 'z');
  // "b" is posted before "a", so finding "a" first shows that the key orders the records. F2 is
  // filled to its full 250 characters in both.
  for (const char* first : {"b", "a"}) {
    dataSet->Append();
    dataSet->FieldByName("F1")->SetAsString(first);
    dataSet->FieldByName("F2")->SetAsString(std::string(250, 'k'));
    dataSet->FieldByName("F259")->SetAsString(last);
    dataSet->Post();
  }
  dataSet->First();
  EXPECT_EQ(dataSet->FieldByName("F1")->AsString(), "a");
  TBookmark mark = dataSet->GetBookmark();
  // The bookmark must hold the key values, and the two key fields alone take 500 bytes.
  EXPECT_GT(mark.size(), 500u);
  dataSet->Next();
  EXPECT_EQ(dataSet->FieldByName("F1")->AsString(), "b");
  dataSet->GotoBookmark(mark);
  EXPECT_EQ(dataSet->FieldByName("F1")->AsString(), "a");
  // F259 is the last field, so this checks that the far end of the record also survived the moves.
  EXPECT_EQ(dataSet->FieldByName("F259")->AsString(), last);
}

// The parameter is handed to NewDataSet as exclusive, so each TEST_P below runs once shared and
// once exclusive.
class DataSetModeTest : public DataSetTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DataSetModeTest, NavigationEditingAndDeletionFollowTheRows) {
  TTestDataSet* dataSet = NewDataSet("ROWS", GetParam());
  dataSet->Open();
  // An empty data set is at its end as soon as it opens.
  EXPECT_TRUE(dataSet->Eof());
  // Posted out of order on purpose: the walk must follow the key, not the order of insertion.
  AppendRows(*dataSet, {{3, "three"}, {1, "one"}, {5, "five"}, {2, "two"}, {4, "four"}});
  EXPECT_EQ(Walk(*dataSet), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(dataSet->RecordCount(), 5);

  dataSet->Last();
  EXPECT_EQ(dataSet->FieldByName("I")->AsInteger(), 5);
  EXPECT_EQ(dataSet->RecNo(), 5);
  dataSet->Prior();
  EXPECT_EQ(dataSet->FieldByName("S")->AsString(), "four");
  // MoveBy returns the distance actually moved. From record 4 only three records lie before, so
  // -10 gives -3 and the data set stops at the beginning.
  EXPECT_EQ(dataSet->MoveBy(-10), -3);
  EXPECT_TRUE(dataSet->Bof());
  dataSet->SetRecNo(3);
  EXPECT_EQ(dataSet->FieldByName("I")->AsInteger(), 3);

  // Cancel leaves the row, post changes it.
  dataSet->Edit();
  dataSet->FieldByName("S")->SetAsString("changed");
  dataSet->Cancel();
  EXPECT_EQ(dataSet->FieldByName("S")->AsString(), "three");
  dataSet->Edit();
  dataSet->FieldByName("S")->SetAsString("THREE");
  dataSet->Post();
  // Closing and reopening shows that the posted change reached the table. The position is lost
  // with it, so record 3 is selected again.
  dataSet->Close();
  dataSet->Open();
  dataSet->SetRecNo(3);
  EXPECT_EQ(dataSet->FieldByName("S")->AsString(), "THREE");

  dataSet->SetRecNo(2);
  dataSet->Delete();
  // After a deletion the following record becomes current, here 3 in place of the deleted 2.
  EXPECT_EQ(dataSet->FieldByName("I")->AsInteger(), 3);
  EXPECT_EQ(Walk(*dataSet), (std::vector<int>{1, 3, 4, 5}));

  // A record inserted in the middle lands in key order.
  dataSet->First();
  // Insert is called on the first record, yet the key 2 decides the place, between 1 and 3. After
  // Post the new record is current.
  dataSet->Insert();
  dataSet->FieldByName("I")->SetAsInteger(2);
  dataSet->Post();
  EXPECT_EQ(dataSet->FieldByName("I")->AsInteger(), 2);
  EXPECT_EQ(Walk(*dataSet), (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_P(DataSetModeTest, BookmarksFindTheirRowsAndCompareInOrder) {
  TTestDataSet* dataSet = NewDataSet("ROWS", GetParam());
  dataSet->Open();
  AppendRows(*dataSet, {{1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}});
  // The later bookmark is taken first, so the comparison cannot succeed by following the order in
  // which the marks were made.
  dataSet->SetRecNo(3);
  TBookmark third = dataSet->GetBookmark();
  dataSet->SetRecNo(2);
  TBookmark second = dataSet->GetBookmark();
  dataSet->First();
  dataSet->GotoBookmark(third);
  EXPECT_EQ(dataSet->FieldByName("I")->AsInteger(), 3);
  EXPECT_LT(dataSet->CompareBookmarks(second, third), 0);
  EXPECT_GT(dataSet->CompareBookmarks(third, second), 0);
  EXPECT_EQ(dataSet->CompareBookmarks(third, third), 0);
  // An empty bookmark sorts behind one that names a record, and two empty ones are equal.
  EXPECT_EQ(dataSet->CompareBookmarks(TBookmark(), third), 1);
  EXPECT_EQ(dataSet->CompareBookmarks(third, TBookmark()), -1);
  EXPECT_EQ(dataSet->CompareBookmarks(TBookmark(), TBookmark()), 0);
  EXPECT_TRUE(dataSet->BookmarkValid(second));
  // The mark was valid a moment ago; only the deletion of its row makes it invalid.
  dataSet->GotoBookmark(second);
  dataSet->Delete();
  EXPECT_FALSE(dataSet->BookmarkValid(second));
}

// The generator turns the parameter into a readable suffix for the test names instead of an index.
INSTANTIATE_TEST_SUITE_P(SharedAndExclusive, DataSetModeTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Exclusive" : "Shared"; });

TEST_F(DataSetTest, ANewRecordHasNoNumberUntilItIsPosted) {
  TTestDataSet* dataSet = NewDataSet("ROWS");
  dataSet->Open();
  dataSet->Append();
  // While the record is being inserted it has no place in the key order; once posted as the only
  // row it is number 1.
  EXPECT_EQ(dataSet->RecNo(), -1);
  dataSet->FieldByName("I")->SetAsInteger(8);
  dataSet->Post();
  EXPECT_EQ(dataSet->RecNo(), 1);
}

TEST_F(DataSetTest, SettingTheCurrentRecordNumberScrollsNowhere) {
  // Derives from TObject so that one of its methods can be bound as an event handler.
  struct TCounter : TObject {
    int scrolls = 0;
    void Scroll(TDataSet*) { ++scrolls; }
  } counter;
  TTestDataSet* dataSet = NewDataSet("ROWS");
  dataSet->Open();
  AppendRows(*dataSet, {{1, "a"}, {2, "b"}});
  dataSet->First();
  // Bound after First, so that moving to the starting record is not counted.
  dataSet->BeforeScroll = TDataSetNotifyEvent::Bind<&TCounter::Scroll>(&counter);
  // Record 1 is already current, so no move takes place and no event fires; the call with 2 fires
  // it once.
  dataSet->SetRecNo(1);
  EXPECT_EQ(counter.scrolls, 0);
  dataSet->SetRecNo(2);
  EXPECT_EQ(counter.scrolls, 1);
}

TEST_F(DataSetTest, DisplayLabelsComeFromTheEngineDescriptionsWhenAsked) {
  TTestDataSet* dataSet = NewDataSet("ROWS");
  dataSet->Open();
  EXPECT_EQ(dataSet->FieldByName("S")->DisplayLabel(), "S");
  // Takes effect on fields that are already open. A field without a description, such as I, keeps
  // its name as the label.
  dataSet->SetAutoDisplayLabels(true);
  EXPECT_EQ(dataSet->FieldByName("S")->DisplayLabel(), "Text of the row");
  EXPECT_EQ(dataSet->FieldByName("I")->DisplayLabel(), "I");
}

TEST_F(DataSetTest, CopyOnAppendStartsTheNewRecordWithTheCurrentValues) {
  TTestDataSet* dataSet = NewDataSet("ROWS");
  dataSet->SetCopyOnAppend(true);
  dataSet->Open();
  // Appending to the empty data set finds nothing to copy.
  AppendRows(*dataSet, {{1, "first"}});
  dataSet->First();
  // Insert copies the current values just as Append does.
  dataSet->Insert();
  EXPECT_EQ(dataSet->FieldByName("S")->AsString(), "first");
  // The key was copied as well, so it has to change before Post or it would duplicate 1. The value
  // 0 puts the new record first.
  dataSet->FieldByName("I")->SetAsInteger(0);
  dataSet->Post();
  EXPECT_EQ(Walk(*dataSet), (std::vector<int>{0, 1}));
}

TEST_F(DataSetTest, AKeyRangeShowsTheRowsOfItsKeyAndIsAppliedOnce) {
  TTestDataSet* dataSet = NewDataSet("ROWS");
  dataSet->Open();
  AppendRows(*dataSet, {{1, "a"}, {2, "b"}, {3, "c"}});
  TTestDataSet* master = NewDataSet("ROWS");
  master->Open();
  master->SetRecNo(2);
  TList<TField*> keys;
  keys.Add(master->FieldByName("I"));
  dataSet->SetKeyFields(keys);
  EXPECT_TRUE(dataSet->ApplyKeyRange());
  dataSet->First();
  EXPECT_EQ(Walk(*dataSet), (std::vector<int>{2}));
  dataSet->SetKeyFields(keys);
  // The keys are set again with the same value, so the range is already in force and ApplyKeyRange
  // reports that nothing changed.
  EXPECT_FALSE(dataSet->ApplyKeyRange());
  EXPECT_TRUE(dataSet->CancelKeyRange());
  // CancelKeyRange returns true only when there was a range to remove, so the second call gives
  // false.
  EXPECT_FALSE(dataSet->CancelKeyRange());
  EXPECT_EQ(Walk(*dataSet), (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(dataSet->IndexMatchesFields(keys, false));
  EXPECT_FALSE(dataSet->IndexMatchesFields(keys, true));
}

TEST_F(DataSetTest, KeyEditingRefusesFieldsOutsideTheIndexAndIndexFieldsAreChecked) {
  TTestDataSet* dataSet = NewDataSet("ROWS");
  dataSet->Open();
  EXPECT_TRUE(dataSet->FieldByName("I")->IsIndexField());
  EXPECT_FALSE(dataSet->FieldByName("S")->IsIndexField());
  // The primary index has one field, so 0 is the only valid position and 1 is already out of
  // range.
  EXPECT_EQ(RaisedMessage([&] { dataSet->GetIndexField(1); }), "Field index out of range");
  EXPECT_EQ(dataSet->GetIndexField(0), dataSet->FieldByName("I"));
  EXPECT_EQ(RaisedMessage([&] { dataSet->FieldByName("S")->SetAsString("x"); }),
            "Dataset not in edit or insert mode");
}

TEST_F(DataSetTest, CalculatedFieldsAreComputedForEveryRecord) {
  struct TCalc : TObject {
    void Calc(TDataSet* dataSet) {
      dataSet->FieldByName("Twice")->SetAsInteger(2 * dataSet->FieldByName("I")->AsInteger());
    }
  } calc;
  TTestDataSet* dataSet = NewDataSet("ROWS");
  // Once persistent fields exist before Open, the data set uses them and creates no others. That
  // is why S cannot be found at the end although the table has it.
  auto* i = Create<TIntegerField>(module_.get());
  i->SetFieldName("I");
  i->SetDataSet(dataSet);
  auto* twice = Create<TIntegerField>(module_.get());
  twice->SetFieldName("Twice");
  // Twice has no column in ROWS; marking it as calculated makes its value come from OnCalcFields.
  twice->SetFieldKind(fkCalculated);
  twice->SetDataSet(dataSet);
  dataSet->OnCalcFields = TDataSetNotifyEvent::Bind<&TCalc::Calc>(&calc);
  dataSet->Open();
  dataSet->Append();
  i->SetAsInteger(21);
  dataSet->Post();
  dataSet->First();
  // The handler doubles the stored key: 2 * 21 is 42.
  EXPECT_EQ(twice->AsInteger(), 42);
  EXPECT_EQ(dataSet->FindField("S"), nullptr);
}

TEST_F(DataSetTest, EngineErrorsOfPostingComeAsTheEnginesException) {
  TTestDataSet* dataSet = NewDataSet("ROWS");
  dataSet->Open();
  AppendRows(*dataSet, {{1, "a"}});
  dataSet->Append();
  dataSet->FieldByName("I")->SetAsInteger(1);
  // EXPECT_THROW could not look into the exception, so it is caught here to check its error list
  // and code.
  try {
    dataSet->Post();
    ADD_FAILURE() << "a duplicate key was posted";
  } catch (const EVellumEngineError& e) {
    EXPECT_GT(e.ErrorCount(), 0);
    EXPECT_NE(e.ErrorCode(), 0);
  }
  // Cancel discards the refused record, so the count shows only the row that was posted earlier.
  dataSet->Cancel();
  EXPECT_EQ(dataSet->RecordCount(), 1);
}

TEST_F(DataSetTest, ClosingReleasesTheTemporaryDatabaseWithoutKeptConnections) {
  // Set before Open, so that the database made for this data set is not kept.
  DefaultSession().SetKeepConnections(false);
  TTestDataSet* dataSet = NewDataSet("ROWS");
  dataSet->Open();
  ASSERT_NE(dataSet->Database(), nullptr);
  // The test creates no database component itself. Opening by folder makes a temporary one, the
  // session's only database.
  EXPECT_TRUE(dataSet->Database()->Temporary());
  EXPECT_EQ(dataSet->Database()->Directory(), Folder());
  EXPECT_EQ(DefaultSession().DatabaseCount(), 1);
  dataSet->Close();
  EXPECT_EQ(DefaultSession().DatabaseCount(), 0);
  // The engine's directory must be closed along with the component, not just dropped from the
  // session's list.
  EXPECT_EQ(DefaultSession().EngineSession()->DirectoryCount(), 0);
}

TEST_F(DataSetTest, KeptConnectionsLeaveTheTemporaryDatabaseConnectedAndUnused) {
  TTestDataSet* dataSet = NewDataSet("ROWS");
  dataSet->Open();
  // Taken while the data set is open, so that the database can still be examined after Close. It
  // stays valid because the session keeps the connection by default.
  TVellumDatabase* database = dataSet->Database();
  dataSet->Close();
  ASSERT_EQ(DefaultSession().DatabaseCount(), 1);
  EXPECT_TRUE(database->Connected());
  EXPECT_EQ(database->UseCount(), 0);
  // No data set uses the database any more, so giving up the kept connection disconnects it at
  // once.
  database->SetKeepConnection(false);
  EXPECT_FALSE(database->Connected());
}

}  // namespace
}  // namespace vellum::testing
