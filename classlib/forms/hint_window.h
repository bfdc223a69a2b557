#pragma once
// The hint window: a small borderless window that shows a control's hint near the
// mouse. Programs give the application a subclass to change how it paints.
#include <string>

#include "classlib/forms/controls.h"

namespace classlib {

class THintWindow : public TWinControl {
 public:
  explicit THintWindow(TComponent* owner);

  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  // Shows the text in a window of the rectangle's size at its place (screen coordinates).
  virtual void ActivateHint(const TRect& rect, const std::string& text);
  // The rectangle that the text needs, from (0, 0).
  virtual TRect CalcHintRect(int maxWidth, const std::string& text);
  void ReleaseHandle();

  // The canvas, while the window paints.
  TCanvas* Canvas() const { return canvas_.get(); }
  void PaintWindow(TCanvas& canvas) override;

 protected:
  // Fills the window with the brush (the hint colour) and writes the caption.
  virtual void Paint();

 private:
  std::unique_ptr<TCanvas> canvas_;
};

}  // namespace classlib
