// The picture and settings commands of the main window, through its dialogs.
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <fstream>
#include <iterator>

#include "app/files/bmp_codec.h"
#include "app/files/picture_files.h"
#include "app/pictures/builtin_pictures.h"
#include "app/window/flat_spin_edit.h"
#include "app/window/image_control.h"
#include "app/window/number_edit.h"
#include "app/window/qt_pictures.h"
#include "engine_fixture.h"
#include "window_fixture.h"

namespace ondulix::testing {
namespace {

class PictureCommandsTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_TRUE(dir.isValid());
    }
    QString Path(const QString& name) const { return dir.path() + "/" + name; }
    void WriteBytes(const QString& name, const std::string& bytes) const {
        std::ofstream(Path(name).toStdString(), std::ios::binary) << bytes;
    }
    std::string ReadBytes(const QString& name) const {
        std::ifstream in(Path(name).toStdString(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Every picture the window holds, to see that a failure changed none.
    bool Unchanged() const {
        Engine& e = window->engine();
        return SamePixels(e.dibView, BuiltinViewPicture()) && SamePixels(e.dibSource, BuiltinViewPicture()) &&
               SamePixels(e.bmpView, BuiltinViewPicture()) && SamePixels(e.dibBuffer, BuiltinBufferPicture()) &&
               SamePixels(e.bmpBuffer, BuiltinBufferPicture()) &&
               SamePixels(ToPixels24(window->iView->Picture()), BuiltinViewPicture());
    }
    QTemporaryDir dir;
};

TEST_F(PictureCommandsTest, OpenIntoViewerAndBuffer) {
    SavePictureFile(Path("p.BMP").toStdString(), Pattern(300, 200, 4));
    nextFileName = Path("p.BMP");
    window->Open1->trigger();
    EXPECT_TRUE(SamePixels(window->engine().dibView, Pattern(300, 200, 4)));
    EXPECT_TRUE(SamePixels(window->engine().dibSource, Pattern(300, 200, 4)));
    EXPECT_EQ(window->pImg->size(), QSize(302, 202));
    window->OpeninBuffer1->trigger();
    EXPECT_TRUE(SamePixels(window->engine().dibBuffer, Pattern(300, 200, 4)));
    EXPECT_EQ(window->iBfr->size(), QSize(256, 256));
    EXPECT_TRUE(errors.isEmpty());

    nextFileName.clear();  // a cancelled dialog does nothing
    window->Open1->trigger();
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(PictureCommandsTest, FailedOpenChangesNothing) {
    WriteBytes("broken.bmp", "BM this is not a bitmap");
    WriteBytes("broken.jpg", std::string("\xFF\xD8\xFF\xE0", 4) + "garbage");
    WriteBytes("picture.png", "whatever");
    for (const char* name : {"broken.bmp", "broken.jpg", "picture.png", "missing.bmp"}) {
        nextFileName = Path(name);
        window->Open1->trigger();
        window->OpeninBuffer1->trigger();
        EXPECT_TRUE(Unchanged()) << name;
    }
    ASSERT_EQ(errors.size(), 8);
    EXPECT_EQ(errors[0], "Bitmap image is not valid.");
    EXPECT_TRUE(errors[2].startsWith("JPEG error #")) << errors[2].toStdString();
    EXPECT_EQ(errors[4], "Unknown picture file extension (.png)");
    EXPECT_TRUE(errors[6].startsWith("Cannot open file \"" + Path("missing.bmp") + "\". ")) << errors[6].toStdString();
}

TEST_F(PictureCommandsTest, SaveViewerImageByExtension) {
    TickOnly({BoxId::cbSwizzle});
    window->bAnimateClick();
    window->Timer1Timer();  // the frame on view is what gets saved
    const FastDIB frame = ToPixels24(window->iView->Picture());
    nextFileName = Path("frame.Bmp");
    window->SaveViewerImage1->trigger();
    EXPECT_TRUE(SamePixels(LoadPictureFile(nextFileName.toStdString()), frame));
    nextFileName = Path("frame.jpeg");
    window->SaveViewerImage1->trigger();
    EXPECT_EQ(LoadPictureFile(nextFileName.toStdString()).Width(), frame.Width());
    EXPECT_TRUE(errors.isEmpty());

    // A name of no picture kind writes nothing, and says so.
    nextFileName = Path("frame.png");
    window->SaveViewerImage1->trigger();
    nextFileName = Path("frame");
    window->SaveViewerImage1->trigger();
    EXPECT_FALSE(QFile::exists(Path("frame.png")));
    EXPECT_FALSE(QFile::exists(Path("frame")));
    ASSERT_EQ(errors.size(), 2);
    EXPECT_EQ(errors[0], "Unknown picture file extension (.png)");
}

TEST_F(PictureCommandsTest, SettingsRoundTripThroughTheWindow) {
    nextFileName = Path("s.onx");
    window->SaveSettings1->trigger();
    const std::string saved = ReadBytes("s.onx");
    EXPECT_EQ(saved.substr(0, 21), "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n");
    std::size_t lineEnds = 0;
    for (std::size_t at = saved.find("\r\n"); at != std::string::npos; at = saved.find("\r\n", at + 2)) ++lineEnds;
    EXPECT_EQ(lineEnds, 57u);
    EXPECT_EQ(saved.substr(saved.size() - 11), "\r\n1\r\n0\r\n0\r\n");  // Water/Buffer, QuibSwizzle, Always Show Buffer

    // Loading what was just saved changes nothing, not even the page.
    window->PageControl1->setCurrentIndex(2);
    window->LoadSettings1->trigger();
    EXPECT_EQ(window->PageControl1->currentIndex(), 2);

    // A file that ticks Waves brings its page forward and restores the order.
    std::string changed = saved;
    changed.replace(0, 21, "7\r\n6\r\n5\r\n4\r\n3\r\n2\r\n1\r\n");
    WriteBytes("waves.onx", changed);
    std::string lines = ReadBytes("waves.onx");
    const std::size_t wavesLine = [&] {  // line 53: cbWaves
        std::size_t at = 0;
        for (int i = 0; i < 52; ++i) at = lines.find("\r\n", at) + 2;
        return at;
    }();
    lines[wavesLine] = '1';
    WriteBytes("waves.onx", lines);
    nextFileName = Path("waves.onx");
    window->LoadSettings1->trigger();
    EXPECT_TRUE(window->Box(BoxId::cbWaves)->isChecked());
    EXPECT_EQ(window->PageControl1->currentIndex(), static_cast<int>(Page::Waves));
    EXPECT_EQ(window->se[0]->value(), 7);
    EXPECT_EQ(window->engine().order[1], 7);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(PictureCommandsTest, SettingsErrorsAndLock) {
    nextFileName = Path("missing.onx");
    window->LoadSettings1->trigger();
    nextFileName = Path("no/such/folder/s.onx");
    window->LoadSettings1->trigger();
    window->SaveSettings1->trigger();
    ASSERT_EQ(errors.size(), 3);
    EXPECT_EQ(errors[0], "File not found.");
    EXPECT_EQ(errors[1], "Invalid filename.");
    EXPECT_EQ(window->Field(FieldId::fxBothUDF)->text(), "-128");

    window->bAnimateClick();
    EXPECT_FALSE(window->LoadSettings1->isEnabled());
    EXPECT_TRUE(window->SaveSettings1->isEnabled());
}

}  // namespace
}  // namespace ondulix::testing
