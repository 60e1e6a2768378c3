#include <sys/wait.h>

#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "app/files/picture_files.h"
#include "app/window/flat_spin_edit.h"
#include "app/window/image_control.h"
#include "app/window/number_edit.h"
#include "engine_fixture.h"
#include "window_fixture.h"

namespace ondulix::testing {
namespace {

struct RenderRun {
    int status = -1;
    std::string output;
};

// Runs the renderer with the arguments; standard output is collected,
// standard error goes to a file whose text is appended after a marker.
RenderRun RunRender(const std::string& args, const QString& folder) {
    const std::string errors = (folder + "/stderr.txt").toStdString();
    const std::string command = std::string(ONDULIX_RENDER) + " " + args + " 2>" + errors;
    RenderRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char chunk[65536];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) run.output.append(chunk, n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream err(errors);
    std::stringstream text;
    text << err.rdbuf();
    run.output += "\nSTDERR:" + text.str();
    return run;
}

class RenderVsWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        SavePictureFile(Path("view.bmp"), Picture(45, 31, 3));
        SavePictureFile(Path("buffer.bmp"), Picture(20, 17, 8));  // another size: resampled
        SavePictureFile(Path("view.png"), Picture(45, 31, 3));
        SavePictureFile(Path("buffer.png"), Picture(20, 17, 8));
    }
    std::string Path(const char* name) const { return (dir.path() + "/" + name).toStdString(); }

    // "Preview", then `count` frames as the window shows them, byte after
    // byte; afterFrame, if given, sees the window after each.
    std::string PreviewFrames(int count, const std::function<void(int frame)>& afterFrame = {}) {
        window->bAnimateClick();
        std::string frames;
        for (int frame = 1; frame <= count; ++frame) {
            TickFrame(*window);
            const QImage& shown = window->iView->Picture();
            for (int y = 0; y < shown.height(); ++y)
                frames.append(reinterpret_cast<const char*>(shown.constScanLine(y)),
                              static_cast<std::size_t>(shown.width()) * 3);
            if (afterFrame) afterFrame(frame);
        }
        return frames;
    }

    QTemporaryDir dir;
};

TEST_F(RenderVsWindowTest, SameFramesAndLabelsAsTheWindow) {
    // Every effect ticked, the order changed, fields that clamp.
    for (int e = 1; e <= kEffectCount; ++e) window->Box(Info(static_cast<Effect>(e)).box)->setChecked(true);
    window->Box(BoxId::cbReflect)->setChecked(true);
    window->se[6]->setValue(2);
    window->se[3]->setValue(1);
    window->Field(FieldId::fxUDF)->setText("-300");
    window->Field(FieldId::fxWvlF)->setText("3");
    window->Field(FieldId::fxWvlT)->setText("-3");
    window->WriteSettings(QString::fromStdString(Path("s.onx")));
    window->LoadViewerPicture(QString::fromStdString(Path("view.bmp")));
    window->LoadBufferPicture(QString::fromStdString(Path("buffer.bmp")));

    // The renderer reads the same pictures from PNG files.
    constexpr int kFrames = 12;
    std::vector<std::string> labelLines;
    const std::string frames = PreviewFrames(kFrames, [&](int frame) {
        std::string line = std::to_string(frame);
        for (QLabel* label : window->valueLabels) line.append(",").append(label->text().toStdString());
        labelLines.push_back(line);
    });
    ASSERT_TRUE(errors.isEmpty()) << errors.join(" ").toStdString();

    const RenderRun run =
        RunRender("--settings " + Path("s.onx") + " --view " + Path("view.png") + " --buffer " + Path("buffer.png") +
                      " --frames " + std::to_string(kFrames) + " --raw --log " + Path("log.csv"),
                  dir.path());
    ASSERT_EQ(run.status, 0) << run.output.substr(run.output.find("STDERR:"));
    const std::string raw = run.output.substr(0, run.output.rfind("\nSTDERR:"));
    ASSERT_EQ(raw.size(), frames.size());
    EXPECT_TRUE(raw == frames) << "the renderer's frames differ from the window's";

    std::ifstream log(Path("log.csv"));
    std::string header, line;
    std::getline(log, header);
    EXPECT_EQ(header.rfind("frame,lBothUD,", 0), 0u);
    for (const std::string& expected : labelLines) {
        ASSERT_TRUE(std::getline(log, line));
        EXPECT_EQ(line, expected);
    }
}

