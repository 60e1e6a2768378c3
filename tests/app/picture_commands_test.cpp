// The picture and settings commands of the main window, through its dialogs.
#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QLabel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>
#include <iterator>

#include "app/files/bmp_codec.h"
#include "app/files/jpeg_codec.h"
#include "app/engine/settings.h"
#include "app/files/picture_files.h"
#include "app/files/png_codec.h"
#include "app/pictures/builtin_pictures.h"
#include "app/window/error_box.h"
#include "app/window/flat_spin_edit.h"
#include "app/window/image_control.h"
#include "app/window/number_edit.h"
#include "app/window/qt_pictures.h"
#include "engine_fixture.h"
#include "window_fixture.h"
#include "session_access.h"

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
        Engine& e = SessionAccess::EngineOf(window->session());
        return SameFrame(e.dibView, BuiltinViewPicture()) && SameFrame(e.dibSource, BuiltinViewPicture()) &&
               SameFrame(e.bmpView, BuiltinViewPicture()) && SameFrame(e.dibBuffer, BuiltinBufferPicture()) &&
               SameFrame(e.bmpBuffer, BuiltinBufferPicture()) &&
               SameFrame(ToPixels24(window->iView->Picture()), BuiltinViewPicture());
    }
    QTemporaryDir dir;
};

TEST_F(PictureCommandsTest, OpenIntoViewerAndBuffer) {
    SavePictureFile(Path("p.BMP").toStdString(), Picture(300, 200, 4));
    nextFileName = Path("p.BMP");
    window->Open1->trigger();
    EXPECT_TRUE(SameFrame(window->session().WorkingFrame(), Picture(300, 200, 4)));
    EXPECT_TRUE(SameFrame(SessionAccess::EngineOf(window->session()).dibSource, Picture(300, 200, 4)));
    EXPECT_EQ(window->pImg->size(), QSize(302, 202));
    window->OpeninBuffer1->trigger();
    EXPECT_TRUE(SameFrame(window->session().BufferFrame(), Picture(300, 200, 4)));
    EXPECT_EQ(window->iBfr->size(), QSize(256, 256));
    EXPECT_TRUE(errors.isEmpty());

    nextFileName.clear();  // a cancelled dialog does nothing
    window->Open1->trigger();
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(PictureCommandsTest, FailedOpenChangesNothing) {
    WriteBytes("broken.bmp", "BM this is not a bitmap");
    WriteBytes("broken.jpg", std::string("\xFF\xD8\xFF\xE0", 4) + "garbage");
    WriteBytes("picture.gif", "whatever");
    // A PNG and a JPEG cut in their picture data: the JPEG would open grey
    // from the cut down if it were not refused.
    const std::vector<std::uint8_t> png = EncodePng(Picture(64, 48, 2));
    WriteBytes("cut.png", std::string(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2)));
    const std::vector<std::uint8_t> jpeg = EncodeJpeg(Picture(64, 48, 2));
    WriteBytes("cut.jpg", std::string(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(jpeg.size() * 2 / 3)));
    for (const char* name : {"broken.bmp", "broken.jpg", "picture.gif", "missing.bmp", "cut.png", "cut.jpg"}) {
        nextFileName = Path(name);
        window->Open1->trigger();
        window->OpeninBuffer1->trigger();
        EXPECT_TRUE(Unchanged()) << name;
    }
    ASSERT_EQ(errors.size(), 12);
    // The reader's words, then the file's name; a message that ends in the
    // quoted name gets no full stop after it.
    EXPECT_EQ(errors[0], "Bitmap image is not valid in \"broken.bmp\"");
    EXPECT_TRUE(errors[2].startsWith("JPEG error #") && errors[2].endsWith(") in \"broken.jpg\""))
        << errors[2].toStdString();
    EXPECT_EQ(errors[4], "Unknown picture file extension (.gif)");
    EXPECT_TRUE(errors[6].startsWith("Cannot open file \"" + Path("missing.bmp") + "\". ")) << errors[6].toStdString();
    EXPECT_EQ(errors[8], "PNG image is not valid (end of stream) in \"cut.png\"");
    EXPECT_TRUE(errors[10].startsWith("JPEG error #") &&
                errors[10].endsWith(" (Premature end of JPEG file) in \"cut.jpg\""))
        << errors[10].toStdString();
}

