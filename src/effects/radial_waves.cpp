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
//    the one the definition gives;
//  - with AVX2 and moderate values, the positions are 32-bit fixed-point
//    estimates (see "The fixed-point path"), and each row pair is three tight
//    loops: shifts, byte offsets, pixel moves.
// The four paths this gives (radial_waves_paths.h) share one reduction of the
// angle and its polynomials (radial_waves_sine.h), one store of a quad's byte
// offsets and one pixel move (Fetches).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "effects/effect_math.h"
#include "effects/effects.h"
#include "effects/fetch_wrap.h"
#include "effects/pixel_gather.h"
#include "effects/radial_waves_paths.h"
#include "effects/radial_waves_position.h"
#include "effects/radial_waves_sine.h"
#include "effects/row_workers.h"
#include "effects/simd.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace ondulix {
namespace {

using radial::EstimatedSine;
using radial::kEstimatedSineRange;
using radial::RoundNearest;

using radial::AxisOffset;
using radial::Distance;
using radial::FetchIndex;
using radial::Position;
using radial::Shift;

// ---- The schedule -------------------------------------------------------------

// Error bound of the double-precision estimates. Notation: e = 2^-53 and E =
// 2^-64 are the unit roundoffs of double and extended; u and v are the exact
// offsets of the tables, shared by both computations; D = sqrt(u^2 + v^2),
// T = D * 2pi' / |L|, A = amplitude, phi = phaseRad.
//
//  distance  exact: d = D(1+t), |t| <= e + 4E (four extended roundings: two
//            squares, their sum, the root; then one to double); estimate sqrt(u*u + v*v) in double: |t| <= 2.01e. So
//            the two differ by at most D * 2^-51.
//  angle     exact: (d / L)(1+E) * 2pi'(1+E) + phi, rounded in extended;
//            estimate: d' * K + phi in double with K = 2pi'/L (1+E)(1+e).
//            The products differ by at most T(2^-51 + 3e + 3E) <= T * 2^-50, the
//            sums by that plus (T + |phi|)(e + E): in all <= (T + |phi|) 2^-49.
//            We use Ea = (Tmax + |phi|) 2^-48.
//  sine      |sin a' - sin a| <= |a' - a| (sine is 1-Lipschitz). The estimate
//            EstimatedSine is within 2^-48 of the true sine (see
//            radial_waves_sine.h), the library's extended sine within 2 ulp
//            (<= 4E): in all <= Ea + 2^-47. The same holds for |sin|.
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
// (|X'| <= M then), so RoundNearest (right for |x| < 2^51) is never trusted
// beyond its range. Where the test fails, the exact computation decides.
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

// The index along one axis from the estimated shift, when the estimate decides
// it (see AxisPlan); false when it is too close to a rounding boundary.
template <bool kReflective>
inline bool EstimatedIndex(const AxisPlan& axis, double shift, std::int32_t p, std::int32_t& index) {
    const double o = axis.offsets[p];
    const double guess =
        kReflective ? shift * o * axis.inverseAspect + axis.centre : (shift + o) * axis.inverseAspect + axis.centre;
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
    double K;      // fl(2pi' / L), for the estimate
    double phi;    // phaseRad
    bool ownSine;  // every estimated angle lies within kEstimatedSineRange
    std::vector<double> u, v, uSquared, vSquared;
    AxisPlan columns;
    AxisPlan rows;
};

// The indices of the four pixels mirrored about the centre, column x and W-1-x
// of rows y and H-1-y.
struct Quad {
    std::int32_t left, right, top, bottom;
};

// Where the pixels of row pair y come from: byte offsets into the source (a
// buffer with the frame's row length) for every pixel of the top row y
// and of the bottom row H-1-y, left to right. 64 bits wide on the
// double-precision paths; 32 on the fixed-point one, which only takes sources
// below 2 GB.
template <class Offset>
struct Fetches {
    std::vector<Offset> top, bottom;
    Offset rowBytes;

    Fetches(std::int32_t W, Offset rowBytes)
        : top(static_cast<std::size_t>(W)), bottom(top.size()), rowBytes(rowBytes) {}

    // The fetches of quad q, of columns x and W-1-x.
    void Store(std::int32_t W, std::int32_t x, const Quad& q) {
        const auto left = static_cast<std::size_t>(x);
        const auto right = static_cast<std::size_t>(W - 1 - x);
        top[left] = q.top * rowBytes + 3 * q.left;
        top[right] = q.top * rowBytes + 3 * q.right;
        bottom[left] = q.bottom * rowBytes + 3 * q.left;
        bottom[right] = q.bottom * rowBytes + 3 * q.right;
    }