// The log is a file format of its own: its bytes stay these, whatever the
// window's labels say. The start-up settings tick SineWave Both, Water/Self
// and Water/Buffer; the other effects' cells stay empty.
TEST_F(RenderVsWindowTest, TheLogKeepsItsBytes) {
    const RenderRun run = RunRender("--frames 2 --raw --log " + Path("log.csv") + " >/dev/null", dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    std::ifstream log(Path("log.csv"), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()};
    EXPECT_EQ(bytes,
              "frame,lBothUD,lBothLR,lUD,lLR,lAmp,lLen,lPhs,lSelfUD,lSelfLR,lBfrUD,lBfrLR,lSwz\n"
              "1,Up Down: -126,Left Right: -126,,,,,,Up Down: -198,Left Right: 127,Up Down: -149,Left Right: 62,\n"
              "2,Up Down: -124,Left Right: -124,,,,,,Up Down: -196,Left Right: 126,Up Down: -148,Left Right: 60,\n");
}

// Animation frames are made ahead of the encoder on another thread: each
// line of the log still holds the values of its own frame, in every format,
// as the raw frames' log does.
TEST_F(RenderVsWindowTest, TheLogOfAnAnimationIsItsFramesLog) {
    for (int e = 1; e <= kEffectCount; ++e) window->Box(Info(static_cast<Effect>(e)).box)->setChecked(true);
    window->WriteSettings(QString::fromStdString(Path("all.onx")));
    const std::string common = "--settings " + Path("all.onx") + " --view " + Path("view.png") + " --frames 30 ";
    RenderRun run = RunRender(common + "--raw --log " + Path("raw.csv") + " >/dev/null", dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    std::ifstream rawLog(Path("raw.csv"));
    const std::string expected{std::istreambuf_iterator<char>(rawLog), {}};
    for (const char* out : {"a.gif", "a.webp", "a.apng", "a.mp4"}) {
        run = RunRender(common + "--out " + Path(out) + " --log " + Path("anim.csv"), dir.path());
        ASSERT_EQ(run.status, 0) << out << run.output;
        std::ifstream log(Path("anim.csv"));
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(log), {}), expected) << out;
    }
}

TEST_F(RenderVsWindowTest, ReportsTheWindowsErrors) {
    RenderRun run = RunRender("--view " + Path("missing.bmp") + " --frames 1 --raw", dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("missing.bmp"), std::string::npos) << run.output;
    // A folder and a name without a picture extension are named with their
    // option; a text file named .png is no PNG at all.
    std::ofstream(Path("notes")) << "text";
    std::ofstream(Path("notes.png")) << "text";
    const std::pair<std::string, std::string> refused[] = {
        {"--mask " + dir.path().toStdString(),
         "\"" + dir.path().toStdString() + "\" (--mask) is a folder, not a picture file"},
        {"--view " + Path("notes"),
         "\"" + Path("notes") + "\" (--view): The file name has no picture extension (.png, .jpg, .jpeg or .bmp)"},
        {"--mask " + Path("notes.png"), "PNG image is not valid (not a PNG file) in \"notes.png\""},
    };
    for (const auto& [args, message] : refused) {
        run = RunRender(args + " --frames 1 --raw", dir.path());
        EXPECT_EQ(run.status, 1) << args;
        EXPECT_NE(run.output.find("STDERR:ondulix-render: " + message + "\n"), std::string::npos) << run.output;
    }
    // A damaged picture is named, so that it is clear which of the two it is.
    std::ofstream(Path("broken.bmp"), std::ios::binary) << "BM not a bitmap";
    run = RunRender("--buffer " + Path("broken.bmp") + " --frames 1 --raw", dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("STDERR:ondulix-render: Bitmap image is not valid in \"broken.bmp\"\n"),
              std::string::npos)
        << run.output;

    window->Field(FieldId::fxBothUDInc)->setText("abc");
    window->WriteSettings(QString::fromStdString(Path("bad.onx")));
    run = RunRender("--settings " + Path("bad.onx") + " --frames 1 --raw", dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("'abc' is not a valid integer value"), std::string::npos) << run.output;

    window->Field(FieldId::fxBothUDInc)->setText("2");
    window->Field(FieldId::fxBothUpDown)->setText("0");
    window->WriteSettings(QString::fromStdString(Path("zero.onx")));
    run = RunRender("--settings " + Path("zero.onx") + " --frames 1 --out " + Path("f%d.bmp"), dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("Floating point division by zero"), std::string::npos) << run.output;
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("f1.bmp"))));

    run = RunRender("--frames 1", dir.path());
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.output.find("Usage:"), std::string::npos);
}