TEST_F(PictureCommandsTest, SaveViewerImageByExtension) {
    TickOnly({BoxId::cbSwizzle});
    window->bAnimateClick();
    TickFrame(*window);  // the frame on view is what gets saved
    const FastDIB frame = ToPixels24(window->iView->Picture());
    nextFileName = Path("frame.Bmp");
    window->SaveViewerImage1->trigger();
    EXPECT_TRUE(SameFrame(LoadPictureFile(nextFileName.toStdString()), frame));
    nextFileName = Path("frame.jpeg");
    window->SaveViewerImage1->trigger();
    EXPECT_EQ(LoadPictureFile(nextFileName.toStdString()).Width(), frame.Width());
    nextFileName = Path("frame.PNG");
    window->SaveViewerImage1->trigger();
    EXPECT_TRUE(SameFrame(LoadPictureFile(nextFileName.toStdString()), frame));
    EXPECT_TRUE(errors.isEmpty());

    // A name of no picture kind writes nothing, and says so.
    nextFileName = Path("frame.gif");
    window->SaveViewerImage1->trigger();
    nextFileName = Path("frame");
    window->SaveViewerImage1->trigger();
    EXPECT_FALSE(QFile::exists(Path("frame.gif")));
    EXPECT_FALSE(QFile::exists(Path("frame")));
    ASSERT_EQ(errors.size(), 2);
    EXPECT_EQ(errors[0], "Unknown picture file extension (.gif)");
}

TEST_F(PictureCommandsTest, SettingsRoundTripThroughTheWindow) {
    nextFileName = Path("s.onx");
    window->SaveSettings1->trigger();
    const std::string saved = ReadBytes("s.onx");
    EXPECT_EQ(saved.substr(0, 21), "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n");
    std::size_t lineEnds = 0;
    for (std::size_t at = saved.find("\r\n"); at != std::string::npos; at = saved.find("\r\n", at + 2)) ++lineEnds;
    EXPECT_EQ(lineEnds, 58u);
    // Water/Buffer, QuibSwizzle, Always Show Buffer, then Smooth Motion by name.
    EXPECT_EQ(saved.substr(saved.size() - 21), "\r\n1\r\n0\r\n0\r\nsmooth=0\r\n");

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
    EXPECT_EQ(window->session().Order()[1], 7);
    EXPECT_TRUE(errors.isEmpty());
}

// A picture renamed .onx, or any file holding a NUL byte, is no settings
// file: refused with a message naming it, every control as it was.
TEST_F(PictureCommandsTest, FilesThatAreNotTextLeaveEveryControlAsItWas) {
    // Controls away from their start-up state, and a page that no load would bring forward.
    window->se[6]->setValue(2);
    window->Field(FieldId::fxAmpF)->setText("-7");
    window->Field(FieldId::fxInterval)->setText("");
    window->Box(BoxId::cbWaterBuffer)->setChecked(false);
    window->Box(BoxId::cbReflect)->setChecked(true);
    window->PageControl1->setCurrentIndex(static_cast<int>(Page::SineLR));
    const std::vector<std::string> before = CollectSettings(window->session().Controls());
    const auto order = window->session().Order();

    const std::vector<std::uint8_t> png = EncodePng(Picture(8, 8, 1));
    WriteBytes("picture.onx", std::string(png.begin(), png.end()));
    std::string text;
    for (int i = 0; i < 57; ++i) text += "1\r\n";
    WriteBytes("nul.txt", text + std::string(1, '\0'));
    for (const char* name : {"picture.onx", "nul.txt"}) {
        SCOPED_TRACE(name);
        errors.clear();
        nextFileName = Path(name);
        window->LoadSettings1->trigger();
        EXPECT_EQ(errors, QStringList{"The file \"" + Path(name) +
                                      "\" is not a settings file: it holds bytes that are not text."});
        EXPECT_EQ(CollectSettings(window->session().Controls()), before);
        EXPECT_EQ(window->session().Order(), order);
        EXPECT_EQ(window->PageControl1->currentIndex(), static_cast<int>(Page::SineLR));
        EXPECT_TRUE(window->iBfr->isHidden());
    }
}

