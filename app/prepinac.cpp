/*
 * Keeps three pictures of its own and assigns one of them to the image control's displayed picture
 * when the state changes. A left press and the property checked both go through SetChecked,
 * blocking goes through SetBlokovano. Neither setter looks at the other's flag, so the display
 * shows whichever picture was assigned last. The pictures must be filled before a setter runs,
 * because a later change to one of them reaches the display only with the next assignment.
 */
#include "app/prepinac.h"

#include "classlib/core/property_table.h"

namespace kordal {

using namespace classlib;

const TClassInfo& TPrepinac::StaticClass() {
  // The three pictures are listed with a getter alone, the two flags with getter and setter, so
  // that writing a flag through the table also changes the picture. The defaults given here must
  // agree with the initial values of blokovano_ and checked_ in the class.
  static const TClassInfo info = MakeClassInfo<TPrepinac, TImage>(
      "TPrepinac", {Property("obrazek_dolu", &TPrepinac::obrazek_dolu),
                    Property("obrazek_nahoru", &TPrepinac::obrazek_nahoru),
                    Property("obrazek_blok", &TPrepinac::obrazek_blok),
                    Property("blokovano", &TPrepinac::blokovano, &TPrepinac::SetBlokovano).Default(false),
                    Property("checked", &TPrepinac::checked, &TPrepinac::SetChecked).Default(false)});
  return info;
}

// The three picture objects exist from construction to destruction and are never replaced, only
// assigned to, so their getters do not return null. Nothing is assigned to the displayed picture
// here; that waits for the first setter call.
TPrepinac::TPrepinac(TComponent* owner)
    : TImage(owner),
      dolu_(std::make_unique<TPicture>()),
      nahoru_(std::make_unique<TPicture>()),
      blok_(std::make_unique<TPicture>()) {}

TPrepinac::~TPrepinac() = default;

void TPrepinac::SetChecked(bool value) {
  // The picture comes first: if Assign raises, checked_ still holds the old state.
  Picture()->Assign(value ? dolu_.get() : nahoru_.get());
  checked_ = value;
}

void TPrepinac::SetBlokovano(bool value) {
  blokovano_ = value;
  // Blocking leaves checked_ alone, so the on or off state outlasts it.
  if (value) Picture()->Assign(blok_.get());
}

void TPrepinac::HandleMouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  // Only the toggle depends on the button and on blokovano_. The base handler below runs for every
  // press, so a blocked switch still gets the image control's ordinary mouse handling.
  if (button == mbLeft && !blokovano_) SetChecked(!checked_);
  TImage::HandleMouseDown(button, shift, x, y);
}

}  // namespace kordal
