// The effect controls of the main window, declared once.
//
// One row per control: its name, page, caption, start text, bound and place.
// The window builds its fields and labels from these tables, the engine reads
// the fields through them, and the settings file takes its line order from
// them (the arrays are in the window's component order, which is also the
// order of the settings file).
#pragma once

#include <array>
#include <cstddef>

namespace ondulix {

// Effect numbers, also the rows of the "Effects" group (1 based).
enum class Effect : int { Both = 1, UpDown, LeftRight, Waves, WaterSelf, WaterBuffer, Swizzle };
inline constexpr int kEffectCount = 7;

// Pages of the parameter page control, in tab order.
enum class Page : int { SineBoth, SineUD, SineLR, Waves, WaterSelf, WaterBuffer, Swizzle, MainWindow = -1 };

struct PageSpec {
    const char* name;
    const char* caption;
};
inline constexpr std::array<PageSpec, 7> kPages{{
    {"tsSineBoth", "SineWave Both"},
    {"tsSineUD", "SineWave Up/Down"},
    {"tsSineLR", "SineWave Left/Right"},
    {"tsWaves", "Waves"},
    {"tsWaterSelf", "Water Self"},
    {"tsWaterBuffer", "Water Buffer"},
    {"tsSwizzle", "QuibSwizzle"},
}};

// The picture dimension a From or To field is clamped to when a preview starts.
enum class Bound { None, Height, Width };

// The 41 numeric fields in component order.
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
inline constexpr int kFieldCount = 41;

struct FieldSpec {
    const char* name;
    Page page;
    const char* label;    // caption of the label beside the field
    const char* initial;  // text at start-up
    Bound bound;
    int x, y;    // field position on its page (or the window, for fxInterval)
    int labelX;  // label position; its top is the field's top + 4
};

inline constexpr std::array<FieldSpec, kFieldCount> kFields{{
    {"fxBothUpDown", Page::SineBoth, "Peaks Up/Down", "2", Bound::None, 336, 16, 392},
    {"fxBothLeftRight", Page::SineBoth, "Peaks Left/Right", "2", Bound::None, 336, 64, 392},
    {"fxBothUDF", Page::SineBoth, "Up Down From", "-128", Bound::Height, 16, 16, 72},
    {"fxBothLRT", Page::SineBoth, "Left Right To", "128", Bound::Width, 16, 88, 72},
    {"fxBothUDInc", Page::SineBoth, "Up Down Increment", "2", Bound::None, 176, 16, 224},
    {"fxBothUDT", Page::SineBoth, "Up Down To", "128", Bound::Height, 16, 40, 72},
    {"fxBothLRF", Page::SineBoth, "Left Right From", "-128", Bound::Width, 16, 64, 72},
    {"fxBothLRInc", Page::SineBoth, "Left Right Increment", "2", Bound::None, 176, 64, 224},
    {"fxUDF", Page::SineUD, "Up Down From", "-200", Bound::Height, 16, 16, 72},
    {"fxUDT", Page::SineUD, "Up Down To", "100", Bound::Height, 16, 40, 72},
    {"fxUDInc", Page::SineUD, "Up Down Increment", "3", Bound::None, 176, 16, 224},
    {"fxUDPks", Page::SineUD, "Peaks Up/Down", "1", Bound::None, 336, 16, 392},
    {"fxLRF", Page::SineLR, "Left RIght From", "0", Bound::Width, 16, 16, 72},
    {"fxLRInc", Page::SineLR, "Left RIght Increment", "6", Bound::None, 176, 16, 224},
    {"fxLRPks", Page::SineLR, "Peaks Left/Right", "2", Bound::None, 336, 16, 392},
    {"fxLRT", Page::SineLR, "Left Right To", "-180", Bound::Width, 16, 40, 72},
    {"fxAmpF", Page::Waves, "Amplitude From", "-80", Bound::None, 16, 16, 72},
    {"fxAInc", Page::Waves, "Amplitude Increment", "1", Bound::None, 176, 16, 224},
    {"fxAmpT", Page::Waves, "Amplitude To", "-20", Bound::None, 16, 40, 72},
    {"fxWvlF", Page::Waves, "Wavelength From", "128", Bound::None, 16, 64, 72},
    {"fxWInc", Page::Waves, "Wavelength Increment", "1", Bound::None, 176, 64, 224},
    {"fxWvlT", Page::Waves, "Wavelength To", "28", Bound::None, 16, 88, 72},
    {"fxPhsF", Page::Waves, "Phase From", "-100", Bound::None, 16, 112, 72},
    {"fxPInc", Page::Waves, "Phase Increment", "2", Bound::None, 176, 112, 224},
    {"fxPhsT", Page::Waves, "Phase To", "12", Bound::None, 16, 136, 72},
    {"fxSelfUDF", Page::WaterSelf, "Up Down From", "-200", Bound::None, 16, 16, 64},
    {"fxSelfLRF", Page::WaterSelf, "Left Right From", "128", Bound::None, 16, 64, 64},
    {"fxSelfUDT", Page::WaterSelf, "Up Down To", "20", Bound::None, 16, 40, 64},
    {"fxSelfLRT", Page::WaterSelf, "Left Right To", "-100", Bound::None, 16, 88, 64},
    {"fxSelfUDInc", Page::WaterSelf, "Up Down Increment", "2", Bound::None, 176, 16, 224},
    {"fxSelfLRInc", Page::WaterSelf, "Left Right Increment", "1", Bound::None, 176, 64, 224},
    {"fxBfrUDF", Page::WaterBuffer, "Up Down From", "-150", Bound::None, 16, 16, 64},
    {"fxBfrUDInc", Page::WaterBuffer, "Up Down Increment", "1", Bound::None, 176, 16, 224},
    {"fxBfrUDT", Page::WaterBuffer, "Up Down To", "85", Bound::None, 16, 40, 64},
    {"fxBfrLRF", Page::WaterBuffer, "Left Right From", "64", Bound::None, 16, 64, 64},
    {"fxBfrLRinc", Page::WaterBuffer, "Left Right Increment", "2", Bound::None, 176, 64, 224},
    {"fxBfrLRT", Page::WaterBuffer, "Left Right To", "-100", Bound::None, 16, 88, 64},
    {"fxSwzF", Page::Swizzle, "Amount From", "-64", Bound::Height, 16, 16, 72},
    {"fxSwzT", Page::Swizzle, "Amount To", "150", Bound::Height, 16, 40, 72},
    {"fxSwzInc", Page::Swizzle, "Amount Increment", "2", Bound::None, 176, 16, 224},
    {"fxInterval", Page::MainWindow, "Step Interval (milliseconds)", "50", Bound::None, 248, 232, 296},
}};

inline constexpr const FieldSpec& Info(FieldId id) { return kFields[static_cast<std::size_t>(id)]; }

// The nine check boxes in component order.
enum class BoxId : int { cbReflect, cbBoth, cbUpDown, cbLeftRight, cbWaves, cbWaterSelf, cbWaterBuffer, cbSwizzle, cbBfrShow };
inline constexpr int kBoxCount = 9;

struct BoxSpec {
    const char* name;
    const char* caption;
    bool checkedAtStart;
};
inline constexpr std::array<BoxSpec, kBoxCount> kBoxes{{
    {"cbReflect", "Reflective", false},
    {"cbBoth", "SineWave Both", true},
    {"cbUpDown", "SineWave U/D", false},
    {"cbLeftRight", "SineWave L/R", false},
    {"cbWaves", "Waves", false},
    {"cbWaterSelf", "Water/Self", true},
    {"cbWaterBuffer", "Water/Buffer", true},
    {"cbSwizzle", "QuibSwizzle", false},
    {"cbBfrShow", "Always Show Buffer", false},
}};

inline constexpr const BoxSpec& Info(BoxId id) { return kBoxes[static_cast<std::size_t>(id)]; }

// The rows of the "Effects" group: effect k's check box, page and row top.
struct EffectSpec {
    BoxId box;
    Page page;
    int rowTop;   // check box top
    int spinTop;  // spin edit top
};
inline constexpr std::array<EffectSpec, kEffectCount> kEffects{{
    {BoxId::cbBoth, Page::SineBoth, 37, 37},
    {BoxId::cbUpDown, Page::SineUD, 61, 61},
    {BoxId::cbLeftRight, Page::SineLR, 86, 86},
    {BoxId::cbWaves, Page::Waves, 110, 110},
    {BoxId::cbWaterSelf, Page::WaterSelf, 135, 135},
    {BoxId::cbWaterBuffer, Page::WaterBuffer, 160, 160},
    {BoxId::cbSwizzle, Page::Swizzle, 182, 184},
}};

inline constexpr const EffectSpec& Info(Effect e) { return kEffects[static_cast<std::size_t>(e) - 1]; }

// The value labels that show the swept values during a preview.
enum class LabelId : int { lBothUD, lBothLR, lUD, lLR, lAmp, lLen, lPhs, lSelfUD, lSelfLR, lBfrUD, lBfrLR, lSwz };
inline constexpr int kLabelCount = 12;

struct LabelSpec {
    const char* name;
    Page page;
    const char* caption;  // at start-up
    const char* prefix;   // before the value during a preview
    int x, y;
};
inline constexpr std::array<LabelSpec, kLabelCount> kLabels{{
    {"lBothUD", Page::SineBoth, "Up Down:", "Up Down: ", 16, 120},
    {"lBothLR", Page::SineBoth, "Left Right:", "Left Right: ", 16, 136},
    {"lUD", Page::SineUD, "Up Down:", "Up Down: ", 16, 120},
    {"lLR", Page::SineLR, "Left Right:", "Left Right: ", 16, 120},
    {"lAmp", Page::Waves, "Amplitude:", "Amplitude: ", 336, 112},
    {"lLen", Page::Waves, "Wavelength:", "Wavelength: ", 336, 128},
    {"lPhs", Page::Waves, "Phase:", "Phase: ", 336, 144},
    {"lSelfUD", Page::WaterSelf, "Up Down:", "Up Down: ", 16, 120},
    {"lSelfLR", Page::WaterSelf, "Left Right:", "Left Right: ", 16, 136},
    {"lBfrUD", Page::WaterBuffer, "Up Down:", "Up Down: ", 16, 120},
    {"lBfrLR", Page::WaterBuffer, "Left Right:", "Left Right: ", 16, 136},
    {"lSwz", Page::Swizzle, "Amount:", "Amount: ", 16, 128},
}};

inline constexpr const LabelSpec& Info(LabelId id) { return kLabels[static_cast<std::size_t>(id)]; }

// The settings file holds one line per control: the 7 spin edits, the 41
// fields, the 9 boxes.
inline constexpr int kSettingsControlCount = kEffectCount + kFieldCount + kBoxCount;

}  // namespace ondulix
