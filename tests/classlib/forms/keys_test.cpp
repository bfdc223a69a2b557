// Keys: original key numbers, the form's key events before the control's with
// KeyPreview, and auto-repeat as repeated key-downs with one key-up.
#include "classlib/forms/edit.h"
#include "classlib/forms/forms.h"
#include "classlib/forms/input_simulation.h"
#include "forms_test_environment.h"

namespace classlib {
namespace {

using forms_testing::FormsTest;

// The form and the edit write to the same log, so the order in which they see a key can be read
// from it.
class TKeyForm : public TForm {
 public:
  explicit TKeyForm(TComponent* owner) : TForm(owner, CreateNew) {
    SetBounds(0, 0, 200, 100);
    edit = Create<TEdit>(this);
    edit->SetParent(this);
    OnKeyDown = TKeyEvent::Bind<&TKeyForm::FormKeyDown>(this);
    OnKeyUp = TKeyEvent::Bind<&TKeyForm::FormKeyUp>(this);
    edit->OnKeyDown = TKeyEvent::Bind<&TKeyForm::EditKeyDown>(this);
  }
  // The key is passed by reference, and setting it to 0 marks it as used up. The entry is written
  // first, so a swallowed key is still logged with its number.
  void FormKeyDown(TObject*, std::uint16_t& key, TShiftState shift) {
    log.push_back("form down " + std::to_string(key) + (shift.Contains(ssCtrl) ? " ctrl" : ""));
    if (swallow) key = 0;
  }
  void FormKeyUp(TObject*, std::uint16_t& key, TShiftState) { log.push_back("form up " + std::to_string(key)); }
  // The modifiers are left out here, so an entry for the edit has no " ctrl" even when the form's
  // entry for the same key does.
  void EditKeyDown(TObject*, std::uint16_t& key, TShiftState) { log.push_back("edit down " + std::to_string(key)); }
  TEdit* edit = nullptr;
  std::vector<std::string> log;
  bool swallow = false;
};

TEST_F(FormsTest, WithKeyPreviewTheFormSeesTheKeyFirst) {
  TKeyForm* form = Create<TKeyForm>(Application);
  form->SetKeyPreview(true);
  SimulateKeyDown(form->edit, VK_RETURN);
  SimulateKeyDown(form->edit, VK_CONTROL, {ssCtrl});
  SimulateKeyDown(form->edit, VK_ESCAPE);
  // The numbers are those of the key constants: 13 for Return, 17 for Control and 27 for Escape.
  // Each key passes the form before the edit.
  EXPECT_EQ(form->log, (std::vector<std::string>{"form down 13", "edit down 13", "form down 17 ctrl", "edit down 17",
                                                 "form down 27", "edit down 27"}));
  form->Free();
}

TEST_F(FormsTest, AKeyTheFormClearsNeverReachesTheControl) {
  TKeyForm* form = Create<TKeyForm>(Application);
  form->SetKeyPreview(true);
  form->swallow = true;
  // Typing "A" sends a press and a release of key 65. Clearing the press also stops the character,
  // but the release still comes to the form, whose key-up handler clears nothing.
  SimulateTyping(form->edit, "A");
  EXPECT_EQ(form->log, (std::vector<std::string>{"form down 65", "form up 65"}));
  EXPECT_EQ(form->edit->Text(), "") << "the key was used up before the edit saw it";
  form->Free();
}

TEST_F(FormsTest, WithoutKeyPreviewOnlyTheControlSeesItsKeys) {
  TKeyForm* form = Create<TKeyForm>(Application);
  // The form's handlers are bound here as well; with KeyPreview left at its default they are
  // simply not called for the edit's keys.
  SimulateKeyDown(form->edit, VK_RETURN);
  EXPECT_EQ(form->log, (std::vector<std::string>{"edit down 13"}));
  form->Free();
}

TEST_F(FormsTest, AnAutoRepeatedKeyIsSeveralKeyDownsAndOneKeyUp) {
  TKeyForm* form = Create<TKeyForm>(Application);
  form->SetKeyPreview(true);
  // Qt reports a held key as release/press pairs marked as repeats.
  SimulateKeyDown(form->edit, VK_CONTROL, {ssCtrl});
  // One real press and three repeated ones make four key-downs. The three releases marked as
  // repeats must be dropped, leaving the last, unmarked one as the single key-up.
  for (int i = 0; i < 3; ++i) {
    SimulateKeyUp(form->edit, VK_CONTROL, {ssCtrl}, true);
    SimulateKeyDown(form->edit, VK_CONTROL, {ssCtrl}, true);
  }
  SimulateKeyUp(form->edit, VK_CONTROL);
  int downs = 0, ups = 0;
  for (const std::string& line : form->log) {
    // Searching backwards from position 0 tests whether the line starts with this text, which is
    // needed because " ctrl" follows it. The comparison adds 1 or 0 to the count.
    downs += line.rfind("form down 17", 0) == 0;
    ups += line == "form up 17";
  }
  EXPECT_EQ(downs, 4);
  EXPECT_EQ(ups, 1);
  form->Free();
}

TEST_F(FormsTest, TypedTextCrossesIntoTheCodePageAndWhatItLacksBecomesAQuestionMark) {
  TKeyForm* form = Create<TKeyForm>(Application);
  struct TCounter : TObject {
    int count = 0;
    void Changed(TObject*) { ++count; }
  } counter;
  form->edit->OnChange = TNotifyEvent::Bind<&TCounter::Changed>(&counter);
  // "Žluť" in code page 1250, then a character 1250 cannot hold.
  SimulateTyping(form->edit, "\x8Elu\x9D");
  EXPECT_EQ(form->edit->Text(), "\x8Elu\x9D");
  // Four characters were typed and each one raises its own change.
  EXPECT_EQ(counter.count, 4);
  form->edit->SetText("");
  EXPECT_EQ(counter.count, 5) << "setting the text is a change too";
  SimulateTypingUtf8(form->edit, "a\u65E5b");
  EXPECT_EQ(form->edit->Text(), "a?b");
  form->Free();
}

}  // namespace
}  // namespace classlib