// A text that is no settings file is loaded only when the user says so; Undo
// Load Settings brings back every control as it was before the last load.
TEST_F(PictureCommandsTest, ShapelessSettingsAskAndLoadsCanBeUndone) {
    QStringList questions;
    bool answer = false;
    SetQuestionBoxAnswerer([&](QWidget*, const QString& q) {
        questions << q;
        return answer;
    });
    window->se[6]->setValue(2);
    window->Field(FieldId::fxAmpF)->setText("-7");
    window->Box(BoxId::cbWaves)->setChecked(true);
    const std::vector<std::string> before = CollectSettings(window->session().Controls());
    const auto order = window->session().Order();
    EXPECT_FALSE(window->UndoLoadSettings1->isEnabled());

    WriteBytes("shopping.onx", "milk\r\neggs\r\nbread\r\n");
    nextFileName = Path("shopping.onx");
    window->LoadSettings1->trigger();  // No
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains("line 1")) << questions[0].toStdString();
    EXPECT_TRUE(questions[0].contains("shopping.onx"));
    EXPECT_EQ(CollectSettings(window->session().Controls()), before);
    EXPECT_FALSE(window->UndoLoadSettings1->isEnabled());

    answer = true;
    window->LoadSettings1->trigger();  // Yes: everything blank, as the file says
    EXPECT_EQ(window->Field(FieldId::fxAmpF)->text(), "");
    EXPECT_FALSE(window->Box(BoxId::cbWaves)->isChecked());
    ASSERT_TRUE(window->UndoLoadSettings1->isEnabled());
    window->UndoLoadSettings1->trigger();
    EXPECT_EQ(CollectSettings(window->session().Controls()), before);
    EXPECT_EQ(window->session().Order(), order);
    EXPECT_EQ(window->Field(FieldId::fxAmpF)->text(), "-7");
    EXPECT_TRUE(window->Box(BoxId::cbWaves)->isChecked());
    EXPECT_EQ(window->se[6]->value(), 2);
    EXPECT_FALSE(window->UndoLoadSettings1->isEnabled());

    // A real settings file asks nothing and can be undone too.
    window->SaveSettings1->trigger();
    window->Field(FieldId::fxAmpF)->setText("-9");
    questions.clear();
    window->LoadSettings1->trigger();
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(window->Field(FieldId::fxAmpF)->text(), "-7");
    window->UndoLoadSettings1->trigger();
    EXPECT_EQ(window->Field(FieldId::fxAmpF)->text(), "-9");
    EXPECT_TRUE(errors.isEmpty());
    SetQuestionBoxAnswerer(nullptr);
}

