#pragma once
// The small types of the data-access model shared by data sets, fields, data sources
// and data links: data-set states, data events, record fetch modes and results,
// bookmark flags, filter and locate options, BLOB stream modes and field kinds.
#include <cstdint>
#include <string>

#include "classlib/core/property_info.h"
#include "classlib/core/set.h"

namespace classlib {

enum TDataSetState {
  dsInactive,
  dsBrowse,
  dsEdit,
  dsInsert,
  dsSetKey,
  dsCalcFields,
  dsFilter,
  dsNewValue,
  dsOldValue,
  dsCurValue,
  dsBlockRead,
  dsInternalCalc,
  dsOpening,
};
const TEnumInfo& EnumInfo(TDataSetState);

// The states in which field values may be written.
constexpr bool IsWriteState(TDataSetState state) {
  return state == dsEdit || state == dsInsert || state == dsSetKey || state == dsCalcFields ||
         state == dsFilter || state == dsNewValue || state == dsInternalCalc;
}
constexpr bool IsEditState(TDataSetState state) { return state == dsEdit || state == dsInsert; }

// What a data set tells its data sources and through them their data links.
enum TDataEvent {
  deFieldChange,      // info: the field
  deRecordChange,     // the active record changed as a whole
  deDataSetChange,    // the buffers were filled again
  deDataSetScroll,    // info: how far the buffers moved (negative: towards the end)
  deLayoutChange,     // fields were added, removed or changed their display
  deUpdateRecord,     // controls are to write their values into the record
  deUpdateState,      // the state changed
  deCheckBrowseMode,  // controls are to finish their edits before the state leaves edit
  dePropertyChange,   // a property of the data set that its definitions depend on
  deFieldListChange,  // fields were added or removed
  deFocusControl,     // info: the field whose control should take the focus
};

// Record fetching by the data set's GetRecord.
enum TGetMode { gmCurrent, gmNext, gmPrior };
enum TGetResult { grOK, grBOF, grEOF, grError };

// Where a record buffer's record lies: a record of the cursor, before the first or after
// the last (a new record to be inserted at the start or appended), or a new record.
enum TBookmarkFlag : std::uint8_t { bfCurrent = 0, bfBOF = 1, bfEOF = 2, bfInserted = 3 };

// A bookmark: the subclass's bookmark bytes; empty is no bookmark.
using TBookmark = std::string;

enum TResyncModeFlag { rmExact, rmCenter };
using TResyncMode = TSet<TResyncModeFlag>;

enum TFilterOption { foCaseInsensitive, foNoPartialCompare };
using TFilterOptions = TSet<TFilterOption>;
const TEnumInfo& EnumInfo(TFilterOption);

enum TLocateOption { loCaseInsensitive, loPartialKey };
using TLocateOptions = TSet<TLocateOption>;

// How a data-set operation's error event wants the failure handled.
enum TDataAction { daFail, daAbort, daRetry };

enum TBlobStreamMode { bmRead = 0, bmWrite = 1, bmReadWrite = 2 };

enum TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate };
const TEnumInfo& EnumInfo(TFieldKind);

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
const TEnumInfo& EnumInfo(TAlignment);

}  // namespace classlib
