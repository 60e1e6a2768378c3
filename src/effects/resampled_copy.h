// The bilinear resample as a function from a picture to a new one, shared by
// ResampleBilinear and the water displacement (which resamples its map).
#pragma once

#include <cstdint>
#include <vector>

#include "image/fast_dib.h"
#include "image/grey_picture.h"

namespace ondulix::fx {

// The source picture resampled to newWidth x newHeight exactly as
// ResampleBilinear does it (a plain copy when the size is the same). Throws
// EffectError when a scale factor divides by zero ("Floating point division by
// zero", or "Invalid floating point operation" for 0 / 0) or when an empty
// picture would have to be sampled, std::length_error for a negative size; the
// source is never changed.
FastDIB ResampledCopy(const FastDIB& source, std::int32_t newWidth, std::int32_t newHeight);

// The largest channel of every pixel of the source resampled to another size
// (newWidth x newHeight bytes, row by row; empty when the new size is), with
// the same failures: what the water displacement needs of a map, without the
// full picture.
std::vector<std::uint8_t> ResampledLevels(const FastDIB& source, std::int32_t newWidth, std::int32_t newHeight);

// A grey picture resampled to newWidth x newHeight by the same arithmetic as
// ResampledCopy, the one channel as each of a picture's three would be. A side
// of one pixel, which ResampledCopy cannot scale, is taken as the same level all
// along it. Throws std::length_error for a negative size and
// std::invalid_argument for an empty source and a new size that is not.
GreyPicture ResampledGrey(const GreyPicture& source, std::int32_t newWidth, std::int32_t newHeight);

}  // namespace ondulix::fx
