// The swept parameters of the seven effects: their state and one table that
// says, for each, which fields drive it, where its state lives, which label
// shows it and in what order its effect's set-up reads it. The engine's set-up,
// advance and labels are loops over this table; only the effect routines'
// calls are written per effect (the drivers in engine.cpp).
#pragma once

#include <array>
#include <cstdint>

#include "app/engine/controls.h"

namespace ondulix {

// The sweep state of the seven effects. Each swept parameter has a current
// value (Cur), a signed step (Step) and a flag that is true when its From is
// not above its To (Asc); the sine effects add their peaks (Pks). All zero or
// false until a preview sets them up.
struct SweepState {
    std::int32_t bothUDPks = 0, bothLRPks = 0;
    std::int32_t bothUDCur = 0, bothLRCur = 0;
    std::int32_t bothUDStep = 0, bothLRStep = 0;
    bool bothUDAsc = false, bothLRAsc = false;
    std::int32_t udPks = 0, udCur = 0, udStep = 0;
    bool udAsc = false;
    std::int32_t lrPks = 0, lrCur = 0, lrStep = 0;
    bool lrAsc = false;
    std::int32_t ampCur = 0, wvlCur = 0, phsCur = 0;
    std::int32_t ampStep = 0, wvlStep = 0, phsStep = 0;
    bool ampAsc = false, wvlAsc = false, phsAsc = false;
    std::int32_t selfUDCur = 0, selfLRCur = 0;
    std::int32_t selfUDStep = 0, selfLRStep = 0;
    bool selfUDAsc = false, selfLRAsc = false;
    std::int32_t bfrUDCur = 0, bfrLRCur = 0;
    std::int32_t bfrUDStep = 0, bfrLRStep = 0;
    bool bfrUDAsc = false, bfrLRAsc = false;
    std::int32_t swzCur = 0, swzStep = 0;
    bool swzAsc = false;

