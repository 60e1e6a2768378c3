// SineWaveLeftRight: every row turned right by its own sine displacement.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "effects/effect_math.h"
#include "effects/effects.h"
#include "effects/row_workers.h"
#include "effects/sine_shift_table.h"

namespace ondulix {

// out(y, x) = in(y, (x - dx(y)) mod W), dx(y) = Round(sin(y / (H / pi / peaks)) * amount)
// with amount clamped to [-W, W]: every row turns right by its dx. A peaks of 0
// leaves the frame alone; one that is not finite throws kInvalidOperation (the
// first sine's argument 0/0, or a NaN displacement, neither a pixel shift).
void SineWaveLeftRight(FastDIB& frame, std::int32_t amount, float peaks, RowWorkers* workers) {
    if (peaks == 0) return;
    const int w = frame.Width();
    const int h = frame.Height();
    if (w == 0 || h == 0) return;
    if (!std::isfinite(peaks)) throw EffectError(kInvalidOperation);
    const long double d = fx::SineDivisor(h, peaks);
    amount = fx::ClampToExtent(amount, w);

    const std::vector<std::int32_t> dx = fx::SineShiftTable(h, d, amount);
    fx::ForRows(workers, h, [&](std::int32_t begin, std::int32_t end) {
        // Each row is rotated in place: the shorter of its two parts waits in this
        // buffer while the longer one slides over.
        std::vector<std::uint8_t> part(3 * (static_cast<std::size_t>(w) / 2 + 1));
        for (int y = begin; y < end; ++y) {
            // The row's new pixel x is its old pixel x + r (mod W).
            const std::int64_t r = fx::WrapOnce(-std::int64_t{dx[static_cast<std::size_t>(y)]}, w);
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
    });
}

}  // namespace ondulix
