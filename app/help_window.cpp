/*
 * Shows a text file in a modal window and keeps the text in the memo, so that a later opening
 * normally needs no reading.
 */
#include "app/help_window.h"

#include "app/klapka.h"
#include "app/program_folder.h"
#include "classlib/core/property_table.h"
#include "classlib/forms/application.h"
#include "classlib/forms/memo.h"

namespace kordal {

using namespace classlib;

TForm2* Form2 = nullptr;

const TClassInfo& TForm2::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TForm2, TForm>(
      "TForm2", {},
      {PublishedField("Memo1", &TForm2::Memo1), PublishedField("Klapka1", &TForm2::Klapka1),
       PublishedField("Klapka2", &TForm2::Klapka2)},
      {PublishedMethod<&TForm2::Klapka1Click>("Klapka1Click"), PublishedMethod<&TForm2::Klapka2Click>("Klapka2Click")});
  return info;
}

void TForm2::ShowHelp() {
  // A file of four lines or fewer is therefore read at every opening.
  if (Memo1->Lines()->Count() < 5) Memo1->Lines()->LoadFromFile(DataFile("help.txt"));
  ShowModal();
}

// Minimises the whole program, not this window alone.
void TForm2::Klapka1Click(TObject*) { Application->Minimize(); }

void TForm2::Klapka2Click(TObject*) { Close(); }

}  // namespace kordal