    // Moves the pixels of rows y and H-1-y (once where they are one row) of
    // frame from src, the source's bytes.
    void Fill(FastDIB& frame, const std::uint8_t* src, std::int32_t y) const {
        const std::int32_t W = frame.Width();
        const std::int32_t yMirror = frame.Height() - 1 - y;
        const auto fill = [&](std::int32_t row, const std::vector<Offset>& from) {
            fx::MovePixels(frame.Row(row), 0, W, W, [&](int x) { return src + from[static_cast<std::size_t>(x)]; });
        };
        fill(y, top);
        if (yMirror != y) fill(yMirror, bottom);
    }
};

// The estimated shift of column x of row pair y.
template <bool kReflective>
double EstimatedShift(const WavePlan& plan, std::int32_t y, std::int32_t x) {
    const double angle = std::sqrt(plan.uSquared[x] + plan.vSquared[y]) * plan.K + plan.phi;
    const double sine = plan.ownSine ? EstimatedSine(angle) : std::sin(angle);
    return (kReflective ? std::fabs(sine) : sine) * static_cast<double>(plan.amplitude);
}

// The estimated shift of columns [from, halfW) of row pair y.
template <bool kReflective>
void EstimatedShifts(const WavePlan& plan, std::int32_t y, std::int32_t from, std::int32_t halfW, double* wave) {
    for (std::int32_t x = from; x < halfW; ++x) wave[x] = EstimatedShift<kReflective>(plan, y, x);
}

// The four indices of column x of row pair y from its estimated shift, or
// from the exact one where the estimate does not decide them all.
template <bool kReflective>
Quad QuadIndices(const WavePlan& plan, std::int32_t W, std::int32_t H, std::int32_t y, std::int32_t x, double shift) {
    const std::int32_t xMirror = W - 1 - x;
    const std::int32_t yMirror = H - 1 - y;
    Quad q{};
    // Where one estimate does not decide, all four are taken exactly.
    const bool decided = EstimatedIndex<kReflective>(plan.columns, shift, x, q.left) &&
                         EstimatedIndex<kReflective>(plan.columns, shift, xMirror, q.right) &&
                         EstimatedIndex<kReflective>(plan.rows, shift, y, q.top) &&
                         EstimatedIndex<kReflective>(plan.rows, shift, yMirror, q.bottom);
    if (!decided) [[unlikely]] {
        const double exact = Shift(Distance(plan.u[x], plan.v[y]), plan.L, plan.phaseRad, plan.amplitude, kReflective);
        q.left = ExactIndex<kReflective>(plan.columns, exact, x);
        q.right = ExactIndex<kReflective>(plan.columns, exact, xMirror);
        q.top = ExactIndex<kReflective>(plan.rows, exact, y);
        q.bottom = ExactIndex<kReflective>(plan.rows, exact, yMirror);
    }
    return q;
}

#if defined(__x86_64__) && defined(__GNUC__)
#define ONDULIX_RADIAL_AVX2 1
#define ONDULIX_AVX2 __attribute__((target("avx2"))) inline

ONDULIX_AVX2 __m256d Splat(double v) { return _mm256_set1_pd(v); }

// The estimated angles sqrt(u^2 + v^2) * K + phi of columns x .. x + 3 of a
// row pair whose v^2 is vSq: the operations of EstimatedShifts, in its order.
ONDULIX_AVX2 __m256d Angles4(const WavePlan& plan, __m256d vSq, std::int32_t x) {
    return _mm256_add_pd(
        _mm256_mul_pd(_mm256_sqrt_pd(_mm256_add_pd(_mm256_loadu_pd(&plan.uSquared[x]), vSq)), Splat(plan.K)),
        Splat(plan.phi));
}

// EstimatedSine of four angles: its reduction and polynomials, the quadrant
// read from the low bits of the shifted n.
ONDULIX_AVX2 __m256d EstimatedSine4(__m256d a) {
    __m256d shifted;
    __m256d r;
    radial::ReduceAngle(a, radial::kQuarterTurn, shifted, r);
    __m256d sinR;
    __m256d cosR;
    radial::LongSinCos(r, sinR, cosR);
    const __m256i quadrant = _mm256_and_si256(_mm256_castpd_si256(shifted), _mm256_set1_epi64x(3));
    const __m256d odd = _mm256_castsi256_pd(
        _mm256_cmpeq_epi64(_mm256_and_si256(quadrant, _mm256_set1_epi64x(1)), _mm256_set1_epi64x(1)));
    const __m256d negate =
        _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_and_si256(quadrant, _mm256_set1_epi64x(2)), 62));
    return _mm256_xor_pd(_mm256_blendv_pd(sinR, cosR, odd), negate);
}

// One axis of EstimatedIndex for four pixels.
struct AxisAvx2 {
    __m256d inverse, centre, limit, low, high, last;
};

template <bool kReflective>
ONDULIX_AVX2 AxisAvx2 MakeAxisAvx2(const AxisPlan& axis) {
    // Plain: a fetch needs no wrap inside [0, n - 1]. Reflective: the clamp is
    // exact in double for positions that fit 32 bits.
    const double last = axis.size - 1.0;
    return {Splat(axis.inverseAspect),
            Splat(axis.centre),
            Splat(axis.limit),
            Splat(kReflective ? -0x1p31 : 0.0),
            Splat(kReflective ? 0x1p31 - 1 : last),
            Splat(last)};
}

