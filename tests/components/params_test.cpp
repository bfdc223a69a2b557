// The parameter list: lookups by name, assignment, and the parameter stream ("Data")
// against bytes worked out by hand, its round trip, version 2, and damaged streams.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "classlib/core/date_time.h"
#include "classlib/core/memory_stream.h"
#include "classlib/data/database_error.h"
#include "components/vellum_params.h"

namespace vellum::testing {
namespace {

using namespace classlib;
using TBytes = std::vector<std::uint8_t>;

// Copies the bytes out because the stream's memory goes with the stream at the end of the
// function.
TBytes Write(const TVellumParams& params) {
  TMemoryStream stream;
  params.WriteBinaryData(stream);
  const auto* p = reinterpret_cast<const std::uint8_t*>(stream.Memory());
  return TBytes(p, p + stream.Size());
}

void Read(TVellumParams& params, const TBytes& bytes) {
  TMemoryStream stream;
  stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  // Writing leaves the position at the end, and the parameters are read from the current position,
  // so it is moved back to the start.
  stream.SetPosition(0);
  params.ReadBinaryData(stream);
}

TEST(Params, TheStreamOfEachParameterSetMatchesTheBytesWorkedOutByHand) {
  // The integer case reads: 1, 0 version; 1, 0 count; 1, 'x' name length and name; 0 parameter
  // type; 3 data type; 4, 0 value size; 5, 0, 0, 0 value; 0 the null flag and 1 the bound flag.
  // Numbers have their low byte first.
  struct TCase {
    const char* what;
    void (*fill)(TVellumParams&);
    TBytes bytes;
  } const cases[] = {
      {"none", [](TVellumParams&) {}, {1, 0, 0, 0}},
      {"integer 5",
       [](TVellumParams& p) { p.CreateParam(ftUnknown, "x", 0)->SetAsInteger(5); },
       {1, 0, 1, 0, 1, 'x', 0, 3, 4, 0, 5, 0, 0, 0, 0, 1}},
      {"string ab, unknown n",
       [](TVellumParams& p) {
         // The string's size is 3, as its closing zero is stored too. The unknown parameter after
         // it has neither size nor value, just its two flags, both 0.
         p.CreateParam(ftUnknown, "s", 2)->SetAsString("ab");
         p.CreateParam(ftUnknown, "n", 0);
       },
       {1, 0, 2, 0, 1, 's', 2, 1, 3, 0, 'a', 'b', 0, 0, 1, 1, 'n', 0, 0, 0, 0}},
      {"boolean, smallint -2, word 65535",
       [](TVellumParams& p) {
         p.CreateParam(ftUnknown, "b", 0)->SetAsBoolean(true);
         // -2 in two bytes is 0xFFFE, stored as FE FF.
         p.CreateParam(ftUnknown, "h", 0)->SetAsSmallInt(-2);
         p.CreateParam(ftUnknown, "w", 0)->SetAsWord(65535);
       },
       {1, 0, 3, 0, 1, 'b', 0, 5, 2, 0, 1, 0, 0, 1, 1, 'h', 0, 2, 2, 0, 0xFE, 0xFF, 0, 1,
        1, 'w', 0, 4, 2, 0, 0xFF, 0xFF, 0, 1}},
      {"date 2001-01-01 (day 730486), time 00:00:01, cleared integer",
       [](TVellumParams& p) {
         // The day 730486 is 0x0B2576, stored as 76 25 0B 00. One second is 1000 milliseconds,
         // 0x03E8, stored as E8 03 00 00.
         p.CreateParam(ftUnknown, "d", 0)->SetAsDate(EncodeDate(2001, 1, 1));
         p.CreateParam(ftUnknown, "t", 0)->SetAsTime(EncodeTime(0, 0, 1, 0));
         TVellumParam* c = p.CreateParam(ftUnknown, "c", 0);
         c->SetAsInteger(9);
         // Clearing keeps the integer type and its four bytes, now zero, and sets the null flag;
         // the parameter still counts as bound.
         c->Clear();
       },
       {1, 0, 3, 0, 1, 'd', 0, 9, 4, 0, 0x76, 0x25, 0x0B, 0, 0, 1, 1, 't', 0, 10, 4, 0, 0xE8, 0x03, 0, 0, 0, 1,
        1, 'c', 0, 3, 4, 0, 0, 0, 0, 0, 1, 1}},
      {"float 1.0, BCD 1.5 at scale 4, blob of 3 bytes",
       [](TVellumParams& p) {
         p.CreateParam(ftUnknown, "f", 0)->SetAsFloat(1.0);
         p.CreateParam(ftUnknown, "m", 0)->SetAsBCD(15000);
         // The length is given because the text begins with a zero byte, which would otherwise end
         // it at once.
         p.CreateParam(ftUnknown, "o", 0)->SetAsBlob(std::string("\x00\x01\x02", 3));
       },
       // 1.5 at scale 4 is 15000 with the storage form's flag bit: see the BCD storage.
       {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TVellumParams params;
    c.fill(params);
    const TBytes written = Write(params);
    // A case without bytes is checked by its round trip alone.
    if (!c.bytes.empty()) EXPECT_EQ(written, c.bytes);
    // Every set reads back equal.
    TVellumParams back;
    Read(back, written);
    EXPECT_TRUE(back.IsEqual(params));
  }
}

TEST(Params, AVersionTwoStreamWithWideCountsLoads) {
  // Version 2 has four bytes for the count, the name length and the value size, where version 1
  // has two, one and two.
  const TBytes v2 = {2, 0, 1, 0, 0, 0, 1, 0, 0, 0, 'x', 0, 3, 4, 0, 0, 0, 7, 0, 0, 0, 0, 1};
  TVellumParams params;
  Read(params, v2);
  ASSERT_EQ(params.Count(), 1);
  EXPECT_EQ(params.At(0)->Name(), "x");
  EXPECT_EQ(params.At(0)->AsInteger(), 7);
  EXPECT_TRUE(params.At(0)->Bound());
}

TEST(Params, ADamagedStreamIsRefusedAndLeavesTheParametersAsTheyWere) {
  // 0x01, 0x08 is 0x0801, which is 2049, one above the limit.
  TBytes large = {1, 0, 1, 0, 1, 'b', 0, 15, 0x01, 0x08};  // a BLOB of 2049 bytes
  // Room for the value and its two flags makes the stream complete, so its size is the one reason
  // to refuse it.
  large.resize(large.size() + 2049 + 2, 0);
  const struct {
    const char* what;
    TBytes bytes;
  } cases[] = {
      {"empty", {}},
      {"version 3", {3, 0, 0, 0}},
      {"count beyond the bytes", {1, 0, 0xFF, 0xFF, 1, 'x', 0, 0, 0, 0}},
      {"name beyond the end", {1, 0, 1, 0, 9, 'x', 0, 0, 0, 0}},
      {"value beyond the end", {1, 0, 1, 0, 1, 'x', 0, 3, 4, 0, 5, 0}},
      {"integer of two bytes", {1, 0, 1, 0, 1, 'x', 0, 3, 2, 0, 5, 0, 0, 1}},
      {"data type 36", {1, 0, 1, 0, 1, 'x', 0, 36, 0, 0, 0, 0}},
      {"flags missing", {1, 0, 1, 0, 1, 'x', 0, 0, 0}},
      {"value above 2048 bytes", large},
      {"wide count beyond the bytes", {2, 0, 0, 0, 0, 0x10, 1, 0, 0, 0, 'x', 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TVellumParams params;
    // A parameter from before the reading, to show that a failure halfway replaces nothing.
    params.CreateParam(ftUnknown, "keep", 0)->SetAsInteger(1);
    try {
      Read(params, c.bytes);
      ADD_FAILURE() << "read";
    } catch (const EDatabaseError& e) {
      EXPECT_EQ(e.Message(), "Unable to load bind parameters");
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
    ASSERT_EQ(params.Count(), 1);
    EXPECT_EQ(params.At(0)->Name(), "keep");
    EXPECT_EQ(params.At(0)->AsInteger(), 1);
  }
}

TEST(Params, WritingRefusesAValueAbove2048Bytes) {
  TVellumParams params;
  // 2047 characters and the closing zero make 2048 bytes, the most that can be written.
  params.CreateParam(ftUnknown, "big", 0)->SetAsMemo(std::string(2047, 'a'));
  // Version and count 4, name length and "big" 4, the two types 2, the size 2, the value 2048, the
  // flags 2.
  EXPECT_EQ(Write(params).size(), 4u + 4 + 2 + 2 + 2048 + 2);
  // A blob has no closing zero, so it takes 2049 bytes to pass the limit.
  params.CreateParam(ftUnknown, "bigger", 0)->SetAsBlob(std::string(2049, 'a'));
  try {
    Write(params);
    ADD_FAILURE() << "written";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Parameter 'bigger', cannot save data larger than 2048 bytes");
  }
}

TEST(Params, AssignmentCopiesValuesByNameAndListsWhole) {
  TVellumParams a;
  a.CreateParam(ftUnknown, "x", 0)->SetAsInteger(1);
  a.CreateParam(ftUnknown, "y", 0)->SetAsString("why");
  TVellumParams b;
  b.CreateParam(ftUnknown, "y", 3);
  b.CreateParam(ftUnknown, "z", 0);
  // Matched by name, not by place: "y" is second in one list and first in the other. The target
  // keeps its own parameter type 3, and "z", without a match, stays unset.
  b.AssignValues(a);
  EXPECT_EQ(b.At(0)->AsString(), "why");
  EXPECT_EQ(b.At(0)->ParamType(), 3);
  EXPECT_EQ(b.At(1)->DataType(), ftUnknown);
  b.Assign(&a);
  EXPECT_TRUE(b.IsEqual(a));
  // The lists do not share parameters after Assign, so clearing one in the source makes the two
  // differ.
  a.At(1)->Clear();
  EXPECT_FALSE(b.IsEqual(a));
  EXPECT_EQ(a.At(1)->AsDateTime(), 0);
}

}  // namespace
}  // namespace vellum::testing
