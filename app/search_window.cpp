#include "app/search_window.h"

#include "app/klapka.h"
#include "classlib/core/property_table.h"
#include "classlib/forms/application.h"

namespace kordal {

using namespace classlib;

TForm6* Form6 = nullptr;

const TClassInfo& TForm6::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TForm6, TForm>(
      "TForm6", {}, {PublishedField("Klapka1", &TForm6::Klapka1), PublishedField("Klapka2", &TForm6::Klapka2)},
      {PublishedMethod<&TForm6::Klapka1Click>("Klapka1Click"), PublishedMethod<&TForm6::Klapka2Click>("Klapka2Click")});
  return info;
}

void TForm6::Klapka1Click(TObject*) { Application->Minimize(); }

void TForm6::Klapka2Click(TObject*) { Close(); }

}  // namespace kordal
