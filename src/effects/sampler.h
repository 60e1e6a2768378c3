// Sampling a picture at the positions an effect computes: one gather for every
// effect, parameterised by the sampler and by the pixel layout.
//
// An effect says, for each output pixel, where along each axis it fetches
// from and by which edge rule a position outside the picture comes back in.
// The gather then turns those positions into pixels.
//
// The rule. A position p along an axis of n pixels is taken in fixed point:
// q = Round(p * 4096) (ties to even), i = floor(q / 4096) and the fraction
// f = q mod 4096, in 1/4096 of a pixel. Its two neighbours are E(i) and
// E(i + 1), E being the effect's edge rule (Edge below). The bilinear sampler
// gives, channel by channel, with a = 4096 - f of each axis,
//
//   top    = (v(iy, ix) * ax + v(iy, ix + 1) * fx) >> 5          (at most 255 * 2^7)
//   bottom = (v(iy + 1, ix) * ax + v(iy + 1, ix + 1) * fx) >> 5
//   value  = (top * ay + bottom * fy + 2^18) >> 19
//
// in integers: the row blends keep 7 bits of fraction, so that every product
// fits the 16 x 16-bit multiply-adds of the vector path, which gives the same
// bits as the scalar one. Error bound: the fixed point moves a position by at
// most 1/8192 of a pixel per axis, which moves the bilinear value by at most
// 255/8192 per axis; the row blends drop less than 1/128; the final rounding
// (half up) adds 1/2: the result is within 0.5 + 2 * 255/8192 + 1/128 < 0.57
// of the exact bilinear value at p. A whole-pixel position (f = 0 on both
// axes) gives exactly v(E(iy), E(ix)), which is what the nearest sampler gives
// for the position Round(p): the two samplers agree wherever the effect lands
// on whole pixels, so an effect whose every amount is 0 leaves the picture as
// it was.
//
// The nearest sampler is the effects' exact definition: the effect itself
// rounds its position (ties to even) and applies its edge rule, and the gather
// copies that pixel. The routines in effects.h are the nearest sampler's fast
// schedules (row rotations, spans of equal shift, per-column tables); the
// generic gather here serves the sub-pixel chain (displacement_chain.h).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "effects/effect_math.h"
#include "effects/fetch_wrap.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace ondulix::fx {

// How a fetch position outside [0, n) comes back into the picture.
enum class Edge : std::uint8_t {
    // Round the picture: i mod n (the sine waves and the swizzle, whose shifts
    // stay within one extent, where it is a single wrap).
    Wrap,
    // Wrap, but a negative position lands one place before a true wrap:
    // (n - 1) - ((-i) mod n) (the radial waves' plain mode and the water
    // displacement; see fetch_wrap.h).
    FetchWrap,
    // Held inside the picture: clamped to [0, n - 1] (reflective radial waves).
    Hold,
};

// Index in [0, n) of whole-pixel position i under the rule, n > 0.
inline std::int32_t EdgeIndex(Edge edge, std::int64_t i, std::int32_t n) {
    if (i >= 0 && i < n) return static_cast<std::int32_t>(i);
    // Within an extent of the picture, where nearly every position past an
    // edge lies, the wrap is one addition.
    const bool near = i > -std::int64_t{n} && i < 2 * std::int64_t{n};
    switch (edge) {
        case Edge::Wrap:
            if (near) return static_cast<std::int32_t>(i < 0 ? i + n : i - n);
            return static_cast<std::int32_t>(FloorMod(i, n));
        case Edge::FetchWrap:
            if (near) return static_cast<std::int32_t>(i < 0 ? (n - 1) + i : i - n);
            return static_cast<std::int32_t>(i < 0 ? (n - 1) - FloorMod(-i, n) : i % n);
        case Edge::Hold:
            break;
    }
    return i < 0 ? 0 : n - 1;
}

