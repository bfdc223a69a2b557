// Calculated and lookup fields: computed into each record buffer as it is fetched and,
// with AutoCalcFields, again when a field of an edited record changes.
#include "classlib/data/numeric_fields.h"
#include "classlib/data/string_field.h"
#include "data_set_fixture.h"

namespace classlib::testing {
namespace {

// Serves as the OnCalcFields handler, filling Yearly with twelve times Salary and Label with Name
// plus an exclamation mark, and keeps a count of its calls and the state seen in each. The fixture
// creates the fields and binds the handler before a test loads rows, because loading opens the
// data set and calculates the first records. The later tests add lookup fields, which fetch their
// value from a second data set by key.
class TCalculator : public TObject {
 public:
  void Calc(TDataSet* dataSet) {
    ++calls;
    states.push_back(dataSet->State());
    TField* salary = dataSet->FieldByName("Salary");
    // Without a salary Yearly is left unset rather than computed from nothing.
    if (!salary->IsNull()) dataSet->FieldByName("Yearly")->SetAsFloat(salary->AsFloat() * 12);
    dataSet->FieldByName("Label")->SetAsString(dataSet->FieldByName("Name")->AsString() + "!");
  }
  int calls = 0;
  std::vector<TDataSetState> states;
};

class CalcFieldsTest : public DataSetTest {
 protected:
  void SetUp() override {
    DataSetTest::SetUp();
    // Persistent fields: the data fields and two calculated ones.
    for (const char* name : {"ID", "Name", "City", "Salary"}) {
      TField* field = nullptr;
      if (std::string(name) == "ID") field = Create<TIntegerField>(dataSet);
      else if (std::string(name) == "Salary") field = Create<TCurrencyField>(dataSet);
      else field = Create<TStringField>(dataSet);
      field->SetFieldName(name);
      field->SetDataSet(dataSet);
    }
    yearly = Create<TFloatField>(dataSet);
    yearly->SetFieldName("Yearly");
    yearly->SetFieldKind(fkCalculated);
    yearly->SetDataSet(dataSet);
    label = Create<TStringField>(dataSet);
    label->SetFieldName("Label");
    // Room for a Name of up to 20 characters and the added mark.
    label->SetSize(30);
    label->SetFieldKind(fkCalculated);
    label->SetDataSet(dataSet);
    // The calculator is a member of the fixture and so outlives the data set, which TearDown frees
    // first.
    dataSet->OnCalcFields = TDataSetNotifyEvent::Bind<&TCalculator::Calc>(&calculator);
  }
  TCalculator calculator;
  TField* yearly = nullptr;
  TField* label = nullptr;
};

TEST_F(CalcFieldsTest, EveryFetchedRecordHasItsCalculatedValues) {
  dataSet->LoadRows(PeopleRows(3));
  EXPECT_FALSE(dataSet->DefaultFields());
  // A calculated field has no column in the stored rows, hence no field number.
  EXPECT_EQ(yearly->FieldNo(), -1);
  // Row 1 has the salary 1000, and 1000 * 12 = 12000.
  EXPECT_DOUBLE_EQ(yearly->AsFloat(), 12000);
  EXPECT_EQ(label->AsString(), "Name1!");
  dataSet->Next();
  EXPECT_DOUBLE_EQ(yearly->AsFloat(), 24000);
  for (TDataSetState state : calculator.states) EXPECT_EQ(state, dsCalcFields);
  EXPECT_EQ(dataSet->State(), dsBrowse);
}

TEST_F(CalcFieldsTest, EditingRecalculatesWhenAutoCalcFieldsIsOn) {
  dataSet->LoadRows(PeopleRows(2));
  dataSet->Edit();
  dataSet->FieldByName("Salary")->SetAsFloat(10);
  EXPECT_DOUBLE_EQ(yearly->AsFloat(), 120);
  EXPECT_TRUE(dataSet->Modified());  // calculating keeps the edit's modified mark
  dataSet->Cancel();
  dataSet->SetAutoCalcFields(false);
  dataSet->Edit();
  // Counted after Edit, so that only a call caused by the field change below could alter it.
  int calls = calculator.calls;
  dataSet->FieldByName("Salary")->SetAsFloat(20);
  EXPECT_EQ(calculator.calls, calls);
  // Still the value from the fetch, 1000 * 12, although the salary is now 20.
  EXPECT_DOUBLE_EQ(yearly->AsFloat(), 12000);
}

TEST_F(CalcFieldsTest, CalculatedFieldsCannotBeWrittenOutsideTheCalculation) {
  dataSet->LoadRows(PeopleRows(1));
  dataSet->Edit();
  // In the edit state a calculated field is written into the record's own area.
  yearly->SetAsFloat(5);
  EXPECT_DOUBLE_EQ(yearly->AsFloat(), 5);
  dataSet->Cancel();
  EXPECT_THROW(yearly->SetAsFloat(5), EDatabaseError);
}

TEST_F(CalcFieldsTest, LookupFieldsTakeTheirValueFromTheOtherDataSet) {
  TOwned<TMemoryDataSet> cities(Create<TMemoryDataSet>(nullptr));
  cities->DefineField("Code", ftString, 20);
  cities->DefineField("Country", ftString, 20);
  cities->LoadRows({{"City1", "Czechia"}, {"City2", "Slovakia"}});
  TField* country = Create<TStringField>(dataSet);
  country->SetFieldName("Country");
  country->SetFieldKind(fkLookup);
  country->SetLookupDataSet(cities.get());
  // City of the people row is looked up in Code of the cities, and the Country found there becomes
  // the value: City1 gives Czechia.
  country->KeyFields = "City";
  country->LookupKeyFields = "Code";
  country->LookupResultField = "Country";
  country->SetDataSet(dataSet);
  dataSet->LoadRows(PeopleRows(3));
  EXPECT_EQ(country->AsString(), "Czechia");
  dataSet->Next();
  EXPECT_EQ(country->AsString(), "Slovakia");
  dataSet->Next();
  // City3 has no row among the cities.
  EXPECT_TRUE(country->IsNull());
  EXPECT_EQ(cities->FieldByName("Code")->AsString(), "City1");  // the lookup moved nothing
}

TEST_F(CalcFieldsTest, ALookupFieldForgetsALookupDataSetThatGoes) {
  TMemoryDataSet* cities = Create<TMemoryDataSet>(nullptr);
  TField* country = Create<TStringField>(dataSet);
  country->SetLookupDataSet(cities);
  cities->Free();
  EXPECT_EQ(country->LookupDataSet(), nullptr);
}

TEST_F(CalcFieldsTest, AnIncompleteLookupFieldIsReported) {
  TField* broken = Create<TStringField>(dataSet);
  broken->SetFieldName("Broken");
  broken->SetFieldKind(fkLookup);
  broken->SetDataSet(dataSet);
  // The missing lookup data set and keys are reported when the rows are loaded, not when the field
  // is attached.
  EXPECT_THROW(dataSet->LoadRows(PeopleRows(1)), EDatabaseError);
}

}  // namespace
}  // namespace classlib::testing
