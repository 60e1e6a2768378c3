// The sine waves' displacements for every column (or row) of a picture.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "effects/effect_math.h"

namespace ondulix::fx {

// fx::SineShift(i, divisor, amount) for every i in [0, count): the same values,
// bit for bit, at a fraction of the cost. The extended sine (some 200 ns a call)
// is only taken where the double-precision estimate lies too near a half-integer
// to be sure which way the exact value rounds.
//
// Why the estimate is safe elsewhere: with t = i / divisor in extended precision,
// sin((double)t) * amount differs from the extended sin(t) * amount by at most
// |amount| * (|t| * 2^-53 (t rounded to double) + 2^-52 (double sin, < 2 ulp)
// + 2^-53 (double product) + 2^-61 (extended sin and product)), which is below
// half the margin used here. Farther than that margin from a half-integer, both
// round to the same integer and neither can be a tie.
inline std::vector<std::int32_t> SineShiftTable(int count, long double divisor, std::int32_t amount) {
    std::vector<std::int32_t> shifts(static_cast<std::size_t>(count > 0 ? count : 0));
    if (amount == 0) return shifts;
    const double scale = std::abs(static_cast<double>(amount)) * 0x1p-52;
    for (int i = 0; i < count; ++i) {
        const long double t = static_cast<long double>(i) / divisor;
        const double td = static_cast<double>(t);
        const double v = std::sin(td) * static_cast<double>(amount);
        const double margin = scale * (std::fabs(td) + 4.0);
        const double below = std::floor(v);
        std::int32_t shift;
        if (std::fabs(v - below - 0.5) > margin) {
            shift = static_cast<std::int32_t>(v - below < 0.5 ? below : below + 1.0);
        } else {
            shift = SineShift(i, divisor, amount);
        }
        shifts[static_cast<std::size_t>(i)] = shift;
    }
    return shifts;
}

}  // namespace ondulix::fx
