// The browser's switches, image buttons and drag strip, driven through the mouse as
// the user would: presses and moves reach them through their window.
#include <memory>

#include "app/klapka.h"
#include "app/prepinac.h"
#include "app/presunovac.h"
#include "classlib/forms/forms.h"
#include "classlib/forms/input_simulation.h"
#include "forms_test_environment.h"

namespace kordal {
namespace {

using namespace classlib;
using forms_testing::FormsTest;

// A picture of one colour, so that the picture shown can be told by a pixel.
std::unique_ptr<TPicture> Solid(TColor color, int width = 30, int height = 22) {
  // The caller owns the picture. The setters below copy from it, so a temporary may be passed with
  // get().
  auto picture = std::make_unique<TPicture>();
  picture->Bitmap()->SetSize(width, height);
  picture->Bitmap()->Canvas()->Brush()->SetColor(color);
  picture->Bitmap()->Canvas()->FillRect(Bounds(0, 0, width, height));
  return picture;
}

// Tells the displayed picture by one pixel, with -1 for no picture at all, which matches none of
// the colours used here.
TColor Shown(TImage* image) {
  return image->Picture()->Empty() ? -1 : image->Picture()->Bitmap()->Pixel(2, 2);
}

// Records the clicks of switches (with the state each saw) and of buttons.
struct TClickLog : TObject {
  // Reads the state at the moment of the click, which shows whether the switch toggles before or
  // after it calls its handler. The cast is unchecked, so bind this to switches only.
  void SwitchClick(TObject* sender) { seen.push_back(static_cast<TPrepinac*>(sender)->checked()); }
  void ButtonClick(TObject*) { ++buttonClicks; }
  std::vector<bool> seen;
  int buttonClicks = 0;
};

// One colour for each state, all different, so that a single pixel names the picture shown.
constexpr TColor kOn = clRed, kOff = clGreen, kBlocked = clGray, kHover = clBlue, kNormal = clYellow,
                 kPressed = clFuchsia;

class ImageControls : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    // CreateNew makes the window without looking for a form resource; the tests add their controls
    // in code.
    form = Create<TForm>(Application, CreateNew);
    form->SetBorderStyle(bsNone);
    form->SetBounds(0, 0, 640, 550);
  }
  void TearDown() override { form->Free(); }

  // The pictures are temporaries that die at the end of each statement, which works because the
  // setters copy. Setting them displays nothing; a picture first appears when the state is set or
  // a click changes it.
  TPrepinac* MakeSwitch() {
    auto* control = Create<TPrepinac>(form);
    control->SetParent(form);
    control->SetBounds(14, 90, 30, 22);
    control->Setobrazek_dolu(Solid(kOn).get());
    control->Setobrazek_nahoru(Solid(kOff).get());
    control->Setobrazek_blok(Solid(kBlocked).get());
    control->OnClick = TNotifyEvent::Bind<&TClickLog::SwitchClick>(&log);
    return control;
  }
  // The button covers x 532 to 563 and y 31 to 54 of the window. The tests use 540,40 as a point
  // over it and 300,300 as a point away from it.
  TKlapka* MakeButton(bool withHover) {
    auto* control = Create<TKlapka>(form);
    control->SetParent(form);
    control->SetBounds(532, 31, 32, 24);
    control->Setobrazek_nahoru(Solid(kNormal, 32, 24).get());
    control->Setobrazek_dolu(Solid(kPressed, 32, 24).get());
    control->Setobrazek_blok(Solid(kBlocked, 32, 24).get());
    if (withHover) control->Setobrazek_pres(Solid(kHover, 32, 24).get());
    control->SetBlokovano(false);  // shows the normal picture, as after loading
    control->OnClick = TNotifyEvent::Bind<&TClickLog::ButtonClick>(&log);
    return control;
  }
  TForm* form = nullptr;
  TClickLog log;
  // Aliases into log, so the tests read directly what the bound handlers record.
  std::vector<bool>& seen = log.seen;
  int& buttonClicks = log.buttonClicks;
};

