/*
 * Runs the advanced search dialog on top of the main window, Form1. The change and click handlers
 * keep the edits, buttons and switch pairs consistent while the user types, and FilterText reads
 * the controls only when a search starts. Button2Click then hands the text to Form1, whose query
 * does the searching, and reports when no record is left. The window stores no search state beyond
 * its controls.
 */
#include "app/search_window.h"

#include "app/klapka.h"
#include "app/main_window.h"
#include "app/prepinac.h"
#include "classlib/core/property_table.h"
#include "classlib/data/data_source.h"
#include "classlib/forms/application.h"
#include "classlib/forms/edit.h"
#include "classlib/forms/screen.h"
#include "classlib/forms/services.h"
#include "components/vellum_query.h"

namespace kordal {

using namespace classlib;

TForm6* Form6 = nullptr;

const TClassInfo& TForm6::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TForm6, TForm>(
      "TForm6", {},
      {PublishedField("Edit1", &TForm6::Edit1), PublishedField("Edit2", &TForm6::Edit2),
       PublishedField("Edit3", &TForm6::Edit3), PublishedField("CheckBox1", &TForm6::CheckBox1),
       PublishedField("CheckBox2", &TForm6::CheckBox2), PublishedField("CheckBox3", &TForm6::CheckBox3),
       PublishedField("RadioButton1", &TForm6::RadioButton1), PublishedField("RadioButton2", &TForm6::RadioButton2),
       PublishedField("RadioButton3", &TForm6::RadioButton3), PublishedField("RadioButton4", &TForm6::RadioButton4),
       PublishedField("Button1", &TForm6::Button1), PublishedField("Button2", &TForm6::Button2),
       PublishedField("Klapka1", &TForm6::Klapka1), PublishedField("Klapka2", &TForm6::Klapka2)},
      {PublishedMethod<&TForm6::FormKeyDown>("FormKeyDown"), PublishedMethod<&TForm6::Button2Click>("Button2Click"),
       PublishedMethod<&TForm6::Button1Click>("Button1Click"), PublishedMethod<&TForm6::Edit1Change>("Edit1Change"),
       PublishedMethod<&TForm6::Edit2Change>("Edit2Change"),
       PublishedMethod<&TForm6::RadioButton1Click>("RadioButton1Click"),
       PublishedMethod<&TForm6::RadioButton2Click>("RadioButton2Click"),
       PublishedMethod<&TForm6::RadioButton3Click>("RadioButton3Click"),
       PublishedMethod<&TForm6::RadioButton4Click>("RadioButton4Click"),
       PublishedMethod<&TForm6::Klapka1Click>("Klapka1Click"), PublishedMethod<&TForm6::Klapka2Click>("Klapka2Click")});
  return info;
}

void TForm6::FormKeyDown(TObject* sender, std::uint16_t& key, TShiftState) {
  // The handler is called directly, whatever the state of Button2. Enter with an empty first word
  // therefore still reaches the warning in Button2Click, although Edit1Change has disabled the
  // button.
  if (key == 13) Button2Click(sender);
  if (key == 27) Close();
}

std::string TForm6::FilterText(vellum::TLanguagePair language) const {
  // The values are positional and must follow the member order of TSearchFields: title, question,
  // answer.
  const TSearchFields fields{CheckBox1->checked(), CheckBox2->checked(), CheckBox3->checked()};
  // The words are read whether their edits are enabled or not.
  return AdvancedSearchFilter({Edit1->Text(), Edit2->Text(), Edit3->Text()}, fields,
                              WordJoin(RadioButton1->checked(), RadioButton2->checked()),
                              WordJoin(RadioButton3->checked(), RadioButton4->checked()), language);
}

