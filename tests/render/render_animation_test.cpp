// ondulix-render's animation files and --first: the files hold exactly the
// frames it writes as pictures, and a range of frames started at K equals
// that range of one whole run.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "animation_files.h"
#include "app/engine/memory_panel.h"
#include "app/engine/settings.h"
#include "app/files/picture_files.h"
#include "app/files/settings_file.h"
#include "frames.h"

namespace ondulix::testing {
namespace {

namespace fs = std::filesystem;

class RenderAnimationTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(folder);
        SavePictureFile(File("view.bmp"), Picture(41, 27, 3));
        // Sweeps that turn several times within the frames rendered: Up Down
        // -4 .. 4 by 2 (period 12), Left Right 0 .. 6 by 3 (period 8);
        // Swizzle on top.
        MemoryPanel panel;
        panel.SetFieldText(FieldId::fxBothUDF, "-4");
        panel.SetFieldText(FieldId::fxBothUDT, "4");
        panel.SetFieldText(FieldId::fxBothLRF, "0");
        panel.SetFieldText(FieldId::fxBothLRT, "6");
        panel.SetFieldText(FieldId::fxBothLRInc, "3");
        panel.SetFieldText(FieldId::fxInterval, "40");
        panel.SetBoxChecked(BoxId::cbSwizzle, true);
        WriteSettingsFile(File("s.onx"), CollectSettings(panel));
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string File(const std::string& name) const { return (folder / name).string(); }

    // Runs the renderer on the settings and picture; gives its exit status
    // and, with --raw, its output.
    int Render(const std::string& args, std::string* output = nullptr) const {
        const std::string command = std::string(ONDULIX_RENDER) + " --settings " + File("s.onx") + " --view " +
                                    File("view.bmp") + " " + args + " 2>" + File("stderr.txt");
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr) return -1;
        char chunk[65536];
        std::size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
            if (output != nullptr) output->append(chunk, n);
        const int status = pclose(pipe);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path folder = fs::temp_directory_path() / ("ondulix-render-anim-" + std::to_string(::getpid()));
};

TEST_F(RenderAnimationTest, FramesFromKEqualThoseOfOneRun) {
    constexpr int kFrameBytes = 41 * 27 * 3;
    std::string whole, part;
    ASSERT_EQ(Render("--frames 30 --raw", &whole), 0);
    ASSERT_EQ(whole.size(), 30u * kFrameBytes);
    for (const int first : {2, 7, 13, 25}) {
        part.clear();
        ASSERT_EQ(Render("--first " + std::to_string(first) + " --frames 6 --raw", &part), 0);
        EXPECT_TRUE(part == whole.substr(static_cast<std::size_t>(first - 1) * kFrameBytes, 6u * kFrameBytes))
            << "frames " << first << " .. " << first + 5;
    }
    // Pictures are numbered by their frame in the whole run.
    ASSERT_EQ(Render("--first 9 --frames 2 --out " + File("f%02d.bmp")), 0);
    EXPECT_TRUE(fs::exists(File("f09.bmp")) && fs::exists(File("f10.bmp")) && !fs::exists(File("f01.bmp")));
}

TEST_F(RenderAnimationTest, LosslessAnimationsHoldTheRenderersPictures) {
    ASSERT_EQ(Render("--frames 14 --out " + File("f%02d.bmp")), 0);
    ASSERT_EQ(Render("--first 5 --frames 10 --out " + File("a.apng")), 0);
    ASSERT_EQ(Render("--first 5 --frames 10 --quality 100 --loop-count 2 --out " + File("a.webp")), 0);
    const DecodedAnimation apng = DecodeAnimation(File("a.apng"), 41, 27);
    const WebPAnimation webp = ReadWebPAnimation(File("a.webp"));
    ASSERT_EQ(apng.frames.size(), 10u);
    ASSERT_EQ(webp.frames.size(), 10u);
    EXPECT_EQ(apng.rateNum * 1.0 / apng.rateDen, 25.0);  // 1000 / 40 ms
    EXPECT_EQ(webp.loopCount, 2);
    for (int i = 0; i < 10; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%02d.bmp", i + 5);
        const FastDIB picture = LoadPictureFile(File(name));
        EXPECT_TRUE(SameFrame(apng.frames[i], picture)) << name;
        EXPECT_TRUE(SameFrame(webp.frames[i], picture)) << name;
    }
}

TEST_F(RenderAnimationTest, EveryFormatsCountRateAndSizeReadBack) {
    struct Case {
        const char* name;
        int width, height;  // odd sides padded for H.264
    };
    for (const Case& c :
         {Case{"a.gif", 41, 27}, Case{"a.mp4", 42, 28}, Case{"a.webm", 41, 27}, Case{"a.apng", 41, 27}}) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Render("--frames 8 --fps 12.5 --out " + File(c.name)), 0);
        const DecodedAnimation a = DecodeAnimation(File(c.name), 41, 27);
        EXPECT_EQ(a.packets, 8);
        EXPECT_EQ(a.frames.size(), 8u);
        EXPECT_EQ(a.width, c.width);
        EXPECT_EQ(a.height, c.height);
        EXPECT_NEAR(static_cast<double>(a.rateNum) / a.rateDen, 12.5, 1e-3);
    }
    // A rate GIF cannot time, and a stopped interval, get a message and no file.
    EXPECT_EQ(Render("--frames 8 --fps 60 --out " + File("b.gif")), 1);
    EXPECT_FALSE(fs::exists(File("b.gif")));
    EXPECT_EQ(Render("--frames 8 --fps abc --out " + File("b.gif")), 2);
}