// A real position brought into [0, n) (Hold: [0, n - 1]) by the rule, for an
// effect that reads the position of the one after it: the same neighbours
// under Wrap and Hold; under FetchWrap a negative position moves one place
// back first, as its whole pixels do.
inline double EdgePosition(Edge edge, double p, std::int32_t n) {
    if (p >= 0 && p < n - 1) return p;
    const double nd = n;
    switch (edge) {
        case Edge::Wrap:
        case Edge::FetchWrap: {
            const double q = edge == Edge::FetchWrap && p < 0 ? p - 1 : p;
            const double r = q - nd * std::floor(q / nd);
            return r < nd ? r : 0;  // r rounds up to n for a tiny negative q
        }
        case Edge::Hold:
            break;
    }
    return std::clamp(p, 0.0, nd - 1);
}

// Round(v), ties to even, for |v| < 2^62: the processor's conversion in the
// rounding mode the program never changes, where the library's llrint would
// be a call per position.
inline std::int64_t RoundToInt64(double v) {
#if defined(__x86_64__) && defined(__GNUC__)
    return _mm_cvtsd_si64(_mm_set_sd(v));
#else
    return std::llrint(v);
#endif
}

inline constexpr int kFractionBits = 12;
inline constexpr std::int32_t kOne = 1 << kFractionBits;

// One axis of a sample: the two neighbours' indices, after the edge rule, and
// the second one's weight in 1/4096 (0 for a whole-pixel position; then i1 is
// never read).
struct AxisSample {
    std::int32_t i0, i1;
    std::int32_t f;
};

// The fixed-point position of p (see the rule above). Positions beyond 2^40
// pixels, far past any picture and any effect's reach, are held there so that
// the fixed point fits 64 bits (the processor's conversion needs no hold: it
// gives the most negative value for any position it cannot hold, and a NaN).
inline AxisSample SampleAt(double p, Edge edge, std::int32_t n) {
#if !(defined(__x86_64__) && defined(__GNUC__))
    constexpr double kFar = 0x1p40;
    p = std::clamp(p, -kFar, kFar);
#endif
    const std::int64_t q = RoundToInt64(p * kOne);
    const std::int64_t i = q >> kFractionBits;  // floor: arithmetic shift
    const auto f = static_cast<std::int32_t>(q & (kOne - 1));
    // Both neighbours inside: the common case, one comparison. (With f = 0
    // the second neighbour is read with no weight.)
    if (static_cast<std::uint64_t>(i) < static_cast<std::uint64_t>(n) - 1)
        return {static_cast<std::int32_t>(i), static_cast<std::int32_t>(i + 1), f};
    const std::int32_t i0 = EdgeIndex(edge, i, n);
    return {i0, f == 0 ? i0 : EdgeIndex(edge, i + 1, n), f};
}

// Pixels of kBytes channels each, every channel sampled alike: 3 for the
// program's blue-green-red frames; 4 for pixels with a fourth channel.
template <int kBytes>
struct PixelLayout {
    static constexpr int kBytesPerPixel = kBytes;
};
using Bgr24 = PixelLayout<3>;
using Bgra32 = PixelLayout<4>;

// A picture to sample: its first row and the distance between rows.
struct SourceView {
    const std::uint8_t* bits;
    std::ptrdiff_t rowBytes;

    const std::uint8_t* At(std::int32_t row, std::int32_t column, int bytesPerPixel) const {
        return bits + row * rowBytes + std::ptrdiff_t{column} * bytesPerPixel;
    }
};

struct NearestSampler {};
struct BilinearSampler {};

