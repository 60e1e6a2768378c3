// The effect controls of the main window, declared once.
//
// One row per control: its id, name, page, caption, start text, bound and
// place. The window builds its fields and labels from these tables, the engine
// reads the fields through them, and the settings file takes its line order
// from them (the arrays are in the window's component order, which is also the
// order of the settings file).
//
// Each count is its enum's last enumerator + 1, and each row starts with its
// own id: a row left out, or out of place, fails the checks at the end of this
// file, and a row too many fails to compile.
#pragma once

#include <array>
#include <cstddef>
#include <span>

namespace ondulix {

// Effect numbers, also the rows of the "Effects" group (1 based).
enum class Effect : int { Both = 1, UpDown, LeftRight, Waves, WaterSelf, WaterBuffer, Swizzle };
inline constexpr int kEffectCount = static_cast<int>(Effect::Swizzle);

// Pages of the parameter page control, in tab order: one per effect.
enum class Page : int { SineBoth, SineUD, SineLR, Waves, WaterSelf, WaterBuffer, Swizzle, MainWindow = -1 };
inline constexpr int kPageCount = static_cast<int>(Page::Swizzle) + 1;

struct PageSpec {
    Page id;
    const char* name;
    const char* caption;
};
inline constexpr std::array<PageSpec, kPageCount> kPages{{
    {Page::SineBoth, "tsSineBoth", "SineWave Both"},
    {Page::SineUD, "tsSineUD", "SineWave Up/Down"},
    {Page::SineLR, "tsSineLR", "SineWave Left/Right"},
    {Page::Waves, "tsWaves", "Waves"},
    {Page::WaterSelf, "tsWaterSelf", "Water Self"},
    {Page::WaterBuffer, "tsWaterBuffer", "Water Buffer"},
    {Page::Swizzle, "tsSwizzle", "QuibSwizzle"},
}};

// The picture dimension a From or To field is clamped to when a preview starts.
enum class Bound { None, Height, Width };

// The 41 numeric fields in component order, a line per page.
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
    Page page;
    const char* label;    // caption of the label beside the field
    const char* initial;  // text at start-up
    Bound bound;
    int x, y;    // field position on its page (or the window, for fxInterval)
    int labelX;  // label position; its top is the field's top + 4
};