// The index along one axis for four pixels of offsets o; ok keeps the lanes
// the estimate decides without a wrap. Other lanes hold 0.
template <bool kReflective>
ONDULIX_AVX2 __m128i EstimatedIndex4(const AxisAvx2& axis, __m256d shift, __m256d o, __m256d& ok) {
    const __m256d shifter = Splat(radial::kRoundingShifter);
    const __m256d guess = kReflective
                              ? _mm256_add_pd(_mm256_mul_pd(_mm256_mul_pd(shift, o), axis.inverse), axis.centre)
                              : _mm256_add_pd(_mm256_mul_pd(_mm256_add_pd(shift, o), axis.inverse), axis.centre);
    const __m256d k = _mm256_sub_pd(_mm256_add_pd(guess, shifter), shifter);
    const __m256d distance = _mm256_andnot_pd(Splat(-0.0), _mm256_sub_pd(guess, k));
    ok = _mm256_and_pd(ok, _mm256_cmp_pd(distance, axis.limit, _CMP_LT_OQ));
    ok = _mm256_and_pd(ok,
                       _mm256_and_pd(_mm256_cmp_pd(k, axis.low, _CMP_GE_OQ), _mm256_cmp_pd(k, axis.high, _CMP_LE_OQ)));
    const __m256d held = kReflective ? _mm256_max_pd(_mm256_setzero_pd(), _mm256_min_pd(k, axis.last)) : k;
    return _mm256_cvtpd_epi32(_mm256_blendv_pd(_mm256_setzero_pd(), held, ok));
}

// row * rowBytes + 3 * column for four pixels, 64 bits wide; rows are >= 0.
ONDULIX_AVX2 __m256i ByteOffsets4(__m128i row, __m128i column, __m256i rowBytes) {
    const __m256i r = _mm256_mul_epu32(_mm256_cvtepi32_epi64(row), rowBytes);
    const __m256i c = _mm256_cvtepi32_epi64(_mm_add_epi32(column, _mm_add_epi32(column, column)));
    return _mm256_add_epi64(r, c);
}

ONDULIX_AVX2 __m256i Reversed4(__m256i v) { return _mm256_permute4x64_epi64(v, 0x1B); }

// The same arithmetic as EstimatedShifts and EstimatedIndex, four columns at a
// time: the same operations on the same doubles in the same order (no fused
// multiply-add), so every estimate is the scalar one to the bit. Columns whose
// four fetches the estimate does not decide, or that would need a wrap, go
// through QuadIndices. Returns the first column it left to the caller.
template <bool kReflective>
__attribute__((target("avx2"))) std::int32_t FetchRowPairAvx2(const WavePlan& plan, std::int32_t W, std::int32_t H,
                                                              std::int32_t y, std::int32_t halfW, double* wave,
                                                              Fetches<std::int64_t>& f) {
    const __m256d signMask = Splat(-0.0);
    const __m256d vSq = Splat(plan.vSquared[y]);
    const __m256d amp = Splat(static_cast<double>(plan.amplitude));
    const __m256d oTop = Splat(plan.rows.offsets[y]);
    const __m256d oBottom = Splat(plan.rows.offsets[H - 1 - y]);
    const AxisAvx2 columns = MakeAxisAvx2<kReflective>(plan.columns);
    const AxisAvx2 rows = MakeAxisAvx2<kReflective>(plan.rows);

    std::int32_t x = 0;
    for (; x + 4 <= halfW; x += 4) {
        // The shift: EstimatedShifts.
        const __m256d angle = Angles4(plan, vSq, x);
        __m256d sine;
        if (plan.ownSine) {
            sine = EstimatedSine4(angle);
        } else {
            alignas(32) double a[4];
            _mm256_store_pd(a, angle);
            sine = _mm256_setr_pd(std::sin(a[0]), std::sin(a[1]), std::sin(a[2]), std::sin(a[3]));
        }
        const __m256d shift = _mm256_mul_pd(kReflective ? _mm256_andnot_pd(signMask, sine) : sine, amp);
        _mm256_storeu_pd(&wave[x], shift);

        // The four fetches: EstimatedIndex. Column W-1-x has offset -u[x] exactly.
        const __m256d oLeft = _mm256_loadu_pd(&plan.columns.offsets[x]);
        const __m256d oRight = _mm256_xor_pd(oLeft, signMask);
        __m256d ok = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
        const __m128i left = EstimatedIndex4<kReflective>(columns, shift, oLeft, ok);
        const __m128i right = EstimatedIndex4<kReflective>(columns, shift, oRight, ok);
        const __m128i top = EstimatedIndex4<kReflective>(rows, shift, oTop, ok);
        const __m128i bottom = EstimatedIndex4<kReflective>(rows, shift, oBottom, ok);
        // Byte offsets, 64 bits wide: the top and bottom rows, their left
        // halves from the left columns, their right halves (in mirrored order)
        // from the right ones.
        const __m256i rowBytes = _mm256_set1_epi64x(f.rowBytes);
        const std::size_t mirror = static_cast<std::size_t>(W - 4 - x);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(&f.top[x]), ByteOffsets4(top, left, rowBytes));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(&f.top[mirror]), Reversed4(ByteOffsets4(top, right, rowBytes)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(&f.bottom[x]), ByteOffsets4(bottom, left, rowBytes));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(&f.bottom[mirror]),
                            Reversed4(ByteOffsets4(bottom, right, rowBytes)));
        const int decided = _mm256_movemask_pd(ok);
        if (decided != 0xF) [[unlikely]] {
            for (int lane = 0; lane < 4; ++lane) {
                const std::int32_t xl = x + lane;
                if ((decided >> lane & 1) == 0) f.Store(W, xl, QuadIndices<kReflective>(plan, W, H, y, xl, wave[xl]));
            }
        }
    }
    return x;
}
#endif