// One pixel of the bilinear rule from its four neighbours, channel by channel.
template <int kBytes>
inline void BlendPixel(const std::uint8_t* p00, const std::uint8_t* p01, const std::uint8_t* p10,
                       const std::uint8_t* p11, std::int32_t fx, std::int32_t fy, std::uint8_t* out) {
    const std::int32_t ax = kOne - fx;
    const std::int32_t ay = kOne - fy;
    for (int k = 0; k < kBytes; ++k) {
        const std::int32_t top = (p00[k] * ax + p01[k] * fx) >> 5;
        const std::int32_t bottom = (p10[k] * ax + p11[k] * fx) >> 5;
        out[k] = static_cast<std::uint8_t>((top * ay + bottom * fy + (1 << 18)) >> 19);
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same in 16-bit lanes: each pixel's four bytes (a three-byte pixel
// brings its neighbour's first byte, which is blended and dropped), the
// channel pairs of a row multiplied and added in one step.
inline std::uint32_t BlendPixelSse2(const std::uint8_t* p00, const std::uint8_t* p01, const std::uint8_t* p10,
                                    const std::uint8_t* p11, std::int32_t fx, std::int32_t fy) {
    const auto load = [](const std::uint8_t* p) {
        std::int32_t v;
        std::memcpy(&v, p, 4);
        return _mm_cvtsi32_si128(v);
    };
    const __m128i zero = _mm_setzero_si128();
    // (v00, v01) and (v10, v11) pairs per channel, as 16-bit lanes.
    const __m128i top = _mm_unpacklo_epi8(_mm_unpacklo_epi8(load(p00), load(p01)), zero);
    const __m128i bottom = _mm_unpacklo_epi8(_mm_unpacklo_epi8(load(p10), load(p11)), zero);
    const __m128i wx = _mm_set1_epi32((fx << 16) | (kOne - fx));
    const __m128i t = _mm_srli_epi32(_mm_madd_epi16(top, wx), 5);
    const __m128i b = _mm_srli_epi32(_mm_madd_epi16(bottom, wx), 5);
    // (top, bottom) pairs per channel.
    const __m128i pairs = _mm_or_si128(t, _mm_slli_epi32(b, 16));
    const __m128i wy = _mm_set1_epi32((fy << 16) | (kOne - fy));
    const __m128i v = _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(pairs, wy), _mm_set1_epi32(1 << 18)), 19);
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(v, zero), zero);
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(bytes));
}
#endif

// Output pixels [0, count) of a row, out pointing at its first pixel: pixel x
// from the row sample rows[x] and the column sample columns[x]. The nearest
// sampler takes the first neighbours alone. Three-byte pixels are read four
// bytes at a time, so the byte after every source pixel must be readable
// (any FastDIB's is).
template <typename Layout, typename Sampler>
inline void GatherRow(const SourceView& source, std::uint8_t* out, int count, const AxisSample* rows,
                      const AxisSample* columns) {
    constexpr int kB = Layout::kBytesPerPixel;
    static_assert(kB == 3 || kB == 4, "pixels of three or four bytes");
    // The positions of a distorted frame wander over the picture; fetching the
    // rows a few pixels ahead hides most of the wait for memory.
    constexpr int kAhead = 32;
    for (int x = 0; x < count; ++x, out += kB) {
        const AxisSample& r = rows[x];
        const AxisSample& c = columns[x];
        const std::uint8_t* p00 = source.At(r.i0, c.i0, kB);
        if (x + kAhead < count) {
            const AxisSample& ra = rows[x + kAhead];
            const AxisSample& ca = columns[x + kAhead];
            __builtin_prefetch(source.At(ra.i0, ca.i0, kB));
            if constexpr (!std::is_same_v<Sampler, NearestSampler>) __builtin_prefetch(source.At(ra.i1, ca.i0, kB));
        }
        if constexpr (std::is_same_v<Sampler, NearestSampler>) {
            std::memcpy(out, p00, kB);
        } else {
            const std::uint8_t* p01 = source.At(r.i0, c.i1, kB);
            const std::uint8_t* p10 = source.At(r.i1, c.i0, kB);
            const std::uint8_t* p11 = source.At(r.i1, c.i1, kB);
#if defined(__x86_64__) && defined(__GNUC__)
            const std::uint32_t pixel = BlendPixelSse2(p00, p01, p10, p11, c.f, r.f);
            std::memcpy(out, &pixel, kB);
#else
            BlendPixel<kB>(p00, p01, p10, p11, c.f, r.f, out);
#endif
        }
    }
}

