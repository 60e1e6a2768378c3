#include "app/window/qt_pictures.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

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

namespace {

// Pixels [x, w) of a row: B, G, R bytes to B, G, R, 255.
void RowToScreen(const std::uint8_t* in, std::uint32_t* out, int x, int w) {
    for (; x < w; ++x) {
        const std::uint8_t* p = in + 3 * x;
        out[x] = 0xFF000000u | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
// Four pixels at a time; each 16-byte load reads 4 bytes past the 12 it uses,
// so the last pixels of a row go through RowToScreen. Returns the first x left.
__attribute__((target("ssse3"))) int RowToScreenSsse3(const std::uint8_t* in, std::uint32_t* out, int w) {
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    int x = 0;
    for (; x + 6 <= w; x += 4) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_or_si128(_mm_shuffle_epi8(bytes, spread), opaque));
    }
    return x;
}
#endif

}  // namespace

void ToScreenFormat(const QImage& picture, QImage& screen) {
    if (screen.size() != picture.size() || screen.format() != QImage::Format_RGB32) {
        screen = QImage(picture.size(), QImage::Format_RGB32);
    }
#if defined(__x86_64__) && defined(__GNUC__)
    const bool ssse3 = __builtin_cpu_supports("ssse3");
#endif
    for (int y = 0; y < picture.height(); ++y) {
        const std::uint8_t* in = picture.constScanLine(y);
        auto* out = reinterpret_cast<std::uint32_t*>(screen.scanLine(y));
        int x = 0;
#if defined(__x86_64__) && defined(__GNUC__)
        if (ssse3) x = RowToScreenSsse3(in, out, picture.width());
#endif
        RowToScreen(in, out, x, picture.width());
    }
}

SurfaceView SurfaceOf(QImage& image) { return {image.bits(), image.width(), image.height(), image.bytesPerLine()}; }

}  // namespace ondulix
