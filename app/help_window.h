#pragma once
// TForm2, the help window: help.txt in a read-only memo, loaded when the main window
// opens the help.
#include "classlib/forms/forms.h"

namespace classlib {
class TMemo;
}

namespace kordal {

class TKlapka;

class TForm2 : public classlib::TForm {
 public:
  using TForm::TForm;
  static const classlib::TClassInfo& StaticClass();
  const classlib::TClassInfo& ClassType() const override { return StaticClass(); }

  // A text of fewer than five lines is taken as not loaded and read again from
  // dezuri/help.txt (code-page bytes, shown as they are); then the window shows modally.
  void ShowHelp();

  void Klapka1Click(classlib::TObject* sender);
  void Klapka2Click(classlib::TObject* sender);

  classlib::TMemo* Memo1 = nullptr;
  TKlapka* Klapka1 = nullptr;
  TKlapka* Klapka2 = nullptr;
};

extern TForm2* Form2;

}  // namespace kordal
