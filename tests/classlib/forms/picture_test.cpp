// Pictures and canvases, and windows grabbed to PNG: colours are $00BBGGRR and come out
// as the right pixels.
#include <filesystem>

#include "classlib/forms/forms.h"
#include "classlib/forms/image.h"
#include "classlib/forms/input_simulation.h"
#include "classlib/forms/resources.h"
#include "classlib/forms/screen.h"
#include "forms_test_environment.h"
#include "temp_directory.h"

namespace classlib {
namespace {

using forms_testing::FormsTest;

// The brush colour has to be set before FillRect, which paints with the canvas's current brush.
// Each pixel of the returned bitmap then holds the given colour, and the caller owns it.
std::unique_ptr<TBitmap> Solid(int width, int height, TColor color) {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetSize(width, height);
  bitmap->Canvas()->Brush()->SetColor(color);
  bitmap->Canvas()->FillRect(Bounds(0, 0, width, height));
  return bitmap;
}

TEST_F(FormsTest, ColoursAreBlueGreenRedWithRedInTheLowByte) {
  // Read byte by byte, 0x003129D6 is blue 0x31, green 0x29 and red 0xD6, which is why GetRValue
  // gives 0xD6.
  auto bitmap = Solid(2, 2, 0x003129D6);
  EXPECT_EQ(bitmap->Pixel(1, 1), 0x003129D6);
  EXPECT_EQ(GetRValue(0x003129D6), 0xD6);
  // clBtnFace stands for a system colour, so ColorToRGB has to resolve it to a plain colour whose
  // top byte is empty.
  EXPECT_EQ(ColorToRGB(clBtnFace) & 0xFF000000, 0);
}

TEST_F(FormsTest, DrawingOnePictureOntoAnotherAtTheOriginReplacesThatCorner) {
  auto big = Solid(10, 10, clBlue);
  auto small = Solid(4, 4, clRed);
  big->Canvas()->Draw(0, 0, small.get());
  // The small picture covers 0 to 3 in both directions, so (3, 3) is its last pixel and (4, 4) the
  // first that must stay blue.
  EXPECT_EQ(big->Pixel(3, 3), clRed);
  EXPECT_EQ(big->Pixel(4, 4), clBlue);
  EXPECT_EQ(big->Width(), 10);
}

TEST_F(FormsTest, AnImagesCanvasMakesABitmapOfTheControlsSize) {
  TForm* form = Create<TForm>(Application, CreateNew);
  TImage* image = Create<TImage>(form);
  image->SetBounds(0, 0, 18, 12);
  // The picture is empty until Canvas() is first asked for; that call makes the bitmap.
  EXPECT_TRUE(image->Picture()->Empty());
  image->Canvas()->Brush()->SetColor(clLime);
  image->Canvas()->FillRect(Bounds(0, 0, 18, 12));
  EXPECT_EQ(image->Picture()->Width(), 18);
  EXPECT_EQ(image->Picture()->Height(), 12);
  EXPECT_EQ(image->Picture()->Bitmap()->Pixel(17, 11), clLime);
  form->Free();
}

TEST_F(FormsTest, APictureLoadsFromTheResourcesByName) {
  TPicture picture;
  picture.SetResource("pictures/button_close_normal.png");
  EXPECT_EQ(picture.Width(), 18);
  EXPECT_EQ(picture.Height(), 18);
  EXPECT_EQ(picture.Resource(), "pictures/button_close_normal.png");
  TPicture copy;
  copy.Assign(&picture);
  EXPECT_EQ(copy.Width(), 18);
  // A name that is not among the resources raises instead of leaving an empty picture.
  EXPECT_THROW(picture.SetResource("pictures/none.png"), EResNotFound);
  copy.Assign(nullptr);
  EXPECT_TRUE(copy.Empty());
}

TEST_F(FormsTest, AFormWithoutAFormFileKeepsWhatItsCanvasWritesAndGrabsToPng) {
  vellum::testing::TTempDirectory folder;
  TForm* notice = Create<TForm>(Application, CreateNew);
  notice->SetName("FormX");
  // 3221974 is 0x003129D6 in decimal, the value the grabbed pixel is compared with below.
  notice->SetColor(3221974);
  notice->SetBorderStyle(bsNone);
  notice->SetPosition(poScreenCenter);
  notice->SetBounds(0, 0, 200, 20);
  notice->Show();
  TCanvas* canvas = notice->Canvas();
  canvas->Font()->SetName("Microsoft Sans Serif");
  canvas->Font()->SetSize(13);
  canvas->Font()->SetColor(clWhite);
  canvas->TextOut(40, 3, "na\xE8\xEDt\xE1m data...");
  std::string file = folder / "notice.png";
  ASSERT_TRUE(GrabWindowToFile(notice, file));
  TBitmap grabbed;
  grabbed.LoadFromFile(file);
  EXPECT_EQ(grabbed.Width(), 200);
  EXPECT_EQ(grabbed.Height(), 20);
  // The text starts at x 40, so (5, 10) shows bare background.
  EXPECT_EQ(grabbed.Pixel(5, 10), 0x003129D6) << "the form's colour";
  bool white = false;
  // Which pixels a glyph covers depends on the font, so the loops look for one pure white pixel
  // anywhere from the text's origin to the window's edge and stop at the first.
  for (int x = 40; x < 200 && !white; ++x)
    for (int y = 3; y < 20 && !white; ++y) white = grabbed.Pixel(x, y) == clWhite;
  EXPECT_TRUE(white) << "the text stays on the window";
  // Centred on the screen.
  EXPECT_EQ(notice->Left() + notice->Width() / 2, Screen->Width() / 2);
  notice->Free();
}

TEST_F(FormsTest, AFormDrawsItsPictureAsItsBackground) {
  vellum::testing::TTempDirectory folder;
  TForm* form = Create<TForm>(Application, CreateNew);
  form->SetBorderStyle(bsNone);
  form->SetBounds(0, 0, 30, 30);
  form->SetColor(clBlue);
  auto red = Solid(10, 10, clRed);
  form->Picture()->Assign(red.get());
  form->Show();
  std::string file = folder / "form.png";
  ASSERT_TRUE(GrabWindowToFile(form, file));
  TBitmap grabbed;
  grabbed.LoadFromFile(file);
  // The 10 by 10 picture covers (5, 5) but not (20, 20). Stretching or tiling it over the 30 by 30
  // form would turn the second pixel red as well.
  EXPECT_EQ(grabbed.Pixel(5, 5), clRed);
  EXPECT_EQ(grabbed.Pixel(20, 20), clBlue);
  form->Free();
}

}  // namespace
}  // namespace classlib
