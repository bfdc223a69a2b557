/*
 * Narrows a table named in data.ini by switches and shows the result in a grid, memos and labels.
 * FormCreate activates the session, FormShow picks the section and sets up the issue switches, and
 * Rubriky turns the switches into a statement, opens it and refreshes the count. The query's own
 * events put up and remove the loading notice and fill the labels of the current record. Where
 * several switches change together, their handlers are taken off first, so that one rebuild covers
 * them all.
 */
#include "app/main_window.h"

#include <cstdlib>

#include "app/chooser_window.h"
#include "app/help_window.h"
#include "app/info_window.h"
#include "app/klapka.h"
#include "app/my_hint_window.h"
#include "app/prepinac.h"
#include "app/presunovac.h"
#include "app/program_folder.h"
#include "app/record_file.h"
#include "classlib/core/exception.h"
#include "classlib/core/ini_file.h"
#include "classlib/core/number_text.h"
#include "classlib/core/property_table.h"
#include "classlib/data/data_source.h"
#include "classlib/data/field.h"
#include "classlib/forms/application.h"
#include "classlib/forms/cursors.h"
#include "classlib/forms/db_grid.h"
#include "classlib/forms/db_memo.h"
#include "classlib/forms/db_text.h"
#include "classlib/forms/edit.h"
#include "classlib/forms/image.h"
#include "classlib/forms/label.h"
#include "classlib/forms/screen.h"
#include "classlib/forms/services.h"
#include "components/vellum_query.h"
#include "components/vellum_session.h"
#include "support/char_classes.h"

