#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "effects/effect_math.h"
#include "effects/effects.h"
#include "effects/pixel_gather.h"
#include "effects/row_workers.h"
#include "effects/sine_shift_table.h"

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
void SineWaveBoth(FastDIB& frame, std::int32_t upDown, std::int32_t leftRight, float peaksUpDown, float peaksLeftRight,
                  RowWorkers* workers) {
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
    const std::vector<std::int32_t> dy = fx::SineShiftTable(w, d1, upDown);
    const std::vector<std::int32_t> dx = fx::SineShiftTable(h, d2, leftRight);
    // Plain values rather than a structured binding: the row loop's lambda
    // captures them, which clang 14 does not allow for bindings.
    const auto [lowest, highest] = std::minmax_element(dy.begin(), dy.end());
    const std::int32_t minDy = *lowest, maxDy = *highest;
    const bool rowsStill = std::all_of(dx.begin(), dx.end(), [](std::int32_t s) { return s == 0; });
    if (minDy == 0 && maxDy == 0 && rowsStill) return;

    const FastDIB source = fx::GatherCopy(frame, workers);
    // Output pixel x of row y is pixel x + dx(y) of source row y + dy(x); the
    // spans hold the row part, each output row adds its own column turn.
    const std::vector<fx::Span> spans = fx::SpansOfEqualShift(dy, source.RowBytes());
    const fx::Span* first = spans.data();
    const fx::Span* last = first + spans.size();
    const fx::Span* wide = first + fx::WideSpans(spans, w);

    fx::ForRows(workers, h, [&](std::int32_t begin, std::int32_t end) {
        for (int y = begin; y < end; ++y) {
            // Columns x < split read x + s, the others x + s - W.
            const std::int64_t s = fx::WrapOnce(dx[static_cast<std::size_t>(y)], w);
            const std::int64_t split = w - s;
            const std::ptrdiff_t before = 3 * s;
            const std::ptrdiff_t after = 3 * (s - w);
            // The span that holds column split, if the split falls inside one, is
            // moved pixel by pixel; those left of it read with before, right with after.
            const auto startsAfter = [](std::int64_t byte, const fx::Span& sp) { return byte < sp.dst; };
            const fx::Span* cut = std::upper_bound(first, last, 3 * split, startsAfter) - 1;
            const fx::Span* right = cut + 1;
            if (split == w)
                cut = right = last;
            else if (cut->dst == 3 * split)
                right = cut;

            std::uint8_t* out = frame.Row(y);
            const auto rowOf = [&](std::int32_t shift) {
                return source.Row(static_cast<int>(fx::WrapOnce(std::int64_t{y} + shift, h)));
            };
            if (std::int64_t{y} + minDy >= 0 && std::int64_t{y} + maxDy <= h - 1) {
                const std::uint8_t* base = source.Row(y);
                fx::MoveSpans(out, first, cut, wide, [&](const fx::Span& sp) { return base + sp.src + before; });
                if (cut != right) {
                    fx::MovePixels(out, cut->dst / 3, (cut->dst + cut->len) / 3, w, [&](int x) {
                        return base + (cut->src - cut->dst) + 3 * std::ptrdiff_t{x} + (x < split ? before : after);
                    });
                }
                fx::MoveSpans(out, right, last, wide, [&](const fx::Span& sp) { return base + sp.src + after; });
            } else {
                fx::MoveSpans(out, first, cut, wide,
                              [&](const fx::Span& sp) { return rowOf(sp.shift) + sp.dst + before; });
                if (cut != right) {
                    const std::uint8_t* from = rowOf(cut->shift);
                    fx::MovePixels(out, cut->dst / 3, (cut->dst + cut->len) / 3, w,
                                   [&](int x) { return from + 3 * std::ptrdiff_t{x} + (x < split ? before : after); });
                }
                fx::MoveSpans(out, right, last, wide,
                              [&](const fx::Span& sp) { return rowOf(sp.shift) + sp.dst + after; });
            }
        }
    });
}

}  // namespace ondulix
