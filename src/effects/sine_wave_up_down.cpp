// SineWaveUpDown: every column turned down by its own sine displacement.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "effects/effect_math.h"
#include "effects/effects.h"
#include "effects/pixel_gather.h"
#include "effects/row_workers.h"
#include "effects/sine_shift_table.h"

namespace ondulix {

// out(y, x) = in((y - dy(x)) mod H, x), dy(x) = Round(sin(x / (W / pi / peaks)) * amount)
// with amount clamped to [-H, H]: every column turns down by its dy. A peaks of 0
// leaves the frame alone; one that is not finite throws kInvalidOperation (the
// first sine's argument 0/0, or a NaN displacement, neither a pixel shift).
void SineWaveUpDown(FastDIB& frame, std::int32_t amount, float peaks, RowWorkers* workers, FastDIB* spare) {
    if (peaks == 0) return;
    const int w = frame.Width();
    const int h = frame.Height();
    if (w == 0 || h == 0) return;
    if (!std::isfinite(peaks)) throw EffectError(kInvalidOperation);
    const long double d = fx::SineDivisor(w, peaks);
    amount = fx::ClampToExtent(amount, h);

    const std::vector<std::int32_t> dy = fx::SineShiftTable(w, d, amount);
    if (std::all_of(dy.begin(), dy.end(), [](std::int32_t s) { return s == 0; })) return;

    FastDIB own;
    const FastDIB& source = fx::TakeAsSource(frame, spare, own);
    // Output pixel x of row y is pixel x of source row y - dy(x).
    const fx::ColumnShifts columns(dy, source);
    fx::ForRows(workers, h, [&](std::int32_t begin, std::int32_t end) {
        columns.MoveRows(frame, begin, end, h, [](int y) { return y; });
    });
}

}  // namespace ondulix
