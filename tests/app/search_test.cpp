// The browser's searches over the sample databases, driven through the controls: the
// simple search of the main window and its messages, the advanced search window with
// its enabling, OR/AND pairs, reset and keys, the clearing of the search filter, a
// switch after a search, words with Czech capitals and double quotes, and a filter
// text that the filter language refuses.
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "app/chooser_window.h"
#include "app/klapka.h"
#include "app/prepinac.h"
#include "app/sample/sample_records.h"
#include "app/search_filter.h"
#include "browser_test.h"
#include "classlib/data/data_source.h"
#include "classlib/data/field.h"
#include "classlib/forms/application.h"
#include "classlib/forms/edit.h"
#include "classlib/forms/input_simulation.h"
#include "classlib/forms/label.h"
#include "classlib/forms/list_box.h"
#include "classlib/forms/services.h"
#include "components/vellum_query.h"

namespace kordal {
namespace {

namespace fs = std::filesystem;
using namespace classlib;
using forms_testing::Services;

const char kSearchMarker[] = "- filtr vyhled\xE1v\xE1n\xED ";
// The b is written as \x62 because a plain b after \xFD would be taken as another digit of that
// escape.
const char kCategoryMarker[] = "- v\xFD\x62\xECr rubrik ";

// Lower case in code page 1250 for the texts of the sample: A to Z and the capitals
// of Czech, written out here so that the test does not lean on the code it checks.
std::string Lower1250(std::string text) {
  // The two tables run in parallel: the capital at an index has its small letter at the same index
  // in the other, as 0xD8 and 0xF8 at index 11. An entry added to one needs its partner in the
  // other.
  static const unsigned char capitals[] = {0x8A, 0x8D, 0x8E, 0xC1, 0xC8, 0xC9, 0xCC, 0xCD,
                                           0xCF, 0xD2, 0xD3, 0xD8, 0xD9, 0xDA, 0xDD};
  static const unsigned char smalls[] = {0x9A, 0x9D, 0x9E, 0xE1, 0xE8, 0xE9, 0xEC, 0xED,
                                         0xEF, 0xF2, 0xF3, 0xF8, 0xF9, 0xFA, 0xFD};
  for (char& c : text) {
    // Plain char may be signed, and a negative value would never equal a table entry above 0x7F.
    // The comparisons below keep using this original byte, so a letter already replaced is not
    // mapped twice.
    const auto b = static_cast<unsigned char>(c);
    if (b >= 'A' && b <= 'Z') c = static_cast<char>(b + 32);
    for (std::size_t i = 0; i < sizeof capitals; ++i)
      if (b == capitals[i]) c = static_cast<char>(smalls[i]);
  }
  return text;
}

// Whether a record holds the word (lower-cased) in one of the chosen fields.
bool Holds(const sample::TSampleRecord& r, const std::string& word, const TSearchFields& fields = {}) {
  // Both sides are lowered, so callers may pass the word in either case. An empty word is found in
  // every record as long as one field is chosen.
  const std::string w = Lower1250(word);
  return (fields.Name && Lower1250(r.Title).find(w) != std::string::npos) ||
         (fields.Otazka && Lower1250(r.Question).find(w) != std::string::npos) ||
         (fields.Odpoved && Lower1250(r.Answer).find(w) != std::string::npos);
}

// Counts from the sample's records in memory, not through the query, so a wrong filter cannot also
// produce the wrong expectation.
template <class Pass>
int Expected(int section, Pass pass) {
  int n = 0;
  for (const sample::TSampleRecord& r : sample::SectionRecords(section)) n += pass(r) ? 1 : 0;
  return n;
}

// Each test starts with section 1 shown unfiltered, acts through the controls, and compares the
// count on the form with Expected, which applies the same condition in plain C++.
class SearchTest : public testing::BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    // The databases have to be in place before the browser starts and opens one.
    WriteSample();
    // Section 1: all twelve issues checked, so every record of it is in the result.
    StartWithSection("1");
    all_ = Expected(1, [](const auto&) { return true; });
    ASSERT_EQ(Count(), all_);
    // Drops what was recorded during the start, so that tests can count messages and cursor
    // changes from zero.
    Services().Clear();
  }

