#pragma once
// TForm5, the database chooser: lists the databases of data.ini; its tag holds the
// number chosen (0 while none has been). Closing it without a choice raises the
// process-wide terminate request that the main window reads.
#include "classlib/forms/forms.h"

namespace classlib {
class TListBox;
}

namespace kordal {

class TKlapka;

// Set when the chooser closes with nothing chosen: the main window ends the program.
extern bool TerminateRequest;

class TForm5 : public classlib::TForm {
 public:
  using TForm::TForm;
  static const classlib::TClassInfo& StaticClass();
  const classlib::TClassInfo& ClassType() const override { return StaticClass(); }

  void FormShow(classlib::TObject* sender);
  void FormClose(classlib::TObject* sender, classlib::TCloseAction& action);
  void FormKeyDown(classlib::TObject* sender, std::uint16_t& key, classlib::TShiftState shift);
  void Button1Click(classlib::TObject* sender);
  void ListBox1DblClick(classlib::TObject* sender);
  void Klapka2Click(classlib::TObject* sender);

  classlib::TListBox* ListBox1 = nullptr;
  TKlapka* Button1 = nullptr;
  TKlapka* Klapka2 = nullptr;
};

extern TForm5* Form5;

}  // namespace kordal
