/*
 * Turns a form's state into a Qt top-level window and runs its life. Once the object is whole,
 * AfterConstruction reads the layout and calls OnCreate. Show and Hide change only the Visible
 * flag; VisibleChanged then brings the window in line with it and runs OnShow or OnHide. Close
 * lets OnClose choose what happens, except for a modal form, where it just ends the wait in
 * ShowModal, which asks OnClose itself. Both style properties meet in ApplyWindowFlags, and the
 * background picture and the window picture both repaint through PictureChanged.
 */
#include "classlib/forms/forms.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>

#include "classlib/core/application_exception.h"
#include "classlib/core/form_resources.h"
#include "classlib/core/property_table.h"
#include "classlib/forms/application.h"
#include "classlib/forms/button.h"
#include "classlib/forms/picture_impl.h"
#include "classlib/forms/qt_bridge.h"
#include "classlib/forms/screen.h"
#include "classlib/forms/widget_host.h"

namespace classlib {

// The names stand in the order of the enumerators in forms.h, poDesigned (0) first; a change to
// one list needs the same change in the other, here and in the tables below.
const TEnumInfo& EnumInfo(TPosition) {
  static const TEnumInfo info{"TPosition",
                              {"poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly", "poScreenCenter",
                               "poDesktopCenter", "poMainFormCenter", "poOwnerFormCenter"}};
  return info;
}

const TEnumInfo& EnumInfo(TFormStyle) {
  static const TEnumInfo info{"TFormStyle", {"fsNormal", "fsMDIChild", "fsMDIForm", "fsStayOnTop"}};
  return info;
}

const TEnumInfo& EnumInfo(TWindowState) {
  static const TEnumInfo info{"TWindowState", {"wsNormal", "wsMinimized", "wsMaximized"}};
  return info;
}

const TEnumInfo& EnumInfo(TCloseAction) {
  static const TEnumInfo info{"TCloseAction", {"caNone", "caHide", "caFree", "caMinimize"}};
  return info;
}

namespace {

// A form's window: closing it by the window manager closes the form as Close does.
class TFormWidget : public THostWidget<QWidget, true> {
 public:
  using THostWidget::THostWidget;

 protected:
  void closeEvent(QCloseEvent* event) override {
    // Ignored before anything else, so that Qt does not hide the window by itself: OnClose may
    // refuse, and a modal form must first leave its loop.
    event->ignore();
    if (auto* form = dynamic_cast<TCustomForm*>(Control())) Guarded(form, [&] { form->Close(); });
  }
};

std::unique_ptr<TWinControlImpl> MakeFormImpl(TWinControl* form) {
  auto* widget = new TFormWidget(form);
  // A close must not delete the widget, as the impl and the form go on using it.
  widget->setAttribute(Qt::WA_DeleteOnClose, false);
  // The window itself can take the focus, so keys still reach the form when no control holds it.
  widget->setFocusPolicy(Qt::StrongFocus);
  return std::make_unique<TWinControlImpl>(widget);
}

// Every button on the form, in z-order, its group boxes' too.
void CollectButtons(TWinControl* parent, std::vector<TButton*>& buttons) {
  // The order decides which button DialogKey finds first: a default button inside a group box at
  // index 0 comes before one lying on the form at index 1.
  for (int i = 0; i < parent->ControlCount(); ++i) {
    TControl* control = parent->Controls(i);
    if (auto* button = dynamic_cast<TButton*>(control)) buttons.push_back(button);
    if (auto* win = dynamic_cast<TWinControl*>(control)) CollectButtons(win, buttons);
  }
}

}  // namespace

const TClassInfo& TCustomForm::StaticClass() {
  // ClientWidth and ClientHeight are other names for Width and Height, so they are marked as not
  // stored. The casts turn the inherited getters into members of TCustomForm, the class their
  // setters belong to.
  static const TClassInfo info = MakeClassInfo<TCustomForm, TWinControl>(
      "TCustomForm",
      {Property("ActiveControl", &TCustomForm::ActiveControl, &TCustomForm::SetActiveControl),
       Property("BorderStyle", &TCustomForm::BorderStyle, &TCustomForm::SetBorderStyle).Default(bsSizeable),
       Property("Caption", &TCustomForm::Caption, &TCustomForm::SetCaption).Default(""),
       Property("ClientWidth", static_cast<int (TCustomForm::*)() const>(&TCustomForm::Width), &TCustomForm::SetClientWidth).Stored(false),
       Property("ClientHeight", static_cast<int (TCustomForm::*)() const>(&TCustomForm::Height), &TCustomForm::SetClientHeight).Stored(false),
       Property("FormStyle", &TCustomForm::FormStyle, &TCustomForm::SetFormStyle).Default(fsNormal),
       Property("KeyPreview", &TCustomForm::KeyPreview, &TCustomForm::SetKeyPreview).Default(false),
       Property("Picture", &TCustomForm::Picture),
       Property("Position", &TCustomForm::Position, &TCustomForm::SetPosition).Default(poDesigned),
       Property("Visible", &TCustomForm::Visible, &TControl::SetVisible).Default(false),
       Property("OnClose", &TCustomForm::OnClose),
       Property("OnCreate", &TCustomForm::OnCreate),
       Property("OnDestroy", &TCustomForm::OnDestroy),
       Property("OnHide", &TCustomForm::OnHide),
       Property("OnShow", &TCustomForm::OnShow)});
  return info;
}

const TClassInfo& TForm::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TForm, TCustomForm>("TForm");
  return info;
}