// An option the format ignores is said on standard error, once, and the file
// is written all the same.
TEST_F(RenderAnimationTest, AnIgnoredOptionIsOneLineOnStandardError) {
    ASSERT_EQ(Render("--frames 2 --loop-count 3 --out " + File("a.mp4")), 0);
    EXPECT_TRUE(fs::exists(File("a.mp4")));
    std::ifstream in(File("stderr.txt"));
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::string line =
        "ondulix-render: --loop-count is ignored: MP4 has no loop count; the player decides whether it repeats\n";
    EXPECT_EQ(text.substr(0, line.size()), line);
    EXPECT_EQ(text.find("ignored", line.size()), std::string::npos);
}

// SIGINT, SIGTERM (what batch schedulers send) and SIGHUP end an animation
// export as Cancel does: the status a shell reports for the signal, no file,
// no hidden new file, and the earlier file of that name as it was. A hidden
// new file that a killed run left behind is removed by the next export into
// that folder; one whose process still runs is not.
TEST_F(RenderAnimationTest, SignalsEndAnExportAsCancelDoes) {
    const auto hidden = [this] {
        std::vector<std::string> names;
        for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
            const std::string name = e.path().filename().string();
            if (name.rfind(".a.gif.tmp-", 0) == 0) names.push_back(name);
        }
        return names;
    };
    std::ofstream(File("a.gif"), std::ios::binary) << "the earlier file";
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::freopen("/dev/null", "w", stderr);
            ::execl(ONDULIX_RENDER, ONDULIX_RENDER, "--frames", "1000000", "--out", File("a.gif").c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Once its hidden new file is there, the export is under way.
        for (int wait = 0; wait < 1000 && hidden().empty(); ++wait) ::usleep(10000);
        EXPECT_EQ(hidden().size(), 1u);
        ::kill(child, signal);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself";
        EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
        EXPECT_TRUE(hidden().empty());
        std::ifstream old(File("a.gif"), std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "the earlier file");
    }

    // Leftovers: one of a process that is gone, one of this (running) one.
    const pid_t gone = ::fork();
    ASSERT_GE(gone, 0);
    if (gone == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    const std::string stale = File(".a.gif.tmp-" + std::to_string(gone) + "-0");
    const std::string running = File(".a.gif.tmp-" + std::to_string(::getpid()) + "-7");
    std::ofstream(stale) << "left by a killed run";
    std::ofstream(running) << "still being written";
    ASSERT_EQ(Render("--frames 2 --out " + File("b.gif")), 0);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(running));
}

}  // namespace
}  // namespace ondulix::testing
