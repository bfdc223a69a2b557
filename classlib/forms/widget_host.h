#pragma once
// The Qt widgets behind windowed controls; included only by the forms layer's own
// sources. Every widget is a THostWidget, which hands the platform's events to its
// control (keys, focus, hints, the mouse entering and leaving, moves and resizes);
// a container (a form, a group box) also draws its drawn controls and hands them the
// mouse, after asking the window's hit test, so that a press in a caption strip moves
// the window before any drawn control sees it. Nothing thrown by program code called
// from here passes into Qt: it goes to the application's exception handler.
#include <QEvent>
#include <QGroupBox>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <utility>

#include "classlib/core/application_exception.h"
#include "classlib/forms/controls.h"

namespace classlib {

// Runs program code for sender; what it throws goes to the application's handler.
template <class F>
void Guarded(TObject* sender, F&& code) {
  try {
    code();
  } catch (...) {
    HandleApplicationException(sender);
  }
}

// The state of a container's mouse: the drawn control that got the press, and a
// window move started in the caption strip.
struct TMouseRouting {
  QPointer<QWidget> Widget;
  TControl* Captured = nullptr;
  bool Moving = false;
  QPoint MoveStartMouse;
  QPoint MoveStartWindow;
};

struct TWinControlImpl {
  explicit TWinControlImpl(QWidget* widget) : Widget(widget) {}
  virtual ~TWinControlImpl();

  // Takes the bounds Qt gave the widget (a window moved or resized by the user).
  static void BoundsFromWidget(TControl* control, const QRect& geometry);

  QWidget* Widget;  // owned
  TMouseRouting Mouse;
  bool SyncingBounds = false;  // the widget reports a move or resize it was told to do
};

// Event handling shared by every host widget; true when the event was used up.
bool HostEvent(TWinControl* control, QWidget* widget, QEvent* event);
// A container's paint and mouse handling.
void PaintContainer(TWinControl* control, QWidget* widget, QPaintEvent* event);
void ContainerMouse(TWinControl* control, QWidget* widget, QMouseEvent* event);
// The widget's control, or null for widgets that are not hosts.
TWinControl* ControlOfWidget(const QWidget* widget);
void SetControlOfWidget(QWidget* widget, TWinControl* control);

template <class Base, bool Container = false>
class THostWidget : public Base {
 public:
  template <class... Args>
  explicit THostWidget(TWinControl* control, Args&&... args) : Base(std::forward<Args>(args)...), control_(control) {
    SetControlOfWidget(this, control);
    if constexpr (Container) this->setMouseTracking(true);
  }
  TWinControl* Control() const { return control_; }

 protected:
  bool event(QEvent* event) override {
    if (HostEvent(control_, this, event)) return true;
    bool result = Base::event(event);
    // A key this control had is not offered to the windows around it again: the
    // form saw it already, through its key preview or its dialog keys.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
      event->accept();
      return true;
    }
    return result;
  }
  void paintEvent(QPaintEvent* event) override {
    if constexpr (Container)
      PaintContainer(control_, this, event);
    else
      Base::paintEvent(event);
  }
  void mousePressEvent(QMouseEvent* event) override {
    if constexpr (Container) ContainerMouse(control_, this, event); else Base::mousePressEvent(event);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if constexpr (Container) ContainerMouse(control_, this, event); else Base::mouseReleaseEvent(event);
  }
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    if constexpr (Container) ContainerMouse(control_, this, event); else Base::mouseDoubleClickEvent(event);
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if constexpr (Container) ContainerMouse(control_, this, event); else Base::mouseMoveEvent(event);
  }

 private:
  TWinControl* control_;
};

// A group box draws its frame and caption itself, then the drawn controls in it.
class TGroupBoxWidget : public THostWidget<QGroupBox, true> {
 public:
  using THostWidget::THostWidget;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace classlib