namespace kordal {

using namespace classlib;

std::string CommandLineSection;
TForm1* Form1 = nullptr;

namespace {

// The switch arrays, the loops over them and the list of names share these two sizes. The digits
// '1' to '8' in CategoryName are written out separately and have to follow the second one.
constexpr int kIssueCount = 12;
constexpr int kCategoryCount = 8;
// The SQL-wait cursor and the loading notice belong to the first opening of the query.
constexpr int kNoticeBefore = 0, kNoticeShown = 1, kNoticeDone = 2;

// The table name enters the statement only as one word of the SQL lexer, so that
// data.ini cannot change what the statement does. Empty goes on to the engine's own
// error.
bool IsTableWord(const std::string& name) {
  if (name.empty()) return true;
  if (!vellum::IsIdentStart(name[0])) return false;
  for (char c : name)
    if (!vellum::IsIdentChar(c)) return false;
  return true;
}

// The statement's first line; every statement the switches build starts with it.
std::string SelectFrom(const std::string& tableName) {
  if (!IsTableWord(tableName)) throw Exception("Neplatn\xFD n\xE1zev tabulky v data.ini: " + tableName);
  return "SELECT * FROM " + tableName;
}

// A field of the current record as text; a field the table lacks raises.
std::string FieldText(const vellum::TVellumQuery* query, const char* name) {
  return query->FieldByName(name)->AsString();
}

}  // namespace

const TClassInfo& TForm1::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TForm1, TForm>(
      "TForm1", {},
      {PublishedField("Label1", &TForm1::Label1), PublishedField("Klapka1", &TForm1::Klapka1),
       PublishedField("Klapka2", &TForm1::Klapka2), PublishedField("Klapka11", &TForm1::Klapka11),
       PublishedField("Klapka12", &TForm1::Klapka12), PublishedField("Klapka13", &TForm1::Klapka13),
       PublishedField("Edit1", &TForm1::Edit1), PublishedField("CheckBox1", &TForm1::CheckBox1),
       PublishedField("CheckBox2", &TForm1::CheckBox2), PublishedField("CheckBoxX", &TForm1::CheckBoxX),
       PublishedField("but_najit", &TForm1::but_najit), PublishedField("but_hledat", &TForm1::but_hledat),
       PublishedField("but_zrusit", &TForm1::but_zrusit), PublishedField("Klapka3", &TForm1::Klapka3),
       PublishedField("Klapka4", &TForm1::Klapka4), PublishedField("Klapka5", &TForm1::Klapka5),
       PublishedField("Klapka6", &TForm1::Klapka6), PublishedField("CheckBox15", &TForm1::CheckBox15),
       PublishedField("CheckBox16", &TForm1::CheckBox16), PublishedField("CheckBox17", &TForm1::CheckBox17),
       PublishedField("CheckBox18", &TForm1::CheckBox18), PublishedField("CheckBox19", &TForm1::CheckBox19),
       PublishedField("CheckBox20", &TForm1::CheckBox20), PublishedField("CheckBox21", &TForm1::CheckBox21),
       PublishedField("CheckBox22", &TForm1::CheckBox22), PublishedField("CheckBox23", &TForm1::CheckBox23),
       PublishedField("CheckBox24", &TForm1::CheckBox24), PublishedField("CheckBox25", &TForm1::CheckBox25),
       PublishedField("CheckBox26", &TForm1::CheckBox26), PublishedField("CheckBox3", &TForm1::CheckBox3),
       PublishedField("CheckBox4", &TForm1::CheckBox4), PublishedField("CheckBox5", &TForm1::CheckBox5),
       PublishedField("CheckBox6", &TForm1::CheckBox6), PublishedField("CheckBox7", &TForm1::CheckBox7),
       PublishedField("CheckBox8", &TForm1::CheckBox8), PublishedField("CheckBox9", &TForm1::CheckBox9),
       PublishedField("CheckBox10", &TForm1::CheckBox10), PublishedField("DBGrid1", &TForm1::DBGrid1),
       PublishedField("Label5", &TForm1::Label5), PublishedField("Label5b", &TForm1::Label5b),
       PublishedField("Label9", &TForm1::Label9), PublishedField("image5", &TForm1::image5),
       PublishedField("DBText2", &TForm1::DBText2), PublishedField("label6", &TForm1::label6),
       PublishedField("DBMemo1", &TForm1::DBMemo1), PublishedField("DBMemo2", &TForm1::DBMemo2),
       PublishedField("Presunovac1", &TForm1::Presunovac1), PublishedField("VellumSession1", &TForm1::VellumSession1),
       PublishedField("VellumQuery1", &TForm1::VellumQuery1), PublishedField("DataSource1", &TForm1::DataSource1)},
      {PublishedMethod<&TForm1::FormCreate>("FormCreate"), PublishedMethod<&TForm1::FormShow>("FormShow"),
       PublishedMethod<&TForm1::FormKeyDown>("FormKeyDown"), PublishedMethod<&TForm1::FormKeyUp>("FormKeyUp"),
       PublishedMethod<&TForm1::Rubriky>("Rubriky"),
       PublishedMethod<&TForm1::VellumQuery1BeforeOpen>("VellumQuery1BeforeOpen"),
       PublishedMethod<&TForm1::VellumQuery1AfterOpen>("VellumQuery1AfterOpen"),
       PublishedMethod<&TForm1::VellumQuery1AfterScroll>("VellumQuery1AfterScroll"),
       PublishedMethod<&TForm1::VellumQuery1QueryProgress>("VellumQuery1QueryProgress"),
       PublishedMethod<&TForm1::DataSource1DataChange>("DataSource1DataChange"),
       PublishedMethod<&TForm1::Image5Click>("Image5Click"), PublishedMethod<&TForm1::Klapka1Click>("Klapka1Click"),
       PublishedMethod<&TForm1::Klapka2Click>("Klapka2Click"), PublishedMethod<&TForm1::Klapka3Click>("Klapka3Click"),
       PublishedMethod<&TForm1::Klapka4Click>("Klapka4Click"), PublishedMethod<&TForm1::Klapka5Click>("Klapka5Click"),
       PublishedMethod<&TForm1::Klapka6Click>("Klapka6Click"),
       PublishedMethod<&TForm1::Klapka11Click>("Klapka11Click"),
       PublishedMethod<&TForm1::Klapka12Click>("Klapka12Click"),
       PublishedMethod<&TForm1::Klapka13Click>("Klapka13Click"),
       PublishedMethod<&TForm1::but_najitClick>("but_najitClick"),
       PublishedMethod<&TForm1::Edit1KeyDown>("Edit1KeyDown"),
       PublishedMethod<&TForm1::but_zrusitClick>("but_zrusitClick"),
       PublishedMethod<&TForm1::but_hledatClick>("but_hledatClick")});
  return info;
}

