// Fields of record images through a cursor: the writing rules for strings, booleans and
// auto-increment values, default values under the table's language, the required,
// minimum and maximum checks, given row ids, and the descriptor lookups.
#include <gtest/gtest.h>

#include <string>

#include "classlib/core/convert_error.h"
#include "classlib/core/date_time.h"
#include "cursor_record_support.h"
#include "support/bcd_storage.h"

namespace vellum::testing {
namespace {

// 12 March 2024, 10:20:30.400.
classlib::TTimeStamp FixedClock() {
  std::int32_t day = 0, msecs = 0;
  classlib::TryEncodeDayNumber(2024, 3, 12, day);
  classlib::TryEncodeTimeMSecs(10, 20, 30, 400, msecs);
  // The time of day comes first in a TTimeStamp and the day second. Here the time is 37230400
  // milliseconds: 37230 seconds for 10:20:30, then the 400.
  return {msecs, day};
}

// Stops the clock for the length of each test, so that defaults such as NOW and TIME can be
// compared with exact values. The clock function lives outside the fixture, so a test that left it
// replaced would pass the fixed time on to the tests after it.
class CursorFieldsTest : public RecordCursorTest {
 protected:
  void SetUp() override {
    RecordCursorTest::SetUp();
    previousClock_ = classlib::SetClockFunction(&FixedClock);
  }
  // Undoes SetUp in reverse: the clock goes back first, then the base class tears down.
  void TearDown() override {
    classlib::SetClockFunction(previousClock_);
    RecordCursorTest::TearDown();
  }
  classlib::TClockFunction previousClock_ = nullptr;
};

// Writing a string drops trailing blanks but keeps leading ones, cuts at the field's length of 6
// and applies the field's CharCase. A text of blanks is trimmed to nothing and so becomes NULL,
// just like an empty one.
TEST_F(CursorFieldsTest, StringsAreCutTrimmedAndCasedAndAnEmptyOneIsNull) {
  TTableBuilder b;
  const std::uint16_t plain = b.Field("plain", kFieldTypeString, 6);
  const std::uint16_t upper = b.Field("upper", kFieldTypeString, 6);
  const std::uint16_t lower = b.Field("lower", kFieldTypeString, 6);
  b.FieldAt(upper).CharCase = kCaseUpper;
  b.FieldAt(lower).CharCase = kCaseLower;
  // The table has no primary index, which must be allowed explicitly before it is created.
  b.Header().AllowEmptyPrimary = true;
  // The case conversion of the accented letters below depends on this language; a plain ASCII
  // conversion would leave \xE8 as it is.
  b.Header().LanguageID = 1029;
  Create(b);
  TDataCursor& c = Open();
  Bytes image = Blank(c);

  PutText(c, image, plain, "  ab  ");
  EXPECT_EQ(GetText(c, image, plain), "  ab");
  PutText(c, image, plain, "abcdefgh");
  EXPECT_EQ(GetText(c, image, plain), "abcdef");
  bool isNull = false;
  PutText(c, image, plain, "");
  GetText(c, image, plain, &isNull);
  EXPECT_TRUE(isNull);
  PutText(c, image, plain, "   ");
  GetText(c, image, plain, &isNull);
  EXPECT_TRUE(isNull);

  // Czech letters in code page 1250: \xE8 is c with caron, \xC8 its capital.
  PutText(c, image, upper, "a\xE8z");
  EXPECT_EQ(GetText(c, image, upper), "A\xC8Z");
  PutText(c, image, lower, "A\xC8Z");
  EXPECT_EQ(GetText(c, image, lower), "a\xE8z");
}

TEST_F(CursorFieldsTest, BooleansAreNormalisedAndNullIsZeroBytes) {
  TTableBuilder b;
  const std::uint16_t flag = b.Field("flag", kFieldTypeBoolean);
  const std::uint16_t n = b.Field("n", kFieldTypeInteger);
  b.Header().AllowEmptyPrimary = true;
  Create(b);
  TDataCursor& c = Open();
  Bytes image = Blank(c);
  std::uint8_t v[kFieldValueSize] = {};
  file_integers::PutU16(v, 7);
  c.PutField(flag, image.data(), false, v);
  std::uint8_t out[kFieldValueSize] = {};
  // Starts as true so that the check below shows GetField clearing it.
  bool isNull = true;
  c.GetField(flag, image.data(), isNull, out);
  EXPECT_FALSE(isNull);
  EXPECT_EQ(file_integers::GetU16(out), 1);

  // A value is stored first, so that the zero bytes checked below show that writing a NULL clears
  // the old 5 as well as the null flag.
  PutInt(c, image, n, 5);
  PutNull(c, image, n);
  const TEngineFieldDesc* desc = c.FieldDescAt(n);
  // Five bytes: the null flag and the four bytes of the integer.
  EXPECT_EQ(Bytes(image.begin() + desc->Offset, image.begin() + desc->Offset + 5), Bytes(5, 0));
  EXPECT_TRUE(IsNull(c, image, n));
}

// Nothing is written to the image here: the values read back come from the defaults applied while
// the blank image is made. A field without a default, such as none, stays NULL.
TEST_F(CursorFieldsTest, DefaultsAreConvertedUnderTheTablesLanguage) {
  TTableBuilder b;
  const std::uint16_t s = b.Field("s", kFieldTypeString, 10);
  const std::uint16_t i = b.Field("i", kFieldTypeInteger);
  const std::uint16_t w = b.Field("w", kFieldTypeWord);
  const std::uint16_t f = b.Field("f", kFieldTypeFloat);
  const std::uint16_t m = b.Field("m", kFieldTypeBCD, 10);
  const std::uint16_t flag = b.Field("flag", kFieldTypeBoolean);
  const std::uint16_t d = b.Field("d", kFieldTypeDate);
  const std::uint16_t d2 = b.Field("d2", kFieldTypeDate);
  const std::uint16_t t = b.Field("t", kFieldTypeTime);
  const std::uint16_t ts = b.Field("ts", kFieldTypeTimeStamp);
  const std::uint16_t tsTime = b.Field("tsTime", kFieldTypeTimeStamp);
  const std::uint16_t tsDate = b.Field("tsDate", kFieldTypeTimeStamp);
  const std::uint16_t none = b.Field("none", kFieldTypeInteger);
  // The BCD value is stored as its digits at this scale followed by the scale digit, so "12,3"
  // becomes 12.30 and is held as 12302.
  b.FieldAt(m).Scale = 2;
  b.FieldAt(s).SetDefaultValue("abc");
  b.FieldAt(i).SetDefaultValue("-42");
  b.FieldAt(w).SetDefaultValue("65535");
  b.FieldAt(f).SetDefaultValue("1,5");  // Czech decimal comma
  b.FieldAt(m).SetDefaultValue("12,3");
  b.FieldAt(flag).SetDefaultValue("true");
  // The words for the current date and time are recognised in either case: lower case here, upper
  // case for the fields below.
  b.FieldAt(d).SetDefaultValue("date");
  b.FieldAt(d2).SetDefaultValue("24.12.2023");  // Czech d.M.yyyy
  b.FieldAt(t).SetDefaultValue("TIME");
  b.FieldAt(ts).SetDefaultValue("NOW");
  b.FieldAt(tsTime).SetDefaultValue("TIME");
  b.FieldAt(tsDate).SetDefaultValue("DATE");
  b.Header().AllowEmptyPrimary = true;
  b.Header().LanguageID = 1029;
  Create(b);
  TDataCursor& c = Open();
  Bytes image = Blank(c);

  std::uint8_t v[kFieldValueSize] = {};
  bool isNull = true;
  // Reads one field into the shared buffer v and returns a pointer to it, so a result must be used
  // before the next call. Clearing the buffer first keeps bytes of a longer earlier value from
  // showing behind a shorter one.
  auto get = [&](std::uint16_t field) {
    std::memset(v, 0, sizeof(v));
    c.GetField(field, image.data(), isNull, v);
    EXPECT_FALSE(isNull) << field;
    return v;
  };
  EXPECT_STREQ(reinterpret_cast<const char*>(get(s)), "abc");
  EXPECT_EQ(file_integers::GetI32(get(i)), -42);
  EXPECT_EQ(file_integers::GetU16(get(w)), 65535);
  EXPECT_EQ(file_integers::GetDouble(get(f)), 1.5);
  EXPECT_EQ(file_integers::GetI64(get(m)), 12302);
  EXPECT_EQ(file_integers::GetU16(get(flag)), 1);
  const classlib::TTimeStamp now = FixedClock();
  EXPECT_EQ(file_integers::GetI32(get(d)), now.Date);
  std::int32_t christmasEve = 0;
  classlib::TryEncodeDayNumber(2023, 12, 24, christmasEve);
  EXPECT_EQ(file_integers::GetI32(get(d2)), christmasEve);
  EXPECT_EQ(file_integers::GetI32(get(t)), now.Time);
  // A timestamp field holds its moment as a double counting milliseconds, hence the conversion of
  // the expected value.
  EXPECT_EQ(file_integers::GetDouble(get(ts)), classlib::TimeStampToMSecs(now));
  // The time of day on 30 December 1899.
  EXPECT_EQ(file_integers::GetDouble(get(tsTime)),
            classlib::TimeStampToMSecs({now.Time, classlib::kDateDelta}));
  // The word DATE in a timestamp field gives midnight of the current day: the time part is 0.
  EXPECT_EQ(file_integers::GetDouble(get(tsDate)), classlib::TimeStampToMSecs({0, now.Date}));
  EXPECT_TRUE(IsNull(c, image, none));
}

// Each refused record differs from a good one in a single field, so the code raised and the field
// named in the error text can be tied to that field. The null in both shows the order: it would
// fail the minimum too, but kErrRequired comes first.
TEST_F(CursorFieldsTest, RequiredMinimumAndMaximumAreCheckedInThatOrder) {
  TTableBuilder b;
  const std::uint16_t id = b.Field("id", kFieldTypeInteger);
  const std::uint16_t low = b.Field("low", kFieldTypeInteger);
  const std::uint16_t both = b.Field("both", kFieldTypeInteger);
  const std::uint16_t name = b.Field("name", kFieldTypeString, 10);
  const std::uint16_t price = b.Field("price", kFieldTypeBCD, 10);
  b.FieldAt(price).Scale = 2;
  // This field has a minimum but is not required. A null in it still fails, because it compares as
  // zero, which is below 1.
  b.FieldAt(low).SetMinValue("1");
  b.FieldAt(both).Required = 1;
  b.FieldAt(both).SetMinValue("1");
  b.FieldAt(both).SetMaxValue("10");
  b.FieldAt(name).SetMinValue("b");
  b.FieldAt(name).SetMaxValue("m");
  b.FieldAt(price).SetMaxValue("-1.5");
  b.Primary({id});
  Create(b);
  TDataCursor& c = Open();

  // The good record sits on the limits: low at its minimum 1, both at its maximum 10, name at "m"
  // and price at -1.50. Passing shows that a value equal to a limit is accepted.
  Bytes good = Blank(c);
  PutInt(c, good, id, 1);
  PutInt(c, good, low, 1);
  PutInt(c, good, both, 10);
  PutText(c, good, name, "m");
  std::uint8_t v[8];
  file_integers::PutI64(v, -1502);  // -1.50 at scale 2
  c.PutField(price, good.data(), false, v);
  c.CheckRecord(good.data());

  struct TCase {
    std::uint16_t Field;
    std::int32_t Value;  // INT32_MIN: null
    TEngineErrorCode Code;
  };
  for (const TCase& k : {TCase{both, INT32_MIN, kErrRequired}, TCase{both, 0, kErrBelowMinimum},
                         TCase{both, 11, kErrAboveMaximum}, TCase{low, INT32_MIN, kErrBelowMinimum},
                         TCase{low, 0, kErrBelowMinimum}, TCase{low, -5, kErrBelowMinimum}}) {
    // A fresh copy each time, so that an earlier case's bad value cannot cause this case's error.
    Bytes image = good;
    if (k.Value == INT32_MIN) {
      PutNull(c, image, k.Field);
    } else {
      PutInt(c, image, k.Field, k.Value);
    }
    EXPECT_EQ(RaisedCode([&] { c.InsertRecord(image.data(), true); }), k.Code) << k.Field << " " << k.Value;
    // The first text of the error is the name of the field that failed.
    EXPECT_EQ(GetEngineErrorText(0), c.FieldDescAt(k.Field)->GetName());
  }
  Bytes image = good;
  PutText(c, image, name, "a");
  EXPECT_EQ(RaisedCode([&] { c.CheckRecord(image.data()); }), kErrBelowMinimum);
  // "ma" sorts after the maximum "m" although it begins with it: the limit is a comparison, not a
  // prefix test.
  PutText(c, image, name, "ma");
  EXPECT_EQ(RaisedCode([&] { c.CheckRecord(image.data()); }), kErrAboveMaximum);
  image = good;
  // -1.49 is greater than the maximum -1.50. Comparing magnitudes without the sign would let it
  // pass.
  file_integers::PutI64(v, -1492);  // -1.49
  c.PutField(price, image.data(), false, v);
  EXPECT_EQ(RaisedCode([&] { c.CheckRecord(image.data()); }), kErrAboveMaximum);
  // None of the six refused inserts above left a record behind.
  EXPECT_EQ(c.GetTableRecordCount(), 0);
  c.InsertRecord(good.data(), true);
  EXPECT_EQ(c.GetTableRecordCount(), 1);
}

// A default of DATE stands for the current day, but a minimum is converted as a plain date text.
// The word then raises a conversion error instead of an engine error code, even for a blank
// record.
TEST_F(CursorFieldsTest, AMinimumWordThatIsNoDateFailsEveryCheck) {
  TTableBuilder b;
  const std::uint16_t d = b.Field("d", kFieldTypeDate);
  b.FieldAt(d).SetMinValue("DATE");
  b.Header().AllowEmptyPrimary = true;
  Create(b);
  TDataCursor& c = Open();
  Bytes image = Blank(c);
  EXPECT_THROW(c.CheckRecord(image.data()), classlib::EConvertError);
}

// With given ids allowed, an insert sets the counter to the larger of the given id and the counter
// plus one. From 7, an id of 100 gives 100 and an id of 3 gives 8.
TEST_F(CursorFieldsTest, GivenRowIdsMoveTheAutoIncrementCounter) {
  TTableBuilder b;
  const std::uint16_t id = b.Field("id", kFieldTypeInteger, 0, kFieldSubTypeAutoInc);
  const std::uint16_t name = b.Field("name", kFieldTypeString, 10);
  b.Primary({id});
  Create(b);
  TDataCursor& c = Open();
  auto insert = [&](std::int32_t rowId) {
    Bytes image = Blank(c);
    PutInt(c, image, id, rowId);
    PutText(c, image, name, "x");
    c.InsertRecord(image.data(), true);
  };
  // Without given ids every insert draws the next one.
  insert(0);
  insert(0);
  EXPECT_EQ(c.GetLastAutoInc(), 2);
  EXPECT_EQ(GetInt(c, Current(c), id), 2);

  c.SetNoAutoInc(true);
  c.SetLastAutoInc(7);
  insert(100);
  EXPECT_EQ(c.GetLastAutoInc(), 100);
  EXPECT_EQ(GetInt(c, Current(c), id), 100);
  // Set back to 7 so that the next id, 3, lies below the counter.
  c.SetLastAutoInc(7);
  insert(3);
  EXPECT_EQ(c.GetLastAutoInc(), 8);

  // A modify to 5 keeps the counter; the key of id moves.
  Bytes image = Current(c);
  ASSERT_EQ(c.GetCurrentRecord(image.data(), true), 0);
  PutInt(c, image, id, 5);
  c.SetLastAutoInc(7);
  c.ModifyRecord(image.data(), true, true);
  EXPECT_EQ(c.GetLastAutoInc(), 7);
  EXPECT_EQ(GetInt(c, Current(c), id), 5);
  std::vector<std::int32_t> ids;
  // The walk follows the primary index, so the changed id 5 must turn up between 2 and 100 for the
  // list to match.
  c.First();
  Bytes row(c.GetRecordSize());
  while (c.GetNextRecord(row.data()) == 0) ids.push_back(GetInt(c, row, id));
  EXPECT_EQ(ids, (std::vector<std::int32_t>{1, 2, 5, 100}));
}

TEST_F(CursorFieldsTest, DescriptorLookups) {
  TTableBuilder b;
  const std::uint16_t id = b.Field("Id", kFieldTypeInteger);
  b.Field("Name", kFieldTypeString, 10);
  b.Primary({id});
  Create(b);
  TDataCursor& c = Open();
  TEngineFieldDesc desc;
  // Field numbers start at 1, so 0 and, with two fields, 3 are refused. The rejected number is the
  // error's first text.
  EXPECT_EQ(RaisedCode([&] { c.GetFieldDescByPosition(0, desc); }), kErrInvalidField);
  EXPECT_EQ(GetEngineErrorText(0), "0");
  EXPECT_EQ(RaisedCode([&] { c.GetFieldDesc(3, desc); }), kErrInvalidField);
  EXPECT_EQ(GetEngineErrorText(0), "3");
  c.GetFieldDesc(2, desc);
  EXPECT_EQ(desc.GetName(), "Name");
  TEngineFieldDesc found;
  found.Number = 99;
  // Names are matched without regard to case. A name that is not found raises nothing and leaves
  // the descriptor as it was, so the caller has to preset Number to tell the two apart.
  c.FieldNumberByName("nAME", found);
  EXPECT_EQ(found.Number, 2);
  TEngineFieldDesc missing;
  missing.Number = 99;
  c.FieldNumberByName("other", missing);
  EXPECT_EQ(missing.Number, 99);
  TEngineIndexDesc index;
  // A leftover value shows that asking for the physical order clears the descriptor rather than
  // leaving it untouched.
  index.KeySize = 7;
  c.GetIndexDesc(kPhysicalOrder, index);
  EXPECT_EQ(index.KeySize, 0);
  EXPECT_EQ(index.FieldCount, 0);
}

}  // namespace
}  // namespace vellum::testing
