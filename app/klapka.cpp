/*
 * Draws a button by copying one of its pictures onto the image's canvas as the mouse enters,
 * leaves, presses and releases. Blocking replaces the picture at once and then holds it, because
 * the mouse handlers draw through ShowState, which does nothing while the flag is set.
 */
#include "app/klapka.h"

#include "classlib/core/property_table.h"

namespace kordal {

using namespace classlib;

const TClassInfo& TKlapka::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TKlapka, TImage>(
      "TKlapka", {Property("obrazek_dolu", &TKlapka::obrazek_dolu),
                  Property("obrazek_nahoru", &TKlapka::obrazek_nahoru),
                  Property("obrazek_pres", &TKlapka::obrazek_pres),
                  Property("obrazek_blok", &TKlapka::obrazek_blok),
                  Property("blokovano", &TKlapka::blokovano, &TKlapka::SetBlokovano).Default(false)});
  return info;
}

TKlapka::TKlapka(TComponent* owner)
    : TImage(owner),
      dolu_(std::make_unique<TPicture>()),
      nahoru_(std::make_unique<TPicture>()),
      pres_(std::make_unique<TPicture>()),
      blok_(std::make_unique<TPicture>()) {
  // Runs after the four pictures exist, because SetBlokovano reads one of them.
  SetBlokovano(false);
}

TKlapka::~TKlapka() = default;

void TKlapka::SetBlokovano(bool value) {
  blokovano_ = value;
  Canvas()->Draw(0, 0, (value ? blok_ : nahoru_)->Graphic());
}

void TKlapka::ShowState(const TPicture* picture) {
  if (!blokovano_ && !picture->Empty()) Canvas()->Draw(0, 0, picture->Graphic());
}

void TKlapka::HandleMouseEnter() {
  ShowState(pres_.get());
  TImage::HandleMouseEnter();
}

void TKlapka::HandleMouseLeave() {
  ShowState(nahoru_.get());
  TImage::HandleMouseLeave();
}

void TKlapka::HandleMouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  // Other buttons leave the picture alone but still reach the base class.
  if (button == mbLeft) ShowState(dolu_.get());
  TImage::HandleMouseDown(button, shift, x, y);
}

void TKlapka::HandleMouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  // A release shows the normal picture even with the mouse still over the button; the picture for
  // hovering returns at the next entry.
  if (button == mbLeft) ShowState(nahoru_.get());
  TImage::HandleMouseUp(button, shift, x, y);
}

}  // namespace kordal
