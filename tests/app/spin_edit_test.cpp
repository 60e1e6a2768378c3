#include <gtest/gtest.h>

#include "app/engine/spin_edit_model.h"
#include "engine_fixture.h"

namespace ondulix::testing {
namespace {

TEST(SpinEditModel, TextRules) {
    struct Case {
        const char* typed;
        int value;
        const char* shown;
        bool changed;
    };
    const Case cases[] = {
        {"9", 7, "7", true},                            // clamped and rewritten at once
        {"07", 7, "7", false},                          // same value, text normalised
        {"0", 1, "1", true},   {"abc", 1, "1", false},  // other text: the last value stays
        {"", 1, "", false},                             // empty stays empty, value kept
        {"3", 3, "3", true},   {"-5", 1, "1", true},
    };
    SpinEditModel spin(1, 7, 4);
    spin.SetText("1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(spin.SetText(c.typed), c.changed);
        EXPECT_EQ(spin.Value(), c.value);
        EXPECT_EQ(spin.Text(), c.shown);
    }
}

std::vector<int> Positions(const MemoryPanel& panel) {
    std::vector<int> v;
    for (int e = 1; e <= 7; ++e) v.push_back(panel.SpinValue(e));
    return v;
}

TEST_F(EngineTest, ChoosingATakenPositionSwapsTheTwo) {
    panel.SetSpinText(7, "1");
    EXPECT_EQ(Positions(panel), (std::vector<int>{7, 2, 3, 4, 5, 6, 1}));
    EXPECT_EQ(engine.order, (std::array<std::int32_t, 8>{0, 7, 2, 3, 4, 5, 6, 1}));
    EXPECT_EQ(spinChanges, (std::vector<int>{7, 1}));

    // Raising se2 with its arrow from 2 to 3.
    panel.SetSpinValue(2, 3);
    EXPECT_EQ(Positions(panel), (std::vector<int>{7, 3, 2, 4, 5, 6, 1}));
    EXPECT_EQ(engine.order, (std::array<std::int32_t, 8>{0, 7, 3, 2, 4, 5, 6, 1}));

    spinChanges.clear();
    panel.SetSpinText(4, "4");  // the value it already has
    panel.SetSpinText(4, "");   // emptied: no value changes
    EXPECT_TRUE(spinChanges.empty());
    EXPECT_EQ(panel.SpinText(4), "");
    EXPECT_EQ(engine.order[4], 4);

    panel.SetSpinText(3, "9");  // shows 7 and swaps with the effect at 7
    EXPECT_EQ(panel.SpinText(3), "7");
    EXPECT_EQ(Positions(panel), (std::vector<int>{2, 3, 7, 4, 5, 6, 1}));
    EXPECT_EQ(engine.order[3], 7);
    EXPECT_EQ(engine.order[1], 2);
}

// The drivers run by position; the value labels they write show the order.
TEST_F(EngineTest, DispatchFollowsTheOrder) {
    struct LoggingPanel : MemoryPanel {
        std::vector<ParamId> writes;
        void SetValueLabel(ParamId p, std::optional<std::int32_t> v) override {
            writes.push_back(p);
            MemoryPanel::SetValueLabel(p, v);
        }
    } logging;
    Engine e(logging);
    logging.onSpinChanged = [&](int k) { e.SpinChanged(k); };
    e.Start(Picture(12, 10), Picture(12, 10, 4));
    for (int b = 1; b <= 7; ++b) logging.SetBoxChecked(static_cast<BoxId>(b), true);
    logging.SetSpinValue(7, 1);
    logging.SetSpinValue(3, 2);
    e.Preview([](std::int32_t) {});
    e.Frame();
    const std::vector<ParamId> expected{ParamId::Swz,   ParamId::LR,    ParamId::UD,     ParamId::Amp,
                                        ParamId::Wvl,   ParamId::Phs,   ParamId::SelfUD, ParamId::SelfLR,
                                        ParamId::BfrUD, ParamId::BfrLR, ParamId::BothUD, ParamId::BothLR};
    EXPECT_EQ(logging.writes, expected);
}

// With only the two water effects ticked, their order changes the picture:
// Water/Self then displaces by a frame Water/Buffer has already changed.
TEST_F(EngineTest, OrderOfWaterEffectsMatters) {
    engine.Start(Picture(24, 20, 1), Picture(24, 20, 7));
    TickOnly({BoxId::cbWaterSelf, BoxId::cbWaterBuffer});
    Preview();
    engine.Frame();
    FastDIB selfFirst;
    selfFirst.CopyFrom(engine.dibView);
    engine.ResetImage();
    panel.SetSpinValue(6, 5);
    Preview();
    engine.Frame();
    EXPECT_FALSE(SameFrame(engine.dibView, selfFirst));
}

}  // namespace
}  // namespace ondulix::testing
