/*
 * Sizes a label to its caption and draws it. Changes that affect the size of the text lead to
 * AdjustBounds, which measures the caption and moves the label's edges. Paint then draws with the
 * same font and the same TextFlags, so that the measured and the drawn text agree. Nothing is
 * measured while the component is loading; Loaded does it afterwards.
 */
#include "classlib/forms/label.h"

#include <QFontMetrics>

#include "classlib/core/property_table.h"
#include "classlib/forms/qt_bridge.h"

namespace classlib {

namespace {

// With accel an '&' takes no width of its own; without it the '&' is measured and drawn like other
// characters.
int TextFlags(TAlignment alignment, bool wordWrap, bool accel) {
  int flags = Qt::AlignTop;
  flags |= alignment == taRightJustify ? Qt::AlignRight : alignment == taCenter ? Qt::AlignHCenter : Qt::AlignLeft;
  if (wordWrap) flags |= Qt::TextWordWrap;
  flags |= accel ? Qt::TextShowMnemonic : Qt::TextDontClip;
  return flags;
}

}  // namespace

const TClassInfo& TLabel::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TLabel, TGraphicControl>(
      "TLabel", {Property("Alignment", &TLabel::Alignment, &TLabel::SetAlignment).Default(taLeftJustify),
                 Property("AutoSize", &TLabel::AutoSize, &TLabel::SetAutoSize).Default(true),
                 Property("Caption", &TLabel::Caption, &TLabel::SetCaption).Default(""),
                 Property("ShowAccelChar", &TLabel::ShowAccelChar, &TLabel::SetShowAccelChar).Default(true),
                 Property("Transparent", &TLabel::Transparent, &TLabel::SetTransparent).Default(false),
                 Property("WordWrap", &TLabel::WordWrap, &TLabel::SetWordWrap).Default(false)});
  return info;
}

TLabel::TLabel(TComponent* owner) : TGraphicControl(owner) { SetBounds(0, 0, 65, 17); }

// Alignment does not change the measured size, so a repaint is enough.
void TLabel::SetAlignment(TAlignment alignment) {
  if (alignment_ == alignment) return;
  alignment_ = alignment;
  Invalidate();
}

// Switching it off keeps the present size; switching it on measures at once.
void TLabel::SetAutoSize(bool autoSize) {
  if (autoSize_ == autoSize) return;
  autoSize_ = autoSize;
  AdjustBounds();
}

void TLabel::SetTransparent(bool transparent) {
  if (transparent_ == transparent) return;
  transparent_ = transparent;
  Invalidate();
}

void TLabel::SetWordWrap(bool wordWrap) {
  if (wordWrap_ == wordWrap) return;
  wordWrap_ = wordWrap;
  AdjustBounds();
  Invalidate();
}

void TLabel::SetShowAccelChar(bool show) {
  if (showAccelChar_ == show) return;
  showAccelChar_ = show;
  AdjustBounds();
  Invalidate();
}

void TLabel::TextChanged() {
  AdjustBounds();
  Invalidate();
}

void TLabel::FontChanged() {
  AdjustBounds();
  TGraphicControl::FontChanged();
}

void TLabel::Loaded() {
  TGraphicControl::Loaded();
  // Has to follow the inherited call, as AdjustBounds does nothing while csLoading is set.
  AdjustBounds();
}

void TLabel::AdjustBounds() {
  if (!autoSize_ || ComponentState().Contains(csLoading)) return;
  QFontMetrics metrics(ToQFont(*Font()));
  QString text = ToQString(Caption());
  // An empty caption measures as a blank, so that the label keeps a line's height.
  if (text.isEmpty() || (showAccelChar_ && text == QStringLiteral("&"))) text += QLatin1Char(' ');
  int flags = TextFlags(alignment_, wordWrap_, showAccelChar_);
  // With WordWrap the present width is the limit and only the height follows the text; otherwise
  // the rectangle is large enough to leave a line unbroken.
  QRect bounds = metrics.boundingRect(QRect(0, 0, wordWrap_ ? Width() : 100000, 100000), flags, text);
  int width = wordWrap_ ? Width() : bounds.width();
  int height = std::max(bounds.height(), metrics.height());
  int left = Left();
  // Left 100 and width 65 with a new width of 40: right-aligned gives left 125 (right edge still
  // 165), centred gives 112.
  if (alignment_ == taRightJustify) left += Width() - width;
  else if (alignment_ == taCenter) left += (Width() - width) / 2;
  SetBounds(left, Top(), width, height);
}

void TLabel::Paint() {
  TCanvas* canvas = Canvas();
  if (!transparent_) canvas->FillRect(Bounds(0, 0, Width(), Height()));
  canvas->Impl().Paint([&](QPainter& painter) {
    painter.setFont(ToQFont(*Font()));
    painter.setPen(ToQColor(Enabled() ? Font()->Color() : clGray));
    painter.drawText(QRect(0, 0, Width(), Height()), TextFlags(alignment_, wordWrap_, showAccelChar_),
                     ToQString(Caption()));
  });
}

}  // namespace classlib
