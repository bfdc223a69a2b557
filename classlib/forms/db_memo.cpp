/*
 * Fills a memo with the text of the linked field each time TFieldDataControl reports a change.
 */
#include "classlib/forms/db_memo.h"

#include "classlib/core/property_table.h"
#include "classlib/data/field.h"

namespace classlib {

const TClassInfo& TDBMemo::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TDBMemo, TCustomMemo>(
      "TDBMemo", {Property("DataField", &TDBMemo::DataField, &TDBMemo::SetDataField).Default(""),
                  Property("DataSource", &TDBMemo::DataSource, &TDBMemo::SetDataSource)});
  return info;
}

// Without a field the memo is emptied, so no text of an earlier record remains.
void TDBMemo::DataChange() { SetText(Field() ? Field()->AsString() : std::string()); }

}  // namespace classlib
