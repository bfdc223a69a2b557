/*
 * Wraps a Qt line edit as a control with published properties. The text lives only in the Qt
 * widget, while the other settings are kept in fields and passed on to it. Typed and set text both
 * come back through Qt's textChanged signal, which runs Change and so OnChange.
 */
#include "classlib/forms/edit.h"

#include <QLineEdit>

#include "classlib/core/property_table.h"
#include "classlib/forms/qt_bridge.h"
#include "classlib/forms/widget_host.h"

namespace classlib {

namespace {
using TEditWidget = THostWidget<QLineEdit>;

// The cast relies on the constructor, which installs a TEditWidget.
QLineEdit* LineEdit(const TWinControl* control) { return static_cast<QLineEdit*>(control->Impl().Widget); }
}  // namespace

const TClassInfo& TEdit::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TEdit, TWinControl>(
      "TEdit", {Property("BorderStyle", &TEdit::BorderStyle, &TEdit::SetBorderStyle).Default(bsSingle),
                Property("MaxLength", &TEdit::MaxLength, &TEdit::SetMaxLength).Default(0),
                Property("PasswordChar", &TEdit::PasswordCharText, &TEdit::SetPasswordCharText).Default(""),
                Property("ReadOnly", &TEdit::ReadOnly, &TEdit::SetReadOnly).Default(false),
                Property("TabStop", &TEdit::TabStop, &TEdit::SetTabStop).Default(true),
                Property("Text", &TEdit::Text, &TEdit::SetText).Default(""),
                Property("OnChange", &TEdit::OnChange)});
  return info;
}

TEdit::TEdit(TComponent* owner) : TWinControl(owner, std::make_unique<TWinControlImpl>(new TEditWidget(this))) {
  SetTabStop(true);
  SetParentColor(false);
  SetColor(clWindow);
  SetBounds(0, 0, 121, 21);
  QObject::connect(LineEdit(this), &QLineEdit::textChanged, [this](const QString&) { Guarded(this, [&] { Change(); }); });
}

std::string TEdit::GetText() const { return FromQString(LineEdit(this)->text()); }

void TEdit::SetText(const std::string& text) {
  QString qtext = ToQString(text);
  // Setting an equal text would still move the caret and clear the undo history, so it is skipped.
  if (LineEdit(this)->text() != qtext) LineEdit(this)->setText(qtext);
}

void TEdit::SetPasswordChar(char passwordChar) {
  passwordChar_ = passwordChar;
  // Only zero or not zero matters to Qt here.
  LineEdit(this)->setEchoMode(passwordChar ? QLineEdit::Password : QLineEdit::Normal);
}

void TEdit::SetMaxLength(int maxLength) {
  maxLength_ = maxLength;
  // 0 or less means no limit of its own; 32767 is Qt's default maximum.
  LineEdit(this)->setMaxLength(maxLength > 0 ? maxLength : 32767);
}

void TEdit::SetReadOnly(bool readOnly) {
  readOnly_ = readOnly;
  LineEdit(this)->setReadOnly(readOnly);
}

void TEdit::SetBorderStyle(TBorderStyle style) {
  borderStyle_ = style;
  // Any style other than bsNone draws the same Qt frame.
  LineEdit(this)->setFrame(style != bsNone);
}

void TEdit::SelectAll() { LineEdit(this)->selectAll(); }

}  // namespace classlib