// A row of bilinear samples by offsets: pixel i of out blends the pixels at
// bits + o00[i] (its row and column), o01[i] (the column's second neighbour),
// o10[i] (the row's) and o11[i] (both), with the weights packed as the vector
// blend takes them, wx[i] = (fx << 16) | (4096 - fx) and wy[i] alike. The same
// rule as GatherRow; the vector blend reads up to eight bytes from a pixel,
// so five bytes past every source pixel must be readable (a FastDIB's are).
struct BlendOffsets {
    const std::int32_t *o00, *o01, *o10, *o11, *wx, *wy;
};

inline void BlendRowPortable(const std::uint8_t* bits, std::uint8_t* out, int count, const BlendOffsets& at) {
    for (int i = 0; i < count; ++i, out += 3) {
        BlendPixel<3>(bits + at.o00[i], bits + at.o01[i], bits + at.o10[i], bits + at.o11[i], at.wx[i] >> 16,
                      at.wy[i] >> 16, out);
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) inline __m256i LoadLanes(const std::int32_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Two pixels' bilinear values, one in each half: top and bottom hold the
// (v0, v1) channel pairs of their rows as 16-bit lanes, wx and wy the
// pixels' packed weights in every 32-bit lane of their half.
__attribute__((target("avx2"))) inline __m256i BlendPairsAvx2(__m256i top, __m256i bottom, __m256i wx, __m256i wy) {
    const __m256i t = _mm256_srli_epi32(_mm256_madd_epi16(top, wx), 5);
    const __m256i b = _mm256_srli_epi32(_mm256_madd_epi16(bottom, wx), 5);
    const __m256i pairs = _mm256_or_si256(t, _mm256_slli_epi32(b, 16));
    return _mm256_srli_epi32(_mm256_add_epi32(_mm256_madd_epi16(pairs, wy), _mm256_set1_epi32(1 << 18)), 19);
}

// The (v0, v1) channel pairs of two neighbours along a row that lie side by
// side, from one eight-byte load: pixels k, k + 1 in the low half, k + 4,
// k + 5 in the high one, as _mm256_unpacklo_epi8 of their gathered lanes
// would give them (with a fourth pair of other bytes, dropped at the end).
__attribute__((target("avx2"))) inline __m256i SideBySideAvx2(const std::uint8_t* bits, const std::int32_t* o) {
    const auto two = [bits](std::int32_t a, std::int32_t b) {
        const __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bits + a));
        return _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(low), reinterpret_cast<const double*>(bits + b)));
    };
    const __m256i both = _mm256_inserti128_si256(_mm256_castsi128_si256(two(o[0], o[1])), two(o[4], o[5]), 1);
    const __m256i interleave =
        _mm256_setr_epi8(0, 3, 1, 4, 2, 5, 6, 7, 8, 11, 9, 12, 10, 13, 14, 15, 0, 3, 1, 4, 2, 5, 6, 7, 8, 11, 9, 12, 10,
                         13, 14, 15);
    return _mm256_shuffle_epi8(both, interleave);
}

