// Painting the mask in the window: strokes land in picture pixels in a zoomed
// Viewer, painting neither stops nor needs the preview, every change can be
// undone, and the Mask menu's commands and files.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include "app/files/picture_files.h"
#include "app/window/image_control.h"
#include "app/window/mask_painter.h"
#include "app/window/number_edit.h"
#include "app/window/qt_pictures.h"
#include "engine_fixture.h"
#include "window_fixture.h"

namespace ondulix::testing {
namespace {

class MaskPainterTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        painter = window->maskPainter;
        window->resize(744, 558 + window->menuBar()->sizeHint().height());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    const GreyPicture& mask() const { return window->session().Mask(); }
    // A stroke with the button from one Viewer point to another.
    void Stroke(QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton,
                Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::mousePress(window->iView, button, modifiers, from);
        QTest::mouseMove(window->iView, (from + to) / 2);
        QTest::mouseMove(window->iView, to);
        QTest::mouseRelease(window->iView, button, modifiers, to);
    }
    MaskPainter* painter = nullptr;
};

TEST_F(MaskPainterTest, TheMaskMenuSitsBeforeHelp) {
    QStringList titles;
    for (QAction* action : window->menuBar()->actions()) titles << action->text();
    EXPECT_EQ(titles, (QStringList{"&File", "&Edit", "&View", "&Mask", "&Help"}));
    EXPECT_EQ(painter->PaintMask1->shortcut(), QKeySequence(Qt::Key_M));
    EXPECT_FALSE(painter->brushBar->isVisible());
    painter->PaintMask1->trigger();
    EXPECT_TRUE(painter->brushBar->isVisible());
}

// The brush bar's height comes out of the Viewer's area: the window keeps its
// size, and a fitted picture returns to the very same scale when painting
// stops, however often M is pressed.
TEST_F(MaskPainterTest, TheBrushBarNeverGrowsTheWindow) {
    window->resize(1366, 740);
    window->ViewerPictureArrived(ToImage(Picture(1920, 1080, 5)));
    window->FitViewertoWindow1->trigger();
    QCoreApplication::processEvents();
    const QSize windowSize = window->size();
    const QSize fitted = window->iView->size();
    for (int press = 0; press < 3; ++press) {
        painter->PaintMask1->trigger();
        QCoreApplication::processEvents();
        EXPECT_EQ(window->size(), windowSize) << "painting, press " << press;
        EXPECT_LE(window->iView->height(), fitted.height());
        painter->PaintMask1->trigger();
        QCoreApplication::processEvents();
        EXPECT_EQ(window->size(), windowSize) << "not painting, press " << press;
        EXPECT_EQ(window->iView->size(), fitted) << "press " << press;
    }
}

// With Fit Viewer to Window the Viewer shows a 1920 x 1080 picture at well
// under half its size: a stroke across its middle lands in the middle of the
// picture, with the brush's size in picture pixels.
TEST_F(MaskPainterTest, StrokesLandInPicturePixelsInAZoomedViewer) {
    window->ViewerPictureArrived(ToImage(Picture(1920, 1080, 5)));
    window->FitViewertoWindow1->trigger();
    const QSize shown = window->iView->size();
    ASSERT_LT(shown.width(), 900);
    painter->PaintMask1->trigger();
    painter->brushSize->setValue(100);
    painter->brushSoftness->setValue(0);
    const QPoint middle(shown.width() / 2, shown.height() / 2);
    Stroke(middle, middle + QPoint(shown.width() / 8, 0));
    ASSERT_EQ(mask().Width(), 1920);
    ASSERT_EQ(mask().Height(), 1080);
    const QPointF centre = painter->PicturePoint(middle);
    const double step = 1920.0 / shown.width() + 0.5;  // picture pixels in one Viewer pixel
    EXPECT_NEAR(centre.x(), 960, step);
    EXPECT_NEAR(centre.y(), 540, step);
    const int cx = static_cast<int>(centre.x());
    const int cy = static_cast<int>(centre.y());
    EXPECT_EQ(mask().At(cy, cx), 0);
    EXPECT_EQ(mask().At(cy - 45, cx), 0);        // inside the radius of 50 picture pixels
    EXPECT_EQ(mask().At(cy - 55, cx), 255);      // outside it
    EXPECT_EQ(mask().At(cy, cx + 1920 / 8), 0);  // along the stroke
    EXPECT_EQ(mask().At(10, 10), 255);

    // The right button, or Shift, paints "moving" back.
    Stroke(middle, middle, Qt::RightButton);
    EXPECT_EQ(mask().At(cy, cx), 255);
    Stroke(middle + QPoint(shown.width() / 8, 0), middle + QPoint(shown.width() / 8, 0), Qt::LeftButton,
           Qt::ShiftModifier);
    EXPECT_EQ(mask().At(cy, cx + 1920 / 8), 255);
}

// A click on the Viewer stops the preview, but not one that paints; the next
// frame holds the painted part still.
TEST_F(MaskPainterTest, PaintingWhileThePreviewRuns) {
    window->ViewerPictureArrived(ToImage(Picture(200, 120, 5)));
    TickOnly({BoxId::cbSwizzle});
    window->bAnimateClick();
    TickFrame(*window);
    painter->PaintMask1->trigger();
    painter->brushSize->setValue(40);
    painter->brushSoftness->setValue(0);
    Stroke(QPoint(30, 30), QPoint(30, 30));
    EXPECT_TRUE(Running());
    TickFrame(*window);
    const FastDIB& frame = window->session().WorkingFrame();
    EXPECT_EQ(frame.ReadPixel(30, 30), window->session().BaseFrame().ReadPixel(30, 30));
    window->bStopAnimateClick();
}

TEST_F(MaskPainterTest, EveryChangeCanBeUndone) {
    window->ViewerPictureArrived(ToImage(Picture(80, 60, 5)));
    painter->PaintMask1->trigger();
    painter->brushSize->setValue(10);
    EXPECT_FALSE(painter->UndoMask1->isEnabled());
    Stroke(QPoint(20, 20), QPoint(40, 20));
    const GreyPicture painted = mask();
    EXPECT_FALSE(painted.Empty());
    painter->ClearMask1->trigger();
    EXPECT_EQ(mask(), GreyPicture(80, 60, 0));
    painter->InvertMask1->trigger();
    EXPECT_EQ(mask(), GreyPicture(80, 60, 255));
    painter->FillMoving1->trigger();
    EXPECT_TRUE(mask().Empty());

    ASSERT_TRUE(painter->UndoMask1->isEnabled());
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(mask(), GreyPicture(80, 60, 255));
    painter->UndoMask1->trigger();
    painter->UndoMask1->trigger();
    EXPECT_EQ(mask(), painted);
    painter->UndoMask1->trigger();
    EXPECT_TRUE(mask().Empty());
    EXPECT_FALSE(painter->UndoMask1->isEnabled());
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(mask(), painted);
    // A new change drops what could be redone.
    Stroke(QPoint(5, 5), QPoint(5, 5));
    EXPECT_FALSE(painter->RedoMask1->isEnabled());
    // Painting off, the brush keys rest but every change can still be undone
    // and redone from the Edit menu; Ctrl+Z is then Undo Load Settings'.
    painter->PaintMask1->trigger();
    EXPECT_FALSE(painter->LargerBrush1->isEnabled());
    ASSERT_TRUE(painter->UndoMask1->isEnabled());
    EXPECT_TRUE(painter->UndoMask1->shortcut().isEmpty());
    EXPECT_EQ(window->UndoLoadSettings1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_EQ(painter->UndoMask1->parent(), window->menuBar()->findChild<QMenu*>(QStringLiteral("Edit1")));
    const GreyPicture dabbed = mask();
    painter->InvertMask1->trigger();
    painter->UndoMask1->trigger();
    EXPECT_EQ(mask(), dabbed);
    painter->UndoMask1->trigger();
    EXPECT_EQ(mask(), painted);
    painter->RedoMask1->trigger();
    EXPECT_EQ(mask(), dabbed);
}

TEST_F(MaskPainterTest, BracketKeysChangeTheBrushSize) {
    painter->PaintMask1->trigger();
    painter->brushSize->setValue(40);
    QTest::keyClick(window.get(), Qt::Key_BracketRight);
    EXPECT_EQ(painter->brushSize->value(), 50);
    QTest::keyClick(window.get(), Qt::Key_BracketLeft);
    EXPECT_EQ(painter->brushSize->value(), 40);
    painter->brushSize->setValue(2);
    QTest::keyClick(window.get(), Qt::Key_BracketLeft);
    QTest::keyClick(window.get(), Qt::Key_BracketLeft);
    EXPECT_EQ(painter->brushSize->value(), 1);
}

// While painting, [, ] and M are the brush's wherever the focus is, in a
// number field or in the brush's own Size box, and never edit a field; with
// painting off, a field takes them as text, as before.
TEST_F(MaskPainterTest, BrushKeysActWhereverTheFocusIs) {
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    painter->PaintMask1->trigger();
    painter->brushSize->setValue(40);
    NumberEdit* field = window->Field(FieldId::fxBothUDF);
    const QString text = field->text();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_BracketRight);
    EXPECT_EQ(painter->brushSize->value(), 50);
    EXPECT_EQ(field->text(), text);
    QLineEdit* size = painter->brushSize->findChild<QLineEdit*>();
    size->setFocus();
    QTest::keyClick(size, Qt::Key_BracketLeft);
    EXPECT_EQ(painter->brushSize->value(), 40);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_M);
    EXPECT_FALSE(painter->PaintMask1->isChecked());
    EXPECT_EQ(field->text(), text);
    QTest::keyClick(field, Qt::Key_BracketRight);  // painting off: the field's text
    EXPECT_EQ(painter->brushSize->value(), 40);
    EXPECT_EQ(field->text(), text + "]");
}

