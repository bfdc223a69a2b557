// The program's start as main runs it: the windows created, the main window shown with
// the database the command line names, the message loop run until the main window
// closes, and the password dialog answering the sessions' password requests.
#include <QTimer>

#include <memory>

#include "app/browser_test.h"
#include "classlib/forms/button.h"
#include "classlib/forms/edit.h"
#include "classlib/forms/input_simulation.h"
#include "components/dialogs/password_dialog.h"
#include "components/vellum_query.h"
#include "components/vellum_session.h"
#include "engine/data_session.h"

namespace kordal::testing {
namespace {

using namespace classlib;

class ProgramStartTest : public BrowserTest {
 protected:
  void SetUp() override { SetUpProgramFolder(); }
  void TearDown() override {
    vellum::SetPasswordDialogRunner(nullptr);
    BrowserTest::TearDown();
  }
};

TEST_F(ProgramStartTest, TheRunningProgramAsksForPasswordsInTheDialog) {
  WriteSample();
  vellum::SetPasswordDialogRunner(nullptr);
  // Shared with the timers, which may outlive a failed test.
  auto shown = std::make_shared<bool>(false);
  QTimer::singleShot(0, [shown] {
    EXPECT_TRUE(Form1->VellumQuery1->Active()) << "the section of the command line skips the chooser";
    QTimer::singleShot(0, [shown] {
      for (int i = Application->ComponentCount() - 1; i >= 0 && !*shown; --i)
        if (auto* dialog = dynamic_cast<vellum::TVellumPasswordDialog*>(Application->Components(i))) {
          *shown = true;
          EXPECT_EQ(dialog->Session, Form1->VellumSession1);
          SimulateTyping(dialog->Edit, "heslo");
          SimulateClick(dialog->OKButton, 5, 5);
        }
      if (!*shown) ADD_FAILURE() << "no password dialog";
    });
    EXPECT_TRUE(vellum::SessionPasswordCallback(Form1->VellumSession1));
    Form1->Close();
  });
  char program[] = "kordal";
  char section[] = "1";
  char* argv[] = {program, section, nullptr};
  EXPECT_EQ(RunProgram(2, argv), 0);
  EXPECT_TRUE(*shown);
  EXPECT_TRUE(Form1->VellumSession1->EngineSession()->HasPassword("heslo"));
  EXPECT_EQ(Application->Title(), "Datab\xE1ze");
  EXPECT_EQ(Application->MainForm(), Form1);
}

}  // namespace
}  // namespace kordal::testing
