/*
 * Drives a real TfMain through its click handlers, simulated keys and mouse, and compares what the
 * controls show with the frames the session holds. The preview tests share one path: fill fields
 * and tick boxes, start with bAnimateClick, run a frame with TickFrame, stop or reset, then look
 * at iView, the value labels and the session. The fixture collects error and notice texts in
 * lists, so comparing a whole list checks the wording and that there was a single report. Each
 * WindowTest has a window of its own, but the clipboard is shared by the process, so the clipboard
 * tests fill it before they read it. Tests that send real shortcuts show the window and wait for
 * it first. A few plain tests check helper functions and the picture control without a main
 * window.
 */
#include <cstdint>
#include <cstring>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollArea>
#include <QSet>

#include "app/pictures/builtin_pictures.h"
#include "app/window/export_dialog.h"
#include "app/window/flat_spin_edit.h"
#include "app/window/image_control.h"
#include "app/window/mask_painter.h"
#include "app/window/number_edit.h"
#include "app/window/qt_pictures.h"
#include "app/window/tiles_window.h"
#include "ui/about_box.h"
#include "engine_fixture.h"
#include "qt_frames.h"
#include "window_fixture.h"
#include "session_access.h"

namespace ondulix::testing {
namespace {

TEST_F(WindowTest, StartUpState) {
    // SessionAccess reaches the engine inside the session, so that its pictures and its order can
    // be compared directly with the built-in ones and with what the window shows.
    Engine& engine = SessionAccess::EngineOf(window->session());
    EXPECT_TRUE(SameFrame(engine.bmpView, BuiltinViewPicture()));
    EXPECT_TRUE(SameFrame(engine.bmpBuffer, BuiltinBufferPicture()));
    EXPECT_TRUE(SameFrame(engine.dibView, engine.bmpView));
    EXPECT_TRUE(SameFrame(engine.dibSource, engine.bmpView));
    EXPECT_TRUE(SameFrame(window->iView->Picture(), engine.bmpView));
    EXPECT_EQ(engine.bmpView.Width(), 256);
    EXPECT_FALSE(window->showTiles);
    EXPECT_FALSE(Running());
    EXPECT_EQ(window->PageControl1->currentIndex(), 0);
    // Entry 0 of the order is not an effect, so the loop runs from 1; at start each effect stands
    // at the position of its own number.
    for (int e = 1; e <= 7; ++e) EXPECT_EQ(engine.order[static_cast<std::size_t>(e)], e);
    for (std::size_t i = 0; i < kFields.size(); ++i)
        EXPECT_EQ(window->fx[i]->text(), QString::number(kFields[i].start));
    // The check boxes and the fields lie in the same sequence as kBoxes and kFields, so one index
    // serves both the control and its table row. Inserting a row in a table without its control
    // shifts every later pair.
    for (std::size_t i = 0; i < kBoxes.size(); ++i) EXPECT_EQ(window->cb[i]->isChecked(), kBoxes[i].checkedAtStart);
    EXPECT_FALSE(window->iBfr->isHidden());
    EXPECT_EQ(window->windowTitle(), "Ondulix");
    EXPECT_EQ(window->bAnimate->text(), "Preview");
    EXPECT_EQ(window->bSwap->text(), "< Swap Picture >");
    EXPECT_EQ(window->LoadSettings1->text(), "&Load Settings");
    EXPECT_EQ(window->Exit1->text(), "E&xit");
    EXPECT_EQ(window->PastetoBuffer1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_B));
    EXPECT_EQ(window->SPD->defaultSuffix(), "jpg");
    // Each filter names its patterns once; every picture kind in one filter first.
    EXPECT_EQ(window->OPD->nameFilters(),
              QStringList({"All pictures (*.png *.jpg *.jpeg *.bmp)", "PNG Image File (*.png)",
                           "JPEG Image File (*.jpg *.jpeg)", "Bitmaps (*.bmp)"}));
    EXPECT_EQ(window->SPD->nameFilters(),
              QStringList({"JPEG Image File (*.jpg *.jpeg)", "PNG Image File (*.png)", "Bitmaps (*.bmp)"}));
    for (QFileDialog* d : {window->OFD, window->SFD})
        EXPECT_EQ(d->nameFilters(), QStringList({"Ondulix Settings (*.onx)", "Text Files (*.txt)", "All Files (*)"}));
    // The option is a negative one: while it is off, the dialog asks before a file is overwritten.
    for (QFileDialog* d : {window->SPD, window->SFD}) EXPECT_FALSE(d->testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_FALSE(window->FitViewertoWindow1->isChecked());
}

// The seven tabs fit the page control's laid-out width with no scroll
// arrows; every window carries the program's icon; the About box cannot be
// maximised or resized.
TEST_F(WindowTest, TabsFitAndEveryWindowCarriesTheIcon) {
    // Tab rectangles mean something once the window has been laid out, so it is shown before they
    // are measured.
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QTabBar* bar = window->PageControl1->tabBar();
    EXPECT_FALSE(bar->usesScrollButtons());
    EXPECT_LE(bar->tabRect(bar->count() - 1).right(), window->PageControl1->width());
    // A tab narrower than its own text would have the text cut short, even though the row as a
    // whole still fits.
    for (int i = 0; i < bar->count(); ++i)
        EXPECT_GE(bar->tabRect(i).width(), bar->fontMetrics().horizontalAdvance(bar->tabText(i))) << i;

    EXPECT_FALSE(window->windowIcon().isNull());
    // The program's own icon, the one the desktop entry installs, built into the program.
    const QImage installed(QStringLiteral(":/icons/48x48/io.github.ondulix.Ondulix.png"));
    // Stops here if the resource is missing from the program, since the comparison below would
    // then be made against an empty picture.
    ASSERT_FALSE(installed.isNull());
    // QImage equality also requires the same format, so both sides are converted to one format
    // before they are compared.
    EXPECT_EQ(window->windowIcon().pixmap(48).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
              installed.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    EXPECT_EQ(window->fTiles()->windowIcon().pixmap(32).toImage(), window->windowIcon().pixmap(32).toImage());
    EXPECT_EQ(window->fAbout()->windowIcon().pixmap(32).toImage(), window->windowIcon().pixmap(32).toImage());
    EXPECT_FALSE(window->fAbout()->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    // Equal minimum and maximum sizes are what keep the box from being resized.
    EXPECT_EQ(window->fAbout()->minimumSize(), window->fAbout()->maximumSize());
}

TEST_F(WindowTest, KeyboardShortcutsAreShownInTheMenus) {
    const std::vector<std::pair<QAction*, QKeySequence>> shortcuts = {
        {window->Preview1, QKeySequence(Qt::Key_F5)},
        {window->Stop1, QKeySequence(Qt::SHIFT | Qt::Key_F5)},
        {window->Contents1, QKeySequence(Qt::Key_F1)},
        {window->Open1, QKeySequence(Qt::CTRL | Qt::Key_O)},
        {window->SaveProject1, QKeySequence(Qt::CTRL | Qt::Key_S)},
        {window->SaveProjectAs1, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
        {window->OpenProject1, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)},
    };
    // A shortcut works without being visible anywhere, so each action must also be attached to
    // some object that displays it.
    for (const auto& [action, key] : shortcuts) {
        EXPECT_EQ(action->shortcut(), key) << action->objectName().toStdString();
        EXPECT_FALSE(action->associatedObjects().isEmpty());  // in a menu
    }
    // Stop1 has two keys. shortcut() gives just the first, Shift+F5, so Escape has to be looked
    // for in the whole list.
    EXPECT_TRUE(window->Stop1->shortcuts().contains(QKeySequence(Qt::Key_Escape)));

    // The keys act wherever the focus is in the window, a text field included.
    window->show();
    window->activateWindow();
    // Shortcuts go to the active window, so it is not enough here for the window to be exposed.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QLineEdit* field = window->Field(FieldId::fxBothUDF);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_F5);
    EXPECT_TRUE(Running());
    // The running preview has disabled this field, and Escape sent to it must still reach Stop1.
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(Running());
    QTest::keyClick(field, Qt::Key_F5);
    QTest::keyClick(field, Qt::Key_F5, Qt::ShiftModifier);
    EXPECT_FALSE(Running());
    // None of the keys may have changed the text; -128 is what the field starts with.
    EXPECT_EQ(field->text(), "-128");
}

// The event loop ends when the main window closes, also with the tiles
// window shown and a preview running.
TEST_F(WindowTest, ClosingTheMainWindowWithTilesShownEndsTheProgram) {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Called while stopped, this shows the tiles window and starts the preview as well, which
    // gives the two conditions the test needs.
    window->bTileDrawClick();
    ASSERT_TRUE(window->fTiles()->isVisible());
    ASSERT_TRUE(Running());
    bool timedOut = false;
    QTimer close, timeout;
    close.setSingleShot(true);
    timeout.setSingleShot(true);
    // The window must be closed from inside the running event loop, because the test is about that
    // loop ending; hence a timer and not a direct call before exec().
    QObject::connect(&close, &QTimer::timeout, window.get(), [this] { window->close(); });
    QObject::connect(&timeout, &QTimer::timeout, [&] {
        timedOut = true;
        // Ends a loop that would otherwise run on and hang the test. The exit code 1 and the flag
        // both tell this ending from a normal one, which returns 0.
        QCoreApplication::exit(1);
    });
    close.start(100);
    timeout.start(10000);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(timedOut);
    EXPECT_FALSE(window->fTiles()->isVisible());
}

TEST_F(WindowTest, FitViewerToWindowScalesOnlyWhatIsShown) {
    window->resize(744, 558 + window->menuBar()->sizeHint().height());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Without fitting, the image control takes the picture's full size, here far larger than the
    // window.
    window->ViewerPictureArrived(ToImage(Picture(1920, 1080, 5)));
    EXPECT_EQ(window->iView->size(), QSize(1920, 1080));

    window->FitViewertoWindow1->trigger();
    ASSERT_TRUE(window->FitViewertoWindow1->isChecked());
    const QSize fitted = window->iView->size();
    EXPECT_LT(fitted.width(), 744);
    // Height and width are whole pixels, so one pixel of rounding is allowed: a fitted width of
    // 700 would call for a height of 393.75, and 393 or 394 passes.
    EXPECT_NEAR(fitted.width() * 1080.0 / 1920.0, fitted.height(), 1.0);  // the aspect ratio kept
    // The frame pImg is two pixels larger than the image each way, fitted or not: 1920 by 1080
    // gives 1922 by 1082 further down.
    EXPECT_EQ(window->pImg->size(), fitted + QSize(2, 2));

    // Frames, Copy and Save stay at the picture's size.
    TickOnly({BoxId::cbSwizzle});
    window->bAnimateClick();
    TickFrame(*window);
    window->bStopAnimateClick();
    // Compares the control's picture, not its scaled appearance; fitting must leave the stored
    // frame at 1920 by 1080.
    EXPECT_TRUE(SameFrame(window->iView->Picture(), window->session().WorkingFrame()));
    window->Copy1Click();
    // The clipboard may hand back another pixel format, so the image is brought to 24-bit blue,
    // green, red before it is compared with the frame.
    EXPECT_TRUE(
        SameFrame(QApplication::clipboard()->image().convertToFormat(QImage::Format_BGR888), window->session().WorkingFrame()));

    // A larger window gives the Viewer more room.
    window->resize(1600, 1000);
    // The new size arrives through events, so the check is repeated while the event loop runs and
    // is not made just once.
    QTRY_VERIFY(window->iView->width() > fitted.width());
    EXPECT_NEAR(window->iView->width() * 1080.0 / 1920.0, window->iView->height(), 1.0);

    window->FitViewertoWindow1->trigger();
    EXPECT_EQ(window->iView->size(), QSize(1920, 1080));
    EXPECT_EQ(window->pImg->size(), QSize(1922, 1082));
}

TEST_F(WindowTest, ErrorsAtPreviewPointAtTheirField) {
    struct Case {
        const char* name;
        std::vector<BoxId> ticked;
        std::vector<std::pair<FieldId, const char*>> texts;
        FieldId expected;
    };
    // The cases fail at different moments. Text that is no number is refused before the preview
    // starts, while a zero peak or wavelength passes the start and fails when the first frame
    // divides by it.
    const std::vector<Case> cases = {
        {"a field that is no number", {BoxId::cbWaves}, {{FieldId::fxWvlT, "12a"}}, FieldId::fxWvlT},
        {"the step interval", {BoxId::cbBoth}, {{FieldId::fxInterval, ""}}, FieldId::fxInterval},
        {"SineWave Both peaks 0", {BoxId::cbBoth}, {{FieldId::fxBothLeftRight, "0"}}, FieldId::fxBothLeftRight},
        {"SineWave Both peaks Up/Down 0",
         {BoxId::cbBoth, BoxId::cbUpDown},
         {{FieldId::fxBothUpDown, "0"}},
         FieldId::fxBothUpDown},
        {"Waves wavelength 0 in From",
         {BoxId::cbWaves},
         {{FieldId::fxWvlF, "0"}, {FieldId::fxWvlT, "0"}},
         FieldId::fxWvlF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        TickOnly({});
        for (BoxId b : c.ticked) window->Box(b)->setChecked(true);
        for (const auto& [field, text] : c.texts) window->Field(field)->setText(text);
        // Ticking a box has already brought its page forward, so page and focus are moved away to
        // Swizzle. Otherwise the checks below could pass without the error having moved anything.
        window->PageControl1->setCurrentIndex(static_cast<int>(Page::Swizzle));
        window->Field(FieldId::fxSwzInc)->setFocus();
        QTest::mouseClick(window->bAnimate, Qt::LeftButton);
        // A case refused at the start has its error by now and no timer to tick; the others need
        // one frame to fail.
        if (Running()) TickFrame(*window);
        ASSERT_EQ(errors.size(), 1);
        EXPECT_FALSE(Running());
        const Page page = PageOf(c.expected);
        // For a field that belongs to the main window itself there is no page to expect in front,
        // so focus and selection alone are checked.
        if (page != Page::MainWindow) {
            EXPECT_EQ(window->PageControl1->currentIndex(), static_cast<int>(page));
        }
        NumberEdit* edit = window->Field(c.expected);
        EXPECT_EQ(window->focusWidget(), edit) << window->focusWidget()->objectName().toStdString();
        // The whole text is selected so that typing replaces it. For the empty interval both sides
        // are empty.
        EXPECT_EQ(edit->selectedText(), edit->text());
        // Puts the start texts back, so that a bad value such as "12a" from one case cannot be the
        // one reported in the next.
        for (std::size_t i = 0; i < kFields.size(); ++i) window->fx[i]->setText(QString::number(kFields[i].start));
    }
}

TEST(DialogFolders, LastUsedElseThePicturesElseHome) {
    QTemporaryDir a, b;
    ASSERT_TRUE(a.isValid() && b.isValid());
    const QString A = QFileInfo(a.path()).absoluteFilePath(), B = QFileInfo(b.path()).absoluteFilePath();
    // Each row holds the last used folder, the picture's folder and the expected answer. The first
    // two are tried in that order, and one that is empty or does not exist gives way to the next,
    // ending at home.
    const struct {
        QString lastUsed, picture, start;
    } cases[] = {
        {A, B, A},
        {{}, B, B},
        {A + "/gone", B, B},  // a folder no longer there is passed over
        {{}, {}, QDir::homePath()},
        {A + "/gone", B + "/gone", QDir::homePath()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DialogStartFolder(c.lastUsed, c.picture), c.start)
            << c.lastUsed.toStdString() << " " << c.picture.toStdString();
}

// The controls the preview locks: exactly the 41 fields, the seven effect
// boxes and "Load Settings".
TEST_F(WindowTest, PreviewLocksExactlyTheListedControls) {
    window->bAnimateClick();
    ASSERT_TRUE(Running());
    for (NumberEdit* edit : window->fx) EXPECT_FALSE(edit->isEnabled()) << edit->objectName().toStdString();
    // Goes through the effects and asks Info for the box of each, so boxes that belong to no
    // effect, such as cbReflect or cbSmooth, are left out and are expected to stay enabled below.
    for (int e = 1; e <= 7; ++e) EXPECT_FALSE(window->Box(Info(static_cast<Effect>(e)).box)->isEnabled());
    EXPECT_FALSE(window->LoadSettings1->isEnabled());
    // The order can be changed while the preview runs, so the spin edits stay usable.
    for (FlatSpinEdit* spin : window->se) EXPECT_TRUE(spin->isEnabled());
    EXPECT_TRUE(window->Box(BoxId::cbReflect)->isEnabled());
    EXPECT_TRUE(window->Box(BoxId::cbBfrShow)->isEnabled());
    EXPECT_TRUE(window->Box(BoxId::cbSmooth)->isEnabled());
    EXPECT_TRUE(window->SaveSettings1->isEnabled());
    EXPECT_TRUE(window->bSwap->isEnabled());

    window->bAnimateClick();  // a second Preview keeps the lock on
    EXPECT_FALSE(window->Field(FieldId::fxInterval)->isEnabled());
    window->bStopAnimateClick();
    EXPECT_FALSE(Running());
    for (NumberEdit* edit : window->fx) EXPECT_TRUE(edit->isEnabled());
    EXPECT_TRUE(window->LoadSettings1->isEnabled());

    // Both ways of stopping must bear being called with no preview running and must leave the
    // controls unlocked.
    window->bStopAnimateClick();  // stopping while stopped changes nothing
    window->iViewClick();
    EXPECT_TRUE(window->Field(FieldId::fxInterval)->isEnabled());
}

// "Smooth Motion" lies on the window just under the "Effects" group, clear of
// every other control and wide enough for its caption, and the keyboard
// reaches it: Alt+S toggles it from anywhere, and Tab goes from the group's
// last control to it and on to "Show Tiles".
TEST_F(WindowTest, SmoothMotionSitsUnderTheEffectsAndTheKeyboardReachesIt) {
    QCheckBox* smooth = window->Box(BoxId::cbSmooth);
    EXPECT_EQ(smooth->text(), "&Smooth Motion");
    EXPECT_FALSE(smooth->isChecked());
    QWidget* client = window->GroupBox1->parentWidget();
    // Geometry is relative to the parent, so the position checks below hold just because the box
    // and the group share one.
    ASSERT_EQ(smooth->parentWidget(), client);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // QRect::bottom() is the last row inside the rectangle: a group at y 10 with height 100 ends
    // at 109. A box at y 109 would pass here and still share that row, which the intersection
    // check below catches.
    EXPECT_GE(smooth->y(), window->GroupBox1->geometry().bottom());
    EXPECT_GE(smooth->width(), smooth->sizeHint().width());
    // Direct children only, since a nested control's geometry is relative to its own parent and
    // cannot be compared with this box.
    for (QWidget* other : client->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (other != smooth && other->isVisible()) {
            EXPECT_FALSE(other->geometry().intersects(smooth->geometry())) << other->objectName().toStdString();
        }
    }

    QLineEdit* field = window->Field(FieldId::fxBothUDF);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_S, Qt::AltModifier);
    // A mnemonic presses the button with a short animation, and the state changes when that ends,
    // so the test waits for it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return smooth->isChecked(); }));
    EXPECT_TRUE(window->session().Controls().BoxChecked(BoxId::cbSmooth));
    EXPECT_EQ(field->text(), "-128");
    // The mnemonic may have moved the focus, so the second press goes to whichever widget holds it
    // now.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !smooth->isChecked(); }));

    window->se[6]->setFocus();
    // A FlatSpinEdit contains a line edit that may hold the focus in its place, so Tab is sent to
    // the actual focus widget.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), smooth);
    QTest::keyClick(smooth, Qt::Key_Space);
    EXPECT_TRUE(smooth->isChecked());
    QTest::keyClick(smooth, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), window->bTileDraw);
    // Going backwards must arrive at the same box, so the tab order is checked in both directions.
    QTest::keyClick(window->bTileDraw, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), smooth);
}

// The preview never locks "Smooth Motion": a click while it runs reaches the
// session at once (the next frame reads it) and changes nothing else.
TEST_F(WindowTest, SmoothMotionTogglesWhileThePreviewRuns) {
    QCheckBox* smooth = window->Box(BoxId::cbSmooth);
    window->PageControl1->setCurrentIndex(static_cast<int>(Page::Waves));
    window->bAnimateClick();
    TickFrame(*window);
    // On, off and on again, with a frame after each, so that both changes of state are met by a
    // running preview. The box therefore ends ticked, which is checked after Stop.
    for (const bool expected : {true, false, true}) {
        ASSERT_TRUE(smooth->isEnabled());
        smooth->click();
        EXPECT_EQ(window->session().Controls().BoxChecked(BoxId::cbSmooth), expected);
        TickFrame(*window);
        EXPECT_TRUE(Running());
    }
    // Unlike an effect's box, this one has no page to bring forward, so the page chosen before the
    // start is still in front.
    EXPECT_EQ(window->PageControl1->currentIndex(), static_cast<int>(Page::Waves));
    EXPECT_FALSE(window->iBfr->isHidden());
    window->bStopAnimateClick();
    EXPECT_TRUE(smooth->isEnabled());
    EXPECT_TRUE(smooth->isChecked());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(" ").toStdString();
}

TEST_F(WindowTest, TicksShowFramesAndLabels) {
    TickOnly({BoxId::cbBoth});
    window->bAnimateClick();
    // 50 is the interval that the untouched Step Interval field gives.
    EXPECT_EQ(window->Timer1->Interval(), 50u);
    // Running and armed are separate: with an interval of 0 the timer is enabled but not armed, so
    // both are worth checking.
    EXPECT_TRUE(window->Timer1->Armed());
    TickFrame(*window);
    EXPECT_TRUE(SameFrame(window->iView->Picture(), window->session().WorkingFrame()));
    // The effects draw into the working frame, and the loaded picture stays as it was.
    EXPECT_FALSE(SameFrame(window->session().WorkingFrame(), window->session().ViewerPicture()));
    // fxBothUDF starts at -128, and after one tick the label reads -126.
    EXPECT_EQ(window->ValueLabel(ParamId::BothUD)->text(), "Up Down: -126");
    // The label of an effect that is not ticked keeps its bare caption, without a value.
    EXPECT_EQ(window->ValueLabel(ParamId::UD)->text(), "Up Down:");
}

TEST_F(WindowTest, ClickOnAPictureStopsLikeStop) {
    window->bAnimateClick();
    QTest::mouseClick(window->iBfr, Qt::LeftButton);
    EXPECT_FALSE(Running());
    EXPECT_TRUE(window->Field(FieldId::fxBothUDF)->isEnabled());
}

TEST_F(WindowTest, ResetAfterPreviewStopPreview) {
    TickOnly({BoxId::cbSwizzle});
    window->bAnimateClick();
    TickFrame(*window);
    window->bStopAnimateClick();
    FastDIB lastOfFirst;
    // WorkingFrame() gives access to the live frame, which the second preview draws over, so its
    // state is copied now.
    lastOfFirst.CopyFrom(window->session().WorkingFrame());
    window->bAnimateClick();
    TickFrame(*window);
    window->bResetClick();
    EXPECT_FALSE(Running());
    EXPECT_TRUE(window->Field(FieldId::fxSwzF)->isEnabled());
    // Reset goes back to the base of the latest preview, not to the loaded picture. If the first
    // preview turns A into B and the second turns B into C, Reset shows B.
    EXPECT_TRUE(SameFrame(window->iView->Picture(), lastOfFirst));
    EXPECT_TRUE(SameFrame(window->session().WorkingFrame(), lastOfFirst));
}

TEST_F(WindowTest, TilesTakeTheFramesUntilClosed) {
    TickOnly({});
    // A mark on the working frame, which the preview takes as its base.
    SessionAccess::EngineOf(window->session()).dibView.WritePixel(0, 0, 0x010203);
    window->bTileDrawClick();  // stopped: also starts the preview
    EXPECT_TRUE(Running());
    EXPECT_TRUE(window->showTiles);
    EXPECT_TRUE(window->fTiles()->isVisible());
    TickFrame(*window);
    const QImage& tiles = window->fTiles()->Shown();
    ASSERT_FALSE(tiles.isNull());
    // The built-in picture is 256 pixels wide, so the point 256 to the right and 256 down is the
    // top left corner of another tile and must carry the same mark.
    EXPECT_EQ(tiles.pixel(256, 256), tiles.pixel(0, 0));
    EXPECT_EQ(QColor(tiles.pixel(0, 0)), QColor(1, 2, 3));
    EXPECT_NE(QColor(window->iView->Picture().pixel(0, 0)), QColor(1, 2, 3));  // the Viewer did not get it

    QTest::mouseClick(window->fTiles(), Qt::LeftButton);  // a click closes the tiles window
    EXPECT_FALSE(window->fTiles()->isVisible());
    EXPECT_FALSE(window->showTiles);
    // Closing the tiles window stops nothing; the next frame goes to the Viewer instead, and with
    // it the mark that the Viewer lacked before.
    EXPECT_TRUE(Running());
    TickFrame(*window);
    EXPECT_EQ(QColor(window->iView->Picture().pixel(0, 0)), QColor(1, 2, 3));

    window->bTileDrawClick();  // running: only shows the window
    EXPECT_TRUE(window->showTiles);
    window->bResetClick();
    EXPECT_FALSE(window->showTiles);
    EXPECT_FALSE(window->fTiles()->isVisible());
}

// The Viewer converts its 24-bit picture to the screen's format itself, several
// pixels at a time: every width around those blocks, and pixels changed
// straight in the picture's memory (as the preview does), must show exactly.
TEST(ViewerPaint, ShowsExactlyThePicturesPixels) {
    // Rows of a QImage are padded to a multiple of four bytes: a width of 5 has 15 bytes of pixels
    // in a line of 16. The odd widths make sure that padding is not taken for pixels and that the
    // last few pixels after a block are converted too.
    for (int w = 1; w <= 13; ++w) {
        SCOPED_TRACE(::testing::Message() << "width " << w);
        QImage picture(w, 3, QImage::Format_BGR888);
        for (int y = 0; y < 3; ++y) {
            // The factors keep each channel within 0 to 255 for the largest x of 12 and y of 2:
            // red reaches 206, green falls to 147 and blue reaches 92. Neighbouring pixels differ
            // in all three channels, so a shifted or swapped one shows.
            for (int x = 0; x < w; ++x) picture.setPixel(x, y, qRgb(17 * x + y, 255 - 9 * x, 40 * y + x));
        }
        QImage screen;
        ToScreenFormat(picture, screen);
        ASSERT_EQ(screen.format(), QImage::Format_RGB32);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < w; ++x) ASSERT_EQ(screen.pixel(x, y), picture.pixel(x, y)) << x << "," << y;
        }

        ImageControl view(ImageControl::Mode::AutoSize);
        view.SetPicture(picture);
        const std::uint8_t changed[3] = {1, 2, 3};  // B, G, R
        // Overwrites the last pixel of the middle row, at byte 3 * (w - 1): for a width of 5 that
        // is bytes 12 to 14. No setter is called, so the control must read the memory when it
        // paints and not rely on an earlier conversion.
        std::memcpy(view.Picture().scanLine(1) + 3 * (w - 1), changed, 3);
        const QImage shown = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shown.size(), picture.size());
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < w; ++x) {
                // The bytes 1, 2, 3 were stored as blue, green, red, so the pixel reads back as
                // red 3, green 2, blue 1. The others must be unchanged.
                const QRgb expected = x == w - 1 && y == 1 ? qRgb(3, 2, 1) : picture.pixel(x, y);
                ASSERT_EQ(shown.pixel(x, y), expected) << x << "," << y;
            }
        }
    }
}

