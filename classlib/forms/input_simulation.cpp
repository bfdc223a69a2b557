/*
 * Drives controls with made-up Qt mouse, key and tooltip events, so that a program's handlers run
 * as for real input. The events are sent and not queued: the handlers have run when a call
 * returns. Mouse functions meet in SendMouse and key functions in SendKey, while typing builds its
 * own events because they carry text.
 */
#include "classlib/forms/input_simulation.h"

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QWidget>

#include "classlib/forms/qt_bridge.h"
#include "classlib/forms/widget_host.h"

namespace classlib {

namespace {

// The widget that gets the control's mouse events, and the point in it.
QWidget* TargetOf(TControl* control, int& x, int& y) {
  // A window control gets the event in its own widget. A graphic control has none, so the parent's
  // widget gets it and x and y are moved in place: (5, 5) in a control at (20, 30) becomes (25,
  // 35).
  if (auto* win = dynamic_cast<TWinControl*>(control)) return win->Impl().Widget;
  TWinControl* parent = control->Parent();
  if (!parent) throw EInvalidOperation("Control '" + control->Name() + "' has no parent window");
  x += control->Left();
  y += control->Top();
  return parent->Impl().Widget;
}

Qt::MouseButton QtButtonOf(TMouseButton button) {
  switch (button) {
    case mbRight: return Qt::RightButton;
    case mbMiddle: return Qt::MiddleButton;
    default: return Qt::LeftButton;
  }
}

void SendMouse(TControl* control, QEvent::Type type, int x, int y, Qt::MouseButton button, Qt::MouseButtons buttons,
               TShiftState shift) {
  QWidget* widget = TargetOf(control, x, y);
  QPointF local(x, y);
  QPointF global = widget->mapToGlobal(local.toPoint());
  QMouseEvent event(type, local, local, global, button, buttons, QtModifiersOf(shift));
  QApplication::sendEvent(widget, &event);
}

}  // namespace

void SimulateMouseDown(TControl* control, int x, int y, TMouseButton button, TShiftState shift) {
  SendMouse(control, QEvent::MouseButtonPress, x, y, QtButtonOf(button), QtButtonOf(button), shift);
}

void SimulateMouseUp(TControl* control, int x, int y, TMouseButton button, TShiftState shift) {
  // Qt reports the buttons held after the event, so a release names its button but holds none.
  SendMouse(control, QEvent::MouseButtonRelease, x, y, QtButtonOf(button), Qt::NoButton, shift);
}

void SimulateMouseMove(TControl* control, int x, int y, TShiftState shift) {
  // A move is caused by no button; one held during a drag is told through the buttons set.
  Qt::MouseButtons buttons;
  if (shift.Contains(ssLeft)) buttons |= Qt::LeftButton;
  SendMouse(control, QEvent::MouseMove, x, y, Qt::NoButton, buttons, shift);
}

void SimulateClick(TControl* control, int x, int y, TMouseButton button, TShiftState shift) {
  SimulateMouseDown(control, x, y, button, shift);
  SimulateMouseUp(control, x, y, button, shift);
}

// Follows Qt's order for a double click: press, release, double click, release. The double click
// event takes the place of the second press.
void SimulateDblClick(TControl* control, int x, int y) {
  SimulateMouseDown(control, x, y);
  SimulateMouseUp(control, x, y);
  SendMouse(control, QEvent::MouseButtonDblClick, x, y, Qt::LeftButton, Qt::LeftButton, {});
  SimulateMouseUp(control, x, y);
}

// Sends the tooltip event directly, without the wait for the mouse to rest.
void SimulateHintRequest(TControl* control, int x, int y) {
  QWidget* widget = TargetOf(control, x, y);
  QHelpEvent event(QEvent::ToolTip, QPoint(x, y), widget->mapToGlobal(QPoint(x, y)));
  QApplication::sendEvent(widget, &event);
}

namespace {

// Qt reports a modifier key's own event with the modifiers as they were before it
// (and toggles that modifier when asked for them): the state the event must carry
// to read as shift.
Qt::KeyboardModifiers ModifiersBefore(std::uint16_t key, TShiftState shift) {
  // Pressing Ctrl with Ctrl in shift sends no Control flag, and Qt's toggle makes it read as held;
  // releasing Ctrl with an empty shift sends the flag, which then reads as not held. Other keys
  // keep the modifiers unchanged.
  Qt::KeyboardModifiers modifiers = QtModifiersOf(shift);
  if (key == VK_CONTROL) modifiers ^= Qt::ControlModifier;
  if (key == VK_SHIFT) modifiers ^= Qt::ShiftModifier;
  if (key == VK_MENU) modifiers ^= Qt::AltModifier;
  return modifiers;
}

void SendKey(TWinControl* control, QEvent::Type type, std::uint16_t key, TShiftState shift, bool autoRepeat) {
  // The event carries no text, only the key code; SimulateTyping is the way to enter characters.
  QKeyEvent event(type, QtKeyOf(key), ModifiersBefore(key, shift), QString(), autoRepeat);
  QApplication::sendEvent(control->Impl().Widget, &event);
}

}  // namespace

void SimulateKeyDown(TWinControl* control, std::uint16_t key, TShiftState shift, bool autoRepeat) {
  SendKey(control, QEvent::KeyPress, key, shift, autoRepeat);
}

void SimulateKeyUp(TWinControl* control, std::uint16_t key, TShiftState shift, bool autoRepeat) {
  SendKey(control, QEvent::KeyRelease, key, shift, autoRepeat);
}

void SimulateTyping(TWinControl* control, const std::string& text) {
  // ToQString decodes the library's string; the UTF-8 version then does the work.
  SimulateTypingUtf8(control, ToQString(text).toStdString());
}

void SimulateTypingUtf8(TWinControl* control, const std::string& utf8) {
  QString qtext = QString::fromStdString(utf8);
  for (QChar c : qtext) {
    // Qt's codes for letters and digits equal their upper-case ASCII values: 'a' gives 65 and '7'
    // gives 55. Other characters have Key_unknown and are told by the event's text alone. No Shift
    // is sent, even for a capital letter.
    int key = c.isLetterOrNumber() && c.unicode() < 128 ? c.toUpper().unicode() : Qt::Key_unknown;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(control->Impl().Widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(control->Impl().Widget, &release);
  }
}

// Renders the widget with its children, so the window need not be on the screen. The format is PNG
// whatever the file's extension, and false means the file could not be saved.
bool GrabWindowToFile(TWinControl* control, const std::string& fileName) {
  QPixmap pixmap = control->Impl().Widget->grab();
  return pixmap.save(ToQString(fileName), "PNG");
}

}  // namespace classlib
