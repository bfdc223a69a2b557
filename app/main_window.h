#pragma once
// TForm1, the main window: at its first showing the database chooser (unless the
// command line names a section), then the chosen database of data.ini narrowed by the
// twelve issue and eight category switches; the grid of titles with their count and
// filter marker, the current record's fields and file icon; the title bar's help,
// information, minimise and close buttons.
#include <cstdint>
#include <string>

#include "classlib/forms/forms.h"

namespace classlib {
class TDataSet;
class TDataSource;
class TDBGrid;
class TDBMemo;
class TDBText;
class TEdit;
class TField;
class TImage;
class TLabel;
}  // namespace classlib

namespace vellum {
struct TLanguagePair;
class TVellumQuery;
class TVellumSession;
}  // namespace vellum

namespace kordal {

class TKlapka;
class TPrepinac;
class TPresunovac;

// The first command-line parameter, empty without one.
extern std::string CommandLineSection;

class TForm1 : public classlib::TForm {
 public:
  using TForm::TForm;
  static const classlib::TClassInfo& StaticClass();
  const classlib::TClassInfo& ClassType() const override { return StaticClass(); }
  // The loading notice goes before the window. The query is closed by its session,
  // whose deactivation frees the temporary database the query holds.
  void BeforeDestruction() override;

  void FormCreate(classlib::TObject* sender);
  // Sender is the window itself at the first showing, the chooser's button otherwise.
  void FormShow(classlib::TObject* sender);
  void FormKeyDown(classlib::TObject* sender, std::uint16_t& key, classlib::TShiftState shift);
  void FormKeyUp(classlib::TObject* sender, std::uint16_t& key, classlib::TShiftState shift);
  // Rebuilds the query's text from the switches, opens it and refreshes the status.
  void Rubriky(classlib::TObject* sender);
  // The record count and the filter marker with its hint.
  void UpdateStatus();
  void VellumQuery1BeforeOpen(classlib::TDataSet* dataSet);
  void VellumQuery1AfterOpen(classlib::TDataSet* dataSet);
  void VellumQuery1AfterScroll(classlib::TDataSet* dataSet);
  void VellumQuery1QueryProgress(classlib::TObject* sender, std::int32_t currentRecord, std::uint16_t percentDone,
                                 bool& abort);
  void DataSource1DataChange(classlib::TObject* sender, classlib::TField* field);
  void Image5Click(classlib::TObject* sender);
  void Klapka1Click(classlib::TObject* sender);
  void Klapka2Click(classlib::TObject* sender);
  void Klapka3Click(classlib::TObject* sender);
  void Klapka4Click(classlib::TObject* sender);
  void Klapka5Click(classlib::TObject* sender);
  void Klapka6Click(classlib::TObject* sender);
  void Klapka11Click(classlib::TObject* sender);
  void Klapka12Click(classlib::TObject* sender);
  void Klapka13Click(classlib::TObject* sender);

  // The searches (main_window_search.cpp): the simple search (the button, Enter in
  // Edit1), the clearing of the search filter and the advanced search window.
  void but_najitClick(classlib::TObject* sender);
  void Edit1KeyDown(classlib::TObject* sender, std::uint16_t& key, classlib::TShiftState shift);
  void but_zrusitClick(classlib::TObject* sender);
  void but_hledatClick(classlib::TObject* sender);
  // A search's filter on the query, filtering on (an empty text: no search filter).
  void SetSearchFilter(const std::string& text);
  // After a step of a search raised, before the error goes on to the standard error
  // report: the default cursor, the data source on, no search filter shown.
  void SearchFailed();
  // The session's language and sort, under which the filter's LOWER lower-cases.
  vellum::TLanguagePair SearchLanguage() const;

  // The category name of a value of the field r; empty for any other value.
  static std::string CategoryName(const std::string& r);