    friend bool operator==(const SweepState&, const SweepState&) = default;
};

// The swept parameters in effect order, an effect's own in the order they
// bounce; that is also the order of their value labels (LabelId).
enum class ParamId : int { BothUD, BothLR, UD, LR, Amp, Wvl, Phs, SelfUD, SelfLR, BfrUD, BfrLR, Swz };
inline constexpr int kParamCount = static_cast<int>(ParamId::Swz) + 1;

// When a driver writes a parameter's value label: Waves shows the values the
// frame is drawn with, before it draws; the others show the next frame's.
enum class Shown { AfterAdvance, BeforeDraw };

struct ParamSpec {
    ParamId id;
    Effect effect;
    FieldId from, to, increment;
    // The Increment fields are read first, in this order within the effect
    // (0 first); Water/Self and Water/Buffer read Left Right before Up Down.
    int incrementRead;
    LabelId label;
    Shown shown;
    // A value of 0 cannot be drawn: an advance that lands on it steps once more.
    bool skipsZero;
    std::int32_t SweepState::*cur;
    std::int32_t SweepState::*step;
    bool SweepState::*asc;
};

// clang-format off
inline constexpr std::array<ParamSpec, kParamCount> kSweeps{{
    {ParamId::BothUD, Effect::Both, FieldId::fxBothUDF, FieldId::fxBothUDT, FieldId::fxBothUDInc, 0,
     LabelId::lBothUD, Shown::AfterAdvance, false,
     &SweepState::bothUDCur, &SweepState::bothUDStep, &SweepState::bothUDAsc},
    {ParamId::BothLR, Effect::Both, FieldId::fxBothLRF, FieldId::fxBothLRT, FieldId::fxBothLRInc, 1,
     LabelId::lBothLR, Shown::AfterAdvance, false,
     &SweepState::bothLRCur, &SweepState::bothLRStep, &SweepState::bothLRAsc},
    {ParamId::UD, Effect::UpDown, FieldId::fxUDF, FieldId::fxUDT, FieldId::fxUDInc, 0,
     LabelId::lUD, Shown::AfterAdvance, false,
     &SweepState::udCur, &SweepState::udStep, &SweepState::udAsc},
    {ParamId::LR, Effect::LeftRight, FieldId::fxLRF, FieldId::fxLRT, FieldId::fxLRInc, 0,
     LabelId::lLR, Shown::AfterAdvance, false,
     &SweepState::lrCur, &SweepState::lrStep, &SweepState::lrAsc},
    {ParamId::Amp, Effect::Waves, FieldId::fxAmpF, FieldId::fxAmpT, FieldId::fxAInc, 0,
     LabelId::lAmp, Shown::BeforeDraw, false,
     &SweepState::ampCur, &SweepState::ampStep, &SweepState::ampAsc},
    {ParamId::Wvl, Effect::Waves, FieldId::fxWvlF, FieldId::fxWvlT, FieldId::fxWInc, 1,
     LabelId::lLen, Shown::BeforeDraw, true,
     &SweepState::wvlCur, &SweepState::wvlStep, &SweepState::wvlAsc},
    {ParamId::Phs, Effect::Waves, FieldId::fxPhsF, FieldId::fxPhsT, FieldId::fxPInc, 2,
     LabelId::lPhs, Shown::BeforeDraw, false,
     &SweepState::phsCur, &SweepState::phsStep, &SweepState::phsAsc},
    {ParamId::SelfUD, Effect::WaterSelf, FieldId::fxSelfUDF, FieldId::fxSelfUDT, FieldId::fxSelfUDInc, 1,
     LabelId::lSelfUD, Shown::AfterAdvance, false,
     &SweepState::selfUDCur, &SweepState::selfUDStep, &SweepState::selfUDAsc},
    {ParamId::SelfLR, Effect::WaterSelf, FieldId::fxSelfLRF, FieldId::fxSelfLRT, FieldId::fxSelfLRInc, 0,
     LabelId::lSelfLR, Shown::AfterAdvance, false,
     &SweepState::selfLRCur, &SweepState::selfLRStep, &SweepState::selfLRAsc},
    {ParamId::BfrUD, Effect::WaterBuffer, FieldId::fxBfrUDF, FieldId::fxBfrUDT, FieldId::fxBfrUDInc, 1,
     LabelId::lBfrUD, Shown::AfterAdvance, false,
     &SweepState::bfrUDCur, &SweepState::bfrUDStep, &SweepState::bfrUDAsc},
    {ParamId::BfrLR, Effect::WaterBuffer, FieldId::fxBfrLRF, FieldId::fxBfrLRT, FieldId::fxBfrLRinc, 0,
     LabelId::lBfrLR, Shown::AfterAdvance, false,
     &SweepState::bfrLRCur, &SweepState::bfrLRStep, &SweepState::bfrLRAsc},
    {ParamId::Swz, Effect::Swizzle, FieldId::fxSwzF, FieldId::fxSwzT, FieldId::fxSwzInc, 0,
     LabelId::lSwz, Shown::AfterAdvance, false,
     &SweepState::swzCur, &SweepState::swzStep, &SweepState::swzAsc},
}};
// clang-format on

inline constexpr const ParamSpec& Info(ParamId id) { return kSweeps[static_cast<std::size_t>(id)]; }

// The peaks of the sine effects: read at set-up, after the effect's
// increments and before its From and To fields, in the order of this table;
// fixed for the whole preview.
struct PeaksSpec {
    Effect effect;
    FieldId field;
    std::int32_t SweepState::*value;
};
inline constexpr std::array<PeaksSpec, 4> kPeaks{{
    {Effect::Both, FieldId::fxBothUpDown, &SweepState::bothUDPks},
    {Effect::Both, FieldId::fxBothLeftRight, &SweepState::bothLRPks},
    {Effect::UpDown, FieldId::fxUDPks, &SweepState::udPks},
    {Effect::LeftRight, FieldId::fxLRPks, &SweepState::lrPks},
}};

// The checks that tie the sweep table to the control tables: a parameter row
// left out, or a field or label that no row uses, fails the build.
namespace sweep_checks {

constexpr int ParamsOf(Effect e) {
    int n = 0;
    for (const ParamSpec& p : kSweeps) n += p.effect == e ? 1 : 0;
    return n;
}

// Each effect has a parameter, its rows stand together in effect order, and
// their increment read places are 0, 1, ... in some order.
constexpr bool EffectsInOrder() {
    for (std::size_t i = 1; i < kSweeps.size(); ++i) {
        if (static_cast<int>(kSweeps[i].effect) < static_cast<int>(kSweeps[i - 1].effect)) return false;
    }
    for (int e = 1; e <= kEffectCount; ++e) {
        const int n = ParamsOf(static_cast<Effect>(e));
        if (n == 0) return false;
        for (int place = 0; place < n; ++place) {
            int holders = 0;
            for (const ParamSpec& p : kSweeps) {
                holders += p.effect == static_cast<Effect>(e) && p.incrementRead == place ? 1 : 0;
            }
            if (holders != 1) return false;
        }
    }
    return true;
}

// Every field but the step interval is used by exactly one row, as a From, a
// To, an Increment or a Peaks field, and lies on its effect's page.
constexpr bool EveryFieldUsedOnce() {
    std::array<int, kFieldCount> uses{};
    const auto use = [&uses](FieldId f, Effect e) {
        if (static_cast<int>(e) < 1 || static_cast<int>(e) > kEffectCount) return false;
        ++uses[static_cast<std::size_t>(f)];
        return Info(f).page == Info(e).page;
    };
    for (const ParamSpec& p : kSweeps) {
        if (!use(p.from, p.effect) || !use(p.to, p.effect) || !use(p.increment, p.effect)) return false;
    }
    for (const PeaksSpec& k : kPeaks) {
        if (!use(k.field, k.effect)) return false;
    }
    ++uses[static_cast<std::size_t>(FieldId::fxInterval)];
    for (int n : uses) {
        if (n != 1) return false;
    }
    return true;
}

// Row i is parameter i and shows its value in label i, on its effect's page.
constexpr bool LabelsInOrder() {
    for (std::size_t i = 0; i < kSweeps.size(); ++i) {
        if (static_cast<std::size_t>(kSweeps[i].label) != i) return false;
        if (static_cast<int>(kSweeps[i].effect) < 1 || static_cast<int>(kSweeps[i].effect) > kEffectCount) return false;
        if (Info(kSweeps[i].label).page != Info(kSweeps[i].effect).page) return false;
    }
    return true;
}

}  // namespace sweep_checks

static_assert(RowsInIdOrder<ParamSpec>(kSweeps), "kSweeps: one row per ParamId, in enum order");
static_assert(kParamCount == kLabelCount, "every swept parameter has its own value label");
static_assert(sweep_checks::LabelsInOrder(), "kSweeps: a row's label is not its own");
static_assert(sweep_checks::EffectsInOrder(),
              "kSweeps: every effect needs its rows, together, in effect order, with increment read places 0, 1, ...");
static_assert(sweep_checks::EveryFieldUsedOnce(),
              "kSweeps and kPeaks: every field of an effect's page drives exactly one parameter or peaks value");

}  // namespace ondulix