// ---- The fixed-point path -------------------------------------------------------
//
// The common case (moderate amplitudes, a finite and moderate phase, frames below
// 2 GB, at least 16 columns) takes a cheaper estimate, eight columns at a time:
//  - the sine by a shorter polynomial (ShortSine in radial_waves_sine.h, within
//    Ep = 2^-29, or ShortSineFloat where the bound allows);
//  - each position as a 32-bit fixed-point value q ~ 2^F (X + 1/2) with F
//    fraction bits, built as one rounded product per pixel plus a per-column or
//    per-row constant, so that its index is q >> F and its distance from the
//    nearest rounding boundary is read off the low F bits;
//  - 32-bit byte offsets.
//
// Error bound. With the notation of AxisPlan, Ea the angle bound, Ep = 2^-29 the
// bound of the short sine, o the pixel's offset, a the aspect factor, c the
// centre and M the largest magnitude of any position or intermediate value on
// the axis (plus 2), the defined X satisfies (three extended roundings and one
// double rounding, each relative to a value below M)
//     |X - x*| <= M 2^-51,  x* = (s + o) / a + c  (plain),  s o / a + c  (reflective),
// and the defined s (sine of the extended angle within 2 ulp, two roundings)
// |s - A sin(angle)| <= |A| 2^-51, with |sin(angle) - sigma| <= Ea + Ep for the
// estimated sine sigma.
//  plain       q = cvt(fl(sigma * C)) + Q[o] with C = fl(A 2^F / a) (within a
//              factor 1 + 2^-52) and Q = round(2^F (o / a + c + 1/2)) (within
//              1/2 + 2^-40): |q - 2^F (X + 1/2)| <= 1 + 2^F (|A| / a (Ea + Ep +
//              2^-48) + M 2^-48).
//  reflective  q = +-cvt(fl(sigma * D[o])) + 2^F (c + 1/2), the constant exact
//              (c is a multiple of 1/2), D = fl(A 2^F o / a) within a factor 1 +
//              2^-52, and the pixel at offset -o takes the negated product:
//              |q - 2^F (X + 1/2)| <= 1 + 2^F (|A| Omax / a (Ea + Ep + 2^-48) + M 2^-48).
// Call that bound B (rounded up to an integer, plus one). When the low F bits of
// q lie strictly between B and 2^F - B, 2^F (X + 1/2) lies strictly between the
// same two multiples of 2^F as q, so Round(X) = q >> F (and X is no tie).
// Otherwise, or when a plain index needs more than one wrap, the exact
// computation decides. F is the largest with 2^F (M + 1) <= 2^29, so that no
// 32-bit sum or difference overflows, and the path is taken only where F >= 8
// and B <= 2^(F-4) (B <= 2^(F-13) with the float polynomial below). Undecided
// lanes take the scalar double-precision estimate first, then the exact
// computation.

// Where the bound allows it, the polynomial runs in single precision, eight
// lanes at a time (ShortSineFloat, with |r| in place of the signed r for
// |sin a|), within kShortSineFloatError. The product with the float scale C
// (or D) adds two float roundings relative to |A| 2^F / a (times Omax when
// reflective): 4 * 2^-24 more. Both go into the bound B in place of Ep + 2^-48.
constexpr double kFloatSineError = radial::kShortSineFloatError + 4 * 0x1p-24;
// A path is taken when its B stays below 2^(F - this); the float path's
// undecided lanes (about 8 B / 2^F of the quads) then stay rare.
constexpr int kFloatBoundShift = 13;
constexpr int kDoubleBoundShift = 4;

struct FixedAxis {
    std::int32_t size = 0;
    std::int32_t limit = 0;            // 2^(F-1) - B
    double shiftScale = 0;             // plain: fl(A 2^F / a)
    float shiftScaleF = 0;             // the same in float
    std::int32_t centre = 0;           // reflective: 2^F (c + 1/2)
    std::vector<std::int32_t> base;    // plain: Q of every column (row), in order
    std::vector<std::int32_t> mirror;  // plain, columns: Q of column W-1-x at x
    std::vector<double> scale;         // reflective: D of every column (row)
    std::vector<float> scaleF;         // the same in float
};

struct FixedPlan {
    bool usable = false;
    bool single = false;  // the float polynomial
    int F = 0;
    FixedAxis columns, rows;
};

// M for one axis: the largest magnitude of a position (or of a part of one),
// with room for the estimate's errors.
double AxisMagnitude(const AxisPlan& axis, double offsetMax, double amplitude, bool reflective) {
    const double m = reflective ? amplitude * offsetMax / axis.aspect + axis.centre
                                : (amplitude + offsetMax) / axis.aspect + axis.centre;
    return m * (1 + 0x1p-40) + 2;
}

