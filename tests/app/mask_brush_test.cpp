// The mask brush: the coverage profile, a stroke's values at its centre line,
// across its feather and at the picture's edges, and a stroke that passes the
// same place twice.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "app/engine/mask_brush.h"
#include "effects/mask_blend.h"

namespace ondulix {
namespace {

TEST(MaskBrush, CoverageProfile) {
    const MaskBrush hard{10, 0};
    EXPECT_EQ(BrushCoverage(hard, 0), 255);
    EXPECT_EQ(BrushCoverage(hard, 9.99), 255);
    EXPECT_EQ(BrushCoverage(hard, 10), 0);
    const MaskBrush soft{10, 50};  // full to 5, nothing from 10
    EXPECT_EQ(BrushCoverage(soft, 5), 255);
    EXPECT_EQ(BrushCoverage(soft, 7.5), 128);  // 127.5 rounds up
    EXPECT_EQ(BrushCoverage(soft, 9), 51);
    EXPECT_EQ(BrushCoverage(soft, 10), 0);
    const MaskBrush feathered{4, 100};
    EXPECT_EQ(BrushCoverage(feathered, 0), 255);
    EXPECT_EQ(BrushCoverage(feathered, 2), 128);
    EXPECT_EQ(BrushCoverage(feathered, 3), 64);
}

// A horizontal stroke along y = 10.5 (the centres of row 10) from x = 5 to
// 35 with radius 8, its outer half feathered, painting "still" on a moving
// mask.
TEST(MaskBrush, StrokeCentreFeatherAndEnds) {
    GreyPicture mask(60, 30, 255);
    MaskStroke stroke(mask, 0, MaskBrush{8, 50});
    stroke.AddSegment(5, 10.5, 35, 10.5, mask);
    EXPECT_EQ(mask.At(10, 20), 0);  // on the centre line
    EXPECT_EQ(mask.At(14, 20), 0);  // 4 below: inside the core
    // 6 below: coverage 255 * 2 / 4 = 127.5 -> 128; level 255 * 127 / 255.
    EXPECT_EQ(mask.At(16, 20), 127);
    EXPECT_EQ(mask.At(18, 20), 255);  // 8 below: outside
    EXPECT_EQ(mask.At(2, 20), 255);   // 8 above
    // Past the end at x = 35: pixel 41 has its centre 6.5 beyond it.
    EXPECT_EQ(mask.At(10, 41), fx::BlendChannel(255, 0, BrushCoverage({8, 50}, 6.5)));
    EXPECT_EQ(mask.At(10, 44), 255);
    EXPECT_EQ(mask.At(10, 0), fx::BlendChannel(255, 0, BrushCoverage({8, 50}, 4.5)));
}

// Going back over the feather within a stroke changes nothing; a new stroke
// moves it on from where the last one left it.
TEST(MaskBrush, OneStrokeCountsEachPixelOnce) {
    GreyPicture mask(40, 40, 255);
    MaskStroke stroke(mask, 0, MaskBrush{6, 100});
    stroke.AddSegment(20, 20, 20, 20, mask);
    const GreyPicture once = mask;
    stroke.AddSegment(20, 20, 20, 20, mask);
    stroke.AddSegment(20, 20, 19.8, 20, mask);  // no nearer to (20, 23)
    const std::uint8_t feather = once.At(23, 20);
    EXPECT_GT(feather, 0);
    EXPECT_LT(feather, 255);
    EXPECT_EQ(mask.At(23, 20), feather);
    MaskStroke again(mask, 0, MaskBrush{6, 100});
    again.AddSegment(20, 20, 20, 20, mask);
    EXPECT_LT(mask.At(23, 20), feather);
    // Painting "moving" brings the centre back to 255.
    MaskStroke back(mask, 255, MaskBrush{6, 0});
    back.AddSegment(20, 20, 20, 20, mask);
    EXPECT_EQ(mask.At(20, 20), 255);
}

// A dab over a corner paints the pixels inside the picture and reaches no
// further; one wholly outside changes nothing.
// A one-pixel brush paints its level on the pixel under it, wherever in the
// pixel the click lands (a corner included), both ways, and nothing else; a
// stroke of it leaves a line of full level.
TEST(MaskBrush, AOnePixelBrushPaintsItsLevel) {
    for (const std::uint8_t target : {std::uint8_t{0}, std::uint8_t{255}}) {
        for (const auto& [x, y] : {std::pair{3.5, 2.5}, std::pair{3.9, 2.1}, std::pair{3.02, 2.97}}) {
            GreyPicture mask(8, 6, static_cast<std::uint8_t>(255 - target));
            MaskStroke stroke(mask, target, MaskBrush{0.5, 50});
            stroke.AddSegment(x, y, x, y, mask);
            for (int r = 0; r < 6; ++r)
                for (int c = 0; c < 8; ++c)
                    EXPECT_EQ(mask.At(r, c), r == 2 && c == 3 ? target : 255 - target)
                        << int{target} << " at " << x << ", " << y << ": " << r << ", " << c;
        }
    }
    GreyPicture mask(8, 6, 255);
    MaskStroke stroke(mask, 0, MaskBrush{0.5, 50});
    stroke.AddSegment(0.5, 3.2, 7.5, 3.2, mask);
    for (int c = 0; c < 8; ++c) EXPECT_EQ(mask.At(3, c), 0) << c;
}

TEST(MaskBrush, EdgesOfThePicture) {
    GreyPicture mask(10, 8, 255);
    MaskStroke stroke(mask, 0, MaskBrush{3, 0});
    stroke.AddSegment(0, 0, 0, 0, mask);
    EXPECT_EQ(mask.At(0, 0), 0);
    EXPECT_EQ(mask.At(1, 1), 0);
    EXPECT_EQ(mask.At(0, 3), 255);          // centre 3.5 away
    stroke.AddSegment(10, 8, 10, 8, mask);  // the bottom-right corner
    EXPECT_EQ(mask.At(7, 9), 0);
    const GreyPicture before = mask;
    stroke.AddSegment(-20, -20, -15, -30, mask);
    stroke.AddSegment(100, 3, 200, 3, mask);
    EXPECT_EQ(mask, before);
}

}  // namespace
}  // namespace ondulix

