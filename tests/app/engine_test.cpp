#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "app/engine/int_text.h"
#include "app/engine/settings.h"
#include "effects/effects.h"
#include "engine_fixture.h"
#include "session_access.h"

namespace ondulix::testing {
namespace {

TEST_F(EngineTest, StartsWithPicturesOrderAndZeroSweeps) {
    EXPECT_TRUE(SameFrame(engine.dibView, engine.bmpView));
    EXPECT_TRUE(SameFrame(engine.dibSource, engine.bmpView));
    EXPECT_TRUE(SameFrame(engine.dibBuffer, engine.bmpBuffer));
    EXPECT_EQ(engine.sweep, SweepState{});
    for (int e = 1; e <= 7; ++e) EXPECT_EQ(engine.order[static_cast<std::size_t>(e)], e);
}

// SineWave Both with its start-up fields on the 256 x 256 picture: the values
// used run one step past To and From before they turn, period 260.
TEST_F(EngineTest, SineBothWorkedSequence) {
    TickOnly({BoxId::cbBoth});
    EXPECT_EQ(Preview(), 50);
    EXPECT_EQ(engine.sweep.Step(ParamId::BothUD), 2);
    EXPECT_TRUE(engine.sweep.Asc(ParamId::BothUD));
    EXPECT_EQ(engine.sweep.Cur(ParamId::BothUD), -128);
    EXPECT_EQ(Text(FieldId::fxBothUDF), "-128");

    struct Row {
        int frame, used, stepAfter, shown;
    };
    const Row rows[] = {{1, -128, 2, -126},  {2, -126, 2, -124},    {129, 128, 2, 130},   {130, 130, -2, 128},
                        {131, 128, -2, 126}, {259, -128, -2, -130}, {260, -130, 2, -128}, {261, -128, 2, -126}};
    std::size_t next = 0;
    for (int frame = 1; frame <= 261; ++frame) {
        const std::int32_t used = engine.sweep.Cur(ParamId::BothUD);
        engine.Frame();
        if (next < std::size(rows) && rows[next].frame == frame) {
            SCOPED_TRACE(frame);
            EXPECT_EQ(used, rows[next].used);
            EXPECT_EQ(engine.sweep.Step(ParamId::BothUD), rows[next].stepAfter);
            EXPECT_EQ(panel.ValueLabel(ParamId::BothUD), rows[next].shown);
            ++next;
        }
    }
    EXPECT_EQ(next, std::size(rows));
}

TEST_F(EngineTest, SweepPeriodLeavesTheSweepsAlone) {
    TickOnly({BoxId::cbBoth});
    Preview();
    const SweepState start = engine.sweep;
    EXPECT_EQ(engine.SweepPeriod(1000), 260);
    EXPECT_EQ(engine.sweep, start);
    EXPECT_EQ(engine.SweepPeriod(259), std::nullopt);
    panel.SetBoxChecked(BoxId::cbLeftRight, true);  // period 2 * (31 + 1)
    Preview();
    EXPECT_EQ(engine.SweepPeriod(100000), 260 * 64 / 4);
}

TEST_F(EngineTest, SineLeftRightStartsDescending) {
    TickOnly({BoxId::cbLeftRight});
    Preview();
    EXPECT_FALSE(engine.sweep.Asc(ParamId::LR));
    std::vector<int> used;
    for (int i = 0; i < 64; ++i) {
        used.push_back(engine.sweep.Cur(ParamId::LR));
        engine.Frame();
    }
    EXPECT_EQ(used[0], 0);
    EXPECT_EQ(used[1], -6);
    EXPECT_EQ(used[30], -180);
    EXPECT_EQ(used[31], -186);
    EXPECT_EQ(used[32], -180);
    EXPECT_EQ(used[62], 0);
    EXPECT_EQ(used[63], 6);
}

struct BounceCase {
    const char* from;
    const char* to;
    const char* increment;
    std::vector<int> used;
};

class BounceTest : public EngineTest, public ::testing::WithParamInterface<BounceCase> {};

// Water/Self's Up Down has no bound, so it shows the bare sweep rule.
TEST_P(BounceTest, ValuesUsed) {
    const BounceCase& c = GetParam();
    engine.Start(Picture(8, 6), Picture(8, 6, 5));
    TickOnly({BoxId::cbWaterSelf});
    Set(FieldId::fxSelfUDF, c.from);
    Set(FieldId::fxSelfUDT, c.to);
    Set(FieldId::fxSelfUDInc, c.increment);
    Preview();
    std::vector<int> used;
    for (std::size_t i = 0; i < c.used.size(); ++i) {
        used.push_back(engine.sweep.Cur(ParamId::SelfUD));
        engine.Frame();
    }
    EXPECT_EQ(used, c.used);
}

INSTANTIATE_TEST_SUITE_P(Sweeps, BounceTest,
                         ::testing::Values(BounceCase{"0", "10", "3", {0, 3, 6, 9, 12, 9, 6, 3, 0, -3, 0, 3}},
                                           BounceCase{"0", "10", "0", {0, 0, 0, 0}},    // no increment
                                           BounceCase{"5", "5", "4", {5, 5, 5, 5}},     // From = To
                                           BounceCase{"10", "0", "-2", {10, 8, 6, 4}},  // negative increment
                                           BounceCase{
                                               "0", "10", "25", {0, 25, 0, -25, 0, 25, 0}},  // increment beyond range
                                           BounceCase{"-1", "-3", "1", {-1, -2, -3, -4, -3, -2, -1, 0, -1}}));

TEST_F(EngineTest, WavelengthSkipsZeroBothWays) {
    engine.Start(Picture(9, 7), Picture(9, 7, 5));
    TickOnly({BoxId::cbWaves});
    Set(FieldId::fxWvlF, "3");
    Set(FieldId::fxWvlT, "-3");
    Set(FieldId::fxWInc, "1");
    Preview();
    std::vector<int> used, shown;
    for (int i = 0; i < 15; ++i) {
        used.push_back(engine.sweep.Cur(ParamId::Wvl));
        engine.Frame();
        shown.push_back(panel.ValueLabel(ParamId::Wvl).value_or(0));
    }
    EXPECT_EQ(used, (std::vector<int>{3, 2, 1, -1, -2, -3, -4, -3, -2, -1, 1, 2, 3, 4, 3}));
    // Waves shows the values the frame was drawn with.
    EXPECT_EQ(shown, used);
}

TEST_F(EngineTest, FromAndToClampToThePictureAtPreview) {
    TickOnly({BoxId::cbUpDown});
    Set(FieldId::fxUDF, "-300");
    Preview();
    EXPECT_EQ(Text(FieldId::fxUDF), "-256");
    EXPECT_EQ(engine.sweep.Cur(ParamId::UD), -256);
    EXPECT_TRUE(engine.sweep.Asc(ParamId::UD));

    Set(FieldId::fxUDF, "256");
    Set(FieldId::fxUDT, "-256");
    Preview();
    EXPECT_EQ(Text(FieldId::fxUDF), "256");
    EXPECT_EQ(Text(FieldId::fxUDT), "-256");

    // Both beyond the picture: both become 256, the step keeps its sign.
    Set(FieldId::fxUDF, "300");
    Set(FieldId::fxUDT, "400");
    Set(FieldId::fxUDInc, "5");
    Preview();
    EXPECT_EQ(Text(FieldId::fxUDF), "256");
    EXPECT_EQ(Text(FieldId::fxUDT), "256");
    std::vector<int> used;
    for (int i = 0; i < 6; ++i) {
        used.push_back(engine.sweep.Cur(ParamId::UD));
        engine.Frame();
    }
    EXPECT_EQ(used, (std::vector<int>{256, 261, 256, 251, 256, 261}));
}

TEST_F(EngineTest, WidthBoundsLeftRightFields) {
    engine.Start(Picture(40, 300), Picture(8, 8));
    TickOnly({BoxId::cbBoth, BoxId::cbSwizzle});
    Set(FieldId::fxBothLRF, "-41");
    Set(FieldId::fxBothUDT, "290");
    Set(FieldId::fxSwzT, "-301");
    Preview();
    EXPECT_EQ(Text(FieldId::fxBothLRF), "-40");
    EXPECT_EQ(Text(FieldId::fxBothLRT), "40");
    EXPECT_EQ(Text(FieldId::fxBothUDT), "290");  // height 300
    EXPECT_EQ(Text(FieldId::fxSwzT), "-300");
}

TEST_F(EngineTest, BadFieldStopsPreviewAtThatField) {
    TickOnly({BoxId::cbBoth, BoxId::cbUpDown, BoxId::cbWaves});
    Set(FieldId::fxUDPks, "abc");
    Set(FieldId::fxAmpF, "x");  // later in the set-up: never reached
    const FastDIB before = [&] {
        FastDIB d;
        d.CopyFrom(engine.dibSource);
        return d;
    }();
    engine.dibView.WritePixel(0, 0, 0x123456);
    std::int32_t interval = 0;
    try {
        engine.Preview([&](std::int32_t i) { interval = i; });
        FAIL() << "no error";
    } catch (const ConversionError& e) {
        EXPECT_STREQ(e.what(), "'abc' is not a valid integer value");
    }
    EXPECT_EQ(interval, 50);                                   // read before the set-up
    EXPECT_TRUE(SameFrame(engine.dibSource, engine.dibView));  // base frame already replaced
    EXPECT_FALSE(SameFrame(engine.dibSource, before));
    EXPECT_EQ(engine.sweep.Cur(ParamId::BothUD), -128);  // earlier effect set up
    EXPECT_EQ(engine.sweep.Step(ParamId::UD), 3);        // part-way: increment read
    EXPECT_TRUE(engine.sweep.Asc(ParamId::UD));
    EXPECT_EQ(engine.sweep.Cur(ParamId::UD), 0);    // From never reached
    EXPECT_EQ(engine.sweep.Step(ParamId::Amp), 0);  // later effect untouched
}

struct ReadOrderCase {
    BoxId box;
    std::vector<FieldId> reads;  // in the order the set-up reads them
};

class ReadOrderTest : public EngineTest, public ::testing::WithParamInterface<ReadOrderCase> {};

// With every field of the effect bad, the one reported is the first read; with
// that one mended, the next; and so on.
TEST_P(ReadOrderTest, ReportsFirstBadFieldInReadOrder) {
    TickOnly({GetParam().box});
    for (FieldId f : GetParam().reads) Set(f, std::string("bad") + Info(f).name);
    for (FieldId f : GetParam().reads) {
        try {
            Preview();
            FAIL() << "no error for " << Info(f).name;
        } catch (const ConversionError& e) {
            EXPECT_EQ(std::string(e.what()), std::string("'bad") + Info(f).name + "' is not a valid integer value");
        }
        Set(f, "1");
    }
    EXPECT_NO_THROW(Preview());
}

INSTANTIATE_TEST_SUITE_P(
    Effects, ReadOrderTest,
    ::testing::Values(
        ReadOrderCase{BoxId::cbBoth,
                      {FieldId::fxBothUDInc, FieldId::fxBothLRInc, FieldId::fxBothUpDown, FieldId::fxBothLeftRight,
                       FieldId::fxBothUDF, FieldId::fxBothUDT, FieldId::fxBothLRF, FieldId::fxBothLRT}},
        ReadOrderCase{BoxId::cbUpDown, {FieldId::fxUDInc, FieldId::fxUDPks, FieldId::fxUDF, FieldId::fxUDT}},
        ReadOrderCase{BoxId::cbLeftRight, {FieldId::fxLRInc, FieldId::fxLRPks, FieldId::fxLRF, FieldId::fxLRT}},
        ReadOrderCase{BoxId::cbWaves,
                      {FieldId::fxAInc, FieldId::fxWInc, FieldId::fxPInc, FieldId::fxAmpF, FieldId::fxAmpT,
                       FieldId::fxWvlF, FieldId::fxWvlT, FieldId::fxPhsF, FieldId::fxPhsT}},
        ReadOrderCase{BoxId::cbWaterSelf,
                      {FieldId::fxSelfLRInc, FieldId::fxSelfUDInc, FieldId::fxSelfUDF, FieldId::fxSelfUDT,
                       FieldId::fxSelfLRF, FieldId::fxSelfLRT}},
        ReadOrderCase{BoxId::cbWaterBuffer,
                      {FieldId::fxBfrLRinc, FieldId::fxBfrUDInc, FieldId::fxBfrUDF, FieldId::fxBfrUDT,
                       FieldId::fxBfrLRF, FieldId::fxBfrLRT}},
        ReadOrderCase{BoxId::cbSwizzle, {FieldId::fxSwzInc, FieldId::fxSwzF, FieldId::fxSwzT}}));

TEST_F(EngineTest, BadIntervalIsReportedFirst) {
    Set(FieldId::fxInterval, " 12x");
    EXPECT_THROW(Preview(), ConversionError);
    Set(FieldId::fxInterval, "  -7");
    EXPECT_EQ(Preview(), -7);
}

TEST(IntegerText, ParsesLikeTheFields) {
    EXPECT_EQ(ParseInteger("42"), 42);
    EXPECT_EQ(ParseInteger("   -42"), -42);
    EXPECT_EQ(ParseInteger("+7"), 7);
    EXPECT_EQ(ParseInteger("2147483647"), 2147483647);
    EXPECT_EQ(ParseInteger("-2147483648"), std::numeric_limits<std::int32_t>::min());
    for (const char* bad :
         {"", " ", "-", "2147483648", "-2147483649", "1 ", "1.5", "abc", "0x10", "99999999999999999999"})
        EXPECT_FALSE(ParseInteger(bad).has_value()) << bad;
}

// A field keeps its text as typed (the settings file saves it, a message
// quotes it) and its value parsed as it was put in; a text that is no whole
// number keeps no value until it is replaced.
TEST(MemoryPanel, FieldsKeepTheirTextAndItsValue) {
    const struct {
        const char* text;
        std::optional<std::int32_t> value;
    } cases[] = {{"  -42", -42},
                 {"+7", 7},
                 {"007", 7},
                 {"abc", std::nullopt},
                 {"", std::nullopt},
                 {"2147483648", std::nullopt},
                 {"-2147483648", std::numeric_limits<std::int32_t>::min()}};
    MemoryPanel panel;
    EXPECT_EQ(panel.FieldText(FieldId::fxUDF), "-200");
    EXPECT_EQ(panel.Field(FieldId::fxUDF).Value(), -200);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        panel.SetFieldText(FieldId::fxUDF, c.text);
        EXPECT_EQ(panel.FieldText(FieldId::fxUDF), c.text);
        EXPECT_EQ(panel.Field(FieldId::fxUDF).Value(), c.value);
        EXPECT_EQ(CollectSettings(panel)[15], c.text);  // line 16
    }
}

// Sweep arithmetic at the 32-bit limits wraps instead of overflowing.
TEST_F(EngineTest, SweepsWrapAtTheIntegerLimits) {
    engine.Start(Picture(6, 5), Picture(6, 5, 3));
    TickOnly({BoxId::cbWaterSelf});
    Set(FieldId::fxSelfUDF, "2147483647");
    Set(FieldId::fxSelfUDT, "2147483647");
    Set(FieldId::fxSelfUDInc, "-2147483648");
    Set(FieldId::fxSelfLRF, "2147483646");
    Set(FieldId::fxSelfLRT, "-2147483648");
    Set(FieldId::fxSelfLRInc, "-2147483648");
    Preview();
    EXPECT_EQ(engine.sweep.Step(ParamId::SelfUD), 0);
    EXPECT_EQ(engine.sweep.Step(ParamId::SelfLR), std::numeric_limits<std::int32_t>::min());
    for (int i = 0; i < 5; ++i) EXPECT_NO_THROW(engine.Frame());
}

TEST_F(EngineTest, UntickedEffectsKeepLabelsAndSweeps) {
    TickOnly({BoxId::cbSwizzle});
    Preview();
    engine.Frame();
    EXPECT_EQ(panel.ValueLabel(ParamId::BothUD), std::nullopt);
    EXPECT_EQ(engine.sweep.Cur(ParamId::BothUD), 0);
    EXPECT_EQ(panel.ValueLabel(ParamId::Swz), -62);
}

TEST_F(EngineTest, NoEffectTickedCopiesTheBaseFrame) {
    TickOnly({});
    Preview();
    engine.dibView.WritePixel(3, 3, 0xffffff);
    engine.Frame();
    EXPECT_TRUE(SameFrame(engine.dibView, engine.dibSource));
}

// A frame that fails ends at the failing effect: its sweep does not move and
// the effects after it do not run.
TEST_F(EngineTest, FailingEffectEndsTheFrame) {
    TickOnly({BoxId::cbBoth, BoxId::cbSwizzle, BoxId::cbWaterSelf});
    panel.SetSpinValue(1, 4);  // SineWave Both 4th, Waves 1st
    panel.SetSpinValue(7, 1);  // QuibSwizzle 1st, Waves last
    ASSERT_EQ(engine.order, (std::array<std::int32_t, 8>{0, 4, 2, 3, 7, 5, 6, 1}));
    Set(FieldId::fxBothUpDown, "0");
    Preview();
    const SweepState before = engine.sweep;
    try {
        engine.Frame();
        FAIL() << "no error";
    } catch (const EffectError& e) {
        EXPECT_STREQ(e.what(), "Floating point division by zero");
    }
    EXPECT_NE(engine.sweep.Cur(ParamId::Swz), before.Cur(ParamId::Swz));        // ran before the failure
    EXPECT_EQ(engine.sweep.Cur(ParamId::BothUD), before.Cur(ParamId::BothUD));  // failed: no advance
    EXPECT_EQ(engine.sweep.Cur(ParamId::SelfUD), before.Cur(ParamId::SelfUD));  // after the failure: never ran
}

// A failing effect names the field to correct: a peaks count of 0, the From
// or To field that holds a wavelength of 0, else the effect's own field.
TEST_F(EngineTest, FailingEffectPointsAtItsField) {
    struct Case {
        BoxId box;
        std::vector<std::pair<FieldId, std::string>> before, after;  // after: edits once the preview runs
        FieldId expected;
    };
    const std::vector<Case> cases = {
        {BoxId::cbBoth, {{FieldId::fxBothUpDown, "0"}}, {}, FieldId::fxBothUpDown},
        {BoxId::cbBoth, {{FieldId::fxBothLeftRight, "0"}}, {}, FieldId::fxBothLeftRight},
        {BoxId::cbWaves, {{FieldId::fxWvlF, "0"}, {FieldId::fxWvlT, "0"}}, {}, FieldId::fxWvlF},
        {BoxId::cbWaves, {{FieldId::fxWvlF, "0"}, {FieldId::fxWvlT, "0"}}, {{FieldId::fxWvlF, "5"}}, FieldId::fxWvlT},
        {BoxId::cbWaves, {{FieldId::fxWvlF, "0"}, {FieldId::fxWvlT, "0"}}, {{FieldId::fxWvlT, "5"}}, FieldId::fxWvlF},
    };
    for (const Case& c : cases) {
        MemoryPanel controls;
        Engine fresh(controls);
        fresh.Start(Picture(64, 48, 1), Picture(64, 48, 2));
        for (int e = 1; e <= kEffectCount; ++e) controls.SetBoxChecked(Info(static_cast<Effect>(e)).box, false);
        controls.SetBoxChecked(c.box, true);
        for (const auto& [field, text] : c.before) controls.SetFieldText(field, text);
        fresh.Preview([](std::int32_t) {});
        for (const auto& [field, text] : c.after) controls.SetFieldText(field, text);
        try {
            fresh.Frame();
            ADD_FAILURE() << Info(c.expected).name << ": no error";
        } catch (const FieldEffectError& e) {
            EXPECT_STREQ(e.what(), "Floating point division by zero");
            EXPECT_EQ(e.field, c.expected) << Info(c.expected).name;
        }
    }
}

// A Water/Buffer map one pixel wide cannot be resampled: the error points at
// the effect's own field.
TEST_F(EngineTest, FailingWaterBufferPointsAtItsFirstField) {
    engine.Start(Picture(64, 48, 1), Picture(1, 48, 2));
    TickOnly({BoxId::cbWaterBuffer});
    Preview();
    try {
        engine.Frame();
        FAIL() << "no error";
    } catch (const FieldEffectError& e) {
        EXPECT_EQ(e.field, FieldId::fxBfrUDF);
    }
}

TEST_F(EngineTest, ResetReturnsToTheBaseOfTheLastPreview) {
    engine.Start(Picture(16, 12), Picture(16, 12, 9));
    TickOnly({BoxId::cbBoth});
    Preview();
    engine.Frame();
    engine.Frame();
    FastDIB lastOfFirst;
    lastOfFirst.CopyFrom(engine.dibView);
    Preview();  // the second preview distorts the distorted frame further
    EXPECT_TRUE(SameFrame(engine.dibSource, lastOfFirst));
    engine.Frame();
    engine.ResetImage();
    EXPECT_TRUE(SameFrame(engine.dibView, lastOfFirst));
    EXPECT_TRUE(SameFrame(engine.bmpView, lastOfFirst));
}

TEST_F(EngineTest, SwapExchangesViewerAndBuffer) {
    engine.Start(Picture(16, 12, 1), Picture(10, 20, 2));
    FastDIB view, buffer;
    view.CopyFrom(engine.dibView);
    buffer.CopyFrom(engine.dibBuffer);
    engine.SwapPictures();
    EXPECT_TRUE(SameFrame(engine.dibView, buffer));
    EXPECT_TRUE(SameFrame(engine.dibSource, buffer));
    EXPECT_TRUE(SameFrame(engine.bmpView, buffer));
    EXPECT_TRUE(SameFrame(engine.dibBuffer, view));
    EXPECT_TRUE(SameFrame(engine.bmpBuffer, view));
    engine.SwapPictures();
    EXPECT_TRUE(SameFrame(engine.dibView, view));
    EXPECT_TRUE(SameFrame(engine.dibBuffer, buffer));
}

// Smooth Motion is read on every frame: toggled while the preview runs, it
// changes the next frame and no other, and the sweeps go on as they would.
// The frames it draws are the chain's, sampled between pixels once for the
// effects before Water/Self and once for the rest.
TEST_F(EngineTest, SmoothMotionTakesEffectOnTheNextFrame) {
    const auto frames = [](bool smoothFrom, bool smoothTo) {
        PreviewSession s;
        Engine& e = SessionAccess::EngineOf(s);
        e.Start(Picture(57, 41, 1), Picture(33, 20, 2));
        for (const EffectSpec& effect : kEffects) s.Controls().SetBoxChecked(effect.box, true);
        e.Preview([](std::int32_t) {});
        std::vector<FastDIB> out;
        for (int i = 0; i < 4; ++i) {
            s.Controls().SetBoxChecked(BoxId::cbSmooth, i >= 1 && i <= 2 ? smoothTo : smoothFrom);
            e.Frame();
            out.push_back(Copy(e.dibView));
        }
        EXPECT_FALSE(e.failedEffect.has_value());
        return std::pair(std::move(out), e.sweep);
    };
    const auto [plain, plainSweep] = frames(false, false);
    const auto [smooth, smoothSweep] = frames(true, true);
    const auto [toggled, toggledSweep] = frames(false, true);
    EXPECT_EQ(plainSweep, toggledSweep);
    EXPECT_EQ(smoothSweep, toggledSweep);
    EXPECT_TRUE(SameFrame(toggled[0], plain[0]));
    EXPECT_TRUE(SameFrame(toggled[1], smooth[1]));
    EXPECT_TRUE(SameFrame(toggled[2], smooth[2]));
    EXPECT_TRUE(SameFrame(toggled[3], plain[3]));
    EXPECT_FALSE(SameFrame(smooth[1], plain[1]));
}

// An effect that fails with Smooth Motion on stops the frame as it does
// without: the same message, the same field, and the effects before it drawn.
TEST_F(EngineTest, SmoothMotionFailsAsTheRoutinesDo) {
    TickOnly({BoxId::cbUpDown, BoxId::cbWaves});
    Set(FieldId::fxWvlF, "0");
    Set(FieldId::fxWvlT, "0");
    panel.SetBoxChecked(BoxId::cbSmooth, true);
    Preview();
    try {
        engine.Frame();
        FAIL() << "no error";
    } catch (const FieldEffectError& error) {
        EXPECT_STREQ(error.what(), kDivisionByZero);
        EXPECT_EQ(error.field, FieldId::fxWvlF);
    }
    EXPECT_EQ(engine.failedEffect, Effect::Waves);
    EXPECT_FALSE(SameFrame(engine.dibView, engine.dibSource));  // U/D, before it, drawn
}

}  // namespace
}  // namespace ondulix::testing
