// The mask overlay's colours: every level that moves at all looks unlike the
// still red, and no partly moving level fades to nothing.
#include <gtest/gtest.h>

#include "app/window/mask_tint.h"

namespace ondulix {
namespace {

TEST(MaskTint, EveryMovingLevelIsVisibleAndUnlikeStill) {
    const QRgb still = MaskTint(0);
    EXPECT_EQ(qAlpha(still), kStillTintAlpha);
    EXPECT_EQ(qGreen(still), 0);
    EXPECT_EQ(MaskTint(255), 0u);
    int lastAlpha = 256;
    for (int level = 1; level <= 254; ++level) {
        const QRgb tint = MaskTint(static_cast<std::uint8_t>(level));
        SCOPED_TRACE(level);
        // The soft strokes' leftovers (levels 1 to 4) must not pass for still.
        EXPECT_GE(qGreen(tint), 25);
        EXPECT_GE(qAlpha(tint), kPartTintLeastAlpha);
        EXPECT_LE(qAlpha(tint), kPartTintMostAlpha);
        EXPECT_LE(qAlpha(tint), lastAlpha) << "more movement never shows stronger";
        // Premultiplied: no channel above the alpha.
        EXPECT_LE(qRed(tint), qAlpha(tint));
        EXPECT_LE(qGreen(tint), qAlpha(tint));
        lastAlpha = qAlpha(tint);
    }
}

}  // namespace
}  // namespace ondulix