// The index runs from 0 to 11 and is not checked. The array is built from the fields at each call,
// so it follows whatever the fields hold at that moment.
TPrepinac* TForm1::IssueSwitch(int index) const {
  TPrepinac* const switches[kIssueCount] = {CheckBox15, CheckBox16, CheckBox17, CheckBox18, CheckBox19, CheckBox20,
                                            CheckBox21, CheckBox22, CheckBox23, CheckBox24, CheckBox25, CheckBox26};
  return switches[index];
}

// Index 0 to 7, unchecked; the position is one less than the category number.
TPrepinac* TForm1::CategorySwitch(int index) const {
  TPrepinac* const switches[kCategoryCount] = {CheckBox3, CheckBox4, CheckBox5, CheckBox6,
                                               CheckBox7, CheckBox8, CheckBox9, CheckBox10};
  return switches[index];
}

std::string TForm1::CategoryName(const std::string& r) {
  static const char* const names[kCategoryCount] = {
      "hardware", "software", "programov\xE1n\xED", "n\xE1zory", "opera\xE8n\xED syst\xE9my", "dopl\xF2ky",
      "internet", "ostatn\xED"};
  // The length is tested before the digit: "3" gives the third name, names[2], while "", "9" and
  // "10" give an empty name.
  if (r.size() == 1 && r[0] >= '1' && r[0] <= '8') return names[r[0] - '1'];
  return {};
}

void TForm1::BeforeDestruction() {
  // The notice is owned by Application, not by this window, so destroying the window would not
  // free it.
  CloseLoadingNotice();
  TForm::BeforeDestruction();
}

void TForm1::FormCreate(TObject*) {
  // This platform's temporary directory; the last fallbacks of the original's
  // (its Windows directory, "C:\") cannot arise here.
  const char* temp = std::getenv("TMPDIR");
  // A TMPDIR that is unset and one that is empty both lead to /tmp. The directory is set before
  // the session becomes active.
  VellumSession1->SetPrivateDir(temp && *temp ? temp : "/tmp");
  VellumSession1->SetActive(true);
  // The loaded cursor takes the place of crUpArrow, so controls that ask for that cursor show this
  // one.
  Screen->SetCursors(crUpArrow, LoadCursor("HANDPNT"));
  Application->SetHintWindowClass(&TMyHintWindow::StaticClass());
  ctrlHeld_ = false;
  TerminateRequest = false;
  // A press anywhere in the window first catches up with a Ctrl released elsewhere.
  TWindowHitTest previous = SetWindowHitTest(nullptr);
  // The earlier hook was fetched by putting an empty one in its place. It is called from the new
  // one, so its answer still decides; without an earlier hook the point counts as client area.
  SetWindowHitTest([this, previous](int x, int y) {
    ReleaseCtrlWhenUp();
    return previous ? previous(x, y) : HTCLIENT;
  });
}