FixedAxis MakeFixedAxis(const AxisPlan& axis, const std::vector<double>& offsets, double offsetMax,
                        std::int32_t amplitude, double angleError, double magnitude, int F, bool reflective,
                        bool mirrorTable, double sineError, int boundShift) {
    FixedAxis f;
    f.size = axis.size;
    const double a = std::fabs(static_cast<double>(amplitude));
    const double scale = std::ldexp(1.0, F);
    const double reach = reflective ? a * offsetMax / axis.aspect : a / axis.aspect;
    const double bound = 1 + scale * (reach * (angleError + sineError) + magnitude * 0x1p-48);
    const double B = std::floor(bound * (1 + 0x1p-20)) + 1;
    if (!(B <= std::ldexp(1.0, F - boundShift))) return f;  // limit stays 0: not usable
    f.limit = (std::int32_t{1} << (F - 1)) - static_cast<std::int32_t>(B);
    const long double ascale = std::ldexp(1.0L, F);
    if (reflective) {
        f.centre = static_cast<std::int32_t>(std::llrintl((static_cast<long double>(axis.centre) + 0.5L) * ascale));
        f.scale.resize(offsets.size());
        for (std::size_t i = 0; i < offsets.size(); ++i) {
            f.scale[i] = static_cast<double>(static_cast<long double>(amplitude) * ascale * offsets[i] / axis.aspect);
        }
        f.scaleF.assign(f.scale.begin(), f.scale.end());
    } else {
        f.shiftScale = static_cast<double>(static_cast<long double>(amplitude) * ascale / axis.aspect);
        f.shiftScaleF = static_cast<float>(f.shiftScale);
        f.base.resize(offsets.size());
        for (std::size_t i = 0; i < offsets.size(); ++i) {
            f.base[i] = static_cast<std::int32_t>(
                std::llrintl((static_cast<long double>(offsets[i]) / axis.aspect + axis.centre + 0.5L) * ascale));
        }
        if (mirrorTable) f.mirror.assign(f.base.rbegin(), f.base.rend());
    }
    return f;
}

FixedPlan MakeFixedPlan(const WavePlan& plan, double uMax, double vMax, double angleError, std::int64_t bufferBytes,
                        bool reflective, bool allowFloat) {
    FixedPlan fp;
    // The vector loops take eight columns from each side at a time.
    if (!plan.ownSine || plan.columns.size < 16 || bufferBytes >= (std::int64_t{1} << 31) - 64) return fp;
    const double a = std::fabs(static_cast<double>(plan.amplitude));
    const double mx = AxisMagnitude(plan.columns, uMax, a, reflective);
    const double my = AxisMagnitude(plan.rows, vMax, a, reflective);
    int F = 22;
    while (F >= 8 && std::ldexp(std::max(mx, my) + 1, F) > 0x1p29) --F;
    if (F < 8) return fp;
    fp.F = F;
    // The float polynomial where its bound is small enough, else the double one.
    for (const bool single : {true, false}) {
        if (single && !allowFloat) continue;
        const double sineError = single ? kFloatSineError : radial::kShortSineError + 0x1p-48;
        const int boundShift = single ? kFloatBoundShift : kDoubleBoundShift;
        fp.single = single;
        fp.columns = MakeFixedAxis(plan.columns, plan.u, uMax, plan.amplitude, angleError, mx, F, reflective, true,
                                   sineError, boundShift);
        fp.rows = MakeFixedAxis(plan.rows, plan.v, vMax, plan.amplitude, angleError, my, F, reflective, false,
                                sineError, boundShift);
        fp.usable = fp.columns.limit > 0 && fp.rows.limit > 0;
        if (fp.usable) break;
    }
    return fp;
}

#ifdef ONDULIX_RADIAL_AVX2

// ShortSine of four angles; |sin| for reflective mode.
template <bool kReflective>
ONDULIX_AVX2 __m256d ShortSine4(__m256d a) {
    __m256d shifted;
    __m256d r;
    radial::ReduceAngle(a, radial::kHalfTurn, shifted, r);
    __m256d sinR;
    radial::ShortSinPolynomial(r, sinR);
    if constexpr (kReflective) return _mm256_andnot_pd(Splat(-0.0), sinR);
    return _mm256_xor_pd(sinR, _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_castpd_si256(shifted), 63)));
}

struct FixedAxisAvx2 {
    __m256i fraction, half, limit, last, size;
    __m128i F;
};

ONDULIX_AVX2 FixedAxisAvx2 MakeFixedAxisAvx2(const FixedAxis& axis, int F) {
    return {_mm256_set1_epi32((1 << F) - 1),  _mm256_set1_epi32(1 << (F - 1)), _mm256_set1_epi32(axis.limit),
            _mm256_set1_epi32(axis.size - 1), _mm256_set1_epi32(axis.size),    _mm_cvtsi32_si128(F)};
}

// The index of eight positions q ~ 2^F (X + 1/2); ok keeps the lanes whose
// index the estimate decides (and, plain, that need at most one wrap).
template <bool kReflective>
ONDULIX_AVX2 __m256i FixedIndex8(const FixedAxisAvx2& axis, __m256i q, __m256i& ok) {
    const __m256i fromMiddle = _mm256_abs_epi32(_mm256_sub_epi32(_mm256_and_si256(q, axis.fraction), axis.half));
    ok = _mm256_and_si256(ok, _mm256_cmpgt_epi32(axis.limit, fromMiddle));
    const __m256i k = _mm256_sra_epi32(q, axis.F);
    if constexpr (kReflective) {
        return _mm256_min_epi32(_mm256_max_epi32(k, _mm256_setzero_si256()), axis.last);
    } else {
        // Below 0: (n - 1) + k, one less than a true wrap; past n - 1: k - n.
        const __m256i below = _mm256_cmpgt_epi32(_mm256_setzero_si256(), k);
        const __m256i past = _mm256_cmpgt_epi32(k, axis.last);
        const __m256i index = _mm256_sub_epi32(_mm256_add_epi32(k, _mm256_and_si256(below, axis.last)),
                                               _mm256_and_si256(past, axis.size));
        ok = _mm256_and_si256(ok, _mm256_cmpeq_epi32(_mm256_min_epu32(index, axis.last), index));
        return index;
    }
}

