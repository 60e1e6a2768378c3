#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "effects/effect_math.h"
#include "effects/effects.h"
#include "effects/pixel_gather.h"
#include "effects/sine_shift_table.h"

namespace ondulix {

namespace {

// A peaks that is not finite makes the first sine's argument 0/0 (infinite) or
// the displacement a NaN (NaN); neither can become a pixel shift.
void RejectNonFinite(float peaks) {
    if (!std::isfinite(peaks)) throw EffectError(kInvalidOperation);
}

}  // namespace

// out(y, x) = in((y - dy(x)) mod H, x), dy(x) = Round(sin(x / (W / pi / peaks)) * amount)
// with amount clamped to [-H, H]: every column turns down by its dy. A peaks of 0
// leaves the frame alone; one that is not finite throws kInvalidOperation.
void SineWaveUpDown(FastDIB& frame, std::int32_t amount, float peaks) {
    if (peaks == 0) return;
    const int w = frame.Width();
    const int h = frame.Height();
    if (w == 0 || h == 0) return;
    RejectNonFinite(peaks);
    const long double d = fx::SineDivisor(w, peaks);
    amount = fx::ClampToExtent(amount, h);

    const std::vector<std::int32_t> dy = fx::SineShiftTable(w, d, amount);
    const auto [minDy, maxDy] = std::minmax_element(dy.begin(), dy.end());
    if (*minDy == 0 && *maxDy == 0) return;

    const FastDIB source = fx::GatherCopy(frame);
    // Output pixel x of row y is pixel x of source row y - dy(x).
    const std::vector<fx::Span> spans = fx::SpansOfEqualShift(dy, -std::ptrdiff_t{source.RowBytes()});
    const fx::Span* first = spans.data();
    const fx::Span* last = first + spans.size();
    const fx::Span* wide = first + fx::WideSpans(spans, w);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* out = frame.Row(y);
        if (std::int64_t{y} - *maxDy >= 0 && std::int64_t{y} - *minDy <= h - 1) {
            const std::uint8_t* base = source.Row(y);
            fx::MoveSpans(out, first, last, wide, [base](const fx::Span& s) { return base + s.src; });
        } else {
            fx::MoveSpans(out, first, last, wide, [&](const fx::Span& s) {
                std::int64_t row = std::int64_t{y} - s.shift;
                if (row < 0) row += h;
                else if (row > h - 1) row -= h;
                return source.Row(static_cast<int>(row)) + s.dst;
            });
        }
    }
}

// out(y, x) = in(y, (x - dx(y)) mod W), dx(y) = Round(sin(y / (H / pi / peaks)) * amount)
// with amount clamped to [-W, W]: every row turns right by its dx. A peaks of 0
// leaves the frame alone; one that is not finite throws kInvalidOperation.
void SineWaveLeftRight(FastDIB& frame, std::int32_t amount, float peaks) {
    if (peaks == 0) return;
    const int w = frame.Width();
    const int h = frame.Height();
    if (w == 0 || h == 0) return;
    RejectNonFinite(peaks);
    const long double d = fx::SineDivisor(h, peaks);
    amount = fx::ClampToExtent(amount, w);

    const std::vector<std::int32_t> dx = fx::SineShiftTable(h, d, amount);
    // Each row is rotated in place: the shorter of its two parts waits in this
    // buffer while the longer one slides over.
    std::vector<std::uint8_t> part(3 * (static_cast<std::size_t>(w) / 2 + 1));
    for (int y = 0; y < h; ++y) {
        // The row's new pixel x is its old pixel x + r (mod W).
        std::int64_t r = -std::int64_t{dx[static_cast<std::size_t>(y)]};
        if (r < 0) r += w;
        else if (r > w - 1) r -= w;
        if (r == 0) continue;
        std::uint8_t* row = frame.Row(y);
        const std::size_t head = 3 * static_cast<std::size_t>(r);      // old pixels [0, r)
        const std::size_t tail = 3 * static_cast<std::size_t>(w - r);  // old pixels [r, W)
        if (head <= tail) {
            std::memcpy(part.data(), row, head);
            std::memmove(row, row + head, tail);
            std::memcpy(row + tail, part.data(), head);
        } else {
            std::memcpy(part.data(), row + head, tail);
            std::memmove(row + tail, row, head);
            std::memcpy(row, part.data(), tail);
        }
    }
}

}  // namespace ondulix