void TForm1::FormShow(TObject* sender) {
  bool firstShowing = sender == this;
  // The chooser is skipped in one case, a first showing with a section on the command line. When
  // the window calls this again for another database, the chooser appears even if the command line
  // named one.
  bool fromChooser = !(firstShowing && !CommandLineSection.empty());
  std::string section = fromChooser ? std::string() : CommandLineSection;
  if (fromChooser) {
    // The call returns once the chooser has closed, by which time its close handler has settled
    // both the flag and the tag read below.
    Form5->ShowModal();
    if (TerminateRequest) {
      // At a first showing there is no database to fall back on, so the program ends before any
      // query is opened.
      if (firstShowing) {
        Application->Terminate();
        return;
      }
      // Closed without a choice when reopened from Klapka1: the database in use
      // stays, and the program goes on.
      TerminateRequest = false;
      section = section_;
    } else {
      section = std::to_string(Form5->Tag());
    }
  }
  section_ = section;
  TIniFile ini(DataFile("data.ini"));
  std::string fileName = ini.ReadString(section_, "d_name", "");
  // The table name is the part before the first dot: "abc.dat" gives abc and "a.b.c" gives a. A
  // name without a dot gives an empty table name, which SelectFrom lets through to the engine.
  std::string::size_type dot = fileName.find('.');
  tableName_ = dot == std::string::npos ? std::string() : fileName.substr(0, dot);

  // The number of issues and the all flag decide the issue switches; the latest issue
  // is always on. A num that is not a number raises before any switch changes.
  int issues = StrToInt(ini.ReadString(section_, "num", "1"));
  // Only the exact text "on" turns the flag on; a missing entry or another spelling counts as off.
  bool all = ini.ReadString(section_, "all", "off") == "on";
  for (int i = 0; i < kIssueCount; ++i) {
    TPrepinac* issue = IssueSwitch(i);
    // Without this, a change made in the loop could start Rubriky while the later switches still
    // have their old settings.
    issue->OnClick = nullptr;
    // With num 3, indexes 0 to 2 are enabled and 3 to 11 are disabled and drawn blocked; index 2,
    // the latest issue, is then turned on. With num 0 all twelve are disabled and none is turned
    // on; above 12 all are enabled and none is forced on.
    if (issues < i + 1) {
      issue->SetEnabled(false);
      issue->SetBlokovano(true);
    } else {
      issue->SetEnabled(true);
      issue->SetBlokovano(false);
      // Without the all flag a switch keeps its state, so a selection made for the previous
      // database carries over.
      issue->SetChecked(all || issue->checked());
    }
    if (i + 1 == issues) issue->SetChecked(true);
    issue->OnClick = TNotifyEvent::Bind<&TForm1::Rubriky>(this);
  }

  // The query is closed before its database and text change, as neither belongs to the result
  // still open.
  VellumQuery1->Close();
  VellumQuery1->SetDatabaseName(DataFile(""));
  VellumQuery1->SQL()->Add(SelectFrom(tableName_));
  VellumQuery1->PrepareQuery();
  Rubriky(this);
  OpenQuery();

  // The captions change last: if the opening raises, the window keeps its previous title.
  std::string caption = ini.ReadString(section_, "d_caption", "Datab\xE1ze");
  SetCaption(caption);
  Label1->SetCaption("  " + caption + "  ");
}

