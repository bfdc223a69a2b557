#pragma once
// Pictures: a bitmap with its canvas, and TPicture, the holder that image controls
// publish. Pictures come from PNG files: of the program's resources (by resource name,
// as form files give them) or from disk.
#include <memory>
#include <string>

#include "classlib/core/event.h"
#include "classlib/core/persistent.h"
#include "classlib/forms/canvas.h"

namespace classlib {

struct TBitmapImpl;

// A picture of some format; here every picture is a bitmap.
class TGraphic : public TPersistent {
 public:
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  virtual bool Empty() const = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;

  TNotifyEvent OnChange;

 protected:
  void Changed() { OnChange(this); }
};

class TBitmap : public TGraphic {
 public:
  TBitmap();
  ~TBitmap() override;

  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  bool Empty() const override;
  int Width() const override;
  int Height() const override;
  // Keeps the pixels that still fit; new pixels are transparent.
  void SetWidth(int width);
  void SetHeight(int height);
  void SetSize(int width, int height);
  // Drawing on the canvas changes the bitmap's pixels.
  TCanvas* Canvas() const { return canvas_.get(); }
  // The pixel as $00BBGGRR (transparent pixels read as black).
  TColor Pixel(int x, int y) const;

  // EInvalidGraphic for a file or resource that is not a readable image.
  void LoadFromFile(const std::string& fileName);
  void LoadFromResourceName(const std::string& name);
  void LoadFromBytes(const std::string& bytes);
  void SaveToFile(const std::string& fileName) const;  // PNG

  void Assign(const TPersistent* source) override;

  TBitmapImpl& Impl() const { return *impl_; }

 private:
  void CanvasChanged(TObject* sender);

  std::unique_ptr<TBitmapImpl> impl_;
  std::unique_ptr<TCanvas> canvas_;
};

class TPicture : public TPersistent {
 public:
  TPicture();
  ~TPicture() override;

  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  // Null while the picture is empty.
  TGraphic* Graphic() const { return bitmap_.get(); }
  // The bitmap, created empty when there is none.
  TBitmap* Bitmap();
  bool Empty() const { return !bitmap_ || bitmap_->Empty(); }
  int Width() const { return bitmap_ ? bitmap_->Width() : 0; }
  int Height() const { return bitmap_ ? bitmap_->Height() : 0; }

  // The resource the picture was loaded from ("" when none): the form files' way of
  // naming a picture. Setting it loads the picture; an empty name empties it.
  const std::string& Resource() const { return resource_; }
  void SetResource(const std::string& name);
  void LoadFromFile(const std::string& fileName);

  // Copies a picture or a graphic (a null source empties the picture); runs OnChange.
  void Assign(const TPersistent* source) override;

  TNotifyEvent OnChange;

 private:
  void Changed();
  void GraphicChanged(TObject* sender);

  std::unique_ptr<TBitmap> bitmap_;
  std::string resource_;
};

// An image that cannot be read.
class EInvalidGraphic : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace classlib
