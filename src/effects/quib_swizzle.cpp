#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "effects/effect_math.h"
#include "effects/effects.h"
#include "effects/pixel_gather.h"
#include "effects/row_workers.h"
#include "effects/sine_shift_table.h"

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
void QuibSwizzle(FastDIB& frame, std::int32_t amount, RowWorkers* workers) {
    const int w = frame.Width();
    const int h = frame.Height();
    if (w == 0 || h == 0) return;

    // The comb: SineWaveUpDown's shifts with W - 1 half-waves, in single precision.
    const float peaks = static_cast<float>(w - 1);
    amount = fx::ClampToExtent(amount, h);
    const std::vector<std::int32_t> dy = peaks == 0 ? std::vector<std::int32_t>(static_cast<std::size_t>(w), 0)
                                                    : fx::SineShiftTable(w, fx::SineDivisor(w, peaks), amount);

    // The column fold first, into the one temporary: folded(r, x) = in(r, fold(x)).
    // Four-byte reads would pass the frame's end at its last pixel, so column
    // W - 1 moves alone, exactly.
    std::vector<std::ptrdiff_t> column(static_cast<std::size_t>(w));  // 3 * fold(x)
    std::vector<std::int32_t> back(static_cast<std::size_t>(w));      // dy(fold(x))
    int lastColumnAt = 0;
    for (int x = 0; x < w; ++x) {
        const int c = FoldedIndex(x, w);
        column[static_cast<std::size_t>(x)] = 3 * std::ptrdiff_t{c};
        back[static_cast<std::size_t>(x)] = dy[static_cast<std::size_t>(c)];
        if (c == w - 1) lastColumnAt = x;
    }
    FastDIB folded = fx::GatherBuffer(w, h);
    fx::ForRows(workers, h, [&](std::int32_t begin, std::int32_t end) {
        for (int r = begin; r < end; ++r) {
            const std::uint8_t* in = frame.Row(r);
            std::uint8_t* out = folded.Row(r);
            const auto at = [&](int x) { return in + column[static_cast<std::size_t>(x)]; };
            fx::MovePixels(out, 0, lastColumnAt, w, at);
            std::memcpy(out + 3 * std::ptrdiff_t{lastColumnAt}, at(lastColumnAt), 3);
            fx::MovePixels(out, lastColumnAt + 1, w, w, at);
        }
    });

    // Then the comb and the row fold: output pixel x of row y is pixel x of
    // folded row fold(y) - dy(fold(x)) (the comb pushes pixels down, so they are
    // read back upwards).
    const fx::ColumnShifts columns(back, folded);
    fx::ForRows(workers, h, [&](std::int32_t begin, std::int32_t end) {
        for (int y = begin; y < end; ++y) columns.MoveRow(frame.Row(y), FoldedIndex(y, h), h);
    });
}

}  // namespace ondulix
