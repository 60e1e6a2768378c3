// Projects in the window: saved and opened whole, a damaged file changing
// nothing, the question before unsaved work is lost, and the signs that a
// mask is active.
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include "app/files/picture_files.h"
#include "app/window/error_box.h"
#include "app/window/image_control.h"
#include "app/window/mask_painter.h"
#include "app/window/number_edit.h"
#include "app/window/qt_pictures.h"
#include "engine_fixture.h"
#include "qt_frames.h"
#include "window_fixture.h"

namespace ondulix::testing {
namespace {

class ProjectWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        SetSaveBoxAnswerer([this](QWidget*, const QString& question) {
            questions << question;
            return answer;
        });
    }
    void TearDown() override {
        SetSaveBoxAnswerer(nullptr);
        WindowTest::TearDown();
    }
    QString File(const char* name) const { return folder.filePath(QLatin1String(name)); }
    // Something of each kind a project holds, changed from the start.
    void MakeWork() {
        window->ViewerPictureArrived(ToImage(Picture(40, 30, 7)));
        window->BufferPictureArrived(ToImage(Picture(20, 50, 8)));
        window->Field(FieldId::fxAmpF)->setText("-9");
        window->Box(BoxId::cbSmooth)->setChecked(true);
        window->MaskArrived(GreyPicture(40, 30, 0));
    }

    QTemporaryDir folder;
    QStringList questions;
    SaveAnswer answer = SaveAnswer::Cancel;
};

TEST_F(ProjectWindowTest, SavedAndOpenedWhole) {
    MakeWork();
    EXPECT_TRUE(window->session().Unsaved());
    nextFileName = File("lake.ondulix");
    window->SaveProject1->trigger();
    ASSERT_TRUE(errors.isEmpty()) << errors.join(" ").toStdString();
    EXPECT_FALSE(window->session().Unsaved());
    EXPECT_EQ(window->ProjectFile(), nextFileName);

    // Saving again goes to the same file without asking for a name.
    nextFileName.clear();
    window->Field(FieldId::fxAmpF)->setText("-8");
    window->SaveProject1->trigger();
    EXPECT_FALSE(window->session().Unsaved());

    // Everything changed, then the project opened again.
    window->ViewerPictureArrived(ToImage(Picture(64, 64, 1)));
    window->BufferPictureArrived(ToImage(Picture(64, 64, 2)));
    window->Field(FieldId::fxAmpF)->setText("5");
    window->Box(BoxId::cbSmooth)->setChecked(false);
    window->MaskArrived(GreyPicture());
    answer = SaveAnswer::Discard;
    nextFileName = File("lake.ondulix");
    window->OpenProject1->trigger();
    EXPECT_EQ(questions.size(), 1) << "unsaved work is asked about before it is replaced";
    ASSERT_TRUE(errors.isEmpty()) << errors.join(" ").toStdString();
    EXPECT_EQ(window->Field(FieldId::fxAmpF)->text(), "-8");
    EXPECT_TRUE(window->Box(BoxId::cbSmooth)->isChecked());
    EXPECT_TRUE(SameFrame(window->session().ViewerPicture(), Picture(40, 30, 7)));
    EXPECT_TRUE(SameFrame(window->session().BufferPicture(), Picture(20, 50, 8)));
    EXPECT_TRUE(SameFrame(window->iView->Picture(), Picture(40, 30, 7)));
    EXPECT_EQ(window->session().Mask(), GreyPicture(40, 30, 0));
    EXPECT_FALSE(window->session().Unsaved());
    // The mask it brought is one step Undo Mask Change takes back.
    EXPECT_TRUE(window->session().CanUndoMask());
}

TEST_F(ProjectWindowTest, ADamagedProjectChangesNothing) {
    MakeWork();
    const QString damaged = File("cut.ondulix");
    {
        nextFileName = File("whole.ondulix");
        window->SaveProject1->trigger();
        QFile whole(nextFileName);
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
        const QByteArray bytes = whole.readAll();
        QFile cut(damaged);
        ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
        cut.write(bytes.left(bytes.size() / 2));
    }
    window->Field(FieldId::fxAmpF)->setText("3");
    window->OpenFile(damaged);  // as `ondulix FILE` opens it
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("The project file \"cut.ondulix\" is damaged")) << errors[0].toStdString();
    EXPECT_EQ(window->Field(FieldId::fxAmpF)->text(), "3");
    EXPECT_TRUE(SameFrame(window->session().ViewerPicture(), Picture(40, 30, 7)));
    EXPECT_EQ(window->ProjectFile(), File("whole.ondulix"));
}

// Closing with unsaved work asks Save / Discard / Cancel; Cancel (and a save
// dialog cancelled) keeps the window; nothing unsaved, nothing asked.
TEST_F(ProjectWindowTest, ClosingAsksBeforeUnsavedWorkIsLost) {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_FALSE(window->session().Unsaved()) << "the start-up pictures are nothing to save";
    window->MaskArrived(GreyPicture(10, 10, 0));

    answer = SaveAnswer::Cancel;
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    answer = SaveAnswer::Save;
    nextFileName.clear();  // the save dialog cancelled
    EXPECT_FALSE(window->close());
    EXPECT_EQ(questions.size(), 2);

    nextFileName = File("kept.ondulix");
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(QFile::exists(nextFileName));
    EXPECT_EQ(LoadProjectFile(nextFileName.toStdString()).mask, GreyPicture(10, 10, 0));

    questions.clear();
    window->show();
    EXPECT_TRUE(window->close()) << "saved: nothing to ask";
    EXPECT_TRUE(questions.isEmpty());
    window->show();
    window->Field(FieldId::fxAmpF)->setText("1");
    answer = SaveAnswer::Discard;
    EXPECT_TRUE(window->close());
    EXPECT_EQ(questions.size(), 1);
}

TEST_F(ProjectWindowTest, AnActiveMaskIsShown) {
    EXPECT_EQ(window->maskShare, nullptr) << "no mask, no status bar";
    GreyPicture mask(4, 1, 255);
    mask.Row(0)[0] = 0;
    window->MaskArrived(mask);
    ASSERT_NE(window->maskShare, nullptr);
    EXPECT_TRUE(window->maskShare->isVisibleTo(window.get()));
    EXPECT_EQ(window->maskShare->text(), "Mask: 25% still, 75% moving");
    // With Show Mask off the mask shows over the Viewer for a moment.
    EXPECT_TRUE(window->maskPainter->Flashing());
    QTest::qWait(MaskPainter::kFlashMs + 200);
    EXPECT_FALSE(window->maskPainter->Flashing());

    window->maskPainter->FillMoving1->trigger();
    EXPECT_FALSE(window->maskShare->isVisibleTo(window.get()));
    EXPECT_FALSE(window->maskPainter->Flashing());
}

}  // namespace
}  // namespace ondulix::testing