void TForm6::Button2Click(TObject*) {
  // Everything that touches the query sits inside this block, so an exception from setting the
  // filter or from reading the result ends in the same handler.
  try {
    Screen->SetCursor(crSQLWait);
    // The data source is off while the filter changes and is turned on again before the result is
    // examined and any message about it appears.
    Form1->DataSource1->SetEnabled(false);
    if (Edit1->Text().empty())
      // "Zadejte vyhledávací podmínky." / "Upozornění"
      FormsServices().MessageBox(this, "Zadejte vyhled\xE1vac\xED podm\xEDnky.", "Upozorn\xEC" "n\xED", MB_OK);
    else
      Form1->SetSearchFilter(FilterText(Form1->SearchLanguage()));
    Form1->UpdateStatus();
    Form1->DataSource1->SetEnabled(true);
    // In the message below, the letter d is written as \x64 because a hex escape takes in every
    // hex digit that follows it: a plain d after \xE1 would become part of that escape.
    if (!Form1->VellumQuery1->IsEmpty()) {
      Form1->SearchFilterOn = true;
    } else {
      // "Zadaným podmínkám nevyhovuje žádný záznam v databázi."
      FormsServices().MessageBox(Form1,
                                 "Zadan\xFDm podm\xEDnk\xE1m nevyhovuje \x9E\xE1\x64n\xFD z\xE1znam v datab\xE1zi.",
                                 "Filtr", MB_OK | MB_ICONINFORMATION);
      Form1->but_zrusitClick(this);
    }
    Form1->UpdateStatus();
    Screen->SetCursor(crDefault);
    Form1->VellumQuery1AfterScroll(Form1->VellumQuery1);
  } catch (...) {
    // Rethrowing skips the Close at the end, so after a failed search this window is not closed by
    // the handler and the words are still there to correct.
    Form1->SearchFailed();
    throw;
  }
  Close();
}

void TForm6::Button1Click(TObject*) {
  Edit1->SetText("");
  Edit2->SetText("");
  Edit3->SetText("");
  // Only these four: their partners and the answer's switch stay as they are.
  RadioButton1->SetChecked(true);
  RadioButton3->SetChecked(true);
  CheckBox1->SetChecked(true);
  CheckBox2->SetChecked(true);
  // Edit1Change enables this button again as soon as the first word has text.
  Button1->SetEnabled(false);
  Edit1->SetFocus();
}

void TForm6::Edit1Change(TObject*) {
  const bool given = !Edit1->Text().empty();
  // Enabled and Blokovano are set together as opposites, so both buttons follow the first word.
  for (TKlapka* button : {Button1, Button2}) {
    button->SetEnabled(given);
    button->SetBlokovano(!given);
  }
  Edit2->SetEnabled(given);
  // Clearing the first word switches off both later edits, but giving it text switches on only
  // Edit2. Edit3 is turned on by Edit2Change alone, which keeps the words being entered in order.
  if (!given) Edit3->SetEnabled(false);
}

void TForm6::Edit2Change(TObject*) { Edit3->SetEnabled(!Edit2->Text().empty()); }

namespace {

// A switch of an OR/AND pair after its click: on, it turns the partner off; a click
// that turned it off leaves the partner alone.
void PairClicked(TPrepinac* clicked, TPrepinac* partner) {
  if (clicked->checked()) partner->SetChecked(false);
}

}  // namespace

// Switches 1 and 2 are OR and AND before the second word, 3 and 4 the same before the third.
// Clicking a switch that is on can leave its pair with both off, and WordJoin then returns None.
void TForm6::RadioButton1Click(TObject*) { PairClicked(RadioButton1, RadioButton2); }
void TForm6::RadioButton2Click(TObject*) { PairClicked(RadioButton2, RadioButton1); }
void TForm6::RadioButton3Click(TObject*) { PairClicked(RadioButton3, RadioButton4); }
void TForm6::RadioButton4Click(TObject*) { PairClicked(RadioButton4, RadioButton3); }

void TForm6::Klapka1Click(TObject*) { Application->Minimize(); }

void TForm6::Klapka2Click(TObject*) { Close(); }

}  // namespace kordal
