#pragma once
// TForm6, the advanced search window. So far only its frame: background, minimise and
// close; its terms, operators and fields are still to come.
#include "classlib/forms/forms.h"

namespace kordal {

class TKlapka;

class TForm6 : public classlib::TForm {
 public:
  using TForm::TForm;
  static const classlib::TClassInfo& StaticClass();
  const classlib::TClassInfo& ClassType() const override { return StaticClass(); }

  void Klapka1Click(classlib::TObject* sender);
  void Klapka2Click(classlib::TObject* sender);

  TKlapka* Klapka1 = nullptr;
  TKlapka* Klapka2 = nullptr;
};

extern TForm6* Form6;

}  // namespace kordal
