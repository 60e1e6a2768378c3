// RadialWaves: rings laid round the centre of the frame.
//
// out(y, x) = in(Fetch(Round(Y)), Fetch(Round(X))), where X and Y are the pixel's
// position moved by s = sin(d / (2 * wavelength) * 2pi' + phaseRad) * amplitude
// and d is its distance from the centre with the shorter side stretched to the
// longer. Plain mode adds s to both offsets and wraps; reflective mode scales
// the offsets by |s| and clamps to the edges. A 2 * wavelength of 0 throws
// EffectError before any pixel changes.
//
// The definition is the handful of functions at the top of this file, in
// extended precision with double stores where the effect stores doubles. The
// routine itself is a schedule over them:
//  - offsets depend on the column or the row alone, so they are tables;
//  - the four pixels mirrored about the centre have offsets that are exact
//    negatives of each other, so they share one distance and one sine;
//  - the sine and the positions are estimated in double precision with a proven
//    error bound; a position is taken from the estimate only when the estimate
//    is farther than that bound from every rounding boundary (k + 1/2), and
//    otherwise the exact extended computation decides. Every pixel is therefore
//    the one the definition gives.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "effects/effect_math.h"
#include "effects/effects.h"
#include "effects/fetch_wrap.h"

namespace ondulix {
namespace {

// ---- The defining arithmetic ------------------------------------------------

// Offset of pixel p from the centre, stretched by the aspect factor. p - centre
// is exact in extended (half-integers below 2^31); the product is rounded to
// extended and then stored as double.
double AxisOffset(std::int32_t p, double centre, double aspect) {
    return static_cast<double>((static_cast<long double>(p) - centre) * aspect);
}

// d = sqrt(u*u + v*v) stored as double: each square is rounded to extended, so is
// their sum and its square root, and only the root is rounded once more, to
// double.
double Distance(double u, double v) {
    const long double uu = static_cast<long double>(u) * u;
    const long double vv = static_cast<long double>(v) * v;
    return static_cast<double>(std::sqrt(uu + vv));
}

// s = sin(angle) * amplitude stored as double, with angle = d / L * 2pi' +
// phaseRad left to right in extended; reflective mode takes |sin(angle)|.
double Shift(double d, std::int32_t L, float phaseRad, std::int32_t amplitude, bool reflective) {
    const long double angle = static_cast<long double>(d) / L * fx::kTwoPiPrime + phaseRad;
    const long double sine = std::sin(angle);
    return static_cast<double>((reflective ? std::fabs(sine) : sine) * amplitude);
}

// Fetch position along one axis, left to right in extended, stored as double:
// plain (s + offset) / aspect + centre, reflective s * offset / aspect + centre.
double Position(double s, double offset, double aspect, double centre, bool reflective) {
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

// ---- The schedule -------------------------------------------------------------

// Error bound of the double-precision estimates. Notation: e = 2^-53 and E =
// 2^-64 are the unit roundoffs of double and extended; u and v are the exact
// offsets of the tables, shared by both computations; D = sqrt(u^2 + v^2),
// T = D * 2pi' / |L|, A = amplitude, phi = phaseRad.
//
//  distance  exact: d = D(1+t), |t| <= e + 4E (four extended roundings: two
//            squares, their sum, the root; then one to double); estimate sqrt(u*u + v*v) in double: |t| <= 2.01e. So the
//            two differ by at most D * 2^-51.
//  angle     exact: (d / L)(1+E) * 2pi'(1+E) + phi, rounded in extended;
//            estimate: d' * K + phi in double with K = 2pi'/L (1+E)(1+e).
//            The products differ by at most T(2^-51 + 3e + 3E) <= T * 2^-50, the
//            sums by that plus (T + |phi|)(e + E): in all <= (T + |phi|) 2^-49.
//            We use Ea = (Tmax + |phi|) 2^-48.
//  sine      |sin a' - sin a| <= |a' - a| (sine is 1-Lipschitz). The estimate
//            EstimatedSine is within 2^-48 of the true sine (see there), the
//            library's extended sine within 2 ulp (<= 4E): in all
//            <= Ea + 2^-47. The same holds for |sin|.
//  shift     the exact s rounds A*sin in extended and then in double, the
//            estimate rounds it once in double; |sin| <= 1, so
//            |s' - s| <= |A| (Ea + 2^-47 + 2e + E) <= |A| (Ea + 2^-46) = Es.
//  position  plain: (s + u) / a + c; the estimate multiplies by fl(1/a) instead
//            of dividing. Both sides make at most four roundings relative to
//            magnitudes bounded by M = (|A| + Es + Umax) / a + c, and the
//            shifts differ by Es / a, so |X' - X| <= Es / a + M 2^-49 = epsilon.
//            Reflective: s * u / a + c, so the shift error is scaled by |u| / a:
//            epsilon = Es * Umax / a + ((|A| + Es) Umax / a + c) 2^-49.
//
// If the estimate X' lies within 1/2 - 2 epsilon of its nearest integer k, the
// exact X lies strictly within 1/2 of k and Round(X) = k. The test fails on
// every tie, and whenever epsilon >= 1/4, which includes every |X'| >= 2^47
// (|X'| <= M then), so RoundNearest is never trusted beyond its range. Where the
// test fails, the exact computation decides.
struct AxisPlan {
    const double* offsets;  // the exact offset of every column (row)
    double centre;
    double aspect;
    double inverseAspect;  // fl(1 / aspect), exactly 1 when aspect is 1
    double limit;          // 1/2 - 2 epsilon
    std::int32_t size;
};

AxisPlan PlanAxis(const std::vector<double>& offsets, double centre, double aspect, std::int32_t n,
                  std::int32_t amplitude, double shiftError, bool reflective) {
    double offsetMax = 0;
    for (double o : offsets) offsetMax = std::max(offsetMax, std::fabs(o));
    const double a = std::fabs(static_cast<double>(amplitude));
    const double epsilon =
        reflective ? shiftError * offsetMax / aspect + ((a + shiftError) * offsetMax / aspect + centre) * 0x1p-49
                   : shiftError / aspect + ((a + shiftError + offsetMax) / aspect + centre) * 0x1p-49;
    return {offsets.data(), centre, aspect, 1.0 / aspect, 0.5 - 2 * epsilon, n};
}

// Rounds to the nearest integer, ties to even, by the 2^52 + 2^51 trick; right
// for |x| < 2^51, and never trusted beyond (the limit test rejects those).
inline double RoundNearest(double x) {
    constexpr double kShifter = 0x1.8p52;
    return (x + kShifter) - kShifter;
}

// Estimated sine of an angle below 2^19 in magnitude, within 2^-48 of the true
// sine: the analysis below gives 2^-51.2, and the worst of tens of millions of
// samples against the extended sine is 2^-52.3.
//  - n = nearest integer to a * 2/pi, |n| < 2^19; r = a - n * pi/2 with pi/2 in
//    two parts: n * kPio2Hi is exact (33 + 19 bits), a - n * kPio2Hi is exact
//    (Sterbenz: the two are within a factor 2 for n != 0); kPio2Lo is off by
//    2^-87 at most, so n * kPio2Lo by 2^-68 with its rounding, and the last
//    subtraction rounds by 2^-53 |r|: |r - (a - n pi/2)| <= 2^-53, since
//    |r| <= pi/4 + 2^-50.
//  - sin r and cos r by their Taylor polynomials to r^15 and r^16: truncation
//    below (pi/4)^17 / 17! < 2^-54; Horner's rule with |r| < 0.8 adds at most
//    two units of 2^-53.
//  - the quadrant n mod 4 picks +-sin r or +-cos r, which is exact.
// Beyond 2^19 the library's sine (within 1 ulp) takes over.
constexpr double kEstimatedSineRange = 0x1p19;
inline double EstimatedSine(double a) {
    constexpr double kTwoOverPi = 6.36619772367581382433e-01;
    constexpr double kPio2Hi = 1.57079632673412561417e+00;  // the first 33 bits of pi/2
    constexpr double kPio2Lo = 6.07710050650619224932e-11;  // pi/2 - kPio2Hi
    const double n = RoundNearest(a * kTwoOverPi);
    const double r = (a - n * kPio2Hi) - n * kPio2Lo;
    const double z = r * r;
    const double sinR =
        r + r * z *
                (-1.0 / 6 +
                 z * (1.0 / 120 +
                      z * (-1.0 / 5040 +
                           z * (1.0 / 362880 +
                                z * (-1.0 / 39916800 + z * (1.0 / 6227020800 + z * (-1.0 / 1307674368000)))))));
    const double cosR =
        1 - z * 0.5 +
        z * z *
            (1.0 / 24 +
             z * (-1.0 / 720 +
                  z * (1.0 / 40320 +
                       z * (-1.0 / 3628800 +
                            z * (1.0 / 479001600 + z * (-1.0 / 87178291200 + z * (1.0 / 20922789888000)))))));
    const auto quadrant = static_cast<std::int64_t>(n) & 3;
    const double s = (quadrant & 1) != 0 ? cosR : sinR;
    return (quadrant & 2) != 0 ? -s : s;
}

// The index along one axis from the estimated shift, when the estimate decides
// it (see AxisPlan); false when it is too close to a rounding boundary.
template <bool kReflective>
inline bool EstimatedIndex(const AxisPlan& axis, double shift, std::int32_t p, std::int32_t& index) {
    const double o = axis.offsets[p];
    const double guess = kReflective ? shift * o * axis.inverseAspect + axis.centre
                                     : (shift + o) * axis.inverseAspect + axis.centre;
    const double k = RoundNearest(guess);
    if (!(std::fabs(guess - k) < axis.limit)) return false;
    index = FetchIndex<kReflective>(static_cast<std::int64_t>(k), axis.size);
    return true;
}

// The index along one axis from the exact shift.
template <bool kReflective>
std::int32_t ExactIndex(const AxisPlan& axis, double shift, std::int32_t p) {
    const double position = Position(shift, axis.offsets[p], axis.aspect, axis.centre, kReflective);
    return FetchIndex<kReflective>(fx::RoundEven(position), axis.size);
}

// Everything a call fixes before its first pixel.
struct WavePlan {
    std::int32_t L;
    std::int32_t amplitude;
    float phaseRad;
    double K;    // fl(2pi' / L), for the estimate
    double phi;  // phaseRad
    bool ownSine;  // every estimated angle lies within kEstimatedSineRange
    std::vector<double> u, v, uSquared, vSquared;
    AxisPlan columns;
    AxisPlan rows;
};

// Fills out from frame, one row pair and one quadruple of mirrored pixels at a time.
template <bool kReflective>
void Render(const WavePlan& plan, const FastDIB& frame, FastDIB& out) {
    const std::int32_t W = frame.Width();
    const std::int32_t H = frame.Height();
    const std::int32_t halfW = (W + 1) / 2;
    const std::int32_t halfH = (H + 1) / 2;
    const double amp = plan.amplitude;
    std::uint8_t* const* src = frame.Rows();
    std::vector<double> wave(static_cast<std::size_t>(halfW));  // per column of the row pair

    for (std::int32_t y = 0; y < halfH; ++y) {
        const std::int32_t yMirror = H - 1 - y;
        // Estimated angles first (a loop the compiler can vectorise), then the shifts.
        for (std::int32_t x = 0; x < halfW; ++x) wave[x] = std::sqrt(plan.uSquared[x] + plan.vSquared[y]) * plan.K + plan.phi;
        if (plan.ownSine) {
            for (std::int32_t x = 0; x < halfW; ++x) wave[x] = EstimatedSine(wave[x]);
        } else {
            for (std::int32_t x = 0; x < halfW; ++x) wave[x] = std::sin(wave[x]);
        }
        for (std::int32_t x = 0; x < halfW; ++x) wave[x] = (kReflective ? std::fabs(wave[x]) : wave[x]) * amp;

        std::uint8_t* outTop = out.Row(y);
        std::uint8_t* outBottom = out.Row(yMirror);
        for (std::int32_t x = 0; x < halfW; ++x) {
            const std::int32_t xMirror = W - 1 - x;
            const double shift = wave[x];
            std::int32_t cLeft = 0;
            std::int32_t cRight = 0;
            std::int32_t rTop = 0;
            std::int32_t rBottom = 0;
            const bool decided = EstimatedIndex<kReflective>(plan.columns, shift, x, cLeft) &
                                 EstimatedIndex<kReflective>(plan.columns, shift, xMirror, cRight) &
                                 EstimatedIndex<kReflective>(plan.rows, shift, y, rTop) &
                                 EstimatedIndex<kReflective>(plan.rows, shift, yMirror, rBottom);
            if (!decided) [[unlikely]] {
                const double exact = Shift(Distance(plan.u[x], plan.v[y]), plan.L, plan.phaseRad, plan.amplitude,
                                           kReflective);
                cLeft = ExactIndex<kReflective>(plan.columns, exact, x);
                cRight = ExactIndex<kReflective>(plan.columns, exact, xMirror);
                rTop = ExactIndex<kReflective>(plan.rows, exact, y);
                rBottom = ExactIndex<kReflective>(plan.rows, exact, yMirror);
            }
            std::memcpy(outTop + 3 * x, src[rTop] + 3 * cLeft, 3);
            std::memcpy(outTop + 3 * xMirror, src[rTop] + 3 * cRight, 3);
            std::memcpy(outBottom + 3 * x, src[rBottom] + 3 * cLeft, 3);
            std::memcpy(outBottom + 3 * xMirror, src[rBottom] + 3 * cRight, 3);
        }
    }
}

}  // namespace

void RadialWaves(FastDIB& frame, std::int32_t amplitude, std::int32_t wavelength, float phase, bool reflective) {
    const std::int32_t W = frame.Width();
    const std::int32_t H = frame.Height();
    if (W == 0 || H == 0) return;  // no pixel, so no distance is ever divided

    // 2 x wavelength as a 32-bit value; it is 0 for 0 and for INT32_MIN. The first
    // pixel's distance is 0 only in a 1 x 1 frame: 0 / 0 there, d / 0 elsewhere.
    const std::int32_t L = fx::AddWrap(wavelength, wavelength);
    if (L == 0) throw EffectError(W == 1 && H == 1 ? kInvalidOperation : kDivisionByZero);
    // The sine of an infinite angle, and the rounding of a NaN, are invalid.
    if (!std::isfinite(phase)) throw EffectError(kInvalidOperation);

    WavePlan plan;
    plan.L = L;
    plan.amplitude = amplitude;
    plan.phaseRad = static_cast<float>(fx::kPiPrime * static_cast<long double>(phase) / 180);
    const double cx = static_cast<double>(static_cast<long double>(W - 1) / 2);
    const double cy = static_cast<double>(static_cast<long double>(H - 1) / 2);
    const double hw = static_cast<double>(static_cast<long double>(W) / 2);
    const double hh = static_cast<double>(static_cast<long double>(H) / 2);
    double ax = 1;
    double ay = 1;
    if (hw < hh) ax = static_cast<double>(static_cast<long double>(hh) / hw);
    if (hw > hh) ay = static_cast<double>(static_cast<long double>(hw) / hh);

    // Offsets per column and per row. Column W-1-x has the exact negative offset
    // of column x: (W-1-x) - cx = -(x - cx) exactly, and rounding to nearest is
    // symmetric. Hence the four mirrored pixels share u*u and v*v, and d.
    plan.u.resize(static_cast<std::size_t>(W));
    plan.v.resize(static_cast<std::size_t>(H));
    plan.uSquared.resize(plan.u.size());
    plan.vSquared.resize(plan.v.size());
    for (std::int32_t x = 0; x < W; ++x) {
        plan.u[x] = AxisOffset(x, cx, ax);
        plan.uSquared[x] = plan.u[x] * plan.u[x];
    }
    for (std::int32_t y = 0; y < H; ++y) {
        plan.v[y] = AxisOffset(y, cy, ay);
        plan.vSquared[y] = plan.v[y] * plan.v[y];
    }

    // The double-precision estimate and its error bound (see AxisPlan).
    plan.K = static_cast<double>(fx::kTwoPiPrime / L);
    plan.phi = plan.phaseRad;
    double uMax = 0;
    double vMax = 0;
    for (double o : plan.u) uMax = std::max(uMax, std::fabs(o));
    for (double o : plan.v) vMax = std::max(vMax, std::fabs(o));
    const double tMax = std::sqrt(uMax * uMax + vMax * vMax) * (1 + 0x1p-40) * 6.3 / std::fabs(static_cast<double>(L));
    const double angleError = (tMax + std::fabs(plan.phi)) * 0x1p-48;
    const double shiftError = std::fabs(static_cast<double>(amplitude)) * (angleError + 0x1p-46);
    plan.ownSine = (tMax + std::fabs(plan.phi)) * (1 + 0x1p-20) < kEstimatedSineRange;
    plan.columns = PlanAxis(plan.u, cx, ax, W, amplitude, shiftError, reflective);
    plan.rows = PlanAxis(plan.v, cy, ay, H, amplitude, shiftError, reflective);

    FastDIB out(W, H);
    if (reflective) {
        Render<true>(plan, frame, out);
    } else {
        Render<false>(plan, frame, out);
    }
    std::memcpy(frame.Bits(), out.Bits(), frame.SizeBytes());
}

}  // namespace ondulix
