#include "app/my_hint_window.h"

#include "classlib/core/property_table.h"
#include "classlib/forms/canvas.h"

namespace kordal {

using namespace classlib;

const TClassInfo& TMyHintWindow::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TMyHintWindow, THintWindow>("TMyHintWindow");
  return info;
}

// The colour is set as the window paints, so the brush the base fills with takes it too.
void TMyHintWindow::Paint() {
  if (Color() != kBackground) SetColor(kBackground);
  Canvas()->Brush()->SetColor(kBackground);
  THintWindow::Paint();
}

}  // namespace kordal
