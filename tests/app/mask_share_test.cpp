// The words the window shows for an active mask.
#include <gtest/gtest.h>

#include <vector>

#include "app/engine/mask_share.h"

namespace ondulix {
namespace {

GreyPicture MaskOf(const std::vector<std::uint8_t>& levels) {
    GreyPicture mask(static_cast<int>(levels.size()), 1);
    for (std::size_t i = 0; i < levels.size(); ++i) mask.Row(0)[i] = levels[i];
    return mask;
}

TEST(MaskShare, Words) {
    struct Case {
        std::vector<std::uint8_t> levels;
        const char* text;
    };
    std::vector<std::uint8_t> almostAllStill(1000, 0);
    almostAllStill[0] = 4;  // one pixel of a soft stroke's leftovers
    const std::vector<Case> cases = {
        {{0, 0, 255, 255}, "Mask: 50% still, 50% moving"},
        {{0, 0, 0, 0}, "Mask: 100% still, 0% moving"},
        {{255}, "Mask: 0% still, 100% moving"},
        {{0, 128, 255}, "Mask: 33% still, 33% in part, 33% moving"},
        {{1, 254}, "Mask: 0% still, 100% in part, 0% moving"},
        // A share that is there is never 0%, one short of the whole never 100%.
        {almostAllStill, "Mask: 99% still, 1% in part, 0% moving"},
    };
    for (const Case& c : cases) EXPECT_EQ(MaskShareText(MaskOf(c.levels)), c.text);
    EXPECT_EQ(MaskShareText(GreyPicture()), "");
    const MaskShare share = ShareOf(MaskOf({0, 3, 255, 255}));
    EXPECT_EQ(share.still, 1u);
    EXPECT_EQ(share.partly, 1u);
    EXPECT_EQ(share.moving, 2u);
}

}  // namespace
}  // namespace ondulix