inline constexpr std::array<FieldSpec, kFieldCount> kFields{{
    {FieldId::fxBothUpDown, "fxBothUpDown", Page::SineBoth, "Peaks Up/Down", "2", Bound::None, 336, 16, 392},
    {FieldId::fxBothLeftRight, "fxBothLeftRight", Page::SineBoth, "Peaks Left/Right", "2", Bound::None, 336, 64, 392},
    {FieldId::fxBothUDF, "fxBothUDF", Page::SineBoth, "Up Down From", "-128", Bound::Height, 16, 16, 72},
    {FieldId::fxBothLRT, "fxBothLRT", Page::SineBoth, "Left Right To", "128", Bound::Width, 16, 88, 72},
    {FieldId::fxBothUDInc, "fxBothUDInc", Page::SineBoth, "Up Down Increment", "2", Bound::None, 176, 16, 224},
    {FieldId::fxBothUDT, "fxBothUDT", Page::SineBoth, "Up Down To", "128", Bound::Height, 16, 40, 72},
    {FieldId::fxBothLRF, "fxBothLRF", Page::SineBoth, "Left Right From", "-128", Bound::Width, 16, 64, 72},
    {FieldId::fxBothLRInc, "fxBothLRInc", Page::SineBoth, "Left Right Increment", "2", Bound::None, 176, 64, 224},
    {FieldId::fxUDF, "fxUDF", Page::SineUD, "Up Down From", "-200", Bound::Height, 16, 16, 72},
    {FieldId::fxUDT, "fxUDT", Page::SineUD, "Up Down To", "100", Bound::Height, 16, 40, 72},
    {FieldId::fxUDInc, "fxUDInc", Page::SineUD, "Up Down Increment", "3", Bound::None, 176, 16, 224},
    {FieldId::fxUDPks, "fxUDPks", Page::SineUD, "Peaks Up/Down", "1", Bound::None, 336, 16, 392},
    {FieldId::fxLRF, "fxLRF", Page::SineLR, "Left RIght From", "0", Bound::Width, 16, 16, 72},
    {FieldId::fxLRInc, "fxLRInc", Page::SineLR, "Left RIght Increment", "6", Bound::None, 176, 16, 224},
    {FieldId::fxLRPks, "fxLRPks", Page::SineLR, "Peaks Left/Right", "2", Bound::None, 336, 16, 392},
    {FieldId::fxLRT, "fxLRT", Page::SineLR, "Left Right To", "-180", Bound::Width, 16, 40, 72},
    {FieldId::fxAmpF, "fxAmpF", Page::Waves, "Amplitude From", "-80", Bound::None, 16, 16, 72},
    {FieldId::fxAInc, "fxAInc", Page::Waves, "Amplitude Increment", "1", Bound::None, 176, 16, 224},
    {FieldId::fxAmpT, "fxAmpT", Page::Waves, "Amplitude To", "-20", Bound::None, 16, 40, 72},
    {FieldId::fxWvlF, "fxWvlF", Page::Waves, "Wavelength From", "128", Bound::None, 16, 64, 72},
    {FieldId::fxWInc, "fxWInc", Page::Waves, "Wavelength Increment", "1", Bound::None, 176, 64, 224},
    {FieldId::fxWvlT, "fxWvlT", Page::Waves, "Wavelength To", "28", Bound::None, 16, 88, 72},
    {FieldId::fxPhsF, "fxPhsF", Page::Waves, "Phase From", "-100", Bound::None, 16, 112, 72},
    {FieldId::fxPInc, "fxPInc", Page::Waves, "Phase Increment", "2", Bound::None, 176, 112, 224},
    {FieldId::fxPhsT, "fxPhsT", Page::Waves, "Phase To", "12", Bound::None, 16, 136, 72},
    {FieldId::fxSelfUDF, "fxSelfUDF", Page::WaterSelf, "Up Down From", "-200", Bound::None, 16, 16, 64},
    {FieldId::fxSelfLRF, "fxSelfLRF", Page::WaterSelf, "Left Right From", "128", Bound::None, 16, 64, 64},
    {FieldId::fxSelfUDT, "fxSelfUDT", Page::WaterSelf, "Up Down To", "20", Bound::None, 16, 40, 64},
    {FieldId::fxSelfLRT, "fxSelfLRT", Page::WaterSelf, "Left Right To", "-100", Bound::None, 16, 88, 64},
    {FieldId::fxSelfUDInc, "fxSelfUDInc", Page::WaterSelf, "Up Down Increment", "2", Bound::None, 176, 16, 224},
    {FieldId::fxSelfLRInc, "fxSelfLRInc", Page::WaterSelf, "Left Right Increment", "1", Bound::None, 176, 64, 224},
    {FieldId::fxBfrUDF, "fxBfrUDF", Page::WaterBuffer, "Up Down From", "-150", Bound::None, 16, 16, 64},
    {FieldId::fxBfrUDInc, "fxBfrUDInc", Page::WaterBuffer, "Up Down Increment", "1", Bound::None, 176, 16, 224},
    {FieldId::fxBfrUDT, "fxBfrUDT", Page::WaterBuffer, "Up Down To", "85", Bound::None, 16, 40, 64},
    {FieldId::fxBfrLRF, "fxBfrLRF", Page::WaterBuffer, "Left Right From", "64", Bound::None, 16, 64, 64},
    {FieldId::fxBfrLRinc, "fxBfrLRinc", Page::WaterBuffer, "Left Right Increment", "2", Bound::None, 176, 64, 224},
    {FieldId::fxBfrLRT, "fxBfrLRT", Page::WaterBuffer, "Left Right To", "-100", Bound::None, 16, 88, 64},
    {FieldId::fxSwzF, "fxSwzF", Page::Swizzle, "Amount From", "-64", Bound::Height, 16, 16, 72},
    {FieldId::fxSwzT, "fxSwzT", Page::Swizzle, "Amount To", "150", Bound::Height, 16, 40, 72},
    {FieldId::fxSwzInc, "fxSwzInc", Page::Swizzle, "Amount Increment", "2", Bound::None, 176, 16, 224},
    {FieldId::fxInterval, "fxInterval", Page::MainWindow, "Step Interval (milliseconds)", "50", Bound::None, 248, 232,
     296},
}};

