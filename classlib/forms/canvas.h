#pragma once
// A canvas: drawing with a font and a brush onto a bitmap, onto a form's window picture,
// or onto a control while it paints. What is drawn outside a paint goes into the
// bitmap or picture behind the canvas and stays there.
#include <memory>
#include <string>

#include "classlib/core/event.h"
#include "classlib/core/persistent.h"
#include "classlib/core/property_info.h"
#include "classlib/forms/colors.h"
#include "classlib/forms/font.h"
#include "classlib/forms/geometry.h"

namespace classlib {

class TGraphic;
struct TCanvasImpl;

enum TBrushStyle { bsSolid, bsClear };
const TEnumInfo& EnumInfo(TBrushStyle);

class TBrush : public TPersistent {
 public:
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  TColor Color() const { return color_; }
  void SetColor(TColor color);
  TBrushStyle Style() const { return style_; }
  void SetStyle(TBrushStyle style);
  void Assign(const TPersistent* source) override;

  TNotifyEvent OnChange;

 private:
  TColor color_ = clWhite;
  TBrushStyle style_ = bsSolid;
};

class TCanvas : public TPersistent {
 public:
  TCanvas();
  ~TCanvas() override;

  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  TFont* Font() const { return font_.get(); }
  TBrush* Brush() const { return brush_.get(); }

  // The text at (x, y), its cell filled with the brush unless the brush is clear.
  void TextOut(int x, int y, const std::string& text);
  void FillRect(const TRect& rect);
  // The graphic's pixels replace the canvas's where it lies, its transparency included.
  void Draw(int x, int y, const TGraphic* graphic);
  int TextWidth(const std::string& text) const;
  int TextHeight(const std::string& text) const;

  // After every drawing operation.
  TNotifyEvent OnChange;

  TCanvasImpl& Impl() const { return *impl_; }

 private:
  std::unique_ptr<TFont> font_;
  std::unique_ptr<TBrush> brush_;
  std::unique_ptr<TCanvasImpl> impl_;
};

}  // namespace classlib
