// WaterDisplace: every pixel fetched from a place shifted by the two amounts,
// scaled by the brightness of a map picture at that pixel.
//
// out(y, x) = in(Fetch(Round(upDown * b + (y + upDown))),
//                Fetch(Round(leftRight * b + (x + leftRight))))
// with b = max(red, green, blue) / 255 of the map at (y, x) in single precision;
// Fetch wraps past the edges (see fetch_wrap.h). A map of another size is first
// resampled to the frame's (ResampleBilinear), which throws EffectError before
// any pixel changes when the map is one pixel wide or high.
//
// The map's largest channel takes 256 values, so the shift of every pixel is
// one of 256 per axis and parity of the position (see AxisShifts); the routine
// looks indices up instead of rounding and dividing per pixel.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "effects/effect_math.h"
#include "effects/effects.h"
#include "effects/fetch_wrap.h"
#include "effects/pixel_gather.h"
#include "effects/resampled_copy.h"
#include "effects/row_workers.h"
#include "effects/simd.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace ondulix {
namespace {

// ---- The defining arithmetic ------------------------------------------------

// Brightness of a map pixel whose largest channel is `level`: level / 255 in
// extended, stored in single precision.
float Brightness(std::uint8_t level) { return static_cast<float>(static_cast<long double>(level) / 255); }

// Round(amount * b + k), ties to even, before it is stored into 32 bits. k is
// the 32-bit sum position + amount; the product and the final sum are extended.
std::int64_t RoundedShift(std::int32_t amount, float b, std::int32_t k) {
    return fx::RoundEven(static_cast<long double>(amount) * b + k);
}

// ---- The schedule -------------------------------------------------------------

// The fetched index along one axis, for every level and position.
//
// Round(amount * b + k) depends on k only through k itself and its parity.
// P = amount * b is exact in extended (a 32-bit integer times a 24-bit
// significand); it is a multiple of 2^-31 (b is 0 or at least 1/255 > 2^-8, so
// its last binary digit is worth at least 2^-31) and |P| <= 2^31. With |k| <=
// 2^31, P + k is a multiple of 2^-31 below 2^33 in magnitude: exact in the 64-bit
// mantissa. Rounding half to even commutes with adding an even integer, so for
// k = 2q + parity, Round(P + k) = k + (Round(P + parity) - parity): a fixed
// offset per level and parity. The 32-bit store and the wrap then depend on
// position + amount + offset alone, which WrapLine maps without a division.
class AxisShifts {
public:
    AxisShifts(std::int32_t amount, std::int32_t n) : amount_(amount) {
        for (int level = 0; level < 256; ++level) {
            const float b = Brightness(static_cast<std::uint8_t>(level));
            for (int parity = 0; parity < 2; ++parity) {
                const std::int64_t offset = RoundedShift(amount, b, parity) - parity;
                lines_[level][parity] = fx::WrapLine(std::int64_t{amount} + offset, n);  // |a| < 2^33
            }
        }
    }

