// The About box: its contents, the focus on "OK", how it closes, and where it
// opens.
#include "ui/about_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "ondulix_version.h"
#include "ui/grad_btn.h"

namespace ondulix::ui {
namespace {

// Checks the About box through its accessors and through real window events: first its fixed look,
// then the focus, the ways to close it, and its position. Tests that need the focus go through
// ShowAndActivate, which waits until the window is active. Its ASSERT_TRUE returns from the helper
// alone, so after a failed wait the calling test carries on with the failure recorded. Two tests
// show the same box twice, because focus and position on reopening are part of what they check.
void ShowAndActivate(TfAbout& box) {
    box.show();
    box.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
}

TEST(TfAbout, HoldsItsLabelAndOkButton) {
    TfAbout box;
    EXPECT_EQ(box.windowTitle(), QStringLiteral("About Ondulix"));
    EXPECT_EQ(box.palette().color(QPalette::Window), QColor(240, 251, 255));
    EXPECT_EQ(box.Label1()->geometry(), QRect(8, 3, 98, 91));
    // The version of the build, the one --version prints.
    EXPECT_EQ(box.Label1()->text(),
              QStringLiteral("Ondulix\n\nVersion %1\n\nOndulix team\n\n2026").arg(QLatin1String(kVersion)));
    EXPECT_EQ(box.Label1()->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(box.Label1()->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_FALSE(box.Label1()->autoFillBackground());

    const TGradBtn* ok = box.GradBtn1();
    EXPECT_EQ(ok->geometry(), QRect(139, 35, 75, 25));
    EXPECT_EQ(ok->Caption(), QStringLiteral("OK"));
    EXPECT_EQ(ok->BevelWidth(), 1);
    EXPECT_EQ(ok->DisabledColor(), RgbColor(128, 128, 0));
    EXPECT_EQ(ok->BtnHiliteClr(), RgbColor(255, 255, 239));
    EXPECT_EQ(ok->BtnShadowClr(), RgbColor(194, 194, 146));
    EXPECT_EQ(ok->TxtHiliteClr(), RgbColor(255, 255, 239));
    EXPECT_EQ(ok->TxtShadowClr(), RgbColor(194, 194, 146));
    EXPECT_EQ(ok->BeginColor(), RgbColor(208, 255, 206));
    EXPECT_EQ(ok->EndColor(), RgbColor(146, 156, 194));
    EXPECT_EQ(ok->GradientStyle(), gsElliptic);
    EXPECT_EQ(ok->TextStyle(), tsNormal);
    EXPECT_EQ(ok->TextShadeType(), stLight);
    EXPECT_EQ(ok->Alignment(), taCenter);
    EXPECT_TRUE(ok->SwapColors());
    EXPECT_TRUE(ok->ShowFocus());
    EXPECT_TRUE(ok->TabStop());
    EXPECT_EQ(ok->Presets(), None);
    // QFont::family() gives the name that was asked for, so this holds on a machine without the
    // font.
    EXPECT_EQ(ok->font().family(), QStringLiteral("Verdana"));
    EXPECT_EQ(ok->font().pixelSize(), 12);
    EXPECT_EQ(ok->FontColor(), RgbColor(128, 0, 0));
    EXPECT_FALSE(box.windowIcon().isNull());
}

TEST(TfAbout, OpensWithTheFocusOnOk) {
    TfAbout box;
    ShowAndActivate(box);
    EXPECT_EQ(QApplication::focusWidget(), box.GradBtn1());
    // Takes the focus away before closing, so that finding it on the button after the second
    // showing is not a leftover of the first.
    box.GradBtn1()->clearFocus();
    box.GradBtn1()->Click();
    ASSERT_FALSE(box.isVisible());

    ShowAndActivate(box);
    EXPECT_EQ(QApplication::focusWidget(), box.GradBtn1());
    box.close();
}

TEST(TfAbout, EnterOnOkEndsTheModalLoopWhileTheOwnersTimerRuns) {
    QWidget owner;
    TfAbout box(&owner);
    // The owner's timer goes on ticking inside the box's modal loop; on the
    // third tick the user presses Enter.
    int ticks = 0;
    QTimer timer(&owner);
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // exec() blocks, so the key has to come from inside its loop. Testing for exactly 3 sends
        // it once, however many ticks follow, and sending it to the focus widget relies on the box
        // having focused "OK" by itself.
        if (++ticks == 3) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    timer.start();
    box.exec();
    timer.stop();
    EXPECT_GE(ticks, 3);
    EXPECT_FALSE(box.isVisible());
}

TEST(TfAbout, ClickOnOkClosesAndEscapeDoesNot) {
    TfAbout box;
    ShowAndActivate(box);
    // Escape closes an ordinary QDialog, but this box has to stay open.
    QTest::keyClick(&box, Qt::Key_Escape);
    EXPECT_TRUE(box.isVisible());
    QTest::mouseClick(box.GradBtn1(), Qt::LeftButton, {}, QPoint(30, 12));
    EXPECT_FALSE(box.isVisible());
}

TEST(TfAbout, OpensCentredFirstThenWhereItWasClosed) {
    TfAbout box;
    ShowAndActivate(box);
    const QRect screen = box.screen()->geometry();
    // The expected place comes from the whole screen and the outer size, with halves dropped: a
    // difference of 575 pixels gives an offset of 287.
    const QPoint centred(screen.x() + (screen.width() - TfAbout::kOuterSize.width()) / 2,
                         screen.y() + (screen.height() - TfAbout::kOuterSize.height()) / 2);
    EXPECT_EQ(box.pos(), centred);

    box.move(40, 50);
    // Lets pending move events arrive before the box closes, since the second showing must come
    // back to this place.
    QCoreApplication::processEvents();
    QTest::keyClick(box.GradBtn1(), Qt::Key_Return);
    ASSERT_FALSE(box.isVisible());

    ShowAndActivate(box);
    EXPECT_EQ(box.pos(), QPoint(40, 50));
    box.close();
}

}  // namespace
}  // namespace ondulix::ui
