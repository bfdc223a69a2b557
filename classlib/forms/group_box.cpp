/*
 * Shows the caption as the title of a Qt group box, whose widget the constructor makes.
 */
#include "classlib/forms/group_box.h"

#include "classlib/core/property_table.h"
#include "classlib/forms/qt_bridge.h"
#include "classlib/forms/widget_host.h"

namespace classlib {

const TClassInfo& TGroupBox::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TGroupBox, TWinControl>(
      "TGroupBox", {Property("Caption", &TGroupBox::Caption, &TGroupBox::SetCaption).Default("")});
  return info;
}

TGroupBox::TGroupBox(TComponent* owner)
    : TWinControl(owner, std::make_unique<TWinControlImpl>(new TGroupBoxWidget(this))) {
  SetBounds(0, 0, 185, 105);
}

// The cast holds because the constructor gives the impl a TGroupBoxWidget; another widget there
// would need a change here too.
void TGroupBox::TextChanged() { static_cast<QGroupBox*>(Impl().Widget)->setTitle(ToQString(Caption())); }

}  // namespace classlib