// The cases fit one rule: a period is added when the last character sorts after '.', whose code is
// 46. '?' is 63, so it gets one even though it ends a sentence; '-' is 45 and the quote is 39, so
// they do not. An empty text stays empty.
TEST(ErrorBox, PeriodRule) {
    EXPECT_EQ(WithPeriod("File not found"), "File not found.");
    EXPECT_EQ(WithPeriod("Done."), "Done.");
    EXPECT_EQ(WithPeriod("Really?"), "Really?.");
    EXPECT_EQ(WithPeriod("value -"), "value -");  // '-' sorts before '.'
    EXPECT_EQ(WithPeriod("'x' is not a valid integer value"), "'x' is not a valid integer value.");
    EXPECT_EQ(WithPeriod("ends in a quote'"), "ends in a quote'");
    EXPECT_EQ(WithPeriod(""), "");
}

TEST_F(WindowTest, BadFieldReportsAndDoesNotStart) {
    window->Field(FieldId::fxBothUDF)->setText("abc");
    QTest::mouseClick(window->bAnimate, Qt::LeftButton);
    // The message ends in the letter e, so the period rule has added a full stop to it.
    EXPECT_EQ(errors, QStringList{"'abc' is not a valid integer value."});
    EXPECT_FALSE(Running());
    EXPECT_TRUE(window->Field(FieldId::fxBothUDF)->isEnabled());
}

