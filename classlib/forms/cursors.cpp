/*
 * Pairs the names of the cursor constants with their values, so that code that has one of the two
 * can look up the other.
 */
#include "classlib/forms/cursors.h"

namespace classlib {

const TIntegerIdents& CursorIdents() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const TIntegerIdents idents{
      {"crDefault", crDefault},   {"crNone", crNone},         {"crArrow", crArrow},
      {"crCross", crCross},       {"crIBeam", crIBeam},       {"crSizeNESW", crSizeNESW},
      {"crSizeNS", crSizeNS},     {"crSizeNWSE", crSizeNWSE}, {"crSizeWE", crSizeWE},
      {"crUpArrow", crUpArrow},   {"crHourGlass", crHourGlass}, {"crDrag", crDrag},
      {"crNoDrop", crNoDrop},     {"crHSplit", crHSplit},     {"crVSplit", crVSplit},
      {"crMultiDrag", crMultiDrag}, {"crSQLWait", crSQLWait}, {"crNo", crNo},
      {"crAppStart", crAppStart}, {"crHelp", crHelp},         {"crHandPoint", crHandPoint},
      {"crSizeAll", crSizeAll}};
  return idents;
}

}  // namespace classlib
