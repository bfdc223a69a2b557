// Labels, memos, list boxes and drawn controls: sizes from the font, lines as laid
// out, and the mouse reaching drawn controls through their window.
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>

#include "classlib/forms/forms.h"
#include "classlib/forms/hint_window.h"
#include "classlib/forms/image.h"
#include "classlib/forms/input_simulation.h"
#include "classlib/forms/label.h"
#include "classlib/forms/list_box.h"
#include "classlib/forms/memo.h"
#include "classlib/forms/qt_bridge.h"
#include "forms_test_environment.h"

namespace classlib {
namespace {

using forms_testing::FormsTest;

// Each test gets a new empty form and places its controls on it with Make. The form owns them, so
// the tests free nothing themselves.
class ControlsTest : public FormsTest {
 protected:
  void SetUp() override {
    // The base set-up comes first, because the next line already hands the form to the global
    // Application as its owner.
    FormsTest::SetUp();
    form = Create<TForm>(Application, CreateNew);
    form->SetBounds(0, 0, 400, 300);
  }
  void TearDown() override { form->Free(); }
  // The form becomes both owner and parent of the new control. The bounds are set after the
  // parent, so they are taken relative to the form's client area, and an auto-sizing control may
  // replace the width and height at once.
  template <class T>
  T* Make(int left, int top, int width, int height) {
    T* control = Create<T>(form);
    control->SetParent(form);
    control->SetBounds(left, top, width, height);
    return control;
  }
  TForm* form = nullptr;
};

TEST_F(ControlsTest, TheFixedFontIsDejaVuSans) {
  TFont font;
  // QFontInfo tells which font was really chosen, where QFont would just repeat the requested
  // name. A missing font would therefore show up here and not as odd sizes in the tests that
  // measure text.
  EXPECT_EQ(QFontInfo(ToQFont(font)).family(), QStringLiteral("DejaVu Sans"));
}

TEST_F(ControlsTest, AnAutoSizedLabelTakesItsSizeFromCaptionAndFont) {
  // The 5 by 5 size is far too small for the caption on purpose of the check: the label has to
  // replace it.
  TLabel* label = Make<TLabel>(10, 10, 5, 5);
  label->SetCaption("Kordal CD");
  QFontMetrics metrics(ToQFont(*label->Font()));
  EXPECT_EQ(label->Width(), metrics.horizontalAdvance(QStringLiteral("Kordal CD")));
  EXPECT_EQ(label->Height(), metrics.height());
  int plain = label->Width();
  // A change inside the font object must reach the label and make it measure again. It also cuts
  // the label loose from its parent's font, which the ParentFont check below confirms.
  label->Font()->SetStyle({fsBold});
  EXPECT_GT(label->Width(), plain) << "bold letters are wider";
  EXPECT_FALSE(label->ParentFont());
  label->SetCaption("");
  EXPECT_GT(label->Height(), 0) << "an empty caption keeps a line's height";
  label->SetCaption("&Add");
  // The ampersand marks the access key and is not drawn, so the width is that of "Add". The
  // metrics are built anew because the font has become bold since the first ones.
  EXPECT_EQ(label->Width(), QFontMetrics(ToQFont(*label->Font())).horizontalAdvance(QStringLiteral("Add")));
}

TEST_F(ControlsTest, ARightAlignedAutoSizedLabelKeepsItsRightEdge) {
  // The right edge starts at 500 + 126 = 626. When the width changes, Left has to move by the
  // difference: a caption 90 wide would put Left at 536.
  TLabel* label = Make<TLabel>(500, 249, 126, 13);
  label->SetAlignment(taRightJustify);
  label->SetCaption(" * filtr zapnut");
  EXPECT_EQ(label->Left() + label->Width(), 626);
  // An empty caption is the extreme case, in which Left moves furthest right while the edge stays
  // at 626.
  label->SetCaption("");
  EXPECT_EQ(label->Left() + label->Width(), 626);
}

TEST_F(ControlsTest, AMemoCountsAWrappedParagraphAsSeveralLines) {
  TMemo* memo = Make<TMemo>(10, 10, 120, 100);
  std::string paragraph;
  // Twelve words of six characters make 72 characters, too long for one line in a memo 120 pixels
  // wide.
  for (int i = 0; i < 12; ++i) paragraph += "slovo ";
  memo->SetText(paragraph + "\r\nkonec");
  int wrapped = memo->Lines()->Count();
  // More than two lines means that the paragraph itself takes at least two, as "konec" accounts
  // for one. The exact number depends on the font, so it is kept for the later comparison.
  EXPECT_GT(wrapped, 2);
  EXPECT_EQ(memo->Lines()->Strings(wrapped - 1), "konec");
  memo->SetWordWrap(false);
  // With wrapping off, just the line break in the text counts, which leaves the paragraph and
  // "konec".
  EXPECT_EQ(memo->Lines()->Count(), 2);
  memo->SetWordWrap(true);
  memo->SetScrollBars(ssVertical);
  // The narrower text area may or may not push a word onto another line, so an equal count is
  // accepted too.
  EXPECT_GE(memo->Lines()->Count(), wrapped) << "the scroll bar narrows the text";
  memo->Lines()->Clear();
  EXPECT_EQ(memo->Lines()->Count(), 0);
  memo->Lines()->Add("a");
  memo->Lines()->Add("b");
  // Add puts the line break between lines and none after the last one. After Clear the first Add
  // starts at an empty text, so no blank line comes before "a".
  EXPECT_EQ(memo->GetText(), "a\r\nb");
}

TEST_F(ControlsTest, AListBoxKeepsItsItemsAndTellsOfADoubleClick) {
  TListBox* list = Make<TListBox>(10, 10, 150, 120);
  list->Items()->Add("Databáze 1");
  list->Items()->Add("Databáze 2");
  // Adding items selects nothing; -1 stands for no selection.
  EXPECT_EQ(list->ItemIndex(), -1);
  struct TLog : TObject {
    std::vector<std::string> events;
    void Click(TObject*) { events.push_back("click"); }
    void Dbl(TObject*) { events.push_back("dbl"); }
  } log;
  list->OnClick = TNotifyEvent::Bind<&TLog::Click>(&log);
  list->OnDblClick = TNotifyEvent::Bind<&TLog::Dbl>(&log);
  list->SetItemIndex(1);
  EXPECT_EQ(list->ItemIndex(), 1);
  EXPECT_TRUE(log.events.empty()) << "setting ItemIndex is no click";
  // Calling DblClick directly runs just that event. The mouse is not simulated, so no click comes
  // before it in the log.
  list->DblClick();
  EXPECT_EQ(log.events, std::vector<std::string>{"dbl"});
  EXPECT_EQ(list->Items()->Strings(0), "Databáze 1");
}

// All handlers write to one list, so a test can check the order between different kinds of event
// as well as their number.
class TMouseLog : public TObject {
 public:
  void Down(TObject* sender, TMouseButton, TShiftState, int x, int y) { events.push_back("down " + Xy(x, y)); }
  void Up(TObject*, TMouseButton, TShiftState, int x, int y) { events.push_back("up " + Xy(x, y)); }
  void Click(TObject*) { events.push_back("click"); }
  void DblClick(TObject*) { events.push_back("dblclick"); }
  void Enter(TObject*) { events.push_back("enter"); }
  void Leave(TObject*) { events.push_back("leave"); }
  // Negative values are kept as they are, so a release left of and above a control reads
  // "-90,-40".
  static std::string Xy(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }
  std::vector<std::string> events;
};

// The parameter is a TControl, so the same log can be attached to a drawn image and to the form
// that holds it.
void Listen(TControl* control, TMouseLog& log) {
  control->OnMouseDown = TMouseEvent::Bind<&TMouseLog::Down>(&log);
  control->OnMouseUp = TMouseEvent::Bind<&TMouseLog::Up>(&log);
  control->OnClick = TNotifyEvent::Bind<&TMouseLog::Click>(&log);
  control->OnDblClick = TNotifyEvent::Bind<&TMouseLog::DblClick>(&log);
  control->OnMouseEnter = TNotifyEvent::Bind<&TMouseLog::Enter>(&log);
  control->OnMouseLeave = TNotifyEvent::Bind<&TMouseLog::Leave>(&log);
}

TEST_F(ControlsTest, ADrawnControlGetsTheMouseInItsOwnCoordinates) {
  TImage* image = Make<TImage>(100, 50, 40, 30);
  TMouseLog log;
  Listen(image, log);
  // The image starts at 100,50, so the form's point 110,60 is 10,10 inside it. The move is logged
  // as "enter" alone, because no handler for plain movement is bound.
  SimulateMouseMove(form, 110, 60);
  SimulateClick(form, 110, 60);
  SimulateMouseMove(form, 10, 10);
  // The click is reported before the release, an order that handlers may depend on.
  EXPECT_EQ(log.events, (std::vector<std::string>{"enter", "down 10,10", "click", "up 10,10", "leave"}));
}

TEST_F(ControlsTest, AReleaseOutsideTheControlIsNoClick) {
  TImage* image = Make<TImage>(100, 50, 40, 30);
  TMouseLog log;
  Listen(image, log);
  SimulateMouseDown(image, 5, 5);
  // The point is given in the form's coordinates, and the image sees 10 - 100 = -90 and 10 - 50 =
  // -40. The release lies outside the image, so no click is logged.
  SimulateMouseUp(form, 10, 10);  // the captured control still gets the release
  EXPECT_EQ(log.events, (std::vector<std::string>{"down 5,5", "up -90,-40"}));
}

TEST_F(ControlsTest, ADoubleClickIsOneClickAndOneDoubleClick) {
  TImage* image = Make<TImage>(100, 50, 40, 30);
  TMouseLog log;
  Listen(image, log);
  SimulateDblClick(image, 1, 2);
  // The second press reports "dblclick" before its own "down", and the second release brings no
  // further click.
  EXPECT_EQ(log.events,
            (std::vector<std::string>{"down 1,2", "click", "up 1,2", "dblclick", "down 1,2", "up 1,2"}));
}

TEST_F(ControlsTest, ADisabledOrHiddenDrawnControlLeavesTheMouseToItsWindow) {
  TImage* image = Make<TImage>(100, 50, 40, 30);
  TMouseLog imageLog, formLog;
  Listen(image, imageLog);
  Listen(form, formLog);
  image->SetEnabled(false);
  // The point 5,5 in the image is 105,55 in the form. The disabled image is passed over and the
  // form gets the press, click and release in its own coordinates.
  SimulateClick(image, 5, 5);
  // The image is enabled again before it is hidden, so the second click tests visibility alone.
  image->SetEnabled(true);
  image->SetVisible(false);
  SimulateClick(image, 5, 5);
  EXPECT_TRUE(imageLog.events.empty());
  EXPECT_EQ(formLog.events, (std::vector<std::string>{"down 105,55", "click", "up 105,55", "down 105,55", "click",
                                                      "up 105,55"}));
}

TEST_F(ControlsTest, ACaptionHitTestMovesTheWindowAndTheDrawnControlSeesNothing) {
  // The image covers the top 20 rows of the form. Presses at heights 5 and 15 both lie over it,
  // and just the hit test tells them apart.
  TImage* image = Make<TImage>(0, 0, 400, 20);
  TMouseLog log;
  Listen(image, log);
  form->SetWindowHitTest([](int, int y) { return y < 10 ? HTCAPTION : HTCLIENT; });
  form->Show();
  // The position is read after Show, so a move made by showing the window does not count as part
  // of the drag.
  int left = form->Left(), top = form->Top();
  SimulateMouseDown(form, 50, 5);
  // From 50,5 to 70,12 the pointer travels 20 right and 7 down, and the window follows by the same
  // amount. The drag goes on although height 12 is already outside the caption zone.
  SimulateMouseMove(form, 70, 12, {ssLeft});
  SimulateMouseUp(form, 70, 12);
  EXPECT_EQ(form->Left(), left + 20);
  EXPECT_EQ(form->Top(), top + 7);
  // Height 15 is in the client zone, so the image gets this click. The log holds nothing else,
  // which shows that the whole drag passed it by.
  SimulateClick(form, 50, 15);
  EXPECT_EQ(log.events, (std::vector<std::string>{"down 50,15", "click", "up 50,15"}));
}

TEST_F(ControlsTest, AHintShowsThroughTheApplicationsHintWindowClass) {
  struct TRedHint : THintWindow {
    using THintWindow::THintWindow;
    static const TClassInfo& StaticClass() {
      static const TClassInfo info = MakeClassInfo<TRedHint, THintWindow>("TRedHint");
      return info;
    }
    // The class is handed to the application as class information, not as a type, so the object
    // has to report its own information for ClassName to read "TRedHint".
    const TClassInfo& ClassType() const override { return StaticClass(); }
    void Paint() override {
      // The brush is set before the base class paints, because the base painting uses it for the
      // background.
      Canvas()->Brush()->SetColor(0x00DDDCDC);
      THintWindow::Paint();
    }
  };
  TLabel* label = Make<TLabel>(20, 20, 50, 20);
  label->SetCaption("Kordal");
  label->SetHint("Celý název");
  SimulateHintRequest(label, 2, 2);
  EXPECT_EQ(Application->HintControl(), nullptr) << "ShowHint is off";
  label->SetShowHint(true);
  // The class must be chosen before the hint is requested, since the request is what brings up the
  // window.
  Application->SetHintWindowClass(&TRedHint::StaticClass());
  SimulateHintRequest(label, 2, 2);
  ASSERT_EQ(Application->HintControl(), label);
  THintWindow* hint = Application->HintWindow();
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(hint->ClassName(), "TRedHint");
  EXPECT_EQ(hint->Caption(), "Celý název");
  std::string file = ::testing::TempDir() + "hint.png";
  ASSERT_TRUE(GrabWindowToFile(hint, file));
  TBitmap grabbed;
  grabbed.LoadFromFile(file);
  // The pixel is taken two from the right edge and halfway down, where background is expected and
  // not a letter or the border.
  EXPECT_EQ(grabbed.Pixel(grabbed.Width() - 2, grabbed.Height() / 2), 0x00DDDCDC);
  SimulateMouseDown(form, 300, 200);
  EXPECT_EQ(Application->HintControl(), nullptr) << "a press hides the hint";
  // The application is reached through a global, so the standard hint class is put back for
  // whatever uses it next.
  Application->SetHintWindowClass(&THintWindow::StaticClass());
}

}  // namespace
}  // namespace classlib
