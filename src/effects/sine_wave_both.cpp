#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "effects/effect_math.h"
#include "effects/effects.h"

namespace ondulix {

namespace {

// extent / pi / peaks, failing as the FPU would: a peaks of 0 divides by zero,
// or makes 0/0, an invalid operation, when the picture is empty.
long double CheckedDivisor(int extent, float peaks) {
    if (peaks == 0) throw EffectError(extent == 0 ? kInvalidOperation : kDivisionByZero);
    return fx::SineDivisor(extent, peaks);
}

}  // namespace

// out(y, x) = in((y + dy(x)) mod H, (x + dx(y)) mod W), where
// dy(x) = Round(sin(x / (W / pi / peaksUpDown)) * upDown) and
// dx(y) = Round(sin(y / (H / pi / peaksLeftRight)) * leftRight), the amounts
// first clamped to the picture. A peaks of 0 throws kDivisionByZero; a peaks
// that is not finite throws kInvalidOperation; the frame is unchanged then.
void SineWaveBoth(FastDIB& frame, std::int32_t upDown, std::int32_t leftRight, float peaksUpDown,
                  float peaksLeftRight) {
    const int w = frame.Width();
    const int h = frame.Height();
    // Within one picture size, every shifted index needs at most one wrap.
    upDown = fx::ClampToExtent(upDown, h);
    leftRight = fx::ClampToExtent(leftRight, w);
    const long double d1 = CheckedDivisor(w, peaksUpDown);
    const long double d2 = CheckedDivisor(h, peaksLeftRight);
    if (w == 0 || h == 0) return;
    // An infinite peaks makes the first sine's argument 0/0, a NaN one a NaN
    // displacement that no integer can hold.
    if (!std::isfinite(peaksUpDown) || !std::isfinite(peaksLeftRight)) throw EffectError(kInvalidOperation);

    // The displacements depend on the column or the row alone: W + H sines, not W x H.
    std::vector<std::int32_t> dy(static_cast<std::size_t>(w));
    for (int x = 0; x < w; ++x) dy[static_cast<std::size_t>(x)] = fx::SineShift(x, d1, upDown);
    std::vector<std::int32_t> dx(static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) dx[static_cast<std::size_t>(y)] = fx::SineShift(y, d2, leftRight);

    FastDIB source;
    source.CopyFrom(frame);
    // Source row y + dy for y + dy in [-H, 2H - 1] is rows[y + dy + H]: no wrap test per pixel.
    std::vector<const std::uint8_t*> rows(3 * static_cast<std::size_t>(h));
    for (std::size_t k = 0; k < rows.size(); ++k) rows[k] = source.Row(static_cast<int>(k % static_cast<std::size_t>(h)));

    const std::int32_t* shift = dy.data();
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* const* band = rows.data() + y + h;
        // Row y reads the columns rotated by dx(y): x + s for x < W - s, x + s - W after.
        int s = dx[static_cast<std::size_t>(y)];
        if (s < 0) s += w;
        else if (s > w - 1) s -= w;
        std::uint8_t* out = frame.Row(y);
        int x = 0;
        for (; x < w - s; ++x, out += 3) std::memcpy(out, band[shift[x]] + 3 * (x + s), 3);
        for (; x < w; ++x, out += 3) std::memcpy(out, band[shift[x]] + 3 * (x + s - w), 3);
    }
}

}  // namespace ondulix
