// The grey picture's version: what the engine's mask cache relies on.
#include <gtest/gtest.h>

#include <utility>

#include "image/grey_picture.h"

namespace ondulix {
namespace {

TEST(GreyPicture, AChangeGivesANewVersionACopyKeepsIt) {
    GreyPicture a(3, 2, 7);
    const GreyPicture copy = a;
    EXPECT_EQ(copy.Version(), a.Version());
    EXPECT_NE(GreyPicture(3, 2, 7).Version(), a.Version());  // equal pixels, another picture
    EXPECT_EQ(GreyPicture(3, 2, 7), a);                       // equality is the pixels'

    const std::uint64_t before = a.Version();
    a.Set(1, 2, 8);
    EXPECT_NE(a.Version(), before);
    std::uint64_t seen = a.Version();
    a.Row(0)[0] = 1;
    EXPECT_NE(a.Version(), seen);
    seen = a.Version();
    a.Levels()[3] = 2;
    EXPECT_NE(a.Version(), seen);
    EXPECT_EQ(copy.Version(), before);
    EXPECT_EQ(copy.At(1, 2), 7);

    // A moved-from picture is empty, with a version of its own.
    GreyPicture moved = std::move(a);
    EXPECT_EQ(moved.At(1, 2), 8);
    EXPECT_TRUE(a.Empty());  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(a.Width(), 0);
    EXPECT_NE(a.Version(), moved.Version());
}

}  // namespace
}  // namespace ondulix
