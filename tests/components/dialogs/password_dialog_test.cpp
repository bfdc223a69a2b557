// The password dialog offscreen: a table whose password is not in the session opens it;
// what the user types and clicks reaches the session's list, and OK or Cancel decides
// whether the table opens.
#include <QTimer>

#include <functional>
#include <string>

#include "classlib/forms/button.h"
#include "classlib/forms/edit.h"
#include "classlib/forms/group_box.h"
#include "classlib/forms/input_simulation.h"
#include "components/dialogs/password_dialog.h"
#include "components/vellum_session.h"
#include "components/vellum_table.h"
#include "components_test_support.h"
#include "engine/data_session.h"
#include "forms_test_environment.h"
#include "support/engine_errors.h"

namespace vellum::testing {
namespace {

using namespace classlib;

// The dialog is modal, so each test first queues its steps with WhenShown and then makes the call
// that brings the dialog up, either RunPasswordDialog or the opening of the encrypted table. The
// steps run inside that call, and the checks after it see what the dialog left in the default
// session.
class PasswordDialogTest : public ComponentsTest {
 protected:
  void SetUp() override {
    ComponentsTest::SetUp();
    forms_testing::Services().Clear();
    // Connects the dialog to the session's password request; without it, opening the table would
    // have nothing to ask with.
    InstallPasswordDialog();
    TTableBuilder secret;
    secret.Primary({secret.Field("I", kFieldTypeInteger)});
    secret.Header().Encrypted = true;
    secret.Header().Password = "heslo";
    CreateTable("SECRET", secret);
    // Passwords belong to the session and not to the table, so the list is emptied after the table
    // is made. A password left there would open the table without a dialog.
    DefaultSession().RemoveAllPasswords();
  }
  void TearDown() override {
    // The runner is set for the whole process, so it is taken out again before the next test.
    SetPasswordDialogRunner(nullptr);
    module_.reset();
    ComponentsTest::TearDown();
  }
  // The table is returned closed, so that a test can queue its steps before Open asks for the
  // password.
  TVellumTable* NewTable() {
    auto* table = Create<TVellumTable>(module_.get());
    table->SetDatabaseName(Folder());
    table->SetTableName("SECRET");
    return table;
  }
  // Runs the steps on the dialog once it is shown; the steps end it.
  static void WhenShown(std::function<void(TVellumPasswordDialog&)> steps) {
    // A timer of zero fires when an event loop next runs, which is the dialog's own. The steps are
    // captured by value because WhenShown has returned by then. Steps that leave the dialog open
    // would keep the test waiting.
    QTimer::singleShot(0, [steps] {
      // Searched from the end, so the component added last, the dialog just made, is met first.
      for (int i = Application->ComponentCount() - 1; i >= 0; --i)
        if (auto* dialog = dynamic_cast<TVellumPasswordDialog*>(Application->Components(i))) {
          steps(*dialog);
          return;
        }
      ADD_FAILURE() << "no dialog";
    });
  }

