// Wrapping of fetch positions into a picture, shared by the radial waves and the
// water displacement.
//
// A position past the far edge wraps round (c mod n). A negative position lands
// one place before a true wrap: c becomes (n - 1) - ((-c) mod n), so for n = 4 the
// positions -5 .. -1 become 2, 3, 0, 1, 2. That equals the floor modulo of c - 1,
// which is the form the fast paths use.
//
// Positions are 32-bit values that may already have wrapped. -c is taken in 64
// bits, so c = INT32_MIN counts as -2^31 and its index, like every other, lies in
// [0, n): no input reads outside the picture.
#pragma once

#include <cstdint>

namespace ondulix::fx {

// Floor modulo: the result lies in [0, n) for every a when n > 0.
inline std::int64_t FloorMod(std::int64_t a, std::int64_t n) {
    const std::int64_t r = a % n;
    return r < 0 ? r + n : r;
}

// Index in [0, n) of position c on an axis of n > 0 pixels.
inline std::int32_t WrapFetch(std::int32_t c, std::int32_t n) {
    if (c < 0) return static_cast<std::int32_t>((n - 1) - (-static_cast<std::int64_t>(c)) % n);
    if (c > n - 1) return c % n;
    return c;
}

// WrapFetch(Wrap32(p + a), n) for every p in [0, n), without a division per
// position. a is any 64-bit shift with |a| < 2^62.
//
// Why it works: p + a runs through an interval shorter than 2^31, so it meets at
// most one multiple of 2^31. Between two such multiples j * 2^31 and
// (j + 1) * 2^31 the 32-bit value Wrap32(p + a) is p + a - k * 2^32 with one k,
// and its sign does not change; the wrapped index is then (p + R) mod n with one
// R in [0, n), and p + R < 2n needs one subtraction at most. `split` is the first
// p of the second stretch (n when there is none).
class WrapLine {
public:
    WrapLine() = default;
    WrapLine(std::int64_t a, std::int32_t n) : n_(n) {
        constexpr std::int64_t kHalf = std::int64_t{1} << 31;
        const std::int64_t j = a >= 0 ? a / kHalf : -((-a + kHalf - 1) / kHalf);  // floor(a / 2^31)
        const std::int64_t toNext = (j + 1) * kHalf - a;                          // in (0, 2^31]
        split_ = toNext < n ? static_cast<std::int32_t>(toNext) : n;
        before_ = Residue(a, j, n);
        after_ = Residue(a, j + 1, n);
    }

    // p in [0, n).
    std::int32_t operator()(std::int32_t p) const { return Index(split_, before_, after_, n_, p); }

    // The line's numbers, for routines that keep many lines side by side:
    // positions p < Split() take R = Before(), the others R = After().
    std::int32_t Split() const { return split_; }
    std::int32_t Before() const { return before_; }
    std::int32_t After() const { return after_; }

    // The index of position p in [0, n) on the line with those numbers.
    // Unsigned, because p + R reaches 2n - 2, which need not fit an int32 for n
    // above 2^30.
    static std::int32_t Index(std::int32_t split, std::int32_t before, std::int32_t after, std::int32_t n,
                              std::int32_t p) {
        const std::uint32_t i = static_cast<std::uint32_t>(p) + static_cast<std::uint32_t>(p < split ? before : after);
        return static_cast<std::int32_t>(i >= static_cast<std::uint32_t>(n) ? i - static_cast<std::uint32_t>(n) : i);
    }

private:
    // R for the stretch [j * 2^31, (j + 1) * 2^31): Wrap32 subtracts k * 2^32 there,
    // and the values are negative exactly when j is odd.
    static std::int32_t Residue(std::int64_t a, std::int64_t j, std::int32_t n) {
        const bool negative = (j & 1) != 0;
        const std::int64_t k = negative ? (j + 1) / 2 : j / 2;
        const std::int64_t shifted = a - k * (std::int64_t{1} << 32) - (negative ? 1 : 0);
        return static_cast<std::int32_t>(FloorMod(shifted, n));
    }

    std::int32_t n_ = 1;
    std::int32_t split_ = 0;
    std::int32_t before_ = 0;
    std::int32_t after_ = 0;
};

}  // namespace ondulix::fx
