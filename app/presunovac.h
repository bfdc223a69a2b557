#pragma once
// TPresunovac: lets the user drag its borderless owner window by a strip near the
// top. It puts its hit test in front of the owner's window hit test while it lives:
// a press inside the strip (edges included) counts as a press in the caption, which
// moves the window, before any drawn control there sees it.
#include <cstdint>

#include "classlib/core/component.h"
#include "classlib/forms/controls.h"

namespace kordal {

class TPresunovac : public classlib::TComponent {
 public:
  explicit TPresunovac(classlib::TComponent* owner);
  ~TPresunovac() override;

  static const classlib::TClassInfo& StaticClass();
  const classlib::TClassInfo& ClassType() const override { return StaticClass(); }

  // The strip: from _left to the owner's width - _right across, _top to _bottom down.
  std::int32_t _left = 0;
  std::int32_t _right = 0;
  std::int32_t _top = 0;
  std::int32_t _bottom = 0;

  // Whether a point of the owner's client area lies in the strip.
  bool InDragStrip(int x, int y) const;
  // The owner's hit test in its place: the saved one first, then the strip.
  int HitTest(int x, int y) const;

 private:
  classlib::TWinControl* window_ = nullptr;
  classlib::TWindowHitTest saved_;
};

}  // namespace kordal
