// File > Export Animation in the window: the same file as the renderer's for
// the same settings and pictures, and a running preview that carries on as if
// nothing happened.
#include <sys/wait.h>

#include <QLabel>
#include <QTemporaryDir>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "animation_files.h"
#include "app/files/picture_files.h"
#include "app/window/export_dialog.h"
#include "app/window/image_control.h"
#include "app/window/number_edit.h"
#include "app/window/qt_pictures.h"
#include "frames.h"
#include "window_fixture.h"

namespace ondulix::testing {
namespace {

std::vector<char> Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ExportWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        SavePictureFile(Path("view.bmp"), Picture(45, 31, 3));
        SavePictureFile(Path("buffer.bmp"), Picture(20, 17, 8));
        window->LoadViewerPicture(QString::fromStdString(Path("view.bmp")));
        window->LoadBufferPicture(QString::fromStdString(Path("buffer.bmp")));
        TickOnly({BoxId::cbBoth, BoxId::cbWaterBuffer});
        window->Field(FieldId::fxBothUDF)->setText("-300");  // clamped by the set-up
        window->Field(FieldId::fxBothUDT)->setText("4");
        window->Field(FieldId::fxBothLRF)->setText("0");
        window->Field(FieldId::fxBothLRT)->setText("6");
        window->Field(FieldId::fxBothLRInc)->setText("3");
        window->Field(FieldId::fxInterval)->setText("40");
    }
    void TearDown() override {
        SetExportDialogAnswerForTesting(nullptr);
        WindowTest::TearDown();
    }
    std::string Path(const char* name) const { return (dir.path() + "/" + name).toStdString(); }
    void Answer(const std::string& path, std::int64_t frames) {
        SetExportDialogAnswerForTesting([path, frames](ExportChoice& choice, const ExportDefaults&) {
            choice.path = path;
            choice.frames = frames;
            return true;
        });
    }
    // What the window shows and holds that an export must not change.
    struct Shown {
        std::vector<std::string> texts;
        SweepState sweep;
        FastDIB view;
    };
    Shown Snapshot() const {
        Shown s;
        for (NumberEdit* edit : window->fx) s.texts.push_back(edit->text().toStdString());
        for (QLabel* label : window->valueLabels) s.texts.push_back(label->text().toStdString());
        s.sweep = window->engine().sweep;
        s.view.CopyFrom(window->engine().dibView);
        return s;
    }
    void ExpectSame(const Shown& a, const Shown& b) {
        EXPECT_EQ(a.texts, b.texts);
        EXPECT_TRUE(a.sweep == b.sweep);
        EXPECT_TRUE(SameFrame(a.view, b.view));
    }
    QTemporaryDir dir;
};

TEST_F(ExportWindowTest, TheWindowsExportIsTheRenderersFileAndChangesNothing) {
    window->WriteSettings(QString::fromStdString(Path("s.onx")));
    const Shown before = Snapshot();
    Answer(Path("w.apng"), 7);
    window->ExportAnimation1->trigger();
    ASSERT_TRUE(errors.isEmpty()) << errors.join(" ").toStdString();
    ExpectSame(before, Snapshot());
    EXPECT_EQ(window->Field(FieldId::fxBothUDF)->text(), "-300");  // the copy was clamped, not the window

    const std::string command = std::string(ONDULIX_RENDER) + " --settings " + Path("s.onx") + " --view " +
                                Path("view.bmp") + " --buffer " + Path("buffer.bmp") + " --frames 7 --out " +
                                Path("r.apng");
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::vector<char> mine = Bytes(Path("w.apng")), theirs = Bytes(Path("r.apng"));
    EXPECT_FALSE(mine.empty());
    EXPECT_TRUE(mine == theirs) << "the window's APNG differs from the renderer's";

    // A bad field: its usual message, and no file.
    window->Field(FieldId::fxBothUDInc)->setText("abc");
    Answer(Path("bad.apng"), 7);
    window->ExportAnimation1->trigger();
    EXPECT_EQ(errors, QStringList{"'abc' is not a valid integer value."});
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("bad.apng"))));
}

TEST_F(ExportWindowTest, ExportingDuringAPreviewLeavesThePreviewAsItWouldHaveBeen) {
    window->bAnimateClick();
    // The test ticks the preview itself: the window's timer must not tick
    // while the export's progress runs its event loop.
    window->Timer1->SetInterval(1000000000);
    std::vector<FastDIB> shown;
    const auto tick = [&] {
        window->Timer1Timer();
        shown.push_back(ToPixels24(window->iView->Picture()));
    };
    for (int i = 0; i < 3; ++i) tick();
    const Shown before = Snapshot();
    Answer(Path("p.apng"), 6);
    window->ExportAnimation1->trigger();
    ASSERT_TRUE(errors.isEmpty()) << errors.join(" ").toStdString();
    EXPECT_TRUE(Running());
    ExpectSame(before, Snapshot());
    for (int i = 0; i < 3; ++i) tick();

    // The file holds the preview's frames from its first.
    const DecodedAnimation file = DecodeAnimation(Path("p.apng"), 45, 31);
    ASSERT_EQ(file.frames.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) EXPECT_TRUE(SameFrame(file.frames[i], shown[i])) << "frame " << i + 1;
}

TEST_F(ExportWindowTest, NumberedFramesAndASeamlessLoop) {
    TickOnly({BoxId::cbBoth});
    window->Field(FieldId::fxBothUDF)->setText("-4");
    SetExportDialogAnswerForTesting([this](ExportChoice& choice, const ExportDefaults& defaults) {
        EXPECT_EQ(defaults.period, std::optional<std::int64_t>(24));  // Up Down 12 frames, Left Right 8
        EXPECT_EQ(defaults.interval, 40);
        choice.path = Path("n.bmp");
        choice.seamlessLoop = true;
        return true;
    });
    window->ExportAnimation1->trigger();
    ASSERT_TRUE(errors.isEmpty()) << errors.join(" ").toStdString();
    EXPECT_TRUE(QFile::exists(QString::fromStdString(Path("n0024.bmp"))));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("n0025.bmp"))));
}

}  // namespace
}  // namespace ondulix::testing