namespace ondulix {
namespace {

// Four overlapping soft strokes painted still across a moving sky, then one
// more pass over them: every pixel a stroke's full-strength core passed is 0,
// those only the feathers reached keep the small levels the overlay shows, and
// painting still over still never raises a level.
TEST(MaskBrush, SoftStrokesReachStillWhereTheirCorePassed) {
    const MaskBrush soft{10, 60};  // core to 4 pixels from the centre line
    GreyPicture mask(120, 60, 255);
    const double rows[] = {10.5, 22.5, 34.5, 46.5};
    for (double y : rows) {
        MaskStroke stroke(mask, 0, soft);
        stroke.AddSegment(5, y, 115, y, mask);
    }
    int feathered = 0;
    for (int y = 0; y < 60; ++y) {
        bool inCore = false;
        for (double row : rows) inCore = inCore || std::abs(y + 0.5 - row) <= 4;
        const std::uint8_t level = mask.At(y, 60);
        if (inCore) {
            EXPECT_EQ(level, 0) << "row " << y;
        }
        if (!inCore && level > 0 && level < 255) ++feathered;
    }
    EXPECT_GT(feathered, 0) << "between the strokes only the feathers met";

    const GreyPicture before = mask;
    MaskStroke again(mask, 0, soft);
    for (double y : rows) again.AddSegment(5, y + 6, 115, y + 6, mask);
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 120; ++x) {
            ASSERT_LE(mask.At(y, x), before.At(y, x)) << x << "," << y;
        }
    }
    // The second pass's cores covered the bands between: nothing moves there now.
    for (int y = 12; y < 52; ++y) {
        bool inCore = false;
        for (double row : rows) inCore = inCore || std::abs(y + 0.5 - row) <= 4 || std::abs(y + 0.5 - row - 6) <= 4;
        if (inCore) {
            EXPECT_EQ(mask.At(y, 60), 0) << "row " << y;
        }
    }
}

}  // namespace
}  // namespace ondulix
