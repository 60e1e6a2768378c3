// The four ways RadialWaves fills a frame (radial_waves.cpp), slowest first.
// Every one gives the same bits: its estimates decide a pixel only where they
// provably agree with the definition, and the exact computation decides the
// rest. RadialWaves takes the fastest one the processor and the call's values
// allow (the scalar one when ONDULIX_NO_SIMD is set); the tests force each in
// turn through RadialWavesUpTo.
#pragma once

#include <cstdint>

#include "image/fast_dib.h"

namespace ondulix {

class RowWorkers;

enum class RadialWavesPath {
    kScalar,       // double-precision estimates, one column at a time
    kVector,       // the same estimates, four columns at a time (AVX2)
    kFixedDouble,  // fixed-point positions from the short sine, eight columns at a time (AVX2)
    kFixedFloat,   // the same with the short sine's polynomial in single precision
};

// RadialWaves by no path faster than `fastest`, whatever ONDULIX_NO_SIMD says.
// A path the processor lacks or the values rule out (their error bound is too
// wide, or the frame too narrow for its vector loop) gives way to the next
// slower one. Returns the path that filled the frame; kScalar for an empty
// frame. Throws as RadialWaves does, before any pixel changes.
RadialWavesPath RadialWavesUpTo(RadialWavesPath fastest, FastDIB& frame, std::int32_t amplitude,
                                std::int32_t wavelength, float phase, bool reflective, RowWorkers* workers = nullptr,
                                FastDIB* spare = nullptr);

}  // namespace ondulix