TEST_F(WindowTest, FailingTickStopsThePreviewOnce) {
    TickOnly({BoxId::cbBoth});
    // Zero is a valid integer, so the preview starts; the failure comes when the frame is drawn.
    window->Field(FieldId::fxBothLeftRight)->setText("0");
    window->bAnimateClick();
    TickFrame(*window);
    EXPECT_EQ(errors, QStringList{"Floating point division by zero (Peaks Left/Right)."});
    EXPECT_EQ(window->Field(FieldId::fxBothLeftRight)->selectedText(), "0");  // pointed at
    // The failure must undo the whole start: the timer is neither enabled nor armed, and the
    // fields are unlocked so that the value can be corrected.
    EXPECT_FALSE(Running());
    EXPECT_FALSE(window->Timer1->Armed());
    EXPECT_TRUE(window->Field(FieldId::fxBothUDF)->isEnabled());
}

// A frame that fails after other effects have bent the picture was never
// shown: it must not become the base of a later preview, nor leave the label
// of a value that was never drawn.
TEST_F(WindowTest, AFailedFrameLeavesNoHiddenBase) {
    const FastDIB original = Picture(60, 40, 5);
    window->ViewerPictureArrived(ToImage(original));
    // SineWave Both comes before Waves in the starting order, so the working frame has been
    // changed by the time Waves divides by a wavelength of 0.
    TickOnly({BoxId::cbBoth, BoxId::cbWaves});
    window->Field(FieldId::fxWvlF)->setText("0");
    window->Field(FieldId::fxWvlT)->setText("0");
    window->bAnimateClick();
    TickFrame(*window);  // SineWave Both draws, then Waves fails
    ASSERT_EQ(errors.size(), 1);
    // The frame is back at the picture from before the failed tick, not at the half-finished
    // result.
    EXPECT_TRUE(SameFrame(window->session().WorkingFrame(), original));
    EXPECT_EQ(window->ValueLabel(ParamId::Wvl)->text(), "Wavelength:");

    window->Box(BoxId::cbWaves)->setChecked(false);
    window->Box(BoxId::cbBoth)->setChecked(false);
    // A preview takes the working frame as its base and Reset returns to that base. With no effect
    // ticked nothing else can change the picture, so leftovers of the failed frame would show up
    // here.
    window->bAnimateClick();
    window->bStopAnimateClick();
    window->bResetClick();
    EXPECT_TRUE(SameFrame(window->session().WorkingFrame(), original));
    EXPECT_TRUE(SameFrame(window->iView->Picture(), original));
}

