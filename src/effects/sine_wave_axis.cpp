#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "effects/effect_math.h"
#include "effects/effects.h"

namespace ondulix {

namespace {

// A peaks that is not finite makes the first sine's argument 0/0 (infinite) or
// the displacement a NaN (NaN); neither can become a pixel shift.
void RejectNonFinite(float peaks) {
    if (!std::isfinite(peaks)) throw EffectError(kInvalidOperation);
}

// Runs of neighbouring columns that share one displacement move together.
struct ColumnRun {
    int begin;
    int end;
    std::int32_t shift;
};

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

    std::vector<ColumnRun> runs;
    for (int x = 0; x < w; ++x) {
        const std::int32_t dy = fx::SineShift(x, d, amount);
        if (!runs.empty() && runs.back().shift == dy) runs.back().end = x + 1;
        else runs.push_back({x, x + 1, dy});
    }

    FastDIB source;
    source.CopyFrom(frame);
    // Row y - dy for y - dy in [-H, 2H - 1] is rows[y - dy + H]: no wrap test per pixel.
    std::vector<const std::uint8_t*> rows(3 * static_cast<std::size_t>(h));
    for (std::size_t k = 0; k < rows.size(); ++k) rows[k] = source.Row(static_cast<int>(k % static_cast<std::size_t>(h)));

    for (int y = 0; y < h; ++y) {
        const std::uint8_t* const* band = rows.data() + y + h;
        std::uint8_t* out = frame.Row(y);
        for (const ColumnRun& run : runs) {
            const std::size_t offset = 3 * static_cast<std::size_t>(run.begin);
            std::memcpy(out + offset, band[-run.shift] + offset, 3 * static_cast<std::size_t>(run.end - run.begin));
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

    // Each row is rotated in place: the shorter of its two parts waits in this
    // buffer while the longer one slides over.
    std::vector<std::uint8_t> part(3 * (static_cast<std::size_t>(w) / 2 + 1));
    for (int y = 0; y < h; ++y) {
        const std::int32_t dx = fx::SineShift(y, d, amount);
        // The row's new pixel x is its old pixel x + r (mod W).
        std::int32_t r = -dx;  // |dx| <= W, so negating is safe
        if (r < 0) r += w;
        else if (r > w - 1) r -= w;
        if (r == 0) continue;
        std::uint8_t* row = frame.Row(y);
        const std::size_t head = 3 * static_cast<std::size_t>(r);          // old pixels [0, r)
        const std::size_t tail = 3 * static_cast<std::size_t>(w - r);      // old pixels [r, W)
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
