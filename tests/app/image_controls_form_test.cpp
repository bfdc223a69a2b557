// A window of the browser's kind read from a form file: background, switch and button
// pictures from the resources, and the drag strip; grabbed to PNG and checked.
#include "app/image_controls.h"
#include "app/klapka.h"
#include "app/prepinac.h"
#include "app/presunovac.h"
#include "classlib/core/form_resources.h"
#include "classlib/core/property_table.h"
#include "classlib/forms/forms.h"
#include "classlib/forms/input_simulation.h"
#include "forms_test_environment.h"
#include "temp_directory.h"

namespace kordal {
namespace {

using namespace classlib;
using forms_testing::FormsTest;

// The window class that the form text below names. Its published members are what the reader
// connects to that text.
class TStripForm : public TForm {
 public:
  using TForm::TForm;
  // The strings must match the object names and the OnClick value in the form text, since the
  // reader finds fields and handlers by name. The table is built on the first call and shared
  // afterwards.
  static const TClassInfo& StaticClass() {
    static const TClassInfo info = MakeClassInfo<TStripForm, TForm>(
        "TStripForm", {},
        {PublishedField("CheckBox15", &TStripForm::CheckBox15), PublishedField("Klapka11", &TStripForm::Klapka11),
         PublishedField("Presunovac1", &TStripForm::Presunovac1)},
        {PublishedMethod<&TStripForm::Klapka11Click>("Klapka11Click")});
    return info;
  }
  const TClassInfo& ClassType() const override { return StaticClass(); }
  void Klapka11Click(TObject*) { ++closes; }

  // Filled in while the form text is read, not by a constructor; they stay null if a name is not
  // matched.
  TPrepinac* CheckBox15 = nullptr;
  TKlapka* Klapka11 = nullptr;
  TPresunovac* Presunovac1 = nullptr;
  int closes = 0;
};

// The positions here are the ones the test relies on: the switch at 14,90, the button at 616,4,
// and a strip that ends 100 short of the 640 width, at x = 540, and 25 down.
constexpr const char* kFormText = R"(object Form1: TStripForm
  Width = 640
  Height = 550
  BorderStyle = bsNone
  Position = poScreenCenter
  Picture.Resource = 'pictures/main_background.png'
  object CheckBox15: TPrepinac
    Left = 14
    Top = 90
    Width = 30
    Height = 22
    Hint = '1/'
    obrazek_dolu.Resource = 'pictures/issue_01_on.png'
    obrazek_nahoru.Resource = 'pictures/issue_01_off.png'
    obrazek_blok.Resource = 'pictures/issue_01_blocked.png'
    checked = True
  end
  object Klapka11: TKlapka
    Left = 616
    Top = 4
    Width = 18
    Height = 18
    Cursor = crUpArrow
    Hint = 'Zavřít'
    Picture.Resource = 'pictures/button_close_normal.png'
    obrazek_dolu.Resource = 'pictures/button_close_pressed.png'
    obrazek_nahoru.Resource = 'pictures/button_close_normal.png'
    obrazek_pres.Resource = 'pictures/button_close_hover.png'
    obrazek_blok.Resource = 'pictures/button_close_blocked.png'
    OnClick = Klapka11Click
  end
  object Presunovac1: TPresunovac
    _left = 50
    _right = 100
    _bottom = 25
  end
end
)";

// Compares the whole picture with the part of the grab whose top left corner is at left, top, and
// stops at the first difference. The const_cast only serves to reach Bitmap(); no pixel is
// written.
bool SamePixels(const TBitmap& grabbed, int left, int top, const TPicture& picture) {
  TBitmap& bitmap = *const_cast<TPicture&>(picture).Bitmap();
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x)
      if (grabbed.Pixel(left + x, top + y) != bitmap.Pixel(x, y)) return false;
  return true;
}

TEST_F(FormsTest, ABrowserWindowReadFromItsFormFileDrawsItsPictures) {
  // Both registrations must come before Create, which looks up the form text by class name and the
  // control classes by the names in that text.
  RegisterImageControls();
  RegisterFormResource("TStripForm", kFormText, "strip_form.form");
  TStripForm* form = Create<TStripForm>(Application);
  ASSERT_NE(form->CheckBox15, nullptr);
  ASSERT_NE(form->Presunovac1, nullptr);
  EXPECT_TRUE(form->CheckBox15->checked());
  EXPECT_EQ(form->CheckBox15->Hint(), "1/");
  // The form text is UTF-8, while the property holds one byte per character: ř becomes F8 and í
  // becomes ED.
  EXPECT_EQ(form->Klapka11->Hint(), "Zav\xF8\xEDt");
  EXPECT_EQ(form->Presunovac1->_right, 100);
  // x = 300 lies between 50 and 540 and y = 10 within the top 25, so the window reports a caption
  // there.
  EXPECT_EQ(form->WindowHitTest(300, 10), HTCAPTION);
  form->Show();

  vellum::testing::TTempDirectory folder;
  std::string file = folder / "strip_form.png";
  ASSERT_TRUE(GrabWindowToFile(form, file));
  TBitmap grabbed;
  grabbed.LoadFromFile(file);
  EXPECT_EQ(grabbed.Width(), 640);
  EXPECT_EQ(grabbed.Height(), 550);
  // The text sets checked to True, so the pressed-down picture is expected at the switch's Left
  // and Top.
  EXPECT_TRUE(SamePixels(grabbed, 14, 90, *form->CheckBox15->obrazek_dolu())) << "the switch shows its on picture";
  EXPECT_TRUE(SamePixels(grabbed, 616, 4, *form->Klapka11->obrazek_nahoru()));
  // KORDAL_KEEP_GRABS names a folder that keeps the grab, to be looked at.
  if (const char* keep = std::getenv("KORDAL_KEEP_GRABS")) GrabWindowToFile(form, std::string(keep) + "/strip_form.png");

  SimulateClick(form->CheckBox15, 3, 3);
  EXPECT_FALSE(form->CheckBox15->checked());
  // These are window coordinates, 4 in from the button's corner at 616,4. The height is within the
  // strip's, but x = 620 is past its right end at 540, so the press reaches the button instead of
  // dragging the window.
  SimulateMouseMove(form, 620, 8);
  SimulateClick(form, 620, 8);
  EXPECT_EQ(form->closes, 1);
  form->Free();
}

}  // namespace
}  // namespace kordal
