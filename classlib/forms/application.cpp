/*
 * Starts and ends the forms layer and holds the state its controls share: the main form, the hint
 * window and the control under the mouse. InitApplication must come first, as it makes the Qt
 * object, Application and Screen that the rest uses; Run then loops until Terminate, and
 * DoneApplication takes everything down. Exceptions reach ShowException through the installed
 * handler and end in a message box. The pointers to forms and controls are cleared through
 * Notification and ForgetControl when their targets go away.
 */
#include "classlib/forms/application.h"

#include <QApplication>
#include <QEventLoop>
#include <QWidget>
#include <cstdlib>

#include "classlib/core/application_exception.h"
#include "classlib/core/class_registry.h"
#include "classlib/core/form_reader.h"
#include "classlib/core/string_utils.h"
#include "classlib/core/exception.h"
#include "classlib/core/property_table.h"
#include "classlib/forms/button.h"
#include "classlib/forms/controls.h"
#include "classlib/forms/db_grid.h"
#include "classlib/forms/db_memo.h"
#include "classlib/forms/db_text.h"
#include "classlib/forms/edit.h"
#include "classlib/forms/group_box.h"
#include "classlib/forms/image.h"
#include "classlib/forms/label.h"
#include "classlib/forms/list_box.h"
#include "classlib/forms/memo.h"
#include "classlib/forms/forms.h"
#include "classlib/forms/hint_window.h"
#include "classlib/forms/qt_bridge.h"
#include "classlib/forms/screen.h"
#include "classlib/forms/services.h"
#include "classlib/forms/widget_host.h"

namespace classlib {

TApplication* Application = nullptr;

namespace {

QApplication* qtApplication = nullptr;
// True only when InitApplication made the Qt object; one that already existed is used but left
// alone by DoneApplication.
bool ownsQtApplication = false;

// Rethrows the exception to find its type. The pointer must not be null, which ShowException
// checks beforehand.
std::string MessageOf(std::exception_ptr exception) {
  try {
    std::rethrow_exception(exception);
  } catch (const Exception& e) {
    return e.Message();
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Exception of an unknown kind";
  }
}

}  // namespace

const TClassInfo& TApplication::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TApplication, TComponent>("TApplication");
  return info;
}

TApplication::TApplication(TComponent* owner) : TComponent(owner), hintWindowClass_(&THintWindow::StaticClass()) {}

TApplication::~TApplication() {
  // Owned components go while this is still a full TApplication, so their removal reaches the
  // Notification override below, and Application still points here for code that runs during their
  // destruction.
  DestroyComponents();
  if (Application == this) Application = nullptr;
}

void TApplication::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation != opRemove) return;
  if (component == mainForm_) mainForm_ = nullptr;
  if (component == hintWindow_) hintWindow_ = nullptr;
}

void TApplication::Run() {
  if (mainForm_) mainForm_->Show();
  // Qt's loop can return without Terminate having been called; it is then entered again.
  while (!terminated_) {
    QApplication::exec();
  }
}

void TApplication::Terminate() {
  // Qt's exit does nothing when no loop is running, so the flag is what makes a Terminate before
  // Run take effect.
  terminated_ = true;
  QCoreApplication::exit(0);
}

void TApplication::ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void TApplication::Minimize() {
  for (int i = 0; Screen && i < Screen->FormCount(); ++i)
    if (Screen->Forms(i)->Visible()) Screen->Forms(i)->SetWindowState(wsMinimized);
}

void TApplication::Restore() {
  for (int i = 0; Screen && i < Screen->FormCount(); ++i)
    if (Screen->Forms(i)->Visible()) Screen->Forms(i)->SetWindowState(wsNormal);
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, int flags) {
  TCustomForm* owner = Screen ? Screen->ActiveForm() : nullptr;
  if (!owner) owner = mainForm_;
  return FormsServices().MessageBox(owner, text, caption, flags);
}

// Outside a catch block the current exception is null, and ShowException then does nothing.
void TApplication::HandleException(TObject* sender) { ShowException(std::current_exception()); }

void TApplication::ShowException(std::exception_ptr exception) {
  if (!exception) return;
  MessageBox(MessageOf(exception), title_, MB_OK | MB_ICONERROR);
}

void TApplication::SetHintWindowClass(const TClassInfo* hintClass) {
  // Construct is required because ActivateHint makes the window through it.
  if (!hintClass || !hintClass->InheritsFrom(THintWindow::StaticClass()) || !hintClass->Construct)
    throw EInvalidOperation("The hint window class must be a THintWindow that can be made by name");
  CancelHint();
  // The next ActivateHint makes a window of the new class.
  if (hintWindow_) FreeAndNil(hintWindow_);
  hintWindowClass_ = hintClass;
}

