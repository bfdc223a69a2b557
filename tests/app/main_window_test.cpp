// The main window over the sample databases, driven through its controls: the issue
// and category switches for a database's num and all, the statement they build, the
// count and the filter marker, the all/none buttons, Ctrl, the current record's title,
// category and memos, the file icon, the chooser from Klapka1, and the table name.
#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/klapka.h"
#include "app/prepinac.h"
#include "app/sample/sample_databases.h"
#include "app/sample/sample_records.h"
#include "browser_test.h"
#include "classlib/data/data_source.h"
#include "classlib/data/field.h"
#include "classlib/forms/db_text.h"
#include "classlib/forms/application.h"
#include "classlib/forms/db_grid.h"
#include "classlib/forms/db_memo.h"
#include "classlib/forms/edit.h"
#include "classlib/forms/hint_window.h"
#include "classlib/forms/image.h"
#include "classlib/forms/input_simulation.h"
#include "classlib/forms/label.h"
#include "classlib/forms/list_box.h"
#include "classlib/forms/screen.h"
#include "components/vellum_query.h"
#include "components/vellum_session.h"

namespace kordal {
namespace {

namespace fs = std::filesystem;
using namespace classlib;
using forms_testing::Services;

// In these literals a letter that is itself a hex digit, such as the b after \xFD, is written as
// \x62, because a hex escape swallows every hex digit that follows it. Both markers end in a blank
// so that they can be joined, issues first, after "Byl proveden: ".
const char kIssueMarker[] = "- v\xFD\x62\xECr \xE8\xEDsel Kordal CD ";
const char kCategoryMarker[] = "- v\xFD\x62\xECr rubrik ";

// Counts the openings of the main window's query.
struct TOpenCounter : TObject {
  // The signature matches TDataSetNotifyEvent, so a test can bind the method to the query and
  // count how many clicks really ran the statement.
  void AfterOpen(TDataSet*) { ++Opens; }
  int Opens = 0;
};

// Fixture whose tests begin with the sample databases written but none opened; a test opens one
// with StartWithSection or, through CommandLineSection, by showing Form1 itself.
class MainWindowTest : public testing::BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    WriteSample();
  }

