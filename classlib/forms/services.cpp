/*
 * Carries out the desktop requests of the forms layer with Qt. Callers go through FormsServices(),
 * which follows one pointer shared by the process; it starts at a built-in desktop object, and
 * SetFormsServices can turn it to another. A message box splits its flags into buttons and icon,
 * runs modally and translates the clicked button back into its number.
 */
#include "classlib/forms/services.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>

#include "classlib/forms/forms.h"
#include "classlib/forms/qt_bridge.h"
#include "classlib/forms/screen.h"
#include "classlib/forms/widget_host.h"

namespace classlib {

namespace {

TFormsServices& Desktop() {
  static TFormsServices desktop;
  return desktop;
}

TFormsServices*& Current() {
  static TFormsServices* current = &Desktop();
  return current;
}

struct TButtonSpec {
  const char* Text;
  int Result;
};

// The low four bits choose the buttons and the next four the icon: 0x24 is MB_YESNO (0x04) with
// MB_ICONQUESTION (0x20). Unknown values get a single OK, so the list is never empty.
std::vector<TButtonSpec> ButtonsOf(int flags) {
  switch (flags & 0x0F) {
    case MB_OKCANCEL: return {{"OK", IDOK}, {"Cancel", IDCANCEL}};
    case MB_ABORTRETRYIGNORE: return {{"&Abort", IDABORT}, {"&Retry", IDRETRY}, {"&Ignore", IDIGNORE}};
    case MB_YESNOCANCEL: return {{"&Yes", IDYES}, {"&No", IDNO}, {"Cancel", IDCANCEL}};
    case MB_YESNO: return {{"&Yes", IDYES}, {"&No", IDNO}};
    case MB_RETRYCANCEL: return {{"&Retry", IDRETRY}, {"Cancel", IDCANCEL}};
    default: return {{"OK", IDOK}};
  }
}

}  // namespace

TFormsServices& FormsServices() { return *Current(); }

// The result is never null, so passing it back later restores the earlier services. The object put
// in place is not owned and must outlive its use.
TFormsServices* SetFormsServices(TFormsServices* services) {
  TFormsServices* previous = Current();
  Current() = services ? services : &Desktop();
  return previous;
}

int TFormsServices::MessageBox(TCustomForm* owner, const std::string& text, const std::string& caption, int flags) {
  QWidget* parent = owner ? owner->Impl().Widget : nullptr;
  QMessageBox box(parent);
  box.setWindowTitle(ToQString(caption));
  box.setText(ToQString(text));
  switch (flags & 0xF0) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
  }
  std::vector<std::pair<QAbstractButton*, int>> buttons;
  for (const TButtonSpec& spec : ButtonsOf(flags)) {
    // The reject role lets Qt take the cancel button as the answer to Escape.
    QMessageBox::ButtonRole role = spec.Result == IDCANCEL ? QMessageBox::RejectRole : QMessageBox::AcceptRole;
    buttons.emplace_back(box.addButton(QString::fromUtf8(spec.Text), role), spec.Result);
  }
  box.exec();
  for (auto& [button, result] : buttons)
    if (box.clickedButton() == button) return result;
  // Closed by the window's close box: the cancel button's answer when there is one.
  for (auto& [button, result] : buttons)
    if (result == IDCANCEL) return IDCANCEL;
  // Without a cancel button the first one answers: IDYES for MB_YESNO, IDABORT for
  // MB_ABORTRETRYIGNORE.
  return buttons.front().second;
}

bool TFormsServices::ShellOpen(const std::string& target) {
  // The target is passed as one argument with no shell between, so spaces need no quoting. The
  // call does not wait: true means that xdg-open started, not that the target opened.
  return QProcess::startDetached(QStringLiteral("xdg-open"), {ToQString(target)});
}

void TFormsServices::SetScreenCursor(TCursor cursor) {
  while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
  // Qt stacks override cursors. With the stack emptied first, at most one remains, so a single
  // crDefault ends the hour glass however often it was set.
  if (cursor != crDefault) QGuiApplication::setOverrideCursor(QtCursorOf(cursor));
}

// Asks the window system for the present state, not the one Qt noted at its last event; no mouse
// buttons are included.
TShiftState TFormsServices::KeyboardState() { return ShiftStateOf(QGuiApplication::queryKeyboardModifiers()); }

}  // namespace classlib