  // The count is read from the label the user sees; stoi throws if the caption does not begin with
  // a number.
  static int Count() { return std::stoi(Form1->Label5->Caption()); }
  static bool Marked(const char* restriction) {
    return Form1->Label5b->Hint().find(restriction) != std::string::npos;
  }
  static void Click(TControl* control) { SimulateClick(control, 3, 3); }
  // Sets all three field switches each time, so no choice carries over from an earlier search in
  // the same test.
  static void SimpleSearch(const std::string& word, TSearchFields fields = {}) {
    Form1->Edit1->SetText(word);
    Form1->CheckBox1->SetChecked(fields.Name);
    Form1->CheckBox2->SetChecked(fields.Otazka);
    Form1->CheckBoxX->SetChecked(fields.Odpoved);
    Click(Form1->but_najit);
  }
  // The advanced search window opened from the main window, its words typed and the
  // operators before words 2 and 3 chosen (OR, or AND).
  static void OpenAdvanced(const std::array<std::string, 3>& words, bool secondAnd = false, bool thirdAnd = false) {
    Click(Form1->but_hledat);
    // A failed assertion here leaves only this helper; the calling test goes on.
    ASSERT_TRUE(Form6->Showing());
    // The reset works only while the first word has text. On a window with empty words the button
    // is disabled and the switches stay as they are, which the loop over the pairs below allows
    // for.
    Click(Form6->Button1);
    TEdit* edits[] = {Form6->Edit1, Form6->Edit2, Form6->Edit3};
    // The words are typed in order because each box is enabled only once the one before it holds
    // text. An empty word is skipped, leaving its box as the reset left it.
    for (int k = 0; k < 3; ++k)
      if (!words[k].empty()) SimulateTyping(edits[k], words[k]);
    // The reset leaves a partner on: it is clicked off, the chosen one on.
    const std::pair<TPrepinac*, TPrepinac*> pairs[] = {
        {secondAnd ? Form6->RadioButton2 : Form6->RadioButton1, secondAnd ? Form6->RadioButton1 : Form6->RadioButton2},
        {thirdAnd ? Form6->RadioButton4 : Form6->RadioButton3, thirdAnd ? Form6->RadioButton3 : Form6->RadioButton4}};
    // A click on a checked switch unchecks it, so both clicks depend on the present state. For AND
    // before word 2 with only OR on, the first click turns OR off and the second turns AND on; the
    // pair ends with exactly one on.
    for (const auto& [chosen, partner] : pairs) {
      if (partner->checked()) Click(partner);
      if (!chosen->checked()) Click(chosen);
    }
  }

  // The number of records in section 1 without any filter, the baseline for "nothing is filtered".
  int all_ = 0;
};

