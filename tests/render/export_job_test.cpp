// The export job both the window and ondulix-render run: which frames it
// makes, how it names and reports them, and the file names and kinds it goes
// by.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <tuple>

#include "animation_files.h"
#include "app/engine/animation_frames.h"
#include "app/engine/export_job.h"
#include "app/files/file_kinds.h"
#include "app/files/frame_scaler.h"
#include "app/files/frame_names.h"
#include "app/files/picture_files.h"
#include "engine_fixture.h"
#include "scratch_folder.h"

namespace ondulix::testing {
namespace {

namespace fs = std::filesystem;

// Checks exporting from the bottom up: the first tests call the file name and kind functions
// directly, and the ExportJobTest ones build an ExportJob over an AnimationFrames and run it. A
// job either hands its frames to a sink or writes them under a name in the scratch folder, where
// the tests list, load or decode them. Expected frames are not stored pictures: Run makes them
// again from the same session with an AnimationFrames of its own. Settings and pictures must
// therefore be in place before Frames is called, and must not change between the job and the Run
// it is compared with.
std::vector<char> Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FileKinds, OneKindForEachExtensionInAnyCase) {
    // The extension is what follows the last dot of the last path part, so "dir.mp4/x" has no kind
    // while "/x.bmp/a.b.png" is a Png. A name that is nothing but ".bmp" still has that extension,
    // and a frame pattern is judged like a plain name.
    const std::vector<std::pair<std::string, FileKind>> kinds = {
        {"a.bmp", FileKind::Bmp},
        {"a.JPG", FileKind::Jpeg},
        {"/x/a.jpeg", FileKind::Jpeg},
        {"a.Png", FileKind::Png},
        {"a/b.GIF", FileKind::Animation},
        {"x.mp4", FileKind::Animation},
        {"x.WebM", FileKind::Animation},
        {"x.webp", FileKind::Animation},
        {"x.apng", FileKind::Animation},
        {"x.tiff", FileKind::None},
        {"a", FileKind::None},
        {"a.", FileKind::None},
        {"dir.mp4/x", FileKind::None},
        {"/x.bmp/a.b.png", FileKind::Png},
        {"/pictures/.bmp", FileKind::Bmp},
        {"f%04d.bmp", FileKind::Bmp},
    };
    for (const auto& [name, kind] : kinds) EXPECT_EQ(FileKindOf(name), kind) << name;
    EXPECT_EQ(AnimationFormatOf("a/b.GIF"), AnimationFormat::Gif);
    EXPECT_EQ(AnimationFormatOf("x.WebM"), AnimationFormat::WebM);
    EXPECT_EQ(AnimationFormatOf("dir.mp4/x"), std::nullopt);
    EXPECT_EQ(FileExtension("a/b.c.TIFF"), "TIFF");
    EXPECT_EQ(FileExtension("a.b/c"), "");

    // The writer's formats and the picture kinds agree with the one table.
    for (const AnimationFormatInfo& info : AnimationFormats()) {
        // Each format the writer lists is sent back through the name functions, so a format added
        // to the writer but not to them fails here by its name.
        const std::string name = std::string("x.") + info.extension;
        EXPECT_EQ(AnimationFormatOf(name), info.format) << name;
        EXPECT_EQ(FileKindOf(name), FileKind::Animation) << name;
        EXPECT_THROW(PictureKindOf(name), PictureError) << name;
    }
    for (const char* name : {"x.bmp", "x.jpg", "x.jpeg", "x.png"}) {
        EXPECT_TRUE(IsPictureKind(FileKindOf(name))) << name;
        EXPECT_FALSE(AnimationFormatOf(name)) << name;
    }
}

TEST(FrameNames, PatternsFillTheirOneIntegerField) {
    struct Case {
        const char* pattern;
        std::int64_t frame;
        const char* name;
    };
    // A field's width is a minimum, so 12345 and 123 keep all their digits. "%-3d" puts the
    // padding after the number, and "%%" comes out as a single percent sign.
    const Case cases[] = {
        {"frames/f%04d.bmp", 7, "frames/f0007.bmp"},
        {"f%d.jpg", 12345, "f12345.jpg"},
        {"f%3d.bmp", 5, "f  5.bmp"},
        {"f%-3d.bmp", 5, "f5  .bmp"},
        {"100%%_%02d.bmp", 3, "100%_03.bmp"},
        {"%02d", 123, "123"},
    };
    for (const Case& c : cases) EXPECT_EQ(FrameFileName(c.pattern, c.frame), c.name) << c.pattern;

    // "f%%%d.bmp" is a literal percent sign followed by one good field. "f%99999s%d" has two
    // things against it, a huge width and a field that is no integer, and the width is the fault
    // reported.
    const std::pair<const char*, FramePatternFault> faults[] = {
        {"f%04d.bmp", FramePatternFault::None},        {"f%%%d.bmp", FramePatternFault::None},
        {"frame.bmp", FramePatternFault::NotOneField}, {"f%d_%d.bmp", FramePatternFault::NotOneField},
        {"f%s.bmp", FramePatternFault::NotOneField},   {"f%", FramePatternFault::NotOneField},
        {"f%99999d", FramePatternFault::FieldTooWide}, {"f%99999s%d", FramePatternFault::FieldTooWide},
    };
    for (const auto& [pattern, fault] : faults) EXPECT_EQ(FramePatternFaultOf(pattern), fault) << pattern;
    // A pattern with a fault is refused by an exception rather than turned into some name.
    EXPECT_THROW(FrameFileName("f%s.bmp", 1), std::invalid_argument);
}

TEST(FrameNames, APlainNameNumbersItsFramesBeforeTheExtension) {
    // The number has at least four digits, so 1 becomes 0001 while 12345 stays whole. The dot in
    // "a.b/" belongs to a folder, so "a.b/name" takes its number at the very end.
    EXPECT_EQ(NumberedFrameName("out/name.png", 1), "out/name0001.png");
    EXPECT_EQ(NumberedFrameName("a.b/name.png", 12345), "a.b/name12345.png");
    EXPECT_EQ(NumberedFrameName("a.b/name", 7), "a.b/name0007");
    // A "%" in the name is only a character.
    EXPECT_EQ(NumberedFramePattern("100%/a%d.jpg"), "100%%/a%%d%04d.jpg");
    // The doubled signs of the pattern fold back into single ones, so the "%d" the name already
    // had survives and only the added field takes the 3.
    EXPECT_EQ(NumberedFrameName("100%/a%d.jpg", 3), "100%/a%d0003.jpg");
}

// Up Down -4 .. 4 by 2 (12 frames a turn) and Left Right 0 .. 6 by 3 (8):
// one seamless loop is 24 frames.
class ExportJobTest : public EngineTest {
protected:
    // 24 is the least common multiple of the two turns, 12 and 8, and many expected counts below
    // rest on it. Tests that need other settings change them before they call Frames.
    void SetUp() override {
        engine.Start(Picture(33, 21, 3), Picture(16, 16, 9));
        TickOnly({BoxId::cbBoth});
        Set(FieldId::fxBothUDF, "-4");
        Set(FieldId::fxBothUDT, "4");
        Set(FieldId::fxBothUDInc, "2");
        Set(FieldId::fxBothLRF, "0");
        Set(FieldId::fxBothLRT, "6");
        Set(FieldId::fxBothLRInc, "3");
        Set(FieldId::fxInterval, "40");
    }
    // Each call gives a separate AnimationFrames, so drawing the expected frames does not move the
    // one a job is reading.
    std::unique_ptr<AnimationFrames> Frames() { return AnimationFrames::PreviewAsPressedNow(session); }
    // Frames first .. first + count - 1 of one run.
    std::vector<FastDIB> Run(std::int64_t first, std::int64_t count) {
        const auto frames = Frames();
        frames->Rewind();
        std::vector<FastDIB> run;
        // Frames count from 1 and are reached by stepping through all those before them. For first
        // 9 and count 3 the loop makes 11 frames, drops 8 and keeps 9, 10 and 11.
        for (std::int64_t i = 1; i < first + count; ++i) {
            const FastDIB& frame = frames->NextFrame();
            if (i < first) continue;
            // NextFrame returns a reference, so the pixels are copied at once and do not depend on
            // what the next call does with that frame.
            run.emplace_back().CopyFrom(frame);
        }
        return run;
    }
    std::string File(const std::string& name) const { return (folder / name).string(); }
    std::vector<std::string> Names() const { return folder.Names(); }
    // The job cannot start with these settings, for this fault and reason.
    void ExpectSetupError(const ExportSettings& settings, ExportSetupError::Fault fault, const char* what) {
        const auto frames = Frames();
        try {
            // The constructor alone has to throw; Run is never called, so these faults are known
            // before any frame is exported.
            ExportJob job(*frames, settings);
            ADD_FAILURE() << "no error";
        } catch (const ExportSetupError& e) {
            // Both the fault and its wording are checked, as callers can act on the one and show
            // the other. An exception of another type is not caught and fails the test.
            EXPECT_EQ(e.fault(), fault);
            EXPECT_STREQ(e.what(), what);
        }
    }

