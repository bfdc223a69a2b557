/*
 * Tests the conversion of stored field values from one type to another. ConvertFieldValue works in
 * place: the source value goes into a buffer, and the result replaces it there. The helpers build
 * values as raw bytes, and Check runs one case and compares the buffer byte by byte. Other tests
 * cover the conversion of date texts, the check of value texts and the normalising of Booleans.
 * The fixture sets English formats first, since the texts read and written depend on them.
 */
#include "expressions/value_conversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "classlib/core/convert_error.h"
#include "classlib/core/date_time.h"
#include "support/format_settings_lock.h"

namespace vellum {
namespace {

// A value in its stored form with its type, size and scale.
struct Value {
  TEngineFieldType type = 0;
  std::uint8_t size = 0;
  std::uint8_t scale = 0;
  std::vector<std::uint8_t> bytes;
};

// Copies the bytes of v as they lie in memory, and takes the size from T. T must therefore have
// exactly the stored width, which is why the helpers below fix their parameter types.
template <class T>
Value Of(TEngineFieldType type, T v, std::uint8_t scale = 0) {
  Value value{type, static_cast<std::uint8_t>(sizeof(T)), scale, std::vector<std::uint8_t>(sizeof(T))};
  std::memcpy(value.bytes.data(), &v, sizeof(T));
  return value;
}
// A size of 0 means the text plus its terminator, so "abc" gets size 4. The size is one byte wide,
// which limits this default to texts of 254 characters.
Value Str(std::string text, std::uint8_t size = 0) {
  Value v{fldString, size ? size : static_cast<std::uint8_t>(text.size() + 1), 0,
          std::vector<std::uint8_t>(text.begin(), text.end())};
  // The terminator is part of the value, so Check also verifies that a converted text ends where
  // it should.
  v.bytes.push_back(0);
  return v;
}
// Raw bytes get no terminator. The parameter is a std::string so that values with zero bytes can
// be given, but such a literal needs an explicit length or it stops at the first zero.
Value Bytes(TEngineFieldType type, std::string raw) {
  return {type, static_cast<std::uint8_t>(raw.size()), 0, std::vector<std::uint8_t>(raw.begin(), raw.end())};
}
Value SmallInt(std::int16_t v) { return Of(fldSmallInt, v); }
Value Word(std::uint16_t v) { return Of(fldWord, v); }
Value Int(std::int32_t v) { return Of(fldInteger, v); }
Value Float(double v) { return Of(fldFloat, v); }
// The stored integer holds the scaled digits followed by the scale as last digit: 2.50 at scale 2
// is 250 * 10 + 2 = 2502, and -2.50 is -2502.
Value Bcd(std::int64_t stored, std::uint8_t scale) { return Of(fldBCD, stored, scale); }
// Takes the 16-bit stored form and not a bool, so that a case can hold a value other than 0 and 1.
Value Bool(std::uint16_t v) { return Of(fldBoolean, v); }
Value Date(std::int32_t day) { return Of(fldDate, day); }
// Milliseconds since midnight: 12:00 is 43200000.
Value Time(std::int32_t ms) { return Of(fldTime, ms); }
// Milliseconds as a double, made of the day number times 86400000 plus the time of day.
Value Stamp(double ms) { return Of(fldTimeStamp, ms); }

// Expected dates go through the day encoder, so the tables need no literal day numbers; an invalid
// date fails the test that asked for it.
std::int32_t Day(int year, int month, int day) {
  std::int32_t number = 0;
  EXPECT_TRUE(classlib::TryEncodeDayNumber(year, month, day, number));
  return number;
}

// Refused means that the call returns false because the types don't convert; Raises means that the
// pair converts but this value can't, and EConvertError is thrown.
enum class Outcome { Converted, Refused, Raises };

struct ConversionCase {
  const char* what;
  Value source;
  Value target;  // type, size and scale of the target; bytes expected when converted
  Outcome outcome = Outcome::Converted;
};

// A target without expected bytes, enough by itself for cases that are refused or raise.
Value To(TEngineFieldType type, std::uint8_t size, std::uint8_t scale = 0) { return {type, size, scale, {}}; }
// Joins the declared size and scale of the target with the type and bytes of the expected value.
// Text "-1" for a string of size 20 thus keeps its three bytes but is converted with size 20. The
// type comes from the expected value, so both arguments should name the same one.
Value Expect(Value target, Value expected) {
  expected.size = target.size;
  expected.scale = target.scale;
  return expected;
}

class ValueConversionsTest : public ::testing::Test {
 protected:
  // 1033 is the Windows locale identifier of US English, which gives the month/day/year order, the
  // decimal point and the AM/PM times in the cases below.
  TFormatSettingsScope english{1033, 0};