TEST_F(SearchTest, TheSimpleSearchFindsTheWordInTheChosenFields) {
  const struct {
    const char* word;
    TSearchFields fields;
  } cases[] = {
      {"Windows", {true, true, true}},
      {"windows", {true, false, false}},
      {"WINDOWS", {false, false, true}},
      // A double quote of the word is one of the text: `Word hlásí "Dokument ...`.
      {"\"Dokument", {true, true, true}},
      // "ŘADIČ": Czech capitals find the lower-case and the capitalised text.
      {"\xD8" "ADI\xC8", {true, true, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    Services().Clear();
    SimpleSearch(c.word, c.fields);
    const int expected = Expected(1, [&](const auto& r) { return Holds(r, c.word, c.fields); });
    // The bounds keep the case meaningful: with 0 or all_ expected, a search that finds nothing or
    // does not filter at all could pass.
    ASSERT_GT(expected, 0);
    ASSERT_LT(expected, all_);
    EXPECT_TRUE(Services().Messages.empty());
    EXPECT_EQ(Count(), expected);
    EXPECT_TRUE(Form1->SearchFilterOn);
    EXPECT_TRUE(Marked(kSearchMarker));
    EXPECT_EQ(Form1->Label5b->Caption(), " * filtr zapnut");
    EXPECT_TRUE(Form1->DataSource1->Enabled());
    // The current record is shown again: the title of the record the grid is on.
    EXPECT_EQ(Form1->Label9->Caption().substr(0, 40), Form1->VellumQuery1->FieldByName("name")->AsString().substr(0, 40));
    // Clearing is part of every case, and it also gives the next one an unfiltered list to start
    // from.
    Click(Form1->but_zrusit);
    EXPECT_EQ(Count(), all_);
    EXPECT_FALSE(Form1->SearchFilterOn);
    EXPECT_FALSE(Marked(kSearchMarker));
    EXPECT_EQ(Form1->VellumQuery1->Filter(), "");
    EXPECT_EQ(Form1->Edit1->Text(), "");
  }
}

TEST_F(SearchTest, ASearchForWindowsInAllFieldsSetsThreeTermsAndEnterSearchesToo) {
  Form1->Edit1->SetText("Windows");
  // Key 13 is Enter. The field switches are not touched here, so the three terms also show that
  // all three are on after the start.
  SimulateKeyDown(Form1->Edit1, 13);
  EXPECT_EQ(Form1->VellumQuery1->Filter(),
            "LOWER(name) LIKE \"%windows%\" OR LOWER(otazka) LIKE \"%windows%\" OR LOWER(odpoved) LIKE "
            "\"%windows%\"");
  EXPECT_TRUE(Form1->VellumQuery1->Filtered());
  EXPECT_EQ(Count(), Expected(1, [](const auto& r) { return Holds(r, "windows"); }));
}

TEST_F(SearchTest, ASimpleSearchWithoutHitsSaysSoAndLeavesTheRecordsUnfiltered) {
  // With a category already off, before is the count under that restriction. A failed search must
  // come back to it and not to the full section, which is why the category marker is still
  // expected below.
  Click(Form1->CheckBox4);  // category 2 off: the records before the search
  const int before = Count();
  const std::string title = Form1->Label9->Caption();
  SimpleSearch("xqzw");
  ASSERT_EQ(Services().Messages.size(), 1u);
  EXPECT_EQ(Services().Messages[0].Owner, Form1);
  EXPECT_EQ(Services().Messages[0].Text, "hledan\xE9 slovo nenalezeno v \x9E\xE1\x64n\xE9m z\xE1znamu");
  EXPECT_EQ(Services().Messages[0].Caption, "Filtr");
  EXPECT_EQ(Services().Messages[0].Flags, MB_OK | MB_ICONINFORMATION);
  EXPECT_EQ(Count(), before);
  EXPECT_EQ(Form1->Label9->Caption(), title);
  EXPECT_EQ(Form1->VellumQuery1->Filter(), "");
  EXPECT_FALSE(Form1->SearchFilterOn);
  EXPECT_FALSE(Marked(kSearchMarker));
  EXPECT_TRUE(Marked(kCategoryMarker));
  EXPECT_TRUE(Form1->DataSource1->Enabled());
}

TEST_F(SearchTest, AnEmptyWordIsAskedForAndNothingIsFiltered) {
  SimpleSearch("");
  ASSERT_EQ(Services().Messages.size(), 1u);
  EXPECT_EQ(Services().Messages[0].Owner, Form1);
  EXPECT_EQ(Services().Messages[0].Text, "Nejprve zadejte slovo, kter\xE9 chcete vyhledat");
  EXPECT_EQ(Services().Messages[0].Caption, "Upozornen\xED");
  // This prompt has no icon flag, unlike the message for a search without hits.
  EXPECT_EQ(Services().Messages[0].Flags, MB_OK);
  EXPECT_FALSE(Form1->VellumQuery1->Filtered());
  EXPECT_EQ(Count(), all_);
}

// The word box and the filter part ways here: the box is emptied by the category switch while the
// search stays in force. Edit1 therefore cannot tell whether a search is active; SearchFilterOn
// and the marker do.
TEST_F(SearchTest, ASwitchAfterASearchKeepsTheFilterAndTheMarkerButEmptiesTheWord) {
  SimpleSearch("Windows");
  Click(Form1->CheckBox3);  // category 1 off
  EXPECT_EQ(Form1->Edit1->Text(), "");
  // Both restrictions hold together: a record must be outside category 1 and contain the word.
  EXPECT_EQ(Count(), Expected(1, [](const auto& r) { return r.Category != 1 && Holds(r, "windows"); }));
  EXPECT_TRUE(Marked(kSearchMarker));
  EXPECT_TRUE(Marked(kCategoryMarker));
  // Clearing rebuilds from the switches as they are now.
  Click(Form1->but_zrusit);
  EXPECT_EQ(Count(), Expected(1, [](const auto& r) { return r.Category != 1; }));
  EXPECT_FALSE(Marked(kSearchMarker));
  EXPECT_TRUE(Marked(kCategoryMarker));
}

TEST_F(SearchTest, TheAdvancedSearchJoinsItsWordsAndClosesItsWindow) {
  // Makes a predicate for one word. The inner lambda copies w, because the reference parameter is
  // gone by the time the predicate runs.
  const auto m = [](const std::string& w) { return [w](const sample::TSampleRecord& r) { return Holds(r, w); }; };
  // Words 1 and 2 are joined first, and the result is joined with word 3. In the fourth case a
  // record with only "windows" fails, although it would pass if "disk" and "soubor" were grouped
  // first. In the fifth, a record with only "tisk" passes, although it would fail if the last two
  // words were grouped first.
  const struct {
    std::array<std::string, 3> words;
    bool secondAnd, thirdAnd;
    std::function<bool(const sample::TSampleRecord&)> pass;
  } cases[] = {
      {{"Windows", "", ""}, false, false, m("windows")},
      {{"Windows", "disk", ""}, false, false, [&](const auto& r) { return m("windows")(r) || m("disk")(r); }},
      {{"Windows", "disk", ""}, true, false, [&](const auto& r) { return m("windows")(r) && m("disk")(r); }},
      {{"Windows", "disk", "soubor"}, false, true,
       [&](const auto& r) { return (m("windows")(r) || m("disk")(r)) && m("soubor")(r); }},
      {{"Windows", "disk", "tisk"}, true, false,
       [&](const auto& r) { return (m("windows")(r) && m("disk")(r)) || m("tisk")(r); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words[0] + " " + c.words[1] + " " + c.words[2]);
    // Needed in each round, since the cursor list below is compared as a whole and would otherwise
    // still hold the previous round's changes.
    Services().Clear();
    OpenAdvanced(c.words, c.secondAnd, c.thirdAnd);
    Click(Form6->Button2);
    const int expected = Expected(1, c.pass);
    ASSERT_GT(expected, 0);
    EXPECT_TRUE(Services().Messages.empty());
    EXPECT_EQ(Count(), expected);
    EXPECT_TRUE(Form1->SearchFilterOn);
    EXPECT_TRUE(Marked(kSearchMarker));
    EXPECT_FALSE(Form6->Showing());
    // Exactly one change to the wait cursor and one back; a further change or a missing restore
    // fails.
    EXPECT_EQ(Services().Cursors, (std::vector<TCursor>{crSQLWait, crDefault}));
    EXPECT_TRUE(Form1->DataSource1->Enabled());
  }
}

// Disabling a box does not drop its word from the search. With "disk" removed and both operators
// at OR, the filter amounts to "windows" or "tisk".
TEST_F(SearchTest, TheThirdWordKeptWhenTheSecondIsEmptiedJoinsWithItsOwnOperator) {
  OpenAdvanced({"Windows", "disk", "tisk"});
  Form6->Edit2->SetText("");
  EXPECT_FALSE(Form6->Edit3->Enabled());
  EXPECT_EQ(Form6->Edit3->Text(), "tisk");
  Click(Form6->Button2);
  EXPECT_EQ(Count(), Expected(1, [](const auto& r) { return Holds(r, "windows") || Holds(r, "tisk"); }));
}

TEST_F(SearchTest, AnAdvancedSearchWithoutHitsSaysSoAndClearsTheSearchFilter) {
  // Puts a filter in force first, so the test can tell clearing it from merely not setting one.
  SimpleSearch("Windows");
  Services().Clear();
  // AND with a word that no record holds makes the result empty; with OR, the hits for "Windows"
  // would remain.
  OpenAdvanced({"Windows", "xqzw", ""}, true);
  Click(Form6->Button2);
  ASSERT_EQ(Services().Messages.size(), 1u);
  EXPECT_EQ(Services().Messages[0].Owner, Form1);
  EXPECT_EQ(Services().Messages[0].Text,
            "Zadan\xFDm podm\xEDnk\xE1m nevyhovuje \x9E\xE1\x64n\xFD z\xE1znam v datab\xE1zi.");
  EXPECT_EQ(Services().Messages[0].Caption, "Filtr");
  EXPECT_EQ(Services().Messages[0].Flags, MB_OK | MB_ICONINFORMATION);
  // The whole section is back, not the hits of the earlier simple search.
  EXPECT_EQ(Count(), all_);
  EXPECT_EQ(Form1->VellumQuery1->Filter(), "");
  EXPECT_FALSE(Form1->SearchFilterOn);
  EXPECT_FALSE(Marked(kSearchMarker));
  EXPECT_FALSE(Form6->Showing());
}

TEST_F(SearchTest, EnterWithoutAFirstWordWarnsOverTheSearchWindowAndLeavesTheFilter) {
  SimpleSearch("Windows");
  const int found = Count();
  Services().Clear();
  OpenAdvanced({"", "", ""});
  // Enter reaches the search even though Button2 is disabled while the first word is empty, so
  // this check of the words has to stand on its own.
  SimulateKeyDown(Form6->Edit1, 13);
  ASSERT_EQ(Services().Messages.size(), 1u);
  // The warning belongs to the search window, whereas the message for no hits belongs to Form1;
  // the window is closed afterwards in both cases.
  EXPECT_EQ(Services().Messages[0].Owner, Form6);
  EXPECT_EQ(Services().Messages[0].Text, "Zadejte vyhled\xE1vac\xED podm\xEDnky.");
  EXPECT_EQ(Services().Messages[0].Caption, "Upozorn\xEC" "n\xED");
  EXPECT_EQ(Services().Messages[0].Flags, MB_OK);
  // Unlike a search without hits, a missing word leaves the earlier filter and its count in place.
  EXPECT_EQ(Count(), found);
  EXPECT_TRUE(Form1->SearchFilterOn);
  // The wait cursor is set and restored on this path too, although no filter is built from the
  // words.
  EXPECT_EQ(Services().Cursors, (std::vector<TCursor>{crSQLWait, crDefault}));
  EXPECT_FALSE(Form6->Showing());
}

TEST_F(SearchTest, AFilterTheLanguageRefusesRestoresTheWindowBeforeTheErrorReport) {
  SimpleSearch("Windows");
  Services().Clear();
  // No field chosen: the text "()" holds no term, which the filter language refuses.
  OpenAdvanced({"Windows", "", ""});
  // These clicks follow OpenAdvanced because its reset checks the first two switches again. All
  // three are on at this point, so one click each turns them off.
  for (TPrepinac* field : {Form6->CheckBox1, Form6->CheckBox2, Form6->CheckBox3}) Click(field);
  Click(Form6->Button2);
  ASSERT_EQ(Services().Messages.size(), 1u);
  EXPECT_EQ(Services().Messages[0].Flags, MB_OK | MB_ICONERROR);
  // The error report carries the application's title, not the "Filtr" caption of the search's own
  // messages.
  EXPECT_EQ(Services().Messages[0].Caption, Application->Title());
  // Stops the test before back() is called on an empty list.
  ASSERT_FALSE(Services().Cursors.empty());
  EXPECT_EQ(Services().Cursors.back(), crDefault);
  EXPECT_TRUE(Form1->DataSource1->Enabled());
  // The earlier search for "Windows" is gone as well: after a refused filter the list is
  // unfiltered, not returned to its former filter.
  EXPECT_FALSE(Form1->SearchFilterOn);
  EXPECT_FALSE(Marked(kSearchMarker));
  EXPECT_FALSE(Form1->VellumQuery1->Filtered());
  EXPECT_EQ(Count(), all_);
  // The window works on: a search after it filters again.
  Form6->Close();
  SimpleSearch("Windows");
  EXPECT_TRUE(Form1->SearchFilterOn);
  EXPECT_LT(Count(), all_);
}

TEST_F(SearchTest, ASearchOverADatabaseThatDidNotOpenLeavesTheWindowWorking) {
  // The first entry now names a database that cannot be opened, the second one that can, so a
  // single test covers the failure and the recovery.
  WriteDataFile("data.ini", "[1]\r\nd_name=chybi.dat\r\nnum=12\r\nall=on\r\n[2]\r\nd_name=poradna01.dat\r\nnum=12\r\nall=on\r\n");
  // The answer to the chooser is set up before the click on Klapka1, because the window it acts on
  // opens during that click.
  WhenModal([] { Click(Form5->Button1); });
  Click(Form1->Klapka1);
  ASSERT_FALSE(Form1->VellumQuery1->Active());
  Services().Clear();
  SimpleSearch("Windows");
  ASSERT_FALSE(Services().Messages.empty());
  // Only the last message is checked, so others may come before it.
  EXPECT_EQ(Services().Messages.back().Flags, MB_OK | MB_ICONERROR);
  EXPECT_TRUE(Form1->DataSource1->Enabled());
  EXPECT_FALSE(Form1->SearchFilterOn);
  // Clearing must also cope with a query that is not active, and must leave the data source
  // enabled.
  Click(Form1->but_zrusit);
  EXPECT_TRUE(Form1->DataSource1->Enabled());
  // The next database shows its records in the grid and the fields again.
  WhenModal([] {
    // List indexes start at 0, so 1 picks the second entry, poradna01.dat.
    Form5->ListBox1->SetItemIndex(1);
    Click(Form5->Button1);
  });
  Click(Form1->Klapka1);
  EXPECT_EQ(Count(), all_);
  EXPECT_TRUE(Form1->DataSource1->Enabled());
}

TEST_F(SearchTest, TheSearchWindowEnablesItsWordsAndButtonsInTurn) {
  Click(Form1->but_hledat);
  TEdit* e1 = Form6->Edit1;
  TEdit* e2 = Form6->Edit2;
  TEdit* e3 = Form6->Edit3;
  // The order is: words 2 and 3 enabled, reset and search enabled, then blokovano of the same two
  // buttons. In every expected state below, blokovano is the opposite of enabled.
  const auto state = [&] {
    return std::vector<bool>{e2->Enabled(), e3->Enabled(), Form6->Button1->Enabled(), Form6->Button2->Enabled(),
                             Form6->Button1->blokovano(), Form6->Button2->blokovano()};
  };
  EXPECT_TRUE(e1->Enabled());
  EXPECT_EQ(state(), (std::vector<bool>{false, false, false, false, true, true}));
  SimulateTyping(e1, "a");
  EXPECT_EQ(state(), (std::vector<bool>{true, false, true, true, false, false}));
  SimulateTyping(e2, "b");
  EXPECT_EQ(state(), (std::vector<bool>{true, true, true, true, false, false}));
  // Word 3 gets text before word 2 is emptied, which shows that its box depends on word 2 and not
  // on its own content.
  SimulateTyping(e3, "c");
  e2->SetText("");
  EXPECT_EQ(state(), (std::vector<bool>{true, false, true, true, false, false}));
  e2->SetText("b");
  // The first word governs everything: without it the other boxes and both buttons are disabled
  // even though "b" and "c" are still there.
  e1->SetText("");
  EXPECT_EQ(state(), (std::vector<bool>{false, false, false, false, true, true}));
  EXPECT_EQ(e2->Text(), "b");
  EXPECT_EQ(e3->Text(), "c");
  // A disabled button does not search.
  Click(Form6->Button2);
  EXPECT_TRUE(Services().Messages.empty());
  EXPECT_TRUE(Form6->Showing());
}

TEST_F(SearchTest, EachOperatorPairTurnsItsPartnerOffAndAClickThatUnchecksLeavesIt) {
  Click(Form1->but_hledat);
  const struct {
    TPrepinac* clicked;
    TPrepinac* partner;
  } pairs[] = {{Form6->RadioButton2, Form6->RadioButton1},
               {Form6->RadioButton1, Form6->RadioButton2},
               {Form6->RadioButton4, Form6->RadioButton3},
               {Form6->RadioButton3, Form6->RadioButton4}};
  // A new window starts with OR on in both pairs.
  EXPECT_TRUE(Form6->RadioButton1->checked());
  EXPECT_FALSE(Form6->RadioButton2->checked());
  EXPECT_TRUE(Form6->RadioButton3->checked());
  EXPECT_FALSE(Form6->RadioButton4->checked());
  for (const auto& p : pairs) {
    // Sets the starting state directly, the clicked switch off and its partner on, so that a round
    // does not depend on the one before.
    p.clicked->SetChecked(false);
    p.partner->SetChecked(true);
    Click(p.clicked);
    EXPECT_TRUE(p.clicked->checked());
    EXPECT_FALSE(p.partner->checked());
    // The second click leaves both off. The pair does not behave like radio buttons that always
    // keep one chosen, and WordJoin gives None for this state.
    Click(p.clicked);
    EXPECT_FALSE(p.clicked->checked());
    EXPECT_FALSE(p.partner->checked());
  }
}

TEST_F(SearchTest, ResetEmptiesTheWordsAndChecksOnlyItsFourSwitches) {
  Click(Form1->but_hledat);
  SimulateTyping(Form6->Edit1, "a");
  SimulateTyping(Form6->Edit2, "b");
  SimulateTyping(Form6->Edit3, "c");
  // This click turns RadioButton1 off, as the next one does with RadioButton3, so the reset has to
  // check them again. It does so without unchecking their partners, and both switches of each pair
  // end up on. WordJoin reads such a pair as AND, which is why OpenAdvanced clicks the unwanted
  // partner off after a reset.
  Click(Form6->RadioButton2);
  Click(Form6->RadioButton4);
  Click(Form6->CheckBox1);
  Click(Form6->CheckBox3);
  Click(Form6->Button1);
  for (TEdit* edit : {Form6->Edit1, Form6->Edit2, Form6->Edit3}) EXPECT_EQ(edit->Text(), "");
  EXPECT_TRUE(Form6->RadioButton1->checked());
  EXPECT_TRUE(Form6->RadioButton3->checked());
  // Their partners and the answer's switch are left as they were.
  EXPECT_TRUE(Form6->RadioButton2->checked());
  EXPECT_TRUE(Form6->RadioButton4->checked());
  EXPECT_TRUE(Form6->CheckBox1->checked());
  EXPECT_TRUE(Form6->CheckBox2->checked());
  EXPECT_FALSE(Form6->CheckBox3->checked());
  // With the words emptied the reset button disables itself.
  EXPECT_FALSE(Form6->Button1->Enabled());
  EXPECT_TRUE(Form6->Edit1->Focused());
}

TEST_F(SearchTest, EscClosesTheSearchWindowAndItsButtonsMinimiseAndClose) {
  Click(Form1->but_hledat);
  // Key 27 is Esc; closing this way searches nothing and shows no message.
  SimulateKeyDown(Form6->Edit1, 27);
  EXPECT_FALSE(Form6->Showing());
  EXPECT_TRUE(Services().Messages.empty());
  Click(Form1->but_hledat);
  Click(Form6->Klapka1);
  EXPECT_EQ(Form6->WindowState(), wsMinimized);
  // Minimising the search window takes the main window down with it, so the application is
  // restored before the close button is clicked.
  EXPECT_EQ(Form1->WindowState(), wsMinimized);
  Application->Restore();
  Click(Form6->Klapka2);
  EXPECT_FALSE(Form6->Showing());
  EXPECT_EQ(Form6->Caption(), "Hledej s podm\xEDnkami");
  EXPECT_EQ(Form6->Width(), 202);
  EXPECT_EQ(Form6->Height(), 362);
}

// Goes through a search with hits, one without, an advanced one, a category switch and a clearing.
// The directory is checked while the browser is still running, so a file removed only at exit
// would fail the test.
TEST_F(SearchTest, SearchesLeaveNoFileInThePrivateDirectory) {
  SimpleSearch("Windows");
  SimpleSearch("xqzw");
  OpenAdvanced({"Windows", "disk", "tisk"});
  Click(Form6->Button2);
  Click(Form1->CheckBox5);
  Click(Form1->but_zrusit);
  EXPECT_TRUE(fs::is_empty(PrivateDir()));
}

}  // namespace
}  // namespace kordal
