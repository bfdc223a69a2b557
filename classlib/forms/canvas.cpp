/*
 * Draws text, filled rectangles and bitmaps through Qt with the library's own fonts and colours.
 * Each drawing method hands impl_->Paint a lambda that works on the QPainter it receives, then
 * fires OnChange. A clear brush in FillRect, or a missing, empty or non-bitmap graphic in Draw,
 * returns before both. Font and brush are read at each call, so changing them affects later
 * drawing only.
 */
#include "classlib/forms/canvas.h"

#include <QFontMetrics>

#include "classlib/core/property_table.h"
#include "classlib/forms/picture.h"
#include "classlib/forms/picture_impl.h"
#include "classlib/forms/qt_bridge.h"

namespace classlib {

const TEnumInfo& EnumInfo(TBrushStyle) {
  static const TEnumInfo info{"TBrushStyle", {"bsSolid", "bsClear"}};
  return info;
}

const TClassInfo& TBrush::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TBrush, TPersistent>(
      "TBrush", {Property("Color", &TBrush::Color, &TBrush::SetColor).Default(clWhite).Idents(ColorIdents()),
                 Property("Style", &TBrush::Style, &TBrush::SetStyle).Default(bsSolid)});
  return info;
}

void TBrush::SetColor(TColor color) {
  if (color_ == color) return;
  color_ = color;
  OnChange(this);
}

void TBrush::SetStyle(TBrushStyle style) {
  if (style_ == style) return;
  style_ = style;
  OnChange(this);
}

// Copies both fields directly instead of through the setters, so listeners get one OnChange, even
// when nothing differs. A source that is not a brush is left to the base class.
void TBrush::Assign(const TPersistent* source) {
  if (const auto* brush = dynamic_cast<const TBrush*>(source)) {
    color_ = brush->color_;
    style_ = brush->style_;
    OnChange(this);
    return;
  }
  TPersistent::Assign(source);
}

const TClassInfo& TCanvas::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TCanvas, TPersistent>("TCanvas");
  return info;
}

TCanvas::TCanvas()
    : font_(std::make_unique<TFont>()), brush_(std::make_unique<TBrush>()), impl_(std::make_unique<TCanvasImpl>()) {}

// Defined here because unique_ptr needs the complete TCanvasImpl to delete it, and the header only
// declares that type.
TCanvas::~TCanvas() = default;

void TCanvas::TextOut(int x, int y, const std::string& text) {
  impl_->Paint([&](QPainter& painter) {
    QFont font = ToQFont(*font_);
    QFontMetrics metrics(font);
    QString qtext = ToQString(text);
    if (brush_->Style() == bsSolid)
      painter.fillRect(QRect(x, y, metrics.horizontalAdvance(qtext), metrics.height()), ToQColor(brush_->Color()));
    painter.setFont(font);
    painter.setPen(ToQColor(font_->Color()));
    // y is the top of the text cell, but drawText expects the baseline: with y = 10 and an ascent
    // of 12 the baseline is 22.
    painter.drawText(x, y + metrics.ascent(), qtext);
  });
  OnChange(this);
}

void TCanvas::FillRect(const TRect& rect) {
  if (brush_->Style() == bsClear) return;
  impl_->Paint([&](QPainter& painter) {
    painter.fillRect(QRect(rect.Left, rect.Top, rect.Width(), rect.Height()), ToQColor(brush_->Color()));
  });
  OnChange(this);
}

void TCanvas::Draw(int x, int y, const TGraphic* graphic) {
  if (!graphic || graphic->Empty()) return;
  const auto* bitmap = dynamic_cast<const TBitmap*>(graphic);
  if (!bitmap) return;
  const QImage& image = bitmap->Impl().Image;
  impl_->Paint([&](QPainter& painter) {
    // Source mode copies alpha as it is; the default mode would blend, and transparent pixels
    // would leave the old ones visible.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(x, y, image);
  });
  OnChange(this);
}

int TCanvas::TextWidth(const std::string& text) const {
  return QFontMetrics(ToQFont(*font_)).horizontalAdvance(ToQString(text));
}

// The font alone decides the height, so an empty string measures as high as a full line.
int TCanvas::TextHeight(const std::string& text) const { return QFontMetrics(ToQFont(*font_)).height(); }

}  // namespace classlib