  TOwned<TTestModule> module_{Create<TTestModule>(nullptr)};
};

TEST_F(PasswordDialogTest, TheFormHasItsControlsTextsAndBounds) {
  WhenShown([](TVellumPasswordDialog& dialog) {
    EXPECT_EQ(dialog.Caption(), "Enter password");
    EXPECT_EQ(dialog.ClientWidth(), 273);
    EXPECT_EQ(dialog.ClientHeight(), 132);
    EXPECT_EQ(dialog.BorderStyle(), bsDialog);
    EXPECT_EQ(dialog.Position(), poScreenCenter);
    // The edit takes the first focus, so the user types the password straight away.
    EXPECT_EQ(dialog.ActiveControl(), dialog.Edit);
    EXPECT_TRUE(dialog.Edit->Focused());
    EXPECT_EQ(dialog.Edit->PasswordChar(), '*');
    // The state expected with an empty edit: Add, Remove and OK have nothing to act on and are
    // disabled, while Remove all and Cancel can be clicked.
    struct TCase {
      TButton* button;
      const char* caption;
      int left, top, width;
      bool enabled;
      int tabOrder;
    } const cases[] = {
        {dialog.AddButton, "&Add", 16, 46, 65, false, 1},          {dialog.RemoveButton, "&Remove", 88, 46, 65, false, 2},
        {dialog.RemoveAllButton, "Re&move all", 160, 46, 81, true, 3}, {dialog.OKButton, "&OK", 109, 98, 75, false, 1},
        {dialog.CancelButton, "Cancel", 190, 98, 75, true, 2},
    };
    for (const TCase& c : cases) {
      SCOPED_TRACE(c.caption);
      EXPECT_EQ(c.button->Caption(), c.caption);
      EXPECT_EQ(c.button->Left(), c.left);
      EXPECT_EQ(c.button->Top(), c.top);
      EXPECT_EQ(c.button->Width(), c.width);
      EXPECT_EQ(c.button->Height(), 25);
      EXPECT_EQ(c.button->Enabled(), c.enabled);
      EXPECT_EQ(c.button->TabOrder(), c.tabOrder);
    }
    EXPECT_TRUE(dialog.OKButton->Default());
    EXPECT_TRUE(dialog.CancelButton->Cancel());
    EXPECT_EQ(dialog.Edit->Left(), 16);
    EXPECT_EQ(dialog.Edit->Top(), 18);
    EXPECT_EQ(dialog.Edit->Width(), 225);
    EXPECT_EQ(dialog.Edit->Height(), 21);
    EXPECT_EQ(dialog.GroupBox1->Caption(), "Password");
    EXPECT_EQ(dialog.GroupBox1->Left(), 8);
    EXPECT_EQ(dialog.GroupBox1->Top(), 8);
    EXPECT_EQ(dialog.GroupBox1->Width(), 257);
    EXPECT_EQ(dialog.GroupBox1->Height(), 81);
    // The point is given inside the button. Cancel ends the dialog, which makes the runner return
    // false below.
    SimulateClick(dialog.CancelButton, 5, 5);
  });
  EXPECT_FALSE(RunPasswordDialog(DefaultSession()));
}

TEST_F(PasswordDialogTest, TypingThePasswordOpensTheTable) {
  WhenShown([](TVellumPasswordDialog& dialog) {
    SimulateTyping(dialog.Edit, "heslo");
    EXPECT_TRUE(dialog.AddButton->Enabled());
    EXPECT_TRUE(dialog.OKButton->Enabled());
    // OK is clicked without Add: the text still in the edit is added to the session as well, as
    // the last check shows.
    SimulateClick(dialog.OKButton, 5, 5);
  });
  TVellumTable* table = NewTable();
  table->Open();
  EXPECT_TRUE(table->Active());
  EXPECT_TRUE(DefaultSession().EngineSession()->HasPassword("heslo"));
}

TEST_F(PasswordDialogTest, CancelAfterAnAddKeepsThePasswordAndLeavesTheTableClosed) {
  WhenShown([](TVellumPasswordDialog& dialog) {
    SimulateTyping(dialog.Edit, "jine");
    SimulateClick(dialog.AddButton, 5, 5);
    EXPECT_EQ(dialog.Edit->Text(), "");
    // Add empties the edit, so Add and Remove are disabled again. OK stays enabled because a
    // password has been added since the dialog opened.
    EXPECT_FALSE(dialog.AddButton->Enabled());
    EXPECT_FALSE(dialog.RemoveButton->Enabled());
    EXPECT_TRUE(dialog.OKButton->Enabled()) << "a password was added";
    SimulateClick(dialog.CancelButton, 5, 5);
  });
  TVellumTable* table = NewTable();
  // Cancel ends the request, so the opening fails with the engine's error. It does not take back
  // what Add had already put in the session.
  EXPECT_THROW(table->Open(), EVellumEngineError);
  EXPECT_FALSE(table->Active());
  EXPECT_TRUE(DefaultSession().EngineSession()->HasPassword("jine"));
}

TEST_F(PasswordDialogTest, RemoveAndRemoveAllTakePasswordsOutOfTheSession) {
  DefaultSession().AddPassword("a");
  DefaultSession().AddPassword("b");
  WhenShown([](TVellumPasswordDialog& dialog) {
    // Remove works on the typed password: "a" goes and "b" stays until Remove all is clicked.
    SimulateTyping(dialog.Edit, "a");
    SimulateClick(dialog.RemoveButton, 5, 5);
    EXPECT_FALSE(dialog.Session->EngineSession()->HasPassword("a"));
    EXPECT_TRUE(dialog.Session->EngineSession()->HasPassword("b"));
    SimulateClick(dialog.RemoveAllButton, 5, 5);
    EXPECT_FALSE(dialog.Session->EngineSession()->HasPassword("b"));
    SimulateClick(dialog.CancelButton, 5, 5);
  });
  EXPECT_FALSE(RunPasswordDialog(DefaultSession()));
}

}  // namespace
}  // namespace vellum::testing
