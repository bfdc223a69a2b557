#pragma once
// TKlapka: a push button drawn as one of four pictures: normal, under the mouse,
// pressed and blocked. Each change of picture happens only when the button is not
// blocked and the picture is not empty; the image control's own handling follows in
// every case, so the button clicks whether blocked or not (a window that wants it
// inert disables it as a control and blocks it for the look).
#include <memory>

#include "classlib/forms/image.h"

namespace kordal {

class TKlapka : public classlib::TImage {
 public:
  explicit TKlapka(classlib::TComponent* owner);
  ~TKlapka() override;

  static const classlib::TClassInfo& StaticClass();
  const classlib::TClassInfo& ClassType() const override { return StaticClass(); }

  classlib::TPicture* obrazek_dolu() const { return dolu_.get(); }
  classlib::TPicture* obrazek_nahoru() const { return nahoru_.get(); }
  classlib::TPicture* obrazek_pres() const { return pres_.get(); }
  classlib::TPicture* obrazek_blok() const { return blok_.get(); }
  void Setobrazek_dolu(const classlib::TPicture* picture) { dolu_->Assign(picture); }
  void Setobrazek_nahoru(const classlib::TPicture* picture) { nahoru_->Assign(picture); }
  void Setobrazek_pres(const classlib::TPicture* picture) { pres_->Assign(picture); }
  void Setobrazek_blok(const classlib::TPicture* picture) { blok_->Assign(picture); }

  bool blokovano() const { return blokovano_; }
  // Stores the value and draws the blocked (true) or the normal (false) picture.
  void SetBlokovano(bool value);

  void HandleMouseEnter() override;
  void HandleMouseLeave() override;
  void HandleMouseDown(classlib::TMouseButton button, classlib::TShiftState shift, int x, int y) override;
  void HandleMouseUp(classlib::TMouseButton button, classlib::TShiftState shift, int x, int y) override;

 private:
  // Draws the picture at (0, 0) when the button is not blocked and the picture not empty.
  void ShowState(const classlib::TPicture* picture);

  std::unique_ptr<classlib::TPicture> dolu_;
  std::unique_ptr<classlib::TPicture> nahoru_;
  std::unique_ptr<classlib::TPicture> pres_;
  std::unique_ptr<classlib::TPicture> blok_;
  bool blokovano_ = false;
};

}  // namespace kordal
