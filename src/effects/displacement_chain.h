// A chain of effects drawn through one gather: every effect states where each
// of its output pixels comes from, the chain composes those positions from
// the last effect back to the first, and the frame is sampled once at the
// composed position (sampler.h).
//
// Water/Self reads the brightness of the frame as the effects before it left
// it, so the chain draws those effects before it takes Water/Self: a chain
// gathers once, or twice when Water/Self follows another effect. With the
// nearest sampler the composition is exact (every effect maps whole pixels to
// whole pixels), and the frame is the one the routines of effects.h give one
// after another. With the bilinear sampler every effect fetches from the
// position it computes before its Round, and the frame is resampled once
// instead of once per effect, which also keeps it sharper.
//
// The methods take the routines' arguments and fail as they do, with the
// same EffectError and before this effect changes anything; Finish() then
// draws the effects added before the failing one, as the routines would have.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "effects/effects.h"
#include "image/fast_dib.h"

namespace ondulix {

class RowWorkers;

namespace fx {

enum class Sampling { Nearest, Bilinear };

class DisplacementChain {
public:
    // frame: the picture to draw on; spare: as for the routines (effects.h).
    DisplacementChain(FastDIB& frame, Sampling sampling, RowWorkers* workers, FastDIB* spare = nullptr);
    ~DisplacementChain();
    DisplacementChain(const DisplacementChain&) = delete;
    DisplacementChain& operator=(const DisplacementChain&) = delete;

    void SineWaveBoth(std::int32_t upDown, std::int32_t leftRight, float peaksUpDown, float peaksLeftRight);
    void SineWaveUpDown(std::int32_t amount, float peaks);
    void SineWaveLeftRight(std::int32_t amount, float peaks);
    void RadialWaves(std::int32_t amplitude, std::int32_t wavelength, float phase, bool reflective);
    // Water/Self: the frame as the effects before it leave it is its map.
    void WaterSelf(std::int32_t upDown, std::int32_t leftRight);
    // Water/Buffer: map has the frame's size (the caller resamples it).
    void WaterBuffer(std::int32_t upDown, std::int32_t leftRight, const FastDIB& map);
    void QuibSwizzle(std::int32_t amount);

    // Draws the effects added since the last gather into the frame.
    void Finish();

    // How many times the frame has been sampled so far.
    int Gathers() const { return gathers_; }

    // The effect's positions, for the chain's own use (displacement_chain.cpp).
    class Stage;
    // The water's map (displacement_chain.cpp).
    struct LevelMap;

private:
    void Add(std::unique_ptr<Stage> stage);
    void AddOneAxisSine(bool upDown, std::int32_t amount, float peaks);
    // levels, when given, takes the map of the frame drawn.
    void Gather(LevelMap* levels = nullptr);

    FastDIB& frame_;
    Sampling sampling_;
    RowWorkers* workers_;
    FastDIB* spare_;
    std::vector<std::unique_ptr<Stage>> stages_;
    int gathers_ = 0;
};

}  // namespace fx
}  // namespace ondulix
