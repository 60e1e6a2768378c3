// ResampleBilinear: the picture at a new size, each new pixel a blend of the four
// old pixels round its sample point.
//
// out(y, x) = Round(sum over i, j in {0, 1} of old(iy + j, ix + i) * wx_i * wy_j)
// per channel, with fx = x / sx, sx = newWidth / (w - 1), ix = Trunc(fx),
// wx1 = fx - ix, wx0 = 1 - wx1 (rows likewise with sy), all in single
// precision; the sum runs i outer, j inner, each step rounded from extended to
// single. An old side of 1 makes its scale factor a division by zero, which
// throws EffectError before the buffer changes.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

#include "effects/effects.h"
#include "effects/resampled_copy.h"

namespace ondulix {
namespace {

// ---- The defining arithmetic ------------------------------------------------

// n / (old - 1) in extended, stored in single. An old side of 1 divides by zero
// (0 / 0 when the new side is 0 too).
float ScaleFactor(std::int32_t newSize, std::int32_t oldSize) {
    if (oldSize == 1) throw EffectError(newSize == 0 ? kInvalidOperation : kDivisionByZero);
    return static_cast<float>(static_cast<long double>(newSize) / (oldSize - 1));
}

// One step of a channel's sum: channel * weight + sum, the product exact in
// extended, the sum rounded to extended and then stored in single.
float AddWeighted(float sum, std::uint8_t channel, float weight) {
    return static_cast<float>(channel * static_cast<long double>(weight) + sum);
}

// Where one new column (row) samples the old picture, and its two weights.
struct Sample {
    std::int32_t near;  // Trunc(f): the old column (row) at or before the sample point
    std::int32_t far;   // the next one, held inside the picture
    float w0;           // 1 - w1
    float w1;           // f - Trunc(f)
    int digits;         // fractional binary digits of w0 and w1 (see AddWeightedOnGrid)
};

int FractionDigits(float f);

// f = p / scale, Trunc(f), w1 = f - Trunc(f) and w0 = 1 - w1, each computed in
// extended and stored in single. For sizes that fit in memory f stays below
// old - 1, so the far neighbour is inside; when f lands on old - 1 (possible
// only past 2^22 new pixels a side) its weight is 0 and holding it inside
// changes nothing, and no input at all reads outside the picture.
Sample SampleAt(std::int32_t p, float scale, std::int32_t oldSize) {
    const float f = static_cast<float>(static_cast<long double>(p) / scale);
    const auto i = static_cast<std::int32_t>(std::min(f, 0x1.fffffep30f));  // Trunc; f >= 0, held below 2^31
    const float w1 = static_cast<float>(f - static_cast<long double>(i));
    const float w0 = static_cast<float>(1 - static_cast<long double>(w1));
    return {std::min(i, oldSize - 1), std::min(i + 1, oldSize - 1), w0, w1,
            std::max(FractionDigits(w0), FractionDigits(w1))};
}

// ---- The schedule -------------------------------------------------------------

// Number of binary digits after the point of a non-negative float (0 for whole
// numbers): f * 2^digits is an integer.
int FractionDigits(float f) {
    if (f == 0) return 0;
    int exponent = 0;
    const float mantissa = std::frexp(f, &exponent);  // f = mantissa * 2^exponent, 1/2 <= mantissa < 1
    const auto bits = static_cast<std::uint32_t>(std::ldexp(mantissa, 24));
    return std::max(24 - exponent - std::countr_zero(bits), 0);
}

// The same step in double precision, equal to AddWeighted whenever every weight
// of the pixel lies on the grid of 2^-44 (both weight digits together <= 44):
// the weights wx_i * wy_j are then multiples of 2^-44, and so is every product
// channel * weight and every partial sum, because rounding such a value to single
// either keeps it or moves it to a coarser power-of-two grid. A partial sum stays
// below 2^9 (255 * (1 + 2^-21) at most), so it is an integer multiple of 2^-44
// below 2^53: exact in double as in extended. Both paths therefore round the same
// exact value to single once.
constexpr int kGridDigits = 44;
float AddWeightedOnGrid(float sum, std::uint8_t channel, float weight) {
    return static_cast<float>(channel * static_cast<double>(weight) + sum);
}

// Round(sum) for a sum in [0, 2^22), ties to even: adding 2^23 leaves no
// fraction bits in single precision, so the addition itself rounds.
inline std::uint8_t RoundChannel(float sum) {
    constexpr float kShifter = 0x1p23f;
    return static_cast<std::uint8_t>(static_cast<int>((sum + kShifter) - kShifter));
}

// One new pixel from its four old neighbours, each channel summed in the defined
// order: (i, j) = (0, 0), (0, 1), (1, 0), (1, 1) with i the column and j the row.
// A weight, the product of two singles, is exact in extended, so rounding it
// once to single is what single-precision multiplication does. The sums stay in
// [0, 255.5), so the rounded channel fits a byte.
template <float (*Add)(float, std::uint8_t, float), int kChannels>
void Blend(const Sample& c, const Sample& r, const std::uint8_t* top, const std::uint8_t* bottom, std::uint8_t* out) {
    const float w00 = c.w0 * r.w0;
    const float w01 = c.w0 * r.w1;
    const float w10 = c.w1 * r.w0;
    const float w11 = c.w1 * r.w1;
    const std::uint8_t* p00 = top + kChannels * c.near;
    const std::uint8_t* p01 = bottom + kChannels * c.near;
    const std::uint8_t* p10 = top + kChannels * c.far;
    const std::uint8_t* p11 = bottom + kChannels * c.far;
    for (int k = 0; k < kChannels; ++k) {
        float sum = 0;
        sum = Add(sum, p00[k], w00);
        sum = Add(sum, p01[k], w01);
        sum = Add(sum, p10[k], w10);
        sum = Add(sum, p11[k], w11);
        out[k] = RoundChannel(sum);
    }
}

// The scale factors of a resample to another size, after the checks that can
// fail; `empty` when the new picture has no pixels, so nothing is sampled.
struct Scale {
    float sx = 0;
    float sy = 0;
    bool empty = true;
};

template <typename Source>
Scale PrepareResample(const Source& source, std::int32_t newWidth, std::int32_t newHeight) {
    if (newWidth < 0 || newHeight < 0) throw std::length_error("Picture size is negative");
    Scale scale;
    scale.sx = ScaleFactor(newWidth, source.Width());
    scale.sy = ScaleFactor(newHeight, source.Height());
    scale.empty = newWidth == 0 || newHeight == 0;
    // An empty picture has no pixel to blend.
    if (source.Width() == 0 && !scale.empty) throw EffectError(kInvalidOperation);
    return scale;
}

// Resamples row by row, handing every new pixel (y, x, its kChannels bytes) to
// sink. The source is a FastDIB (three channels) or a GreyPicture (one).
template <int kChannels, typename Source, typename Sink>
void Resample(const Source& source, std::int32_t newWidth, std::int32_t newHeight, const Scale& scale, Sink&& sink) {
    std::vector<Sample> columns(static_cast<std::size_t>(newWidth));
    std::vector<Sample> rows(static_cast<std::size_t>(newHeight));
    for (std::int32_t x = 0; x < newWidth; ++x) columns[x] = SampleAt(x, scale.sx, source.Width());
    for (std::int32_t y = 0; y < newHeight; ++y) rows[y] = SampleAt(y, scale.sy, source.Height());

    for (std::int32_t y = 0; y < newHeight; ++y) {
        const Sample& r = rows[y];
        const std::uint8_t* top = source.Row(r.near);
        const std::uint8_t* bottom = source.Row(r.far);
        for (std::int32_t x = 0; x < newWidth; ++x) {
            const Sample& c = columns[x];
            std::uint8_t pixel[kChannels];
            if (c.digits + r.digits <= kGridDigits) {
                Blend<AddWeightedOnGrid, kChannels>(c, r, top, bottom, pixel);
            } else {
                Blend<AddWeighted, kChannels>(c, r, top, bottom, pixel);
            }
            sink(y, x, pixel);
        }
    }
}

}  // namespace

namespace fx {

FastDIB ResampledCopy(const FastDIB& source, std::int32_t newWidth, std::int32_t newHeight) {
    FastDIB target;
    if (newWidth == source.Width() && newHeight == source.Height()) {
        target.CopyFrom(source);
        return target;
    }
    const Scale scale = PrepareResample(source, newWidth, newHeight);
    if (scale.empty) return target;
    target.Resize(newWidth, newHeight);
    std::uint8_t* const* rows = target.Rows();
    Resample<3>(source, newWidth, newHeight, scale, [rows](std::int32_t y, std::int32_t x, const std::uint8_t* pixel) {
        std::memcpy(rows[y] + 3 * x, pixel, 3);
    });
    return target;
}

std::vector<std::uint8_t> ResampledLevels(const FastDIB& source, std::int32_t newWidth, std::int32_t newHeight) {
    const Scale scale = PrepareResample(source, newWidth, newHeight);
    std::vector<std::uint8_t> levels;
    if (scale.empty) return levels;
    levels.resize(static_cast<std::size_t>(newWidth) * static_cast<std::size_t>(newHeight));
    std::uint8_t* out = levels.data();
    const auto width = static_cast<std::size_t>(newWidth);
    Resample<3>(source, newWidth, newHeight, scale,
             [out, width](std::int32_t y, std::int32_t x, const std::uint8_t* pixel) {
                 out[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)] =
                     std::max({pixel[0], pixel[1], pixel[2]});
             });
    return levels;
}

GreyPicture ResampledGrey(const GreyPicture& source, std::int32_t newWidth, std::int32_t newHeight) {
    if (newWidth < 0 || newHeight < 0) throw std::length_error("Picture size is negative");
    if (newWidth == source.Width() && newHeight == source.Height()) return source;
    if (newWidth == 0 || newHeight == 0) return GreyPicture();
    if (source.Empty()) throw std::invalid_argument("An empty picture has nothing to resample");
    // A side of one pixel has no second sample to blend with: the picture is
    // the same all along it, so it is widened to two equal pixels first.
    if (source.Width() == 1 || source.Height() == 1) {
        const int w = std::max(source.Width(), 2);
        const int h = std::max(source.Height(), 2);
        GreyPicture wide(w, h);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x)
                wide.Set(y, x, source.At(std::min(y, source.Height() - 1), std::min(x, source.Width() - 1)));
        }
        if (w == newWidth && h == newHeight) return wide;
        return ResampledGrey(wide, newWidth, newHeight);
    }
    const Scale scale = PrepareResample(source, newWidth, newHeight);
    GreyPicture target(newWidth, newHeight);
    Resample<1>(source, newWidth, newHeight, scale,
                [&target](std::int32_t y, std::int32_t x, const std::uint8_t* level) { target.Set(y, x, *level); });
    return target;
}

}  // namespace fx

void ResampleBilinear(FastDIB& buffer, std::int32_t newWidth, std::int32_t newHeight) {
    if (newWidth == buffer.Width() && newHeight == buffer.Height()) return;
    buffer = fx::ResampledCopy(buffer, newWidth, newHeight);
}

}  // namespace ondulix
