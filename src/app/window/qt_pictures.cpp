#include "app/window/qt_pictures.h"

#include <cstring>

namespace ondulix {

FastDIB ToPixels24(const QImage& graphic) {
    QImage rgb = graphic;
    switch (rgb.format()) {
        case QImage::Format_ARGB32:
        case QImage::Format_ARGB32_Premultiplied:
            // Keep the colour bytes as they are, whatever the fourth byte says.
            rgb.reinterpretAsFormat(QImage::Format_RGB32);
            break;
        default:
            break;
    }
    if (rgb.format() != QImage::Format_BGR888) rgb = rgb.convertToFormat(QImage::Format_BGR888);
    FastDIB dib(rgb.width(), rgb.height());
    for (int y = 0; y < dib.Height(); ++y)
        std::memcpy(dib.Row(y), rgb.constScanLine(y), static_cast<std::size_t>(dib.Width()) * 3);
    return dib;
}

QImage ToImage(const FastDIB& dib) {
    QImage image(dib.Width(), dib.Height(), QImage::Format_BGR888);
    if (!image.isNull()) dib.DrawTo(SurfaceOf(image), 0, 0);
    return image;
}

SurfaceView SurfaceOf(QImage& image) { return {image.bits(), image.width(), image.height(), image.bytesPerLine()}; }

}  // namespace ondulix
