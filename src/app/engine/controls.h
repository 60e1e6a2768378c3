// The effect controls, declared once: what the engine needs to run them.
//
// One row per control: its id, its name, the value it starts with and, for a
// field, the picture dimension it is clamped to. The engine reads the fields
// through these ids, and the settings file takes its line order from them
// (the arrays are in the window's component order, which is also the order of
// the settings file). Where each control sits in the window and what its
// labels say is the window's (src/app/window/control_layout.h).
//
// Each count is its enum's last enumerator + 1, and each row starts with its
// own id: a row left out, or out of place, fails the checks at the end of this
// file, and a row too many fails to compile.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace ondulix {

// Effect numbers, also the rows of the "Effects" group (1 based).
enum class Effect : int { Both = 1, UpDown, LeftRight, Waves, WaterSelf, WaterBuffer, Swizzle };
inline constexpr int kEffectCount = static_cast<int>(Effect::Swizzle);

// The picture dimension a From or To field is clamped to when a preview starts.
enum class Bound { None, Height, Width };

// The 41 numeric fields in component order, a line per effect.
// clang-format off
enum class FieldId : int {
    fxBothUpDown, fxBothLeftRight, fxBothUDF, fxBothLRT, fxBothUDInc, fxBothUDT, fxBothLRF, fxBothLRInc,
    fxUDF, fxUDT, fxUDInc, fxUDPks,
    fxLRF, fxLRInc, fxLRPks, fxLRT,
    fxAmpF, fxAInc, fxAmpT, fxWvlF, fxWInc, fxWvlT, fxPhsF, fxPInc, fxPhsT,
    fxSelfUDF, fxSelfLRF, fxSelfUDT, fxSelfLRT, fxSelfUDInc, fxSelfLRInc,
    fxBfrUDF, fxBfrUDInc, fxBfrUDT, fxBfrLRF, fxBfrLRinc, fxBfrLRT,
    fxSwzF, fxSwzT, fxSwzInc,
    fxInterval,
};
// clang-format on
inline constexpr int kFieldCount = static_cast<int>(FieldId::fxInterval) + 1;

struct FieldSpec {
    FieldId id;
    const char* name;
    std::int32_t start;  // the value at start-up, shown in decimal
    Bound bound;
};

inline constexpr std::array<FieldSpec, kFieldCount> kFields{{
    {FieldId::fxBothUpDown, "fxBothUpDown", 2, Bound::None},
    {FieldId::fxBothLeftRight, "fxBothLeftRight", 2, Bound::None},
    {FieldId::fxBothUDF, "fxBothUDF", -128, Bound::Height},
    {FieldId::fxBothLRT, "fxBothLRT", 128, Bound::Width},
    {FieldId::fxBothUDInc, "fxBothUDInc", 2, Bound::None},
    {FieldId::fxBothUDT, "fxBothUDT", 128, Bound::Height},
    {FieldId::fxBothLRF, "fxBothLRF", -128, Bound::Width},
    {FieldId::fxBothLRInc, "fxBothLRInc", 2, Bound::None},
    {FieldId::fxUDF, "fxUDF", -200, Bound::Height},
    {FieldId::fxUDT, "fxUDT", 100, Bound::Height},
    {FieldId::fxUDInc, "fxUDInc", 3, Bound::None},
    {FieldId::fxUDPks, "fxUDPks", 1, Bound::None},
    {FieldId::fxLRF, "fxLRF", 0, Bound::Width},
    {FieldId::fxLRInc, "fxLRInc", 6, Bound::None},
    {FieldId::fxLRPks, "fxLRPks", 2, Bound::None},
    {FieldId::fxLRT, "fxLRT", -180, Bound::Width},
    {FieldId::fxAmpF, "fxAmpF", -80, Bound::None},
    {FieldId::fxAInc, "fxAInc", 1, Bound::None},
    {FieldId::fxAmpT, "fxAmpT", -20, Bound::None},
    {FieldId::fxWvlF, "fxWvlF", 128, Bound::None},
    {FieldId::fxWInc, "fxWInc", 1, Bound::None},
    {FieldId::fxWvlT, "fxWvlT", 28, Bound::None},
    {FieldId::fxPhsF, "fxPhsF", -100, Bound::None},
    {FieldId::fxPInc, "fxPInc", 2, Bound::None},
    {FieldId::fxPhsT, "fxPhsT", 12, Bound::None},
    {FieldId::fxSelfUDF, "fxSelfUDF", -200, Bound::None},
    {FieldId::fxSelfLRF, "fxSelfLRF", 128, Bound::None},
    {FieldId::fxSelfUDT, "fxSelfUDT", 20, Bound::None},
    {FieldId::fxSelfLRT, "fxSelfLRT", -100, Bound::None},
    {FieldId::fxSelfUDInc, "fxSelfUDInc", 2, Bound::None},
    {FieldId::fxSelfLRInc, "fxSelfLRInc", 1, Bound::None},
    {FieldId::fxBfrUDF, "fxBfrUDF", -150, Bound::None},
    {FieldId::fxBfrUDInc, "fxBfrUDInc", 1, Bound::None},
    {FieldId::fxBfrUDT, "fxBfrUDT", 85, Bound::None},
    {FieldId::fxBfrLRF, "fxBfrLRF", 64, Bound::None},
    {FieldId::fxBfrLRinc, "fxBfrLRinc", 2, Bound::None},
    {FieldId::fxBfrLRT, "fxBfrLRT", -100, Bound::None},
    {FieldId::fxSwzF, "fxSwzF", -64, Bound::Height},
    {FieldId::fxSwzT, "fxSwzT", 150, Bound::Height},
    {FieldId::fxSwzInc, "fxSwzInc", 2, Bound::None},
    {FieldId::fxInterval, "fxInterval", 50, Bound::None},
}};

