/*
 * Builds the small in-memory table that filter and expression tests run against. SampleTable
 * declares the columns first and then adds six rows whose values are matched to the columns by
 * position. The enumerators name those same positions, so the enum, the column list and each row
 * must change together.
 */
#pragma once
// The typed rows that the expression tests filter and evaluate against. Texts are
// code-page 1250 bytes, as Czech tables store them.
#include <string>

#include "fake_record.h"
#include "platform/code_page.h"
#include "support/bcd_storage.h"

namespace vellum {

// Turns a UTF-8 literal into single-byte text: "Čáp" is five bytes in UTF-8 but three in code page
// 1250, so lengths and comparisons count letters.
inline std::string Cp1250(const char* utf8) { return platform::EncodeText(1250, utf8); }

// Field numbers of the sample table, 1-based.
enum TSampleField {
  // The remaining values follow from this 1, up to 15 for sfCode, so a field inserted in the
  // middle shifts those after it.
  sfName = 1,
  sfCity,
  sfQty,
  sfSmall,
  sfStock,
  sfPrice,
  sfAmount,
  sfBorn,
  sfAlarm,
  sfSeen,
  sfActive,
  sfNotes,
  sfPicture,
  sfCost,
  sfCode,
};

// Row by row (0-based):
//   0 Summer / Praha      1 Winter / Brno     2 NULL / Chrudim
//   3 summer / Hradec     4 Čáp / Ústí        5 Pável / Cheb
inline TFakeTable SampleTable() {
  using namespace fake;
  TFakeTable table({
      {"Name", fldString, fldstNone, 21, 0},
      {"City", fldString, fldstNone, 21, 0},
      {"Qty", fldInteger, fldstNone, 4, 0},
      {"Small", fldSmallInt, fldstNone, 2, 0},
      {"Stock", fldWord, fldstNone, 2, 0},
      {"Price", fldFloat, fldstNone, 8, 0},
      {"Amount", fldBCD, fldstNone, 8, 2},
      {"Born", fldDate, fldstNone, 4, 0},
      {"Alarm", fldTime, fldstNone, 4, 0},
      {"Seen", fldTimeStamp, fldstNone, 8, 0},
      {"Active", fldBoolean, fldstNone, 2, 0},
      {"Notes", fldBlob, fldstMemo, 10, 0},
      {"Picture", fldBlob, fldstGraphic, 10, 0},
      {"Cost", fldFloat, fldstMoney, 8, 0},
      {"Code", fldBytes, fldstNone, 4, 0},
  });
  // Scale 2 here has to agree with the scale declared for the Amount column.
  auto bcd = [](std::int64_t currency) { return Stored(CurrToBCDStorage(2, currency)); };
  table.Add({Text("Summer"), Text("Praha"), Int(5), Small(-1), Word(3), Float(49.5), bcd(25000), Date(2001, 2, 1),
             Time(12, 0), Stamp(2001, 1, 31, 10, 0), Bool(true), Text("alpha beta"), Text("\x01\x02"), Float(10),
             Text("abcd")});
  table.Add({Text("Winter"), Text("Brno"), Int(12), Small(7), Word(65535), Float(10), bcd(12500), Date(2001, 3, 1),
             Time(23, 59), Stamp(2001, 3, 1), Bool(false), Text("gamma"), Null(), Float(2.5), Text("wxyz")});
  // Only City, Small, Stock and Price hold values, so filters on the other columns meet NULL here.
  table.Add({Null(), Text(Cp1250("Chrudim")), Null(), Small(0), Word(0), Float(60), Null(), Null(), Null(), Null(),
             Null(), Null(), Null(), Null(), Null()});
  table.Add({Text("summer"), Text("Hradec"), Int(2), Small(2), Word(2), Float(50.25), bcd(40000), Date(2000, 2, 29),
             Time(8, 30), Stamp(2000, 2, 29, 23, 59, 59), Bool(true), Text("Beta"), Null(), Float(0), Null()});
  table.Add({Text(Cp1250("Čáp")), Text(Cp1250("Ústí")), Int(-3), Small(-32768), Word(40000), Float(0), bcd(-123000),
             Date(1999, 12, 31), Time(0, 0), Stamp(1999, 12, 31, 0, 0, 1), Bool(false), Text("ab cd"), Null(),
             Float(-1), Null()});
  // Holds the upper limits of Qty and Small; Notes is an empty text, which is a different case
  // from the Null of other rows.
  table.Add({Text(Cp1250("Pável")), Text("Cheb"), Int(2147483647), Small(32767), Word(1), Float(2.5), bcd(0),
             Date(2001, 2, 1), Time(0, 0, 1), Stamp(2001, 2, 1, 0, 0), NullOver(Bool(true)), Text(""), Null(), Float(7),
             Null()});
  return table;
}

}  // namespace vellum