// With issues whose hints are 01 and 03 and category 2 checked, the lines join to SELECT * FROM t
// WHERE ((SUBSTRING(p FROM 1 FOR 2) ='01') OR (SUBSTRING(p FROM 1 FOR 2) ='03')) AND ((r = '2')).
// The first checked switch of a group opens two brackets, later ones open one, and the closing
// line ends the group.
void TForm1::Rubriky(TObject*) {
  Edit1->SetText("");
  classlib::TStrings* sql = VellumQuery1->SQL();
  // Built before the list is touched, so a refused table name raises while the old statement is
  // still in place.
  const std::string select = SelectFrom(tableName_);
  allIssues_ = true;
  allCategories_ = true;
  sql->Update([&] {
    sql->Clear();
    sql->Add(select);
    bool anyIssue = false;
    for (int i = 0; i < kIssueCount; ++i) {
      TPrepinac* issue = IssueSwitch(i);
      // A disabled switch that is off does not count as narrowing: with three issues available and
      // all three on, no filter marker appears.
      if (!issue->checked() && issue->Enabled()) allIssues_ = false;
      if (!issue->checked()) continue;
      // The switch's hint is the value compared with the first two characters of p, so changing
      // the hint text changes the query.
      sql->Add(std::string(anyIssue ? " OR (" : "WHERE ((") + "SUBSTRING(p FROM 1 FOR 2) ='" + issue->Hint() + "')");
      anyIssue = true;
    }
    if (anyIssue) sql->Add(")");
    bool anyCategory = false;
    for (int i = 0; i < kCategoryCount; ++i) {
      TPrepinac* category = CategorySwitch(i);
      if (!category->checked() && category->Enabled()) allCategories_ = false;
      if (!category->checked()) continue;
      // One line in the list means that only the SELECT is there, so the categories have to bring
      // their own WHERE.
      if (!anyCategory) sql->Add(sql->Count() == 1 ? "WHERE " : " AND ");
      // The tag supplies the digit, and CategoryName translates the same digits back into names.
      sql->Add(std::string(anyCategory ? " OR (" : "((") + "r = '" + std::to_string(category->Tag()) + "')");
      anyCategory = true;
    }
    if (anyCategory) sql->Add(")");
    // Without an issue or without a category nothing may match.
    if (!anyIssue || !anyCategory) sql->Add(std::string(anyIssue || anyCategory ? " AND " : "WHERE ") + "(r = '@@@@')");
  });
  OpenQuery();
  // The count is read from the opened result, so this has to follow the opening; if that raises,
  // the labels stay as they were.
  UpdateStatus();
}

// An opening that fails takes the loading notice with it; the next one shows it again.
void TForm1::OpenQuery() {
  try {
    VellumQuery1->Open();
  } catch (...) {
    // The tag has this value only between VellumQuery1BeforeOpen and VellumQuery1AfterOpen. A
    // failure after an earlier success finds kNoticeDone and leaves the tag alone.
    if (Tag() == kNoticeShown) {
      CloseLoadingNotice();
      SetTag(kNoticeBefore);
    }
    throw;
  }
}

void TForm1::UpdateStatus() {
  Label5->SetCaption(std::to_string(VellumQuery1->RecordCount()));
  // Up to three reasons are collected for the hint, while the label itself shows just one fixed
  // marker. An empty text means that nothing is restricted and hides both.
  std::string restrictions;
  if (!allIssues_) restrictions += "- v\xFD\x62\xECr \xE8\xEDsel Kordal CD ";
  if (!allCategories_) restrictions += "- v\xFD\x62\xECr rubrik ";
  if (SearchFilterOn) restrictions += "- filtr vyhled\xE1v\xE1n\xED ";
  Label5b->SetHint("Byl proveden: " + restrictions);
  Label5b->SetCaption(restrictions.empty() ? "" : " * filtr zapnut");
  Label5b->SetShowHint(!restrictions.empty());
}

void TForm1::VellumQuery1BeforeOpen(TDataSet*) {
  // The tag goes from before to shown to done; once done, later openings pass here without a
  // notice.
  if (Tag() != kNoticeBefore) return;
  // CreateNew makes the form without looking for a form file, so everything about it is set here.
  loadingNotice_ = new TForm(Application, CreateNew);
  loadingNotice_->SetName("FormX");
  loadingNotice_->SetColor(3221974);
  loadingNotice_->SetBounds(0, 0, 200, 10);
  loadingNotice_->SetBorderStyle(bsNone);
  loadingNotice_->SetPosition(poScreenCenter);
  loadingNotice_->Show();
  // The text is drawn straight onto the canvas, with no label to repaint it, so the window has to
  // be visible first.
  TCanvas* canvas = loadingNotice_->Canvas();
  canvas->Brush()->SetStyle(bsClear);
  canvas->Font()->SetName("Microsoft Sans Serif");
  canvas->Font()->SetSize(13);
  canvas->Font()->SetColor(clWhite);
  canvas->TextOut(40, 3, "na\xE8\xEDt\xE1m data...");
  SetTag(kNoticeShown);
}