TEST_F(WindowTest, IntervalZeroLocksButNeverTicks) {
    // Zero and negative intervals are accepted at the start: the preview counts as running and
    // holds the lock, but no tick is due, so Stop is the way out.
    for (const char* interval : {"0", "-5"}) {
        window->Field(FieldId::fxInterval)->setText(interval);
        window->bAnimateClick();
        EXPECT_TRUE(Running());
        EXPECT_FALSE(window->Timer1->Armed()) << interval;
        EXPECT_FALSE(window->Field(FieldId::fxInterval)->isEnabled());
        window->bStopAnimateClick();
        EXPECT_TRUE(window->Field(FieldId::fxInterval)->isEnabled());
    }
}

TEST_F(WindowTest, RealTicksArriveFromTheTimer) {
    TickOnly({BoxId::cbBoth});
    window->Field(FieldId::fxInterval)->setText("1");
    window->bAnimateClick();
    // No tick is called by hand here. The wait keeps the event loop running until the timer and
    // the worker have produced a frame that changes the label.
    QTRY_VERIFY_WITH_TIMEOUT(window->ValueLabel(ParamId::BothUD)->text() != "Up Down:", 5000);
    window->bStopAnimateClick();
}

// A 4K frame with every effect takes a long time; the window must still
// handle a click on Stop between two frames, and stop at once.
TEST_F(WindowTest, StopTakesEffectAtOnceUnderLoad) {
    window->ViewerPictureArrived(ToImage(Picture(3840, 2160)));
    for (int e = 1; e <= kEffectCount; ++e) window->Box(Info(static_cast<Effect>(e)).box)->setChecked(true);
    window->Field(FieldId::fxInterval)->setText("1");
    window->bAnimateClick();
    // The label changes once a frame has been finished, so the click on Stop comes when frames are
    // really being made. The long limit of 120000 ms allows for a slow machine.
    QTRY_VERIFY_WITH_TIMEOUT(window->ValueLabel(ParamId::Swz)->text() != "Amount:", 120000);
    QTest::mouseClick(window->bStopAnimate, Qt::LeftButton);
    EXPECT_FALSE(Running());
    EXPECT_TRUE(window->Field(FieldId::fxInterval)->isEnabled());
    // A frame may still be in the making when Stop is clicked. The label is remembered and read
    // again after 50 ms of event handling, to show that no late frame is put on the screen.
    const QString shown = window->ValueLabel(ParamId::Swz)->text();
    QTest::qWait(50);
    EXPECT_EQ(window->ValueLabel(ParamId::Swz)->text(), shown);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(WindowTest, FailingFramesUnderARealTimerReportOnce) {
    TickOnly({BoxId::cbWaves});
    window->Field(FieldId::fxWvlF)->setText("0");
    window->Field(FieldId::fxWvlT)->setText("0");
    window->Field(FieldId::fxInterval)->setText("1");
    window->bAnimateClick();
    // With an interval of 1 ms many ticks would fit into these 200 ms. A timer left running after
    // the first failure would add more errors to the list than the one expected.
    QTest::qWait(200);
    EXPECT_EQ(errors, QStringList{"Floating point division by zero (Wavelength From)."});
    EXPECT_FALSE(Running());
}

TEST_F(WindowTest, TickedEffectBringsItsPageForward) {
    // Setting the box from code has the same effect as a click, so TickOnly in the fixture changes
    // the page too.
    window->Box(BoxId::cbWaves)->setChecked(true);
    EXPECT_EQ(window->PageControl1->currentIndex(), static_cast<int>(Page::Waves));
    window->Box(BoxId::cbWaves)->setChecked(false);  // unticking leaves the page
    EXPECT_EQ(window->PageControl1->currentIndex(), static_cast<int>(Page::Waves));
    window->Box(BoxId::cbSwizzle)->setChecked(true);
    EXPECT_EQ(window->PageControl1->currentIndex(), static_cast<int>(Page::Swizzle));
}

TEST_F(WindowTest, BufferImageShowsWhileEitherBoxIsTicked) {
    QCheckBox* water = window->Box(BoxId::cbWaterBuffer);
    QCheckBox* always = window->Box(BoxId::cbBfrShow);
    // cbBfrShow is not ticked at start, so unticking this box alone hides the image.
    water->setChecked(false);
    EXPECT_TRUE(window->iBfr->isHidden());
    // The frame shrinks to nothing along with the image; shown again, it is the 256 pixel image
    // plus one pixel on each side.
    EXPECT_EQ(window->pBfr->size(), QSize(0, 0));
    water->setChecked(true);
    EXPECT_FALSE(window->iBfr->isHidden());
    EXPECT_EQ(window->pBfr->size(), QSize(258, 258));
    EXPECT_EQ(window->PageControl1->currentIndex(), static_cast<int>(Page::WaterBuffer));
    always->setChecked(true);
    // One of the two boxes is still ticked, so the image stays until the other is unticked as
    // well.
    water->setChecked(false);
    EXPECT_FALSE(window->iBfr->isHidden());
    always->setChecked(false);
    EXPECT_TRUE(window->iBfr->isHidden());
}

TEST_F(WindowTest, SwapRefusesWhileRunning) {
    window->bAnimateClick();
    const FastDIB& view = window->session().WorkingFrame();
    const int width = view.Width();
    window->bSwapClick();
    // The refusal is a notice, not an error, and its text is passed on without an added period.
    EXPECT_EQ(notices, QStringList{"First stop the animation"});
    EXPECT_EQ(window->session().WorkingFrame().Width(), width);
}

TEST_F(WindowTest, SwapExchangesThePictures) {
    // A size unlike the built-in picture's makes the exchange visible in the controls as well as
    // in the pixels.
    window->BufferPictureArrived(ToImage(Picture(40, 30, 3)));
    window->bSwapClick();
    EXPECT_TRUE(SameFrame(window->session().WorkingFrame(), Picture(40, 30, 3)));
    EXPECT_EQ(window->iView->size(), QSize(40, 30));
    EXPECT_EQ(window->pImg->size(), QSize(42, 32));
    EXPECT_TRUE(SameFrame(window->session().BufferFrame(), BuiltinViewPicture()));
    // The image control has to be refreshed along with the session's frame, so both sides of the
    // exchange are checked in both places.
    EXPECT_TRUE(SameFrame(window->iBfr->Picture(), BuiltinViewPicture()));
}

TEST_F(WindowTest, LargeViewerPictureGrowsTheFrame) {
    window->ViewerPictureArrived(ToImage(Picture(640, 480)));
    EXPECT_EQ(window->pImg->size(), QSize(642, 482));
    EXPECT_EQ(window->session().BaseFrame().Width(), 640);
    window->BufferPictureArrived(ToImage(Picture(640, 480)));
    // The two controls differ: the Viewer grows with its picture, while the buffer image keeps its
    // 256 by 256 area. The session still holds the buffer picture at its full width of 640.
    EXPECT_EQ(window->iBfr->size(), QSize(256, 256));
    EXPECT_EQ(window->session().BufferFrame().Width(), 640);
}

TEST_F(WindowTest, ThirtyTwoBitPictureIgnoresTheFourthByte) {
    QImage argb(3, 2, QImage::Format_ARGB32);
    // The fourth byte is 0, fully transparent. A conversion that applied it would lose the colour,
    // so 200, 100, 50 must come through as it is.
    argb.fill(qRgba(200, 100, 50, 0));
    window->ViewerPictureArrived(argb);
    // In a picture 3 wide and 2 high the pair (1, 2) fits only as row 1, column 2. The colour is
    // listed blue first.
    EXPECT_EQ(window->session().WorkingFrame().ReadPixel(1, 2), (Bgr{50, 100, 200}));
}

TEST_F(WindowTest, PictureShortcutsWinInATextField) {
    QLineEdit* field = window->Field(FieldId::fxBothUDF);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    field->setFocus();
    // With the text selected, the field's own Ctrl+C would copy "-128" and its Ctrl+V would
    // replace it, so the checks can tell which of the two handled the key.
    field->selectAll();
    // Clears out any picture left on the clipboard, so that the image read back can only come from
    // the copy below.
    QApplication::clipboard()->setText("text");
    QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
    const QImage copied = QApplication::clipboard()->image();
    EXPECT_TRUE(SameFrame(copied.convertToFormat(QImage::Format_BGR888), window->session().WorkingFrame()));
    EXPECT_EQ(field->text(), "-128");

    QApplication::clipboard()->setImage(ToImage(Picture(20, 10)));
    QTest::keyClick(field, Qt::Key_B, Qt::ControlModifier);
    EXPECT_TRUE(SameFrame(window->session().BufferFrame(), Picture(20, 10)));
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(SameFrame(window->session().WorkingFrame(), Picture(20, 10)));
    EXPECT_EQ(field->text(), "-128");
}

// Every menu command's shortcut works whichever control has the focus; only
// Ctrl+Z and keys that type a character stay with the text field.
TEST_F(WindowTest, MenuShortcutsWinInEveryControl) {
    // A spin edit is listed together with its inner line edit, because the key may reach either of
    // them and both must give way to the menu.
    const std::vector<QWidget*> controls = {window->Field(FieldId::fxBothUDF), window->Field(FieldId::fxInterval),
                                            window->se[2], window->se[2]->findChild<QLineEdit*>()};
    for (QWidget* control : controls) {
        for (QAction* action : window->findChildren<QAction*>()) {
            for (const QKeySequence& shortcut : action->shortcuts()) {
                const QKeyCombination key = shortcut[0];
                // Shift alone does not make a command, since Shift with a letter still types.
                // Otherwise the length of the key's name decides: "M" has one character and types,
                // while "F5" and "Esc" have more and do not.
                const bool command = (key.keyboardModifiers() & ~Qt::ShiftModifier) != Qt::NoModifier ||
                                     QKeySequence(key.key()).toString().size() > 1;  // F5, Esc
                const QString text = command ? QString() : QKeySequence(key.key()).toString();
                // Qt sends this event before it looks for a shortcut. A control that accepts it
                // keeps the key for itself; if it is left ignored, the menu's shortcut is free to
                // act.
                QKeyEvent override(QEvent::ShortcutOverride, key.key(), key.keyboardModifiers(), text);
                QApplication::sendEvent(control, &override);
                // Ctrl+Z undoes the field's typing; a key that types (M, [ ) types.
                const bool fieldKeeps = shortcut == QKeySequence(Qt::CTRL | Qt::Key_Z) || !command;
                // For example, Ctrl+E must be left to the menu, while Ctrl+Z and a plain M must be
                // accepted by the field.
                EXPECT_EQ(override.isAccepted(), fieldKeeps)
                    << control->objectName().toStdString() << " " << shortcut.toString().toStdString();
            }
        }
    }
    // While painting a mask, Ctrl+Z is the mask's undo alone.
    window->maskPainter->PaintMask1->setChecked(true);
    // Qt treats a key shared by two enabled actions as ambiguous and triggers neither, so this
    // action gives up its key while painting and takes it back afterwards.
    EXPECT_TRUE(window->UndoLoadSettings1->shortcut().isEmpty());
    window->maskPainter->PaintMask1->setChecked(false);
    EXPECT_EQ(window->UndoLoadSettings1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));

    // And for real: Ctrl+E in the Step Interval opens Export Animation.
    int exports = 0;
    // Stands in for the export dialog and counts the calls. Exactly one call shows that the key
    // was neither swallowed by the field nor handled twice.
    window->exportHooks.answer = [&exports](ExportChoice&, const ExportDefaults&) {
        ++exports;
        return false;
    };
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->Field(FieldId::fxInterval)->setFocus();
    QTest::keyClick(window->Field(FieldId::fxInterval), Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(exports, 1);
}

// Every menu and every command has an underlined letter of its own within its menu.
TEST_F(WindowTest, MenusHaveUniqueAccelerators) {
    // Takes the character after the first '&' in lower case, because Alt with a letter ignores
    // case: "E&xit" gives x. A text without '&', or with nothing after it, gives a null character,
    // which the checks below refuse.
    const auto letter = [](const QString& text) {
        const qsizetype at = text.indexOf('&');
        return at >= 0 && at + 1 < text.size() ? text[at + 1].toLower() : QChar();
    };
    QSet<QChar> menus;
    for (QAction* menuAction : window->menuBar()->actions()) {
        const QChar m = letter(menuAction->text());
        EXPECT_FALSE(m.isNull()) << menuAction->text().toStdString();
        EXPECT_FALSE(menus.contains(m)) << menuAction->text().toStdString();
        menus.insert(m);
        // A new set for each menu, since the same letter may be used again in a different menu.
        QSet<QChar> items;
        for (QAction* item : menuAction->menu()->actions()) {
            // Separators have no text and so no letter to check.
            if (item->isSeparator()) continue;
            const QChar i = letter(item->text());
            EXPECT_FALSE(i.isNull()) << item->text().toStdString();
            EXPECT_FALSE(items.contains(i)) << item->text().toStdString();
            items.insert(i);
        }
    }
}

// A Viewer picture larger than the window brings scroll bars; they never
// cover the controls along the laid-out area's edges.
TEST_F(WindowTest, ScrollBarsNeverCoverTheLaidOutControls) {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->ViewerPictureArrived(ToImage(Picture(800, 600)));
    // Lets the layout settle after the picture has grown, so that the scroll bars are in place
    // before anything is measured.
    QApplication::processEvents();
    // The viewport is the scroll area without its scroll bars, so a control that lies wholly
    // inside it is not covered by them.
    const QWidget* viewport = window->findChild<QScrollArea*>()->viewport();
    for (QWidget* control : std::initializer_list<QWidget*>{window->Box(BoxId::cbBfrShow), window->pFX}) {
        // The controls sit deeper in the window, so their corner is translated into the viewport's
        // coordinates first.
        const QRect shown(control->mapTo(viewport, QPoint(0, 0)), control->size());
        EXPECT_TRUE(viewport->rect().contains(shown)) << control->objectName().toStdString();
    }
}

TEST_F(WindowTest, FileDialogsCloseTheirCompletionList) {
    QFileDialog dialog;
    // The completer belongs to Qt's own dialog; with a native one there would be no such child to
    // find.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.show();
    auto* completer = dialog.findChild<QCompleter*>();
    ASSERT_NE(completer, nullptr);
    completer->popup()->show();
    dialog.hide();
    // Makes sure of the condition under test: the popup is a window of its own, so hiding the
    // dialog leaves it open. Were it closed already, the last check would prove nothing.
    ASSERT_TRUE(completer->popup()->isVisible());  // the list outlives its dialog
    CloseCompletionLists(dialog);
    EXPECT_FALSE(completer->popup()->isVisible());
}

TEST_F(WindowTest, PasteWithoutAPictureDoesNothing) {
    QApplication::clipboard()->setText("just text");
    // Both paste commands find text on the clipboard and must return quietly, with the picture
    // unchanged and no error box.
    window->Paste1Click();
    window->PastetoBuffer1Click();
    EXPECT_TRUE(SameFrame(window->session().WorkingFrame(), BuiltinViewPicture()));
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(WindowTest, SpinEditTypingFollowsTheOrderRule) {
    // se counts from 0 and the order from 1, so se[6] belongs to effect 7, which starts at
    // position 7.
    FlatSpinEdit* se7 = window->se[6];
    QLineEdit* edit = se7->findChild<QLineEdit*>();
    edit->selectAll();
    QTest::keyClicks(edit, "9");
    EXPECT_EQ(se7->text(), "7");  // shown as 7 at once, no change
    // The field shows "7" again, so it is selected once more; typing 1 without that would add to
    // the 7 instead of replacing it.
    edit->selectAll();
    QTest::keyClicks(edit, "1");
    // Effect 1 held position 1 and receives the 7 that effect 7 gives up, so each position is
    // still taken once.
    EXPECT_EQ(window->se[0]->value(), 7);
    EXPECT_EQ(window->session().Order()[7], 1);
    EXPECT_EQ(window->session().Order()[1], 7);
    // Deletes the single character. The field may stay empty while it is being edited, and the
    // order keeps the last value, 1.
    QTest::keyClick(edit, Qt::Key_Backspace);  // empty: nothing changes
    EXPECT_EQ(se7->text(), "");
    EXPECT_EQ(window->session().Order()[7], 1);
}

}  // namespace
}  // namespace ondulix::testing
