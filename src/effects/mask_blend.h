// Holding part of the picture still: the frame the effects made, blended back
// towards the frame they started from by a motion mask.
//
// A mask level m is how much a pixel moves: 255 fully, 0 not at all. Every
// channel of the frame becomes
//
//     out = (base * (255 - m) + moved * m + 127) / 255
//
// with base the channel before the effects ran, moved the one after them and
// integer division: base + (moved - base) * m / 255 rounded to the nearest
// whole number (255 being odd, no value lies halfway between two).
// m = 0 gives base and m = 255 gives moved exactly.
#pragma once

#include <cstdint>
#include <vector>

#include "image/fast_dib.h"
#include "image/grey_picture.h"

namespace ondulix {

class RowWorkers;

namespace fx {

// One channel by the definition above.
constexpr std::uint8_t BlendChannel(std::uint8_t base, std::uint8_t moved, std::uint8_t m) {
    return static_cast<std::uint8_t>((base * (255 - m) + moved * m + 127) / 255);
}

// x / 255 without a division, exact for 0 <= x <= 65534 (mask_blend_test
// checks every value; 65535 is the first it gets wrong), a range that holds
// every numerator above (at most 255 * 255 + 127 = 65152).
inline constexpr std::uint32_t kDivideBy255Limit = 65534;
constexpr std::uint32_t DivideBy255(std::uint32_t x) { return (x + 1 + (x >> 8)) >> 8; }

// A mask at one frame size: a level for every pixel of a row (one byte each,
// no padding; the blend spreads it over the pixel's three channels as it
// goes, which reads a third of the bytes a level per channel would), and for
// each row whether it is all still, all moving or mixed, so that the blend
// copies or skips whole rows. Made once for a mask and a frame size and kept
// while both stay.
class FrameMask {
public:
    FrameMask() = default;
    // The mask resampled to width x height (ResampledGrey).
    FrameMask(const GreyPicture& mask, int width, int height);

    int Width() const { return width_; }
    int Height() const { return height_; }
    // Every level 255 (or no pixels): the blend would change nothing.
    bool AllMoving() const { return allMoving_; }

    enum class RowKind : std::uint8_t { Still, Mixed, Moving };
    RowKind Kind(int y) const { return kinds_[static_cast<std::size_t>(y)]; }
    // Width() levels, one a pixel.
    const std::uint8_t* Row(int y) const { return levels_.data() + static_cast<std::size_t>(y) * RowLength(); }
    std::size_t RowLength() const { return static_cast<std::size_t>(width_); }

private:
    int width_ = 0;
    int height_ = 0;
    bool allMoving_ = true;
    std::vector<std::uint8_t> levels_;
    std::vector<RowKind> kinds_;
};

// Blends count bytes of a row in place: moved[i] = BlendChannel(base[i],
// moved[i], levels[i]).
void BlendRow(const std::uint8_t* base, std::uint8_t* moved, const std::uint8_t* levels, std::size_t count);

// Blends count pixels (3 * count bytes) of a row in place, a level a pixel:
// every channel of pixel i is BlendChannel(base, moved, levels[i]).
void BlendPixels(const std::uint8_t* base, std::uint8_t* moved, const std::uint8_t* levels, std::size_t count);

// The ways the pixel blend runs, slowest first; every one gives the same bytes.
enum class BlendPath { kScalar, kSsse3, kAvx2 };

// The fastest path the processor has, whatever ONDULIX_NO_SIMD says.
BlendPath ProcessorBlendPath();

// BlendPixels by `path` (then by the slower paths for the pixels its vector
// step leaves over), which must be no faster than ProcessorBlendPath(): the
// tests hold each path to the definition this way.
void BlendPixelsBy(BlendPath path, const std::uint8_t* base, std::uint8_t* moved, const std::uint8_t* levels,
                   std::size_t count);

// Blends the frame towards the base by the mask, rows split over the workers.
// The base, the frame and the mask have the same size; nothing is done when
// the mask is all moving.
void BlendMasked(const FastDIB& base, FastDIB& frame, const FrameMask& mask, RowWorkers* workers);

}  // namespace fx
}  // namespace ondulix
