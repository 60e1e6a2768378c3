/*
 * Checks how the renderer's arguments are read, by handing argument lists to ParseRenderOptions in
 * process instead of starting the program. What comes back is compared field by field, with its
 * list of ignored options, or the UsageError is caught. Most tests are tables whose rows hold just
 * the options under test, put behind a short common start such as --frames 2 that supplies what
 * every render needs. The tests share no state and create no files, so the file names are mere
 * text. One test goes a step further and applies the parsed options to a MemoryPanel, as the last
 * word over its boxes.
 */
#include <gtest/gtest.h>

#include "app/engine/memory_panel.h"
#include "app/render/render_options.h"
#include "frames.h"

namespace ondulix {
namespace {

using testing::Outcome;

TEST(FrameFileName, RefusesPatternsWithoutExactlyOneField) {
    // One integer field is not enough: f%.2d.bmp and f%99999d each have just one, and are refused
    // for the precision and the huge width. f% breaks off inside a field, and %s or %n would make
    // a printf-style call treat the frame number as a pointer.
    for (const char* bad : {"frame.bmp", "f%d_%d.bmp", "f%s.bmp", "f%n.bmp", "f%", "f%x.bmp", "f%.2d.bmp", "f%99999d"})
        EXPECT_THROW(CheckFramePattern(bad), UsageError) << bad;
    // A doubled percent sign is a literal one and does not count as a field, so frame 3 would be
    // named f%3.bmp.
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
    // A frame count and --loop exclude each other, so giving --frames has to leave this off.
    EXPECT_FALSE(o.loop);
    EXPECT_EQ(o.quality, 90);
    EXPECT_EQ(o.log, "l.csv");
    // --loop stands in for --frames and --raw for --out, which makes these two a complete command
    // line.
    EXPECT_TRUE(ParseRenderOptions({"--loop", "--raw"}).raw);
    EXPECT_TRUE(ParseRenderOptions({"--help"}).help);
    EXPECT_TRUE(ParseRenderOptions({"--version"}).version);  // needs no frames or output
}

// An option the format has no use for is taken, with one line to say so; one
// it uses, or none given, says nothing.
TEST(RenderOptions, OptionsTheFormatIgnoresAreNamed) {
    const std::string noLoop = "--loop-count is ignored: MP4 has no loop count; the player decides whether it repeats";
    // Each row pairs the options given with the exact lines expected; an empty list demands
    // silence. Neighbouring rows differ in one thing to pin the condition: --encoding small is
    // reported for WebP at quality 100 but not at 99, and balanced at 100 only once the size
    // reaches 2560x1440. A loop count of 0 is reported for MP4 just as 3 is, since it is giving
    // the option that counts, not its value.
    const std::pair<std::vector<std::string>, std::vector<std::string>> cases[] = {
        {{"--out", "a.mp4", "--loop-count", "3"}, {noLoop}},
        {{"--out", "a.mp4", "--loop-count", "0", "--encoding", "small"}, {noLoop}},
        {{"--out", "a.webm", "--loop-count", "2"},
         {"--loop-count is ignored: WebM has no loop count; the player decides whether it repeats"}},
        {{"--out", "a.gif", "--encoding", "fast", "--loop-count", "2"},
         {"--encoding is ignored: GIF has no encoding speed to choose"}},
        {{"--out", "a.gif", "--loop-count", "2"}, {}},
        {{"--out", "a.webp", "--loop-count", "2", "--encoding", "fast"}, {}},
        {{"--out", "a.apng", "--loop-count", "0", "--encoding", "small"}, {}},
        {{"--out", "a.mp4", "--encoding", "fast"}, {}},
        // Lossless WebP has no Small of its own, and at 2560 x 1440 and up
        // one speed.
        {{"--out", "a.webp", "--quality", "100", "--encoding", "small"},
         {"--encoding small writes what balanced does: lossless WebP has no smaller file to give for more time"}},
        {{"--out", "a.webp", "--quality", "100", "--encoding", "balanced"}, {}},
        {{"--out", "a.webp", "--quality", "99", "--encoding", "small"}, {}},
        {{"--out", "a.webp", "--quality", "100", "--encoding", "balanced", "--size", "2560x1440"},
         {"--encoding balanced writes what fast does: lossless WebP frames this large are always encoded the fastest "
          "way, to save memory"}},
        {{"--out", "a.webp", "--quality", "100", "--encoding", "fast", "--size", "2560x1440"}, {}},
    };
    for (const auto& [given, lines] : cases) {
        std::vector<std::string> args = {"--frames", "2"};
        args.insert(args.end(), given.begin(), given.end());
        // Comparing whole vectors checks number, order and wording together, so a surplus line
        // fails as a missing one does.
        EXPECT_EQ(ParseRenderOptions(args).ignored, lines) << ::testing::PrintToString(given);
    }
}

// --smooth ticks Smooth Motion over whatever the settings file put in the
// controls; without it the settings' own state stands.
TEST(RenderOptions, SmoothSetsTheBoxWhateverTheSettingsSay) {
    struct Case {
        std::vector<std::string> args;
        bool fromSettings;
        bool rendered;
    };
    // The option can only tick the box: the third row turns false into true, while the second
    // shows that leaving --smooth out does not clear a box the settings ticked.
    const Case cases[] = {
        {{}, false, false},
        {{}, true, true},
        {{"--smooth"}, false, true},
        {{"--smooth"}, true, true},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--frames", "2", "--raw"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RenderOptions o = ParseRenderOptions(args);
        MemoryPanel panel;
        // This plays the part of the settings file and has to come before PutCommandLineControls.
        // The other way round, the row with --smooth and false would end unticked.
        panel.SetBoxChecked(BoxId::cbSmooth, c.fromSettings);
        PutCommandLineControls(o, panel);
        EXPECT_EQ(panel.BoxChecked(BoxId::cbSmooth), c.rendered) << ::testing::PrintToString(c.args) << c.fromSettings;
        // The other boxes must still be as a new panel has them, which shows that applying the
        // options touches no box but this one.
        for (const BoxSpec& box : kBoxes) {
            if (box.id != BoxId::cbSmooth) {
                EXPECT_EQ(panel.BoxChecked(box.id), box.checkedAtStart) << box.name;
            }
        }
    }
    // --smooth is a bare switch, so the 1 after it is a stray argument and not its value.
    EXPECT_THROW(ParseRenderOptions({"--frames", "2", "--raw", "--smooth", "1"}), UsageError);
}

TEST(RenderOptions, RefusesWrongUsage) {
    // Only the exception type is checked for these rows. The empty list fails because a render
    // needs both a length and an output, and 3x because a number must fill its whole argument.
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

TEST(RenderOptions, OutputSizeAndEncoding) {
    struct Case {
        std::vector<std::string> args;
        // nullopt means the option was not given, which stays distinct from any value it could
        // have.
        std::optional<OutputSize> size;
        std::optional<EncodingSpeed> encoding;
    };
    // A side left out is held as 0, so x720 becomes Sides(0, 720). A factor is held as a ratio of
    // whole numbers: 0.5 becomes 1 over 2, and 2 becomes 2 over 1.
    const Case good[] = {
        {{"--out", "a.mp4"}, std::nullopt, std::nullopt},
        {{"--out", "a.mp4", "--size", "1280x720"}, OutputSize::Sides(1280, 720), std::nullopt},
        {{"--out", "a.gif", "--size", "x720"}, OutputSize::Sides(0, 720), std::nullopt},
        {{"--out", "f%d.png", "--scale", "0.5"}, OutputSize::Scale(1, 2), std::nullopt},
        {{"--raw", "--size", "640x"}, OutputSize::Sides(640, 0), std::nullopt},
        {{"--out", "a.webm", "--encoding", "fast"}, std::nullopt, EncodingSpeed::Fast},
        {{"--out", "a.webp", "--encoding", "balanced"}, std::nullopt, EncodingSpeed::Balanced},
        {{"--out", "a.apng", "--encoding", "small", "--scale", "2"}, OutputSize::Scale(2, 1), EncodingSpeed::Small},
        // GIF and APNG take up to 65535 a side, numbered frames what the program opens.
        {{"--out", "a.apng", "--size", "16384x16"}, OutputSize::Sides(16384, 16), std::nullopt},
    };
    for (const Case& c : good) {
        std::vector<std::string> args = {"--frames", "2"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RenderOptions o = ParseRenderOptions(args);
        EXPECT_EQ(o.size, c.size) << ::testing::PrintToString(c.args);
        EXPECT_EQ(o.encoding, c.encoding) << ::testing::PrintToString(c.args);
    }

    const std::string sizeUsage =
        "--size takes WIDTHxHEIGHT, or one side as WIDTHx or xHEIGHT to keep the picture's aspect, each from 1 to "
        "16384, such as 1280x720 or 1280x";
    const std::string scaleUsage = "--scale takes a factor above 0 and up to 16, such as 0.5 or 2";
    // A written 0, as in 0x720, must be refused, or it would pass for a side left out. A following
    // word such as --out is not swallowed as a value, yet -0.5 is, and so gets the message about
    // the factor. For MP4, 16384x16384 keeps to the side limit but its 268435456 pixels exceed the
    // 35651584 allowed in all.
    const std::pair<std::vector<std::string>, std::string> bad[] = {
        {{"--out", "a.mp4", "--size", "0x720"}, sizeUsage},
        {{"--out", "a.mp4", "--size", "1280x720p"}, sizeUsage},
        {{"--out", "a.mp4", "--size", "16385x"}, sizeUsage},
        {{"--out", "a.mp4", "--scale", "0"}, scaleUsage},
        {{"--out", "a.mp4", "--scale", "-0.5"}, scaleUsage},
        {{"--out", "a.mp4", "--scale", "half"}, scaleUsage},
        {{"--out", "a.mp4", "--size", "10x10", "--scale", "2"}, "Give either --size or --scale, once"},
        {{"--out", "a.mp4", "--size", "10x10", "--size", "20x20"}, "Give either --size or --scale, once"},
        {{"--out", "a.mp4", "--encoding", "slow"}, "--encoding takes fast, balanced or small"},
        {{"--out", "a.mp4", "--encoding"}, "--encoding needs a value"},
        // A value left out before the next option, and an empty file name.
        {{"--mask", "--out", "a.gif"}, "--mask needs a value before --out"},
        {{"--out", "a.gif", "--quality", "--loop-count", "2"}, "--quality needs a value before --loop-count"},
        {{"--out", "a.gif", "--mask", ""}, "--mask needs a file name"},
        {{"--out", ""}, "--out needs a file name"},
        {{"--out", "a.gif", "--settings", ""}, "--settings needs a file name"},
        {{"--out", "f%d.png", "--encoding", "fast"},
         "--fps, --loop-count and --encoding are for animation files (--out anim.gif, .mp4, .webm, .webp or .apng)"},
        // Both sides given: the format's own limits, before any picture is read.
        {{"--out", "a.webp", "--size", "16384x16"},
         "--size: WebP takes pictures of at most 16383 pixels a side; this one is 16384 x 16 pixels. Choose another "
         "format or a smaller picture"},
        {{"--out", "a.mp4", "--size", "16384x16384"},
         "--size: MP4 takes pictures of at most 16384 pixels a side and 35651584 pixels in all (such as 8192 x 4352); "
         "this one is 16384 x 16384 pixels. Choose another format or a smaller picture"},
    };
    for (const auto& [args, message] : bad) {
        // With the frame count supplied, the mistake in the row is what gets reported, not a
        // missing length.
        std::vector<std::string> all = {"--frames", "2"};
        all.insert(all.end(), args.begin(), args.end());
        // The full message is compared, so a row refused for some other reason than the intended
        // one fails here.
        EXPECT_EQ(Outcome([&] { ParseRenderOptions(all); }), message) << ::testing::PrintToString(args);
    }
}

}  // namespace
}  // namespace ondulix
