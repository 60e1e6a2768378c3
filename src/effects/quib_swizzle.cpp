#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "effects/effect_math.h"
#include "effects/effects.h"

namespace ondulix {

namespace {

// Index into the frame of the picture twice the size, made of the frame and its
// mirror image laid side by side, halved again by keeping every other index
// from 0, as FastDIB::StretchTo keeps the top-left pixel of each 2 x 2 block:
// 2i in the first copy, or its mirror 2n - 1 - 2i in the second.
int FoldedIndex(int i, int n) {
    const long long twice = 2LL * i;  // 64 bits: 2i may pass INT_MAX on vast pictures
    return static_cast<int>(twice < n ? twice : 2LL * n - 1 - twice);
}

}  // namespace

// out(y, x) = in((fold(y) - dy(fold(x))) mod H, fold(x)), fold(i) = 2i, or 2n - 1 - 2i
// once 2i passes the extent n, and dy(x) = Round(sin(x / (W / pi / (W - 1))) * amount)
// with amount clamped to [-H, H] (no shift for W = 1): the frame combed up and down,
// laid out with its mirror, upside-down and half-turned images as the four
// quarters of a picture twice the size, and that picture halved. Cannot fail.
void QuibSwizzle(FastDIB& frame, std::int32_t amount) {
    const int w = frame.Width();
    const int h = frame.Height();
    if (w == 0 || h == 0) return;

    // The comb: SineWaveUpDown's shifts with W - 1 half-waves, in single precision.
    const float peaks = static_cast<float>(w - 1);
    const long double d = fx::SineDivisor(w, peaks);
    amount = fx::ClampToExtent(amount, h);

    // What output column x reads: the byte offset of its source column and that
    // column's negated shift (the comb pushes pixels, so it is read back upwards).
    std::vector<std::size_t> offset(static_cast<std::size_t>(w));
    std::vector<std::int32_t> back(static_cast<std::size_t>(w));
    for (int x = 0; x < w; ++x) {
        const int column = FoldedIndex(x, w);
        offset[static_cast<std::size_t>(x)] = 3 * static_cast<std::size_t>(column);
        back[static_cast<std::size_t>(x)] = peaks == 0 ? 0 : -fx::SineShift(column, d, amount);
    }

    FastDIB source;
    source.CopyFrom(frame);
    // Row r - dy for r - dy in [-H, 2H - 1] is rows[r - dy + H]: no wrap test per pixel.
    std::vector<const std::uint8_t*> rows(3 * static_cast<std::size_t>(h));
    for (std::size_t k = 0; k < rows.size(); ++k) rows[k] = source.Row(static_cast<int>(k % static_cast<std::size_t>(h)));

    for (int y = 0; y < h; ++y) {
        const std::uint8_t* const* band = rows.data() + FoldedIndex(y, h) + h;
        std::uint8_t* out = frame.Row(y);
        for (int x = 0; x < w; ++x, out += 3) {
            std::memcpy(out, band[back[static_cast<std::size_t>(x)]] + offset[static_cast<std::size_t>(x)], 3);
        }
    }
}

}  // namespace ondulix
