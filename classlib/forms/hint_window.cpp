/*
 * Shows a text in a small tooltip window. CalcHintRect measures the text, the caller moves that
 * rectangle into place, ActivateHint shows and paints it at once, and ReleaseHandle hides the
 * window, which can be used again.
 */
#include "classlib/forms/hint_window.h"

#include <QFontMetrics>

#include "classlib/core/property_table.h"
#include "classlib/forms/qt_bridge.h"
#include "classlib/forms/widget_host.h"

namespace classlib {

namespace {
std::unique_ptr<TWinControlImpl> MakeHintImpl(TWinControl* hint) {
  auto* widget = new THostWidget<QWidget, true>(hint);
  widget->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
  // Keeps the focus in the window where the user is working.
  widget->setAttribute(Qt::WA_ShowWithoutActivating);
  return std::make_unique<TWinControlImpl>(widget);
}
}  // namespace

const TClassInfo& THintWindow::StaticClass() {
  static const TClassInfo info = MakeClassInfo<THintWindow, TWinControl>("THintWindow");
  return info;
}

THintWindow::THintWindow(TComponent* owner) : TWinControl(owner, MakeHintImpl(this)), canvas_(std::make_unique<TCanvas>()) {
  SetColor(clInfoBk);
  SetVisible(false);
}

// The height of 10000 leaves room for wrapped lines. A text measuring 100 by 13 gives 106 by 17.
TRect THintWindow::CalcHintRect(int maxWidth, const std::string& text) {
  QFontMetrics metrics(ToQFont(*Font()));
  QRect bounds = metrics.boundingRect(QRect(0, 0, maxWidth, 10000), Qt::TextWordWrap, ToQString(text));
  // A margin of two pixels and a one-pixel frame on each side.
  return {0, 0, bounds.width() + 6, bounds.height() + 4};
}

void THintWindow::ActivateHint(const TRect& rect, const std::string& text) {
  SetText(text);
  SetBounds(rect.Left, rect.Top, rect.Width(), rect.Height());
  QWidget* widget = Impl().Widget;
  widget->setGeometry(rect.Left, rect.Top, rect.Width(), rect.Height());
  SetVisible(true);
  widget->show();
  widget->repaint();
}

void THintWindow::ReleaseHandle() {
  SetVisible(false);
  Impl().Widget->hide();
}

// Lends the window's painter to canvas_ for the call of Paint, which subclasses override. Font and
// brush are set each time, so what an earlier Paint did to them does not last.
void THintWindow::PaintWindow(TCanvas& canvas) {
  canvas_->Impl().Painter = canvas.Impl().Painter;
  canvas_->Font()->Assign(Font());
  canvas_->Brush()->SetColor(Color());
  canvas_->Brush()->SetStyle(bsSolid);
  Paint();
  canvas_->Impl().Painter = nullptr;
}

void THintWindow::Paint() {
  canvas_->FillRect(Bounds(0, 0, Width(), Height()));
  canvas_->Impl().Paint([&](QPainter& painter) {
    painter.setPen(ToQColor(clInfoText));
    // The pen draws one pixel beyond the given width and height, hence the minus one to keep the
    // frame inside.
    painter.drawRect(0, 0, Width() - 1, Height() - 1);
    painter.setFont(ToQFont(*canvas_->Font()));
    // Takes off the same 6 and 4 pixels that CalcHintRect added, so the lines wrap as measured.
    painter.drawText(QRect(3, 2, Width() - 6, Height() - 4), Qt::TextWordWrap, ToQString(GetText()));
  });
}

}  // namespace classlib
