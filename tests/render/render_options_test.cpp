#include <gtest/gtest.h>

#include "app/render/render_options.h"

namespace ondulix {
namespace {

TEST(FrameFileName, RefusesPatternsWithoutExactlyOneField) {
    for (const char* bad : {"frame.bmp", "f%d_%d.bmp", "f%s.bmp", "f%n.bmp", "f%", "f%x.bmp", "f%.2d.bmp", "f%99999d"})
        EXPECT_THROW(CheckFramePattern(bad), UsageError) << bad;
    EXPECT_NO_THROW(CheckFramePattern("f%%%d.bmp"));
}

TEST(RenderOptions, Parses) {
    const RenderOptions o =
        ParseRenderOptions({"--settings", "s.onx", "--view", "v.jpg", "--buffer", "b.bmp", "--frames", "12", "--out",
                            "o/%d.jpg", "--quality", "90", "--log", "l.csv"});
    EXPECT_EQ(o.settings, "s.onx");
    EXPECT_EQ(o.view, "v.jpg");
    EXPECT_EQ(o.buffer, "b.bmp");
    EXPECT_EQ(o.frames, 12);
    EXPECT_FALSE(o.loop);
    EXPECT_EQ(o.quality, 90);
    EXPECT_EQ(o.log, "l.csv");
    EXPECT_TRUE(ParseRenderOptions({"--loop", "--raw"}).raw);
    EXPECT_TRUE(ParseRenderOptions({"--help"}).help);
    EXPECT_TRUE(ParseRenderOptions({"--version"}).version);  // needs no frames or output
}

TEST(RenderOptions, RefusesWrongUsage) {
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"--frames", "3"},                     // no output
        {"--frames", "3", "--loop", "--raw"},  // both
        {"--frames", "0", "--raw"},            // out of range
        {"--frames", "3x", "--raw"},
        {"--frames", "3", "--raw", "--out", "f%d.bmp"},  // two outputs
        {"--frames"},                                    // missing value
        {"--loop", "--raw", "--quality", "101"},
        {"--loop", "--raw", "--bogus"},
    };
    for (const auto& args : bad) EXPECT_THROW(ParseRenderOptions(args), UsageError);
}

}  // namespace
}  // namespace ondulix
