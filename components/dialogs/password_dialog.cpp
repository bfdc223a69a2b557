/*
 * Lets the user edit one session's password list while the dialog is open. RunPasswordDialog
 * registers the form, creates the dialog, hands it the session and shows it. The button handlers
 * then work on that session directly, and EditChange sets the buttons to fit the text in the box.
 * Session has to be set before the dialog is shown, because the handlers use it without a check.
 */
#include "components/dialogs/password_dialog.h"

#include "classlib/core/class_registry.h"
#include "classlib/core/form_resources.h"
#include "classlib/core/property_table.h"
#include "classlib/forms/application.h"
#include "classlib/forms/button.h"
#include "classlib/forms/edit.h"
#include "classlib/forms/group_box.h"
#include "components/vellum_session.h"

namespace vellum {

using namespace classlib;

// The dialog's form file, built into the library (password_dialog_form.cpp).
extern const char* const kPasswordDialogForm;

const TClassInfo& TVellumPasswordDialog::StaticClass() {
  // The form file refers to these controls and handlers by the quoted names, so a rename has to be
  // made in both places.
  static const TClassInfo info = MakeClassInfo<TVellumPasswordDialog, TForm>(
      "TVellumPasswordDialog", {},
      {PublishedField("GroupBox1", &TVellumPasswordDialog::GroupBox1), PublishedField("Edit", &TVellumPasswordDialog::Edit),
       PublishedField("AddButton", &TVellumPasswordDialog::AddButton),
       PublishedField("RemoveButton", &TVellumPasswordDialog::RemoveButton),
       PublishedField("RemoveAllButton", &TVellumPasswordDialog::RemoveAllButton),
       PublishedField("OKButton", &TVellumPasswordDialog::OKButton),
       PublishedField("CancelButton", &TVellumPasswordDialog::CancelButton)},
      {PublishedMethod<&TVellumPasswordDialog::EditChange>("EditChange"),
       PublishedMethod<&TVellumPasswordDialog::AddButtonClick>("AddButtonClick"),
       PublishedMethod<&TVellumPasswordDialog::RemoveButtonClick>("RemoveButtonClick"),
       PublishedMethod<&TVellumPasswordDialog::RemoveAllButtonClick>("RemoveAllButtonClick"),
       PublishedMethod<&TVellumPasswordDialog::OKButtonClick>("OKButtonClick")});
  return info;
}

void TVellumPasswordDialog::EditChange(TObject*) {
  const bool hasText = !Edit->Text().empty();
  AddButton->SetEnabled(hasText);
  RemoveButton->SetEnabled(hasText);
  // Once a password has been added, OK stays enabled with an empty box; removing passwords does
  // not take this back.
  OKButton->SetEnabled(hasText || Added);
}

void TVellumPasswordDialog::AddButtonClick(TObject*) {
  Session->AddPassword(Edit->Text());
  // Set before EditChange runs, which reads it to keep OK enabled now that the box is empty.
  Added = true;
  Edit->SetText("");
  EditChange(Edit);
  Edit->SetFocus();
}

void TVellumPasswordDialog::RemoveButtonClick(TObject*) {
  Session->RemovePassword(Edit->Text());
  Edit->SetText("");
  EditChange(Edit);
  Edit->SetFocus();
}

void TVellumPasswordDialog::RemoveAllButtonClick(TObject*) {
  Session->RemoveAllPasswords();
  Edit->SetFocus();
}

void TVellumPasswordDialog::OKButtonClick(TObject*) { Session->AddPassword(Edit->Text()); }

namespace {

void RegisterPasswordDialog() {
  // The static is initialised once, so RunPasswordDialog and InstallPasswordDialog can both call
  // this, in either order, and the form is registered a single time.
  static const bool registered = [] {
    RegisterFormResource("TVellumPasswordDialog", kPasswordDialogForm, "password_dialog.form");
    return true;
  }();
  static_cast<void>(registered);
}

}  // namespace

bool RunPasswordDialog(TVellumSession& session) {
  RegisterPasswordDialog();
  auto* dialog = Create<TVellumPasswordDialog>(Application);
  try {
    dialog->Session = &session;
    const bool ok = dialog->ShowModal() == mrOk;
    dialog->Free();
    return ok;
  } catch (...) {
    // Freed on both paths, since its owner Application would otherwise keep it after the call.
    dialog->Free();
    throw;
  }
}

void InstallPasswordDialog() {
  RegisterPasswordDialog();
  SetPasswordDialogRunner(RunPasswordDialog);
}

}  // namespace vellum
