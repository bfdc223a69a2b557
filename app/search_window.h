#pragma once
// TForm6, the advanced search window: up to three words, each joined to the ones
// before it by OR or AND, searched in the chosen fields of the main window's records.
// It sets its filter on the main window's query and closes.
#include <cstdint>

#include "app/search_filter.h"
#include "classlib/forms/forms.h"

namespace classlib {
class TEdit;
}

namespace kordal {

class TKlapka;
class TPrepinac;

class TForm6 : public classlib::TForm {
 public:
  using TForm::TForm;
  static const classlib::TClassInfo& StaticClass();
  const classlib::TClassInfo& ClassType() const override { return StaticClass(); }

  // Enter searches, Esc closes the window.
  void FormKeyDown(classlib::TObject* sender, std::uint16_t& key, classlib::TShiftState shift);
  // The search; with an empty first word a warning instead.
  void Button2Click(classlib::TObject* sender);
  // Reset: empty words, OR before words 2 and 3, the title and the question chosen.
  void Button1Click(classlib::TObject* sender);
  // The first word enables the buttons and the second word, the second the third.
  void Edit1Change(classlib::TObject* sender);
  void Edit2Change(classlib::TObject* sender);
  // Each OR/AND pair: a switch turned on turns its partner off.
  void RadioButton1Click(classlib::TObject* sender);
  void RadioButton2Click(classlib::TObject* sender);
  void RadioButton3Click(classlib::TObject* sender);
  void RadioButton4Click(classlib::TObject* sender);
  void Klapka1Click(classlib::TObject* sender);
  void Klapka2Click(classlib::TObject* sender);

  // The filter text the words and switches give now.
  std::string FilterText(vellum::TLanguagePair language) const;

  classlib::TEdit* Edit1 = nullptr;
  classlib::TEdit* Edit2 = nullptr;
  classlib::TEdit* Edit3 = nullptr;
  TPrepinac* CheckBox1 = nullptr;
  TPrepinac* CheckBox2 = nullptr;
  TPrepinac* CheckBox3 = nullptr;
  TPrepinac* RadioButton1 = nullptr;
  TPrepinac* RadioButton2 = nullptr;
  TPrepinac* RadioButton3 = nullptr;
  TPrepinac* RadioButton4 = nullptr;
  TKlapka* Button1 = nullptr;
  TKlapka* Button2 = nullptr;
  TKlapka* Klapka1 = nullptr;
  TKlapka* Klapka2 = nullptr;
};

extern TForm6* Form6;

}  // namespace kordal