    std::int32_t operator()(std::int32_t position, std::uint8_t level) const {
        const unsigned parity = (static_cast<std::uint32_t>(position) + static_cast<std::uint32_t>(amount_)) & 1u;
        return lines_[level][parity](position);
    }

private:
    std::int32_t amount_;
    fx::WrapLine lines_[256][2];
};

inline std::uint8_t Level(const std::uint8_t* pixel) { return std::max({pixel[0], pixel[1], pixel[2]}); }

#if defined(__x86_64__) && defined(__GNUC__)
// Level of 16 pixels at a time: each channel's bytes gathered from the three
// 16-byte blocks the pixels span, and the maximum taken. Returns how many
// pixels it did; the caller does the rest.
__attribute__((target("ssse3"))) int LevelsSsse3(const std::uint8_t* pixels, int count, std::uint8_t* levels) {
    // Byte i of channel c is byte 3i + c of the 48; it lies in block (3i + c) / 16.
    alignas(16) std::int8_t masks[3][3][16];
    for (int c = 0; c < 3; ++c) {
        for (int block = 0; block < 3; ++block) {
            for (int i = 0; i < 16; ++i) {
                const int at = 3 * i + c - 16 * block;
                masks[c][block][i] = static_cast<std::int8_t>(at >= 0 && at < 16 ? at : -128);
            }
        }
    }
    int x = 0;
    for (; x + 16 <= count; x += 16) {
        const std::uint8_t* p = pixels + 3 * x;
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
        __m128i channel[3];
        for (int c = 0; c < 3; ++c) {
            const auto mask = [&](int block) {
                return _mm_load_si128(reinterpret_cast<const __m128i*>(masks[c][block]));
            };
            channel[c] = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, mask(0)), _mm_shuffle_epi8(b, mask(1))),
                                      _mm_shuffle_epi8(d, mask(2)));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(levels + x),
                         _mm_max_epu8(_mm_max_epu8(channel[0], channel[1]), channel[2]));
    }
    return x;
}
#endif

// The level of each of a row's count pixels.
void RowLevels(const std::uint8_t* pixels, int count, std::uint8_t* levels) {
    int x = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (fx::UseSimd()) x = LevelsSsse3(pixels, count, levels);
#endif
    for (; x < count; ++x) levels[x] = Level(pixels + 3 * x);
}

}  // namespace

void WaterDisplace(std::int32_t upDown, std::int32_t leftRight, const FastDIB& map, FastDIB& frame,
                   RowWorkers* workers) {
    const std::int32_t W = frame.Width();
    const std::int32_t H = frame.Height();

    // A map of another size is resampled to the frame's; that is the one step that
    // can fail. Only the largest channel of its pixels is kept.
    const bool resample = map.Width() != W || map.Height() != H;
    std::vector<std::uint8_t> resampledLevels;
    if (resample) resampledLevels = fx::ResampledLevels(map, W, H);
    if (W == 0 || H == 0 || (upDown == 0 && leftRight == 0)) return;  // every pixel would fetch itself

    // The frame as it was, with room for four-byte reads.
    const FastDIB original = fx::GatherCopy(frame);
    // Water/Self: the map is the frame as it was.
    const FastDIB& mapPixels = &map == &frame ? original : map;

    const AxisShifts rowShift(upDown, H);
    const AxisShifts columnShift(leftRight, W);
    std::uint8_t* const* src = original.Rows();

    // One row of output from the level of each of its pixels. Rows at least as
    // wide as the level count look the source row up once per level, narrower
    // ones per pixel.
    const auto displaceRows = [&](std::int32_t begin, std::int32_t end) {
        std::vector<std::uint8_t> rowLevels(static_cast<std::size_t>(W));
        const std::uint8_t* rowForLevel[256];
        for (std::int32_t y = begin; y < end; ++y) {
            const std::uint8_t* levels;
            if (resample) {
                levels = resampledLevels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(W);
            } else {
                const std::uint8_t* pixels = mapPixels.Row(y);
                RowLevels(pixels, W, rowLevels.data());
                levels = rowLevels.data();
            }
            std::uint8_t* out = frame.Row(y);
            if (W >= 256) {
                for (int level = 0; level < 256; ++level) {
                    rowForLevel[level] = src[rowShift(y, static_cast<std::uint8_t>(level))];
                }
                fx::MovePixels(out, 0, W, W, [&](std::int32_t x) {
                    const std::uint8_t level = levels[x];
                    return rowForLevel[level] + 3 * columnShift(x, level);
                });
            } else {
                fx::MovePixels(out, 0, W, W, [&](std::int32_t x) {
                    const std::uint8_t level = levels[x];
                    return src[rowShift(y, level)] + 3 * columnShift(x, level);
                });
            }
        }
    };
    fx::ForRows(workers, H, displaceRows);
}

}  // namespace ondulix
