// Arithmetic shared by the distortion routines. The routines are defined to the
// bit in 80-bit extended precision (long double on x86-64), with Round meaning
// round-half-to-even and 32-bit integers that wrap as two's complement.
#pragma once

#include <cmath>
#include <cstdint>

#include "effects/effects.h"

namespace ondulix::fx {

// pi to the last bit of the 64-bit mantissa, as the sine waves use it.
inline constexpr long double kPi = 3.1415926535897932385L;
// One unit in the last place below kPi, as the radial waves use it, and its double.
inline constexpr long double kPiPrime = 3.1415926535897932383L;
inline constexpr long double kTwoPiPrime = 6.2831853071795864766L;

// Round to nearest, ties to even (the FPU's default rounding mode, which the
// program never changes). Callers keep the argument within the 64-bit range.
inline std::int64_t RoundEven(long double v) { return std::llrintl(v); }

// Stores a 64-bit result into a 32-bit integer the way two's complement
// hardware does: the low 32 bits survive.
inline std::int32_t Wrap32(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

// 32-bit additions that wrap instead of overflowing.
inline std::int32_t AddWrap(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// Limits a displacement to [-limit, limit], limit >= 0 being a picture's width
// or height. Never negates the amount, so INT32_MIN is as safe as any value.
inline std::int32_t ClampToExtent(std::int32_t amount, std::int32_t limit) {
    if (amount > limit) return limit;
    if (amount < -limit) return -limit;
    return amount;
}

// v brought into [0, n) when it lies at most one extent n > 0 outside: the
// shifted indices of the sine waves and the swizzle, whose displacements are
// clamped to the picture, never need more than one step.
inline std::int64_t WrapOnce(std::int64_t v, std::int64_t n) {
    if (v < 0) return v + n;
    if (v > n - 1) return v - n;
    return v;
}

// The sine waves put `peaks` half-waves across `extent` pixels: the sine's
// argument at index i is i / (extent / pi / peaks), divided left to right.
inline long double SineDivisor(int extent, float peaks) {
    return static_cast<long double>(extent) / kPi / static_cast<long double>(peaks);
}

// extent / pi / peaks for SineWaveBoth, failing as the FPU would: a peaks of 0
// divides by zero, or makes 0/0, an invalid operation, when the picture is
// empty.
inline long double CheckedSineDivisor(int extent, float peaks) {
    if (peaks == 0) throw EffectError(extent == 0 ? kInvalidOperation : kDivisionByZero);
    return SineDivisor(extent, peaks);
}

// Index into an extent n of the picture twice the size, made of the frame and
// its mirror image laid side by side, halved again by keeping every other
// index from 0, as FastDIB::StretchTo keeps the top-left pixel of each 2 x 2
// block: 2i in the first copy, or its mirror 2n - 1 - 2i in the second (the
// swizzle's fold).
inline int FoldedIndex(int i, int n) {
    const long long twice = 2LL * i;  // 64 bits: 2i may pass INT_MAX on vast pictures
    return static_cast<int>(twice < n ? twice : 2LL * n - 1 - twice);
}

// The sine waves' displacement at index i: Round(sin(i / divisor) * amount).
// |sin| <= 1 keeps the result within |amount|, so it always fits 32 bits.
inline std::int32_t SineShift(int index, long double divisor, std::int32_t amount) {
    return static_cast<std::int32_t>(
        RoundEven(std::sin(static_cast<long double>(index) / divisor) * static_cast<long double>(amount)));
}

}  // namespace ondulix::fx