// Open, Save and Paste as Mask; a damaged file leaves the mask as it was;
// settings bring their mask back, and a damaged one is told with the other
// settings loaded.
TEST_F(MaskPainterTest, MaskFilesAndTheClipboard) {
    QTemporaryDir dir;
    const auto path = [&dir](const char* name) { return dir.path() + "/" + name; };
    GreyPicture ramp(16, 4);
    for (int x = 0; x < 16; ++x) {
        for (int y = 0; y < 4; ++y) ramp.Set(y, x, static_cast<std::uint8_t>(x * 17));
    }
    SaveMaskFile(path("ramp.png").toStdString(), ramp);
    nextFileName = path("ramp.png");
    painter->OpenMask1->trigger();
    EXPECT_EQ(mask(), ramp);
    nextFileName = path("saved.png");
    painter->SaveMask1->trigger();
    EXPECT_EQ(LoadMaskFile(path("saved.png").toStdString()), ramp);
    // Dropped on the Viewer while painting, a picture is the mask; else the Viewer's picture.
    painter->FillMoving();
    painter->PaintMask1->trigger();  // the brush bar shows: the Viewer moves down
    const QPoint viewer = window->iView->mapToGlobal(QPoint(5, 5));
    window->DropFile(path("saved.png"), viewer);
    EXPECT_EQ(mask(), ramp);
    EXPECT_NE(window->session().WorkingFrame().Width(), 16);
    painter->PaintMask1->trigger();
    painter->FillMoving();
    // With Shift held it is the mask whether or not the mask is painted.
    window->DropFile(path("saved.png"), window->iView->mapToGlobal(QPoint(5, 5)), Qt::ShiftModifier);
    EXPECT_EQ(mask(), ramp);
    EXPECT_NE(window->session().WorkingFrame().Width(), 16);
    window->DropFile(path("saved.png"), window->iView->mapToGlobal(QPoint(5, 5)));
    EXPECT_EQ(window->session().WorkingFrame().Width(), 16);

    QFile damaged(path("damaged.png"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("not a picture at all, only words");
    damaged.close();
    nextFileName = path("damaged.png");
    painter->OpenMask1->trigger();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("damaged.png")) << errors[0].toStdString();
    EXPECT_EQ(mask(), ramp);

    QImage transparent(5, 3, QImage::Format_ARGB32);
    transparent.fill(qRgba(255, 255, 255, 0));
    transparent.setPixel(2, 1, qRgba(10, 20, 30, 200));
    QApplication::clipboard()->setImage(transparent);
    painter->PasteMask1->trigger();
    GreyPicture expected(5, 3, 0);
    expected.Set(1, 2, 200);
    EXPECT_EQ(mask(), expected);
    painter->UndoMask1->trigger();
    EXPECT_EQ(mask(), ramp);

    window->Field(FieldId::fxSwzF)->setText("21");
    window->WriteSettings(path("s.onx"));
    EXPECT_TRUE(QFile::exists(path("s.mask.png")));
    painter->FillMoving();
    window->Field(FieldId::fxSwzF)->setText("0");
    window->ReadSettings(path("s.onx"));
    EXPECT_EQ(mask(), ramp);
    EXPECT_EQ(window->Field(FieldId::fxSwzF)->text(), "21");

    QFile::remove(path("s.mask.png"));
    QFile::copy(path("damaged.png"), path("s.mask.png"));
    painter->FillMoving();
    window->Field(FieldId::fxSwzF)->setText("0");
    window->ReadSettings(path("s.onx"));
    EXPECT_EQ(window->Field(FieldId::fxSwzF)->text(), "21");
    EXPECT_TRUE(mask().Empty());
    ASSERT_EQ(errors.size(), 2);
    EXPECT_TRUE(
        errors[1].startsWith("The mask \"s.mask.png\" named in \"s.onx\" was not loaded. PNG image is not valid"))
        << errors[1].toStdString();
}

}  // namespace
}  // namespace ondulix::testing
