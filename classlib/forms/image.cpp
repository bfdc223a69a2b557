/*
 * Paints a picture on the parent's window and redraws when the picture or a display option
 * changes. Changes arrive through PictureChanged, which fits the bounds first if AutoSize is on;
 * Paint then reads the options to place the image.
 */
#include "classlib/forms/image.h"

#include "classlib/core/property_table.h"
#include "classlib/forms/picture_impl.h"
#include "classlib/forms/qt_bridge.h"

namespace classlib {

const TClassInfo& TImage::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TImage, TGraphicControl>(
      "TImage", {Property("AutoSize", &TImage::AutoSize, &TImage::SetAutoSize).Default(false),
                 Property("Center", &TImage::Center, &TImage::SetCenter).Default(false),
                 Property("Picture", &TImage::Picture),
                 Property("Stretch", &TImage::Stretch, &TImage::SetStretch).Default(false),
                 Property("Transparent", &TImage::Transparent, &TImage::SetTransparent).Default(false)});
  return info;
}

TImage::TImage(TComponent* owner) : TGraphicControl(owner), picture_(std::make_unique<TPicture>()) {
  picture_->OnChange = TNotifyEvent::Bind<&TImage::PictureChanged>(this);
  SetBounds(0, 0, 105, 105);
}

TImage::~TImage() = default;

TCanvas* TImage::Canvas() {
  // An empty picture has no pixels to draw on, so it gets a bitmap of the control's present size.
  if (picture_->Empty()) picture_->Bitmap()->SetSize(Width(), Height());
  return picture_->Bitmap()->Canvas();
}

void TImage::SetStretch(bool stretch) {
  stretch_ = stretch;
  Invalidate();
}

void TImage::SetCenter(bool center) {
  center_ = center;
  Invalidate();
}

void TImage::SetTransparent(bool transparent) {
  transparent_ = transparent;
  Invalidate();
}

void TImage::SetAutoSize(bool autoSize) {
  autoSize_ = autoSize;
  // An empty picture leaves the bounds alone, so the control does not shrink to nothing. Turning
  // AutoSize off keeps the current size.
  if (autoSize_ && !picture_->Empty()) SetBounds(Left(), Top(), picture_->Width(), picture_->Height());
}

void TImage::PictureChanged(TObject*) {
  if (autoSize_ && !picture_->Empty()) SetBounds(Left(), Top(), picture_->Width(), picture_->Height());
  // Needed besides SetBounds, as a new picture of the same size must be redrawn too.
  Invalidate();
}

void TImage::Paint() {
  if (picture_->Empty()) return;
  const QImage& image = static_cast<TBitmap*>(picture_->Graphic())->Impl().Image;
  // The qualified name matters: TImage::Canvas is the picture's own canvas, and the image would be
  // drawn onto itself.
  TGraphicControl::Canvas()->Impl().Paint([&](QPainter& painter) {
    // Stretch wins over Center when both are set.
    if (stretch_) {
      painter.drawImage(QRect(0, 0, Width(), Height()), image);
    } else if (center_) {
      // In a control 105 wide, an image of 45 starts at 30 and one of 205 at -50, its middle
      // showing.
      painter.drawImage((Width() - image.width()) / 2, (Height() - image.height()) / 2, image);
    } else {
      painter.drawImage(0, 0, image);
    }
  });
}

}  // namespace classlib