void TForm1::VellumQuery1AfterOpen(TDataSet*) {
  if (Tag() != kNoticeShown) return;
  SetTag(kNoticeDone);
  CloseLoadingNotice();
}

void TForm1::CloseLoadingNotice() {
  // Called after an opening, after a failed one and at destruction; the null test lets a call
  // without a notice pass.
  if (!loadingNotice_) return;
  loadingNotice_->Close();
  loadingNotice_->Free();
  loadingNotice_ = nullptr;
}

void TForm1::VellumQuery1AfterScroll(TDataSet*) {
  // DataSource1DataChange sets the same scroll bars with other limits, 10 and 11 lines against 13
  // and 12 here, so the handler that ran last decides.
  DBMemo1->SetScrollBars(DBMemo1->Lines()->Count() > 13 ? ssVertical : ssNone);
  DBMemo2->SetScrollBars(DBMemo2->Lines()->Count() > 12 ? ssVertical : ssNone);
  label6->SetCaption(CategoryName(FieldText(VellumQuery1, "r")));
  std::string title = FieldText(VellumQuery1, "name");
  // The whole title goes into the label first, because the width test below measures the label
  // with it.
  Label9->SetCaption(title);
  image5->SetVisible(!FieldText(VellumQuery1, "ccd").empty());
  // A title too wide for its place shows its beginning; the hint holds it whole.
  if (Label9->Width() >= 330) {
    // A title of 60 characters becomes 40 and three dots; one of 38 that is still too wide keeps
    // all its characters and gets the dots as well. The width is then set just under the limit.
    Label9->SetCaption(title.substr(0, 40) + "...");
    Label9->SetWidth(329);
    Label9->SetHint(title);
    Label9->SetShowHint(true);
  } else {
    Label9->SetShowHint(false);
  }
}

void TForm1::VellumQuery1QueryProgress(TObject*, std::int32_t, std::uint16_t percentDone, bool&) {
  // The waiting cursor stays until the progress reaches 100. The abort argument is left as it
  // came, so this handler does not stop a query.
  Screen->SetCursor(percentDone < 100 ? crSQLWait : crDefault);
}

void TForm1::DataSource1DataChange(TObject*, TField*) {
  // An empty result has no record to supply a title or category, so the texts of the previous one
  // are removed.
  if (VellumQuery1->IsEmpty()) {
    Label9->SetCaption("");
    label6->SetCaption("");
  }
  DBMemo1->SetScrollBars(DBMemo1->Lines()->Count() > 10 ? ssVertical : ssNone);
  DBMemo2->SetScrollBars(DBMemo2->Lines()->Count() > 11 ? ssVertical : ssNone);
}

void TForm1::Image5Click(TObject*) {
  std::string ccd = FieldText(VellumQuery1, "ccd");
  if (ccd.empty()) return;
  TRecordFile file = FindRecordFile(ProgramFolder(), ccd);
  // A missing file is passed over silently, a refused one gives a message, and otherwise the path
  // found by the search is opened, not the field's own text.
  if (file.Verdict == TRecordFile::Missing) return;
  if (file.Verdict == TRecordFile::Refused) {
    FormsServices().MessageBox(this, "Soubor nelze otev\xF8\xEDt.", "Upozorn\xECn\xED", MB_OK);
    return;
  }
  FormsServices().ShellOpen(file.Path);
}

void TForm1::FormKeyDown(TObject*, std::uint16_t& key, TShiftState) {
  // A release that the window did not see is handled first, so that a new press of Ctrl starts
  // from a settled state.
  ReleaseCtrlWhenUp();
  // A held key repeats its key-down message; the flag lets the first one through and drops the
  // repeats.
  if (key != VK_CONTROL || ctrlHeld_) return;
  // While Ctrl is held the switches only change their state.
  ctrlHeld_ = true;
  SetSwitchHandlers(false);
}

