/*
 * Hooks a hit test into the owner window at construction and hands the former one back at
 * destruction. In between, HitTest asks the former test first and replaces its answer with
 * HTCAPTION for points that InDragStrip accepts. The four strip fields are read at each call, so a
 * change to them takes effect at once. An owner that is not a window control leaves window_ null,
 * and then nothing is hooked or restored.
 */
#include "app/presunovac.h"

#include "classlib/core/property_table.h"

namespace kordal {

using namespace classlib;

const TClassInfo& TPresunovac::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TPresunovac, TComponent>(
      "TPresunovac", {Property("_left", &TPresunovac::_left).Default(0),
                      Property("_right", &TPresunovac::_right).Default(0),
                      Property("_top", &TPresunovac::_top).Default(0),
                      Property("_bottom", &TPresunovac::_bottom).Default(0)});
  return info;
}

TPresunovac::TPresunovac(TComponent* owner) : TComponent(owner), window_(dynamic_cast<TWinControl*>(owner)) {
  // The lambda holds this and reads saved_ only when it is called, since saved_ gets its value
  // after the hook is already in place. For the same reason the destructor must take the hook out:
  // left behind, it would call into a destroyed component.
  if (window_) saved_ = window_->SetWindowHitTest([this](int x, int y) { return HitTest(x, y); });
}

TPresunovac::~TPresunovac() {
  if (window_) window_->SetWindowHitTest(std::move(saved_));
}

bool TPresunovac::InDragStrip(int x, int y) const {
  // The width is read afresh at each call, so the strip follows a resized window. With a width of
  // 400, _left 10 and _right 30, x from 10 to 370 lies inside. Margins that add up to more than
  // the width leave no point inside, and with all four fields at 0 the strip is the single row y =
  // 0.
  int width = window_ ? window_->Width() : 0;
  return _left <= x && x <= width - _right && _top <= y && y <= _bottom;
}

int TPresunovac::HitTest(int x, int y) const {
  // Without a former test the point counts as plain client area.
  int result = saved_ ? saved_(x, y) : HTCLIENT;
  // At design time the strip has no effect, so a press there is not turned into a caption press.
  if (ComponentState().Contains(csDesigning)) return result;
  // The strip overrides whatever the former test answered, not just HTCLIENT.
  if (InDragStrip(x, y)) result = HTCAPTION;
  return result;
}

}  // namespace kordal
