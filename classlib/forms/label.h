#pragma once
// A label: a caption drawn on its parent's window. With AutoSize (the default) the
// caption and the font decide its width and height; a right-aligned label keeps its
// right edge, a centred one its middle.
#include "classlib/forms/controls.h"

namespace classlib {

class TLabel : public TGraphicControl {
 public:
  explicit TLabel(TComponent* owner);

  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool autoSize);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool transparent);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool wordWrap);
  // '&' marks the next letter as the accelerator ("&&" is an ampersand).
  bool ShowAccelChar() const { return showAccelChar_; }
  void SetShowAccelChar(bool show);

  void Paint() override;

 protected:
  void TextChanged() override;
  void FontChanged() override;
  void Loaded() override;

 private:
  void AdjustBounds();

  TAlignment alignment_ = taLeftJustify;
  bool autoSize_ = true;
  bool transparent_ = false;
  bool wordWrap_ = false;
  bool showAccelChar_ = true;
};

}  // namespace classlib
