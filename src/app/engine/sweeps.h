// The swept parameters of the seven effects: their state and one table that
// says, for each, which fields drive it, where its state lives, when its value
// is shown and in what order its effect's set-up reads it; beside them the
// on/off options the effects read at every frame. The engine's set-up, advance
// and shown values are loops over these tables; only the effect routines'
// calls are written per effect (effect_routines.h).
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "app/engine/controls.h"

namespace ondulix {

// The swept parameters in effect order, an effect's own in the order they
// bounce. Each has a value label, which shows its value during a preview.
enum class ParamId : int { BothUD, BothLR, UD, LR, Amp, Wvl, Phs, SelfUD, SelfLR, BfrUD, BfrLR, Swz };
inline constexpr int kParamCount = static_cast<int>(ParamId::Swz) + 1;

// The peaks counts of the sine effects, fixed for a whole preview.
enum class PeaksId : int { BothUD, BothLR, UD, LR };
inline constexpr int kPeaksCount = static_cast<int>(PeaksId::LR) + 1;

// The sweep state of the effects, indexed by the tables' ids. Each swept
// parameter has a current value, a signed step and a flag that is true when
// its From is not above its To; the sine effects add their peaks. All zero or
// false until a preview sets them up.
struct SweepState {
    std::array<std::int32_t, kParamCount> cur{};
    std::array<std::int32_t, kParamCount> step{};
    std::array<bool, kParamCount> asc{};
    std::array<std::int32_t, kPeaksCount> peaks{};

    std::int32_t& Cur(ParamId id) { return cur[static_cast<std::size_t>(id)]; }
    std::int32_t Cur(ParamId id) const { return cur[static_cast<std::size_t>(id)]; }
    std::int32_t& Step(ParamId id) { return step[static_cast<std::size_t>(id)]; }
    std::int32_t Step(ParamId id) const { return step[static_cast<std::size_t>(id)]; }
    bool& Asc(ParamId id) { return asc[static_cast<std::size_t>(id)]; }
    bool Asc(ParamId id) const { return asc[static_cast<std::size_t>(id)]; }
    std::int32_t& Peaks(PeaksId id) { return peaks[static_cast<std::size_t>(id)]; }
    std::int32_t Peaks(PeaksId id) const { return peaks[static_cast<std::size_t>(id)]; }

