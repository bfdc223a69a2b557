#pragma once
// What the forms layer asks of the desktop: message boxes, the shell's open of a file
// or address, the screen cursor and the keyboard's shift state. One service object
// does it; tests put their own in its place to record what was asked.
#include <string>

#include "classlib/forms/cursors.h"
#include "classlib/forms/shift_state.h"

namespace classlib {

class TCustomForm;

// Message box buttons and icons, and the buttons it returns, as the platform numbers them.
inline constexpr int MB_OK = 0x00;
inline constexpr int MB_OKCANCEL = 0x01;
inline constexpr int MB_ABORTRETRYIGNORE = 0x02;
inline constexpr int MB_YESNOCANCEL = 0x03;
inline constexpr int MB_YESNO = 0x04;
inline constexpr int MB_RETRYCANCEL = 0x05;
inline constexpr int MB_ICONERROR = 0x10;
inline constexpr int MB_ICONQUESTION = 0x20;
inline constexpr int MB_ICONWARNING = 0x30;
inline constexpr int MB_ICONINFORMATION = 0x40;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

class TFormsServices {
 public:
  virtual ~TFormsServices() = default;

  // A modal message box over owner (null: over no window); texts in the ANSI code page;
  // the button pressed.
  virtual int MessageBox(TCustomForm* owner, const std::string& text, const std::string& caption, int flags);
  // Opens a file, a mail address or a web address with its program (the shell's open);
  // false when it could not be started.
  virtual bool ShellOpen(const std::string& target);
  // The cursor the whole screen shows (crDefault: each control its own).
  virtual void SetScreenCursor(TCursor cursor);
  // Which of Shift, Ctrl and Alt the keyboard holds down now.
  virtual TShiftState KeyboardState();
};

TFormsServices& FormsServices();
// Puts services in place (null: the desktop's again) and returns the one before.
TFormsServices* SetFormsServices(TFormsServices* services);

}  // namespace classlib
