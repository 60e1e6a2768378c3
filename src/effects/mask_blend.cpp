// The motion mask's blend (see mask_blend.h for its definition).
//
// The frame mask holds a level a pixel; the pixel blend spreads 16 of them
// over the 48 bytes of their pixels with three byte shuffles (SSSE3, or AVX2
// on 32 pixels), so that it reads the mask a third as long as the frame's
// rows instead of as long, and blends those bytes as the row blend does.
//
// The vector paths work on 16-bit lanes with the scalar path's integer
// arithmetic, rearranged so that no lane overflows (see BlendPairs).
#include "effects/mask_blend.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "effects/resampled_copy.h"
#include "effects/row_workers.h"
#include "effects/simd.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define ONDULIX_MASK_SIMD 1
#endif

namespace ondulix::fx {
namespace {

void BlendRowScalar(const std::uint8_t* base, std::uint8_t* moved, const std::uint8_t* levels, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t m = levels[i];
        moved[i] = static_cast<std::uint8_t>(DivideBy255(base[i] * (255 - m) + moved[i] * m + 127));
    }
}

#ifdef ONDULIX_MASK_SIMD
// The vector paths weigh a channel pair with one multiply-add of bytes:
// (255 - m, m) as unsigned bytes against (base - 128, moved - 128) as signed
// ones gives s = base * (255 - m) + moved * m - 128 * 255, at most
// 255 * 128 = 32640 either way, so the sum never saturates. Adding
// 128 * 255 + 128 = 32768 (wrapping, as the true value fits 16 bits) gives
// x + 1 for the numerator x = base * (255 - m) + moved * m + 127, and the high
// half of (x + 1) * 257 is x / 255: with x = 255q + r (q <= 255, r <= 254),
// (x + 1) * 257 = 65536q + 257(r + 1) - q, and 0 < 257(r + 1) - q < 65536.
__attribute__((target("ssse3"))) inline __m128i BlendPairs(__m128i pixels, __m128i weights) {
    const __m128i x1 = _mm_add_epi16(_mm_maddubs_epi16(weights, pixels), _mm_set1_epi16(-32768));
    return _mm_mulhi_epu16(x1, _mm_set1_epi16(257));
}

// 16 bytes in place, each with its own level.
__attribute__((target("ssse3"))) inline void Blend16(const std::uint8_t* base, std::uint8_t* moved, __m128i levels) {
    const __m128i half = _mm_set1_epi8(static_cast<char>(0x80));
    const __m128i b = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(base)), half);
    const __m128i d = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(moved)), half);
    const __m128i still = _mm_xor_si128(levels, _mm_set1_epi8(static_cast<char>(0xFF)));
    const __m128i low = BlendPairs(_mm_unpacklo_epi8(b, d), _mm_unpacklo_epi8(still, levels));
    const __m128i high = BlendPairs(_mm_unpackhi_epi8(b, d), _mm_unpackhi_epi8(still, levels));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(moved), _mm_packus_epi16(low, high));
}

__attribute__((target("ssse3"))) std::size_t BlendRowSsse3(const std::uint8_t* base, std::uint8_t* moved,
                                                           const std::uint8_t* levels, std::size_t count) {
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16)
        Blend16(base + i, moved + i, _mm_loadu_si128(reinterpret_cast<const __m128i*>(levels + i)));
    return i;
}

// The same on 32 bytes at a time. Unpacking and packing both work within each
// 16-byte half, so the bytes come back in their order.
__attribute__((target("avx2"))) inline __m256i BlendPairsAvx2(__m256i pixels, __m256i weights) {
    const __m256i x1 = _mm256_add_epi16(_mm256_maddubs_epi16(weights, pixels), _mm256_set1_epi16(-32768));
    return _mm256_mulhi_epu16(x1, _mm256_set1_epi16(257));
}