// A "smooth=" line with a value other than 0 or 1 is told once the rest of
// the file is in; "Smooth Motion" stays as it was, and Undo takes the load back.
TEST_F(PictureCommandsTest, ABadSmoothMotionLineIsToldAndTheRestLoads) {
    window->Box(BoxId::cbWaves)->setChecked(true);
    window->Field(FieldId::fxAmpF)->setText("-7");
    nextFileName = Path("smooth.onx");
    window->SaveSettings1->trigger();
    std::string text = ReadBytes("smooth.onx");
    const std::size_t at = text.find("smooth=0\r\n");
    ASSERT_NE(at, std::string::npos);
    WriteBytes("smooth.onx", text.replace(at, 10, "smooth=on\r\n"));

    window->Box(BoxId::cbWaves)->setChecked(false);
    window->Field(FieldId::fxAmpF)->setText("-9");
    window->Box(BoxId::cbSmooth)->setChecked(true);
    window->LoadSettings1->trigger();
    EXPECT_EQ(errors, QStringList{"The setting \"smooth\" in \"smooth.onx\" was not loaded: its value \"on\" is not a "
                                  "check box state, 0 or 1."});
    EXPECT_TRUE(window->Box(BoxId::cbWaves)->isChecked());
    EXPECT_EQ(window->Field(FieldId::fxAmpF)->text(), "-7");
    EXPECT_TRUE(window->Box(BoxId::cbSmooth)->isChecked());
    ASSERT_TRUE(window->UndoLoadSettings1->isEnabled());
    window->UndoLoadSettings1->trigger();
    EXPECT_EQ(window->Field(FieldId::fxAmpF)->text(), "-9");
    EXPECT_TRUE(window->Box(BoxId::cbSmooth)->isChecked());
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

// The save dialogs ask before replacing a file, with the toolkit's own
// question; "No" keeps the dialog open and the file as it was.
TEST_F(PictureCommandsTest, SaveDialogsAskBeforeReplacing) {
    window->runFileDialog = &TfMain::ExecFileDialog;
    struct Case {
        QFileDialog* dialog;
        QAction* command;
        QString name;
    };
    for (const Case& c : {Case{window->SPD, window->SaveViewerImage1, "old.bmp"},
                          Case{window->SFD, window->SaveSettings1, "old.onx"}}) {
        for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
            SCOPED_TRACE(c.name.toStdString() + (answer == QMessageBox::Yes ? " yes" : " no"));
            WriteBytes(c.name, "old");
            bool asked = false;
            QTimer::singleShot(0, c.dialog, [&] {
                // The question comes up inside accept(); answer it from there.
                QTimer::singleShot(0, [&] {
                    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                    if (box == nullptr) return;
                    asked = true;
                    box->button(answer)->click();
                });
                c.dialog->selectFile(Path(c.name));
                static_cast<QDialog*>(c.dialog)->accept();  // QFileDialog's own, through QDialog's
                if (c.dialog->isVisible()) c.dialog->reject();
            });
            c.command->trigger();
            EXPECT_TRUE(asked);
            EXPECT_EQ(ReadBytes(c.name) == "old", answer == QMessageBox::No);
        }
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(" ").toStdString();
}

// The first time, a dialog starts where the user last was: the folder any
// dialog was last used in, else the Viewer picture's, else home; then each
// dialog starts where it was left.
TEST_F(PictureCommandsTest, EachDialogRemembersItsFolder) {
    QString shownIn;
    window->runFileDialog = [&](QFileDialog& d) {
        shownIn = d.directory().absolutePath();
        return nextFileName;
    };
    const QString start = window->OPD->directory().absolutePath();
    EXPECT_EQ(start, QDir::homePath());
    for (QFileDialog* d : {window->SPD, window->OFD, window->SFD}) EXPECT_EQ(d->directory().absolutePath(), start);
    ASSERT_TRUE(QDir(dir.path()).mkdir("pictures"));
    SavePictureFile(Path("pictures/p.png").toStdString(), Picture(30, 20, 1));
    nextFileName = Path("pictures/p.png");
    window->Open1->trigger();
    EXPECT_EQ(window->OPD->directory().absolutePath(), Path("pictures"));
    EXPECT_EQ(shownIn, start);
    nextFileName = Path("s.onx");
    window->SaveSettings1->trigger();
    EXPECT_EQ(shownIn, Path("pictures"));  // first use: where Open was last used
    EXPECT_EQ(window->SFD->directory().absolutePath(), dir.path());
    EXPECT_EQ(window->OPD->directory().absolutePath(), Path("pictures"));
    EXPECT_EQ(window->OFD->directory().absolutePath(), start);
    nextFileName.clear();  // cancelled: the folder stays
    window->Open1->trigger();
    EXPECT_EQ(shownIn, Path("pictures"));
    EXPECT_EQ(window->OPD->directory().absolutePath(), Path("pictures"));
    window->LoadSettings1->trigger();
    EXPECT_EQ(shownIn, dir.path());  // first use: where Save Settings was last used
}

// With no dialog used yet, the first one starts in the folder of the picture
// the Viewer holds (opened from the command line or dropped).
TEST_F(PictureCommandsTest, TheFirstDialogStartsWhereThePictureIs) {
    QString shownIn;
    window->runFileDialog = [&](QFileDialog& d) {
        shownIn = d.directory().absolutePath();
        return QString();
    };
    ASSERT_TRUE(QDir(dir.path()).mkdir("photos"));
    SavePictureFile(Path("photos/p.png").toStdString(), Picture(30, 20, 1));
    window->LoadViewerPicture(Path("photos/p.png"));
    window->SaveViewerImage1->trigger();
    EXPECT_EQ(shownIn, Path("photos"));
}

class DropTest : public PictureCommandsTest {
protected:
    // Drags the file over the widget's centre and drops it there, through the
    // application as a drag from another program arrives. Returns whether the
    // drop was taken.
    bool Drop(QWidget* target, const QString& file) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(file)});
        data.setText(QUrl::fromLocalFile(file).toString());
        const QPointF at = QRectF(target->rect()).center();
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        if (!move.isAccepted()) return false;
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        return drop.isAccepted();
    }
    void SetUp() override {
        PictureCommandsTest::SetUp();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        SavePictureFile(Path("a.png").toStdString(), Picture(30, 20, 1));
        SavePictureFile(Path("b.jpg").toStdString(), Picture(40, 10, 2));
    }
};

