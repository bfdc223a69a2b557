#include "app/main_window.h"

#include "app/chooser_window.h"
#include "app/help_window.h"
#include "app/info_window.h"
#include "app/klapka.h"
#include "app/my_hint_window.h"
#include "app/program_folder.h"
#include "classlib/core/ini_file.h"
#include "classlib/core/property_table.h"
#include "classlib/forms/application.h"
#include "classlib/forms/cursors.h"
#include "classlib/forms/label.h"
#include "classlib/forms/screen.h"

namespace kordal {

using namespace classlib;

std::string CommandLineSection;
TForm1* Form1 = nullptr;

const TClassInfo& TForm1::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TForm1, TForm>(
      "TForm1", {},
      {PublishedField("Label1", &TForm1::Label1), PublishedField("Klapka1", &TForm1::Klapka1),
       PublishedField("Klapka2", &TForm1::Klapka2), PublishedField("Klapka11", &TForm1::Klapka11),
       PublishedField("Klapka12", &TForm1::Klapka12), PublishedField("Klapka13", &TForm1::Klapka13)},
      {PublishedMethod<&TForm1::FormCreate>("FormCreate"), PublishedMethod<&TForm1::FormShow>("FormShow"),
       PublishedMethod<&TForm1::Klapka1Click>("Klapka1Click"), PublishedMethod<&TForm1::Klapka2Click>("Klapka2Click"),
       PublishedMethod<&TForm1::Klapka11Click>("Klapka11Click"),
       PublishedMethod<&TForm1::Klapka12Click>("Klapka12Click"),
       PublishedMethod<&TForm1::Klapka13Click>("Klapka13Click")});
  return info;
}

void TForm1::FormCreate(TObject*) {
  Screen->SetCursors(crUpArrow, LoadCursor("HANDPNT"));
  Application->SetHintWindowClass(&TMyHintWindow::StaticClass());
  TerminateRequest = false;
}

void TForm1::FormShow(TObject* sender) {
  bool firstShowing = sender == this;
  if (!(firstShowing && !CommandLineSection.empty())) {
    Form5->ShowModal();
    if (TerminateRequest) {
      Application->Terminate();
      return;
    }
  }
  section_ = firstShowing && !CommandLineSection.empty() ? CommandLineSection : std::to_string(Form5->Tag());
  TIniFile ini(DataFile("data.ini"));
  std::string caption = ini.ReadString(section_, "d_caption", "Datab\xE1ze");
  SetCaption(caption);
  Label1->SetCaption("  " + caption + "  ");
}

void TForm1::Klapka1Click(TObject*) { FormShow(Form5->Button1); }

void TForm1::Klapka2Click(TObject*) { Form2->ShowHelp(); }

void TForm1::Klapka11Click(TObject*) { Close(); }

void TForm1::Klapka12Click(TObject*) { Application->Minimize(); }

void TForm1::Klapka13Click(TObject*) { Form3->Show(); }

}  // namespace kordal
