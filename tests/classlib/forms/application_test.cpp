// The application: forms it owns, the main form ending the loop, and the standard error
// report of exceptions that leave event handlers.
#include <QTimer>

#include <stdexcept>

#include "classlib/forms/application.h"
#include "classlib/forms/button.h"
#include "classlib/forms/forms.h"
#include "classlib/forms/input_simulation.h"
#include "classlib/forms/screen.h"
#include "forms_test_environment.h"

namespace classlib {
namespace {

using forms_testing::FormsTest;
using forms_testing::Services;

// The log is a function-local static, so it is built on first use and outlives the forms whose
// destructors write to it. It also keeps its entries from one test to the next, so a test has to
// clear it before it starts.
std::vector<std::string>& Events() {
  static std::vector<std::string> events;
  return events;
}

class TLoggedForm : public TForm {
 public:
  // The handler is bound in the constructor body but runs later, from CreateForm. That gap lets
  // FormCreate look at the caller's variable after it was filled.
  explicit TLoggedForm(TComponent* owner) : TForm(owner) {
    OnCreate = TNotifyEvent::Bind<&TLoggedForm::FormCreate>(this);
  }
  // The name is read while the form is being destroyed, so the entry shows the name given after
  // creation.
  ~TLoggedForm() override { Events().push_back("destroy " + Name()); }
  // This dereferences the static pointer without a check, so a test must point it at its own form
  // variable before it creates a form. The entry ends in 1 when that variable is already set and
  // in 0 when it is still null.
  void FormCreate(TObject*) { Events().push_back("create, reference set: " + std::to_string(*reference != nullptr)); }
  static TLoggedForm** reference;
};
TLoggedForm** TLoggedForm::reference = nullptr;

TEST_F(FormsTest, FormsBelongToTheApplicationTheFirstIsTheMainFormAndTheyGoInReverse) {
  Events().clear();
  {
    // The inner block ends the application's life before the log is compared. Without it the two
    // destroy entries would still be missing.
    TApplication application(nullptr);
    TLoggedForm* first = nullptr;
    TLoggedForm* second = nullptr;
    TLoggedForm::reference = &first;
    application.CreateForm(first);
    // The reference has to move to the second variable before the second call. Otherwise
    // FormCreate would look at the first one, which is already set, and prove nothing.
    TLoggedForm::reference = &second;
    application.CreateForm(second);
    first->SetName("First");
    second->SetName("Second");
    EXPECT_EQ(application.MainForm(), first);
    EXPECT_EQ(first->Owner(), &application);
  }
  // Neither form is freed by the test, so the destroy entries come from the application as owner,
  // last created first.
  std::vector<std::string> expected{"create, reference set: 1", "create, reference set: 1", "destroy Second",
                                    "destroy First"};
  EXPECT_EQ(Events(), expected);
}

class TThrowingForm : public TForm {
 public:
  explicit TThrowingForm(TComponent* owner) : TForm(owner, CreateNew) {
    SetBounds(0, 0, 200, 100);
    // The form owns the button, which settles its lifetime, and SetParent then places it in the
    // window. The two links are separate and both are needed.
    button = Create<TButton>(this);
    button->SetParent(this);
    button->SetBounds(10, 10, 80, 25);
    button->OnClick = TNotifyEvent::Bind<&TThrowingForm::ButtonClick>(this);
  }
  void ButtonClick(TObject*) {
    // The count goes up before the throw, so a click is counted even though its handler does not
    // finish.
    ++clicks;
    throw std::runtime_error("Table does not exist");
  }
  TButton* button = nullptr;
  int clicks = 0;
};

TEST_F(FormsTest, AnExceptionFromAHandlerIsReportedAndTheLoopGoesOn) {
  TApplication application(nullptr);
  application.SetTitle("Databáze");
  // The title is set on the local application and on the global one, so the expected caption holds
  // for a report that reads either of them.
  Application->SetTitle("Databáze");
  TThrowingForm* form = nullptr;
  application.CreateForm(form);
  // Two clicks while the loop runs, each raising; then the main form closes.
  QTimer::singleShot(0, [&] { SimulateClick(form->button, 5, 5); });
  // The timers are queued before Run and can fire once its loop is turning. The delays 0, 5 and 10
  // ms keep the clicks ahead of the close.
  QTimer::singleShot(5, [&] { SimulateClick(form->button, 5, 5); });
  // Closing the main form is what lets Run return; without this timer the test would hang in the
  // loop.
  QTimer::singleShot(10, [&] { form->Close(); });
  application.Run();
  EXPECT_TRUE(application.Terminated());
  EXPECT_EQ(form->clicks, 2);
  // Two raising clicks give two messages, and the first one did not stop the loop from delivering
  // the second click.
  ASSERT_EQ(Services().Messages.size(), 2u);
  for (const auto& message : Services().Messages) {
    EXPECT_EQ(message.Text, "Table does not exist");
    EXPECT_EQ(message.Caption, "Databáze");
    EXPECT_EQ(message.Flags, MB_OK | MB_ICONERROR);
  }
}

TEST_F(FormsTest, AnExceptionInOnCreateIsReportedAndTheFormIsMade) {
  struct TForm9 : TForm {
    // The one-argument base constructor is used here, without CreateNew, so the creation event is
    // fired as for an ordinary form.
    explicit TForm9(TComponent* owner) : TForm(owner) { OnCreate = TNotifyEvent::Bind<&TForm9::Raise>(this); }
    void Raise(TObject*) { throw Exception("not today"); }
  };
  Application->SetTitle("T");
  TForm9* form = nullptr;
  TApplication application(nullptr);
  // The exception does not leave CreateForm: it becomes a message, and the variable still receives
  // the form.
  application.CreateForm(form);
  // Both asserts stop the test before the message at index 0 is read from a list that might be
  // empty.
  ASSERT_NE(form, nullptr);
  ASSERT_EQ(Services().Messages.size(), 1u);
  EXPECT_EQ(Services().Messages[0].Text, "not today");
}

TEST_F(FormsTest, TheScreenCursorGoesThroughTheServices) {
  Screen->SetCursor(crSQLWait);
  Screen->SetCursor(crDefault);
  // Both changes are recorded, the return to the default included, so the services see the restore
  // as a call of its own.
  EXPECT_EQ(Services().Cursors, (std::vector<TCursor>{crSQLWait, crDefault}));
  EXPECT_EQ(Screen->Cursor(), crDefault);
}

TEST_F(FormsTest, ACursorLoadedFromTheResourcesTakesItsNumber) {
  EXPECT_EQ(LoadCursor("HANDPNT"), 0) << "not registered yet";
  RegisterCursorResource("HANDPNT", "pictures/handpnt.png", 9, 0);
  HCURSOR hand = LoadCursor("HANDPNT");
  EXPECT_NE(hand, 0);
  // The loaded handle replaces what stands under the existing number crUpArrow, so code that asks
  // for that number gets the new picture.
  Screen->SetCursors(crUpArrow, hand);
  EXPECT_EQ(Screen->Cursors(crUpArrow), hand);
  // Registering a name is not enough to get a handle. Here loading still gives 0, the same answer
  // as for a name that was not registered.
  RegisterCursorResource("MISSING", "pictures/none.png", 0, 0);
  EXPECT_EQ(LoadCursor("MISSING"), 0);
}

}  // namespace
}  // namespace classlib
