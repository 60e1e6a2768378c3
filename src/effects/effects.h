// The seven distortion routines. Each changes a 24-bit frame in place and keeps
// nothing between calls; the ones that can fail throw EffectError before any
// pixel of the frame changes. Given workers, a routine splits its rows over
// them; the frame is the same byte for byte with any number of threads.
//
// A routine that needs a frame-sized buffer of its own uses `spare` when given
// one (a buffer the caller keeps for the purpose, of any size, never the frame
// or the map), else one of its own. It may leave the frame's pixels in the
// spare and the frame with the spare's memory: frame-sized memory then changes
// hands instead of being taken and copied on every call. Pointers into either
// buffer do not outlive a call.
#pragma once

#include <cstdint>
#include <stdexcept>

#include "image/fast_dib.h"

namespace ondulix {

class RowWorkers;

// Raised by a routine for parameter values it cannot work with. The message is
// exactly "Floating point division by zero" or "Invalid floating point operation".
class EffectError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char* kDivisionByZero = "Floating point division by zero";
inline constexpr const char* kInvalidOperation = "Invalid floating point operation";

void SineWaveBoth(FastDIB& frame, std::int32_t upDown, std::int32_t leftRight, float peaksUpDown, float peaksLeftRight,
                  RowWorkers* workers, FastDIB* spare = nullptr);
void SineWaveUpDown(FastDIB& frame, std::int32_t amount, float peaks, RowWorkers* workers, FastDIB* spare = nullptr);
void SineWaveLeftRight(FastDIB& frame, std::int32_t amount, float peaks, RowWorkers* workers);
void RadialWaves(FastDIB& frame, std::int32_t amplitude, std::int32_t wavelength, float phase, bool reflective,
                 RowWorkers* workers, FastDIB* spare = nullptr);
// map may be the frame itself.
void WaterDisplace(std::int32_t upDown, std::int32_t leftRight, const FastDIB& map, FastDIB& frame, RowWorkers* workers,
                   FastDIB* spare = nullptr);
void ResampleBilinear(FastDIB& buffer, std::int32_t newWidth, std::int32_t newHeight);
void QuibSwizzle(FastDIB& frame, std::int32_t amount, RowWorkers* workers, FastDIB* spare = nullptr);

// The same on the calling thread alone.
inline void SineWaveBoth(FastDIB& frame, std::int32_t upDown, std::int32_t leftRight, float peaksUpDown,
                         float peaksLeftRight) {
    SineWaveBoth(frame, upDown, leftRight, peaksUpDown, peaksLeftRight, nullptr);
}
inline void SineWaveUpDown(FastDIB& frame, std::int32_t amount, float peaks) {
    SineWaveUpDown(frame, amount, peaks, nullptr);
}
inline void SineWaveLeftRight(FastDIB& frame, std::int32_t amount, float peaks) {
    SineWaveLeftRight(frame, amount, peaks, nullptr);
}
inline void RadialWaves(FastDIB& frame, std::int32_t amplitude, std::int32_t wavelength, float phase, bool reflective) {
    RadialWaves(frame, amplitude, wavelength, phase, reflective, nullptr);
}
inline void WaterDisplace(std::int32_t upDown, std::int32_t leftRight, const FastDIB& map, FastDIB& frame) {
    WaterDisplace(upDown, leftRight, map, frame, nullptr);
}
inline void QuibSwizzle(FastDIB& frame, std::int32_t amount) { QuibSwizzle(frame, amount, nullptr); }

}  // namespace ondulix
