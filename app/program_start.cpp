/*
 * Brings the program up in a fixed order: the command line's section is stored, classes and
 * resources are registered, the password dialog is installed, the windows are created and the
 * message loop runs. Each step prepares for the later ones, so that the windows find the section,
 * their classes and their form files in place when they are created. RegisterProgram and
 * CreateWindows can also be called separately, and then the caller has to keep that order.
 */
#include "app/program_start.h"

#include "app/chooser_window.h"
#include "app/help_window.h"
#include "app/image_controls.h"
#include "app/info_window.h"
#include "app/main_window.h"
#include "app/search_window.h"
#include "classlib/core/class_registry.h"
#include "classlib/core/form_resources.h"
#include "classlib/forms/application.h"
#include "classlib/forms/resources.h"
#include "classlib/forms/screen.h"
#include "classlib/data/data_source.h"
#include "components/component_classes.h"
#include "components/dialogs/password_dialog.h"

namespace kordal {

using namespace classlib;

// A window of the program appears in three places that must stay in step: the class list, the
// table of form files and the calls in CreateWindows.
void RegisterProgram() {
  static bool registered = false;
  if (registered) return;
  // The flag is set before the work starts, so a call made while registration is still running
  // returns at once instead of registering twice.
  registered = true;
  RegisterImageControls();
  vellum::RegisterVellumComponents();
  RegisterClasses({&TDataSource::StaticClass()});
  RegisterClasses({&TForm1::StaticClass(), &TForm2::StaticClass(), &TForm3::StaticClass(), &TForm5::StaticClass(),
                   &TForm6::StaticClass()});
  // Pairs each window class with its form file. The name must be spelled as the class registers
  // itself, since the form file is registered under this text and the compiler cannot check the
  // match.
  const struct {
    const char* className;
    const char* file;
  } forms[] = {{"TForm1", "main_window.form"}, {"TForm2", "help_window.form"}, {"TForm3", "info_window.form"},
               {"TForm5", "chooser_window.form"}, {"TForm6", "search_window.form"}};
  // The file name is passed twice, first to find the bytes in the resources and then as a label
  // along with them.
  for (const auto& form : forms) RegisterFormResource(form.className, FindResourceBytes(form.file), form.file);
  RegisterCursorResource("HANDPNT", "pictures/handpnt.png", 9, 0);
}

void CreateWindows() {
  // The text is single-byte, with \xE1 standing for "á". The escape ends by itself at "z", which
  // is no hexadecimal digit; before a letter from a to f it would run on and swallow that letter.
  Application->SetTitle("Datab\xE1ze");
  Application->CreateForm(Form1);
  Application->CreateForm(Form2);
  Application->CreateForm(Form3);
  Application->CreateForm(Form5);
  Application->CreateForm(Form6);
}

int RunProgram(int argc, char** argv) {
  // Set before any window exists, so that code running during their creation can read it. The
  // argument is taken as it stands, without a check that such a section exists; with no argument
  // the text is empty, and arguments after the first are ignored.
  CommandLineSection = argc > 1 ? argv[1] : "";
  RegisterProgram();
  // An encrypted table asks for its password in the components' dialog.
  vellum::InstallPasswordDialog();
  CreateWindows();
  // Control stays here until the application ends. The exit status is then 0, however the windows
  // were closed.
  Application->Run();
  return 0;
}

}  // namespace kordal
