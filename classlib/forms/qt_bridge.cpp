/*
 * Converts between the class library's values and Qt's. Text crosses as UTF-8, with the ANSI code
 * page on the library's side; fonts and colours go only towards Qt. Both key functions search one
 * table first and then compute letters, digits and function keys from their ranges, so a key added
 * to the table serves both directions. TCanvasImpl::Paint is where drawing code meets a QPainter,
 * either borrowed or made for the call.
 */
#include "classlib/forms/qt_bridge.h"

#include <QByteArray>

#include "classlib/core/property_table.h"
#include "platform/code_page.h"

namespace classlib {

const TEnumInfo& EnumInfo(TShiftStateFlag) {
  static const TEnumInfo info{"TShiftStateFlag", {"ssShift", "ssAlt", "ssCtrl", "ssLeft", "ssRight", "ssMiddle", "ssDouble"}};
  return info;
}

const TEnumInfo& EnumInfo(TMouseButton) {
  static const TEnumInfo info{"TMouseButton", {"mbLeft", "mbRight", "mbMiddle"}};
  return info;
}

QString ToQString(const std::string& text) {
  return QString::fromStdString(platform::DecodeText(platform::AnsiCodePage(), text));
}

std::string FromQString(const QString& text) {
  return platform::EncodeText(platform::AnsiCodePage(), text.toStdString());
}

QColor ToQColor(TColor color) {
  TColor rgb = ColorToRGB(color);
  return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

QFont ToQFont(const TFont& font) {
  // Qt keeps substitutions for the whole process, so the initializer of a static registers them
  // once, at the first font converted.
  static const bool substituted = [] {
    for (const char* face : {"MS Sans Serif", "Microsoft Sans Serif", "Tahoma", "Arial", "Verdana", "Segoe UI"})
      QFont::insertSubstitution(face, "DejaVu Sans");
    return true;
  }();
  (void)substituted;
  QFont result(ToQString(font.Name()));
  // A height of -11 gives 11 pixels and 16 gives 16 * 5 / 6 = 13; 0 would give 0, which Qt
  // refuses, hence the minimum of 1.
  int height = font.Height();
  // A negative height is the character height; a positive one the cell height, of
  // which the character takes about five parts in six.
  result.setPixelSize(std::max(1, height < 0 ? -height : height * 5 / 6));
  TFontStyles style = font.Style();
  result.setBold(style.Contains(fsBold));
  result.setItalic(style.Contains(fsItalic));
  result.setUnderline(style.Contains(fsUnderline));
  result.setStrikeOut(style.Contains(fsStrikeOut));
  result.setHintingPreference(QFont::PreferFullHinting);
  return result;
}

namespace {

struct TKeyPair {
  int Qt;
  std::uint16_t Code;
};

// Order matters where two Qt keys share a code: QtKeyOf takes the first match, so VK_TAB becomes
// Key_Tab, not Key_Backtab, and VK_RETURN becomes Key_Return, not Key_Enter.
constexpr TKeyPair kKeys[] = {
    {Qt::Key_Backspace, VK_BACK}, {Qt::Key_Tab, VK_TAB},         {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Return, VK_RETURN},  {Qt::Key_Enter, VK_RETURN},    {Qt::Key_Shift, VK_SHIFT},
    {Qt::Key_Control, VK_CONTROL}, {Qt::Key_Alt, VK_MENU},       {Qt::Key_Escape, VK_ESCAPE},
    {Qt::Key_Space, VK_SPACE},    {Qt::Key_PageUp, VK_PRIOR},    {Qt::Key_PageDown, VK_NEXT},
    {Qt::Key_End, VK_END},        {Qt::Key_Home, VK_HOME},       {Qt::Key_Left, VK_LEFT},
    {Qt::Key_Up, VK_UP},          {Qt::Key_Right, VK_RIGHT},     {Qt::Key_Down, VK_DOWN},
    {Qt::Key_Insert, VK_INSERT},  {Qt::Key_Delete, VK_DELETE},
};

}  // namespace

std::uint16_t KeyCodeOf(int qtKey) {
  for (const TKeyPair& pair : kKeys)
    if (pair.Qt == qtKey) return pair.Code;
  if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
    return static_cast<std::uint16_t>(qtKey);  // the same numbers on both sides
  // Both sides number the function keys in sequence: F5 is VK_F1 + 4 = 116, and QtKeyOf turns 116
  // back by the same offset.
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return static_cast<std::uint16_t>(VK_F1 + (qtKey - Qt::Key_F1));
  return 0;
}

int QtKeyOf(std::uint16_t key) {
  for (const TKeyPair& pair : kKeys)
    if (pair.Code == key) return pair.Qt;
  if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return key;
  if (key >= VK_F1 && key < VK_F1 + 24) return Qt::Key_F1 + (key - VK_F1);
  return Qt::Key_unknown;
}

// ssDouble stays out, as neither argument tells of a double click.
TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
  TShiftState shift;
  if (modifiers & Qt::ShiftModifier) shift.Include(ssShift);
  if (modifiers & Qt::AltModifier) shift.Include(ssAlt);
  if (modifiers & Qt::ControlModifier) shift.Include(ssCtrl);
  if (buttons & Qt::LeftButton) shift.Include(ssLeft);
  if (buttons & Qt::RightButton) shift.Include(ssRight);
  if (buttons & Qt::MiddleButton) shift.Include(ssMiddle);
  return shift;
}

Qt::KeyboardModifiers QtModifiersOf(TShiftState shift) {
  Qt::KeyboardModifiers modifiers;
  if (shift.Contains(ssShift)) modifiers |= Qt::ShiftModifier;
  if (shift.Contains(ssAlt)) modifiers |= Qt::AltModifier;
  if (shift.Contains(ssCtrl)) modifiers |= Qt::ControlModifier;
  return modifiers;
}

void TCanvasImpl::Paint(const std::function<void(QPainter&)>& draw) {
  // A borrowed painter goes on being used by its owner, so pen, clip and transform changes are
  // undone after the drawing. An image gets a new painter for each call, which leaves no settings
  // for the next.
  if (Painter) {
    Painter->save();
    draw(*Painter);
    Painter->restore();
  } else if (Image && !Image->isNull()) {
    QPainter painter(Image);
    draw(painter);
  }
}

}  // namespace classlib
