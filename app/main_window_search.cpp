// The main window's searches: the simple search of one word in up to three fields, the
// advanced search window's start, and the clearing of the search filter. Both searches
// set their filter through SetSearchFilter and, when a step raises, make the window
// usable again through SearchFailed before the error reaches the standard report.
#include "app/klapka.h"
#include "app/main_window.h"
#include "app/prepinac.h"
#include "app/search_filter.h"
#include "app/search_window.h"
#include "classlib/data/data_source.h"
#include "classlib/forms/edit.h"
#include "classlib/forms/screen.h"
#include "classlib/forms/services.h"
#include "components/vellum_query.h"
#include "components/vellum_session.h"

namespace kordal {

using namespace classlib;

vellum::TLanguagePair TForm1::SearchLanguage() const {
  return {VellumSession1->LanguageID(), VellumSession1->SortID()};
}

void TForm1::SetSearchFilter(const std::string& text) {
  // Off and emptied first, so that a text that raises leaves no filter behind.
  VellumQuery1->SetFiltered(false);
  VellumQuery1->SetFilterText("");
  VellumQuery1->SetFilterOptions({foCaseInsensitive});
  VellumQuery1->SetFilterText(text);
  VellumQuery1->SetFiltered(true);
}

void TForm1::SearchFailed() {
  // The window must not stay inert under a wait cursor behind the error report: the
  // query shows its records unfiltered, which the marker then says.
  Screen->SetCursor(crDefault);
  DataSource1->SetEnabled(true);
  SearchFilterOn = false;
  if (VellumQuery1->Active()) UpdateStatus();
}

void TForm1::but_najitClick(TObject*) {
  if (Edit1->Text().empty()) {
    // "Nejprve zadejte slovo, které chcete vyhledat" / "Upozornení" (so written)
    FormsServices().MessageBox(this, "Nejprve zadejte slovo, kter\xE9 chcete vyhledat", "Upozornen\xED", MB_OK);
    return;
  }
  try {
    DataSource1->SetEnabled(false);
    SetSearchFilter(WordTerms(Edit1->Text(), {CheckBox1->checked(), CheckBox2->checked(), CheckBoxX->checked()},
                              SearchLanguage()));
    if (!VellumQuery1->IsEmpty()) {
      SearchFilterOn = true;
    } else {
      // "hledané slovo nenalezeno v žádném záznamu"
      FormsServices().MessageBox(this, "hledan\xE9 slovo nenalezeno v \x9E\xE1\x64n\xE9m z\xE1znamu", "Filtr",
                                 MB_OK | MB_ICONINFORMATION);
      SetSearchFilter("");
      SearchFilterOn = false;
    }
    UpdateStatus();
    DataSource1->SetEnabled(true);
    VellumQuery1AfterScroll(VellumQuery1);
  } catch (...) {
    SearchFailed();
    throw;
  }
}

void TForm1::Edit1KeyDown(TObject* sender, std::uint16_t& key, TShiftState) {
  if (key == 13) but_najitClick(sender);
}

void TForm1::but_zrusitClick(TObject*) {
  try {
    DataSource1->SetEnabled(false);
    SetSearchFilter("");
    SearchFilterOn = false;
    Rubriky(this);
    DataSource1->SetEnabled(true);
    Edit1->SetText("");
    VellumQuery1AfterScroll(VellumQuery1);
  } catch (...) {
    SearchFailed();
    throw;
  }
}

void TForm1::but_hledatClick(TObject*) { Form6->Show(); }

}  // namespace kordal