    // GoogleTest builds a new fixture for each test, so Names lists what this test wrote and
    // nothing from the others.
    ScratchFolder folder{"ondulix-export"};
};

TEST_F(ExportJobTest, FramesFromTheFirstAskedForOrOneSeamlessLoop) {
    struct Case {
        std::optional<std::int64_t> frames;
        std::int64_t first;
        std::int64_t expected;
    };
    // With no count the job settles on 24 frames wherever it starts: from 30, beyond the first
    // loop, it gives frames 30 to 53.
    for (const Case& c : {Case{5, 1, 5}, Case{6, 9, 6}, Case{std::nullopt, 1, 24}, Case{std::nullopt, 30, 24}}) {
        SCOPED_TRACE(::testing::Message() << "frames " << c.frames.value_or(-1) << " from " << c.first);
        const auto frames = Frames();
        std::vector<FastDIB> got;
        ExportSettings settings;
        // The sink stands in for a file name. It holds got by reference, so got has to outlive the
        // job's run.
        settings.sink = [&](const FastDIB& frame) { got.emplace_back().CopyFrom(frame); };
        settings.frames = c.frames;
        settings.first = c.first;
        ExportJob job(*frames, settings);
        EXPECT_EQ(job.Frames(), c.expected);
        ASSERT_TRUE(job.Run());
        // A job that started one frame late would still give the right count, so the pixels are
        // compared with a run stepped to the same first frame.
        const std::vector<FastDIB> run = Run(c.first, c.expected);
        ASSERT_EQ(got.size(), run.size());
        for (std::size_t i = 0; i < run.size(); ++i) EXPECT_TRUE(SameFrame(got[i], run[i])) << "frame " << i;
    }
}

TEST_F(ExportJobTest, AnExportThatCannotStartSaysWhy) {
    // Amplitude -30000 .. 30000 by 1 turns after 120000 frames.
    TickOnly({BoxId::cbWaves});
    Set(FieldId::fxAmpF, "-30000");
    Set(FieldId::fxAmpT, "30000");
    Set(FieldId::fxAInc, "1");
    {
        ExportSettings settings;
        // No frame count is set here, which is what makes the job look for a seamless loop.
        settings.out = File("x.gif");
        ExpectSetupError(settings, ExportSetupError::Fault::NoSeamlessLoop,
                         "The animation does not repeat within 100000 frames");
    }
    Set(FieldId::fxInterval, "0");
    const auto frames = Frames();
    ExportSettings settings;
    settings.out = File("x.gif");
    // The amplitude still has no loop within the limit, so a count is given; without one the job
    // would have two reasons to refuse.
    settings.frames = 3;
    ExpectSetupError(settings, ExportSetupError::Fault::NoFrameRate,
                     "The step interval is 0 milliseconds, which gives no frame rate");
    // A rate given, or numbered frames, need none.
    settings.rate = FrameRate{10, 1};
    EXPECT_NO_THROW(ExportJob job(*frames, settings));
    // The rate is taken away again, so that the numbered name alone has to be enough.
    settings.rate.reset();
    settings.out = File("f%d.png");
    EXPECT_NO_THROW(ExportJob job(*frames, settings));
    // The jobs above were built but not run, and building one leaves nothing in the folder.
    EXPECT_TRUE(Names().empty());
}

TEST_F(ExportJobTest, ProgressCountsTheFramesOfEachPass) {
    using Step = std::tuple<std::int64_t, int, int>;
    // Builds the calls expected in order, the frame number starting again at 1 in each pass.
    // steps(2, 2) would give (1,1,2), (2,1,2), (1,2,2), (2,2,2).
    const auto steps = [](int count, int passes) {
        std::vector<Step> s;
        for (int pass = 1; pass <= passes; ++pass)
            for (int frame = 1; frame <= count; ++frame) s.emplace_back(frame, pass, passes);
        return s;
    };
    // GIF goes through its frames twice, so 4 frames make 8 calls; the others write as they go and
    // make 4.
    for (const auto& [name, passes] : {std::pair<const char*, int>{"a.gif", 2}, {"a.apng", 1}, {"f%d.bmp", 1}}) {
        SCOPED_TRACE(name);
        const auto frames = Frames();
        ExportSettings settings;
        settings.out = File(name);
        settings.frames = 4;
        ExportJob job(*frames, settings);
        std::vector<Step> seen;
        ASSERT_TRUE(job.Run([&](std::int64_t frame, int pass, int total) {
            seen.emplace_back(frame, pass, total);
            return true;
        }));
        EXPECT_EQ(seen, steps(4, passes));
    }
    // The names are in alphabetical order, not the order of writing. The full list also shows that
    // no working files stay behind.
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.apng", "a.gif", "f1.bmp", "f2.bmp", "f3.bmp", "f4.bmp"}));
}

TEST_F(ExportJobTest, NumberedFramesAreNamedByTheirFrameInTheRun) {
    const auto frames = Frames();
    ExportSettings settings;
    // The pattern is made from the whole path, so a percent sign in the folder's own name would be
    // kept as a character too.
    settings.out = NumberedFramePattern(File("n.png"));
    settings.frames = 3;
    settings.first = 9;
    ASSERT_TRUE(ExportJob(*frames, settings).Run());
    EXPECT_EQ(Names(), (std::vector<std::string>{"n0009.png", "n0010.png", "n0011.png"}));
    const std::vector<FastDIB> run = Run(9, 3);
    // run[2] is frame 11, as the run starts at 9. PNG is lossless, so the loaded picture must
    // match exactly.
    EXPECT_TRUE(SameFrame(LoadPictureFile(File("n0011.png")), run[2]));
}

TEST_F(ExportJobTest, CancellingAnAnimationLeavesNoFile) {
    for (const char* name : {"c.gif", "c.webp"}) {
        SCOPED_TRACE(name);
        const auto frames = Frames();
        ExportSettings settings;
        settings.out = File(name);
        settings.frames = 5;
        ExportJob job(*frames, settings);
        // Cancelled at the last frame that can be: the last one is told
        // once the file is in place, too late to cancel.
        EXPECT_FALSE(job.Run([](std::int64_t frame, int pass, int passes) { return frame < 4 || pass < passes; }));
        // Neither a finished file nor a partial one may remain under any name.
        EXPECT_TRUE(Names().empty());
    }
    // Numbered frames keep those written before the cancel.
    const auto frames = Frames();
    ExportSettings settings;
    settings.out = File("f%d.bmp");
    settings.frames = 5;
    // Frame 2 is already written when it is reported, so refusing to go on there leaves two files,
    // not one.
    EXPECT_FALSE(ExportJob(*frames, settings).Run([](std::int64_t frame, int, int) { return frame < 2; }));
    EXPECT_EQ(Names(), (std::vector<std::string>{"f1.bmp", "f2.bmp"}));
}

TEST_F(ExportJobTest, ASizeScalesTheFramesOfEveryFormat) {
    // Smooth colours, which the lossy formats keep closely. 132 x 84 to 88
    // wide: 56 high with the aspect kept.
    engine.Start(Smooth(132, 84), Picture(16, 16, 9));
    const PixelSize size{88, 56};
    std::vector<FastDIB> expected;
    {
        // The expected frames go through the same scaler outside any job, so the comparison tests
        // what the job and the file formats do, not the scaling itself.
        FrameScaler scaler({132, 84}, size);
        for (const FastDIB& frame : Run(1, 3)) expected.emplace_back().CopyFrom(scaler.Scale(frame));
    }
    for (const char* name : {"s.apng", "s.gif", "s.mp4", "s.webm", "s.webp", "s%d.png", "s%d.bmp", "raw"}) {
        SCOPED_TRACE(name);
        const auto frames = Frames();
        ExportSettings settings;
        std::vector<FastDIB> sunk;
        // "raw" is no file name but picks the sink, which shows the scaled frames before any
        // encoder has touched them.
        if (std::string(name) == "raw")
            settings.sink = [&](const FastDIB& frame) { sunk.emplace_back().CopyFrom(frame); };
        else
            settings.out = File(name);
        settings.frames = 3;
        // A side of 0 is worked out from the other: 88 is two thirds of 132, and two thirds of 84
        // is 56.
        settings.size = OutputSize::Sides(88, 0);
        ExportJob job(*frames, settings);
        EXPECT_EQ(job.FrameSize(), size);
        ASSERT_TRUE(job.Run());
        const std::string file = File(name);
        std::vector<FastDIB> got;
        // The sink has to be asked about first: "raw" has no animation format either and would
        // otherwise be loaded as numbered pictures.
        if (settings.sink) {
            got = std::move(sunk);
        } else if (!AnimationFormatOf(file)) {
            for (int i = 1; i <= 3; ++i) got.push_back(LoadPictureFile(FrameFileName(file, i)));
        } else if (*AnimationFormatOf(file) == AnimationFormat::WebP) {
            const WebPAnimation webp = ReadWebPAnimation(file);
            EXPECT_EQ(webp.width, 88);
            EXPECT_EQ(webp.height, 56);
            for (const FastDIB& frame : webp.frames) got.emplace_back().CopyFrom(frame);
        } else {
            DecodedAnimation decoded = DecodeAnimation(file, 88, 56);
            EXPECT_EQ(decoded.width, 88);
            EXPECT_EQ(decoded.height, 56);
            got = std::move(decoded.frames);
        }
        ASSERT_EQ(got.size(), 3u);
        const auto format = AnimationFormatOf(file);
        // Three measures are used: equal pixels where nothing may be lost, a mean error under 8
        // for GIF with its limited palette, and a PSNR of at least 35 for the lossy video and
        // WebP.
        for (std::size_t i = 0; i < 3; ++i) {
            // Lossless files and pictures hold the scaled frames exactly.
            if (!format || FormatInfo(*format).lossless)
                EXPECT_TRUE(SameFrame(got[i], expected[i])) << "frame " << i + 1;
            else if (*format == AnimationFormat::Gif)
                EXPECT_LT(MeanError(expected[i], got[i]), 8.0) << "frame " << i + 1;
            else
                EXPECT_GE(Psnr(expected[i], got[i]), 35.0) << "frame " << i + 1;
        }
    }
}

TEST_F(ExportJobTest, AnOddSizeIsPaddedForMp4AsAnOddPictureIs) {
    // A quarter of 132 x 84 is 33 x 21; H.264 takes 34 x 22 with the edge
    // repeated. So small a video keeps a little less of its frames.
    engine.Start(Smooth(132, 84), Picture(16, 16, 9));
    const auto frames = Frames();
    ExportSettings settings;
    settings.out = File("odd.mp4");
    settings.frames = 2;
    settings.size = OutputSize::Scale(1, 4);
    ExportJob job(*frames, settings);
    // The job reports the size asked for, not the padded one; the padding shows only in the file.
    EXPECT_EQ(job.FrameSize(), (PixelSize{33, 21}));
    ASSERT_TRUE(job.Run());
    // The width and height that come back are the file's own, 34 x 22, while 33 x 21 is passed in
    // to get frames that can be compared with the scaled ones.
    const DecodedAnimation video = DecodeAnimation(File("odd.mp4"), 33, 21);
    EXPECT_EQ(video.width, 34);
    EXPECT_EQ(video.height, 22);
    FrameScaler scaler({132, 84}, {33, 21});
    const std::vector<FastDIB> run = Run(1, 2);
    ASSERT_EQ(video.frames.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) EXPECT_GE(Psnr(scaler.Scale(run[i]), video.frames[i]), 30.0);
}

TEST_F(ExportJobTest, NoSizeOrThePicturesOwnWritesTheFramesByteForByte) {
    std::vector<std::vector<char>> files;
    // Four ways to end at 33 x 21: no size, the width alone, both sides, and a scale of one.
    for (const std::optional<OutputSize>& size :
         {std::optional<OutputSize>(), std::optional(OutputSize::Sides(33, 0)), std::optional(OutputSize::Sides(33, 21)),
          std::optional(OutputSize::Scale(1, 1))}) {
        SCOPED_TRACE(files.size());
        const auto frames = Frames();
        std::vector<FastDIB> got;
        ExportSettings settings;
        settings.sink = [&](const FastDIB& frame) { got.emplace_back().CopyFrom(frame); };
        settings.frames = 4;
        settings.size = size;
        ExportJob job(*frames, settings);
        EXPECT_EQ(job.FrameSize(), (PixelSize{33, 21}));
        ASSERT_TRUE(job.Run());
        const std::vector<FastDIB> run = Run(1, 4);
        ASSERT_EQ(got.size(), run.size());
        for (std::size_t i = 0; i < run.size(); ++i) EXPECT_TRUE(SameFrame(got[i], run[i])) << "frame " << i + 1;

        // The second job reads the AnimationFrames the first has already run through, so it also
        // has to begin again from frame 1 by itself.
        settings.sink = nullptr;
        settings.out = File("same.apng");
        ASSERT_TRUE(ExportJob(*frames, settings).Run());
        // Each round writes the same name, so the bytes are read into memory before the next round
        // replaces the file.
        files.push_back(Bytes(File("same.apng")));
    }
    // files[0] was written with no size set, so the other three are measured against an export
    // that asked for no scaling.
    for (const auto& file : files) EXPECT_TRUE(file == files[0]);
}

TEST_F(ExportJobTest, ASizeBeyondTheLargestFrameIsRefusedBeforeAnyFrame) {
    ExportSettings settings;
    settings.out = File("f%d.png");
    settings.frames = 2;
    // The height is exactly at the limit and would pass; it is the width that follows from it, 33
    // * 16384 / 21, that goes beyond.
    settings.size = OutputSize::Sides(0, 16384);  // 33 x 21 makes it 25746 wide
    ExpectSetupError(settings, ExportSetupError::Fault::OutputTooLarge,
                     "The output size 25746 x 16384 is beyond the largest frame, 16384 x 16384 pixels");
    EXPECT_TRUE(Names().empty());
}

}  // namespace
}  // namespace ondulix::testing