TEST_F(RenderVsWindowTest, LoopWritesOnePeriod) {
    // SineWave Both alone with its start-up fields repeats every 260 frames;
    // a smaller sweep keeps the test quick.
    TickOnly({BoxId::cbBoth});
    window->Field(FieldId::fxBothUDF)->setText("-4");
    window->Field(FieldId::fxBothUDT)->setText("4");
    window->Field(FieldId::fxBothLRF)->setText("0");
    window->Field(FieldId::fxBothLRT)->setText("6");
    window->Field(FieldId::fxBothLRInc)->setText("3");
    window->WriteSettings(QString::fromStdString(Path("loop.onx")));
    const RenderRun run = RunRender(
        "--settings " + Path("loop.onx") + " --view " + Path("view.bmp") + " --loop --out " + Path("f%03d.bmp"),
        dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    // Up Down runs -4, -2, 0, 2, 4, 6, 4, 2, 0, -2, -4, -6: period 12; Left Right
    // 0, 3, 6, 9, 6, 3, 0, -3: period 8; together 24 frames.
    EXPECT_TRUE(QFile::exists(QString::fromStdString(Path("f024.bmp"))));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("f025.bmp"))));
}

TEST_F(RenderVsWindowTest, PngFramesHoldTheRenderedFrames) {
    TickOnly({BoxId::cbWaterSelf});
    window->WriteSettings(QString::fromStdString(Path("self.onx")));
    RenderRun run =
        RunRender("--settings " + Path("self.onx") + " --view " + Path("view.png") + " --frames 2 --raw", dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string raw = run.output.substr(0, run.output.rfind("\nSTDERR:"));
    run = RunRender(
        "--settings " + Path("self.onx") + " --view " + Path("view.png") + " --frames 2 --out " + Path("f%d.png"),
        dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    std::string frames;
    for (const char* name : {"f1.png", "f2.png"}) {
        const FastDIB frame = LoadPictureFile(Path(name));
        for (int y = 0; y < frame.Height(); ++y)
            frames.append(reinterpret_cast<const char*>(frame.Row(y)), static_cast<std::size_t>(frame.Width()) * 3);
    }
    EXPECT_TRUE(frames == raw) << "the PNG frames differ from the raw ones";
}

// With a motion mask of another size than the frame: the window's frames, the
// renderer's with the mask the settings name, and with --mask, are the same.
TEST_F(RenderVsWindowTest, SameFramesWithAMask) {
    TickOnly({BoxId::cbWaves, BoxId::cbWaterSelf});
    window->WriteSettings(QString::fromStdString(Path("plain.onx")));
    // A grey ramp, still at the top and moving at the bottom, as a picture.
    FastDIB ramp(13, 8);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 13; ++x)
            ramp.WritePixel(y, x, static_cast<std::uint32_t>(y == 0 ? 0 : y * 30 + x) * 0x010101u);
    }
    SavePictureFile(Path("ramp.bmp"), ramp);
    window->MaskArrived(LoadMaskFile(Path("ramp.bmp")));
    window->WriteSettings(QString::fromStdString(Path("masked.onx")));
    ASSERT_TRUE(QFile::exists(QString::fromStdString(Path("masked.mask.png"))));
    window->LoadViewerPicture(QString::fromStdString(Path("view.bmp")));

    constexpr int kFrames = 5;
    const std::string frames = PreviewFrames(kFrames);
    ASSERT_TRUE(errors.isEmpty()) << errors.join(" ").toStdString();
    // The top row is held still: it is the Viewer picture's.
    const FastDIB view = LoadPictureFile(Path("view.bmp"));
    EXPECT_EQ(frames.compare(0, 45 * 3, reinterpret_cast<const char*>(view.Row(0)), 45 * 3), 0);

    for (const std::string& args :
         {"--settings " + Path("masked.onx"), "--settings " + Path("plain.onx") + " --mask " + Path("ramp.bmp"),
          "--settings " + Path("masked.onx") + " --mask " + Path("masked.mask.png")}) {
        const RenderRun run = RunRender(
            args + " --view " + Path("view.png") + " --frames " + std::to_string(kFrames) + " --raw", dir.path());
        ASSERT_EQ(run.status, 0) << args << run.output.substr(run.output.find("STDERR:"));
        const std::string raw = run.output.substr(0, run.output.rfind("\nSTDERR:"));
        EXPECT_TRUE(raw == frames) << args << ": the renderer's frames differ from the window's";
    }

    // A mask the settings name that is not there ends the render with its reason.
    QFile::remove(QString::fromStdString(Path("masked.mask.png")));
    const RenderRun run = RunRender("--settings " + Path("masked.onx") + " --frames 1 --raw", dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("STDERR:ondulix-render: The mask \"masked.mask.png\" named in \"masked.onx\" was not "
                              "loaded. Cannot open file"),
              std::string::npos)
        << run.output;
}

