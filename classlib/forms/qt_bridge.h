#pragma once
// The Qt boundary of the forms layer, included only by its own sources: texts cross
// from the ANSI code page into Qt and back here, colours from $00BBGGRR, fonts from the
// class library's description, keys into the original key numbers.
#include <QColor>
#include <QCursor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>
#include <functional>
#include <string>

#include "classlib/forms/canvas.h"
#include "classlib/forms/colors.h"
#include "classlib/forms/cursors.h"
#include "classlib/forms/font.h"
#include "classlib/forms/shift_state.h"

class QKeyEvent;
class QWidget;

namespace classlib {

// ANSI code-page bytes to Qt and back; what the code page cannot hold becomes "?".
QString ToQString(const std::string& text);
std::string FromQString(const QString& text);

QColor ToQColor(TColor color);
// The font in pixels at 96 pixels per inch; the Windows faces the windows name are
// drawn with DejaVu Sans.
QFont ToQFont(const TFont& font);

// The original key number of a Qt key (0 when it has none) and the shift state of
// Qt's modifiers and mouse buttons.
std::uint16_t KeyCodeOf(int qtKey);
int QtKeyOf(std::uint16_t key);
TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons = Qt::NoButton);
Qt::KeyboardModifiers QtModifiersOf(TShiftState shift);

// The Qt cursor of a cursor number: the screen's table first (loaded cursors, and
// standard ones it replaces), then the standard shapes.
QCursor QtCursorOf(TCursor cursor);

// Behind a canvas: a painter borrowed while a control paints, or an image that holds
// what is drawn (a bitmap's pixels, a form's window picture).
struct TCanvasImpl {
  QPainter* Painter = nullptr;
  QImage* Image = nullptr;
  // Runs the drawing on the painter or on the image; does nothing without either.
  void Paint(const std::function<void(QPainter&)>& draw);
};

}  // namespace classlib