void TForm1::FormKeyUp(TObject*, std::uint16_t& key, TShiftState) {
  if (key == VK_CONTROL && ctrlHeld_) {
    ReleaseCtrl();
    return;
  }
  // The release of another key is also a chance to notice that Ctrl is no longer down.
  ReleaseCtrlWhenUp();
}

void TForm1::ReleaseCtrl() {
  // The flag falls and the handlers return before the rebuild, so they are in order even if
  // Rubriky raises, and a check made during the rebuild does not start a second one.
  ctrlHeld_ = false;
  SetSwitchHandlers(true);
  Rubriky(this);
}

void TForm1::ReleaseCtrlWhenUp() {
  // The keyboard is asked only while the flag is set, which keeps the frequent calls from the hit
  // test cheap.
  if (ctrlHeld_ && !FormsServices().KeyboardState().Contains(ssCtrl)) ReleaseCtrl();
}

void TForm1::SetSwitchHandlers(bool on) {
  // An empty event takes the handler off. Both groups are handled together, as Ctrl lets the user
  // change issues and categories in one go.
  TNotifyEvent handler = on ? TNotifyEvent::Bind<&TForm1::Rubriky>(this) : TNotifyEvent();
  for (int i = 0; i < kCategoryCount; ++i) CategorySwitch(i)->OnClick = handler;
  for (int i = 0; i < kIssueCount; ++i) IssueSwitch(i)->OnClick = handler;
}

// The all/none buttons change the switches with their handlers off and the data
// source disabled, then rebuild the query once.
void TForm1::SetSwitches(bool issues, bool checked) {
  DataSource1->SetEnabled(false);
  int count = issues ? kIssueCount : kCategoryCount;
  for (int i = 0; i < count; ++i) {
    TPrepinac* s = issues ? IssueSwitch(i) : CategorySwitch(i);
    // Disabled switches keep their state, so turning all issues on does not reach those the
    // database lacks.
    if (s->checked() == checked || !s->Enabled()) continue;
    // The handler is saved and put back, not bound anew: while Ctrl is held it is empty and has to
    // remain so until the release.
    TNotifyEvent handler = s->OnClick;
    s->OnClick = nullptr;
    s->SetChecked(checked);
    s->OnClick = handler;
  }
  // Enabled again before the rebuild, so that the controls receive the new result.
  DataSource1->SetEnabled(true);
  Rubriky(this);
}

// The first argument picks issues (true) or categories (false), the second the new state. Turning
// a whole group off leaves Rubriky with a condition meant to match no record.
void TForm1::Klapka3Click(TObject*) { SetSwitches(true, true); }

void TForm1::Klapka4Click(TObject*) { SetSwitches(false, true); }

void TForm1::Klapka5Click(TObject*) { SetSwitches(false, false); }

void TForm1::Klapka6Click(TObject*) { SetSwitches(true, false); }

void TForm1::Klapka1Click(TObject*) {
  VellumQuery1->Close();
  // Emptied so that the SELECT which FormShow adds becomes the first line and not an addition to
  // the old statement.
  VellumQuery1->SQL()->Clear();
  // A sender other than this window marks the call as a reopening, which lets a cancelled choice
  // return to the database in use.
  FormShow(Form5->Button1);
}

void TForm1::Klapka2Click(TObject*) { Form2->ShowHelp(); }

void TForm1::Klapka11Click(TObject*) { Close(); }

void TForm1::Klapka12Click(TObject*) { Application->Minimize(); }

// Show returns at once, unlike the modal help, so browsing can go on with the window open.
void TForm1::Klapka13Click(TObject*) { Form3->Show(); }

}  // namespace kordal
