#pragma once
// The password dialog: asked by a session's password callback when an encrypted table's
// password is not in the session's list. The user adds passwords to the list, removes
// them or clears it; OK asks the engine to try the table again. Passwords go straight
// into the session's list whichever way the dialog ends.
#include <string>

#include "classlib/forms/forms.h"

namespace classlib {
class TButton;
class TEdit;
class TGroupBox;
}  // namespace classlib

namespace vellum {

class TVellumSession;

class TVellumPasswordDialog : public classlib::TForm {
 public:
  using TForm::TForm;
  static const classlib::TClassInfo& StaticClass();
  const classlib::TClassInfo& ClassType() const override { return StaticClass(); }

  void EditChange(classlib::TObject* sender);
  void AddButtonClick(classlib::TObject* sender);
  void RemoveButtonClick(classlib::TObject* sender);
  void RemoveAllButtonClick(classlib::TObject* sender);
  void OKButtonClick(classlib::TObject* sender);

  classlib::TGroupBox* GroupBox1 = nullptr;
  classlib::TEdit* Edit = nullptr;
  classlib::TButton* AddButton = nullptr;
  classlib::TButton* RemoveButton = nullptr;
  classlib::TButton* RemoveAllButton = nullptr;
  classlib::TButton* OKButton = nullptr;
  classlib::TButton* CancelButton = nullptr;
  bool Added = false;
  TVellumSession* Session = nullptr;
};

// Shows the dialog modally for the session; true when it closed with OK.
bool RunPasswordDialog(TVellumSession& session);
// Makes the dialog the sessions' password dialog; a program calls it once at its start.
void InstallPasswordDialog();

}  // namespace vellum
