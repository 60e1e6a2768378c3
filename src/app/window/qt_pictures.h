// Pictures between Qt and the image buffers.
#pragma once

#include <QImage>

#include "image/fast_dib.h"

namespace ondulix {

// Redraws any picture into a 24-bit one of its size. Palette, 1- to 16-bit and
// 32-bit pictures are converted to 24-bit colour; the fourth byte of a 32-bit
// pixel is never alpha, so a picture whose fourth bytes are all 0 still shows
// its colours.
FastDIB ToPixels24(const QImage& graphic);

// A 24-bit QImage whose rows are laid out exactly like an image buffer's.
QImage ToImage(const FastDIB& dib);

// The QImage's pixels as a drawing surface; the image must be Format_BGR888.
SurfaceView SurfaceOf(QImage& image);

}  // namespace ondulix
