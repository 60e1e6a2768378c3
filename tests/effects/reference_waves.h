// Literal versions of RadialWaves, WaterDisplace and ResampleBilinear: the loops
// exactly as the effects are defined, one pixel at a time, in the defined loop
// order and precision, with the faults of an FPU whose exceptions are unmasked.
// They share no code with the routines under test (not even the constants), so
// the tests hold the fast routines to an independent oracle, bit for bit; the
// faulting arithmetic steps are reference_fpu.h's, shared with reference_effects.h.
//
// Where the defined loops would read outside the picture, the oracle takes the
// sound choice the routines document: -c is negated in 64 bits (INT32_MIN counts
// as -2^31), a bilinear neighbour past the last row or column is held on it, and
// an empty picture cannot be sampled.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>

#include "effects/effects.h"
#include "image/fast_dib.h"
#include "reference_fpu.h"

namespace ondulix::waves_reference {

inline constexpr long double kPiPrime = 3.1415926535897932383L;
inline constexpr long double kTwoPiPrime = 6.2831853071795864766L;

// A 64-bit value stored into a 32-bit integer: the low 32 bits.
inline std::int32_t Store32(std::int64_t v) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

using reference_fpu::Divide;
using reference_fpu::Round64;
using reference_fpu::Sin;

// Plain wrap of a fetch position (negative positions one less than a true wrap).
inline std::int32_t Wrap(std::int32_t c, std::int32_t n) {
    if (c < 0) {
        c = static_cast<std::int32_t>((n - 1) - (-static_cast<std::int64_t>(c)) % n);
    } else if (c > n - 1) {
        c = c % n;
    }
    return c;
}

inline void CopyPixel(const FastDIB& from, std::int32_t row, std::int32_t column, FastDIB& to, std::int32_t y,
                      std::int32_t x) {
    std::memcpy(to.Row(y) + 3 * x, from.Row(row) + 3 * column, 3);
}

inline void RadialWaves(FastDIB& frame, std::int32_t amplitude, std::int32_t wavelength, float phase, bool reflective) {
    const std::int32_t W = frame.Width();
    const std::int32_t H = frame.Height();
    FastDIB t(W, H);
    const float phaseRad = static_cast<float>((kPiPrime * phase) / 180);
    const double cx = static_cast<long double>(W - 1) / 2;
    const double cy = static_cast<long double>(H - 1) / 2;
    const double hw = static_cast<long double>(W) / 2;
    const double hh = static_cast<long double>(H) / 2;
    double ax = 1;
    double ay = 1;
    if (hw < hh) {
        ax = static_cast<long double>(hh) / hw;
        ay = 1;
    } else if (hw > hh) {
        ax = 1;
        ay = static_cast<long double>(hw) / hh;
    }
    const std::int32_t L = Store32(2 * static_cast<std::int64_t>(wavelength));
    for (std::int32_t y = 0; y < H; ++y) {
        for (std::int32_t x = 0; x < W; ++x) {
            const double u = (static_cast<long double>(x) - cx) * ax;
            const double v = (static_cast<long double>(y) - cy) * ay;
            const double d = std::sqrt(static_cast<long double>(u) * u + static_cast<long double>(v) * v);
            const long double angle = Divide(d, L) * kTwoPiPrime + phaseRad;
            double s;
            double X;
            double Y;
            if (reflective) {
                s = std::fabs(Sin(angle)) * amplitude;
                X = static_cast<long double>(s) * u / ax + cx;
                Y = static_cast<long double>(s) * v / ay + cy;
            } else {
                s = Sin(angle) * amplitude;
                X = (static_cast<long double>(s) + u) / ax + cx;
                Y = (static_cast<long double>(s) + v) / ay + cy;
            }
            std::int32_t c = Store32(Round64(X));
            std::int32_t r = Store32(Round64(Y));
            if (reflective) {
                c = std::clamp(c, 0, W - 1);
                r = std::clamp(r, 0, H - 1);
            } else {
                c = Wrap(c, W);
                r = Wrap(r, H);
            }
            CopyPixel(frame, r, c, t, y, x);
        }
    }
    if (t.SizeBytes() > 0) std::memcpy(frame.Bits(), t.Bits(), t.SizeBytes());
}

inline void ResampleBilinear(FastDIB& buffer, std::int32_t newWidth, std::int32_t newHeight) {
    const std::int32_t w = buffer.Width();
    const std::int32_t h = buffer.Height();
    if (newWidth == w && newHeight == h) return;
    FastDIB t(newWidth, newHeight);
    const float sx = Divide(newWidth, w - 1);
    const float sy = Divide(newHeight, h - 1);
    if (w == 0 && newWidth > 0 && newHeight > 0) throw EffectError(kInvalidOperation);
    for (std::int32_t y = 0; y < newHeight; ++y) {
        const float fy = y / static_cast<long double>(sy);
        const std::int32_t iy = static_cast<std::int32_t>(fy);
        const float wy1 = fy - static_cast<long double>(iy);
        const float wy0 = 1 - static_cast<long double>(wy1);
        const float wy[2] = {wy0, wy1};
        for (std::int32_t x = 0; x < newWidth; ++x) {
            const float fx = x / static_cast<long double>(sx);
            const std::int32_t ix = static_cast<std::int32_t>(fx);
            const float wx1 = fx - static_cast<long double>(ix);
            const float wx0 = 1 - static_cast<long double>(wx1);
            const float wx[2] = {wx0, wx1};
            float red = 0;
            float green = 0;
            float blue = 0;
            for (int i = 0; i < 2; ++i) {
                for (int j = 0; j < 2; ++j) {
                    const float weight = static_cast<long double>(wx[i]) * wy[j];
                    const Bgr p = buffer.ReadPixel(std::min(iy + j, h - 1), std::min(ix + i, w - 1));
                    red = p.red * static_cast<long double>(weight) + red;
                    green = p.green * static_cast<long double>(weight) + green;
                    blue = p.blue * static_cast<long double>(weight) + blue;
                }
            }
            const auto channel = [](float sum) { return static_cast<std::uint32_t>(Round64(sum)); };
            t.WritePixel(y, x, channel(blue) + 256 * channel(green) + 65536 * channel(red));
        }
    }
    buffer.Resize(newWidth, newHeight);
    if (t.SizeBytes() > 0) std::memcpy(buffer.Bits(), t.Bits(), t.SizeBytes());
}

inline void WaterDisplace(std::int32_t upDown, std::int32_t leftRight, const FastDIB& map, FastDIB& frame) {
    const std::int32_t W = frame.Width();
    const std::int32_t H = frame.Height();
    FastDIB m;
    m.CopyFrom(map);
    if (m.Width() != W || m.Height() != H) waves_reference::ResampleBilinear(m, W, H);
    // entry [x][y]
    std::vector<float> table(static_cast<std::size_t>(W) * static_cast<std::size_t>(H));
    const auto entry = [&](std::int32_t x, std::int32_t y) -> float& {
        return table[static_cast<std::size_t>(x) * static_cast<std::size_t>(H) + static_cast<std::size_t>(y)];
    };
    for (std::int32_t y = 0; y < H; ++y) {
        for (std::int32_t x = 0; x < W; ++x) {
            const Bgr p = m.ReadPixel(y, x);
            entry(x, y) = std::max({p.red, p.green, p.blue}) / 255.0L;
        }
    }
    m.CopyFrom(frame);
    for (std::int32_t y = 0; y < H; ++y) {
        for (std::int32_t x = 0; x < W; ++x) {
            const float b = entry(x, y);
            const std::int32_t rowSum = Store32(static_cast<std::int64_t>(y) + upDown);
            const std::int32_t columnSum = Store32(static_cast<std::int64_t>(x) + leftRight);
            std::int32_t r = Store32(Round64(static_cast<long double>(upDown) * b + rowSum));
            std::int32_t c = Store32(Round64(static_cast<long double>(leftRight) * b + columnSum));
            if (r < 0) r = static_cast<std::int32_t>((H - 1) - (-static_cast<std::int64_t>(r)) % H);
            if (r > H - 1) r = r % H;
            if (c < 0) c = static_cast<std::int32_t>((W - 1) - (-static_cast<std::int64_t>(c)) % W);
            if (c > W - 1) c = c % W;
            CopyPixel(m, r, c, frame, y, x);
        }
    }
}

}  // namespace ondulix::waves_reference
