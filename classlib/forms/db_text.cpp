/*
 * Shows the linked field's display text as a label's caption, renewed each time TFieldDataControl
 * reports a change.
 */
#include "classlib/forms/db_text.h"

#include "classlib/core/property_table.h"
#include "classlib/data/field.h"

namespace classlib {

const TClassInfo& TDBText::StaticClass() {
  // Caption is not stored because it comes from the record.
  static const TClassInfo info = MakeClassInfo<TDBText, TLabel>(
      "TDBText", {Property("AutoSize", &TDBText::AutoSize, &TDBText::SetAutoSize).Default(false),
                  Property("Caption", &TDBText::Caption, &TDBText::SetCaption).Stored(false),
                  Property("DataField", &TDBText::DataField, &TDBText::SetDataField).Default(""),
                  Property("DataSource", &TDBText::DataSource, &TDBText::SetDataSource)});
  return info;
}

// Matches the default of false declared for AutoSize above.
TDBText::TDBText(TComponent* owner) : TFieldDataControl(owner) { SetAutoSize(false); }

// No field means an empty caption.
void TDBText::DataChange() { SetCaption(Field() ? Field()->DisplayText() : std::string()); }

}  // namespace classlib
