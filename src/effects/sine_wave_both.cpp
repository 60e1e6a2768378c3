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

// A row's column turn: bytes before splitByte read `before` further on, the
// rest `after` (negative: back across the row).
struct Turn {
    std::int64_t splitByte;
    std::ptrdiff_t before, after;
};

// One row of a band: each span from at(span), the source of its first pixel
// before the turn, moved by the turn. A span that the split cuts moves pixel
// by pixel, each on its own side.
template <typename At>
void MoveBandRow(std::uint8_t* out, const fx::Span* first, const fx::Span* last, const fx::Span* wide, int w,
                 const Turn& turn, const At& at) {
    const std::int64_t bandEnd = std::int64_t{last[-1].dst} + last[-1].len;
    if (turn.splitByte >= bandEnd) {
        fx::MoveSpans(out, first, last, wide, [&](const fx::Span& sp) { return at(sp) + turn.before; });
        return;
    }
    if (turn.splitByte <= first->dst) {
        fx::MoveSpans(out, first, last, wide, [&](const fx::Span& sp) { return at(sp) + turn.after; });
        return;
    }
    for (const fx::Span* sp = first; sp < last; ++sp) {
        if (std::int64_t{sp->dst} + sp->len <= turn.splitByte) {
            fx::MoveSpans(out, sp, sp + 1, wide, [&](const fx::Span& s) { return at(s) + turn.before; });
        } else if (sp->dst >= turn.splitByte) {
            fx::MoveSpans(out, sp, sp + 1, wide, [&](const fx::Span& s) { return at(s) + turn.after; });
        } else {
            const std::uint8_t* from = at(*sp) - sp->dst;  // column 0 of the span's source row
            const std::int64_t split = turn.splitByte / 3;
            fx::MovePixels(out, sp->dst / 3, (sp->dst + sp->len) / 3, w, [&](int x) {
                return from + 3 * std::ptrdiff_t{x} + (x < split ? turn.before : turn.after);
            });
        }
    }
}

}  // namespace

// out(y, x) = in((y + dy(x)) mod H, (x + dx(y)) mod W), where
// dy(x) = Round(sin(x / (W / pi / peaksUpDown)) * upDown) and
// dx(y) = Round(sin(y / (H / pi / peaksLeftRight)) * leftRight), the amounts
// first clamped to the picture. A peaks of 0 throws kDivisionByZero; a peaks
// that is not finite throws kInvalidOperation; the frame is unchanged then.
void SineWaveBoth(FastDIB& frame, std::int32_t upDown, std::int32_t leftRight, float peaksUpDown, float peaksLeftRight,
                  RowWorkers* workers, FastDIB* spare) {
    const int w = frame.Width();
    const int h = frame.Height();
    // Within one picture size, every shifted index needs at most one wrap.
    upDown = fx::ClampToExtent(upDown, h);
    leftRight = fx::ClampToExtent(leftRight, w);
    const long double d1 = fx::CheckedSineDivisor(w, peaksUpDown);
    const long double d2 = fx::CheckedSineDivisor(h, peaksLeftRight);
    if (w == 0 || h == 0) return;
    // An infinite peaks makes the first sine's argument 0/0, a NaN one a NaN
    // displacement that no integer can hold.
    if (!std::isfinite(peaksUpDown) || !std::isfinite(peaksLeftRight)) throw EffectError(kInvalidOperation);

    // The displacements depend on the column or the row alone: W + H sines, not W x H.
    const std::vector<std::int32_t> dy = fx::SineShiftTable(w, d1, upDown);
    const std::vector<std::int32_t> dx = fx::SineShiftTable(h, d2, leftRight);
    const auto still = [](const std::vector<std::int32_t>& shifts) {
        return std::all_of(shifts.begin(), shifts.end(), [](std::int32_t s) { return s == 0; });
    };
    if (still(dy) && still(dx)) return;

    FastDIB own;
    const FastDIB& source = fx::TakeAsSource(frame, spare, own);
    // Output pixel x of row y is pixel x + dx(y) of source row y + dy(x); the
    // spans hold the row part, each output row adds its own column turn.
    const std::vector<fx::Span> spans = fx::SpansOfEqualShift(dy, source.RowBytes());
    const fx::Span* wide = spans.data() + fx::WideSpans(spans, w);
    const std::vector<fx::Band> bands = fx::BandsOf(spans);

    // Each row's column turn: columns x < split read x + s, the others x + s - W.
    std::vector<Turn> turns(static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) {
        const std::int64_t s = fx::WrapOnce(dx[static_cast<std::size_t>(y)], w);
        turns[static_cast<std::size_t>(y)] = {3 * (w - s), 3 * s, 3 * (s - w)};
    }

    // Tiles of rows, a band of columns at a time down each tile, as
    // ColumnShifts does and for the same reason: every span then reads with
    // one stride from row to row.
    fx::ForRows(workers, h, [&](std::int32_t begin, std::int32_t end) {
        for (int tile = begin; tile < end; tile += fx::kTileRows) {
            const int tileEnd = std::min(end, tile + fx::kTileRows);
            for (const fx::Band& band : bands) {
                const fx::Span* first = spans.data() + band.first;
                const fx::Span* last = spans.data() + band.last;
                for (int y = tile; y < tileEnd; ++y) {
                    const Turn& turn = turns[static_cast<std::size_t>(y)];
                    std::uint8_t* out = frame.Row(y);
                    if (std::int64_t{y} + band.minShift >= 0 && std::int64_t{y} + band.maxShift <= h - 1) {
                        const std::uint8_t* base = source.Row(y);
                        MoveBandRow(out, first, last, wide, w, turn,
                                    [base](const fx::Span& sp) { return base + sp.src; });
                    } else {
                        MoveBandRow(out, first, last, wide, w, turn, [&](const fx::Span& sp) {
                            return source.Row(static_cast<int>(fx::WrapOnce(std::int64_t{y} + sp.shift, h))) + sp.dst;
                        });
                    }
                }
            }
        }
    });
}

}  // namespace ondulix
