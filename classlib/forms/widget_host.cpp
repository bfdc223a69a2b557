/*
 * Connects Qt widgets to the controls they stand for. A widget carries its control's address in a
 * property, and HostEvent, PaintContainer and ContainerMouse act only while that property matches
 * the control they are given. Drawn controls have no widget, so their container finds them by
 * position, paints them through a lent painter and passes them the mouse in their own coordinates.
 * The press state in TMouseRouting links a mouse press to the moves and the release that follow
 * it.
 */
#include "classlib/forms/widget_host.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QWindow>

#include "classlib/forms/application.h"
#include "classlib/forms/qt_bridge.h"

namespace classlib {

namespace {

const char* const kControlProperty = "classlibControl";

// The visible, enabled drawn control at a point of a container, the topmost first.
TControl* GraphicAt(TWinControl* container, QPoint point) {
  // Painting runs from the first child to the last, so the last lies on top and the search goes
  // backwards. Windowed children are skipped because their own widgets receive their events;
  // hidden or disabled ones let the control beneath have the point.
  for (int i = container->ControlCount() - 1; i >= 0; --i) {
    TControl* control = container->Controls(i);
    if (dynamic_cast<TWinControl*>(control)) continue;
    if (control->Visible() && control->Enabled() && control->BoundsRect().Contains({point.x(), point.y()}))
      return control;
  }
  return nullptr;
}

bool MouseButtonOf(Qt::MouseButton qt, TMouseButton& button) {
  switch (qt) {
    case Qt::LeftButton: button = mbLeft; return true;
    case Qt::RightButton: button = mbRight; return true;
    case Qt::MiddleButton: button = mbMiddle; return true;
    default: return false;
  }
}

// The mouse control belongs to this window: the window itself or a drawn control in it.
bool OwnsMouseControl(TWinControl* control) {
  TControl* mouse = Application ? Application->MouseControl() : nullptr;
  return mouse && (mouse == control || (mouse->Parent() == control && !dynamic_cast<TWinControl*>(mouse)));
}

// Drawn controls share the container's widget, so its cursor has to be changed as the mouse passes
// from one to another.
void ShowCursorOf(QWidget* widget, TControl* control) {
  if (control->Cursor() == crDefault)
    widget->unsetCursor();
  else
    widget->setCursor(QtCursorOf(control->Cursor()));
}

void PaintGraphicChildren(TWinControl* control, QPainter& painter) {
  for (int i = 0; i < control->ControlCount(); ++i) {
    auto* graphic = dynamic_cast<TGraphicControl*>(control->Controls(i));
    if (!graphic || !graphic->Visible()) continue;
    painter.save();
    // After the shift a control at Left 40, Top 10 draws its own (0, 0) at (40, 10). The clip is
    // set after it, in the control's coordinates, and keeps the drawing inside its bounds.
    painter.translate(graphic->Left(), graphic->Top());
    painter.setClipRect(0, 0, graphic->Width(), graphic->Height());
    TCanvas* canvas = graphic->Canvas();
    canvas->Font()->Assign(graphic->Font());
    canvas->Brush()->SetColor(graphic->Color());
    canvas->Brush()->SetStyle(bsSolid);
    // The painter is lent for this one call. Guarded catches what Paint throws, so the pointer is
    // still cleared and the painter restored before the next control.
    canvas->Impl().Painter = &painter;
    Guarded(graphic, [&] { graphic->Paint(); });
    canvas->Impl().Painter = nullptr;
    painter.restore();
  }
}

}  // namespace

TWinControl* ControlOfWidget(const QWidget* widget) {
  // A widget without the property yields 0, hence null.
  return widget ? reinterpret_cast<TWinControl*>(widget->property(kControlProperty).value<quintptr>()) : nullptr;
}

void SetControlOfWidget(QWidget* widget, TWinControl* control) {
  widget->setProperty(kControlProperty, QVariant::fromValue(reinterpret_cast<quintptr>(control)));
}

bool HostEvent(TWinControl* control, QWidget* widget, QEvent* event) {
  // The addresses are compared before the control is used, so a widget whose property was cleared
  // or changed no longer reaches its old control.
  if (!control || ControlOfWidget(widget) != control) return false;
  switch (event->type()) {
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      std::uint16_t code = KeyCodeOf(key->key());
      // Keys without a number are left to the Qt widget, as are those the control does not use. If
      // the handler throws, used stays false and the widget gets the key as well.
      if (code == 0) return false;
      bool used = false;
      Guarded(control, [&] { used = control->HandleKeyDown(code, ShiftStateOf(key->modifiers())); });
      return used;
    }
    case QEvent::KeyRelease: {
      auto* key = static_cast<QKeyEvent*>(event);
      // A held key repeats as key-downs alone; its one key-up comes at the release.
      if (key->isAutoRepeat()) return true;
      std::uint16_t code = KeyCodeOf(key->key());
      if (code == 0) return false;
      bool used = false;
      Guarded(control, [&] { used = control->HandleKeyUp(code, ShiftStateOf(key->modifiers())); });
      return used;
    }
    case QEvent::Enter: {
      if (!Application) return false;
      TControl* target = control;
      // Containers have mouse tracking switched on by THostWidget, so there the mouse may have
      // entered right over a drawn control.
      if (widget->hasMouseTracking()) {
        QPoint point = widget->mapFromGlobal(QCursor::pos());
        if (TControl* graphic = GraphicAt(control, point)) target = graphic;
      }
      Guarded(control, [&] { Application->SetMouseControl(target); });
      return false;
    }
    case QEvent::Leave:
      if (Application) {
        Application->CancelHint();
        // The mouse control is cleared only if it is still this window's; one already set by
        // another window stays.
        if (OwnsMouseControl(control)) Guarded(control, [&] { Application->SetMouseControl(nullptr); });
      }
      return false;
    case QEvent::FocusIn:
      Guarded(control, [&] { control->HandleEnter(); });
      return false;
    case QEvent::FocusOut:
      Guarded(control, [&] { control->HandleExit(); });
      return false;
    case QEvent::ToolTip: {
      // True in either case, so that Qt does not go on to its own tool tip handling.
      if (!Application) return true;
      auto* help = static_cast<QHelpEvent*>(event);
      TControl* target = control;
      if (widget->hasMouseTracking())
        if (TControl* graphic = GraphicAt(control, help->pos())) target = graphic;
      QPoint global = help->globalPos();
      Guarded(control, [&] { Application->ActivateHint(target, {global.x(), global.y()}); });
      return true;
    }
    case QEvent::MouseButtonPress:
      if (Application) Application->CancelHint();
      return false;
    case QEvent::Move:
    case QEvent::Resize: {
      // Moves and resizes the control asked for are known; the others (a window
      // dragged or resized) become its bounds.
      QRect geometry = widget->isWindow() ? QRect(widget->pos(), widget->size()) : widget->geometry();
      TWinControlImpl::BoundsFromWidget(control, geometry);
      return false;
    }
    default:
      return false;
  }
}

