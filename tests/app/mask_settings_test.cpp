// The motion mask with the settings: saved beside the settings file and named
// in it, loaded back from there; names that reach out of the folder, missing
// and damaged files are refused with a message, the other settings loaded.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <variant>

#include "app/engine/mask_settings.h"
#include "app/engine/settings.h"
#include "app/files/picture_files.h"
#include "engine_fixture.h"

namespace ondulix::testing {
namespace {

namespace fs = std::filesystem;

// The folder goes first, so the dot in "folder.d/plain" is not taken for an extension. Then only a
// last ".onx", in either case, gives way to ".mask.png": "a.b.onx" keeps its "a.b". A name that is
// nothing but ".onx" counts as a stem and stays whole.
TEST(MaskSettingsNames, TheMaskFileIsNamedAfterTheSettingsFile) {
    EXPECT_EQ(MaskFileNameFor("/home/ann/scene.onx"), "scene.mask.png");
    EXPECT_EQ(MaskFileNameFor("scene.ONX"), "scene.mask.png");
    EXPECT_EQ(MaskFileNameFor("a.b.onx"), "a.b.mask.png");
    EXPECT_EQ(MaskFileNameFor("folder.d/plain"), "plain.mask.png");
    EXPECT_EQ(MaskFileNameFor(".onx"), ".onx.mask.png");

    for (const char* bare : {"scene.mask.png", "a b.png", ".hidden.png", "x"}) EXPECT_TRUE(IsBareFileName(bare)) << bare;
    // Either kind of slash is refused on every platform, and so are two dots in a row anywhere,
    // even in "scene..mask.png", which would not leave the folder. A single leading dot is allowed
    // above.
    for (const char* refused : {"", "..", "../scene.mask.png", "sub/scene.mask.png", "/etc/mask.png",
                                "a\\b.png", "scene..mask.png"})
        EXPECT_FALSE(IsBareFileName(refused)) << refused;
}

class MaskSettingsTest : public EngineTest {
protected:
    MaskSettingsTest() {
        // The process id and the test's name keep tests that run at the same time out of each
        // other's files.
        folder_ = fs::temp_directory_path() / ("ondulix-mask-settings-" + std::to_string(::getpid()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder_);
        for (int y = 0; y < mask_.Height(); ++y) {
            // Each pixel gets a level of its own, since y stays below the step of 20, and the
            // largest, 8 * 20 + 4 = 164, fits a byte. A mask read back shifted or with rows and
            // columns swapped would therefore not compare equal.
            for (int x = 0; x < mask_.Width(); ++x) mask_.Set(y, x, static_cast<std::uint8_t>(x * 20 + y));
        }
    }
    // Runs also when an ASSERT has ended the test early, so no folder is left behind.
    ~MaskSettingsTest() override { fs::remove_all(folder_); }

    std::string File(const std::string& name) const { return (folder_ / name).string(); }

    // Writes the settings of the panel with extra lines after the 57.
    void WriteWithLines(const std::string& path, const std::vector<std::string>& extra) {
        SettingsLines lines = CollectSettings(panel);
        lines.insert(lines.end(), extra.begin(), extra.end());
        WriteSettingsFile(path, lines);
    }

    fs::path folder_;
    // Initialised before the constructor's body, which relies on the size to fill it.
    GreyPicture mask_{9, 5};
};

TEST_F(MaskSettingsTest, SavedBesideTheSettingsAndLoadedBack) {
    Set(FieldId::fxSwzF, "17");
    SaveSettingsWithMask(File("scene.onx"), panel, mask_);
    EXPECT_EQ(LoadMaskFile(File("scene.mask.png")), mask_);
    const SettingsLines lines = ReadSettingsLines(File("scene.onx"));
    // Must hold before back() is called, which is undefined on an empty list.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kSettingsLineCount) + kNamedSettings.size() + 1);
    EXPECT_EQ(lines.back(), "mask=scene.mask.png");

    // Clears the field so that the 17 checked below can only come from the lines read.
    Set(FieldId::fxSwzF, "0");
    ApplySettings(panel, lines);
    EXPECT_EQ(Text(FieldId::fxSwzF), "17");
    const SettingsMask read = ReadSettingsMask(File("scene.onx"), lines);
    // std::get below throws if the variant holds another alternative.
    ASSERT_TRUE(std::holds_alternative<MaskLoaded>(read));
    EXPECT_EQ(std::get<MaskLoaded>(read).mask, mask_);

    // No mask: no line, and none read back, even with the old file still there.
    SaveSettingsWithMask(File("scene.onx"), panel, GreyPicture());
    // The second save went to the same path, so one line fewer shows that the file was replaced
    // and not added to.
    const SettingsLines plain = ReadSettingsLines(File("scene.onx"));
    EXPECT_EQ(plain.size(), static_cast<std::size_t>(kSettingsLineCount) + kNamedSettings.size());
    EXPECT_TRUE(std::holds_alternative<NoMaskNamed>(ReadSettingsMask(File("scene.onx"), plain)));
}

TEST_F(MaskSettingsTest, RefusedMissingAndDamagedMasksSayWhy) {
    // Both are sound masks, so the first three cases can fail only by the name. The third is even
    // a full path to a file in the right folder.
    SaveMaskFile(File("good.png"), mask_);
    fs::create_directories(folder_ / "sub");
    SaveMaskFile(File("sub/inner.png"), mask_);
    // The temporary stream closes at the end of the statement, so the words are on disk before
    // anything reads them.
    std::ofstream(File("damaged.png"), std::ios::binary) << "not a PNG file";
    struct Case {
        std::string line;
        std::string says;
    };
    const std::vector<Case> cases = {
        {"mask=../good.png", "must be a file in the settings file's own folder"},
        {"mask=sub/inner.png", "must be a file in the settings file's own folder"},
        {"mask=" + File("good.png"), "must be a file in the settings file's own folder"},
        {"mask=gone.png", "Cannot open file"},
        {"mask=damaged.png", "PNG image is not valid (not a PNG file) in \"damaged.png\""},
    };
    for (const Case& c : cases) {
        Set(FieldId::fxSwzF, "23");
        WriteWithLines(File("s.onx"), {c.line});
        Set(FieldId::fxSwzF, "0");
        const SettingsLines lines = ReadSettingsLines(File("s.onx"));
        ApplySettings(panel, lines);
        EXPECT_EQ(Text(FieldId::fxSwzF), "23") << c.line;
        const SettingsMask read = ReadSettingsMask(File("s.onx"), lines);
        ASSERT_TRUE(std::holds_alternative<MaskNotLoaded>(read)) << c.line;
        const std::string& message = std::get<MaskNotLoaded>(read).message;
        // Searching backwards from position 0 can match only at the very start, so this tests how
        // the message begins.
        EXPECT_EQ(message.rfind("The mask \"", 0), 0u) << message;
        EXPECT_NE(message.find("named in \"s.onx\""), std::string::npos) << message;
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
    }
    // The last line naming a mask counts; an empty name is no mask.
    WriteWithLines(File("s.onx"), {"mask=gone.png", "mask=good.png"});
    // The order matters: taking the first line would give MaskNotLoaded, as gone.png does not
    // exist.
    EXPECT_TRUE(std::holds_alternative<MaskLoaded>(ReadSettingsMask(File("s.onx"), ReadSettingsLines(File("s.onx")))));
    WriteWithLines(File("s.onx"), {"mask="});
    EXPECT_TRUE(std::holds_alternative<NoMaskNamed>(ReadSettingsMask(File("s.onx"), ReadSettingsLines(File("s.onx")))));
}

}  // namespace
}  // namespace ondulix::testing
