// Modal forms: Enter presses the default button and Esc the cancel button; the button's
// modal result ends the form; OnClose can refuse.
#include <QTimer>

#include "classlib/forms/button.h"
#include "classlib/forms/edit.h"
#include "classlib/forms/forms.h"
#include "classlib/forms/input_simulation.h"
#include "forms_test_environment.h"

namespace classlib {
namespace {

using forms_testing::FormsTest;

// The buttons carry the results, and the form counts its closes and can turn one down. The tests
// read these fields after the loop has ended, which works because closing does not free the form.
class TDialog : public TForm {
 public:
  explicit TDialog(TComponent* owner) : TForm(owner, CreateNew) {
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetBounds(0, 0, 273, 132);
    edit = Create<TEdit>(this);
    edit->SetParent(this);
    edit->SetBounds(16, 18, 225, 21);
    ok = Create<TButton>(this);
    ok->SetParent(this);
    ok->SetBounds(109, 98, 75, 25);
    ok->SetCaption("&OK");
    ok->SetDefault(true);
    ok->SetModalResult(mrOk);
    // This handler does not set a result or close anything; the button's ModalResult does that.
    ok->OnClick = TNotifyEvent::Bind<&TDialog::OkClick>(this);
    cancel = Create<TButton>(this);
    cancel->SetParent(this);
    cancel->SetBounds(190, 98, 75, 25);
    cancel->SetCaption("Cancel");
    cancel->SetCancel(true);
    cancel->SetModalResult(mrCancel);
    // The focus starts in the edit, so Enter and Esc have to find their buttons from there.
    SetActiveControl(edit);
    OnClose = TCloseEvent::Bind<&TDialog::FormClose>(this);
  }
  // The text is copied at the moment of the click and stays empty when the dialog ends another
  // way.
  void OkClick(TObject*) { okText = edit->Text(); }
  void FormClose(TObject*, TCloseAction& action) {
    ++closes;
    // The refusal clears itself, so it stops one close and lets the next through. Were it to stay
    // set, the modal loop could not end.
    if (refuse) {
      refuse = false;
      action = caNone;
    }
  }
  TEdit* edit = nullptr;
  TButton* ok = nullptr;
  TButton* cancel = nullptr;
  std::string okText;
  int closes = 0;
  bool refuse = false;
};

struct TModalCase {
  const char* Name;
  std::uint16_t Key;
  TModalResult Expected;
};

class ModalKeys : public FormsTest, public ::testing::WithParamInterface<TModalCase> {};

TEST_P(ModalKeys, AKeyInTheEditEndsTheDialog) {
  TDialog* dialog = Create<TDialog>(Application);
  // ShowModal does not return until the dialog ends, so the keys must be queued before it. The
  // timer fires inside the modal loop.
  QTimer::singleShot(0, [&] {
    SimulateTyping(dialog->edit, "heslo");
    SimulateKeyDown(dialog->edit, GetParam().Key);
    SimulateKeyUp(dialog->edit, GetParam().Key);
  });
  TModalResult result = dialog->ShowModal();
  EXPECT_EQ(result, GetParam().Expected);
  EXPECT_FALSE(dialog->Visible());
  // Typed text arrives in okText just in the Enter case, which shows that Enter really clicked the
  // button and did not merely set the result.
  EXPECT_EQ(dialog->okText, GetParam().Expected == mrOk ? "heslo" : "");
  // The key-up sent after the closing key must not close the dialog a second time.
  EXPECT_EQ(dialog->closes, 1);
  dialog->Free();
}

// The last argument turns Name into the end of the test's name, such as
// AKeyInTheEditEndsTheDialog/Enter, so a failure tells which key it was.
INSTANTIATE_TEST_SUITE_P(Forms, ModalKeys,
                         ::testing::Values(TModalCase{"Enter", VK_RETURN, mrOk}, TModalCase{"Esc", VK_ESCAPE, mrCancel}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(FormsTest, OnCloseWithCaNoneKeepsTheModalFormOpen) {
  TDialog* dialog = Create<TDialog>(Application);
  dialog->refuse = true;
  // This click asks for mrCancel, and FormClose turns it down. The later click on OK has to win,
  // so the refused result must not linger: ShowModal gives mrOk after two closes.
  QTimer::singleShot(0, [&] { SimulateClick(dialog->cancel, 5, 5); });
  QTimer::singleShot(5, [&] {
    EXPECT_TRUE(dialog->Visible()) << "the first close was refused";
    SimulateClick(dialog->ok, 5, 5);
  });
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  EXPECT_EQ(dialog->closes, 2);
  dialog->Free();
}

TEST_F(FormsTest, ShowModalOfAShownFormIsRefused) {
  TDialog* dialog = Create<TDialog>(Application);
  dialog->Show();
  // The refusal is thrown before a modal loop starts, so the test needs no timer to get out of it.
  EXPECT_THROW(dialog->ShowModal(), EInvalidOperation);
  dialog->Free();
}

TEST_F(FormsTest, CloseOnAModalFormEndsItWithCancel) {
  TDialog* dialog = Create<TDialog>(Application);
  // No button is involved, so no result was chosen, and Close supplies mrCancel so that the caller
  // can treat it as a cancelled dialog.
  QTimer::singleShot(0, [&] { dialog->Close(); });
  EXPECT_EQ(dialog->ShowModal(), mrCancel);
  dialog->Free();
}

}  // namespace
}  // namespace classlib