TEST_F(DropTest, PicturesGoWhereTheyAreDropped) {
    EXPECT_TRUE(Drop(window->iView, Path("a.png")));
    EXPECT_TRUE(SameFrame(window->session().WorkingFrame(), Picture(30, 20, 1)));
    EXPECT_TRUE(SameFrame(window->session().BufferFrame(), BuiltinBufferPicture()));
    EXPECT_TRUE(Drop(window->iBfr, Path("b.jpg")));
    EXPECT_EQ(window->session().BufferFrame().Width(), 40);
    EXPECT_EQ(window->session().WorkingFrame().Width(), 30);

    // Elsewhere a picture is not taken.
    for (QWidget* elsewhere :
         {static_cast<QWidget*>(window->bAnimate), static_cast<QWidget*>(window->Field(FieldId::fxAmpF))})
        EXPECT_FALSE(Drop(elsewhere, Path("b.jpg"))) << elsewhere->objectName().toStdString();
    EXPECT_EQ(window->session().WorkingFrame().Width(), 30);
    EXPECT_EQ(window->Field(FieldId::fxAmpF)->text(), "-80");
    // A hidden Buffer takes nothing.
    window->Box(BoxId::cbWaterBuffer)->setChecked(false);
    EXPECT_FALSE(Drop(window->pBfr, Path("a.png")));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(" ").toStdString();
}

TEST_F(DropTest, FailuresGiveTheMenuCommandsMessages) {
    WriteBytes("broken.png", "not a picture");
    WriteBytes("notes.txt", "text");
    EXPECT_TRUE(Drop(window->iView, Path("broken.png")));
    EXPECT_TRUE(Drop(window->iBfr, Path("notes.txt")));
    EXPECT_TRUE(Drop(window->iView, Path("missing.bmp")));
    ASSERT_EQ(errors.size(), 3);
    EXPECT_TRUE(errors[0].startsWith("PNG image is not valid (")) << errors[0].toStdString();
    EXPECT_EQ(errors[1], "Unknown picture file extension (.txt)");
    EXPECT_TRUE(errors[2].startsWith("Cannot open file \"" + Path("missing.bmp") + "\". "));
    EXPECT_TRUE(Unchanged());
}

