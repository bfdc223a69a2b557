#pragma once
// The application: its title, its forms (the first made is the main form; closing it
// ends the program), the event loop, the hint window and the standard error report.
// An exception that leaves program code called by the forms layer is caught at the
// layer's boundary and shown in a message box with its message, the application's
// title, the error icon and OK; the loop goes on.
#include <exception>
#include <string>

#include "classlib/core/component.h"
#include "classlib/forms/colors.h"
#include "classlib/forms/geometry.h"

namespace classlib {

class TControl;
class TCustomForm;
class THintWindow;

class TApplication : public TComponent {
 public:
  explicit TApplication(TComponent* owner);
  ~TApplication() override;

  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& title) { title_ = title; }

  // Makes a form owned by the application and stores it in reference before its
  // form file and OnCreate run; the first form made is the main form.
  template <class T>
  void CreateForm(T*& reference) {
    T* form = new T(this);
    reference = form;
    if (!mainForm_) mainForm_ = form;
    try {
      form->AfterConstruction();
    } catch (...) {
      if (mainForm_ == form) mainForm_ = nullptr;
      reference = nullptr;
      form->Free();
      throw;
    }
  }
  TCustomForm* MainForm() const { return mainForm_; }

  // Shows the main form and runs the events until Terminate.
  void Run();
  void Terminate();
  bool Terminated() const { return terminated_; }
  // Runs the events waiting now.
  void ProcessMessages();
  void Minimize();
  void Restore();

  // A message box over the active form (else the main form).
  int MessageBox(const std::string& text, const std::string& caption, int flags);
  // The standard error report of the exception being handled, or of one given.
  void HandleException(TObject* sender);
  void ShowException(std::exception_ptr exception);

  // The class of the hint window (THintWindow or a subclass of it).
  const TClassInfo* HintWindowClass() const { return hintWindowClass_; }
  void SetHintWindowClass(const TClassInfo* hintClass);
  TColor HintColor() const { return hintColor_; }
  void SetHintColor(TColor color) { hintColor_ = color; }
  bool ShowHint() const { return showHint_; }
  void SetShowHint(bool showHint);
  // Shows control's hint at a screen point; CancelHint hides it.
  void ActivateHint(TControl* control, TPoint screenPoint);
  void CancelHint();
  THintWindow* HintWindow() const { return hintWindow_; }
  TControl* HintControl() const { return hintControl_; }

  // The control under the mouse: a change tells the old one the mouse left and the
  // new one it entered.
  void SetMouseControl(TControl* control);
  TControl* MouseControl() const { return mouseControl_; }
  // A control going away: no hint or mouse tracking refers to it any more.
  void ForgetControl(TControl* control);

  void Notification(TComponent* component, TOperation operation) override;

 private:
  std::string title_;
  TCustomForm* mainForm_ = nullptr;
  bool terminated_ = false;
  const TClassInfo* hintWindowClass_ = nullptr;
  TColor hintColor_ = clInfoBk;
  bool showHint_ = true;
  THintWindow* hintWindow_ = nullptr;
  TControl* hintControl_ = nullptr;
  TControl* mouseControl_ = nullptr;
};

extern TApplication* Application;

// Starts the forms layer: Qt's application object, Application and Screen, and the
// standard error report as the process's application exception handler.
void InitApplication(int argc, char** argv);
// Frees the forms (the last made first), Screen, Application and Qt's application.
void DoneApplication();

}  // namespace classlib