// The fixed-point shifts of columns [0, W/2) of row pair y, four at a time (the
// last four overlap the four before them where W/2 is no multiple of four):
// plain, cvt(sigma * C) for the columns and the rows; reflective, cvt(sigma *
// D) of the column and of row y. W >= 16. A loop of its own, so that the
// long chains of consecutive columns overlap.
template <bool kReflective>
__attribute__((target("avx2"))) void FixedShiftsAvx2(const WavePlan& plan, const FixedPlan& fp, std::int32_t W,
                                                     std::int32_t y, std::int32_t* columnShift,
                                                     std::int32_t* rowShift) {
    const __m256d vSq = Splat(plan.vSquared[y]);
    const __m256d columnScale = Splat(fp.columns.shiftScale);
    const __m256d rowScale = Splat(kReflective ? fp.rows.scale[y] : fp.rows.shiftScale);
    const bool rowsApart = kReflective || fp.columns.shiftScale != fp.rows.shiftScale;
    const std::int32_t half = W / 2;
    for (std::int32_t x = 0;; x += 4) {
        if (x + 4 > half) x = half - 4;
        const __m256d angle = Angles4(plan, vSq, x);
        const __m256d sine = ShortSine4<kReflective>(angle);
        const __m256d cs = kReflective ? _mm256_loadu_pd(&fp.columns.scale[x]) : columnScale;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(columnShift + x), _mm256_cvtpd_epi32(_mm256_mul_pd(sine, cs)));
        if (rowsApart) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(rowShift + x),
                             _mm256_cvtpd_epi32(_mm256_mul_pd(sine, rowScale)));
        }
        if (x + 4 >= half) break;
    }
}

// r of four angles (see ShortSineFloat) in float, with (-1)^n folded in
// (plain) or as |r| (reflective).
template <bool kReflective>
ONDULIX_AVX2 __m128 ReducedAngle4(__m256d a) {
    __m256d shifted;
    __m256d r;
    radial::ReduceAngle(a, radial::kHalfTurn, shifted, r);
    if constexpr (kReflective) {
        r = _mm256_andnot_pd(Splat(-0.0), r);
    } else {
        r = _mm256_xor_pd(r, _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_castpd_si256(shifted), 63)));
    }
    return _mm256_cvtpd_ps(r);
}

// FixedShiftsAvx2 with the float polynomial, eight columns at a time (the last
// eight overlap the eight before them). W >= 16.
template <bool kReflective>
__attribute__((target("avx2"))) void FixedShiftsFloatAvx2(const WavePlan& plan, const FixedPlan& fp, std::int32_t W,
                                                          std::int32_t y, std::int32_t* columnShift,
                                                          std::int32_t* rowShift) {
    const __m256d vSq = Splat(plan.vSquared[y]);
    const __m256 columnScale = _mm256_set1_ps(fp.columns.shiftScaleF);
    const __m256 rowScale = _mm256_set1_ps(kReflective ? fp.rows.scaleF[y] : fp.rows.shiftScaleF);
    const bool rowsApart = kReflective || fp.columns.shiftScale != fp.rows.shiftScale;
    const std::int32_t half = W / 2;
    for (std::int32_t x = 0;; x += 8) {
        if (x + 8 > half) x = half - 8;
        const __m256 r = _mm256_set_m128(ReducedAngle4<kReflective>(Angles4(plan, vSq, x + 4)),
                                         ReducedAngle4<kReflective>(Angles4(plan, vSq, x)));
        __m256 sine;
        radial::ShortSinPolynomialFloat(r, sine);
        const __m256 cs = kReflective ? _mm256_loadu_ps(&fp.columns.scaleF[x]) : columnScale;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(columnShift + x), _mm256_cvtps_epi32(_mm256_mul_ps(sine, cs)));
        if (rowsApart) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(rowShift + x),
                                _mm256_cvtps_epi32(_mm256_mul_ps(sine, rowScale)));
        }
        if (x + 8 >= half) break;
    }
}

ONDULIX_AVX2 void Store8(std::int32_t* to, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), v); }
ONDULIX_AVX2 __m256i Load8(const std::int32_t* from) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
}

