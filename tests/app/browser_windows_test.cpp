// The browser's start and its small windows, read from the program's form files over a
// dezuri folder made by each test: the order of the windows, the chooser's entries,
// the help text and the information window's links.
#include "app/chooser_window.h"
#include "app/help_window.h"
#include "app/info_window.h"
#include "app/klapka.h"
#include "app/main_window.h"
#include "app/my_hint_window.h"
#include "app/program_folder.h"
#include "app/program_start.h"
#include "app/search_window.h"
#include "classlib/forms/application.h"
#include "classlib/forms/picture.h"
#include "classlib/forms/input_simulation.h"
#include "classlib/forms/label.h"
#include "classlib/forms/list_box.h"
#include "classlib/forms/memo.h"
#include "app/sample/sample_databases.h"
#include "browser_test.h"

namespace kordal {
namespace {

using namespace classlib;
using forms_testing::Services;

// The five windows over a program folder of the test's own.
using BrowserWindowsTest = testing::BrowserTest;

TEST_F(BrowserWindowsTest, TheProgramCreatesItsWindowsInOrderWithTheMainWindowFirst) {
  EXPECT_EQ(Application->Title(), "Datab\xE1ze");
  EXPECT_EQ(Application->MainForm(), Form1);
  std::vector<const TComponent*> windows;
  // Application may own components that are not windows, so only forms are collected. They stay in
  // component order, which is what the comparison below checks.
  for (int i = 0; i < Application->ComponentCount(); ++i)
    if (dynamic_cast<TCustomForm*>(Application->Components(i))) windows.push_back(Application->Components(i));
  EXPECT_EQ(windows, (std::vector<const TComponent*>{Form1, Form2, Form3, Form5, Form6}));
  EXPECT_EQ(Form5->Caption(), "Dostupn\xE9 datab\xE1ze");
  // The literal is split because a hex escape takes every hex digit that follows: unsplit, the d
  // and a of "da" would join \xEC. For the same reason other texts here write an e after an escape
  // as \x65.
  EXPECT_EQ(Form2->Caption(), "N\xE1pov\xEC" "da");
  EXPECT_EQ(Form3->Caption(), "Kordal CD");
  EXPECT_EQ(Form5->Width(), 220);
  EXPECT_EQ(Form2->Height(), 360);
  EXPECT_EQ(Form3->Width(), 222);
}

TEST_F(BrowserWindowsTest, TheChooserListsTheCaptionsOfTheSectionsCountedInData) {
  const struct {
    const char* ini;
    // The number of sections sets the number of entries, but the captions are looked up under the
    // names 1, 2 and so on. Sections [a] and [b] therefore give two entries with the default
    // caption. With [2] and [7] the count is also 2: entry 1 has no section and gets the default,
    // entry 2 gets its own caption, and [7] is never listed.
    std::vector<std::string> entries;
  } cases[] = {
      {"[1]\r\nd_caption=Prvn\xED\r\n[2]\r\nd_caption=Druh\xE1\r\n[3]\r\nd_caption=T\xF8\x65t\xED\r\n",
       {"Prvn\xED", "Druh\xE1", "T\xF8\x65t\xED"}},
      {"[a]\nd_caption=A\n[b]\nd_caption=B\n", {"Datab\xE1ze", "Datab\xE1ze"}},
      {"[2]\nd_caption=Dv\xECn\xE1\n[7]\nd_caption=Sedm\n", {"Datab\xE1ze", "Dv\xECn\xE1"}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ini);
    WriteDataFile("data.ini", c.ini);
    // The chooser fills its list only once, so without this clearing every case after the first
    // would see the entries of the one before.
    Form5->ListBox1->Items()->Clear();
    Form5->FormShow(Form5);
    std::vector<std::string> entries;
    for (int i = 0; i < Form5->ListBox1->Items()->Count(); ++i) entries.push_back(Form5->ListBox1->Items()->Strings(i));
    EXPECT_EQ(entries, c.entries);
    // The first entry is preselected; an empty list has no selection, which is -1.
    EXPECT_EQ(Form5->ListBox1->ItemIndex(), c.entries.empty() ? -1 : 0);
  }
}

TEST_F(BrowserWindowsTest, TheChooserFillsItsListOnlyOnce) {
  WriteDataFile("data.ini", "[1]\nd_caption=Jedna\n");
  Form5->FormShow(Form5);
  // The new file differs in both caption and section count, so a second reading would show up in
  // either check below.
  WriteDataFile("data.ini", "[1]\nd_caption=Jin\xE1\n[2]\n");
  Form5->FormShow(Form5);
  ASSERT_EQ(Form5->ListBox1->Items()->Count(), 1);
  EXPECT_EQ(Form5->ListBox1->Items()->Strings(0), "Jedna");
}

TEST_F(BrowserWindowsTest, DoubleClickingTheSecondEntryChoosesDatabaseTwo) {
  WriteDataFile("data.ini", "[1]\nd_caption=A\n[2]\nd_caption=B\n[3]\nd_caption=C\n");
  // The action has to be queued before ShowModal, which does not return until the window closes;
  // the timer fires inside the modal loop.
  WhenModal([] {
    // The second entry selected, then the double click the form file binds.
    Form5->ListBox1->SetItemIndex(1);
    Form5->ListBox1->OnDblClick(Form5->ListBox1);
  });
  Form5->ShowModal();
  // Tag holds the 1-based number of the database, so item index 1 gives 2.
  EXPECT_EQ(Form5->Tag(), 2);
  EXPECT_FALSE(TerminateRequest);
}

TEST_F(BrowserWindowsTest, EnterWithNothingSelectedChoosesTheFirstEntry) {
  WriteDataFile("data.ini", "[1]\nd_caption=A\n[2]\nd_caption=B\n");
  // Showing the chooser once by hand fills the list and selects its first entry. That selection
  // can then be removed before the modal showing, which leaves the filled list alone.
  Form5->FormShow(Form5);
  Form5->ListBox1->SetItemIndex(-1);
  // 13 is the key code of Enter.
  WhenModal([] { SimulateKeyDown(Form5, 13); });
  Form5->ShowModal();
  EXPECT_EQ(Form5->Tag(), 1);
}

TEST_F(BrowserWindowsTest, ASectionOnTheCommandLineSkipsTheChooserAndGivesTheCaption) {
  WriteSample();
  // The sample list is 0-based and the sections are 1-based, so element 1 belongs to section "2".
  const std::string& caption = sample::SampleDatabases()[1].Caption;
  StartWithSection("2");
  EXPECT_FALSE(Form5->Showing());
  EXPECT_EQ(Form1->Section(), "2");
  EXPECT_EQ(Form1->Caption(), caption);
  EXPECT_EQ(Form1->Label1->Caption(), "  " + caption + "  ");
}

TEST_F(BrowserWindowsTest, TheHelpShowsHelpTextAndReloadsOnlyAShortOne) {
  const struct {
    std::string before, after;
    // shownSecond is what the memo holds after the file has changed and the help is opened again.
    // The two-line text is replaced by the new one, the five-line text stays. The exact limit lies
    // between these sizes and is not fixed by this test.
    std::vector<std::string> shownSecond;
  } cases[] = {
      {"N\xE1pov\xEC" "da\r\n\xC8\x65sk\xE9 znaky: \xF8\x9A\xE8\r\n", "Nov\xE1\r\n", {"Nov\xE1"}},
      {"1\n2\n3\n4\n\xDAvod\n", "jin\xE1\n", {"1", "2", "3", "4", "\xDAvod"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    Form2->Memo1->Lines()->Clear();
    WriteDataFile("help.txt", c.before);
    std::vector<std::string> shown;
    // The lambda may capture locals by reference because Klapka2Click on the main window returns
    // only after the help has closed.
    WhenModal([&] {
      EXPECT_TRUE(Form2->Showing());
      SimulateClick(Form2->Klapka2, 5, 5);
    });
    Form1->Klapka2Click(Form1->Klapka2);
    EXPECT_FALSE(Form2->Showing());
    WriteDataFile("help.txt", c.after);
    // The second closing calls the handler directly, with no sender, where the first went through
    // a simulated click.
    WhenModal([] { Form2->Klapka2Click(nullptr); });
    Form1->Klapka2Click(Form1->Klapka2);
    for (int i = 0; i < Form2->Memo1->Lines()->Count(); ++i) shown.push_back(Form2->Memo1->Lines()->Strings(i));
    EXPECT_EQ(shown, c.shownSecond);
  }
  EXPECT_TRUE(Form2->Memo1->ReadOnly());
}

TEST_F(BrowserWindowsTest, AMissingHelpTextIsReportedAndTheHelpNotShown) {
  // The fixture leaves dezuri empty and no help.txt is written here, so loading fails before the
  // window is shown.
  EXPECT_ANY_THROW(Form1->Klapka2Click(Form1->Klapka2));
  EXPECT_FALSE(Form2->Showing());
}

TEST_F(BrowserWindowsTest, TheInformationLinksOpenMailAndWebAddresses) {
  Form1->Klapka13Click(Form1->Klapka13);
  EXPECT_TRUE(Form3->Showing());
  SimulateClick(Form3->Label4, 2, 2);
  SimulateClick(Form3->Label5, 2, 2);
  // ASSERT rather than EXPECT, because the lines below index both entries. The mail link gets a
  // "mailto:" prefix, the web link is opened as its caption stands.
  ASSERT_EQ(Services().Opened.size(), 2u);
  EXPECT_EQ(Services().Opened[0], "mailto:" + Form3->Label4->Caption());
  EXPECT_NE(Form3->Label4->Caption().find("example.org"), std::string::npos);
  EXPECT_EQ(Services().Opened[1], Form3->Label5->Caption());
  SimulateClick(Form3->Image1, 10, 10);
  EXPECT_FALSE(Form3->Showing());
}

TEST_F(BrowserWindowsTest, EachWindowDrawsAtItsSize) {
  WriteSample();
  WriteDataFile("help.txt", "Kordal CD\r\n\r\nVyberte datab\xE1zi a ot\xE1zky podle \xE8\xEDsla a rubriky.\r\n");
  // With a section set, the main window's first showing does not stop at the modal chooser. The
  // handlers are called directly and the memo is loaded by hand, so that every window has its
  // content before any is drawn.
  CommandLineSection = "1";
  Form1->FormShow(Form1);
  Form5->FormShow(Form5);
  Form2->Memo1->Lines()->LoadFromFile(DataFile("help.txt"));
  const struct {
    TCustomForm* window;
    const char* file;
    int width, height;
  } cases[] = {{Form1, "main_window.png", 640, 550}, {Form2, "help_window.png", 530, 360},
               {Form3, "info_window.png", 222, 218}, {Form5, "chooser_window.png", 220, 216},
               {Form6, "search_window.png", 202, 362}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    c.window->Show();
    std::string file = folder_ / c.file;
    ASSERT_TRUE(GrabWindowToFile(c.window, file));
    TBitmap grabbed;
    grabbed.LoadFromFile(file);
    EXPECT_EQ(grabbed.Width(), c.width);
    EXPECT_EQ(grabbed.Height(), c.height);
    // The grab in folder_ belongs to the test's temporary directory; this second one goes to a
    // folder named from outside, so it can be looked at later.
    if (const char* keep = std::getenv("KORDAL_KEEP_GRABS")) GrabWindowToFile(c.window, std::string(keep) + "/" + c.file);
    c.window->Hide();
  }
}

TEST_F(BrowserWindowsTest, HintsShowInTheBrowsersHintWindowOnLightGrey) {
  EXPECT_EQ(Application->HintWindowClass(), &TMyHintWindow::StaticClass());
  CommandLineSection = "1";
  Form1->Show();
  SimulateHintRequest(Form1->Klapka11, 5, 5);
  auto* hint = dynamic_cast<TMyHintWindow*>(Application->HintWindow());
  ASSERT_NE(hint, nullptr);
  std::string file = folder_ / "hint.png";
  ASSERT_TRUE(GrabWindowToFile(hint, file));
  TBitmap grabbed;
  grabbed.LoadFromFile(file);
  // The mask drops the top byte, leaving the 24 colour bits to compare.
  EXPECT_EQ(grabbed.Pixel(1, 1) & 0xFFFFFF, TMyHintWindow::kBackground);
  Application->CancelHint();
  Form1->Hide();
}

// Last: the application it ends ends every modal window after it.
TEST_F(BrowserWindowsTest, ClosingTheChooserWithoutAChoiceEndsTheProgramAtTheFirstShowing) {
  // No section is set, so the main window's first showing opens the chooser modally. The click on
  // its Klapka2 closes it with nothing chosen, and Tag stays 0.
  WhenModal([] { SimulateClick(Form5->Klapka2, 5, 5); });
  Form1->FormShow(Form1);
  EXPECT_EQ(Form5->Tag(), 0);
  EXPECT_TRUE(TerminateRequest);
  EXPECT_TRUE(Application->Terminated());
}

}  // namespace
}  // namespace kordal