// Eight pixels at a time: the four neighbours of each gathered as 32-bit
// lanes, each pixel's channel pairs blended in 16-bit lanes as BlendPixelSse2
// does, two pixels to a register (pixels k and k + 4, one in each half).
// Each step stores 16 bytes from pixel 0 and from pixel 4, twelve of them
// the pixels' and four that the next step overwrites, so a step needs ten
// pixels of room; the portable blend does the rest.
__attribute__((target("avx2"))) inline void BlendRowAvx2(const std::uint8_t* bits, std::uint8_t* out, int count,
                                                          const BlendOffsets& at) {
    const auto base = reinterpret_cast<const int*>(bits);
    const __m256i zero = _mm256_setzero_si256();
    // Bytes 0-2, 4-6, 8-10, 12-14 of each half to the front.
    const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6, 8,
                                          9, 10, 12, 13, 14, -1, -1, -1, -1);
    int i = 0;
    for (; i + 10 <= count; i += 8, out += 24) {
        const __m256i o00 = LoadLanes(at.o00 + i), o01 = LoadLanes(at.o01 + i);
        const __m256i o10 = LoadLanes(at.o10 + i), o11 = LoadLanes(at.o11 + i);
        const __m256i wx = LoadLanes(at.wx + i);
        const __m256i wy = LoadLanes(at.wy + i);
        // (v0, v1) byte pairs per channel: pixels 0, 1 | 4, 5 and 2, 3 | 6, 7;
        // by eight-byte loads where every second neighbour along the row is
        // the pixel after the first (all but the pixels an edge rule brings
        // back), otherwise gathered.
        const __m256i three = _mm256_set1_epi32(3);
        const __m256i adjacent = _mm256_and_si256(_mm256_cmpeq_epi32(o01, _mm256_add_epi32(o00, three)),
                                                  _mm256_cmpeq_epi32(o11, _mm256_add_epi32(o10, three)));
        __m256i topLow, topHigh, bottomLow, bottomHigh;
        if (_mm256_movemask_epi8(adjacent) == -1) {
            topLow = SideBySideAvx2(bits, at.o00 + i);
            topHigh = SideBySideAvx2(bits, at.o00 + i + 2);
            bottomLow = SideBySideAvx2(bits, at.o10 + i);
            bottomHigh = SideBySideAvx2(bits, at.o10 + i + 2);
        } else {
            const __m256i g00 = _mm256_i32gather_epi32(base, o00, 1), g01 = _mm256_i32gather_epi32(base, o01, 1);
            const __m256i g10 = _mm256_i32gather_epi32(base, o10, 1), g11 = _mm256_i32gather_epi32(base, o11, 1);
            topLow = _mm256_unpacklo_epi8(g00, g01);
            topHigh = _mm256_unpackhi_epi8(g00, g01);
            bottomLow = _mm256_unpacklo_epi8(g10, g11);
            bottomHigh = _mm256_unpackhi_epi8(g10, g11);
        }
        const __m256i v0 = BlendPairsAvx2(_mm256_unpacklo_epi8(topLow, zero), _mm256_unpacklo_epi8(bottomLow, zero),
                                 _mm256_shuffle_epi32(wx, 0x00), _mm256_shuffle_epi32(wy, 0x00));
        const __m256i v1 = BlendPairsAvx2(_mm256_unpackhi_epi8(topLow, zero), _mm256_unpackhi_epi8(bottomLow, zero),
                                 _mm256_shuffle_epi32(wx, 0x55), _mm256_shuffle_epi32(wy, 0x55));
        const __m256i v2 = BlendPairsAvx2(_mm256_unpacklo_epi8(topHigh, zero), _mm256_unpacklo_epi8(bottomHigh, zero),
                                 _mm256_shuffle_epi32(wx, 0xAA), _mm256_shuffle_epi32(wy, 0xAA));
        const __m256i v3 = BlendPairsAvx2(_mm256_unpackhi_epi8(topHigh, zero), _mm256_unpackhi_epi8(bottomHigh, zero),
                                 _mm256_shuffle_epi32(wx, 0xFF), _mm256_shuffle_epi32(wy, 0xFF));
        // Pixels 0-3 | 4-7 in order, four bytes each, then three.
        const __m256i bytes = _mm256_shuffle_epi8(
            _mm256_packus_epi16(_mm256_packs_epi32(v0, v1), _mm256_packs_epi32(v2, v3)), pack);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(bytes));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 12), _mm256_extracti128_si256(bytes, 1));
    }
    BlendRowPortable(bits, out, count - i,
                     {at.o00 + i, at.o01 + i, at.o10 + i, at.o11 + i, at.wx + i, at.wy + i});
}
#endif

}  // namespace ondulix::fx
