/*
 * Supplies the names of enumeration values; the unnamed parameter only selects the overload, and
 * each table is built once, on the first call.
 */
#include "classlib/data/data_types.h"

namespace classlib {

const TEnumInfo& EnumInfo(TDataSetState) {
  // The names follow the enum's declaration order: dsEdit has value 2 and is the third name. A new
  // state needs its name at the same position.
  static const TEnumInfo info{"TDataSetState",
                              {"dsInactive", "dsBrowse", "dsEdit", "dsInsert", "dsSetKey", "dsCalcFields",
                               "dsFilter", "dsNewValue", "dsOldValue", "dsCurValue", "dsBlockRead",
                               "dsInternalCalc", "dsOpening"}};
  return info;
}

const TEnumInfo& EnumInfo(TFilterOption) {
  static const TEnumInfo info{"TFilterOption", {"foCaseInsensitive", "foNoPartialCompare"}};
  return info;
}

const TEnumInfo& EnumInfo(TFieldKind) {
  static const TEnumInfo info{"TFieldKind", {"fkData", "fkCalculated", "fkLookup", "fkInternalCalc", "fkAggregate"}};
  return info;
}

const TEnumInfo& EnumInfo(TAlignment) {
  static const TEnumInfo info{"TAlignment", {"taLeftJustify", "taRightJustify", "taCenter"}};
  return info;
}

}  // namespace classlib