    friend bool operator==(const SweepState&, const SweepState&) = default;
};

// When a driver shows a parameter's value: Waves shows the values the frame is
// drawn with, before it draws; the others show the next frame's.
enum class Shown { AfterAdvance, BeforeDraw };

struct ParamSpec {
    ParamId id;
    Effect effect;
    FieldId from, to, increment;
    // The Increment fields are read first, in this order within the effect
    // (0 first); Water/Self and Water/Buffer read Left Right before Up Down.
    int incrementRead;
    Shown shown;
    // A value of 0 cannot be drawn: an advance that lands on it steps once more,
    // and an effect that fails on it points at its From or To field.
    bool skipsZero;
};

// clang-format off
inline constexpr std::array<ParamSpec, kParamCount> kSweeps{{
    {ParamId::BothUD, Effect::Both, FieldId::fxBothUDF, FieldId::fxBothUDT, FieldId::fxBothUDInc,
     0, Shown::AfterAdvance, false},
    {ParamId::BothLR, Effect::Both, FieldId::fxBothLRF, FieldId::fxBothLRT, FieldId::fxBothLRInc,
     1, Shown::AfterAdvance, false},
    {ParamId::UD, Effect::UpDown, FieldId::fxUDF, FieldId::fxUDT, FieldId::fxUDInc,
     0, Shown::AfterAdvance, false},
    {ParamId::LR, Effect::LeftRight, FieldId::fxLRF, FieldId::fxLRT, FieldId::fxLRInc,
     0, Shown::AfterAdvance, false},
    {ParamId::Amp, Effect::Waves, FieldId::fxAmpF, FieldId::fxAmpT, FieldId::fxAInc,
     0, Shown::BeforeDraw, false},
    {ParamId::Wvl, Effect::Waves, FieldId::fxWvlF, FieldId::fxWvlT, FieldId::fxWInc,
     1, Shown::BeforeDraw, true},
    {ParamId::Phs, Effect::Waves, FieldId::fxPhsF, FieldId::fxPhsT, FieldId::fxPInc,
     2, Shown::BeforeDraw, false},
    {ParamId::SelfUD, Effect::WaterSelf, FieldId::fxSelfUDF, FieldId::fxSelfUDT, FieldId::fxSelfUDInc,
     1, Shown::AfterAdvance, false},
    {ParamId::SelfLR, Effect::WaterSelf, FieldId::fxSelfLRF, FieldId::fxSelfLRT, FieldId::fxSelfLRInc,
     0, Shown::AfterAdvance, false},
    {ParamId::BfrUD, Effect::WaterBuffer, FieldId::fxBfrUDF, FieldId::fxBfrUDT, FieldId::fxBfrUDInc,
     1, Shown::AfterAdvance, false},
    {ParamId::BfrLR, Effect::WaterBuffer, FieldId::fxBfrLRF, FieldId::fxBfrLRT, FieldId::fxBfrLRinc,
     0, Shown::AfterAdvance, false},
    {ParamId::Swz, Effect::Swizzle, FieldId::fxSwzF, FieldId::fxSwzT, FieldId::fxSwzInc,
     0, Shown::AfterAdvance, false},
}};
// clang-format on

inline constexpr const ParamSpec& Info(ParamId id) { return kSweeps[static_cast<std::size_t>(id)]; }

// The peaks of the sine effects: read at set-up, after the effect's
// increments and before its From and To fields, in the order of this table;
// fixed for the whole preview.
// A peaks count of 0 cannot be drawn: an effect that fails on it points at
// its field.
struct PeaksSpec {
    PeaksId id;
    Effect effect;
    FieldId field;
};
inline constexpr std::array<PeaksSpec, kPeaksCount> kPeaks{{
    {PeaksId::BothUD, Effect::Both, FieldId::fxBothUpDown},
    {PeaksId::BothLR, Effect::Both, FieldId::fxBothLeftRight},
    {PeaksId::UD, Effect::UpDown, FieldId::fxUDPks},
    {PeaksId::LR, Effect::LeftRight, FieldId::fxLRPks},
}};

// The effect a field drives a parameter or peaks count of; nothing for the
// step interval.
constexpr std::optional<Effect> EffectOf(FieldId field) {
    for (const ParamSpec& p : kSweeps) {
        if (p.from == field || p.to == field || p.increment == field) return p.effect;
    }
    for (const PeaksSpec& k : kPeaks) {
        if (k.field == field) return k.effect;
    }
    return std::nullopt;
}

// The on/off options the effects read at every frame, whatever the preview
// set up: check boxes that a preview never locks, so that a change shows at
// the next frame.
enum class OptionId : int {
    // Waves reflects its waves at the picture's edges.
    Reflective,
    // Smooth Motion: the effects sample between pixels. Not an effect of its
    // own but a way the whole chain samples.
    Smooth,
};
inline constexpr int kOptionCount = static_cast<int>(OptionId::Smooth) + 1;

struct OptionSpec {
    OptionId id;
    BoxId box;
    // The name of its line in the settings file ("smooth=1"), written after
    // the 57 frozen lines (settings.h); nullptr for an option that has a line
    // among them. A new option takes a name.
    const char* settingsName;
};
inline constexpr std::array<OptionSpec, kOptionCount> kOptions{{
    {OptionId::Reflective, BoxId::cbReflect, nullptr},
    {OptionId::Smooth, BoxId::cbSmooth, "smooth"},
}};

inline constexpr const OptionSpec& Info(OptionId id) { return kOptions[static_cast<std::size_t>(id)]; }

// The options as one frame reads them.
struct OptionState {
    std::array<bool, kOptionCount> on{};
    bool On(OptionId id) const { return on[static_cast<std::size_t>(id)]; }
};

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
// To, an Increment or a Peaks field.
constexpr bool EveryFieldUsedOnce() {
    std::array<int, kFieldCount> uses{};
    for (const ParamSpec& p : kSweeps) {
        for (const FieldId f : {p.from, p.to, p.increment}) ++uses[static_cast<std::size_t>(f)];
    }
    for (const PeaksSpec& k : kPeaks) ++uses[static_cast<std::size_t>(k.field)];
    ++uses[static_cast<std::size_t>(FieldId::fxInterval)];
    for (int n : uses) {
        if (n != 1) return false;
    }
    return true;
}

// An option is no effect's box, and no two options share a box.
constexpr bool OptionsHaveTheirOwnBoxes() {
    for (std::size_t i = 0; i < kOptions.size(); ++i) {
        if (IsEffectBox(kOptions[i].box)) return false;
        for (std::size_t j = 0; j < i; ++j) {
            if (kOptions[j].box == kOptions[i].box) return false;
        }
    }
    return true;
}

}  // namespace sweep_checks

static_assert(RowsInIdOrder<ParamSpec>(kSweeps), "kSweeps: one row per ParamId, in enum order");
static_assert(RowsInIdOrder<PeaksSpec>(kPeaks), "kPeaks: one row per PeaksId, in enum order");
static_assert(RowsInIdOrder<OptionSpec>(kOptions), "kOptions: one row per OptionId, in enum order");
static_assert(sweep_checks::OptionsHaveTheirOwnBoxes(),
              "kOptions: an option's box is an effect's, or another option's");
static_assert(sweep_checks::EffectsInOrder(),
              "kSweeps: every effect needs its rows, together, in effect order, with increment read places 0, 1, ...");
static_assert(sweep_checks::EveryFieldUsedOnce(),
              "kSweeps and kPeaks: every field but the step interval drives exactly one parameter or peaks value");

}  // namespace ondulix
