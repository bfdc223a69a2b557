// Field values written one way and read back in every form, as a table of cases per
// field class, under fixed format settings.
#include <functional>

#include "classlib/core/convert_error.h"
#include "classlib/core/date_time.h"
#include "classlib/core/settings_fixture.h"
#include "classlib/data/blob_fields.h"
#include "classlib/data/boolean_field.h"
#include "classlib/data/date_time_fields.h"
#include "classlib/data/numeric_fields.h"
#include "data_set_fixture.h"

namespace classlib::testing {
namespace {

// One of each field class the engine maps.
void DefineEveryType(TMemoryDataSet& dataSet) {
  // The third item is the size: characters for Str, bytes for Bytes and VarBytes, and 0 where the
  // type needs none. The order matters, since the class test below compares these fields by
  // position with its own list; a type added here must be added there at the same place.
  const std::tuple<const char*, TFieldType, int> fields[] = {
      {"Str", ftString, 6},     {"Small", ftSmallint, 0},  {"Int", ftInteger, 0},    {"Word", ftWord, 0},
      {"Auto", ftAutoInc, 0},   {"Bool", ftBoolean, 0},    {"Float", ftFloat, 0},    {"Money", ftCurrency, 0},
      {"BCD", ftBCD, 2},        {"Date", ftDate, 0},       {"Time", ftTime, 0},      {"Stamp", ftDateTime, 0},
      {"Bytes", ftBytes, 4},    {"VarBytes", ftVarBytes, 6}, {"Blob", ftBlob, 0},    {"Memo", ftMemo, 0},
      {"Graphic", ftGraphic, 0}, {"FmtMemo", ftFmtMemo, 0}, {"Typed", ftTypedBinary, 0}};
  for (const auto& [name, type, size] : fields) dataSet.DefineField(name, type, size);
}

// kValue expects the write to succeed and be read back; each of the others names the kind of
// exception the write must raise.
enum TExpect { kValue, kConvertError, kDatabaseError, kVariantError };

// One write to one field and what it must lead to. Where an exception is expected the last three
// members are not looked at, so those cases leave them empty. Set is a std::function because each
// helper below returns a lambda of its own type, and all of them have to fit into one table.
struct TConversion {
  const char* Field;
  const char* Write;  // what is done, for the messages
  std::function<void(TField&)> Set;
  TExpect Expect;
  std::string AsString;     // read back
  std::string DisplayText;
  TVariant AsVariant;
};

class FieldConversionTest : public ::testing::TestWithParam<TConversion> {
 protected:
  // Every case gets a fresh data set. Append is needed because fields accept values only in edit
  // or insert state, and it starts a record whose fields are null, which the check after a refused
  // write relies on.
  void SetUp() override {
    dataSet.reset(Create<TMemoryDataSet>(nullptr));
    DefineEveryType(*dataSet);
    dataSet->Open();
    dataSet->Append();
  }
  // Declared before the data set, so the format settings are constructed first and destroyed last.
  // The expected texts, such as "$1,234.50" and "12/31/1999", depend on them.
  TLocaleSettings settings{kEnglishUS};
  TOwned<TMemoryDataSet> dataSet;
};

TEST_P(FieldConversionTest, ReadsBackWhatWasWritten) {
  const TConversion& c = GetParam();
  TField& field = *dataSet->FieldByName(c.Field);
  switch (c.Expect) {
    // The field was null before the write, so still being null shows that no part of the refused
    // value was stored.
    case kConvertError:
      EXPECT_THROW(c.Set(field), EConvertError) << c.Field << " " << c.Write;
      EXPECT_TRUE(field.IsNull()) << "a refused value leaves the field as it was";
      return;
    case kDatabaseError:
      EXPECT_THROW(c.Set(field), EDatabaseError) << c.Field << " " << c.Write;
      return;
    case kVariantError:
      EXPECT_THROW(c.Set(field), EVariantError) << c.Field << " " << c.Write;
      return;
    case kValue:
      break;
  }
  // Only kValue gets here, as the other outcomes have returned.
  c.Set(field);
  EXPECT_EQ(field.AsString(), c.AsString) << c.Field << " " << c.Write;
  // The display text is compared separately because it can differ from the plain one: a Money
  // field holding 1234.5 reads "1234.5" but displays "$1,234.50".
  EXPECT_EQ(field.DisplayText(), c.DisplayText) << c.Field << " " << c.Write;
  EXPECT_EQ(field.AsVariant(), c.AsVariant) << c.Field << " " << c.Write;
  // Posted and fetched again, the value is the same.
  dataSet->Post();
  EXPECT_EQ(field.AsString(), c.AsString) << c.Field << " " << c.Write << " after posting";
}

// This and the following helpers copy their argument into the lambda, since the tables are built
// long before a test runs the write. Str takes a std::string so that bytes containing zeros keep
// their full length.
auto Str(std::string text) { return [text](TField& f) { f.SetAsString(text); }; }
auto Int(std::int32_t value) { return [value](TField& f) { f.SetAsInteger(value); }; }
auto Flt(double value) { return [value](TField& f) { f.SetAsFloat(value); }; }
auto Bool(bool value) { return [value](TField& f) { f.SetAsBoolean(value); }; }
auto Var(TVariant value) { return [value](TField& f) { f.SetAsVariant(value); }; }
// The number counts ten-thousandths: 35000 is 3.5 and 123000 is 12.3.
auto Cur(Currency value) { return [value](TField& f) { f.SetAsCurrency(value); }; }
auto Stamp(TDateTime value) { return [value](TField& f) { f.SetAsDateTime(value); }; }

// Dates count days in the whole part and the time of day in the fraction, so adding 0.75 gives 6
// PM on the same date.
const TDateTime kMay5 = 45051;  // 5 May 2023
// Half a day is noon and 1/48 of a day is thirty minutes, together 12:30 PM.
const TDateTime kHalfPast = 0.5 + 1.0 / 48;

// Text beyond the size of 6 is cut without an error, so "abcdefgh" becomes "abcdef". The null
// variant reads as an empty string; AsVariant is what shows that the field is null.
const TConversion kStringCases[] = {
    {"Str", "text", Str("abc"), kValue, "abc", "abc", TVariant("abc")},
    {"Str", "text longer than the size", Str("abcdefgh"), kValue, "abcdef", "abcdef", TVariant("abcdef")},
    {"Str", "integer", Int(42), kValue, "42", "42", TVariant("42")},
    {"Str", "float", Flt(2.5), kValue, "2.5", "2.5", TVariant("2.5")},
    {"Str", "boolean", Bool(true), kValue, "True", "True", TVariant("True")},
    {"Str", "variant integer", Var(7), kValue, "7", "7", TVariant("7")},
    {"Str", "null variant", Var(TVariant::Null()), kValue, "", "", TVariant::Null()},
};
// The two halves together pin down the rounding: 2.5 gives 2, which rounding up would miss, and
// 3.5, written as currency 35000, gives 4, which cutting off would miss. Small ends at 32767 and
// Word starts at 0, so 32768 and -1 are the first values outside. A variant array cannot be turned
// into a number at all and raises the variant error instead of the conversion error.
const TConversion kIntegerCases[] = {
    {"Int", "text", Str("-17"), kValue, "-17", "-17", TVariant(-17)},
    {"Int", "float rounds half to even", Flt(2.5), kValue, "2", "2", TVariant(2)},
    {"Int", "currency", Cur(35000), kValue, "4", "4", TVariant(4)},
    {"Int", "not a number", Str("x1"), kConvertError, "", "", {}},
    {"Int", "beyond 32 bits", Str("3000000000"), kConvertError, "", "", {}},
    {"Int", "a boolean", Bool(true), kConvertError, "", "", {}},
    {"Int", "a text variant", Var("12"), kValue, "12", "12", TVariant(12)},
    {"Int", "a null text variant", Var(TVariant::ArrayOf({})), kVariantError, "", "", {}},
    {"Small", "in range", Int(-32768), kValue, "-32768", "-32768", TVariant(-32768)},
    {"Small", "out of range", Int(32768), kConvertError, "", "", {}},
    {"Word", "in range", Int(65535), kValue, "65535", "65535", TVariant(65535)},
    {"Word", "negative", Int(-1), kConvertError, "", "", {}},
    {"Auto", "a value", Int(9), kValue, "9", "9", TVariant(9)},
};
// A prefix in either case is enough to name a value, and the full word is read back: "f" becomes
// "False". Integers are refused, even 1.
const TConversion kBooleanCases[] = {
    {"Bool", "true", Bool(true), kValue, "True", "True", TVariant(true)},
    {"Bool", "text prefix", Str("f"), kValue, "False", "False", TVariant(false)},
    {"Bool", "text in other case", Str("TRUE"), kValue, "True", "True", TVariant(true)},
    {"Bool", "not a boolean", Str("maybe"), kConvertError, "", "", {}},
    {"Bool", "integer", Int(1), kConvertError, "", "", {}},
};
// Money differs from Float in its display text, which has the currency sign, the thousands
// separator and parentheses for negative amounts. BCD returns its variant as currency in
// ten-thousandths, so -0.05 is -500 and 2.25 is 22500.
const TConversion kFloatCases[] = {
    {"Float", "float", Flt(1234.5), kValue, "1234.5", "1234.5", TVariant(1234.5)},
    {"Float", "text", Str("-0.25"), kValue, "-0.25", "-0.25", TVariant(-0.25)},
    {"Float", "integer", Int(3), kValue, "3", "3", TVariant(3.0)},
    {"Float", "not a number", Str("1.2.3"), kConvertError, "", "", {}},
    {"Money", "float", Flt(1234.5), kValue, "1234.5", "$1,234.50", TVariant(1234.5)},
    {"Money", "negative", Flt(-2), kValue, "-2", "($2.00)", TVariant(-2.0)},
    {"BCD", "currency", Cur(123000), kValue, "12.3", "12.3", TVariant::FromCurrency(123000)},
    {"BCD", "text", Str("-0.05"), kValue, "-0.05", "-0.05", TVariant::FromCurrency(-500)},
    {"BCD", "float", Flt(2.25), kValue, "2.25", "2.25", TVariant::FromCurrency(22500)},
    {"BCD", "not a number", Str("abc"), kConvertError, "", "", {}},
};
// Date drops the fraction, so 45051.75 is stored as 45051. Text is read month first, and
// "31/12/1999" fails because there is no month 31. In "6:15" the hours are 0.25 of a day and the
// minutes 1/96. Stamp leaves out the time at midnight, and accepts a float but not an integer.
const TConversion kDateTimeCases[] = {
    {"Date", "date", Stamp(kMay5), kValue, "5/5/2023", "5/5/2023", TVariant::FromDateTime(kMay5)},
    {"Date", "date with a time keeps the date", Stamp(kMay5 + 0.75), kValue, "5/5/2023", "5/5/2023",
     TVariant::FromDateTime(kMay5)},
    {"Date", "text", Str("12/31/1999"), kValue, "12/31/1999", "12/31/1999", TVariant::FromDateTime(36525)},
    {"Date", "not a date", Str("31/12/1999"), kConvertError, "", "", {}},
    {"Time", "time", Stamp(kHalfPast), kValue, "12:30:00 PM", "12:30:00 PM", TVariant::FromDateTime(kHalfPast)},
    {"Time", "text", Str("6:15"), kValue, "6:15:00 AM", "6:15:00 AM", TVariant::FromDateTime(0.25 + 1.0 / 96)},
    {"Stamp", "date and time", Stamp(kMay5 + kHalfPast), kValue, "5/5/2023 12:30:00 PM", "5/5/2023 12:30:00 PM",
     TVariant::FromDateTime(kMay5 + kHalfPast)},
    {"Stamp", "midnight leaves the time out", Stamp(kMay5), kValue, "5/5/2023", "5/5/2023",
     TVariant::FromDateTime(kMay5)},
    {"Stamp", "float", Flt(kMay5), kValue, "5/5/2023", "5/5/2023", TVariant::FromDateTime(kMay5)},
    {"Stamp", "integer", Int(1), kConvertError, "", "", {}},
};
// Bytes has a fixed length of 4, so "ab" is filled up with two zero bytes, while VarBytes keeps
// the three it was given. Too many bytes are refused, not cut as in a string field. The explicit
// lengths in the expected strings are needed because a plain literal would end at its first zero.
const TConversion kBinaryCases[] = {
    {"Bytes", "shorter bytes are padded", Str("ab"), kValue, std::string("ab\0\0", 4), "(Bytes)",
     TVariant(std::string("ab\0\0", 4))},
    {"Bytes", "too many bytes", Str("abcde"), kConvertError, "", "", {}},
    {"VarBytes", "bytes", Str("xyz"), kValue, "xyz", "(VarBytes)", TVariant("xyz")},
    {"VarBytes", "too many bytes", Str("1234567"), kConvertError, "", "", {}},
};
// The display text names the kind of content and not the content itself, in capitals when there is
// some and in small letters when there is none. Writing empty text makes the field null. FmtMemo
// displays like Memo and Typed like Blob because each pair shares a field class.
const TConversion kBlobCases[] = {
    {"Memo", "text", Str("line 1\r\nline 2"), kValue, "line 1\r\nline 2", "(MEMO)", TVariant("line 1\r\nline 2")},
    {"Memo", "empty text", Str(""), kValue, "", "(memo)", TVariant::Null()},
    {"FmtMemo", "text", Str("{rtf}"), kValue, "{rtf}", "(MEMO)", TVariant("{rtf}")},
    {"Blob", "bytes", Str(std::string("\0\1\2", 3)), kValue, std::string("\0\1\2", 3), "(BLOB)",
     TVariant(std::string("\0\1\2", 3))},
    {"Graphic", "bytes", Str("PNG"), kValue, "PNG", "(GRAPHIC)", TVariant("PNG")},
    {"Typed", "bytes", Str("t"), kValue, "t", "(BLOB)", TVariant("t")},
    {"Memo", "integer", Int(1), kConvertError, "", "", {}},
};

// Each table becomes a suite of the same test; a new table needs a line of its own here, or its
// cases do not run.
INSTANTIATE_TEST_SUITE_P(StringField, FieldConversionTest, ::testing::ValuesIn(kStringCases));
INSTANTIATE_TEST_SUITE_P(IntegerFields, FieldConversionTest, ::testing::ValuesIn(kIntegerCases));
INSTANTIATE_TEST_SUITE_P(BooleanField, FieldConversionTest, ::testing::ValuesIn(kBooleanCases));
INSTANTIATE_TEST_SUITE_P(FloatFields, FieldConversionTest, ::testing::ValuesIn(kFloatCases));
INSTANTIATE_TEST_SUITE_P(DateTimeFields, FieldConversionTest, ::testing::ValuesIn(kDateTimeCases));
INSTANTIATE_TEST_SUITE_P(BinaryFields, FieldConversionTest, ::testing::ValuesIn(kBinaryCases));
INSTANTIATE_TEST_SUITE_P(BlobFields, FieldConversionTest, ::testing::ValuesIn(kBlobCases));

TEST(FieldClasses, DefaultFieldsHaveTheClassOfTheirType) {
  TOwned<TMemoryDataSet> dataSet(Create<TMemoryDataSet>(nullptr));
  DefineEveryType(*dataSet);
  dataSet->Open();
  // In the order of DefineEveryType, one class per field. TMemoField and TBlobField appear twice
  // since each serves two types.
  const char* classes[] = {"TStringField",  "TSmallintField", "TIntegerField", "TWordField",    "TAutoIncField",
                           "TBooleanField", "TFloatField",    "TCurrencyField", "TBCDField",    "TDateField",
                           "TTimeField",    "TDateTimeField", "TBytesField",   "TVarBytesField", "TBlobField",
                           "TMemoField",    "TGraphicField",  "TMemoField",    "TBlobField"};
  // Stops before the loop, which would otherwise index past the fields or the class names.
  ASSERT_EQ(dataSet->FieldCount(), 19);
  for (int i = 0; i < 19; ++i) {
    TField* field = dataSet->Fields()[i];
    EXPECT_EQ(field->ClassName(), classes[i]) << field->FieldName();
    // The class alone does not settle the type where two types share it, so the type is compared
    // with the definition as well.
    EXPECT_EQ(field->DataType(), dataSet->FieldDefs().Items(i)->DataType()) << field->FieldName();
    EXPECT_EQ(field->FieldNo(), i + 1);
  }
  EXPECT_EQ(dataSet->FieldByName("BCD")->Size(), 2);
  // The data size is larger than the declared size: 6 + 1 for Str here, and 6 + 2 for VarBytes
  // below.
  EXPECT_EQ(dataSet->FieldByName("Str")->DataSize(), 7);
  EXPECT_EQ(dataSet->FieldByName("VarBytes")->DataSize(), 8);
}

TEST(FieldTexts, FormatsAndHandlersDecideTheTexts) {
  // Switches to a decimal comma and to dates written day first, separated by dots.
  TLocaleSettings czech(kCzech);
  TOwned<TMemoryDataSet> dataSet(Create<TMemoryDataSet>(nullptr));
  DefineEveryType(*dataSet);
  dataSet->Open();
  dataSet->Append();
  auto* number = As<TFloatField>(dataSet->FieldByName("Float"));
  number->SetAsFloat(1234.5);
  EXPECT_EQ(number->Text(), "1234,5");
  // DisplayFormat shapes DisplayText and EditFormat shapes Text. The point in a format marks the
  // place of the decimal separator and comes out as the comma of the settings: "0.00" gives
  // "1234,50".
  number->DisplayFormat = "0.00";
  number->EditFormat = "0.0";
  EXPECT_EQ(number->DisplayText(), "1234,50");
  EXPECT_EQ(number->Text(), "1234,5");
  // Typed text is read with the same decimal comma.
  number->SetText("2,75");
  EXPECT_DOUBLE_EQ(number->AsFloat(), 2.75);
  auto* date = As<TDateTimeField>(dataSet->FieldByName("Date"));
  date->SetAsDateTime(kMay5);
  EXPECT_EQ(date->DisplayText(), "5.5.2023");
  date->DisplayFormat = "yyyy-mm-dd";
  EXPECT_EQ(date->DisplayText(), "2023-05-05");
  // Text still uses the date format of the settings, since DisplayFormat applies to the display
  // text alone.
  EXPECT_EQ(date->Text(), "5.5.2023");
  auto* flag = As<TBooleanField>(dataSet->FieldByName("Bool"));
  // The first word stands for true and the second for false. They replace "True" and "False" in
  // both directions, and prefixes still work: "n" is taken as "ne".
  flag->SetDisplayValues("ano;ne");
  flag->SetAsString("n");
  EXPECT_EQ(flag->AsString(), "ne");
  EXPECT_FALSE(flag->AsBoolean());

  struct THandlers : TObject {
    // The flag is true when DisplayText asks and false when Text asks. The handler reads AsString
    // because asking for either of those two texts would call it again.
    void Get(TField* field, std::string& text, bool display) { text = display ? "<" + field->AsString() + ">" : "edit"; }
    // Stores through SetAsString, as SetText would come back to this handler. "ab" is doubled to
    // "abab", which still fits the size of 6.
    void Set(TField* field, const std::string& text) { field->SetAsString(text + text); }
  } handlers;
  TField* str = dataSet->FieldByName("Str");
  str->OnGetText = TFieldGetTextEvent::Bind<&THandlers::Get>(&handlers);
  str->OnSetText = TFieldSetTextEvent::Bind<&THandlers::Set>(&handlers);
  str->SetText("ab");
  EXPECT_EQ(str->AsString(), "abab");
  EXPECT_EQ(str->DisplayText(), "<abab>");
  EXPECT_EQ(str->Text(), "edit");
}

TEST(FieldTexts, NullValuesReadAsEmptyAndZero) {
  TOwned<TMemoryDataSet> dataSet(Create<TMemoryDataSet>(nullptr));
  DefineEveryType(*dataSet);
  dataSet->Open();
  dataSet->Append();
  for (const char* name : {"Str", "Int", "Float", "BCD", "Date", "Bool", "Memo"}) {
    TField* field = dataSet->FieldByName(name);
    EXPECT_TRUE(field->IsNull()) << name;
    EXPECT_EQ(field->AsString(), "") << name;
    EXPECT_TRUE(field->AsVariant().IsNull()) << name;
  }
  // Null reads as zero here, so IsNull is needed to tell it from a stored zero.
  EXPECT_EQ(dataSet->FieldByName("Int")->AsInteger(), 0);
  EXPECT_EQ(dataSet->FieldByName("Float")->AsFloat(), 0);
  EXPECT_EQ(dataSet->FieldByName("Date")->AsDateTime(), 0);
  TField* integer = dataSet->FieldByName("Int");
  // Gives Clear a value to remove.
  integer->SetAsInteger(5);
  integer->Clear();
  EXPECT_TRUE(integer->IsNull());
  // Empty text means null for a number and is not refused as "x1" is.
  integer->SetAsString("");
  EXPECT_TRUE(integer->IsNull());
}

}  // namespace
}  // namespace classlib::testing