inline constexpr const FieldSpec& Info(FieldId id) { return kFields[static_cast<std::size_t>(id)]; }

// The check boxes in component order: the nine the settings file has always
// held, then those added since (kNamedSettings in settings.h gives them their
// lines).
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
    // Smooth Motion: the effects sample between pixels. Not an effect of its
    // own but a way the whole chain samples, so it lies on the window and is
    // never locked: the engine reads it at every frame.
    cbSmooth,
};
inline constexpr int kBoxCount = static_cast<int>(BoxId::cbSmooth) + 1;

// Where a check box lies: in the "Effects" group, on a parameter page, or on
// the window itself.
enum class BoxHome { EffectsGroup, Page, Window };

struct BoxSpec {
    BoxId id;
    const char* name;
    const char* caption;
    bool checkedAtStart;
    BoxHome home;
    Page page;  // for BoxHome::Page
    int x, y, width, height;
    // While any box with this mark is ticked, the Buffer picture shows.
    bool showsBuffer;
};
// clang-format off
inline constexpr std::array<BoxSpec, kBoxCount> kBoxes{{
    {BoxId::cbReflect, "cbReflect", "Reflective", false, BoxHome::Page, Page::Waves, 176, 144, 73, 17, false},
    {BoxId::cbBoth, "cbBoth", "SineWave Both", true, BoxHome::EffectsGroup, Page::MainWindow, 64, 37, 97, 19, false},
    {BoxId::cbUpDown, "cbUpDown", "SineWave U/D", false, BoxHome::EffectsGroup, Page::MainWindow, 64, 61, 97, 19,
     false},
    {BoxId::cbLeftRight, "cbLeftRight", "SineWave L/R", false, BoxHome::EffectsGroup, Page::MainWindow, 64, 86, 97, 19,
     false},
    {BoxId::cbWaves, "cbWaves", "Waves", false, BoxHome::EffectsGroup, Page::MainWindow, 64, 110, 97, 19, false},
    {BoxId::cbWaterSelf, "cbWaterSelf", "Water/Self", true, BoxHome::EffectsGroup, Page::MainWindow, 64, 135, 97, 19,
     false},
    {BoxId::cbWaterBuffer, "cbWaterBuffer", "Water/Buffer", true, BoxHome::EffectsGroup, Page::MainWindow, 64, 160, 97,
     19, true},
    {BoxId::cbSwizzle, "cbSwizzle", "QuibSwizzle", false, BoxHome::EffectsGroup, Page::MainWindow, 64, 182, 97, 19,
     false},
    {BoxId::cbBfrShow, "cbBfrShow", "Always Show Buffer", false, BoxHome::Window, Page::MainWindow, 16, 535, 137, 17,
     true},
    // Just under the "Effects" group, level with the step interval.
    {BoxId::cbSmooth, "cbSmooth", "&Smooth Motion", false, BoxHome::Window, Page::MainWindow, 16, 234, 137, 17,
     false},
}};
// clang-format on

inline constexpr const BoxSpec& Info(BoxId id) { return kBoxes[static_cast<std::size_t>(id)]; }

// The rows of the "Effects" group: effect k's check box (its row in kBoxes
// places it), page and order spin edit.
struct EffectSpec {
    Effect id;
    BoxId box;
    Page page;
    int spinTop;  // spin edit top
};
inline constexpr std::array<EffectSpec, kEffectCount> kEffects{{
    {Effect::Both, BoxId::cbBoth, Page::SineBoth, 37},
    {Effect::UpDown, BoxId::cbUpDown, Page::SineUD, 61},
    {Effect::LeftRight, BoxId::cbLeftRight, Page::SineLR, 86},
    {Effect::Waves, BoxId::cbWaves, Page::Waves, 110},
    {Effect::WaterSelf, BoxId::cbWaterSelf, Page::WaterSelf, 135},
    {Effect::WaterBuffer, BoxId::cbWaterBuffer, Page::WaterBuffer, 160},
    {Effect::Swizzle, BoxId::cbSwizzle, Page::Swizzle, 184},
}};

inline constexpr const EffectSpec& Info(Effect e) { return kEffects[static_cast<std::size_t>(e) - 1]; }

