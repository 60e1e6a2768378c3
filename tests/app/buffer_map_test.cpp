// The Water/Buffer map the engine keeps through a preview: the frames are the
// ones the routine gives when it resamples the Buffer picture itself, the map
// follows every change of the picture, and the errors stay where they were.
#include <gtest/gtest.h>

#include "effects/effects.h"
#include "engine_fixture.h"

namespace ondulix::testing {
namespace {

class BufferMapTest : public EngineTest {
protected:
    // The next frame as WaterDisplace makes it from the base frame and the
    // Buffer picture as it is now, resampling it itself.
    FastDIB ExpectedFrame() {
        FastDIB frame;
        frame.CopyFrom(engine.dibSource);
        WaterDisplace(engine.sweep.Cur(ParamId::BfrUD), engine.sweep.Cur(ParamId::BfrLR), engine.dibBuffer, frame);
        return frame;
    }

    void ExpectFrames(int count) {
        for (int i = 0; i < count; ++i) {
            const FastDIB expected = ExpectedFrame();
            engine.Frame();
            ASSERT_TRUE(SameFrame(engine.dibView, expected)) << "frame " << i;
        }
    }
};

TEST_F(BufferMapTest, FramesFollowTheBufferPictureThroughAPreview) {
    engine.Start(Picture(61, 37, 1), Picture(23, 17, 2));
    TickOnly({BoxId::cbWaterBuffer});
    Preview();
    ExpectFrames(3);
    // A new picture of the same size, one changed pixel, a new size: each is
    // the map of the next frame.
    engine.BufferPictureArrived(Picture(23, 17, 5));
    ExpectFrames(2);
    engine.dibBuffer.WritePixel(3, 4, 0xFFFFFF);
    ExpectFrames(2);
    engine.BufferPictureArrived(Picture(40, 9, 7));
    ExpectFrames(2);
    // A Buffer of the frame's size is the map as it is.
    engine.BufferPictureArrived(Picture(61, 37, 8));
    ExpectFrames(2);
    engine.SwapPictures();
    Preview();
    ExpectFrames(2);
}

TEST_F(BufferMapTest, ThreadCountsGiveTheSameFrames) {
    engine.Start(Picture(97, 45, 3), Picture(31, 20, 4));
    for (BoxId b : {BoxId::cbBoth, BoxId::cbUpDown, BoxId::cbLeftRight, BoxId::cbWaves, BoxId::cbWaterSelf,
                    BoxId::cbWaterBuffer, BoxId::cbSwizzle})
        panel.SetBoxChecked(b, true);
    engine.SetThreads(1);
    Preview();
    std::vector<FastDIB> frames;
    for (int i = 0; i < 4; ++i) {
        engine.Frame();
        frames.emplace_back().CopyFrom(engine.dibView);
    }
    for (int threads : {2, 3, 8}) {
        engine.SetThreads(threads);
        ASSERT_EQ(engine.Threads(), threads);
        engine.ResetImage();  // the base frame of the first preview
        Preview();
        for (int i = 0; i < 4; ++i) {
            engine.Frame();
            EXPECT_TRUE(SameFrame(engine.dibView, frames[static_cast<std::size_t>(i)]))
                << threads << " threads, frame " << i;
        }
    }
}

// A Buffer one pixel wide cannot be resampled: the frame fails where
// Water/Buffer runs, on every frame, with the routine's message.
TEST_F(BufferMapTest, AnUnsampleableBufferFailsEveryFrameAtWaterBuffer) {
    engine.Start(Picture(20, 10, 1), Picture(1, 10, 2));
    TickOnly({BoxId::cbWaterSelf, BoxId::cbWaterBuffer});
    Preview();
    for (int i = 0; i < 2; ++i) {
        const SweepState before = engine.sweep;
        try {
            engine.Frame();
            FAIL() << "no error";
        } catch (const EffectError& e) {
            EXPECT_STREQ(e.what(), "Floating point division by zero");
        }
        EXPECT_EQ(engine.failedEffect, Effect::WaterBuffer);
        EXPECT_NE(engine.sweep.Cur(ParamId::SelfUD), before.Cur(ParamId::SelfUD));  // Water/Self ran first
        EXPECT_EQ(engine.sweep.Cur(ParamId::BfrUD), before.Cur(ParamId::BfrUD));
    }
}

}  // namespace
}  // namespace ondulix::testing
