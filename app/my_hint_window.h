#pragma once
// TMyHintWindow: the browser's hint window, the class library's one on a light grey.
#include "classlib/forms/hint_window.h"

namespace kordal {

class TMyHintWindow : public classlib::THintWindow {
 public:
  using THintWindow::THintWindow;
  static const classlib::TClassInfo& StaticClass();
  const classlib::TClassInfo& ClassType() const override { return StaticClass(); }

  static constexpr classlib::TColor kBackground = 0x00DDDCDC;

 protected:
  void Paint() override;
};

}  // namespace kordal
