// Painting a motion mask with a round brush: a stroke of straight segments
// moves the mask towards one level (0 still, 255 moving) by the brush's
// coverage, full inside its hard core and falling off linearly over the
// feathered rim, so that the seam between still and moving never shows as a
// hard line. Positions and sizes are in picture pixels, whatever the zoom.
#pragma once

#include <cstdint>
#include <vector>

#include "image/grey_picture.h"

namespace ondulix {

struct MaskBrush {
    double radius = 30;  // in picture pixels, from 0.5 up
    int softness = 50;   // 0..100: the share of the radius that is feathered
};

// The brush's coverage at a distance from its centre line, 0..255:
// 255 up to radius * (1 - softness / 100), 0 from radius on, linear between
// (rounded to the nearest level).
std::uint8_t BrushCoverage(const MaskBrush& brush, double distance);

// One stroke. A pixel's level is that of the mask at the stroke's start
// moved towards the target by the most coverage any segment gave it
// (fx::BlendChannel(start, target, coverage)), so that going over the same
// place twice in one stroke does not darken the feather further.
class MaskStroke {
public:
    // The mask the stroke paints on, as it is now; it has its final size.
    MaskStroke(const GreyPicture& start, std::uint8_t target, MaskBrush brush);

    // Paints along the segment from (x0, y0) to (x1, y1), pixel centres at
    // x + 0.5; a dab when both ends are the same. Only the pixels near the
    // segment are looked at, and only the picture's own. A brush at most two
    // pixels across paints the pixels the segment passes through in full.
    void AddSegment(double x0, double y0, double x1, double y1, GreyPicture& mask);

    std::uint8_t Target() const { return target_; }

private:
    GreyPicture start_;
    std::uint8_t target_;
    MaskBrush brush_;
    std::vector<std::uint8_t> coverage_;  // the most each pixel got so far
};

}  // namespace ondulix