__attribute__((target("avx2"))) inline void Blend32(const std::uint8_t* base, std::uint8_t* moved, __m256i levels) {
    const __m256i half = _mm256_set1_epi8(static_cast<char>(0x80));
    const __m256i b = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(base)), half);
    const __m256i d = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(moved)), half);
    const __m256i still = _mm256_xor_si256(levels, _mm256_set1_epi8(static_cast<char>(0xFF)));
    const __m256i low = BlendPairsAvx2(_mm256_unpacklo_epi8(b, d), _mm256_unpacklo_epi8(still, levels));
    const __m256i high = BlendPairsAvx2(_mm256_unpackhi_epi8(b, d), _mm256_unpackhi_epi8(still, levels));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(moved), _mm256_packus_epi16(low, high));
}

__attribute__((target("avx2"))) std::size_t BlendRowAvx2(const std::uint8_t* base, std::uint8_t* moved,
                                                         const std::uint8_t* levels, std::size_t count) {
    std::size_t i = 0;
    for (; i + 32 <= count; i += 32)
        Blend32(base + i, moved + i, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(levels + i)));
    return i;
}

// Byte shuffles spreading 16 levels, one a pixel, over the 48 bytes of their
// pixels, 16 bytes a shuffle: byte j of the pixels takes level j / 3.
alignas(16) constexpr std::uint8_t kSpread[3][16] = {
    {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5},
    {5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10},
    {10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15},
};

// Returns the pixels done, a multiple of 16.
__attribute__((target("ssse3"))) std::size_t BlendPixelsSsse3(const std::uint8_t* base, std::uint8_t* moved,
                                                              const std::uint8_t* levels, std::size_t count) {
    const __m128i spread0 = _mm_load_si128(reinterpret_cast<const __m128i*>(kSpread[0]));
    const __m128i spread1 = _mm_load_si128(reinterpret_cast<const __m128i*>(kSpread[1]));
    const __m128i spread2 = _mm_load_si128(reinterpret_cast<const __m128i*>(kSpread[2]));
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(levels + i));
        const std::uint8_t* b = base + 3 * i;
        std::uint8_t* d = moved + 3 * i;
        Blend16(b, d, _mm_shuffle_epi8(m, spread0));
        Blend16(b + 16, d + 16, _mm_shuffle_epi8(m, spread1));
        Blend16(b + 32, d + 32, _mm_shuffle_epi8(m, spread2));
    }
    return i;
}

// 32 pixels, 96 bytes, at a time. A 256-bit shuffle picks bytes only within
// each 16-byte half, so each half gets the 16 levels its bytes come from: the
// first 32 bytes take their levels from the first 16 (shuffles 0 and 1), the
// next from the first and the second 16 (2 and 0), the last from the second
// (1 and 2). Returns the pixels done, a multiple of 32.
__attribute__((target("avx2"))) std::size_t BlendPixelsAvx2(const std::uint8_t* base, std::uint8_t* moved,
                                                            const std::uint8_t* levels, std::size_t count) {
    const __m128i spread0 = _mm_load_si128(reinterpret_cast<const __m128i*>(kSpread[0]));
    const __m128i spread1 = _mm_load_si128(reinterpret_cast<const __m128i*>(kSpread[1]));
    const __m128i spread2 = _mm_load_si128(reinterpret_cast<const __m128i*>(kSpread[2]));
    const __m256i first = _mm256_inserti128_si256(_mm256_castsi128_si256(spread0), spread1, 1);
    const __m256i middle = _mm256_inserti128_si256(_mm256_castsi128_si256(spread2), spread0, 1);
    const __m256i last = _mm256_inserti128_si256(_mm256_castsi128_si256(spread1), spread2, 1);
    std::size_t i = 0;
    for (; i + 32 <= count; i += 32) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(levels + i));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(levels + i + 16));
        const std::uint8_t* b = base + 3 * i;
        std::uint8_t* d = moved + 3 * i;
        Blend32(b, d, _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(low), first));
        Blend32(b + 32, d + 32,
                _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1), middle));
        Blend32(b + 64, d + 64, _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(high), last));
    }
    return i;
}
#endif

void BlendPixelsScalar(const std::uint8_t* base, std::uint8_t* moved, const std::uint8_t* levels, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t m = levels[i];
        for (std::size_t c = 3 * i; c < 3 * i + 3; ++c)
            moved[c] = static_cast<std::uint8_t>(DivideBy255(base[c] * (255 - m) + moved[c] * m + 127));
    }
}

}  // namespace

