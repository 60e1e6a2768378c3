// The arithmetic that defines where RadialWaves fetches each pixel from, in
// extended precision with double stores where the effect stores doubles. The
// routine's schedules (radial_waves.cpp) and the sub-pixel chain
// (displacement_chain.cpp) both take their positions from here.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "effects/effect_math.h"
#include "effects/effects.h"
#include "effects/fetch_wrap.h"

namespace ondulix::radial {

// Offset of pixel p from the centre, stretched by the aspect factor. p - centre
// is exact in extended (half-integers below 2^31); the product is rounded to
// extended and then stored as double.
inline double AxisOffset(std::int32_t p, double centre, double aspect) {
    return static_cast<double>((static_cast<long double>(p) - centre) * aspect);
}

// d = sqrt(u*u + v*v) stored as double: each square is rounded to extended, so is
// their sum and its square root, and only the root is rounded once more, to
// double.
inline double Distance(double u, double v) {
    const long double uu = static_cast<long double>(u) * u;
    const long double vv = static_cast<long double>(v) * v;
    return static_cast<double>(std::sqrt(uu + vv));
}

// s = sin(angle) * amplitude stored as double, with angle = d / L * 2pi' +
// phaseRad left to right in extended; reflective mode takes |sin(angle)|.
inline double Shift(double d, std::int32_t L, float phaseRad, std::int32_t amplitude, bool reflective) {
    const long double angle = static_cast<long double>(d) / L * fx::kTwoPiPrime + phaseRad;
    const long double sine = std::sin(angle);
    return static_cast<double>((reflective ? std::fabs(sine) : sine) * amplitude);
}

// Fetch position along one axis, left to right in extended, stored as double:
// plain (s + offset) / aspect + centre, reflective s * offset / aspect + centre.
inline double Position(double s, double offset, double aspect, double centre, bool reflective) {
    const long double ls = s;
    return static_cast<double>(reflective ? ls * offset / aspect + centre : (ls + offset) / aspect + centre);
}

// Index of the pixel fetched along an axis of n pixels, from the rounded
// position: stored into a 32-bit value (low 32 bits), then clamped (reflective)
// or wrapped (plain). The rounding cannot overflow 64 bits: |s| <= 2^31 and
// |offset / aspect| <= n / 2 < 2^30, so |position| < 2^62.
template <bool kReflective>
inline std::int32_t FetchIndex(std::int64_t rounded, std::int32_t n) {
    const std::int32_t c = fx::Wrap32(rounded);
    if constexpr (kReflective) return std::clamp(c, 0, n - 1);
    return static_cast<std::uint32_t>(c) < static_cast<std::uint32_t>(n) ? c : fx::WrapFetch(c, n);
}

// The numbers every pixel of a W x H frame shares: the centre, the aspect
// factors that stretch the shorter side's offsets, 2 x wavelength as a 32-bit
// value and the phase in radians, stored in single precision.
struct Geometry {
    std::int32_t L;
    float phaseRad;
    double cx, cy, ax, ay;
};

// Throws EffectError, as the routine does before any pixel changes, for a
// 2 x wavelength of 0 (0 for 0 and for INT32_MIN; the first pixel's distance is
// 0 only in a 1 x 1 frame: 0 / 0 there, d / 0 elsewhere) and for a phase that
// is not finite (the sine of an infinite angle, and the rounding of a NaN, are
// invalid). W and H are positive.
inline Geometry MakeGeometry(std::int32_t W, std::int32_t H, std::int32_t wavelength, float phase) {
    Geometry g{};
    g.L = fx::AddWrap(wavelength, wavelength);
    if (g.L == 0) throw EffectError(W == 1 && H == 1 ? kInvalidOperation : kDivisionByZero);
    if (!std::isfinite(phase)) throw EffectError(kInvalidOperation);
    g.phaseRad = static_cast<float>(fx::kPiPrime * static_cast<long double>(phase) / 180);
    g.cx = static_cast<double>(static_cast<long double>(W - 1) / 2);
    g.cy = static_cast<double>(static_cast<long double>(H - 1) / 2);
    const double hw = static_cast<double>(static_cast<long double>(W) / 2);
    const double hh = static_cast<double>(static_cast<long double>(H) / 2);
    g.ax = 1;
    g.ay = 1;
    if (hw < hh) g.ax = static_cast<double>(static_cast<long double>(hh) / hw);
    if (hw > hh) g.ay = static_cast<double>(static_cast<long double>(hw) / hh);
    return g;
}

}  // namespace ondulix::radial