// The fetches of row pair y from its shifts (FixedShiftsAvx2). Eight
// columns at a time from column 0 up to W/2 and from W-1 down (the last eight
// overlap the eight before them where W/2 is no multiple of eight); the centre
// column of an odd width is left to the caller. W >= 16.
template <bool kReflective>
__attribute__((target("avx2"))) void FixedRowPairAvx2(const WavePlan& plan, const FixedPlan& fp,
                                                      const std::int32_t* columnShift, const std::int32_t* rowShift,
                                                      Fetches<std::int32_t>& f, std::int32_t W, std::int32_t H,
                                                      std::int32_t y) {
    const std::int32_t yMirror = H - 1 - y;
    const FixedAxisAvx2 columns = MakeFixedAxisAvx2(fp.columns, fp.F);
    const FixedAxisAvx2 rows = MakeFixedAxisAvx2(fp.rows, fp.F);
    const __m256i rb = _mm256_set1_epi32(f.rowBytes);
    std::int32_t* topOffsets = f.top.data();
    std::int32_t* bottomOffsets = f.bottom.data();
    const __m256i reverse = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
    const std::int32_t half = W / 2;

    for (std::int32_t x = 0;; x += 8) {
        if (x + 8 > half) x = half - 8;
        const __m256i c = Load8(columnShift + x);
        const __m256i r = Load8(rowShift + x);
        __m256i qLeft, qRight, qTop, qBottom;
        if constexpr (kReflective) {
            const __m256i cc = _mm256_set1_epi32(fp.columns.centre);
            const __m256i rc = _mm256_set1_epi32(fp.rows.centre);
            qLeft = _mm256_add_epi32(cc, c);
            qRight = _mm256_sub_epi32(cc, c);
            qTop = _mm256_add_epi32(rc, r);
            qBottom = _mm256_sub_epi32(rc, r);
        } else {
            qLeft = _mm256_add_epi32(c, Load8(&fp.columns.base[x]));
            qRight = _mm256_add_epi32(c, Load8(&fp.columns.mirror[x]));
            qTop = _mm256_add_epi32(r, _mm256_set1_epi32(fp.rows.base[y]));
            qBottom = _mm256_add_epi32(r, _mm256_set1_epi32(fp.rows.base[yMirror]));
        }
        __m256i ok = _mm256_set1_epi32(-1);
        const __m256i left = FixedIndex8<kReflective>(columns, qLeft, ok);
        const __m256i right = FixedIndex8<kReflective>(columns, qRight, ok);
        const __m256i top = _mm256_mullo_epi32(FixedIndex8<kReflective>(rows, qTop, ok), rb);
        const __m256i bottom = _mm256_mullo_epi32(FixedIndex8<kReflective>(rows, qBottom, ok), rb);
        const __m256i left3 = _mm256_add_epi32(left, _mm256_add_epi32(left, left));
        const __m256i right3 = _mm256_add_epi32(right, _mm256_add_epi32(right, right));
        const std::size_t mirror = static_cast<std::size_t>(W - 8 - x);
        Store8(topOffsets + x, _mm256_add_epi32(top, left3));
        Store8(topOffsets + mirror, _mm256_permutevar8x32_epi32(_mm256_add_epi32(top, right3), reverse));
        Store8(bottomOffsets + x, _mm256_add_epi32(bottom, left3));
        Store8(bottomOffsets + mirror, _mm256_permutevar8x32_epi32(_mm256_add_epi32(bottom, right3), reverse));
        const int decided = _mm256_movemask_ps(_mm256_castsi256_ps(ok));
        if (decided != 0xFF) [[unlikely]] {
            for (int lane = 0; lane < 8; ++lane) {
                if ((decided >> lane & 1) != 0) continue;
                const std::int32_t xl = x + lane;
                // The double-precision estimate, and the exact computation
                // where that does not decide either.
                f.Store(W, xl, QuadIndices<kReflective>(plan, W, H, y, xl, EstimatedShift<kReflective>(plan, y, xl)));
            }
        }
        if (x + 8 >= half) break;
    }
}

#endif

// Fetches of row pair y by the double-precision estimates; wave holds the
// first halfW columns' shifts.
template <bool kReflective>
void FetchRowPair(const WavePlan& plan, std::int32_t W, std::int32_t H, std::int32_t y, bool vector, double* wave,
                  Fetches<std::int64_t>& f) {
    const std::int32_t halfW = (W + 1) / 2;
    std::int32_t x = 0;
#ifdef ONDULIX_RADIAL_AVX2
    if (vector) x = FetchRowPairAvx2<kReflective>(plan, W, H, y, halfW, wave, f);
#else
    (void)vector;
#endif
    EstimatedShifts<kReflective>(plan, y, x, halfW, wave);
    for (; x < halfW; ++x) f.Store(W, x, QuadIndices<kReflective>(plan, W, H, y, x, wave[x]));
}

// Fills frame from source (the frame's pixels before), row pairs [begin, end),
// by the scalar or (vector) the AVX2 double-precision path.
template <bool kReflective>
void Render(const WavePlan& plan, const FastDIB& source, FastDIB& frame, std::int32_t begin, std::int32_t end,
            bool vector) {
    const std::int32_t W = frame.Width();
    const std::int32_t H = frame.Height();
    std::vector<double> wave(static_cast<std::size_t>((W + 1) / 2));
    Fetches<std::int64_t> f(W, source.RowBytes());
    for (std::int32_t y = begin; y < end; ++y) {
        FetchRowPair<kReflective>(plan, W, H, y, vector, wave.data(), f);
        f.Fill(frame, source.Bits(), y);
    }
}

#ifdef ONDULIX_RADIAL_AVX2
// Fills frame from source (the frame's pixels before), row pairs [begin, end),
// by the fixed-point path (W >= 16); the centre column of an odd width is taken
// alone.
template <bool kReflective>
void RenderFixed(const WavePlan& plan, const FixedPlan& fp, const FastDIB& source, FastDIB& frame, std::int32_t begin,
                 std::int32_t end) {
    const std::int32_t W = frame.Width();
    const std::int32_t H = frame.Height();
    Fetches<std::int32_t> f(W, source.RowBytes());
    std::vector<std::int32_t> columnShift(static_cast<std::size_t>(W / 2));
    std::vector<std::int32_t> rowShift(columnShift.size());
    const bool rowsApart = kReflective || fp.columns.shiftScale != fp.rows.shiftScale;
    for (std::int32_t y = begin; y < end; ++y) {
        if (fp.single) {
            FixedShiftsFloatAvx2<kReflective>(plan, fp, W, y, columnShift.data(), rowShift.data());
        } else {
            FixedShiftsAvx2<kReflective>(plan, fp, W, y, columnShift.data(), rowShift.data());
        }
        FixedRowPairAvx2<kReflective>(plan, fp, columnShift.data(), rowsApart ? rowShift.data() : columnShift.data(), f,
                                      W, H, y);
        if (W % 2 != 0) {
            const std::int32_t x = W / 2;
            f.Store(W, x, QuadIndices<kReflective>(plan, W, H, y, x, EstimatedShift<kReflective>(plan, y, x)));
        }
        f.Fill(frame, source.Bits(), y);
    }
}

