/*
 * Holds images in memory, loads and saves them, and reports their changes. Drawing on a bitmap's
 * canvas changes the image directly and runs the bitmap's OnChange; for a bitmap inside a TPicture
 * that leads to GraphicChanged, which drops the resource name and passes the change on. Loading
 * decodes into a temporary image or bitmap first, so a failure leaves the old picture in place.
 */
#include "classlib/forms/picture.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include "classlib/core/property_table.h"
#include "classlib/forms/picture_impl.h"
#include "classlib/forms/qt_bridge.h"
#include "classlib/forms/resources.h"

namespace classlib {

const TClassInfo& TGraphic::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TGraphic, TPersistent>("TGraphic");
  return info;
}

const TClassInfo& TBitmap::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TBitmap, TGraphic>("TBitmap");
  return info;
}

TBitmap::TBitmap() : impl_(std::make_unique<TBitmapImpl>()), canvas_(std::make_unique<TCanvas>()) {
  // The canvas keeps the address of the image, so later code assigns to impl_->Image and must not
  // replace impl_ itself.
  canvas_->Impl().Image = &impl_->Image;
  canvas_->OnChange = TNotifyEvent::Bind<&TBitmap::CanvasChanged>(this);
}

TBitmap::~TBitmap() = default;

void TBitmap::CanvasChanged(TObject*) { Changed(); }

bool TBitmap::Empty() const { return impl_->Image.isNull(); }
int TBitmap::Width() const { return impl_->Image.width(); }
int TBitmap::Height() const { return impl_->Image.height(); }

void TBitmap::SetWidth(int width) { SetSize(width, Height()); }
void TBitmap::SetHeight(int height) { SetSize(Width(), height); }

// The same size returns without running OnChange; a width or height of zero or less empties the
// bitmap. Going from 4x4 to 6x2 keeps the upper left 4x2 pixels and adds two transparent columns.
void TBitmap::SetSize(int width, int height) {
  if (width == Width() && height == Height()) return;
  QImage image;
  if (width > 0 && height > 0) {
    image = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (!impl_->Image.isNull()) {
      QPainter painter(&image);
      // Copies the pixels with their alpha instead of blending them.
      painter.setCompositionMode(QPainter::CompositionMode_Source);
      painter.drawImage(0, 0, impl_->Image);
    }
  }
  impl_->Image = image;
  Changed();
}

// Points outside the bitmap read as black, and the alpha value is dropped.
TColor TBitmap::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= Width() || y >= Height()) return clBlack;
  QColor c = QColor::fromRgba(impl_->Image.pixel(x, y));
  return RGB(static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
             static_cast<std::uint8_t>(c.blue()));
}

void TBitmap::LoadFromBytes(const std::string& bytes) {
  QImage image;
  if (!image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size())))
    throw EInvalidGraphic("Bitmap image is not valid");
  impl_->Image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  Changed();
}

void TBitmap::LoadFromFile(const std::string& fileName) {
  QImage image;
  if (!image.load(ToQString(fileName))) throw EInvalidGraphic("Bitmap image is not valid: " + fileName);
  impl_->Image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  Changed();
}

void TBitmap::LoadFromResourceName(const std::string& name) { LoadFromBytes(FindResourceBytes(name)); }

// Writes PNG whatever the file name's extension. An empty bitmap cannot be saved and raises the
// exception too.
void TBitmap::SaveToFile(const std::string& fileName) const {
  if (!impl_->Image.save(ToQString(fileName), "PNG")) throw EInvalidGraphic("Cannot write " + fileName);
}

void TBitmap::Assign(const TPersistent* source) {
  if (const auto* bitmap = dynamic_cast<const TBitmap*>(source)) {
    impl_->Image = bitmap->impl_->Image;
    Changed();
    return;
  }
  if (const auto* picture = dynamic_cast<const TPicture*>(source)) {
    // The cast holds because TPicture keeps its graphic as a TBitmap. QImage shares its data until
    // one side is written to, so the copy is cheap and yet independent.
    impl_->Image = picture->Graphic() ? static_cast<TBitmap*>(picture->Graphic())->impl_->Image : QImage();
    Changed();
    return;
  }
  if (!source) {
    impl_->Image = QImage();
    Changed();
    return;
  }
  TGraphic::Assign(source);
}

const TClassInfo& TPicture::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TPicture, TPersistent>(
      "TPicture", {Property("Resource", &TPicture::Resource, &TPicture::SetResource).Default("")});
  return info;
}

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

// Creating the bitmap runs no OnChange. Afterwards Graphic is no longer null, though Empty stays
// true until the bitmap has pixels.
TBitmap* TPicture::Bitmap() {
  if (!bitmap_) {
    bitmap_ = std::make_unique<TBitmap>();
    bitmap_->OnChange = TNotifyEvent::Bind<&TPicture::GraphicChanged>(this);
  }
  return bitmap_.get();
}

void TPicture::SetResource(const std::string& name) {
  if (name.empty()) {
    bitmap_.reset();
  } else {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->LoadFromResourceName(name);
    // Bound after loading, so that the load does not reach GraphicChanged and the picture reports
    // a single change. The new object replaces the old one, and pointers from an earlier Bitmap
    // call become invalid.
    bitmap->OnChange = TNotifyEvent::Bind<&TPicture::GraphicChanged>(this);
    bitmap_ = std::move(bitmap);
  }
  resource_ = name;
  Changed();
}

// Clears the resource name, since the picture now comes from a file.
void TPicture::LoadFromFile(const std::string& fileName) {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->LoadFromFile(fileName);
  bitmap->OnChange = TNotifyEvent::Bind<&TPicture::GraphicChanged>(this);
  bitmap_ = std::move(bitmap);
  resource_.clear();
  Changed();
}

// The resource name is taken over from another TPicture only; a plain graphic leaves it empty.
void TPicture::Assign(const TPersistent* source) {
  const TGraphic* graphic = nullptr;
  std::string resource;
  if (const auto* picture = dynamic_cast<const TPicture*>(source)) {
    graphic = picture->Graphic();
    resource = picture->resource_;
  } else if (const auto* g = dynamic_cast<const TGraphic*>(source)) {
    graphic = g;
  } else if (source) {
    TPersistent::Assign(source);
    return;
  }
  if (graphic) {
    // Writes the image directly instead of calling the bitmap's Assign, which would run
    // GraphicChanged and so report the change twice. An existing bitmap object stays, with its
    // canvas.
    Bitmap()->Impl().Image = static_cast<const TBitmap*>(graphic)->Impl().Image;
  } else {
    bitmap_.reset();
  }
  resource_ = resource;
  Changed();
}

void TPicture::GraphicChanged(TObject*) {
  resource_.clear();  // drawn on: no longer the resource's picture
  Changed();
}

void TPicture::Changed() { OnChange(this); }

}  // namespace classlib
