#pragma once
// TForm1, the main window: at its first showing the database chooser (unless the
// command line names a section), then the chosen database of data.ini; the title bar's
// help, information, minimise and close buttons.
#include <string>

#include "classlib/forms/forms.h"

namespace classlib {
class TLabel;
}

namespace kordal {

class TKlapka;

// The first command-line parameter, empty without one.
extern std::string CommandLineSection;

class TForm1 : public classlib::TForm {
 public:
  using TForm::TForm;
  static const classlib::TClassInfo& StaticClass();
  const classlib::TClassInfo& ClassType() const override { return StaticClass(); }

  void FormCreate(classlib::TObject* sender);
  // Sender is the window itself at the first showing, the chooser's button otherwise.
  void FormShow(classlib::TObject* sender);
  void Klapka1Click(classlib::TObject* sender);
  void Klapka2Click(classlib::TObject* sender);
  void Klapka11Click(classlib::TObject* sender);
  void Klapka12Click(classlib::TObject* sender);
  void Klapka13Click(classlib::TObject* sender);

  classlib::TLabel* Label1 = nullptr;
  TKlapka* Klapka1 = nullptr;
  TKlapka* Klapka2 = nullptr;
  TKlapka* Klapka11 = nullptr;
  TKlapka* Klapka12 = nullptr;
  TKlapka* Klapka13 = nullptr;

  // The data.ini section in use.
  const std::string& Section() const { return section_; }

 private:
  std::string section_;
};

extern TForm1* Form1;

}  // namespace kordal