// A project saved by the window renders the window's frames: its settings,
// both pictures and the mask come from the one file; --mask still applies over
// it, and it cannot be mixed with the options it replaces.
TEST_F(RenderVsWindowTest, SameFramesFromAProject) {
    TickOnly({BoxId::cbWaves, BoxId::cbWaterBuffer});
    window->LoadViewerPicture(QString::fromStdString(Path("view.bmp")));
    window->LoadBufferPicture(QString::fromStdString(Path("buffer.bmp")));
    GreyPicture mask(45, 31, 255);
    for (int x = 0; x < 45; ++x) mask.Row(0)[x] = 0;
    window->MaskArrived(mask);
    ASSERT_TRUE(window->WriteProject(QString::fromStdString(Path("p.ondulix"))));
    constexpr int kFrames = 4;
    const std::string frames = PreviewFrames(kFrames);
    ASSERT_TRUE(errors.isEmpty()) << errors.join(" ").toStdString();

    RenderRun run = RunRender("--project " + Path("p.ondulix") + " --frames " + std::to_string(kFrames) + " --raw",
                              dir.path());
    ASSERT_EQ(run.status, 0) << run.output.substr(run.output.find("STDERR:"));
    EXPECT_TRUE(run.output.substr(0, run.output.rfind("\nSTDERR:")) == frames);

    // With every pixel moving, the top row moves too.
    SaveMaskFile(Path("moving.png"), GreyPicture(45, 31, 255));
    run = RunRender("--project " + Path("p.ondulix") + " --mask " + Path("moving.png") + " --frames " +
                        std::to_string(kFrames) + " --raw",
                    dir.path());
    ASSERT_EQ(run.status, 0);
    EXPECT_FALSE(run.output.substr(0, run.output.rfind("\nSTDERR:")) == frames);

    run = RunRender("--project " + Path("p.ondulix") + " --view " + Path("view.png") + " --frames 1 --raw",
                    dir.path());
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.output.find("STDERR:ondulix-render: --project holds the settings and both pictures"),
              std::string::npos)
        << run.output;
    run = RunRender("--project " + Path("view.png") + " --frames 1 --raw", dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("is not an Ondulix project file"), std::string::npos) << run.output;
}

// Smooth Motion: the window's frames with it ticked are the renderer's with
// the settings that tick it, and with --smooth over settings that do not, or
// whose line for it is bad. A bad line without --smooth ends the render.
TEST_F(RenderVsWindowTest, SameFramesWithSmoothMotion) {
    TickOnly({BoxId::cbWaves, BoxId::cbWaterSelf});
    window->WriteSettings(QString::fromStdString(Path("plain.onx")));
    {
        std::ifstream in(Path("plain.onx"), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::size_t at = text.find("smooth=0\r\n");
        ASSERT_NE(at, std::string::npos);
        std::ofstream(Path("bad.onx"), std::ios::binary) << text.replace(at, 10, "smooth=yes\r\n");
    }
    window->Box(BoxId::cbSmooth)->setChecked(true);
    window->WriteSettings(QString::fromStdString(Path("smooth.onx")));
    window->LoadViewerPicture(QString::fromStdString(Path("view.bmp")));

    constexpr int kFrames = 4;
    const std::string frames = PreviewFrames(kFrames);
    ASSERT_TRUE(errors.isEmpty()) << errors.join(" ").toStdString();

    for (const std::string& args : {"--settings " + Path("smooth.onx"), "--settings " + Path("plain.onx") + " --smooth",
                                    "--smooth --settings " + Path("bad.onx")}) {
        const RenderRun run = RunRender(
            args + " --view " + Path("view.png") + " --frames " + std::to_string(kFrames) + " --raw", dir.path());
        ASSERT_EQ(run.status, 0) << args << run.output.substr(run.output.find("STDERR:"));
        const std::string raw = run.output.substr(0, run.output.rfind("\nSTDERR:"));
        EXPECT_TRUE(raw == frames) << args << ": the renderer's frames differ from the window's";
    }

    const RenderRun run = RunRender("--settings " + Path("bad.onx") + " --frames 1 --raw", dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("STDERR:ondulix-render: The setting \"smooth\" in \"bad.onx\" was not loaded: its value "
                              "\"yes\" is not a check box state, 0 or 1.\n"),
              std::string::npos)
        << run.output;
}

}  // namespace
}  // namespace ondulix::testing
