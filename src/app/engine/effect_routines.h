// Which routine draws each effect and what it is given: the one place where an
// effect's swept values and options meet its routine's arguments. The engine
// calls the rows in the user's order; everything else the engine knows of an
// effect (its fields, box, sweeps, peaks and options) is rows of controls.h and
// sweeps.h, and where its controls sit is the window's.
#pragma once

#include <array>
#include <functional>

#include "app/engine/controls.h"
#include "app/engine/sweeps.h"
#include "effects/displacement_chain.h"
#include "effects/effects.h"
#include "effects/row_workers.h"
#include "image/fast_dib.h"

namespace ondulix {

// What a routine gets for one frame: the working frame, the sweeps as they
// stand (the values this frame is drawn with), the options (kOptions) as the
// frame read them, the worker pool,
// the Water/Buffer map at the frame's size (made on first use), and a spare
// frame-sized buffer the routines share (see effects.h).
struct EffectCall {
    FastDIB& frame;
    const SweepState& sweep;
    const OptionState& options;
    RowWorkers* workers;
    const std::function<const FastDIB&()>& bufferMap;
    FastDIB* spare;

    std::int32_t Cur(ParamId id) const { return sweep.Cur(id); }
    // The routines take peaks as floats.
    float Peaks(PeaksId id) const { return static_cast<float>(sweep.Peaks(id)); }
};

struct EffectRoutine {
    Effect id;
    // Draws the effect on the frame, rounding to whole pixels.
    void (*draw)(const EffectCall& call);
    // Adds the effect to a chain that samples between pixels ("Smooth Motion").
    void (*compose)(const EffectCall& call, fx::DisplacementChain& chain);
    // The field an error of the routine points at when no peaks count of 0 or
    // zero-skipping parameter of the effect explains it (sweeps.h): one of
    // the effect's own fields.
    FieldId pointsAt;
};

// clang-format off
inline constexpr std::array<EffectRoutine, kEffectCount> kRoutines{{
    {Effect::Both, [](const EffectCall& c) {
         SineWaveBoth(c.frame, c.Cur(ParamId::BothUD), c.Cur(ParamId::BothLR), c.Peaks(PeaksId::BothUD),
                      c.Peaks(PeaksId::BothLR), c.workers, c.spare);
     }, [](const EffectCall& c, fx::DisplacementChain& chain) {
         chain.SineWaveBoth(c.Cur(ParamId::BothUD), c.Cur(ParamId::BothLR), c.Peaks(PeaksId::BothUD),
                            c.Peaks(PeaksId::BothLR));
     }, FieldId::fxBothUDF},
    {Effect::UpDown, [](const EffectCall& c) {
         SineWaveUpDown(c.frame, c.Cur(ParamId::UD), c.Peaks(PeaksId::UD), c.workers, c.spare);
     }, [](const EffectCall& c, fx::DisplacementChain& chain) {
         chain.SineWaveUpDown(c.Cur(ParamId::UD), c.Peaks(PeaksId::UD));
     }, FieldId::fxUDPks},
    {Effect::LeftRight, [](const EffectCall& c) {
         SineWaveLeftRight(c.frame, c.Cur(ParamId::LR), c.Peaks(PeaksId::LR), c.workers);
     }, [](const EffectCall& c, fx::DisplacementChain& chain) {
         chain.SineWaveLeftRight(c.Cur(ParamId::LR), c.Peaks(PeaksId::LR));
     }, FieldId::fxLRPks},
    {Effect::Waves, [](const EffectCall& c) {
         RadialWaves(c.frame, c.Cur(ParamId::Amp), c.Cur(ParamId::Wvl), static_cast<float>(c.Cur(ParamId::Phs)),
                     c.options.On(OptionId::Reflective), c.workers, c.spare);
     }, [](const EffectCall& c, fx::DisplacementChain& chain) {
         chain.RadialWaves(c.Cur(ParamId::Amp), c.Cur(ParamId::Wvl), static_cast<float>(c.Cur(ParamId::Phs)),
                           c.options.On(OptionId::Reflective));
     }, FieldId::fxWvlF},
    {Effect::WaterSelf, [](const EffectCall& c) {
         WaterDisplace(c.Cur(ParamId::SelfUD), c.Cur(ParamId::SelfLR), c.frame, c.frame, c.workers, c.spare);
     }, [](const EffectCall& c, fx::DisplacementChain& chain) {
         chain.WaterSelf(c.Cur(ParamId::SelfUD), c.Cur(ParamId::SelfLR));
     }, FieldId::fxSelfUDF},
    {Effect::WaterBuffer, [](const EffectCall& c) {
         WaterDisplace(c.Cur(ParamId::BfrUD), c.Cur(ParamId::BfrLR), c.bufferMap(), c.frame, c.workers, c.spare);
     }, [](const EffectCall& c, fx::DisplacementChain& chain) {
         chain.WaterBuffer(c.Cur(ParamId::BfrUD), c.Cur(ParamId::BfrLR), c.bufferMap());
     }, FieldId::fxBfrUDF},
    {Effect::Swizzle, [](const EffectCall& c) {
         QuibSwizzle(c.frame, c.Cur(ParamId::Swz), c.workers, c.spare);
     }, [](const EffectCall& c, fx::DisplacementChain& chain) {
         chain.QuibSwizzle(c.Cur(ParamId::Swz));
     }, FieldId::fxSwzF},
}};
// clang-format on

inline constexpr const EffectRoutine& Routine(Effect e) { return kRoutines[static_cast<std::size_t>(e) - 1]; }

static_assert(RowsInIdOrder<EffectRoutine>(kRoutines, 1), "kRoutines: one routine per Effect, in enum order");

// An effect's error points at one of its own fields.
constexpr bool RoutinesPointAtTheirFields() {
    for (const EffectRoutine& r : kRoutines) {
        if (EffectOf(r.pointsAt) != r.id) return false;
    }
    return true;
}
static_assert(RoutinesPointAtTheirFields(), "kRoutines: a routine's error points at a field of another effect");

}  // namespace ondulix
