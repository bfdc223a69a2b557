#pragma once
// TForm3, the information window: the magazine's and publisher's details with a mail
// link and a web link; shown beside the main window, not modally.
#include "classlib/forms/forms.h"

namespace classlib {
class TImage;
class TLabel;
}  // namespace classlib

namespace kordal {

class TKlapka;

class TForm3 : public classlib::TForm {
 public:
  using TForm::TForm;
  static const classlib::TClassInfo& StaticClass();
  const classlib::TClassInfo& ClassType() const override { return StaticClass(); }

  void Label4Click(classlib::TObject* sender);
  void Label5Click(classlib::TObject* sender);
  void Image1Click(classlib::TObject* sender);
  void Klapka1Click(classlib::TObject* sender);
  void Klapka2Click(classlib::TObject* sender);

  classlib::TLabel* Label4 = nullptr;
  classlib::TLabel* Label5 = nullptr;
  classlib::TImage* Image1 = nullptr;
  TKlapka* Klapka1 = nullptr;
  TKlapka* Klapka2 = nullptr;
};

extern TForm3* Form3;

}  // namespace kordal