inline constexpr const FieldSpec& Info(FieldId id) { return kFields[static_cast<std::size_t>(id)]; }

// The check boxes in component order: the nine the settings file has always
// held, then those added since (kNamedSettings in settings.h gives them their
// lines). The effects' own boxes are kEffects' rows; the on/off options the
// effects read (Reflective, Smooth Motion) are kOptions' (sweeps.h).
enum class BoxId : int {
    cbReflect,
    cbBoth,
    cbUpDown,
    cbLeftRight,
    cbWaves,
    cbWaterSelf,
    cbWaterBuffer,
    cbSwizzle,
    cbBfrShow,
    cbSmooth,
};
inline constexpr int kBoxCount = static_cast<int>(BoxId::cbSmooth) + 1;

struct BoxSpec {
    BoxId id;
    const char* name;
    bool checkedAtStart;
};
inline constexpr std::array<BoxSpec, kBoxCount> kBoxes{{
    {BoxId::cbReflect, "cbReflect", false},
    {BoxId::cbBoth, "cbBoth", true},
    {BoxId::cbUpDown, "cbUpDown", false},
    {BoxId::cbLeftRight, "cbLeftRight", false},
    {BoxId::cbWaves, "cbWaves", false},
    {BoxId::cbWaterSelf, "cbWaterSelf", true},
    {BoxId::cbWaterBuffer, "cbWaterBuffer", true},
    {BoxId::cbSwizzle, "cbSwizzle", false},
    {BoxId::cbBfrShow, "cbBfrShow", false},
    {BoxId::cbSmooth, "cbSmooth", false},
}};

inline constexpr const BoxSpec& Info(BoxId id) { return kBoxes[static_cast<std::size_t>(id)]; }

// Effect k's check box; its order spin edit is the k-th.
struct EffectSpec {
    Effect id;
    BoxId box;
};
inline constexpr std::array<EffectSpec, kEffectCount> kEffects{{
    {Effect::Both, BoxId::cbBoth},
    {Effect::UpDown, BoxId::cbUpDown},
    {Effect::LeftRight, BoxId::cbLeftRight},
    {Effect::Waves, BoxId::cbWaves},
    {Effect::WaterSelf, BoxId::cbWaterSelf},
    {Effect::WaterBuffer, BoxId::cbWaterBuffer},
    {Effect::Swizzle, BoxId::cbSwizzle},
}};

inline constexpr const EffectSpec& Info(Effect e) { return kEffects[static_cast<std::size_t>(e) - 1]; }

// The effect whose check box this is, if any.
constexpr bool IsEffectBox(BoxId box) {
    for (const EffectSpec& e : kEffects) {
        if (e.box == box) return true;
    }
    return false;
}

// The settings file holds one line per control: the 7 spin edits, the 41
// fields and the boxes, in its 57 frozen lines and the named lines after them
// (settings.h checks that each has exactly one).
inline constexpr int kSettingsControlCount = kEffectCount + kFieldCount + kBoxCount;

// True when row i of the table holds the id whose value is i + first.
template <typename Row>
constexpr bool RowsInIdOrder(std::span<const Row> rows, int first = 0) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (static_cast<int>(rows[i].id) != static_cast<int>(i) + first) return false;
    }
    return true;
}

// No two effects share a check box.
constexpr bool EffectBoxesDistinct() {
    for (std::size_t i = 0; i < kEffects.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (kEffects[i].box == kEffects[j].box) return false;
        }
    }
    return true;
}

static_assert(RowsInIdOrder<FieldSpec>(kFields), "kFields: one row per FieldId, in enum order");
static_assert(RowsInIdOrder<BoxSpec>(kBoxes), "kBoxes: one row per BoxId, in enum order");
static_assert(RowsInIdOrder<EffectSpec>(kEffects, 1), "kEffects: one row per Effect, in enum order");
static_assert(EffectBoxesDistinct(), "kEffects: two effects share a check box");

}  // namespace ondulix
