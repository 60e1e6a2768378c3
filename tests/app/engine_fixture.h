// An engine driven by controls in memory, on a small deterministic picture.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/engine/engine.h"
#include "app/engine/memory_panel.h"

namespace ondulix::testing {

inline FastDIB Pattern(int w, int h, int seed = 0) {
    FastDIB dib(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            dib.WritePixel(y, x, static_cast<std::uint32_t>((x * 7 + seed) & 255) |
                                     static_cast<std::uint32_t>(((y * 13 + seed) & 255) << 8) |
                                     static_cast<std::uint32_t>(((x * y + 3 * seed) & 255) << 16));
    return dib;
}

inline bool SamePixels(const FastDIB& a, const FastDIB& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
    for (int y = 0; y < a.Height(); ++y)
        if (std::memcmp(a.Row(y), b.Row(y), static_cast<std::size_t>(a.Width()) * 3) != 0) return false;
    return true;
}

class EngineTest : public ::testing::Test {
protected:
    EngineTest() : engine(panel) {
        panel.onSpinChanged = [this](int k) {
            spinChanges.push_back(k);
            engine.SpinChanged(k);
        };
        panel.onBoxChanged = [this](BoxId b) { boxChanges.push_back(b); };
        engine.Start(Pattern(256, 256, 1), Pattern(256, 256, 2));
    }

    // Only the given effects ticked.
    void TickOnly(std::initializer_list<BoxId> boxes) {
        for (BoxId b : {BoxId::cbBoth, BoxId::cbUpDown, BoxId::cbLeftRight, BoxId::cbWaves, BoxId::cbWaterSelf,
                        BoxId::cbWaterBuffer, BoxId::cbSwizzle})
            panel.SetBoxChecked(b, false);
        for (BoxId b : boxes) panel.SetBoxChecked(b, true);
        boxChanges.clear();
    }

    void Set(FieldId f, const std::string& text) { panel.SetFieldText(f, text); }
    std::string Text(FieldId f) const { return panel.FieldText(f); }

    std::int32_t Preview() {
        std::int32_t interval = -1;
        engine.Preview([&](std::int32_t i) { interval = i; });
        return interval;
    }

    MemoryPanel panel;
    Engine engine;
    std::vector<int> spinChanges;
    std::vector<BoxId> boxChanges;
};

}  // namespace ondulix::testing
