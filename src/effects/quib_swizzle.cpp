#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "effects/effect_math.h"
#include "effects/effects.h"
#include "effects/pixel_gather.h"
#include "effects/row_workers.h"
#include "effects/simd.h"
#include "effects/sine_shift_table.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace ondulix {

namespace {

using fx::FoldedIndex;

#if defined(__x86_64__) && defined(__GNUC__)
// Byte masks that pick eight pixels out of sixteen (48 bytes loaded as three
// blocks): pixel 2i (forward) or pixel 14 - 2i (backward) for output pixel i.
// Output bytes 0-15 and 16-23 each OR three shuffles, one per block.
struct FoldMasks {
    alignas(16) std::int8_t m[2][2][3][16];  // [backward][output half][block][byte]

    FoldMasks() {
        for (int backward = 0; backward < 2; ++backward) {
            for (int half = 0; half < 2; ++half) {
                for (int block = 0; block < 3; ++block) {
                    for (int b = 0; b < 16; ++b) {
                        const int outByte = 16 * half + b;
                        const int i = outByte / 3;
                        const int pixel = backward != 0 ? 14 - 2 * i : 2 * i;
                        const int at = 3 * pixel + outByte % 3 - 16 * block;
                        m[backward][half][block][b] =
                            static_cast<std::int8_t>(outByte < 24 && at >= 0 && at < 16 ? at : -128);
                    }
                }
            }
        }
    }
};

// Output pixels [x, end) of a folded row, eight at a time from the sixteen
// source pixels starting at `from` (its first pixel, 3 bytes each), moving
// forward (2 pixels a step) or backward. Each step stores 16 bytes twice,
// the second's spare 8 bytes landing on the next pixels, written after it;
// the caller keeps every store inside the row. Returns the first x left.
__attribute__((target("ssse3"))) int FoldSsse3(const std::uint8_t* in, std::uint8_t* out, int x, int end, int from,
                                               bool backward) {
    static const FoldMasks masks;
    const auto mask = [&](int half, int block) {
        return _mm_load_si128(reinterpret_cast<const __m128i*>(masks.m[backward ? 1 : 0][half][block]));
    };
    const __m128i lo0 = mask(0, 0), lo1 = mask(0, 1), lo2 = mask(0, 2);
    const __m128i hi0 = mask(1, 0), hi1 = mask(1, 1), hi2 = mask(1, 2);
    for (; x + 8 <= end; x += 8, from += backward ? -16 : 16) {
        const std::uint8_t* p = in + 3 * static_cast<std::ptrdiff_t>(from);
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
        const __m128i lo =
            _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, lo0), _mm_shuffle_epi8(b, lo1)), _mm_shuffle_epi8(c, lo2));
        const __m128i hi =
            _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, hi0), _mm_shuffle_epi8(b, hi1)), _mm_shuffle_epi8(c, hi2));
        std::uint8_t* o = out + 3 * static_cast<std::ptrdiff_t>(x);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), lo);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 16), hi);
    }
    return x;
}
#endif

// Row r of the column fold: out(x) = in(fold(x)). The first half takes the
// even pixels forward, the second the odd ones backward from the far end.
void FoldRow(const std::uint8_t* in, std::uint8_t* out, int w, const std::vector<std::ptrdiff_t>& column,
             int lastColumnAt, [[maybe_unused]] bool simd) {
    const auto at = [&](int x) { return in + column[static_cast<std::size_t>(x)]; };
    const int half = (w + 1) / 2;  // columns whose fold is 2x
    int x = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    // Forward blocks read pixels 2x .. 2x + 15 and write up to pixel x + 10;
    // both stay in the row while 2x + 16 <= w, and the spare bytes land on
    // pixels of this half or of the second, written later.
    if (simd && w >= 16) x = FoldSsse3(in, out, 0, std::min(half, (w - 16) / 2 + 8), 0, false);
#endif
    fx::MovePixels(out, x, std::min(half, lastColumnAt), w, at);
    if (lastColumnAt < half) {
        std::memcpy(out + 3 * std::ptrdiff_t{lastColumnAt}, at(lastColumnAt), 3);
        fx::MovePixels(out, lastColumnAt + 1, half, w, at);
    }
    x = half;
    if (lastColumnAt >= half) {
        // Column w - 1 comes first in the second half when w is even.
        std::memcpy(out + 3 * std::ptrdiff_t{lastColumnAt}, at(lastColumnAt), 3);
        x = lastColumnAt + 1;
    }
#if defined(__x86_64__) && defined(__GNUC__)
    // Backward blocks for output x .. x + 7 read pixels 2w - 15 - 2x .. 2w - 2x
    // (all inside the row) and write up to pixel x + 10, which must stay
    // inside the row: x + 11 <= w.
    if (simd && x + 11 <= w) {
        const int blocks = (w - 11 - x) / 8 + 1;
        x = FoldSsse3(in, out, x, x + 8 * blocks, 2 * w - 15 - 2 * x, true);
    }
#endif
    fx::MovePixels(out, x, w, w, at);
}

}  // namespace

// out(y, x) = in((fold(y) - dy(fold(x))) mod H, fold(x)), fold(i) = 2i, or 2n - 1 - 2i
// once 2i passes the extent n, and dy(x) = Round(sin(x / (W / pi / (W - 1))) * amount)
// with amount clamped to [-H, H] (no shift for W = 1): the frame combed up and down,
// laid out with its mirror, upside-down and half-turned images as the four
// quarters of a picture twice the size, and that picture halved. Cannot fail.
void QuibSwizzle(FastDIB& frame, std::int32_t amount, RowWorkers* workers, FastDIB* spare) {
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
    FastDIB own;
    FastDIB& folded = fx::ScratchFor(frame, spare, own);
    const bool simd = fx::UseSimd();
    fx::ForRows(workers, h, [&](std::int32_t begin, std::int32_t end) {
        for (int r = begin; r < end; ++r) FoldRow(frame.Row(r), folded.Row(r), w, column, lastColumnAt, simd);
    });

    // Then the comb and the row fold: output pixel x of row y is pixel x of
    // folded row fold(y) - dy(fold(x)) (the comb pushes pixels down, so they are
    // read back upwards).
    const fx::ColumnShifts columns(back, folded);
    fx::ForRows(workers, h, [&](std::int32_t begin, std::int32_t end) {
        columns.MoveRows(frame, begin, end, h, [h](int y) { return FoldedIndex(y, h); });
    });
}

}  // namespace ondulix
