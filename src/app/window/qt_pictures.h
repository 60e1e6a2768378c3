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

// The picture in Format_RGB32, written into `screen` (whose memory is reused
// while the size stays): the format a window's backing store takes with a
// plain copy, where painting a 24-bit picture converts every pixel on the way,
// slowly. The picture must be Format_BGR888.
void ToScreenFormat(const QImage& picture, QImage& screen);

// The QImage's pixels as a drawing surface; the image must be Format_BGR888.
SurfaceView SurfaceOf(QImage& image);

}  // namespace ondulix