// The form starts hidden, unlike what its base may have set, and gets its window flags before
// anything can show it. The layout is not read here, because in a base constructor ClassType would
// still answer TCustomForm and not the derived class.
TCustomForm::TCustomForm(TComponent* owner) : TWinControl(owner, MakeFormImpl(this)), picture_(std::make_unique<TPicture>()) {
  picture_->OnChange = TNotifyEvent::Bind<&TCustomForm::PictureChanged>(this);
  SetVisible(false);
  ApplyWindowFlags();
  if (Screen) Screen->AddForm(this);
}

// Setting the flag after the delegated constructor is early enough, since it is first read in
// AfterConstruction.
TCustomForm::TCustomForm(TComponent* owner, TCreateNew) : TCustomForm(owner) { createNew_ = true; }

TCustomForm::~TCustomForm() {
  // The controls go while the window they lie on still exists.
  DestroyComponents();
  if (Screen) Screen->RemoveForm(this);
}

void TCustomForm::AfterConstruction() {
  TWinControl::AfterConstruction();
  // Outside the try block: an error that leaves the reading of the layout also leaves
  // AfterConstruction, while one from OnCreate is reported and the form stays.
  if (!createNew_) ReadFormResources(*this);
  try {
    OnCreate(this);
  } catch (...) {
    HandleApplicationException(this);
  }
}

// OnDestroy runs while the form's controls still exist, as they go only in the destructor. Its
// exceptions are reported here, so that the destruction carries on.
void TCustomForm::BeforeDestruction() {
  try {
    OnDestroy(this);
  } catch (...) {
    HandleApplicationException(this);
  }
  TWinControl::BeforeDestruction();
}

void TCustomForm::SetVisible(bool visible) { TControl::SetVisible(visible); }

bool TCustomForm::Showing() const { return Visible() && Impl().Widget->isVisible(); }

void TCustomForm::Show() {
  SetVisible(true);
}

// Compares the Visible flag with the widget's real state, so a call that changes nothing runs no
// event. OnShow comes before the window appears and OnHide before it goes.
void TCustomForm::VisibleChanged() {
  QWidget* widget = Impl().Widget;
  if (Visible()) {
    if (widget->isVisible()) return;
    // OnShow runs before the window appears, as a window message would run it.
    Guarded(this, [&] { DoShow(); });
    // OnShow may have hidden the form again; going on would show a window whose Visible is false.
    if (!Visible()) return;
    // After OnShow, so that a size set there counts in the centring.
    if (position_ == poScreenCenter || position_ == poDesktopCenter) CenterOnScreen();
    UpdateTabOrder();
    widget->show();
    widget->activateWindow();
    // Only now, with the window shown, does the control chosen beforehand through SetActiveControl
    // get the focus.
    if (activeControl_ && activeControl_->CanFocus()) activeControl_->Impl().Widget->setFocus(Qt::OtherFocusReason);
  } else {
    if (!widget->isVisible()) return;
    if (Application) Application->CancelHint();
    Guarded(this, [&] { DoHide(); });
    widget->hide();
  }
}

void TCustomForm::Close() {
  // Only the result is set here. ShowModal wakes up, runs OnClose through CloseModal and may stay
  // open if that answers caNone.
  if (Modal()) {
    SetModalResult(mrCancel);
    return;
  }
  // The action that stands if OnClose leaves it alone.
  TCloseAction action = caHide;
  DoClose(action);
  if (action == caNone) return;
  // The application that owns the form (the process's one by default).
  auto* application = dynamic_cast<TApplication*>(Owner());
  if (!application) application = Application;
  // caNone has already returned, so OnClose can keep the main form open; every other action on it
  // ends the application, caMinimize included.
  if (application && application->MainForm() == this) {
    application->Terminate();
  } else if (action == caMinimize) {
    SetWindowState(wsMinimized);
  } else {
    Hide();
  }
}