TEST_F(DropTest, SettingsLoadWhereverTheyAreDroppedUnlessAPreviewRuns) {
    window->Field(FieldId::fxAmpF)->setText("-33");
    window->WriteSettings(Path("s.onx"));
    window->Field(FieldId::fxAmpF)->setText("1");
    for (QWidget* anywhere :
         {static_cast<QWidget*>(window->iView), static_cast<QWidget*>(window->bAnimate),
          static_cast<QWidget*>(window->Field(FieldId::fxAmpF)), static_cast<QWidget*>(window->se[2])}) {
        SCOPED_TRACE(anywhere->objectName().toStdString());
        window->Field(FieldId::fxAmpF)->setText("1");
        EXPECT_TRUE(Drop(anywhere, Path("s.onx")));
        EXPECT_EQ(window->Field(FieldId::fxAmpF)->text(), "-33");
    }
    EXPECT_TRUE(Unchanged());

    window->Field(FieldId::fxAmpF)->setText("1");
    window->bAnimateClick();
    EXPECT_TRUE(Drop(window->iView, Path("s.onx")));
    EXPECT_EQ(notices, QStringList{"First stop the animation"});
    EXPECT_EQ(window->Field(FieldId::fxAmpF)->text(), "1");
    EXPECT_TRUE(Running());

    // Settings that are not text: Load Settings' message.
    window->bStopAnimateClick();
    WriteBytes("picture.onx", std::string("\x89PNG\r\n\x1a\n\0\0", 10));
    EXPECT_TRUE(Drop(window->iBfr, Path("picture.onx")));
    EXPECT_EQ(errors, QStringList{"The file \"" + Path("picture.onx") +
                                  "\" is not a settings file: it holds bytes that are not text."});
    EXPECT_EQ(window->Field(FieldId::fxAmpF)->text(), "1");
}

TEST_F(PictureCommandsTest, FileOfTheCommandLineOpensAsTheMenuCommandsDo) {
    SavePictureFile(Path("p.bmp").toStdString(), Picture(30, 20, 4));
    window->OpenFile(Path("p.bmp"));
    EXPECT_TRUE(SameFrame(window->session().WorkingFrame(), Picture(30, 20, 4)));
    EXPECT_TRUE(SameFrame(window->session().BufferFrame(), BuiltinBufferPicture()));

    // A settings file, whatever the case of its extension.
    window->Field(FieldId::fxBothUDF)->setText("-7");
    nextFileName = Path("s.ONX");
    window->SaveSettings1->trigger();
    window->Field(FieldId::fxBothUDF)->setText("5");
    window->OpenFile(Path("s.ONX"));
    EXPECT_EQ(window->Field(FieldId::fxBothUDF)->text(), "-7");
    EXPECT_TRUE(SameFrame(window->session().WorkingFrame(), Picture(30, 20, 4)));
    ASSERT_TRUE(errors.isEmpty()) << errors.join(" ").toStdString();

    // Failures give the menu commands' messages.
    WriteBytes("broken.bmp", "BM this is not a bitmap");
    WriteBytes("notes.txt", "text");
    for (const char* name : {"broken.bmp", "notes.txt", "missing.jpg", "missing.onx"}) {
        QAction* command = QString(name).endsWith(".onx") ? window->LoadSettings1 : window->Open1;
        nextFileName = Path(name);
        command->trigger();
        window->OpenFile(Path(name));
        ASSERT_EQ(errors.size(), 2) << name;
        EXPECT_EQ(errors[1], errors[0]) << name;
        errors.clear();
    }
    EXPECT_TRUE(SameFrame(window->session().WorkingFrame(), Picture(30, 20, 4)));
}

}  // namespace
}  // namespace ondulix::testing