void TApplication::SetShowHint(bool showHint) {
  showHint_ = showHint;
  if (!showHint) CancelHint();
}

void TApplication::ActivateHint(TControl* control, TPoint screenPoint) {
  std::string text = control ? GetShortHint(control->Hint()) : std::string();
  if (!showHint_ || !control || !control->ShowHint() || text.empty()) {
    CancelHint();
    return;
  }
  // Made at the first hint and then reused. The application owns it, and Notification clears the
  // pointer if it is freed elsewhere.
  if (!hintWindow_) hintWindow_ = As<THintWindow>(hintWindowClass_->Construct(this));
  hintWindow_->SetColor(hintColor_);
  TRect rect = hintWindow_->CalcHintRect(300, text);
  // Below the mouse pointer, as the platform places hints.
  int x = screenPoint.X;
  int y = screenPoint.Y + 20;
  hintControl_ = control;
  // Only the width and height of rect are used: a 120 by 18 hint for the point (100, 200) is
  // placed at (100, 220).
  hintWindow_->ActivateHint(Bounds(x, y, rect.Width(), rect.Height()), text);
}

void TApplication::CancelHint() {
  hintControl_ = nullptr;
  if (hintWindow_) hintWindow_->ReleaseHandle();
}

void TApplication::SetMouseControl(TControl* control) {
  if (mouseControl_ == control) return;
  TControl* old = mouseControl_;
  // Stored before the two calls, so a handler that asks for MouseControl sees the new one, and a
  // repeated call with the same control returns at once.
  mouseControl_ = control;
  if (old) old->HandleMouseLeave();
  if (control) control->HandleMouseEnter();
}

// The control gets no mouse-leave call here, as it is going away; a hint belonging to another
// control stays up.
void TApplication::ForgetControl(TControl* control) {
  if (mouseControl_ == control) mouseControl_ = nullptr;
  if (hintControl_ == control) CancelHint();
}

void InitApplication(int argc, char** argv) {
  if (Application) return;
  QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
  qtApplication = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!qtApplication) {
    // QApplication keeps a reference to the argument count and uses the argument array for its
    // whole life, so both live in statics rather than in this call's parameters.
    static int savedArgc = 0;
    static char** savedArgv = nullptr;
    savedArgc = argc;
    savedArgv = argv;
    qtApplication = new QApplication(savedArgc, savedArgv);
    ownsQtApplication = true;
  }
  // Closing the last window does not end the loop by itself; Terminate does.
  QApplication::setQuitOnLastWindowClosed(false);
  Application = new TApplication(nullptr);
  Application->AfterConstruction();
  Screen = new TScreen(nullptr);
  Screen->AfterConstruction();
  SetApplicationExceptionHandler([](TObject* sender, std::exception_ptr exception) {
    if (Application) Application->ShowException(exception);
  });
  // Form files name these classes; references "Form2.Control" find the other form.
  RegisterClasses({&TForm::StaticClass(), &TLabel::StaticClass(), &TImage::StaticClass(), &TEdit::StaticClass(),
                   &TMemo::StaticClass(), &TListBox::StaticClass(), &TButton::StaticClass(),
                   &TGroupBox::StaticClass(), &TDBGrid::StaticClass(), &TDBMemo::StaticClass(),
                   &TDBText::StaticClass()});
  // The first form with a matching name wins; null means no form has it.
  SetFindGlobalComponent([](std::string_view name) -> TComponent* {
    for (int i = 0; Screen && i < Screen->FormCount(); ++i)
      if (SameText(Screen->Forms(i)->Name(), name)) return Screen->Forms(i);
    return nullptr;
  });
}

void DoneApplication() {
  // Both hooks go first, so neither is called while the objects they use are being freed.
  SetApplicationExceptionHandler(nullptr);
  SetFindGlobalComponent(nullptr);
  if (Application) {
    TApplication* application = Application;
    // Frees the forms it owns too, while Screen and the Qt object still exist.
    application->Free();
    Application = nullptr;
  }
  if (Screen) {
    TScreen* screen = Screen;
    screen->Free();
    Screen = nullptr;
  }
  if (ownsQtApplication) {
    delete qtApplication;
    ownsQtApplication = false;
  }
  qtApplication = nullptr;
}

}  // namespace classlib