void PaintContainer(TWinControl* control, QWidget* widget, QPaintEvent*) {
  if (!control || ControlOfWidget(widget) != control) return;
  QPainter painter(widget);
  TCanvas canvas;
  canvas.Impl().Painter = &painter;
  // The window's own drawing comes first, so that the drawn controls appear over it.
  Guarded(control, [&] { control->PaintWindow(canvas); });
  canvas.Impl().Painter = nullptr;
  PaintGraphicChildren(control, painter);
}

void TGroupBoxWidget::paintEvent(QPaintEvent* event) {
  // Calls QGroupBox directly, because the host's paintEvent would go to PaintContainer and leave
  // out the frame. The painter is made only afterwards, since a widget takes one painter at a
  // time.
  QGroupBox::paintEvent(event);
  if (!Control()) return;
  QPainter painter(this);
  PaintGraphicChildren(Control(), painter);
}

// Handles a container's mouse events in the container's coordinates. A press first goes to the hit
// test and may become a window move; otherwise its target is kept and gets the moves and releases
// until all buttons are up, even with the pointer outside it.
void ContainerMouse(TWinControl* control, QWidget* widget, QMouseEvent* event) {
  if (!control || ControlOfWidget(widget) != control) return;
  TMouseRouting& routing = control->Impl().Mouse;
  QPoint point = event->position().toPoint();
  // Qt's buttons() includes the button of a press but no longer that of a release, and the shift
  // state follows it.
  TShiftState shift = ShiftStateOf(event->modifiers(), event->buttons());
  // A point (50, 30) becomes (10, 20) for a drawn control at Left 40, Top 10.
  auto local = [&](TControl* target) {
    return target == control ? point : point - QPoint(target->Left(), target->Top());
  };
  TMouseButton button = mbLeft;
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      if (!MouseButtonOf(event->button(), button)) return;
      if (Application) Application->CancelHint();
      if (button == mbLeft) {
        // The window decides first: a press in its caption strip moves it.
        int hit = HTCLIENT;
        // If the test throws, hit stays HTCLIENT and the press goes on as an ordinary one.
        Guarded(control, [&] { hit = control->WindowHitTest(point.x(), point.y()); });
        if (hit == HTCAPTION) {
          QWidget* window = widget->window();
          QWindow* handle = window->windowHandle();
          // The window system is asked to do the move; where it declines, the start positions are
          // kept and MouseMove moves the window itself. Either way no control is told of the
          // press.
          if (handle && handle->startSystemMove()) return;
          routing.Moving = true;
          routing.MoveStartMouse = event->globalPosition().toPoint();
          routing.MoveStartWindow = window->pos();
          return;
        }
      }
      TControl* target = GraphicAt(control, point);
      if (!target) target = control;
      routing.Captured = target;
      QPoint at = local(target);
      // Qt sends the second press of a double click as this event, so the target gets
      // HandleDblClick in place of HandleMouseDown; the release still arrives as HandleMouseUp.
      bool dbl = event->type() == QEvent::MouseButtonDblClick;
      Guarded(target, [&] {
        if (dbl)
          target->HandleDblClick(button, shift, at.x(), at.y());
        else
          target->HandleMouseDown(button, shift, at.x(), at.y());
      });
      return;
    }
    case QEvent::MouseButtonRelease: {
      // The press that began the move reached no control, so its release is not reported either.
      if (routing.Moving) {
        routing.Moving = false;
        return;
      }
      if (!MouseButtonOf(event->button(), button)) return;
      TControl* target = routing.Captured ? routing.Captured : control;
      // With two buttons down, releasing one keeps the target for the other. It is cleared before
      // the handler runs, so a handler that throws cannot leave it set.
      if (event->buttons() == Qt::NoButton) routing.Captured = nullptr;
      QPoint at = local(target);
      Guarded(target, [&] { target->HandleMouseUp(button, shift, at.x(), at.y()); });
      return;
    }
    case QEvent::MouseMove: {
      if (routing.Moving) {
        // Uses global positions, as local ones shift with the window. A window begun at (200, 100)
        // whose mouse went from (500, 300) to (520, 290) moves to (220, 90).
        widget->window()->move(routing.MoveStartWindow + (event->globalPosition().toPoint() - routing.MoveStartMouse));
        return;
      }
      TControl* hover = GraphicAt(control, point);
      if (!hover) hover = control;
      // Qt sends no enter or leave events for drawn controls, so a change is noticed here. A hint
      // stays only if it belongs to the control now under the mouse.
      if (Application && Application->MouseControl() != hover) {
        if (Application->HintControl() != hover) Application->CancelHint();
        Guarded(control, [&] { Application->SetMouseControl(hover); });
        ShowCursorOf(widget, hover);
      }
      // The control under the mouse sets the cursor, but during a press the move itself goes to
      // the captured target, whose coordinates may then be negative or beyond its size.
      TControl* target = routing.Captured ? routing.Captured : hover;
      QPoint at = local(target);
      Guarded(target, [&] { target->HandleMouseMove(shift, at.x(), at.y()); });
      return;
    }
    default:
      return;
  }
}

}  // namespace classlib
