// An engine driven by controls in memory, on a small deterministic picture:
// a preview session's, so that what exports copy is the same.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/engine/engine.h"
#include "app/engine/memory_panel.h"
#include "app/engine/preview_session.h"
#include "frames.h"
#include "session_access.h"

namespace ondulix::testing {

class EngineTest : public ::testing::Test {
protected:
    // A spin change is noted and then passed on to the engine, so SetSpinValue in a test also
    // changes engine.order; a box change is only noted. Tests that need other picture sizes call
    // Start again.
    EngineTest() {
        panel.onSpinChanged = [this](int k) {
            spinChanges.push_back(k);
            engine.SpinChanged(k);
        };
        panel.onBoxChanged = [this](BoxId b) { boxChanges.push_back(b); };
        engine.Start(Picture(256, 256, 1), Picture(256, 256, 2));
    }

    // Only the given effects ticked.
    void TickOnly(std::initializer_list<BoxId> boxes) {
        // cbSmooth is not in this list and keeps its state.
        for (BoxId b : {BoxId::cbBoth, BoxId::cbUpDown, BoxId::cbLeftRight, BoxId::cbWaves, BoxId::cbWaterSelf,
                        BoxId::cbWaterBuffer, BoxId::cbSwizzle})
            panel.SetBoxChecked(b, false);
        for (BoxId b : boxes) panel.SetBoxChecked(b, true);
        // Drops the changes made here, so a test sees only its own.
        boxChanges.clear();
    }

    void Set(FieldId f, const std::string& text) { panel.SetFieldText(f, text); }
    std::string Text(FieldId f) const { return panel.FieldText(f); }

    // Returns the interval the engine reports, or -1 if it reports none. When the set-up throws,
    // the interval is lost with it; a test that needs both calls engine.Preview itself.
    std::int32_t Preview() {
        std::int32_t interval = -1;
        engine.Preview([&](std::int32_t i) { interval = i; });
        return interval;
    }

    // Must stay ahead of panel and engine, which are references obtained from it during
    // construction.
    PreviewSession session;
    MemoryPanel& panel = session.Controls();
    Engine& engine = SessionAccess::EngineOf(session);
    std::vector<int> spinChanges;
    std::vector<BoxId> boxChanges;
};

}  // namespace ondulix::testing
