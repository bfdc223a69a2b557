/*
 * Handles the clicks of an information window in which two label captions double as the addresses
 * to open. The handlers keep no state and call the shell, the application or the form directly.
 */
#include "app/info_window.h"

#include "app/klapka.h"
#include "classlib/core/property_table.h"
#include "classlib/forms/application.h"
#include "classlib/forms/image.h"
#include "classlib/forms/label.h"
#include "classlib/forms/services.h"

namespace kordal {

using namespace classlib;

TForm3* Form3 = nullptr;

const TClassInfo& TForm3::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TForm3, TForm>(
      "TForm3", {},
      {PublishedField("Label4", &TForm3::Label4), PublishedField("Label5", &TForm3::Label5),
       PublishedField("Image1", &TForm3::Image1), PublishedField("Klapka1", &TForm3::Klapka1),
       PublishedField("Klapka2", &TForm3::Klapka2)},
      {PublishedMethod<&TForm3::Label4Click>("Label4Click"), PublishedMethod<&TForm3::Label5Click>("Label5Click"),
       PublishedMethod<&TForm3::Image1Click>("Image1Click"), PublishedMethod<&TForm3::Klapka1Click>("Klapka1Click"),
       PublishedMethod<&TForm3::Klapka2Click>("Klapka2Click")});
  return info;
}

// The caption has to be the bare mail address, since the scheme is put before it here.
void TForm3::Label4Click(TObject*) { FormsServices().ShellOpen("mailto:" + Label4->Caption()); }

// The caption is passed on unchanged, so whatever the label shows is also what gets opened.
void TForm3::Label5Click(TObject*) { FormsServices().ShellOpen(Label5->Caption()); }

void TForm3::Image1Click(TObject*) { Close(); }

void TForm3::Klapka1Click(TObject*) { Application->Minimize(); }

void TForm3::Klapka2Click(TObject*) { Close(); }

}  // namespace kordal