FrameMask::FrameMask(const GreyPicture& mask, int width, int height) {
    if (width < 0 || height < 0) throw std::length_error("Picture size is negative");
    width_ = width;
    height_ = height;
    if (width == 0 || height == 0) return;
    GreyPicture sized = ResampledGrey(mask, width, height);
    levels_ = std::move(sized.Levels());
    kinds_.resize(static_cast<std::size_t>(height));
    allMoving_ = true;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = Row(y);
        bool still = true;
        bool moving = true;
        for (int x = 0; x < width; ++x) {
            const std::uint8_t m = in[x];
            still = still && m == 0;
            moving = moving && m == 255;
        }
        kinds_[static_cast<std::size_t>(y)] = still ? RowKind::Still : moving ? RowKind::Moving : RowKind::Mixed;
        allMoving_ = allMoving_ && moving;
    }
}

void BlendRow(const std::uint8_t* base, std::uint8_t* moved, const std::uint8_t* levels, std::size_t count) {
    std::size_t done = 0;
#ifdef ONDULIX_MASK_SIMD
    if (UseAvx2()) {
        done = BlendRowAvx2(base, moved, levels, count);
    } else if (UseSimd()) {
        done = BlendRowSsse3(base, moved, levels, count);
    }
#endif
    BlendRowScalar(base + done, moved + done, levels + done, count - done);
}

BlendPath ProcessorBlendPath() {
#ifdef ONDULIX_MASK_SIMD
    if (__builtin_cpu_supports("avx2")) return BlendPath::kAvx2;
    if (__builtin_cpu_supports("ssse3")) return BlendPath::kSsse3;
#endif
    return BlendPath::kScalar;
}

void BlendPixelsBy(BlendPath path, const std::uint8_t* base, std::uint8_t* moved, const std::uint8_t* levels,
                   std::size_t count) {
    std::size_t done = 0;
#ifdef ONDULIX_MASK_SIMD
    // Each path leaves the pixels its step does not fill to the slower ones.
    if (path == BlendPath::kAvx2) done = BlendPixelsAvx2(base, moved, levels, count);
    if (path >= BlendPath::kSsse3)
        done += BlendPixelsSsse3(base + 3 * done, moved + 3 * done, levels + done, count - done);
#else
    (void)path;
#endif
    BlendPixelsScalar(base + 3 * done, moved + 3 * done, levels + done, count - done);
}

namespace {

// The path the blend takes, looked up once a frame rather than once a row
// (the lookup reads the environment).
BlendPath PixelPath() { return UseSimd() ? ProcessorBlendPath() : BlendPath::kScalar; }

}  // namespace

void BlendPixels(const std::uint8_t* base, std::uint8_t* moved, const std::uint8_t* levels, std::size_t count) {
    BlendPixelsBy(PixelPath(), base, moved, levels, count);
}

void BlendMasked(const FastDIB& base, FastDIB& frame, const FrameMask& mask, RowWorkers* workers) {
    if (mask.AllMoving()) return;
    if (base.Width() != frame.Width() || base.Height() != frame.Height() || mask.Width() != frame.Width() ||
        mask.Height() != frame.Height())
        throw std::invalid_argument("The mask, the base frame and the frame differ in size");
    const std::size_t length = 3 * static_cast<std::size_t>(frame.Width());
    const BlendPath path = PixelPath();
    ForRows(workers, frame.Height(), [&](std::int32_t begin, std::int32_t end) {
        for (std::int32_t y = begin; y < end; ++y) {
            switch (mask.Kind(y)) {
                case FrameMask::RowKind::Moving:
                    break;
                case FrameMask::RowKind::Still:
                    std::memcpy(frame.Row(y), base.Row(y), length);
                    break;
                case FrameMask::RowKind::Mixed:
                    BlendPixelsBy(path, base.Row(y), frame.Row(y), mask.Row(y), mask.RowLength());
                    break;
            }
        }
    });
}

}  // namespace ondulix::fx