// Whether the processor has AVX2, whatever ONDULIX_NO_SIMD says.
bool CpuHasAvx2() { return __builtin_cpu_supports("avx2"); }
#else
bool CpuHasAvx2() { return false; }
#endif

}  // namespace

RadialWavesPath RadialWavesUpTo(RadialWavesPath fastest, FastDIB& frame, std::int32_t amplitude,
                                std::int32_t wavelength, float phase, bool reflective, RowWorkers* workers,
                                FastDIB* spare) {
    const std::int32_t W = frame.Width();
    const std::int32_t H = frame.Height();
    if (W == 0 || H == 0) return RadialWavesPath::kScalar;  // no pixel, so no distance is ever divided

    const radial::Geometry g = radial::MakeGeometry(W, H, wavelength, phase);
    WavePlan plan;
    plan.L = g.L;
    plan.amplitude = amplitude;
    plan.phaseRad = g.phaseRad;
    const std::int32_t L = g.L;
    const double cx = g.cx, cy = g.cy, ax = g.ax, ay = g.ay;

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
    // Tmax, the largest D * 2pi' / |L| of the frame, bounded from above: 6.3
    // exceeds 2pi' (6.2832) by far more than any rounding of it, and the factor
    // 1 + 2^-40 covers the handful of double roundings (each within a factor
    // 1 + 2^-53) in computing the bound itself.
    constexpr double kTwoPiAbove = 6.3;
    constexpr double kBoundRoundings = 1 + 0x1p-40;
    const double tMax =
        std::sqrt(uMax * uMax + vMax * vMax) * kBoundRoundings * kTwoPiAbove / std::fabs(static_cast<double>(L));
    const double angleError = (tMax + std::fabs(plan.phi)) * 0x1p-48;
    const double shiftError = std::fabs(static_cast<double>(amplitude)) * (angleError + 0x1p-46);
    // The estimated angles are themselves rounded (a root, a product and a sum
    // in double, each within a factor 1 + 2^-53), so they may pass the exact
    // bound by a few units of 2^-53; the factor 1 + 2^-20 keeps every one of
    // them inside the estimate's range whenever the widened bound is.
    constexpr double kAngleRoundings = 1 + 0x1p-20;
    plan.ownSine = (tMax + std::fabs(plan.phi)) * kAngleRoundings < kEstimatedSineRange;
    plan.columns = PlanAxis(plan.u, cx, ax, W, amplitude, shiftError, reflective);
    plan.rows = PlanAxis(plan.v, cy, ay, H, amplitude, shiftError, reflective);

    FastDIB own;
    const FastDIB& source = fx::TakeAsSource(frame, spare, own);
    RadialWavesPath path = CpuHasAvx2() ? fastest : RadialWavesPath::kScalar;
#ifdef ONDULIX_RADIAL_AVX2
    if (path >= RadialWavesPath::kFixedDouble) {
        const std::int64_t bufferBytes = std::int64_t{source.RowBytes()} * source.Height();
        const FixedPlan fixed =
            MakeFixedPlan(plan, uMax, vMax, angleError, bufferBytes, reflective, path == RadialWavesPath::kFixedFloat);
        if (fixed.usable) {
            fx::ForRows(workers, (H + 1) / 2, [&](std::int32_t begin, std::int32_t end) {
                if (reflective) {
                    RenderFixed<true>(plan, fixed, source, frame, begin, end);
                } else {
                    RenderFixed<false>(plan, fixed, source, frame, begin, end);
                }
            });
            return fixed.single ? RadialWavesPath::kFixedFloat : RadialWavesPath::kFixedDouble;
        }
        path = RadialWavesPath::kVector;
    }
#endif
    // The vector loop takes four of the first (W + 1) / 2 columns at a time.
    if (path == RadialWavesPath::kVector && (W + 1) / 2 < 4) path = RadialWavesPath::kScalar;
    const bool vector = path == RadialWavesPath::kVector;
    fx::ForRows(workers, (H + 1) / 2, [&](std::int32_t begin, std::int32_t end) {
        if (reflective) {
            Render<true>(plan, source, frame, begin, end, vector);
        } else {
            Render<false>(plan, source, frame, begin, end, vector);
        }
    });
    return path;
}

void RadialWaves(FastDIB& frame, std::int32_t amplitude, std::int32_t wavelength, float phase, bool reflective,
                 RowWorkers* workers, FastDIB* spare) {
    RadialWavesUpTo(fx::UseAvx2() ? RadialWavesPath::kFixedFloat : RadialWavesPath::kScalar, frame, amplitude,
                    wavelength, phase, reflective, workers, spare);
}

}  // namespace ondulix