TEST_F(ImageControls, SettingAPictureCopiesItAndShowsNothing) {
  TPrepinac* control = MakeSwitch();
  EXPECT_TRUE(control->Picture()->Empty());
  auto picture = Solid(kOn);
  control->Setobrazek_dolu(picture.get());
  picture->Bitmap()->Canvas()->FillRect(Bounds(0, 0, 30, 22));  // the copy is the switch's own
  EXPECT_EQ(control->obrazek_dolu()->Bitmap()->Pixel(2, 2), kOn);
  EXPECT_TRUE(control->Picture()->Empty());
  EXPECT_FALSE(control->checked());
  EXPECT_FALSE(control->blokovano());
}

TEST_F(ImageControls, TwoClicksOnASwitchReturnItAndEachClickSeesTheNewState) {
  TPrepinac* control = MakeSwitch();
  SimulateClick(control, 5, 5);
  EXPECT_TRUE(control->checked());
  EXPECT_EQ(Shown(control), kOn);
  SimulateClick(control, 5, 5);
  EXPECT_FALSE(control->checked());
  EXPECT_EQ(Shown(control), kOff);
  // The first click saw true and the second false: the state changes before the handler runs.
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

TEST_F(ImageControls, SettingCheckedShowsItsPictureWithoutAClick) {
  TPrepinac* control = MakeSwitch();
  control->SetChecked(true);
  EXPECT_EQ(Shown(control), kOn);
  control->SetChecked(false);
  EXPECT_EQ(Shown(control), kOff);
  EXPECT_TRUE(seen.empty());
}

TEST_F(ImageControls, ABlockedSwitchKeepsItsStateAndStillClicks) {
  TPrepinac* control = MakeSwitch();
  control->SetChecked(true);
  control->SetBlokovano(true);
  EXPECT_EQ(Shown(control), kBlocked);
  SimulateClick(control, 5, 5);
  SimulateClick(control, 5, 5);
  EXPECT_TRUE(control->checked());
  EXPECT_EQ(Shown(control), kBlocked);
  // Both clicks reached the handler, and both saw the state set before blocking. Blocking stops
  // the toggle, not the event.
  EXPECT_EQ(seen, (std::vector<bool>{true, true}));
  control->SetBlokovano(false);
  EXPECT_EQ(Shown(control), kBlocked) << "unblocking leaves the picture as it is";
}

TEST_F(ImageControls, AButtonShowsHoverPressedAndNormalPictures) {
  TKlapka* button = MakeButton(true);
  EXPECT_EQ(Shown(button), kNormal);
  // The move is given in window coordinates, while the presses below are in the button's own, so
  // 3,3 is near its corner.
  SimulateMouseMove(form, 540, 40);
  EXPECT_EQ(Shown(button), kHover);
  SimulateMouseDown(button, 3, 3);
  EXPECT_EQ(Shown(button), kPressed);
  SimulateMouseUp(button, 3, 3);
  // Releasing shows the normal picture, not the hover one, although the pointer has not left the
  // button.
  EXPECT_EQ(Shown(button), kNormal);
  EXPECT_EQ(buttonClicks, 1);
  SimulateMouseMove(form, 300, 300);
  EXPECT_EQ(Shown(button), kNormal);
}

TEST_F(ImageControls, AButtonWithoutAHoverPictureKeepsItsNormalPicture) {
  TKlapka* button = MakeButton(false);
  SimulateMouseMove(form, 540, 40);
  // Proves that the move did reach the button, so the unchanged picture is not merely the result
  // of missing it.
  EXPECT_EQ(Application->MouseControl(), button);
  EXPECT_EQ(Shown(button), kNormal);
}

TEST_F(ImageControls, ABlockedButtonKeepsItsBlockedPictureAndStillClicks) {
  TKlapka* button = MakeButton(true);
  button->SetBlokovano(true);
  EXPECT_EQ(Shown(button), kBlocked);
  SimulateMouseMove(form, 540, 40);
  SimulateClick(button, 3, 3);
  SimulateMouseMove(form, 300, 300);
  EXPECT_EQ(Shown(button), kBlocked);
  EXPECT_EQ(buttonClicks, 1);
  button->SetBlokovano(false);
  // Unlike the switch, a button shows its normal picture again as soon as it is unblocked.
  EXPECT_EQ(Shown(button), kNormal);
}

// A point in window coordinates and whether a press there should drag the window.
struct TStripCase {
  int X, Y;
  bool Drags;
};

// Adds the case parameter to the fixture, so the form and the click log are set up afresh for each
// point.
class DragStrip : public ImageControls, public ::testing::WithParamInterface<TStripCase> {};

// Checks each point in three ways: the strip's own answer, the window's hit test, and a real press
// and drag. On the 640-wide window the strip runs from x = 50 to 540.
TEST_P(DragStrip, TheMainWindowsStripDecidesAtTheWindow) {
  // The main window's strip: 50 from the left, 100 from the right, 0 to 25 down.
  auto* presunovac = Create<TPresunovac>(form);
  presunovac->_left = 50;
  presunovac->_right = 100;
  presunovac->_top = 0;
  presunovac->_bottom = 25;
  // A button under the whole top of the window: it must not see presses in the strip.
  auto* button = Create<TKlapka>(form);
  button->SetParent(form);
  // The button is 40 high, deeper than the strip, so every point of the cases, and each release 15
  // right and 4 down from it, lies over the button.
  button->SetBounds(0, 0, 640, 40);
  button->OnClick = TNotifyEvent::Bind<&TClickLog::ButtonClick>(&log);
  const TStripCase& c = GetParam();
  EXPECT_EQ(presunovac->InDragStrip(c.X, c.Y), c.Drags);
  EXPECT_EQ(form->WindowHitTest(c.X, c.Y), c.Drags ? HTCAPTION : HTCLIENT);
  form->Show();
  int left = form->Left(), top = form->Top();
  // Pressed inside the strip, the window follows the pointer by 15 and 4 and the button gets no
  // click. Pressed outside, the window stays and the same gesture counts as one click.
  SimulateMouseDown(form, c.X, c.Y);
  SimulateMouseMove(form, c.X + 15, c.Y + 4, {ssLeft});
  SimulateMouseUp(form, c.X + 15, c.Y + 4);
  EXPECT_EQ(form->Left(), c.Drags ? left + 15 : left);
  EXPECT_EQ(form->Top(), c.Drags ? top + 4 : top);
  EXPECT_EQ(buttonClicks, c.Drags ? 0 : 1);
}

// The edges belong to the strip: 50,0 and 540,25 drag, while one pixel further out, at x = 49 or
// 541, does not. The other points lie well inside it, or clearly to the left, right or below.
INSTANTIATE_TEST_SUITE_P(Kordal, DragStrip,
                         ::testing::Values(TStripCase{300, 10, true}, TStripCase{560, 10, false},
                                           TStripCase{20, 10, false}, TStripCase{300, 30, false},
                                           TStripCase{50, 0, true}, TStripCase{540, 25, true},
                                           TStripCase{541, 25, false}, TStripCase{49, 10, false}),
                         [](const auto& info) {
                           // Test names must be unique and may hold only letters, digits and
                           // underscores, so the point 300,10 becomes 300_10.
                           return std::to_string(info.param.X) + "_" + std::to_string(info.param.Y);
                         });

TEST_F(ImageControls, ADestroyedDragStripPutsTheWindowsHitTestBack) {
  // A hit test of the form's own, in place before the strip is created, so that the strip has one
  // to save and later restore.
  form->SetWindowHitTest([](int, int y) { return y > 500 ? HTCAPTION : HTCLIENT; });
  auto* presunovac = Create<TPresunovac>(form);
  presunovac->_right = 50;
  presunovac->_bottom = 25;
  EXPECT_EQ(form->WindowHitTest(300, 10), HTCAPTION);
  EXPECT_EQ(form->WindowHitTest(300, 520), HTCAPTION) << "the saved hit test runs first";
  presunovac->Free();
  // With the strip gone, 300,10 is ordinary client area again, while 300,520 still answers through
  // the form's own test.
  EXPECT_EQ(form->WindowHitTest(300, 10), HTCLIENT);
  EXPECT_EQ(form->WindowHitTest(300, 520), HTCAPTION);
}

TEST_F(ImageControls, WhileDesignedTheStripIsNoCaption) {
  auto* presunovac = Create<TPresunovac>(form);
  presunovac->_right = 50;
  presunovac->_bottom = 25;
  presunovac->SetDesigning(true);
  // The same point is a caption for an equal strip when not designing, so the designing state
  // alone makes the difference.
  EXPECT_EQ(form->WindowHitTest(300, 10), HTCLIENT);
}

}  // namespace
}  // namespace kordal
