/*
 * Puts a Qt push button behind the control interface. A click in Qt runs Click inside Guarded,
 * while the caption and the default state go the other way, from the control into the widget.
 */
#include "classlib/forms/button.h"

#include <QPushButton>

#include "classlib/core/property_table.h"
#include "classlib/forms/forms.h"
#include "classlib/forms/qt_bridge.h"
#include "classlib/forms/widget_host.h"

namespace classlib {

namespace {
// The unchecked cast holds because the constructor puts a QPushButton host into Impl.
QPushButton* PushButton(const TWinControl* control) { return static_cast<QPushButton*>(control->Impl().Widget); }
}  // namespace

const TClassInfo& TButton::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TButton, TWinControl>(
      "TButton", {Property("Cancel", &TButton::Cancel, &TButton::SetCancel).Default(false),
                  Property("Caption", &TButton::Caption, &TButton::SetCaption).Default(""),
                  Property("Default", &TButton::Default, &TButton::SetDefault).Default(false),
                  Property("ModalResult", &TButton::ModalResult, &TButton::SetModalResult).Default(0),
                  Property("TabStop", &TButton::TabStop, &TButton::SetTabStop).Default(true)});
  return info;
}

TButton::TButton(TComponent* owner)
    : TWinControl(owner, std::make_unique<TWinControlImpl>(new THostWidget<QPushButton>(this))) {
  SetTabStop(true);
  SetBounds(0, 0, 75, 25);
  // Qt would otherwise let a focused button in a dialog act as the default one; this leaves the
  // choice to SetDefault.
  PushButton(this)->setAutoDefault(false);
  QObject::connect(PushButton(this), &QPushButton::clicked, [this] { Guarded(this, [&] { Click(); }); });
}

void TButton::SetDefault(bool isDefault) {
  default_ = isDefault;
  PushButton(this)->setDefault(isDefault);
}

void TButton::Click() {
  // The result is passed on even when it is 0. It is set before the base Click, so code run from
  // there can still change it.
  if (TCustomForm* form = GetParentForm()) form->SetModalResult(modalResult_);
  TWinControl::Click();
}

void TButton::TextChanged() { PushButton(this)->setText(ToQString(Caption())); }

}  // namespace classlib
