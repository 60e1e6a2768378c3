// Slow, literal versions of the sine waves and the swizzle: the loops exactly as
// the effects are defined, one pixel at a time, in the defined loop order, with
// the floating-point faults of an FPU whose exceptions are unmasked. The tests
// hold the fast routines to these bit for bit. Like reference_waves.h, they
// share no code with the routines under test, not even the constants: only the
// routines' interface (effects.h, the error texts) and the image buffer. The
// faulting arithmetic steps are reference_fpu.h's, shared with reference_waves.h.
#pragma once

#include <cstdint>
#include <cstring>

#include "effects/effects.h"
#include "image/fast_dib.h"
#include "reference_fpu.h"

namespace ondulix::reference {

// Pi rounded to the 64-bit mantissa of the extended type.
inline constexpr long double kPi = 3.1415926535897932385L;

using reference_fpu::Divide;
using reference_fpu::Round32;
using reference_fpu::Sin;

inline void CopyPixel(const FastDIB& from, int fromRow, int fromColumn, FastDIB& to, int toRow, int toColumn) {
    std::memcpy(to.Row(toRow) + 3 * toColumn, from.Row(fromRow) + 3 * fromColumn, 3);
}

inline void CopyAllOver(const FastDIB& t, FastDIB& frame) {
    for (int y = 0; y < frame.Height(); ++y)
        std::memcpy(frame.Row(y), t.Row(y), 3 * static_cast<std::size_t>(frame.Width()));
}

inline void SineWaveBoth(FastDIB& frame, std::int32_t upDown, std::int32_t leftRight, float peaksUpDown,
                         float peaksLeftRight) {
    const int w = frame.Width();
    const int h = frame.Height();
    if (leftRight > w)
        leftRight = w;
    else if (leftRight < -w)
        leftRight = -w;
    if (upDown > h)
        upDown = h;
    else if (upDown < -h)
        upDown = -h;
    const long double d1 = Divide(Divide(w, kPi), peaksUpDown);
    const long double d2 = Divide(Divide(h, kPi), peaksLeftRight);
    FastDIB t(w, h);
    for (int x = 0; x <= w - 1; ++x) {
        for (int y = 0; y <= h - 1; ++y) {
            const std::int32_t dy = Round32(Sin(Divide(x, d1)) * upDown);
            const std::int32_t dx = Round32(Sin(Divide(y, d2)) * leftRight);
            int row = y + dy;
            if (row < 0)
                row += h;
            else if (row > h - 1)
                row -= h;
            int col = x + dx;
            if (col < 0)
                col += w;
            else if (col > w - 1)
                col -= w;
            CopyPixel(frame, row, col, t, y, x);
        }
    }
    CopyAllOver(t, frame);
}

inline void SineWaveUpDown(FastDIB& frame, std::int32_t amount, float peaks) {
    if (peaks == 0) return;
    const int w = frame.Width();
    const int h = frame.Height();
    const long double d = Divide(Divide(w, kPi), peaks);
    if (amount > h)
        amount = h;
    else if (amount < -h)
        amount = -h;
    FastDIB t(w, h);
    for (int x = 0; x <= w - 1; ++x) {
        const std::int32_t dy = Round32(Sin(Divide(x, d)) * amount);
        for (int y = 0; y <= h - 1; ++y) {
            int r = y + dy;
            if (r < 0)
                r += h;
            else if (r > h - 1)
                r -= h;
            CopyPixel(frame, y, x, t, r, x);
        }
    }
    CopyAllOver(t, frame);
}

inline void SineWaveLeftRight(FastDIB& frame, std::int32_t amount, float peaks) {
    if (peaks == 0) return;
    const int w = frame.Width();
    const int h = frame.Height();
    const long double d = Divide(Divide(h, kPi), peaks);
    if (amount > w)
        amount = w;
    else if (amount < -w)
        amount = -w;
    FastDIB t(w, h);
    for (int y = 0; y <= h - 1; ++y) {
        const std::int32_t dx = Round32(Sin(Divide(y, d)) * amount);
        for (int x = 0; x <= w - 1; ++x) {
            int c = x + dx;
            if (c < 0)
                c += w;
            else if (c > w - 1)
                c -= w;
            CopyPixel(frame, y, x, t, y, c);
        }
    }
    CopyAllOver(t, frame);
}

inline void QuibSwizzle(FastDIB& frame, std::int32_t amount) {
    const int w = frame.Width();
    const int h = frame.Height();
    FastDIB s(2 * w, 2 * h);
    reference::SineWaveUpDown(frame, amount, static_cast<float>(w - 1));
    frame.DrawTo(s.Surface(), 0, 0);
    frame.MirrorHorizontal();
    frame.DrawTo(s.Surface(), w, 0);
    frame.MirrorHorizontal();
    frame.FlipVertical();
    frame.DrawTo(s.Surface(), 0, h);
    frame.MirrorHorizontal();
    frame.DrawTo(s.Surface(), w, h);
    s.StretchTo(frame.Surface(), 0, 0, w, h);
}

}  // namespace ondulix::reference
