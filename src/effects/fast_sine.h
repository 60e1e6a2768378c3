// A double-precision sine written as plain arithmetic, so that a loop over a
// row of angles compiles to vector instructions: the sub-pixel chain takes a
// sine per pixel and effect, where the library's call would cost most of a
// frame.
//
// x = k * pi + r with k the nearest integer to x / pi, r in [-pi/2, pi/2] by a
// three-part pi (each part's product with k exact for |k| < 2^25), and
// sin(x) = (-1)^k sin(r), sin(r) by its Taylor series to r^13 (remainder below
// (pi/2)^15 / 15! < 7e-10). The result is within 1e-9 of the true sine for
// |x| < kFastSineRange: a position moved by up to 2^16 pixels times the sine
// is off by less than a third of the sampler's fraction (1/4096 of a pixel),
// which a longer series would not buy back. FastSines takes the library's sine
// for the rare angles beyond it. The same arithmetic in every lane and without
// fused operations (the build forbids contraction), so vector and scalar
// code give the same bits.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace ondulix::fx {

inline constexpr double kFastSineRange = 0x1p24;

[[gnu::always_inline]] inline double FastSine(double x) {
    constexpr double kInvPi = 0x1.45f306dc9c883p-2;
    constexpr double kShifter = 0x1.8p52;  // adding it rounds a value below 2^51 to an integer
    constexpr double kPi1 = 0x1.921fb54p+1;
    constexpr double kPi2 = 0x1.10b461p-29;
    constexpr double kPi3 = 0x1.a62633145c06ep-57;
    // k in the low bits of the shifted value, its parity the lowest.
    const double shifted = x * kInvPi + kShifter;
    const double k = shifted - kShifter;
    const std::uint64_t sign = std::bit_cast<std::uint64_t>(shifted) << 63;
    const double r = ((x - k * kPi1) - k * kPi2) - k * kPi3;
    const double r2 = r * r;
    // 1/3!, 1/5!, ..., 1/13! with alternating signs.
    double p = 0x1.6124613a86d09p-33;    // 1/13!
    p = p * r2 - 0x1.ae64567f544e4p-26;  // -1/11!
    p = p * r2 + 0x1.71de3a556c734p-19;  // 1/9!
    p = p * r2 - 0x1.a01a01a01a01ap-13;  // -1/7!
    p = p * r2 + 0x1.1111111111111p-7;   // 1/5!
    p = p * r2 - 0x1.5555555555555p-3;   // -1/3!
    const double s = r + r * (r2 * p);
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(s) ^ sign);
}

// 1 for an angle of 2^24 or more, infinite or NaN, told by its exponent field
// (biased 1047 and up) in integer lanes: a floating-point comparison would
// keep the loop from being vectorised.
inline std::uint64_t FarBit(double angle) {
    return (((std::bit_cast<std::uint64_t>(angle) >> 52) & 0x7FF) + 1001) >> 11;
}

// out[i] = sin(angle[i]) for i in [0, count): FastSine, or the library's sine
// beyond its range (and for a NaN, which stays one).
[[gnu::always_inline]] inline void FastSines(const double* angle, double* out, int count) {
    for (int i = 0; i < count; ++i) out[i] = FastSine(angle[i]);
    std::uint64_t far = 0;
    for (int i = 0; i < count; ++i) far |= FarBit(angle[i]);
    if (far == 0) return;
    for (int i = 0; i < count; ++i)
        if (!(std::fabs(angle[i]) < kFastSineRange)) out[i] = std::sin(angle[i]);
}

// moved[i] += sin(along[i] * scale) * amount for i in [0, count), where the
// caller knows every angle to lie within FastSine's range. Always inlined,
// so that a caller built for wider vector lanes gets them.
[[gnu::always_inline]] inline void AddScaledNearSines(const double* along, double* moved, int count, double scale,
                                                      double amount) {
    for (int i = 0; i < count; ++i) moved[i] += FastSine(along[i] * scale) * amount;
}

// The same for any angles, the sines as FastSines takes them, in one pass
// over the row where no angle is far.
[[gnu::always_inline]] inline void AddScaledSines(const double* along, double* moved, int count, double scale, double amount) {
    std::uint64_t far = 0;
    for (int i = 0; i < count; ++i) far |= FarBit(along[i] * scale);
    if (far == 0) {
        AddScaledNearSines(along, moved, count, scale, amount);
        return;
    }
    for (int i = 0; i < count; ++i) {
        const double angle = along[i] * scale;
        moved[i] += (std::fabs(angle) < kFastSineRange ? FastSine(angle) : std::sin(angle)) * amount;
    }
}

}  // namespace ondulix::fx
