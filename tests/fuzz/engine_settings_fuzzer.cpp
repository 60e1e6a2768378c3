// A settings file from anywhere, loaded into the engine's controls and run:
// hostile field texts must end in the errors the window shows (a field that
// is not a whole number, parameters an effect cannot work with), never in a
// crash or undefined behaviour, and the effect order stays a permutation.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "app/engine/engine.h"
#include "app/engine/int_text.h"
#include "app/engine/memory_panel.h"
#include "app/engine/settings.h"
#include "app/files/file_error.h"
#include "app/files/settings_file.h"
#include "effects/effects.h"
#include "fuzz_checks.h"

namespace {

using namespace ondulix;

FastDIB Gradient(int width, int height) {
    FastDIB picture(width, height);
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            picture.WritePixel(r, c, static_cast<std::uint32_t>(r * 40 + 256 * (c * 30) + 65536 * ((r + c) * 20)));
    return picture;
}

void CheckOrder(const Engine& engine, const MemoryPanel& panel) {
    unsigned seen = 0;
    for (int e = 1; e <= kEffectCount; ++e) {
        const int position = engine.order[static_cast<std::size_t>(e)];
        if (position < 1 || position > kEffectCount || (seen & 1u << position) != 0)
            fuzz::Finding("the effect order is no longer a permutation of 1 to 7");
        seen |= 1u << position;
        if (panel.SpinValue(e) != position) fuzz::Finding("a spin edit shows another position than the order holds");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Small pictures, 1 to 16 pixels a side, usually of unequal sizes so that
    // Water/Buffer resamples its map. The sizes come from the first bytes,
    // which are also the text of the first lines.
    const auto side = [&](std::size_t i, int fallback) { return i < size ? 1 + data[i] % 16 : fallback; };
    const int width = side(0, 9), height = side(1, 7);
    MemoryPanel panel;
    Engine engine(panel);
    panel.onSpinChanged = [&engine](int k) { engine.SpinChanged(k); };
    engine.Start(Gradient(width, height), Gradient(side(2, 5), side(3, 6)));

    const SettingsLines lines = ParseSettingsLines(std::span(data, size));
    // The check asked before a load names a line of the 57 and says what it holds.
    if (const std::optional<SettingsShapeProblem> problem = CheckSettingsShape(lines)) {
        if (problem->line < 1 || problem->line > kSettingsLineCount || problem->expected.empty() ||
            problem->Message("settings.onx").empty())
            fuzz::Finding("a shape problem names no line of the settings");
    }
    // A named line its control cannot take is told by its name and value.
    for (const NamedSettingProblem& problem : ApplySettings(panel, lines)) {
        if (problem.name.empty() || problem.expected.empty() ||
            problem.Message("settings.onx").find(problem.name) == std::string::npos)
            fuzz::Finding("a named setting's problem does not say which setting");
    }
    CheckOrder(engine, panel);
    try {
        engine.Preview([](std::int32_t) {});
        for (int frame = 0; frame < 3; ++frame) engine.Frame();
    } catch (const ConversionError&) {
    } catch (const EffectError& e) {
        fuzz::CheckMessage(e.what(), {kDivisionByZero, kInvalidOperation});
    } catch (const FileError&) {
    }
    fuzz::CheckPicture(engine.dibView);
    if (engine.dibView.Width() != width || engine.dibView.Height() != height || engine.dibSource.Width() != width ||
        engine.dibSource.Height() != height)
        fuzz::Finding("a frame changed size");
    CheckOrder(engine, panel);
    return 0;
}
