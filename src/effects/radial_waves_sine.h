// The estimated sines of RadialWaves (radial_waves.cpp): one reduction of the
// angle and the Taylor polynomials, each written once as a template over the
// lane type. A double and a GCC vector of doubles (__m256d) or floats (__m256)
// take the same operators lane by lane, so the scalar forms below and the
// vector loops of radial_waves.cpp compute the same bits, and the tests that
// measure the scalar forms measure the vector ones.
//
// The templates pass vectors by reference: a vector passed by value would
// change the calling convention of the (inlined) template, which is compiled
// without AVX. They are always inlined, so that in an AVX2 function they become
// AVX2 code.
#pragma once

#include <bit>
#include <cstdint>

namespace ondulix::radial {

// Adding and then subtracting 2^52 + 2^51 rounds a double to the nearest
// integer, ties to even, for |x| < 2^51; the sum holds the integer in the low
// bits of its mantissa (in two's complement, as 2^51 is a multiple of 4).
inline constexpr double kRoundingShifter = 0x1.8p52;

inline double RoundNearest(double x) { return (x + kRoundingShifter) - kRoundingShifter; }

// A step of the angle reduction (pi / 2 or pi) in two parts. hi keeps only the
// leading bits of the step, so that n * hi is exact for every |n| < 2^19 the
// reduction meets, and a - n * hi is exact too (Sterbenz: for n != 0 the two
// lie within a factor 2 of each other).
struct AngleStep {
    double inverse;  // 1 / step, rounded
    double hi;       // the leading bits of step
    double lo;       // step - hi, rounded
};

// pi / 2: hi has 33 significant bits, lo is off by at most 2^-87.
inline constexpr AngleStep kQuarterTurn{6.36619772367581382433e-01, 1.57079632673412561417e+00,
                                        6.07710050650619224932e-11};
// pi: hi has 31 significant bits, lo is within 2^-86 of pi - hi.
inline constexpr AngleStep kHalfTurn{0.3183098861837907, 0x1.921fb544p+1, 1.2154201013012384e-10};

// r = a - n * step with n the nearest integer to a / step; shifted is n +
// kRoundingShifter, whose low mantissa bits are those of n. For |a| < 2^19:
// n * hi and a - n * hi are exact, n * lo (rounded) is within 2^-66 of n
// times the rest of the step, and the last subtraction rounds by half a unit of
// r, so r is within 2^-53 (pi / 2, |r| <= pi/4 + 2^-50) or 2^-52 (pi, |r| <=
// pi/2 + 2^-40) of a - n * step.
template <class V>
[[gnu::always_inline]] inline void ReduceAngle(const V& a, const AngleStep& step, V& shifted, V& r) {
    shifted = a * step.inverse + kRoundingShifter;
    const V n = shifted - kRoundingShifter;
    r = (a - n * step.hi) - n * step.lo;
}

// The low bits of n from ReduceAngle's shifted.
inline std::uint64_t LowBits(double shifted) { return std::bit_cast<std::uint64_t>(shifted); }

// sin r and cos r of a reduced |r| <= pi/4 + 2^-50 by their Taylor polynomials
// to r^15 and r^16: the truncation is below (pi/4)^17 / 17! < 2^-54, and
// Horner's rule with |r| < 0.8 adds at most two units of 2^-53.
template <class V>
[[gnu::always_inline]] inline void LongSinCos(const V& r, V& sinR, V& cosR) {
    const V z = r * r;
    sinR = r +
           r * z *
               (-1.0 / 6 +
                z * (1.0 / 120 + z * (-1.0 / 5040 +
                                      z * (1.0 / 362880 + z * (-1.0 / 39916800 +
                                                               z * (1.0 / 6227020800 + z * (-1.0 / 1307674368000)))))));
    cosR =
        1.0 - z * 0.5 +
        z * z *
            (1.0 / 24 +
             z * (-1.0 / 720 +
                  z * (1.0 / 40320 + z * (-1.0 / 3628800 + z * (1.0 / 479001600 + z * (-1.0 / 87178291200 +
                                                                                       z * (1.0 / 20922789888000)))))));
}

// sin r of a reduced |r| <= pi/2 + 2^-40 by its Taylor polynomial to r^13: the
// remainder is below (pi/2)^15 / 15! < 0.72 * 2^-30, and Horner's rule adds a
// few units of 2^-53.
template <class V>
[[gnu::always_inline]] inline void ShortSinPolynomial(const V& r, V& sinR) {
    const V z = r * r;
    sinR = r + r * z *
                   (-1.0 / 6 + z * (1.0 / 120 + z * (-1.0 / 5040 + z * (1.0 / 362880 + z * (-1.0 / 39916800 +
                                                                                            z * (1.0 / 6227020800))))));
}

// The same in single precision, on r rounded to float, to r^11 with the
// coefficients rounded to float.
template <class V>
[[gnu::always_inline]] inline void ShortSinPolynomialFloat(const V& r, V& sinR) {
    const V z = r * r;
    sinR =
        r + r * z * (-1.0f / 6 + z * (1.0f / 120 + z * (-1.0f / 5040 + z * (1.0f / 362880 + z * (-1.0f / 39916800)))));
}

// Estimated sine of an angle below kEstimatedSineRange in magnitude, within
// kEstimatedSineError of the true sine: the reduction by pi / 2 (within 2^-53)
// and LongSinCos (2^-54 and two units of 2^-53) give 2^-51.2, and the worst
// of tens of millions of samples against the extended sine is 2^-52.3; the
// quadrant n mod 4 picks +-sin r or +-cos r, which is exact. Beyond the range
// the library's sine (within 1 ulp) takes over.
inline constexpr double kEstimatedSineRange = 0x1p19;
inline constexpr double kEstimatedSineError = 0x1p-48;

inline double EstimatedSine(double a) {
    double shifted;
    double r;
    ReduceAngle(a, kQuarterTurn, shifted, r);
    double sinR;
    double cosR;
    LongSinCos(r, sinR, cosR);
    const std::uint64_t quadrant = LowBits(shifted) & 3;
    const double s = (quadrant & 1) != 0 ? cosR : sinR;
    return (quadrant & 2) != 0 ? -s : s;
}

// The shorter estimate the fixed-point path takes, for the same range: sin a
// within kShortSineError (2^-29.9 by the analysis): the reduction by pi (within
// 2^-52) and ShortSinPolynomial (0.72 * 2^-30 and a few units of 2^-53), then
// sin a = (-1)^n sin r.
inline constexpr double kShortSineError = 0x1p-29;

inline double ShortSine(double a) {
    double shifted;
    double r;
    ReduceAngle(a, kHalfTurn, shifted, r);
    double sinR;
    ShortSinPolynomial(r, sinR);
    return (LowBits(shifted) & 1) != 0 ? -sinR : sinR;
}

// ShortSine with its polynomial in single precision, on r rounded to float
// with the sign (-1)^n folded into r (sine is odd). Within kShortSineFloatError:
//  - rounding r: 1.58 * 2^-24 (|r| <= pi/2 + 2^-40, sine is 1-Lipschitz);
//  - Taylor to r^11: (pi/2)^13 / 13! < 0.96 * 2^-24;
//  - coefficients rounded to float: (sinh(pi/2) - pi/2) 2^-24 < 0.73 * 2^-24;
//  - Horner's rule: r z p (|r z p| <= pi/2 - 1 < 0.58) within 7 roundings, and
//    the last sum within one: 5 * 2^-24.
inline constexpr double kShortSineFloatError = 9 * 0x1p-24;

inline float ShortSineFloat(double a) {
    double shifted;
    double r;
    ReduceAngle(a, kHalfTurn, shifted, r);
    const float signedR = static_cast<float>((LowBits(shifted) & 1) != 0 ? -r : r);
    float sine;
    ShortSinPolynomialFloat(signedR, sine);
    return sine;
}

}  // namespace ondulix::radial
