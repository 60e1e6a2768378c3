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
#include "effects/resampled_copy.h"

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

}  // namespace

void WaterDisplace(std::int32_t upDown, std::int32_t leftRight, const FastDIB& map, FastDIB& frame) {
    const std::int32_t W = frame.Width();
    const std::int32_t H = frame.Height();

    // A map of another size is resampled to the frame's; that is the one step that
    // can fail. Only the largest channel of its pixels is kept.
    const bool resample = map.Width() != W || map.Height() != H;
    std::vector<std::uint8_t> resampledLevels;
    if (resample) resampledLevels = fx::ResampledLevels(map, W, H);
    if (W == 0 || H == 0 || (upDown == 0 && leftRight == 0)) return;  // every pixel would fetch itself

    FastDIB original;
    original.CopyFrom(frame);
    // Water/Self: the map is the frame as it was.
    const FastDIB& mapPixels = &map == &frame ? original : map;

    const AxisShifts rowShift(upDown, H);
    const AxisShifts columnShift(leftRight, W);
    std::uint8_t* const* src = original.Rows();

    // One row of output from the level of each of its pixels. Rows at least as
    // wide as the level count look the source row up once per level, narrower
    // ones per pixel.
    const std::uint8_t* rowForLevel[256];
    const auto displaceRow = [&](std::int32_t y, auto levelAt) {
        std::uint8_t* out = frame.Row(y);
        if (W >= 256) {
            for (int level = 0; level < 256; ++level) rowForLevel[level] = src[rowShift(y, static_cast<std::uint8_t>(level))];
            for (std::int32_t x = 0; x < W; ++x) {
                const std::uint8_t level = levelAt(x);
                std::memcpy(out + 3 * x, rowForLevel[level] + 3 * columnShift(x, level), 3);
            }
        } else {
            for (std::int32_t x = 0; x < W; ++x) {
                const std::uint8_t level = levelAt(x);
                std::memcpy(out + 3 * x, src[rowShift(y, level)] + 3 * columnShift(x, level), 3);
            }
        }
    };
    for (std::int32_t y = 0; y < H; ++y) {
        if (resample) {
            const std::uint8_t* levels = resampledLevels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(W);
            displaceRow(y, [levels](std::int32_t x) { return levels[x]; });
        } else {
            const std::uint8_t* pixels = mapPixels.Row(y);
            displaceRow(y, [pixels](std::int32_t x) { return Level(pixels + 3 * x); });
        }
    }
}

}  // namespace ondulix
