// The motion mask in the engine: each frame is the unmasked one blended back
// towards the base frame by the mask at the frame's size; no mask and a mask
// that moves everywhere leave the frames as they are; the mask follows every
// change between frames and goes with a copy of the session.
#include <gtest/gtest.h>

#include "effects/mask_blend.h"
#include "effects/resampled_copy.h"
#include "engine_fixture.h"

namespace ondulix::testing {
namespace {

class MotionMaskTest : public EngineTest {
protected:
    MotionMaskTest() {
        engine.Start(Picture(61, 37, 1), Picture(23, 17, 2));
        TickOnly({BoxId::cbWaves, BoxId::cbWaterSelf, BoxId::cbSwizzle});
    }

    // The next `count` frames with the engine's mask as it is and with none,
    // from the same start.
    std::vector<FastDIB> Frames(int count) {
        Preview();
        std::vector<FastDIB> frames;
        for (int i = 0; i < count; ++i) {
            engine.Frame();
            frames.emplace_back().CopyFrom(engine.dibView);
        }
        engine.ResetImage();
        return frames;
    }

    // The frame blended by the definition, the mask resampled to its size.
    static FastDIB Blended(const FastDIB& base, const FastDIB& moved, const GreyPicture& mask) {
        const GreyPicture sized = fx::ResampledGrey(mask, moved.Width(), moved.Height());
        FastDIB out = Copy(moved);
        for (int y = 0; y < out.Height(); ++y) {
            for (int x = 0; x < out.Width(); ++x) {
                const Bgr b = base.ReadPixel(y, x);
                const Bgr d = moved.ReadPixel(y, x);
                const std::uint8_t m = sized.At(y, x);
                out.WritePixel(y, x,
                               fx::BlendChannel(b.blue, d.blue, m) | fx::BlendChannel(b.green, d.green, m) << 8 |
                                   fx::BlendChannel(b.red, d.red, m) << 16);
            }
        }
        return out;
    }

    static GreyPicture Gradient(int w, int h) {
        GreyPicture mask(w, h);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) mask.Set(y, x, static_cast<std::uint8_t>((x * 255) / std::max(w - 1, 1)));
        }
        return mask;
    }
};

TEST_F(MotionMaskTest, NoMaskAndAnAllMovingMaskChangeNothing) {
    const std::vector<FastDIB> plain = Frames(3);
    for (const GreyPicture& mask : {GreyPicture(61, 37, 255), GreyPicture(5, 3, 255), GreyPicture(1, 1, 255)}) {
        engine.mask = mask;
        const std::vector<FastDIB> masked = Frames(3);
        for (std::size_t i = 0; i < plain.size(); ++i) EXPECT_TRUE(SameFrame(masked[i], plain[i])) << i;
    }
}

// At the frame's size and at others (up, down, a single level, a side of the
// largest picture the program opens), on every
// frame of the preview, and with the mask changed between two frames.
TEST_F(MotionMaskTest, FramesAreTheBlendOfTheUnmaskedOnes) {
    const std::vector<FastDIB> plain = Frames(4);
    const FastDIB base = Copy(engine.dibSource);
    for (const GreyPicture& mask : {Gradient(61, 37), Gradient(200, 90), Gradient(7, 4), GreyPicture(1, 1, 100),
                                    Gradient(16384, 3), Gradient(2, 16384), GreyPicture(61, 37, 0)}) {
        engine.mask = mask;
        const std::vector<FastDIB> masked = Frames(4);
        for (std::size_t i = 0; i < plain.size(); ++i)
            ASSERT_TRUE(SameFrame(masked[i], Blended(base, plain[i], mask))) << mask.Width() << "x" << mask.Height();
    }
    EXPECT_TRUE(SameFrame(Frames(1)[0], base));  // all still: the last mask

    engine.mask = Gradient(61, 37);
    Preview();
    engine.Frame();
    engine.mask.Set(10, 10, 0);  // painted between two frames
    engine.mask.Set(20, 60, 0);
    engine.Frame();
    EXPECT_TRUE(SameFrame(engine.dibView, Blended(base, plain[1], engine.mask)));
    engine.mask = GreyPicture();
    engine.Frame();
    EXPECT_TRUE(SameFrame(engine.dibView, plain[2]));
}

// With Smooth Motion the mask blends the smooth frames alike.
TEST_F(MotionMaskTest, SmoothFramesAreBlendedAlike) {
    panel.SetBoxChecked(BoxId::cbSmooth, true);
    const std::vector<FastDIB> plain = Frames(3);
    const FastDIB base = Copy(engine.dibSource);
    engine.mask = Gradient(40, 20);
    const std::vector<FastDIB> masked = Frames(3);
    for (std::size_t i = 0; i < plain.size(); ++i)
        EXPECT_TRUE(SameFrame(masked[i], Blended(base, plain[i], engine.mask))) << i;
}

TEST_F(MotionMaskTest, ACopyOfTheSessionHoldsTheMask) {
    engine.mask = Gradient(30, 20);
    session.Start();
    PreviewSession copy(session, 2);
    engine.mask = GreyPicture();  // the copy keeps its own
    EXPECT_EQ(copy.Mask(), Gradient(30, 20));
    session.Tick();
    const FastDIB plain = Copy(engine.dibView);
    copy.Tick();
    EXPECT_TRUE(SameFrame(copy.WorkingFrame(), Blended(engine.dibSource, plain, Gradient(30, 20))));
}

}  // namespace
}  // namespace ondulix::testing
