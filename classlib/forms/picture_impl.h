#pragma once
// The pixels behind a bitmap; included only by the forms layer's own sources.
#include <QImage>

namespace classlib {

struct TBitmapImpl {
  QImage Image;  // ARGB32 premultiplied; null while the bitmap is empty
};

}  // namespace classlib