  // Runs the conversion over a buffer filled with a marker beyond the source value, so
  // that a byte the conversion should have cleared shows.
  void Check(const ConversionCase& c) {
    // The buffer is larger than the values themselves because a result may need more room than its
    // source; a later test reads index 255.
    std::uint8_t buffer[kConversionBufferSize];
    std::memset(buffer, 0xAA, sizeof buffer);
    std::memcpy(buffer, c.source.bytes.data(), c.source.bytes.size());
    switch (c.outcome) {
      case Outcome::Raises:
        // Only the exception is checked; what the buffer holds afterwards is left open.
        EXPECT_THROW(ConvertFieldValue(c.source.type, c.source.size, c.source.scale, buffer, c.target.type,
                                       c.target.size, c.target.scale),
                     classlib::EConvertError)
            << c.what;
        return;
      case Outcome::Refused:
        EXPECT_FALSE(ConvertFieldValue(c.source.type, c.source.size, c.source.scale, buffer, c.target.type,
                                       c.target.size, c.target.scale))
            << c.what;
        // A refused conversion must also wipe the source value, so that a caller finds zeros and
        // not bytes of the wrong type.
        for (int i = 0; i < 251; ++i) ASSERT_EQ(buffer[i], 0) << c.what << ": byte " << i;
        return;
      case Outcome::Converted:
        break;
    }
    // A fatal assertion leaves only Check, so the loop over the cases goes on to the next one.
    ASSERT_TRUE(ConvertFieldValue(c.source.type, c.source.size, c.source.scale, buffer, c.target.type,
                                  c.target.size, c.target.scale))
        << c.what;
    const std::vector<std::uint8_t>& want = c.target.bytes;
    for (std::size_t i = 0; i < want.size(); ++i)
      ASSERT_EQ(buffer[i], want[i]) << c.what << ": byte " << i;
    // Past the expected bytes the marker has to be gone: a two-byte smallint result is followed by
    // zeros up to index 250.
    for (std::size_t i = want.size(); i < 251; ++i) ASSERT_EQ(buffer[i], 0) << c.what << ": byte " << i;
  }
};

// Integers that don't fit keep their low bits: word 40000 becomes smallint 40000 - 65536 = -25536.
// Floats drop the fraction towards zero, so -3.99 gives -3, and infinities stop at the integer
// limits. Conversion to BCD rounds halves away from zero instead: -2.5 at scale 0 becomes -3,
// stored as -30. NaN gives integer 0 but raises for BCD.
TEST_F(ValueConversionsTest, BoundaryValuesBetweenTypes) {
  // Timestamps in the table are built from this day: feb3 * 86400000.0 is its midnight, and adding
  // 45296000 makes it 12:34:56.
  const std::int32_t feb3 = Day(2001, 2, 3);
  // Each entry gives the source, then the target with its expected bytes. A time turned into a
  // timestamp gets a fixed day, as 59926521600000 is 693594 * 86400000. Bytes are read low byte
  // first, so 01 02 becomes 0x0201, and a two-byte source must have its upper half cleared. A
  // string cut to size 5 keeps five characters, with the terminator after them.
  const ConversionCase cases[] = {
      // smallint
      {"smallint -1 to integer", SmallInt(-1), Expect(To(fldInteger, 4), Int(-1))},
      {"smallint -1 to text", SmallInt(-1), Expect(To(fldString, 20), Str("-1"))},
      {"smallint -1 to BCD at scale 2", SmallInt(-1), Expect(To(fldBCD, 8, 2), Bcd(-1002, 2))},
      {"smallint -1 to word", SmallInt(-1), Expect(To(fldWord, 2), Word(65535))},
      {"smallint -32768 to float", SmallInt(-32768), Expect(To(fldFloat, 8), Float(-32768))},
      {"smallint -32768 to text", SmallInt(-32768), Expect(To(fldString, 20), Str("-32768"))},
      {"smallint 5 to boolean", SmallInt(5), Expect(To(fldBoolean, 2), Bool(1))},
      {"smallint 0 to boolean", SmallInt(0), Expect(To(fldBoolean, 2), Bool(0))},
      {"smallint to date", SmallInt(1), To(fldDate, 4), Outcome::Refused},
      // word
      {"word 40000 to smallint", Word(40000), Expect(To(fldSmallInt, 2), SmallInt(-25536))},
      {"word 65535 to integer", Word(65535), Expect(To(fldInteger, 4), Int(65535))},
      {"word 65535 to text", Word(65535), Expect(To(fldString, 20), Str("65535"))},
      {"word 65535 to BCD at scale 0", Word(65535), Expect(To(fldBCD, 8, 0), Bcd(655350, 0))},
      {"word 2 to boolean", Word(2), Expect(To(fldBoolean, 2), Bool(1))},
      {"word 0 to float", Word(0), Expect(To(fldFloat, 8), Float(0))},
      // integer
      {"integer max to smallint", Int(2147483647), Expect(To(fldSmallInt, 2), SmallInt(-1))},
      {"integer 65536 to word", Int(65536), Expect(To(fldWord, 2), Word(0))},
      {"integer min to text", Int(INT32_MIN), Expect(To(fldString, 20), Str("-2147483648"))},
      {"integer min to float", Int(INT32_MIN), Expect(To(fldFloat, 8), Float(-2147483648.0))},
      {"integer max to BCD at scale 4", Int(INT32_MAX), Expect(To(fldBCD, 8, 4), Bcd(214748364700004, 4))},
      {"integer 7 to boolean", Int(7), Expect(To(fldBoolean, 2), Bool(1))},
      {"integer 0 to boolean", Int(0), Expect(To(fldBoolean, 2), Bool(0))},
      {"integer to time", Int(1), To(fldTime, 4), Outcome::Refused},
      // float
      {"3.99 to integer", Float(3.99), Expect(To(fldInteger, 4), Int(3))},
      {"-3.99 to integer", Float(-3.99), Expect(To(fldInteger, 4), Int(-3))},
      {"-3.99 to smallint", Float(-3.99), Expect(To(fldSmallInt, 2), SmallInt(-3))},
      {"70000.5 to smallint keeps the low 16 bits", Float(70000.5), Expect(To(fldSmallInt, 2), SmallInt(4464))},
      {"-1 to word keeps the low 16 bits", Float(-1.0), Expect(To(fldWord, 2), Word(65535))},
      {"3e9 to integer keeps the low 32 bits", Float(3e9), Expect(To(fldInteger, 4), Int(-1294967296))},
      {"NaN to integer", Float(std::numeric_limits<double>::quiet_NaN()), Expect(To(fldInteger, 4), Int(0))},
      {"infinity to integer", Float(HUGE_VAL), Expect(To(fldInteger, 4), Int(INT32_MAX))},
      {"-infinity to integer", Float(-HUGE_VAL), Expect(To(fldInteger, 4), Int(INT32_MIN))},
      {"1e300 to word", Float(1e300), Expect(To(fldWord, 2), Word(65535))},
      {"-1e300 to smallint", Float(-1e300), Expect(To(fldSmallInt, 2), SmallInt(-32768))},
      {"12.345 to BCD at scale 2", Float(12.345), Expect(To(fldBCD, 8, 2), Bcd(12352, 2))},
      {"2.5 to BCD at scale 0", Float(2.5), Expect(To(fldBCD, 8, 0), Bcd(30, 0))},
      {"-2.5 to BCD at scale 0", Float(-2.5), Expect(To(fldBCD, 8, 0), Bcd(-30, 0))},
      {"1e15 to BCD", Float(1e15), To(fldBCD, 8, 2), Outcome::Raises},
      {"NaN to BCD", Float(std::numeric_limits<double>::quiet_NaN()), To(fldBCD, 8, 2), Outcome::Raises},
      {"1.5 to text", Float(1.5), Expect(To(fldString, 30), Str("1.5"))},
      {"1e20 to text", Float(1e20), Expect(To(fldString, 30), Str("1E20"))},
      {"float to boolean", Float(3.5), To(fldBoolean, 2), Outcome::Refused},
      // BCD
      {"BCD 2.50 to integer", Bcd(2502, 2), Expect(To(fldInteger, 4), Int(2))},
      {"BCD -2.50 to integer", Bcd(-2502, 2), Expect(To(fldInteger, 4), Int(-2))},
      {"BCD 7000.0 to smallint", Bcd(70000, 1), Expect(To(fldSmallInt, 2), SmallInt(7000))},
      {"BCD 70000 to smallint keeps the low 16 bits", Bcd(700000, 0), Expect(To(fldSmallInt, 2), SmallInt(4464))},
      {"BCD 0.5 to boolean", Bcd(51, 1), Expect(To(fldBoolean, 2), Bool(1))},
      {"BCD 0.00 to boolean", Bcd(2, 2), Expect(To(fldBoolean, 2), Bool(0))},
      {"BCD 12.30 to text", Bcd(12302, 2), Expect(To(fldString, 30), Str("12.3"))},
      {"BCD 0.05 to float", Bcd(52, 2), Expect(To(fldFloat, 8), Float(0.05))},
      {"BCD to date", Bcd(52, 2), To(fldDate, 4), Outcome::Refused},
      // boolean
      {"TRUE to BCD at scale 2", Bool(1), Expect(To(fldBCD, 8, 2), Bcd(1002, 2))},
      {"TRUE to text", Bool(1), Expect(To(fldString, 10), Str("True"))},
      {"FALSE to text", Bool(0), Expect(To(fldString, 10), Str("False"))},
      {"TRUE to smallint", Bool(1), Expect(To(fldSmallInt, 2), SmallInt(1))},
      {"stored 5 to integer", Bool(5), Expect(To(fldInteger, 4), Int(1))},
      {"TRUE to word", Bool(1), Expect(To(fldWord, 2), Word(1))},
      {"boolean to float", Bool(1), To(fldFloat, 8), Outcome::Refused},
      // dates and times
      {"date to text", Date(feb3), Expect(To(fldString, 30), Str("2/3/2001"))},
      {"damaged day number to text", Date(INT32_MIN), Expect(To(fldString, 30), Str("0/0/0000"))},
      {"damaged timestamp to text", Stamp(-1e300), Expect(To(fldString, 30), Str("0/0/0000"))},
      {"date to timestamp", Date(feb3), Expect(To(fldTimeStamp, 8), Stamp(feb3 * 86400000.0))},
      {"date to integer", Date(feb3), To(fldInteger, 4), Outcome::Refused},
      {"12:00 to timestamp", Time(43200000), Expect(To(fldTimeStamp, 8), Stamp(59926521600000.0 + 43200000))},
      {"time to text", Time(45296000), Expect(To(fldString, 30), Str("12:34:56 PM"))},
      {"time to date", Time(1), To(fldDate, 4), Outcome::Refused},
      {"timestamp to date", Stamp(feb3 * 86400000.0 + 45296000), Expect(To(fldDate, 4), Date(feb3))},
      {"timestamp to time", Stamp(feb3 * 86400000.0 + 45296000), Expect(To(fldTime, 4), Time(45296000))},
      {"timestamp to text", Stamp(feb3 * 86400000.0 + 45296000), Expect(To(fldString, 30), Str("2/3/2001 12:34:56 PM"))},
      {"midnight timestamp to text", Stamp(feb3 * 86400000.0), Expect(To(fldString, 30), Str("2/3/2001"))},
      {"NaN timestamp to date", Stamp(std::numeric_limits<double>::quiet_NaN()), Expect(To(fldDate, 4), Date(0))},
      {"huge timestamp to time", Stamp(1e300), Expect(To(fldTime, 4), Time(86399999))},
      {"huge timestamp to date", Stamp(1e300), Expect(To(fldDate, 4), Date(3652059))},
      {"negative timestamp to date", Stamp(-5e12), Expect(To(fldDate, 4), Date(0))},
      // strings
      {"'abc' to integer", Str("abc"), To(fldInteger, 4), Outcome::Raises},
      {"'abc' to bytes of size 2", Str("abc"), Expect(To(fldBytes, 2), Bytes(fldBytes, "ab"))},
      {"ten characters to a string of size 5", Str("abcdefghij"), Expect(To(fldString, 5), Str("abcde"))},
      {"'TRUE' to boolean", Str("TRUE"), Expect(To(fldBoolean, 2), Bool(1))},
      {"'false' to boolean", Str("false"), Expect(To(fldBoolean, 2), Bool(0))},
      {"'maybe' to boolean", Str("maybe"), To(fldBoolean, 2), Outcome::Raises},
      {"'70000' to smallint", Str("70000"), Expect(To(fldSmallInt, 2), SmallInt(4464))},
      {"'-1' to word", Str("-1"), Expect(To(fldWord, 2), Word(65535))},
      {"'2147483648' to integer", Str("2147483648"), To(fldInteger, 4), Outcome::Raises},
      {"'12.5' to float", Str("12.5"), Expect(To(fldFloat, 8), Float(12.5))},
      {"'12.345' to BCD at scale 2", Str("12.345"), Expect(To(fldBCD, 8, 2), Bcd(12352, 2))},
      {"'2/3/2001' to date", Str("2/3/2001"), Expect(To(fldDate, 4), Date(feb3))},
      {"'2/30/2001' to date", Str("2/30/2001"), To(fldDate, 4), Outcome::Raises},
      {"'12:30' to time", Str("12:30"), Expect(To(fldTime, 4), Time(45000000))},
      {"'2/3/2001 12:30' to timestamp", Str("2/3/2001 12:30"),
       Expect(To(fldTimeStamp, 8), Stamp(feb3 * 86400000.0 + 45000000))},
      {"string to BLOB", Str("x"), To(fldBlob, 8), Outcome::Refused},
      // bytes
      {"bytes to integer", Bytes(fldBytes, std::string("\x01\x02\x00\x00", 4)), Expect(To(fldInteger, 4), Int(0x0201))},
      {"two bytes to integer", Bytes(fldBytes, "\x01\x02"), Expect(To(fldInteger, 4), Int(0x0201))},
      {"varbytes to string", Bytes(fldVarBytes, "abc"), Expect(To(fldString, 10), Str("abc"))},
      {"integer to bytes", Int(0x04030201), Expect(To(fldBytes, 3), Bytes(fldBytes, "\x01\x02\x03"))},
      {"bytes of size 6 to size 3", Bytes(fldBytes, "abcdef"), Expect(To(fldBytes, 3), Bytes(fldBytes, "abc"))},
      {"bytes to varbytes", Bytes(fldBytes, "abcdef"), Expect(To(fldVarBytes, 4), Bytes(fldVarBytes, "abcd"))},
      // same types
      {"a short string to a long one", Str("ab"), Expect(To(fldString, 50), Str("ab"))},
  };
  for (const ConversionCase& c : cases) Check(c);
}

// NULL and BLOB sources count as converted although nothing is written. Bytes to BLOB return
// false, but unlike the refusals that Check covers they don't clear the buffer.
TEST_F(ValueConversionsTest, NullAndBlobSourcesAndBytesToBlobLeaveTheBuffer) {
  std::uint8_t buffer[kConversionBufferSize];
  std::memset(buffer, 0x5A, sizeof buffer);
  EXPECT_TRUE(ConvertFieldValue(fldUnknown, 0, 0, buffer, fldInteger, 4, 0));
  EXPECT_TRUE(ConvertFieldValue(fldBlob, 10, 0, buffer, fldString, 10, 0));
  EXPECT_FALSE(ConvertFieldValue(fldBytes, 10, 0, buffer, fldBlob, 10, 0));
  EXPECT_FALSE(ConvertFieldValue(fldVarBytes, 10, 0, buffer, fldBlob, 10, 0));
  // Equal types with equal sizes need no work, so the value stays as it is.
  EXPECT_TRUE(ConvertFieldValue(fldInteger, 4, 0, buffer, fldInteger, 4, 0));
  // A BCD keeps its stored form, and with it its own scale.
  EXPECT_TRUE(ConvertFieldValue(fldBCD, 8, 2, buffer, fldBCD, 8, 4));
  // One pass at the end is enough, since a write by any of the calls above would have replaced the
  // 0x5A marker.
  for (std::uint8_t b : buffer) ASSERT_EQ(b, 0x5A);
}

// Covers the longest values, where the terminator sits at or next to the last index that a
// 255-character text needs.
TEST_F(ValueConversionsTest, ALongTextResultIsCutTo255Characters) {
  std::uint8_t buffer[kConversionBufferSize];
  std::memset(buffer, 'x', sizeof buffer);
  // The x bytes after this zero are leftovers and not part of the text.
  buffer[254] = 0;  // a 254-character text
  ASSERT_TRUE(ConvertFieldValue(fldString, 255, 0, buffer, fldVarBytes, 255, 0));
  // No zero anywhere now, so the conversion can't find an end in the data and has to go by the
  // size of 255.
  std::memset(buffer, 'y', sizeof buffer);
  ASSERT_TRUE(ConvertFieldValue(fldVarBytes, 255, 0, buffer, fldString, 255, 0));
  // A string of 255 characters that fills its size reads as exactly those.
  ASSERT_TRUE(ConvertFieldValue(fldString, 255, 0, buffer, fldString, 255, 0));
  // This byte held a 'y' before the calls; the zero shows that the terminator is written after the
  // 255 characters and not over the last one.
  EXPECT_EQ(buffer[255], 0);
  EXPECT_EQ(std::strlen(reinterpret_cast<char*>(buffer)), 255u);
}

// Which pairs convert, for every pair of types, from a valid value of each source.
TEST_F(ValueConversionsTest, EveryPairOfTypes) {
  // All thirteen types serve as source and as target, which makes 169 pairs including each type
  // with itself.
  const TEngineFieldType types[] = {fldString, fldDate,  fldBlob, fldBoolean, fldSmallInt, fldInteger, fldFloat,
                                    fldBCD,    fldBytes, fldTime, fldTimeStamp, fldWord,   fldVarBytes};
  // The text has to suit the target: one that can't be read raises an exception instead of
  // returning false, and would end the test before the remaining pairs.
  auto textFor = [](TEngineFieldType target) -> std::string {
    switch (target) {
      case fldDate: return "2/3/2001";
      case fldTime: return "12:30";
      case fldTimeStamp: return "2/3/2001 12:30";
      case fldBoolean: return "TRUE";
      default: return "12";
    }
  };
  // Picks a valid value for the source type; only the string source depends on the target.
  auto sourceFor = [&](TEngineFieldType source, TEngineFieldType target) -> Value {
    switch (source) {
      case fldString: return Str(textFor(target));
      case fldDate: return Date(730000);
      case fldBlob: return Bytes(fldBlob, "blob");
      case fldBoolean: return Bool(1);
      case fldSmallInt: return SmallInt(12);
      case fldInteger: return Int(12);
      case fldFloat: return Float(12.5);
      // 1252 is 125 at scale 2, thus 1.25.
      case fldBCD: return Bcd(1252, 2);
      // Eight bytes fill even the widest fixed-size targets, float, BCD and timestamp.
      case fldBytes: return Bytes(fldBytes, "abcdefgh");
      case fldTime: return Time(45000000);
      case fldTimeStamp: return Stamp(730000 * 86400000.0);
      case fldWord: return Word(12);
      default: return Bytes(fldVarBytes, "abcdefgh");
    }
  };
  // Sizes of the target types; 30 serves for strings, bytes and BLOBs, whose length is not fixed
  // by the type.
  auto sizeOf = [](TEngineFieldType t) -> std::uint8_t {
    switch (t) {
      case fldBoolean: case fldSmallInt: case fldWord: return 2;
      case fldDate: case fldTime: case fldInteger: return 4;
      case fldFloat: case fldBCD: case fldTimeStamp: return 8;
      default: return 30;
    }
  };
  // The pairs that the conversion table refuses; everything else converts.
  auto refused = [](TEngineFieldType s, TEngineFieldType t) {
    if (s == t || s == fldBlob) return false;
    if (t == fldBlob) return true;
    if (s == fldBytes || s == fldVarBytes || t == fldBytes || t == fldVarBytes || s == fldString || t == fldString)
      return false;
    switch (s) {
      // Date and time each convert to a timestamp but not to each other.
      case fldDate: return t != fldTimeStamp;
      case fldTime: return t != fldTimeStamp;
      case fldTimeStamp: return t != fldDate && t != fldTime;
      // Float is missing here and Boolean is missing for float sources, so this pair fails both
      // ways, while BCD and Boolean convert both ways.
      case fldBoolean: return t != fldSmallInt && t != fldInteger && t != fldWord && t != fldBCD;
      case fldSmallInt: case fldInteger: case fldWord:
        return t != fldBoolean && t != fldSmallInt && t != fldInteger && t != fldWord && t != fldFloat && t != fldBCD;
      case fldFloat: return t != fldSmallInt && t != fldInteger && t != fldWord && t != fldBCD;
      case fldBCD: return t != fldBoolean && t != fldSmallInt && t != fldInteger && t != fldWord && t != fldFloat;
      default: return true;
    }
  };
  for (TEngineFieldType s : types) {
    for (TEngineFieldType t : types) {
      Value source = sourceFor(s, t);
      std::uint8_t buffer[kConversionBufferSize] = {};
      std::memcpy(buffer, source.bytes.data(), source.bytes.size());
      // Scale 2 is passed for every target, though it has a meaning only for BCD.
      bool converted = ConvertFieldValue(s, source.size, source.scale, buffer, t, sizeOf(t), 2);
      // Only the answer is compared here; the resulting bytes are the concern of
      // BoundaryValuesBetweenTypes.
      EXPECT_EQ(converted, !refused(s, t)) << "from type " << int(s) << " to type " << int(t);
    }
  }
}

// A text that can't be read gives false but still leaves a value in the buffer: 0 for a time, day
// 693594 for a date, and the midnight of that day for a timestamp. "31/2/2001" fails because the
// English order takes 31 for the month. A date alone is a valid timestamp at midnight.
TEST_F(ValueConversionsTest, DateAndTimeTexts) {
  struct Case {
    const char* text;
    TEngineFieldType type;
    bool valid;
    // A double holds both the 32-bit day and time values and the timestamps, so one field serves
    // all three types.
    double value;  // the stored value, as a double
  };
  const std::int32_t feb3 = Day(2001, 2, 3);
  const Case cases[] = {
      {"2/3/2001", fldDate, true, double(feb3)},
      {"31/2/2001", fldDate, false, 693594},
      {"12:30:15", fldTime, true, 45015000},
      {"25:00", fldTime, false, 0},
      {"2/3/2001 12:30", fldTimeStamp, true, feb3 * 86400000.0 + 45000000},
      {"2/3/2001", fldTimeStamp, true, feb3 * 86400000.0},
      {"never", fldTimeStamp, false, 59926521600000.0},
  };
  for (const Case& c : cases) {
    // The zeros supply the terminator that the copy of the text leaves out.
    std::uint8_t buffer[kConversionBufferSize] = {};
    std::memcpy(buffer, c.text, std::strlen(c.text));
    EXPECT_EQ(TextToDateTimeValue(buffer, c.type), c.valid) << c.text;
    double stored = 0;
    // A timestamp fills eight bytes, a date or time four, so the value must be read back by its
    // width.
    if (c.type == fldTimeStamp) {
      std::memcpy(&stored, buffer, 8);
    } else {
      std::int32_t v;
      std::memcpy(&v, buffer, 4);
      stored = v;
    }
    // Exact comparison works because these are whole numbers, small enough for a double to hold
    // without rounding.
    EXPECT_EQ(stored, c.value) << c.text;
  }
  std::uint8_t buffer[kConversionBufferSize] = {'a', 'b', 'c'};
  // Types other than date, time and timestamp count as done, with the text left in place.
  EXPECT_TRUE(TextToDateTimeValue(buffer, fldInteger));
  EXPECT_EQ(buffer[0], 'a');
}

TEST_F(ValueConversionsTest, DayMonthYearTextsUnderCzech) {
  // Replaces the English settings of the fixture within this test; 1029 is the Windows locale
  // identifier of Czech. As a local object it is destroyed before the fixture's own scope.
  TFormatSettingsScope czech(1029, 0);
  std::uint8_t buffer[kConversionBufferSize] = {};
  std::strcpy(reinterpret_cast<char*>(buffer), "31.02.2001");
  EXPECT_FALSE(TextToDateTimeValue(buffer, fldDate));
  // Clears what the failed call left behind, so that the next text is followed by zeros.
  std::memset(buffer, 0, sizeof buffer);
  std::strcpy(reinterpret_cast<char*>(buffer), "3.2.2001");
  EXPECT_TRUE(TextToDateTimeValue(buffer, fldDate));
  std::int32_t day;
  std::memcpy(&day, buffer, 4);
  EXPECT_EQ(day, Day(2001, 2, 3));
  // Numbers take the decimal comma.
  std::memset(buffer, 0, sizeof buffer);
  std::strcpy(reinterpret_cast<char*>(buffer), "12,5");
  // Size 5 is the four characters of the text and the terminator.
  ASSERT_TRUE(ConvertFieldValue(fldString, 5, 0, buffer, fldFloat, 8, 0));
  double value;
  std::memcpy(&value, buffer, 8);
  EXPECT_EQ(value, 12.5);
  // 12.30 at scale 2; the text below drops the trailing zero and writes the comma.
  Value bcd = Bcd(12302, 2);
  std::memset(buffer, 0, sizeof buffer);
  std::memcpy(buffer, bcd.bytes.data(), 8);
  ASSERT_TRUE(ConvertFieldValue(fldBCD, 8, 2, buffer, fldString, 20, 0));
  EXPECT_STREQ(reinterpret_cast<char*>(buffer), "12,3");
}

// Range checks are stricter here than in the conversion: "-1" is no valid word, although
// ConvertFieldValue turns it into 65535. Limits are inclusive, so "65535" passes and "65536"
// fails. The words NOW, DATE and TIME ignore case, and each fits only certain types: NOW suits a
// timestamp but not a date. "1,5" fails as a float because the English settings expect a point.
TEST_F(ValueConversionsTest, ValidityOfDefaultMinimumAndMaximumTexts) {
  struct Case {
    const char* text;
    TEngineFieldType type;
    bool valid;
  };
  const Case cases[] = {
      {"NOW", fldTimeStamp, true},   {"now", fldTimeStamp, true},  {"NOW", fldDate, false},
      {"Date", fldDate, true},       {"DATE", fldTimeStamp, true}, {"TIME", fldTime, true},
      {"TIME", fldTimeStamp, true},  {"DATE", fldTime, false},     {"2/3/2001", fldDate, true},
      {"2/30/2001", fldDate, false}, {"12:30", fldTime, true},     {"12:30", fldTimeStamp, true},
      {"2/3/2001 12:30", fldTimeStamp, true},                      {"2/3/2001 12:30", fldDate, false},
      {"TRUE", fldBoolean, true},    {"false", fldBoolean, true},  {"yes", fldBoolean, false},
      {"-32768", fldSmallInt, true}, {"32768", fldSmallInt, false}, {"65535", fldWord, true},
      {"65536", fldWord, false},     {"-1", fldWord, false},       {"2147483647", fldInteger, true},
      {"2147483648", fldInteger, false},                           {"1.5", fldFloat, true},
      {"1,5", fldFloat, false},      {"12.34", fldBCD, true},      {"abc", fldBCD, false},
      {"abc", fldString, true},      {"abc", fldBytes, true},      {"abc", fldVarBytes, true},
      {"abc", fldBlob, true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidValueText(c.text, c.type), c.valid) << c.text << " " << int(c.type);
  // An empty text counts as no value given, and is accepted even by types that could not read it
  // as a number or date.
  for (TEngineFieldType t : {fldString, fldDate, fldBoolean, fldSmallInt, fldInteger, fldFloat, fldBCD, fldTime,
                             fldTimeStamp, fldWord})
    EXPECT_TRUE(IsValidValueText("", t));
}

// Any non-zero stored value counts as true, including 0xFFFF, so that two true values compare
// equal after normalising.
TEST_F(ValueConversionsTest, BooleansAreNormalised) {
  EXPECT_EQ(NormalizeBoolean(0), 0);
  EXPECT_EQ(NormalizeBoolean(1), 1);
  EXPECT_EQ(NormalizeBoolean(2), 1);
  EXPECT_EQ(NormalizeBoolean(0xFFFF), 1);
}

TEST_F(ValueConversionsTest, BooleanTextErrorsNameTheText) {
  std::uint8_t buffer[kConversionBufferSize] = {'m', 'a', 'y', 'b', 'e'};
  try {
    // Size 6 covers the five letters and the terminator; the zeros of the buffer supply the
    // latter.
    ConvertFieldValue(fldString, 6, 0, buffer, fldBoolean, 2, 0);
    // Reached only if no exception came, as a refusal or a silent conversion would be wrong for
    // this text.
    FAIL();
  } catch (const classlib::EConvertError& e) {
    // The full message is compared, so a change of its wording or quotes has to be made here too.
    EXPECT_EQ(e.Message(), "'maybe' is not a valid boolean value");
  }
}

}  // namespace
}  // namespace vellum
