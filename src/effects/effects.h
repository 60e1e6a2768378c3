// The seven distortion routines. Each changes a 24-bit frame in place and keeps
// nothing between calls; the ones that can fail throw EffectError before any
// pixel of the frame changes.
#pragma once

#include <cstdint>
#include <stdexcept>

#include "image/fast_dib.h"

namespace ondulix {

// Raised by a routine for parameter values it cannot work with. The message is
// exactly "Floating point division by zero" or "Invalid floating point operation".
class EffectError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char* kDivisionByZero = "Floating point division by zero";
inline constexpr const char* kInvalidOperation = "Invalid floating point operation";

void SineWaveBoth(FastDIB& frame, std::int32_t upDown, std::int32_t leftRight, float peaksUpDown,
                  float peaksLeftRight);
void SineWaveUpDown(FastDIB& frame, std::int32_t amount, float peaks);
void SineWaveLeftRight(FastDIB& frame, std::int32_t amount, float peaks);
void RadialWaves(FastDIB& frame, std::int32_t amplitude, std::int32_t wavelength, float phase, bool reflective);
// map may be the frame itself.
void WaterDisplace(std::int32_t upDown, std::int32_t leftRight, const FastDIB& map, FastDIB& frame);
void ResampleBilinear(FastDIB& buffer, std::int32_t newWidth, std::int32_t newHeight);
void QuibSwizzle(FastDIB& frame, std::int32_t amount);

}  // namespace ondulix