// The value labels that show the swept values during a preview.
enum class LabelId : int { lBothUD, lBothLR, lUD, lLR, lAmp, lLen, lPhs, lSelfUD, lSelfLR, lBfrUD, lBfrLR, lSwz };
inline constexpr int kLabelCount = static_cast<int>(LabelId::lSwz) + 1;

struct LabelSpec {
    LabelId id;
    const char* name;
    Page page;
    const char* caption;  // at start-up
    const char* prefix;   // before the value during a preview
    int x, y;
};
inline constexpr std::array<LabelSpec, kLabelCount> kLabels{{
    {LabelId::lBothUD, "lBothUD", Page::SineBoth, "Up Down:", "Up Down: ", 16, 120},
    {LabelId::lBothLR, "lBothLR", Page::SineBoth, "Left Right:", "Left Right: ", 16, 136},
    {LabelId::lUD, "lUD", Page::SineUD, "Up Down:", "Up Down: ", 16, 120},
    {LabelId::lLR, "lLR", Page::SineLR, "Left Right:", "Left Right: ", 16, 120},
    {LabelId::lAmp, "lAmp", Page::Waves, "Amplitude:", "Amplitude: ", 336, 112},
    {LabelId::lLen, "lLen", Page::Waves, "Wavelength:", "Wavelength: ", 336, 128},
    {LabelId::lPhs, "lPhs", Page::Waves, "Phase:", "Phase: ", 336, 144},
    {LabelId::lSelfUD, "lSelfUD", Page::WaterSelf, "Up Down:", "Up Down: ", 16, 120},
    {LabelId::lSelfLR, "lSelfLR", Page::WaterSelf, "Left Right:", "Left Right: ", 16, 136},
    {LabelId::lBfrUD, "lBfrUD", Page::WaterBuffer, "Up Down:", "Up Down: ", 16, 120},
    {LabelId::lBfrLR, "lBfrLR", Page::WaterBuffer, "Left Right:", "Left Right: ", 16, 136},
    {LabelId::lSwz, "lSwz", Page::Swizzle, "Amount:", "Amount: ", 16, 128},
}};

inline constexpr const LabelSpec& Info(LabelId id) { return kLabels[static_cast<std::size_t>(id)]; }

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

static_assert(RowsInIdOrder<PageSpec>(kPages), "kPages: one row per Page, in enum order");
static_assert(RowsInIdOrder<FieldSpec>(kFields), "kFields: one row per FieldId, in enum order");
static_assert(RowsInIdOrder<BoxSpec>(kBoxes), "kBoxes: one row per BoxId, in enum order");
static_assert(RowsInIdOrder<EffectSpec>(kEffects, 1), "kEffects: one row per Effect, in enum order");
static_assert(RowsInIdOrder<LabelSpec>(kLabels), "kLabels: one row per LabelId, in enum order");
static_assert(kPageCount == kEffectCount, "every effect has its own parameter page");

// Every effect's row names its own page, and every parameter field and value
// label lies on an effect's page (only the step interval lies on the window).
constexpr bool EffectsOwnTheirPages() {
    for (const EffectSpec& e : kEffects) {
        if (static_cast<int>(e.page) != static_cast<int>(e.id) - 1) return false;
    }
    for (const FieldSpec& f : kFields) {
        if ((f.page == Page::MainWindow) != (f.id == FieldId::fxInterval)) return false;
    }
    for (const LabelSpec& l : kLabels) {
        if (l.page == Page::MainWindow) return false;
    }
    return true;
}
static_assert(EffectsOwnTheirPages(), "a row names the wrong page");

// Exactly the effects' boxes lie in the "Effects" group, and a box on a page
// names one.
constexpr bool BoxesInTheirHomes() {
    for (const BoxSpec& b : kBoxes) {
        bool effectBox = false;
        for (const EffectSpec& e : kEffects) effectBox = effectBox || e.box == b.id;
        if (effectBox != (b.home == BoxHome::EffectsGroup)) return false;
        if ((b.home == BoxHome::Page) == (b.page == Page::MainWindow)) return false;
    }
    return true;
}
static_assert(BoxesInTheirHomes(), "kBoxes: an effect's box lies outside the Effects group, or a box outside it in it");

}  // namespace ondulix
