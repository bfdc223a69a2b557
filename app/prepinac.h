#pragma once
// TPrepinac: an on/off switch drawn as one of three pictures (on, off, blocked). A left
// press toggles it, unless it is blocked, before the image control's own handling, so
// that the click event at the release sees the new state.
#include <memory>

#include "classlib/forms/image.h"

namespace kordal {

class TPrepinac : public classlib::TImage {
 public:
  explicit TPrepinac(classlib::TComponent* owner);
  ~TPrepinac() override;

  static const classlib::TClassInfo& StaticClass();
  const classlib::TClassInfo& ClassType() const override { return StaticClass(); }

  // The pictures belong to the switch; setting one copies the given picture and
  // changes nothing on screen.
  classlib::TPicture* obrazek_dolu() const { return dolu_.get(); }
  classlib::TPicture* obrazek_nahoru() const { return nahoru_.get(); }
  classlib::TPicture* obrazek_blok() const { return blok_.get(); }
  void Setobrazek_dolu(const classlib::TPicture* picture) { dolu_->Assign(picture); }
  void Setobrazek_nahoru(const classlib::TPicture* picture) { nahoru_->Assign(picture); }
  void Setobrazek_blok(const classlib::TPicture* picture) { blok_->Assign(picture); }

  bool blokovano() const { return blokovano_; }
  // True shows the blocked picture; false leaves the picture shown as it is.
  void SetBlokovano(bool value);
  bool checked() const { return checked_; }
  // Shows the on or the off picture, then stores the state; no click event.
  void SetChecked(bool value);

  void HandleMouseDown(classlib::TMouseButton button, classlib::TShiftState shift, int x, int y) override;

 private:
  std::unique_ptr<classlib::TPicture> dolu_;
  std::unique_ptr<classlib::TPicture> nahoru_;
  std::unique_ptr<classlib::TPicture> blok_;
  bool blokovano_ = false;
  bool checked_ = false;
};

}  // namespace kordal