  static std::vector<bool> IssuesEnabled() {
    std::vector<bool> states;
    // Index 0 is issue 1, so issue n is read at n - 1 in these vectors.
    for (int i = 0; i < 12; ++i) states.push_back(Form1->IssueSwitch(i)->Enabled());
    return states;
  }
  static std::vector<bool> IssuesChecked() {
    std::vector<bool> states;
    for (int i = 0; i < 12; ++i) states.push_back(Form1->IssueSwitch(i)->checked());
    return states;
  }
  // The first "on" entries are true and the rest false: FirstOn(3) is three true and nine false.
  // The value must lie between 0 and count, or the fill runs past the end of the vector.
  static std::vector<bool> FirstOn(int on, int count = 12) {
    std::vector<bool> states(count, false);
    std::fill(states.begin(), states.begin() + on, true);
    return states;
  }
  // The statement's lines.
  static std::vector<std::string> Statement() {
    // Lines are kept separate and unaltered, so comparisons also cover the leading blanks and the
    // brackets that stand on lines of their own.
    std::vector<std::string> lines;
    TStrings* sql = Form1->VellumQuery1->SQL();
    for (int i = 0; i < sql->Count(); ++i) lines.push_back(sql->Strings(i));
    return lines;
  }
  // Looks for a whole line, not a part of one, so the argument needs the same leading blank, OR
  // and brackets as the statement.
  static bool HasLine(const std::string& line) {
    std::vector<std::string> lines = Statement();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  // Reads the count as the user sees it. A caption that does not begin with a number makes stoi
  // throw, which fails the test.
  static int Count() { return std::stoi(Form1->Label5->Caption()); }
  // The sample records of a section whose issue and category pass.
  template <class Pass>
  static int Expected(int section, Pass pass) {
    // Counts from the sample source instead of the query, so a wrong statement cannot make both
    // sides of a comparison agree.
    int n = 0;
    for (const sample::TSampleRecord& r : sample::SectionRecords(section)) n += pass(r.Issue, r.Category) ? 1 : 0;
    return n;
  }
  static void Click(TControl* control) { SimulateClick(control, 3, 3); }
  // Moves to the first record whose title begins with prefix.
  static bool MoveToTitle(const std::string& prefix) {
    // The search starts from First, so the record current before the call does not matter. On
    // success the query stays on the record found; on failure it has run to the end, which is why
    // callers assert the result before reading fields.
    vellum::TVellumQuery* q = Form1->VellumQuery1;
    for (q->First(); !q->Eof(); q->Next())
      if (q->FieldByName("name")->AsString().starts_with(prefix)) return true;
    return false;
  }
};

TEST_F(MainWindowTest, TheIssueSwitchesFollowNumAndAllOfTheDatabase) {
  const struct {
    const char* section;
    int num;
    bool all;
  } cases[] = {{"1", 12, true}, {"2", 3, false}, {"3", 6, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.section);
    // Switches keep their checks from one database to the next. Without this reset the second
    // case, whose "all" is off, would still show the twelve checks of the first.
    Form1->VellumQuery1->Close();
    Form1->VellumQuery1->SQL()->Clear();
    for (int i = 0; i < 12; ++i) Form1->IssueSwitch(i)->SetChecked(false);
    StartWithSection(c.section);
    EXPECT_EQ(IssuesEnabled(), FirstOn(c.num));
    // With "all" on, the first num switches are checked; with it off, only the last issue is. For
    // section 2 (num 3, off) that leaves index 2 alone, so the count covers just issue 3.
    std::vector<bool> checked = c.all ? FirstOn(c.num) : std::vector<bool>(12, false);
    checked[c.num - 1] = true;
    EXPECT_EQ(IssuesChecked(), checked);
    const int section = std::stoi(c.section);
    EXPECT_EQ(Count(), Expected(section, [&](int issue, int) { return checked[issue - 1]; }));
    // Checking every enabled issue is no restriction, so the marker is expected only when "all" is
    // off.
    std::string marker = c.all ? "" : kIssueMarker;
    EXPECT_EQ(Form1->Label5b->Hint(), "Byl proveden: " + marker);
    EXPECT_EQ(Form1->Label5b->Caption(), c.all ? "" : " * filtr zapnut");
    EXPECT_EQ(Form1->Label5b->ShowHint(), !c.all);
    EXPECT_EQ(Form1->Caption(), sample::SampleDatabases()[section - 1].Caption);
  }
}

TEST_F(MainWindowTest, ClickedSwitchesBuildTheStatementAndTheCount) {
  StartWithSection("1");
  // From all twelve issues and all categories to issues 1 and 2, categories 1 and 3.
  Click(Form1->Klapka6);
  // After Klapka6 has cleared the issues, these two clicks check issues 1 and 2. Klapka5 then
  // clears the categories, and CheckBox3 and CheckBox5 check 1 and 3.
  Click(Form1->CheckBox15);
  Click(Form1->CheckBox16);
  Click(Form1->Klapka5);
  Click(Form1->CheckBox3);
  Click(Form1->CheckBox5);
  // Two characters of p are compared, slash included, so '1/' takes issue 1 but not 10, 11 or 12.
  // Each group has its own brackets, otherwise AND would bind tighter than the ORs around it.
  EXPECT_EQ(Statement(), (std::vector<std::string>{"SELECT * FROM poradna01",
                                                   "WHERE ((SUBSTRING(p FROM 1 FOR 2) ='1/')",
                                                   " OR (SUBSTRING(p FROM 1 FOR 2) ='2/')", ")", " AND ",
                                                   "((r = '1')", " OR (r = '3')", ")"}));
  EXPECT_EQ(Count(), Expected(1, [](int issue, int category) {
              return (issue == 1 || issue == 2) && (category == 1 || category == 3);
            }));
  EXPECT_EQ(Form1->Label5b->Hint(), std::string("Byl proveden: ") + kIssueMarker + kCategoryMarker);
  EXPECT_EQ(Form1->Label5b->Caption(), " * filtr zapnut");
  // Issues 10 to 12 have the two-digit prefixes.
  Click(Form1->Klapka3);
  // A two-digit issue fills both characters, so its constant has no slash.
  EXPECT_TRUE(HasLine(" OR (SUBSTRING(p FROM 1 FOR 2) ='12')"));
}

TEST_F(MainWindowTest, NoSwitchOfAGroupCheckedStillGivesAValidStatementAndNoRecords) {
  StartWithSection("1");
  // Clearing the categories adds a condition that no sample record meets, so the query still opens
  // and simply comes back empty. Only the category marker appears, since all twelve issues are
  // still checked.
  Click(Form1->Klapka5);
  EXPECT_EQ(Count(), 0);
  EXPECT_TRUE(Form1->VellumQuery1->Active());
  EXPECT_EQ(Form1->Label5b->Hint(), std::string("Byl proveden: ") + kCategoryMarker);
  // With no current record the title and category labels must be emptied, not left with the last
  // record's text.
  EXPECT_EQ(Form1->Label9->Caption(), "");
  EXPECT_EQ(Form1->label6->Caption(), "");
  EXPECT_EQ(Statement().back(), " AND (r = '@@@@')");
  // With both groups cleared, a single unmeetable condition follows WHERE directly, with no AND
  // before it.
  Click(Form1->Klapka6);
  EXPECT_EQ(Statement(), (std::vector<std::string>{"SELECT * FROM poradna01", "WHERE (r = '@@@@')"}));
  EXPECT_EQ(Count(), 0);
  // Now the categories are all checked and the issues still cleared. The category group moves up
  // behind WHERE, and the condition for the missing issues is appended with AND, so the count
  // stays 0.
  Click(Form1->Klapka4);
  EXPECT_EQ(Statement()[1], "WHERE ");
  EXPECT_EQ(Statement()[2], "((r = '1')");
  EXPECT_EQ(Statement().back(), " AND (r = '@@@@')");
  EXPECT_EQ(Count(), 0);
}

TEST_F(MainWindowTest, FromTwelveIssuesToThreeTheLaterSwitchesStayCheckedButDisabled) {
  StartWithSection("1");
  // The action has to be registered before the click, because Klapka1 runs the chooser modally and
  // does not return until it closes. Item index 1 is section 2.
  WhenModal([] {
    Form5->ListBox1->SetItemIndex(1);
    Click(Form5->Button1);
  });
  Click(Form1->Klapka1);
  EXPECT_EQ(Form1->Section(), "2");
  EXPECT_EQ(IssuesEnabled(), FirstOn(3));
  // Section 2 has "all" off, which checks issue 3 but unchecks nothing, so the twelve checks from
  // section 1 remain.
  EXPECT_EQ(IssuesChecked(), FirstOn(12));
  EXPECT_TRUE(Form1->IssueSwitch(11)->blokovano());
  // Checked but disabled switches still go into the statement. They do no harm, since section 2
  // has no issue above 3.
  EXPECT_TRUE(HasLine(" OR (SUBSTRING(p FROM 1 FOR 2) ='12')"));
  // Disabled switches count as no restriction and do not take a click.
  EXPECT_EQ(Form1->Label5b->Caption(), "");
  Click(Form1->CheckBox26);
  EXPECT_TRUE(Form1->CheckBox26->checked());
  Click(Form1->Klapka6);
  // Klapka6 clears only the enabled switches, here the first three. What stays checked is issues 4
  // to 12, which section 2 does not have, so no record is left.
  EXPECT_EQ(IssuesChecked(), std::vector<bool>({false, false, false, true, true, true, true, true, true, true,
                                                true, true}));
  EXPECT_EQ(Count(), 0);
}

TEST_F(MainWindowTest, SwitchesClickedWhileCtrlIsHeldRebuildOnceAtTheRelease) {
  StartWithSection("1");
  // The simulated key state is set as well as the key event sent, and both are undone below, so
  // the window sees the same key whether it asks for the state or handles the event.
  Services().Keyboard = {ssCtrl};
  const std::vector<std::string> before = Statement();
  TOpenCounter counter;
  // Bound after the database has opened, so the first opening is not counted.
  Form1->VellumQuery1->AfterOpen = TDataSetNotifyEvent::Bind<&TOpenCounter::AfterOpen>(&counter);
  const int& opens = counter.Opens;
  SimulateKeyDown(Form1, VK_CONTROL, {ssCtrl});
  Click(Form1->CheckBox3);
  Click(Form1->CheckBox4);
  Click(Form1->CheckBox15);
  EXPECT_EQ(opens, 0);
  EXPECT_EQ(Statement(), before);
  // The switch changes at once while Ctrl is held; only the statement and the opening wait.
  EXPECT_FALSE(Form1->CheckBox3->checked());
  Services().Keyboard = {};
  SimulateKeyUp(Form1, VK_CONTROL);
  // Three clicks give one opening. CheckBox15 removed issue 1, and CheckBox3 and CheckBox4 removed
  // categories 1 and 2, which the next count confirms.
  EXPECT_EQ(opens, 1);
  EXPECT_EQ(Count(), Expected(1, [](int issue, int category) { return issue != 1 && category > 2; }));
  // Once Ctrl is up, a click again rebuilds at once, so the counter goes to 2.
  Click(Form1->CheckBox5);
  EXPECT_EQ(opens, 2);
}

TEST_F(MainWindowTest, ACtrlReleasedOutsideTheWindowIsCaughtUpAtTheNextPress) {
  StartWithSection("1");
  Services().Keyboard = {ssCtrl};
  SimulateKeyDown(Form1, VK_CONTROL, {ssCtrl});
  Click(Form1->CheckBox3);
  // The release went to another window; the next press here acts on it first.
  Services().Keyboard = {};
  // No key-up ever arrives, so the window must notice from the key state that Ctrl is no longer
  // down. The count then reflects both the waiting CheckBox3 and this click: categories above 2.
  Click(Form1->CheckBox4);
  EXPECT_EQ(Count(), Expected(1, [](int, int category) { return category > 2; }));
  // A further click shows that the held state has ended for good, as it takes effect by itself.
  Click(Form1->CheckBox5);
  EXPECT_EQ(Count(), Expected(1, [](int, int category) { return category > 3; }));
}

TEST_F(MainWindowTest, ALongTitleIsCutWithItsWholeTextAsHint) {
  StartWithSection("1");
  const struct {
    std::string prefix;
    bool cut;
  } cases[] = {{"P\xF8ipojen\xED k internetu", true}, {"Jak zrychlit", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prefix);
    ASSERT_TRUE(MoveToTitle(c.prefix));
    const std::string title = Form1->VellumQuery1->FieldByName("name")->AsString();
    // Titles are in a single-byte code page, so 40 bytes are 40 letters; a cut caption is 43
    // characters with its dots.
    EXPECT_EQ(Form1->Label9->Caption(), c.cut ? title.substr(0, 40) + "..." : title);
    EXPECT_EQ(Form1->Label9->ShowHint(), c.cut);
    if (c.cut) {
      EXPECT_EQ(Form1->Label9->Width(), 329);
      EXPECT_EQ(Form1->Label9->Hint(), title);
      // Hovering shows the whole title.
      SimulateHintRequest(Form1->Label9, 5, 5);
      ASSERT_NE(Application->HintWindow(), nullptr);
      EXPECT_EQ(Application->HintWindow()->Caption(), title);
      // Takes the hint down before the next case moves to another record.
      Application->CancelHint();
    } else {
      EXPECT_LT(Form1->Label9->Width(), 330);
    }
  }
}

TEST_F(MainWindowTest, TheCurrentRecordShowsItsIssueCategoryAndMemosWithScrollBarsWhenLong) {
  StartWithSection("1");
  // Records that the scroll bar and the icon each really appeared. Without it the comparisons in
  // the loop would also pass if no record were long or named a file.
  std::set<std::string> seen;
  vellum::TVellumQuery* q = Form1->VellumQuery1;
  for (q->First(); !q->Eof(); q->Next()) {
    const std::string r = q->FieldByName("r")->AsString();
    EXPECT_EQ(Form1->label6->Caption(), TForm1::CategoryName(r));
    EXPECT_EQ(Form1->DBText2->Caption(), q->FieldByName("p")->AsString());
    // Comparing the two conditions for equality checks both directions: the bar appears above 13
    // lines and goes away again when a shorter record follows.
    EXPECT_EQ(Form1->DBMemo1->ScrollBars() == ssVertical, Form1->DBMemo1->Lines()->Count() > 13);
    EXPECT_EQ(Form1->DBMemo2->ScrollBars() == ssVertical, Form1->DBMemo2->Lines()->Count() > 12);
    EXPECT_EQ(Form1->image5->Visible(), !q->FieldByName("ccd")->AsString().empty());
    if (Form1->DBMemo2->ScrollBars() == ssVertical) seen.insert("scrolled");
    if (Form1->image5->Visible()) seen.insert("icon");
  }
  EXPECT_EQ(seen, (std::set<std::string>{"icon", "scrolled"}));
}

// No database is opened here, so these are the states the window has straight after its creation.
TEST_F(MainWindowTest, TheLayoutPlacesTheControlsWithTheirHintsAndStates) {
  const struct {
    TControl* control;
    int left, top;
    const char* hint;
  } cases[] = {
      {Form1->Klapka1, 8, 31, "V\xFD\x62\xECr datab\xE1ze"}, {Form1->Klapka2, 541, 4, "N\xE1pov\xEC" "da"},
      {Form1->Klapka13, 561, 4, "Informace"},                 {Form1->Klapka12, 595, 4, "Minimalizovat"},
      {Form1->Klapka11, 616, 4, "Zav\xF8\xEDt"},             {Form1->but_najit, 532, 31, "Jednoduch\xE9 vyhled\xE1v\xE1n\xED"},
      {Form1->but_hledat, 564, 31, "Roz\x9A\xED\xF8\x65n\xE9 vyhled\xE1v\xE1n\xED"},
      {Form1->but_zrusit, 596, 31, "Zru\x9Ait filtry vyhled\xE1v\xE1n\xED"},
      {Form1->CheckBox15, 14, 90, "1/"},                      {Form1->CheckBox23, 78, 116, "9/"},
      {Form1->CheckBox24, 110, 116, "10"},                     {Form1->CheckBox26, 174, 116, "12"},
      {Form1->DBGrid1, 222, 72, ""},                           {Form1->DBMemo2, 326, 358, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.control->Name());
    EXPECT_EQ(c.control->Left(), c.left);
    EXPECT_EQ(c.control->Top(), c.top);
    EXPECT_EQ(c.control->Hint(), c.hint);
  }
  for (int i = 0; i < 8; ++i) {
    // The tag is the category number as stored in field r: index 0 has tag 1.
    EXPECT_EQ(Form1->CategorySwitch(i)->Tag(), i + 1);
    EXPECT_TRUE(Form1->CategorySwitch(i)->checked());
  }
  for (TPrepinac* field : {Form1->CheckBox1, Form1->CheckBox2, Form1->CheckBoxX}) EXPECT_TRUE(field->checked());
  EXPECT_FALSE(Form1->image5->Visible());
  EXPECT_TRUE(Form1->DBMemo1->ReadOnly());
  EXPECT_EQ(Form1->DBMemo1->BorderStyle(), bsNone);
  EXPECT_EQ(Form1->Label5b->Alignment(), taRightJustify);
  vellum::TVellumQuery* q = Form1->VellumQuery1;
  EXPECT_EQ(q->SessionName(), "DBKORDAL");
  EXPECT_TRUE(q->RequestLive());
  EXPECT_EQ(q->MaxRowCount(), -1);
  EXPECT_TRUE(q->FilterOptions().Contains(foCaseInsensitive));
  EXPECT_EQ(Form1->DataSource1->DataSet(), q);
}

// CategoryName is static and needs no window, so the test does without the fixture. The whole
// value must match: "11" is not taken for "1", and "1 " is not trimmed.
TEST(MainWindowCategoryTest, CategoryNamesByTheFieldR) {
  const struct {
    const char* r;
    const char* name;
  } cases[] = {{"1", "hardware"},        {"2", "software"},
               {"3", "programov\xE1n\xED"}, {"4", "n\xE1zory"},
               {"5", "opera\xE8n\xED syst\xE9my"}, {"6", "dopl\xF2ky"},
               {"7", "internet"},        {"8", "ostatn\xED"},
               {"0", ""},                {"9", ""},
               {"", ""},                 {"11", ""},
               {"1 ", ""}};
  for (const auto& c : cases) EXPECT_EQ(TForm1::CategoryName(c.r), c.name) << '"' << c.r << '"';
}

TEST_F(MainWindowTest, TheFileIconOpensTheRecordsFileFoundWithoutRegardToCase) {
  StartWithSection("1");
  ASSERT_TRUE(MoveToTitle("D\xE1vkov\xFD soubor"));
  ASSERT_TRUE(Form1->image5->Visible());
  Form1->image5->Show();
  Click(Form1->image5);
  ASSERT_EQ(Services().Opened.size(), 1u);
  // The canonical path has links resolved and carries the real spelling on disk, so it can be
  // compared with the opened path as plain text.
  EXPECT_EQ(Services().Opened[0], fs::canonical(folder_.Path() / "dezuri/prilohy/zaloha.txt").string());
  EXPECT_TRUE(Services().Messages.empty());
  // The record whose file is missing from the CD: nothing happens.
  Services().Clear();
  ASSERT_TRUE(MoveToTitle("Ovlada\xE8 pro star\x9A\xED"));
  Click(Form1->image5);
  EXPECT_TRUE(Services().Opened.empty());
  EXPECT_TRUE(Services().Messages.empty());
}

TEST_F(MainWindowTest, AnExecutableFileOfARecordIsNotOpened) {
  // The same file opens in the test above; the owner's execute bit is the only difference and is
  // enough to refuse it.
  fs::permissions(folder_.Path() / "dezuri/prilohy/zaloha.txt", fs::perms::owner_exec, fs::perm_options::add);
  StartWithSection("1");
  ASSERT_TRUE(MoveToTitle("D\xE1vkov\xFD soubor"));
  Click(Form1->image5);
  EXPECT_TRUE(Services().Opened.empty());
  ASSERT_EQ(Services().Messages.size(), 1u);
  EXPECT_EQ(Services().Messages[0].Owner, Form1);
  EXPECT_EQ(Services().Messages[0].Text, "Soubor nelze otev\xF8\xEDt.");
  EXPECT_EQ(Services().Messages[0].Caption, "Upozorn\xECn\xED");
  EXPECT_EQ(Services().Messages[0].Flags, MB_OK);
}

TEST_F(MainWindowTest, CancellingTheChooserFromKlapka1KeepsTheDatabaseInUse) {
  StartWithSection("3");
  const int count = Count();
  // Klapka2 leaves the chooser without a choice. At that point the program already has a database,
  // so this must neither ask for termination nor close the query.
  WhenModal([] { Click(Form5->Klapka2); });
  Click(Form1->Klapka1);
  EXPECT_FALSE(TerminateRequest);
  EXPECT_FALSE(Application->Terminated());
  EXPECT_EQ(Form1->Section(), "3");
  EXPECT_TRUE(Form1->VellumQuery1->Active());
  EXPECT_EQ(Count(), count);
  EXPECT_EQ(Form1->Caption(), sample::SampleDatabases()[2].Caption);
}

TEST_F(MainWindowTest, ATableNameThatIsNotOneWordIsReportedAndNotPrepared) {
  StartWithSection("1");
  const std::string caption = Form1->Caption();
  const struct {
    const char* dName;
    const char* name;
  } cases[] = {{"poradna01 WHERE r = '1'.dat", "poradna01 WHERE r = '1'"},
               {"x;DELETE FROM poradna01.dat", "x;DELETE FROM poradna01"},
               {"1tab.dat", "1tab"},
               {"\"poradna01\".dat", "\"poradna01\""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dName);
    // Messages pile up over the loop, so each case starts from none to make the counts of 1 and 2
    // below its own.
    Services().Clear();
    WriteDataFile("data.ini", std::string("[1]\r\nd_name=") + c.dName + "\r\nd_caption=Jin\xE1\r\nnum=2\r\nall=on\r\n");
    WhenModal([] { Click(Form5->Button1); });
    Click(Form1->Klapka1);
    ASSERT_EQ(Services().Messages.size(), 1u);
    EXPECT_EQ(Services().Messages[0].Text, std::string("Neplatn\xFD n\xE1zev tabulky v data.ini: ") + c.name);
    EXPECT_FALSE(Form1->VellumQuery1->Active());
    // Not even prepared, so the text after the table name, such as a second statement, never
    // reaches the engine.
    EXPECT_FALSE(Form1->VellumQuery1->Prepared());
    // The old caption stays although data.ini has a new one, while the issue switches have already
    // taken num=2.
    EXPECT_EQ(Form1->Caption(), caption);
    EXPECT_EQ(IssuesEnabled(), FirstOn(2));
    // The switches keep their handler, but the name reaches no statement through them.
    Click(Form1->CheckBox4);
    ASSERT_EQ(Services().Messages.size(), 2u);
    EXPECT_EQ(Services().Messages[1].Text, Services().Messages[0].Text);
    EXPECT_FALSE(Form1->VellumQuery1->Active());
  }
  // A word of Czech letters, digits and "_" goes to the engine as it stands.
  Services().Clear();
  // The sample has no such table, so a message still comes, but it must not be the one about an
  // invalid name.
  WriteDataFile("data.ini", "[1]\r\nd_name=\xE8l\xE1nky_2.dat\r\n");
  WhenModal([] { Click(Form5->Button1); });
  Click(Form1->Klapka1);
  ASSERT_EQ(Services().Messages.size(), 1u);
  EXPECT_EQ(Services().Messages[0].Text.find("Neplatn"), std::string::npos);
}

TEST_F(MainWindowTest, TheLoadingNoticeAndTheWaitCursorBelongToTheOpening) {
  StartWithSection("1");
  // The form's tag follows the first opening: 1 while it runs, 2 once it has succeeded, 0 after a
  // failure.
  EXPECT_EQ(Form1->Tag(), 2);
  for (int i = 0; i < Screen->FormCount(); ++i) EXPECT_NE(Screen->Forms(i)->Name(), "FormX");
  // The engine reports progress while it builds a result; the form file binds the event.
  bool abort = false;
  // The handler is called directly with chosen percentages. Below 100 it sets the wait cursor, at
  // 100 it restores the default one, and it must leave abort untouched or the query would be
  // stopped.
  for (std::uint16_t percent : {0, 40, 99, 100}) Form1->VellumQuery1->OnQueryProgress(Form1->VellumQuery1, 1, percent, abort);
  EXPECT_EQ(Services().Cursors, (std::vector<TCursor>{crSQLWait, crSQLWait, crSQLWait, crDefault}));
  EXPECT_FALSE(abort);
}

TEST_F(MainWindowTest, TheFirstOpeningShowsTheLoadingNoticeUntilItIsOpen) {
  // With a section given beforehand, Show opens the database itself, without the chooser.
  CommandLineSection = "1";
  // Takes the place of the form's BeforeOpen handler and so calls it first, then looks at the
  // window in the moment between the notice appearing and the query opening. Size and colour are
  // copied as numbers, because the notice no longer exists when they are checked.
  struct TNoticeProbe : TObject {
    void BeforeOpen(TDataSet* dataSet) {
      Form1->VellumQuery1BeforeOpen(dataSet);
      for (int i = 0; i < Screen->FormCount(); ++i)
        if (Screen->Forms(i)->Name() == "FormX") Notice = Screen->Forms(i);
      Shown = Notice && Notice->Showing();
      Tag = Form1->Tag();
      if (Notice) Size = {Notice->Width(), Notice->Height(), Notice->Color()};
    }
    TCustomForm* Notice = nullptr;
    bool Shown = false;
    int Tag = -1;
    std::vector<int> Size;
  } probe;
  Form1->VellumQuery1->BeforeOpen = TDataSetNotifyEvent::Bind<&TNoticeProbe::BeforeOpen>(&probe);
  Form1->Show();
  EXPECT_TRUE(probe.Shown);
  EXPECT_EQ(probe.Tag, 1);
  EXPECT_EQ(probe.Size, (std::vector<int>{200, 10, 3221974}));
  EXPECT_EQ(Form1->Tag(), 2);
  for (int i = 0; i < Screen->FormCount(); ++i) EXPECT_NE(Screen->Forms(i)->Name(), "FormX");
}

TEST_F(MainWindowTest, AFirstOpeningThatFailsIsReportedAndTakesTheNoticeWithIt) {
  // Names a table the sample does not write, so the failure comes at the opening and not while
  // data.ini is read.
  WriteDataFile("data.ini", "[1]\r\nd_name=chybi.dat\r\nd_caption=Chyb\xED\r\n");
  CommandLineSection = "1";
  Form1->Show();
  ASSERT_EQ(Services().Messages.size(), 1u);
  EXPECT_NE(Services().Messages[0].Text.find("chybi"), std::string::npos);
  EXPECT_FALSE(Form1->VellumQuery1->Active());
  EXPECT_EQ(Form1->Tag(), 0);
  for (int i = 0; i < Screen->FormCount(); ++i) EXPECT_NE(Screen->Forms(i)->Name(), "FormX");
}

TEST_F(MainWindowTest, TheDataFilesAreFoundWithoutRegardToCase) {
  fs::rename(folder_.Path() / "dezuri", folder_.Path() / "DEZURI");
  fs::rename(folder_.Path() / "DEZURI/data.ini", folder_.Path() / "DEZURI/Data.INI");
  // A renamed file starts with "TIPY02" and no longer matches the prefix, so it is not renamed
  // twice if the iteration meets it again. The extension is kept, so files belonging to the table
  // still go together.
  for (const fs::directory_entry& entry : fs::directory_iterator(folder_.Path() / "DEZURI"))
    if (entry.path().filename().string().starts_with("tipy02"))
      fs::rename(entry.path(), entry.path().parent_path() / ("TIPY02" + entry.path().extension().string()));
  StartWithSection("3");
  EXPECT_EQ(Form1->Caption(), sample::SampleDatabases()[2].Caption);
  // Section 3 starts with all its issues and categories checked, so the count is every record it
  // has.
  EXPECT_EQ(Count(), static_cast<int>(sample::SectionRecords(3).size()));
}

TEST_F(MainWindowTest, ANumThatIsNotANumberIsReportedBeforeAnySwitchChanges) {
  StartWithSection("1");
  // The value is a word, so converting num fails before the switches are touched: the twelve of
  // section 1 stay enabled although the query is closed.
  WriteDataFile("data.ini", "[1]\r\nd_name=poradna02.dat\r\nnum=tri\r\n");
  WhenModal([] { Click(Form5->Button1); });
  Click(Form1->Klapka1);
  ASSERT_EQ(Services().Messages.size(), 1u);
  EXPECT_FALSE(Form1->VellumQuery1->Active());
  EXPECT_EQ(IssuesEnabled(), FirstOn(12));
  // The switches still rebuild once a database opens again.
  WriteSample();
  // Pressing Button1 without choosing an item opens section 1, whose records the count below is
  // taken from.
  WhenModal([] { Click(Form5->Button1); });
  Click(Form1->Klapka1);
  Click(Form1->CheckBox3);
  EXPECT_EQ(Count(), Expected(1, [](int, int category) { return category != 1; }));
}

TEST_F(MainWindowTest, TheSessionTakesItsPrivateDirectoryAndClicksLeaveNoFileThere) {
  EXPECT_EQ(Form1->VellumSession1->PrivateDir(), PrivateDir());
  EXPECT_EQ(Form1->VellumSession1->SessionName(), "DBKORDAL");
  EXPECT_EQ(Form1->VellumSession1->LanguageID(), 1029);
  EXPECT_FALSE(Form1->VellumSession1->KeepConnections());
  StartWithSection("1");
  // Each of these clicks changes the switches and runs the statement again, giving repeated
  // chances for a temporary file to be left in the private directory.
  Click(Form1->Klapka5);
  Click(Form1->Klapka4);
  Click(Form1->CheckBox17);
  Click(Form1->Klapka6);
  Click(Form1->Klapka3);
  EXPECT_TRUE(fs::is_empty(PrivateDir()));
}

}  // namespace
}  // namespace kordal