// Runs a nested event loop on the stack and returns when a result other than mrNone has passed
// OnClose. Example: a button sets mrOk and the loop quits; if OnClose answers caNone, CloseModal
// puts the result back to mrNone and the loop runs again, otherwise the form hides and mrOk is
// returned.
TModalResult TCustomForm::ShowModal() {
  if (Visible() || !Enabled() || Modal()) throw EInvalidOperation("Cannot make a visible window modal");
  if (Application) Application->CancelHint();
  // Cleared before Show, so that an old result does not end this run but one set in OnShow does.
  modalResult_ = mrNone;
  QEventLoop loop;
  modalLoop_ = &loop;
  QWidget* widget = Impl().Widget;
  widget->setWindowModality(Qt::ApplicationModal);
  // Shared by the normal end and the exception path. modalLoop_ is cleared first, because the loop
  // it points to dies with this call; OnHide therefore sees a form that is no longer modal.
  auto finish = [&] {
    modalLoop_ = nullptr;
    Hide();
    widget->setWindowModality(Qt::NonModal);
  };
  try {
    Show();
    for (;;) {
      // A result set before exec, as in OnShow, must skip the loop: quit has no effect on a loop
      // that is not yet running, and exec would then wait for another event to end it.
      if (modalResult_ == mrNone && !(Application && Application->Terminated())) loop.exec();
      if (Application && Application->Terminated()) modalResult_ = mrCancel;
      if (modalResult_ != mrNone) {
        CloseModal();
        if (modalResult_ != mrNone) break;
      }
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
  return modalResult_;
}

void TCustomForm::CloseModal() {
  TCloseAction action = caHide;
  Guarded(this, [&] { DoClose(action); });
  // Refusing the close means taking the result back, which is what ShowModal tests next.
  if (action == caNone) modalResult_ = mrNone;
}

// mrNone only resets the value. Without a running modal loop the result is just stored, and the
// next ShowModal clears it.
void TCustomForm::SetModalResult(TModalResult result) {
  modalResult_ = result;
  if (modalLoop_ && result != mrNone) static_cast<QEventLoop*>(modalLoop_)->quit();
}

void TCustomForm::SetBorderStyle(TFormBorderStyle style) {
  // Applying the flags hides and reshows a visible window, so an unchanged style returns early.
  if (borderStyle_ == style) return;
  borderStyle_ = style;
  ApplyWindowFlags();
}

void TCustomForm::SetFormStyle(TFormStyle style) {
  if (formStyle_ == style) return;
  formStyle_ = style;
  ApplyWindowFlags();
}

// Builds the flags afresh from both styles, so the order in which they were set does not matter.
void TCustomForm::ApplyWindowFlags() {
  QWidget* widget = Impl().Widget;
  Qt::WindowFlags flags = Qt::Window;
  switch (borderStyle_) {
    case bsNone: flags |= Qt::FramelessWindowHint; break;
    case bsDialog: flags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint; break;
    case bsToolWindow:
    case bsSizeToolWin: flags = Qt::Tool; break;
    default: break;
  }
  // Added after the switch, as the dialog and tool window cases replace the flags instead of
  // adding to them.
  if (formStyle_ == fsStayOnTop) flags |= Qt::WindowStaysOnTopHint;
  // setWindowFlags hides a visible window, so its state is kept and restored below. That show goes
  // straight to the widget and runs no OnShow.
  bool visible = widget->isVisible();
  widget->setWindowFlags(flags);
  // A fixed size sets the minimum and maximum alike; the other styles must lift both limits again,
  // or a former dialog could not be resized.
  if (borderStyle_ == bsDialog || borderStyle_ == bsSingle || borderStyle_ == bsNone)
    widget->setFixedSize(Width(), Height());
  else
    widget->setMinimumSize(0, 0), widget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  if (visible) widget->show();
}

void TCustomForm::BoundsChanged() {
  QWidget* widget = Impl().Widget;
  // The limits must move before the resize: a dialog fixed at 300 by 200 would otherwise stay so
  // when its bounds become 400 by 250.
  if (borderStyle_ == bsDialog || borderStyle_ == bsSingle || borderStyle_ == bsNone) {
    widget->setFixedSize(Width(), Height());
  }
  widget->move(Left(), Top());
  widget->resize(Width(), Height());
  if (windowPicture_) windowPicture_->SetSize(Width(), Height());
}

// Uses the primary screen's area without task bars or docks. With 1920 by 1040 at (0, 0), a form
// of 400 by 300 goes to (760, 370); one wider than the area gets a left edge outside it. Without a
// screen the bounds stay.
void TCustomForm::CenterOnScreen() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  QRect area = screen->availableGeometry();
  SetBounds(area.x() + (area.width() - Width()) / 2, area.y() + (area.height() - Height()) / 2, Width(), Height());
}

TWindowState TCustomForm::WindowState() const {
  QWidget* widget = Impl().Widget;
  // Minimized is tested first, because a window minimized from the maximized state can carry both
  // flags.
  if (widget->isMinimized()) return wsMinimized;
  if (widget->isMaximized()) return wsMaximized;
  return wsNormal;
}

void TCustomForm::SetWindowState(TWindowState state) {
  QWidget* widget = Impl().Widget;
  // Clears just these two flags, so other window states such as full screen are kept.
  Qt::WindowStates states = widget->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
  if (state == wsMinimized) states |= Qt::WindowMinimized;
  if (state == wsMaximized) states |= Qt::WindowMaximized;
  widget->setWindowState(states);
}

// While the form shows, Qt's focus decides, provided it lies in a control of this form and not on
// the form itself. Otherwise the control last given to SetActiveControl is the answer.
TWinControl* TCustomForm::ActiveControl() const {
  if (Showing()) {
    TWinControl* focused = ControlOfWidget(Impl().Widget->focusWidget());
    if (focused && focused != this && focused->GetParentForm() == this) return focused;
  }
  return activeControl_;
}

void TCustomForm::SetActiveControl(TWinControl* control) {
  activeControl_ = control;
  if (control && Showing() && control->CanFocus()) control->Impl().Widget->setFocus(Qt::OtherFocusReason);
}

// Makes the window picture at the first call, so forms that never draw carry no bitmap. The form's
// colour and font are copied at that moment; later changes to them do not reach this canvas.
TCanvas* TCustomForm::Canvas() {
  if (!windowPicture_) {
    windowPicture_ = std::make_unique<TBitmap>();
    windowPicture_->SetSize(Width(), Height());
    // Bound after the first SetSize, so that sizing the new bitmap does not repaint the form.
    windowPicture_->OnChange = TNotifyEvent::Bind<&TCustomForm::PictureChanged>(this);
    windowPicture_->Canvas()->Brush()->SetColor(Color());
    windowPicture_->Canvas()->Font()->Assign(Font());
  }
  return windowPicture_->Canvas();
}

void TCustomForm::PictureChanged(TObject*) {
  // Painted at once: while a long task runs no paint events come.
  if (Impl().Widget->isVisible())
    Impl().Widget->repaint();
}

void TCustomForm::PaintWindow(TCanvas& canvas) {
  TWinControl::PaintWindow(canvas);
  if (!picture_->Empty()) canvas.Draw(0, 0, picture_->Graphic());
  if (windowPicture_ && !windowPicture_->Empty()) {
    // The window picture lies over the background, its empty pixels letting it through.
    canvas.Impl().Paint([&](QPainter& painter) { painter.drawImage(0, 0, windowPicture_->Impl().Image); });
  }
}

void TCustomForm::SetText(const std::string& text) { TWinControl::SetText(text); }

void TCustomForm::TextChanged() { Impl().Widget->setWindowTitle(ToQString(Caption())); }

// False tells the caller that the key found no button and is still unused. Esc goes by the Cancel
// property alone, while Enter prefers the focused button: with the focus on a Cancel button, Enter
// presses that one and not the default button.
bool TCustomForm::DialogKey(std::uint16_t key, TShiftState shift) {
  if (key != VK_RETURN && key != VK_ESCAPE) return false;
  std::vector<TButton*> buttons;
  CollectButtons(this, buttons);
  TButton* chosen = nullptr;
  if (key == VK_RETURN) {
    // A focused button is the one Enter presses.
    if (auto* focused = dynamic_cast<TButton*>(ActiveControl())) chosen = focused;
    for (TButton* button : buttons)
      if (!chosen && button->Default() && button->CanFocus()) chosen = button;
  } else {
    for (TButton* button : buttons)
      if (!chosen && button->Cancel() && button->CanFocus()) chosen = button;
  }
  if (!chosen) return false;
  chosen->Click();
  return true;
}

// Sets the cursors again on the form and all window controls below it, using a list of pending
// controls in place of recursion. Controls with crDefault are passed over, and graphic controls
// have no widget to set.
void TCustomForm::CursorTableChanged() {
  std::vector<TWinControl*> pending{this};
  while (!pending.empty()) {
    TWinControl* control = pending.back();
    pending.pop_back();
    if (control->Cursor() != crDefault) control->Impl().Widget->setCursor(QtCursorOf(control->Cursor()));
    for (int i = 0; i < control->ControlCount(); ++i)
      if (auto* win = dynamic_cast<TWinControl*>(control->Controls(i))) pending.push_back(win);
  }
}

}  // namespace classlib
