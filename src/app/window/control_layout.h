// Where the effect controls sit in the main window and what their labels say:
// the parameter pages, each field's place and label, each check box's caption
// and place, the rows of the "Effects" group and the value labels. The
// engine's tables (controls.h, sweeps.h) say what the controls are and do;
// these rows only lay them out, so an effect's pixels are chosen here and
// nowhere in the engine. A field or value label goes on the page of the effect
// it belongs to (sweeps.h), which the rows do not repeat.
//
// Each table has a row per id of the engine's enum, in its order, checked at
// the end of this file, as the engine's tables are.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "app/engine/controls.h"
#include "app/engine/int_text.h"
#include "app/engine/sweeps.h"

namespace ondulix {

// All positions are in pixels of the client area of the window, the group or
// the page that holds the control.

// Pages of the parameter page control, in tab order: one per effect.
enum class Page : int { SineBoth, SineUD, SineLR, Waves, WaterSelf, WaterBuffer, Swizzle, MainWindow = -1 };
inline constexpr int kPageCount = static_cast<int>(Page::Swizzle) + 1;

struct PageLayout {
    Page id;
    const char* name;
    const char* caption;
};
inline constexpr std::array<PageLayout, kPageCount> kPages{{
    {Page::SineBoth, "tsSineBoth", "SineWave Both"},
    {Page::SineUD, "tsSineUD", "SineWave Up/Down"},
    {Page::SineLR, "tsSineLR", "SineWave Left/Right"},
    {Page::Waves, "tsWaves", "Waves"},
    {Page::WaterSelf, "tsWaterSelf", "Water Self"},
    {Page::WaterBuffer, "tsWaterBuffer", "Water Buffer"},
    {Page::Swizzle, "tsSwizzle", "QuibSwizzle"},
}};

// The rows of the "Effects" group: effect k's page, brought forward when its
// box is ticked, and the top of its order spin edit (its check box's place is
// its kBoxLayout row).
struct EffectRowLayout {
    Effect id;
    Page page;
    int spinTop;
};
inline constexpr std::array<EffectRowLayout, kEffectCount> kEffectRows{{
    {Effect::Both, Page::SineBoth, 37},
    {Effect::UpDown, Page::SineUD, 61},
    {Effect::LeftRight, Page::SineLR, 86},
    {Effect::Waves, Page::Waves, 110},
    {Effect::WaterSelf, Page::WaterSelf, 135},
    {Effect::WaterBuffer, Page::WaterBuffer, 160},
    {Effect::Swizzle, Page::Swizzle, 184},
}};

inline constexpr const EffectRowLayout& Layout(Effect e) { return kEffectRows[static_cast<std::size_t>(e) - 1]; }

// The page a field lies on: its effect's, or the window for the step interval.
constexpr Page PageOf(FieldId field) {
    const std::optional<Effect> effect = EffectOf(field);
    return effect ? Layout(*effect).page : Page::MainWindow;
}
constexpr Page PageOf(ParamId param) { return Layout(Info(param).effect).page; }

// A field (41 x 21) and the label to its right, whose top is the field's top
// + 4 (+ 5 on the window).
struct FieldLayout {
    FieldId id;
    const char* label;
    int x, y;
    int labelX;
};
inline constexpr std::array<FieldLayout, kFieldCount> kFieldLayout{{
    {FieldId::fxBothUpDown, "Peaks Up/Down", 336, 16, 392},
    {FieldId::fxBothLeftRight, "Peaks Left/Right", 336, 64, 392},
    {FieldId::fxBothUDF, "Up Down From", 16, 16, 72},
    {FieldId::fxBothLRT, "Left Right To", 16, 88, 72},
    {FieldId::fxBothUDInc, "Up Down Increment", 176, 16, 224},
    {FieldId::fxBothUDT, "Up Down To", 16, 40, 72},
    {FieldId::fxBothLRF, "Left Right From", 16, 64, 72},
    {FieldId::fxBothLRInc, "Left Right Increment", 176, 64, 224},
    {FieldId::fxUDF, "Up Down From", 16, 16, 72},
    {FieldId::fxUDT, "Up Down To", 16, 40, 72},
    {FieldId::fxUDInc, "Up Down Increment", 176, 16, 224},
    {FieldId::fxUDPks, "Peaks Up/Down", 336, 16, 392},
    {FieldId::fxLRF, "Left RIght From", 16, 16, 72},
    {FieldId::fxLRInc, "Left RIght Increment", 176, 16, 224},
    {FieldId::fxLRPks, "Peaks Left/Right", 336, 16, 392},
    {FieldId::fxLRT, "Left Right To", 16, 40, 72},
    {FieldId::fxAmpF, "Amplitude From", 16, 16, 72},
    {FieldId::fxAInc, "Amplitude Increment", 176, 16, 224},
    {FieldId::fxAmpT, "Amplitude To", 16, 40, 72},
    {FieldId::fxWvlF, "Wavelength From", 16, 64, 72},
    {FieldId::fxWInc, "Wavelength Increment", 176, 64, 224},
    {FieldId::fxWvlT, "Wavelength To", 16, 88, 72},
    {FieldId::fxPhsF, "Phase From", 16, 112, 72},
    {FieldId::fxPInc, "Phase Increment", 176, 112, 224},
    {FieldId::fxPhsT, "Phase To", 16, 136, 72},
    {FieldId::fxSelfUDF, "Up Down From", 16, 16, 64},
    {FieldId::fxSelfLRF, "Left Right From", 16, 64, 64},
    {FieldId::fxSelfUDT, "Up Down To", 16, 40, 64},
    {FieldId::fxSelfLRT, "Left Right To", 16, 88, 64},
    {FieldId::fxSelfUDInc, "Up Down Increment", 176, 16, 224},
    {FieldId::fxSelfLRInc, "Left Right Increment", 176, 64, 224},
    {FieldId::fxBfrUDF, "Up Down From", 16, 16, 64},
    {FieldId::fxBfrUDInc, "Up Down Increment", 176, 16, 224},
    {FieldId::fxBfrUDT, "Up Down To", 16, 40, 64},
    {FieldId::fxBfrLRF, "Left Right From", 16, 64, 64},
    {FieldId::fxBfrLRinc, "Left Right Increment", 176, 64, 224},
    {FieldId::fxBfrLRT, "Left Right To", 16, 88, 64},
    {FieldId::fxSwzF, "Amount From", 16, 16, 72},
    {FieldId::fxSwzT, "Amount To", 16, 40, 72},
    {FieldId::fxSwzInc, "Amount Increment", 176, 16, 224},
    {FieldId::fxInterval, "Step Interval (milliseconds)", 248, 232, 296},
}};

inline constexpr const FieldLayout& Layout(FieldId id) { return kFieldLayout[static_cast<std::size_t>(id)]; }

// Where a check box lies: in the "Effects" group, on a parameter page, or on
// the window itself.
enum class BoxHome { EffectsGroup, Page, Window };

struct BoxLayout {
    BoxId id;
    const char* caption;
    BoxHome home;
    Page page;  // for BoxHome::Page
    int x, y, width, height;
    // While any box with this mark is ticked, the Buffer picture shows.
    bool showsBuffer;
};
// clang-format off
inline constexpr std::array<BoxLayout, kBoxCount> kBoxLayout{{
    {BoxId::cbReflect, "Reflective", BoxHome::Page, Page::Waves, 176, 144, 73, 17, false},
    {BoxId::cbBoth, "SineWave Both", BoxHome::EffectsGroup, Page::MainWindow, 64, 37, 97, 19, false},
    {BoxId::cbUpDown, "SineWave U/D", BoxHome::EffectsGroup, Page::MainWindow, 64, 61, 97, 19, false},
    {BoxId::cbLeftRight, "SineWave L/R", BoxHome::EffectsGroup, Page::MainWindow, 64, 86, 97, 19, false},
    {BoxId::cbWaves, "Waves", BoxHome::EffectsGroup, Page::MainWindow, 64, 110, 97, 19, false},
    {BoxId::cbWaterSelf, "Water/Self", BoxHome::EffectsGroup, Page::MainWindow, 64, 135, 97, 19, false},
    {BoxId::cbWaterBuffer, "Water/Buffer", BoxHome::EffectsGroup, Page::MainWindow, 64, 160, 97, 19, true},
    {BoxId::cbSwizzle, "QuibSwizzle", BoxHome::EffectsGroup, Page::MainWindow, 64, 182, 97, 19, false},
    {BoxId::cbBfrShow, "Always Show Buffer", BoxHome::Window, Page::MainWindow, 16, 535, 137, 17, true},
    // Smooth Motion is a way the whole chain samples, not an effect: it lies
    // on the window, just under the "Effects" group, level with the step interval.
    {BoxId::cbSmooth, "&Smooth Motion", BoxHome::Window, Page::MainWindow, 16, 234, 137, 17, false},
}};
// clang-format on

inline constexpr const BoxLayout& Layout(BoxId id) { return kBoxLayout[static_cast<std::size_t>(id)]; }

// The value label of each swept parameter, on its effect's page: its caption
// at start-up, and during a preview the caption, a blank and the value.
struct ValueLabelLayout {
    ParamId id;
    const char* name;
    const char* caption;
    int x, y;
};
inline constexpr std::array<ValueLabelLayout, kParamCount> kValueLabels{{
    {ParamId::BothUD, "lBothUD", "Up Down:", 16, 120},
    {ParamId::BothLR, "lBothLR", "Left Right:", 16, 136},
    {ParamId::UD, "lUD", "Up Down:", 16, 120},
    {ParamId::LR, "lLR", "Left Right:", 16, 120},
    {ParamId::Amp, "lAmp", "Amplitude:", 336, 112},
    {ParamId::Wvl, "lLen", "Wavelength:", 336, 128},
    {ParamId::Phs, "lPhs", "Phase:", 336, 144},
    {ParamId::SelfUD, "lSelfUD", "Up Down:", 16, 120},
    {ParamId::SelfLR, "lSelfLR", "Left Right:", 16, 136},
    {ParamId::BfrUD, "lBfrUD", "Up Down:", 16, 120},
    {ParamId::BfrLR, "lBfrLR", "Left Right:", 16, 136},
    {ParamId::Swz, "lSwz", "Amount:", 16, 128},
}};

inline constexpr const ValueLabelLayout& Layout(ParamId id) { return kValueLabels[static_cast<std::size_t>(id)]; }

// What a value label says: its caption alone until a frame shows a value,
// then the caption, a blank and the value in decimal.
inline std::string ValueLabelText(ParamId param, const std::optional<std::int32_t>& value) {
    std::string text = Layout(param).caption;
    if (value) text += " " + IntegerText(*value);
    return text;
}

namespace layout_checks {

// Each effect's row names its own page, and no two share one.
constexpr bool EffectsOwnTheirPages() {
    for (const EffectRowLayout& e : kEffectRows) {
        if (static_cast<int>(e.page) != static_cast<int>(e.id) - 1) return false;
    }
    return true;
}

// Exactly the effects' boxes lie in the "Effects" group, and a box on a page
// names one.
constexpr bool BoxesInTheirHomes() {
    for (const BoxLayout& b : kBoxLayout) {
        if (IsEffectBox(b.id) != (b.home == BoxHome::EffectsGroup)) return false;
        if ((b.home == BoxHome::Page) == (b.page == Page::MainWindow)) return false;
    }
    return true;
}

}  // namespace layout_checks

static_assert(RowsInIdOrder<PageLayout>(kPages), "kPages: one row per Page, in enum order");
static_assert(RowsInIdOrder<EffectRowLayout>(kEffectRows, 1), "kEffectRows: one row per Effect, in enum order");
static_assert(RowsInIdOrder<FieldLayout>(kFieldLayout), "kFieldLayout: one row per FieldId, in enum order");
static_assert(RowsInIdOrder<BoxLayout>(kBoxLayout), "kBoxLayout: one row per BoxId, in enum order");
static_assert(RowsInIdOrder<ValueLabelLayout>(kValueLabels), "kValueLabels: one row per ParamId, in enum order");
static_assert(kPageCount == kEffectCount, "every effect has its own parameter page");
static_assert(layout_checks::EffectsOwnTheirPages(), "kEffectRows: a row names another effect's page");
static_assert(layout_checks::BoxesInTheirHomes(),
              "kBoxLayout: an effect's box lies outside the Effects group, or a box outside it in it");

}  // namespace ondulix
