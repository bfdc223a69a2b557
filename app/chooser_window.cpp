/*
 * Lists the captions found in data.ini and turns the picked row into a section number kept in the
 * form's tag. A double click and Enter both go through Button1Click, which stores the number and
 * closes; the close handler then reads the tag, so the number has to be set before Close.
 */
#include "app/chooser_window.h"

#include "app/klapka.h"
#include "app/program_folder.h"
#include "classlib/core/ini_file.h"
#include "classlib/core/property_table.h"
#include "classlib/core/string_list.h"
#include "classlib/forms/list_box.h"

namespace kordal {

using namespace classlib;

bool TerminateRequest = false;
TForm5* Form5 = nullptr;

const TClassInfo& TForm5::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TForm5, TForm>(
      "TForm5", {},
      {PublishedField("ListBox1", &TForm5::ListBox1), PublishedField("Button1", &TForm5::Button1),
       PublishedField("Klapka2", &TForm5::Klapka2)},
      {PublishedMethod<&TForm5::FormShow>("FormShow"), PublishedMethod<&TForm5::FormClose>("FormClose"),
       PublishedMethod<&TForm5::FormKeyDown>("FormKeyDown"), PublishedMethod<&TForm5::Button1Click>("Button1Click"),
       PublishedMethod<&TForm5::ListBox1DblClick>("ListBox1DblClick"),
       PublishedMethod<&TForm5::Klapka2Click>("Klapka2Click")});
  return info;
}

// The entries are the captions of the sections named 1 to N, N being the number of
// sections whatever their names: a section without a number reads as the default.
void TForm5::FormShow(TObject*) {
  // The list is filled once; later showings keep the rows and the selection.
  if (ListBox1->Items()->Count() != 0) return;
  TIniFile ini(DataFile("data.ini"));
  TStringList sections;
  ini.ReadSections(sections);
  for (int i = 1; i <= sections.Count(); ++i)
    ListBox1->Items()->Add(ini.ReadString(std::to_string(i), "d_caption", "Datab\xE1ze"));
  if (sections.Count() > 0) ListBox1->SetItemIndex(0);
}

void TForm5::FormClose(TObject*, TCloseAction&) {
  // The tag is not reset between showings, so a number from an earlier showing still counts as a
  // choice.
  if (Tag() == 0) TerminateRequest = true;
}

void TForm5::FormKeyDown(TObject* sender, std::uint16_t& key, TShiftState) {
  if (key == 13) Button1Click(sender);
}

void TForm5::Button1Click(TObject*) {
  if (ListBox1->ItemIndex() < 0 && ListBox1->Items()->Count() > 0) ListBox1->SetItemIndex(0);
  // Row 0 becomes section 1; in an empty list index -1 becomes 0, no choice.
  SetTag(ListBox1->ItemIndex() + 1);
  Close();
}

void TForm5::ListBox1DblClick(TObject* sender) { Button1Click(sender); }

void TForm5::Klapka2Click(TObject*) { Close(); }

}  // namespace kordal