  classlib::TLabel* Label1 = nullptr;
  TKlapka* Klapka1 = nullptr;
  TKlapka* Klapka2 = nullptr;
  TKlapka* Klapka11 = nullptr;
  TKlapka* Klapka12 = nullptr;
  TKlapka* Klapka13 = nullptr;
  classlib::TEdit* Edit1 = nullptr;
  TPrepinac* CheckBox1 = nullptr;
  TPrepinac* CheckBox2 = nullptr;
  TPrepinac* CheckBoxX = nullptr;
  TKlapka* but_najit = nullptr;
  TKlapka* but_hledat = nullptr;
  TKlapka* but_zrusit = nullptr;
  TKlapka* Klapka3 = nullptr;
  TKlapka* Klapka4 = nullptr;
  TKlapka* Klapka5 = nullptr;
  TKlapka* Klapka6 = nullptr;
  // CheckBox15 to CheckBox26: issues 1 to 12.
  TPrepinac* CheckBox15 = nullptr;
  TPrepinac* CheckBox16 = nullptr;
  TPrepinac* CheckBox17 = nullptr;
  TPrepinac* CheckBox18 = nullptr;
  TPrepinac* CheckBox19 = nullptr;
  TPrepinac* CheckBox20 = nullptr;
  TPrepinac* CheckBox21 = nullptr;
  TPrepinac* CheckBox22 = nullptr;
  TPrepinac* CheckBox23 = nullptr;
  TPrepinac* CheckBox24 = nullptr;
  TPrepinac* CheckBox25 = nullptr;
  TPrepinac* CheckBox26 = nullptr;
  // CheckBox3 to CheckBox10: categories 1 to 8 (their tags).
  TPrepinac* CheckBox3 = nullptr;
  TPrepinac* CheckBox4 = nullptr;
  TPrepinac* CheckBox5 = nullptr;
  TPrepinac* CheckBox6 = nullptr;
  TPrepinac* CheckBox7 = nullptr;
  TPrepinac* CheckBox8 = nullptr;
  TPrepinac* CheckBox9 = nullptr;
  TPrepinac* CheckBox10 = nullptr;
  classlib::TDBGrid* DBGrid1 = nullptr;
  classlib::TLabel* Label5 = nullptr;
  classlib::TLabel* Label5b = nullptr;
  classlib::TLabel* Label9 = nullptr;
  classlib::TImage* image5 = nullptr;
  classlib::TDBText* DBText2 = nullptr;
  classlib::TLabel* label6 = nullptr;
  classlib::TDBMemo* DBMemo1 = nullptr;
  classlib::TDBMemo* DBMemo2 = nullptr;
  TPresunovac* Presunovac1 = nullptr;
  vellum::TVellumSession* VellumSession1 = nullptr;
  vellum::TVellumQuery* VellumQuery1 = nullptr;
  classlib::TDataSource* DataSource1 = nullptr;

  // The searches' restriction, shown by the filter marker.
  bool SearchFilterOn = false;

  // The data.ini section in use and the table name taken from it.
  const std::string& Section() const { return section_; }
  const std::string& TableName() const { return tableName_; }
  // The issue switches (issue 1 first) and the category switches (category 1 first).
  TPrepinac* IssueSwitch(int index) const;
  TPrepinac* CategorySwitch(int index) const;

 private:
  void OpenQuery();
  void CloseLoadingNotice();
  // Ctrl: the switches' handlers off while it is held, on again and one rebuild at
  // its release (also when the release happened outside the window).
  void ReleaseCtrl();
  void ReleaseCtrlWhenUp();
  void SetSwitchHandlers(bool on);
  // The all/none buttons: every enabled issue or category switch set to checked.
  void SetSwitches(bool issues, bool checked);

  classlib::TForm* loadingNotice_ = nullptr;
  std::string section_;
  std::string tableName_;
  bool allIssues_ = true;
  bool allCategories_ = true;
  bool ctrlHeld_ = false;
};

extern TForm1* Form1;

}  // namespace kordal
