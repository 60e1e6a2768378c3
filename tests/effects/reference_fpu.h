// The floating-point steps the literal reference loops (reference_effects.h,
// reference_waves.h) are written with: extended-precision arithmetic with the
// faults of an FPU whose exceptions are unmasked. Like the loops, they share
// nothing with the routines under test: only the error texts of effects.h.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "effects/effects.h"

namespace ondulix::reference_fpu {

// x / y: a finite non-zero x over zero is a division by zero; 0/0 (or NaN/0)
// and an infinity over an infinity are invalid operations.
inline long double Divide(long double x, long double y) {
    if (y == 0) throw EffectError(x == 0 || std::isnan(x) ? kInvalidOperation : kDivisionByZero);
    if (std::isinf(x) && std::isinf(y)) throw EffectError(kInvalidOperation);
    return x / y;
}

// The sine of an infinity is an invalid operation.
inline long double Sin(long double x) {
    if (std::isinf(x)) throw EffectError(kInvalidOperation);
    return std::sin(x);
}

// Round to nearest, ties to even, stored into a 32-bit integer variable: a NaN,
// an infinity or a value beyond the 32-bit range cannot be stored.
inline std::int32_t Round32(long double x) {
    if (!std::isfinite(x) || std::fabs(x) > std::numeric_limits<std::int32_t>::max()) {
        throw EffectError(kInvalidOperation);
    }
    return static_cast<std::int32_t>(std::llrintl(x));
}

// Round to nearest, ties to even, into 64 bits: a NaN or a value beyond 64 bits
// is invalid.
inline std::int64_t Round64(long double x) {
    if (!(std::fabs(x) < 0x1p63L)) throw EffectError(kInvalidOperation);
    return std::llrintl(x);
}

}  // namespace ondulix::reference_fpu
