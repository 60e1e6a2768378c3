// The gradient button as a widget: its properties, its face, and how it
// answers the mouse, the keyboard and its accelerator.
#include "ui/grad_btn.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include "qt_frames.h"

namespace ondulix::ui {
namespace {

using ondulix::testing::SameFrame;

// Exercises the gradient button mostly without showing it: a test sets properties or sends QTest
// events, renders the button to an image, and reads colours back through PixelAt, which drops the
// alpha. SignalLog turns signals into strings, so that a whole sequence can be compared at once.
// Tests that depend on focus or shortcuts use the ShownButton fixture, which supplies an active
// window. A left press swaps the begin and end colours, so many tests read BeginColor next to IsUp
// to tell whether the button is down.
StepRgb PixelAt(const QImage& image, int x, int y) {
    const QRgb p = image.pixel(x, y);
    return {qRed(p), qGreen(p), qBlue(p)};
}

// Text without smoothing, so caption pixels carry exactly their pass colour.
QFont CrispFont() {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(14);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

// A button in a shown, active window, for what needs the focus or shortcuts.
class ShownButton : public ::testing::Test {
protected:
    // Gives the focus to the line edit last, so that each test starts with an unfocused button and
    // can see it gain the focus. If the window does not become active, the fatal failure here
    // makes GoogleTest skip the test body.
    void SetUp() override {
        host.resize(200, 100);
        other = new QLineEdit(&host);
        other->setGeometry(0, 60, 100, 20);
        button = new TGradBtn(&host);
        button->move(10, 10);
        host.show();
        host.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
        other->setFocus();
        QCoreApplication::processEvents();
    }

    // The host is the parent of both widgets below and deletes them, so the raw pointers need no
    // cleanup.
    QWidget host;
    QLineEdit* other = nullptr;
    TGradBtn* button = nullptr;
};

// ---- Construction and properties -------------------------------------------

TEST(TGradBtn, StartsWithItsDefaults) {
    TGradBtn button;
    EXPECT_EQ(button.size(), QSize(75, 25));
    EXPECT_EQ(button.BevelWidth(), 1);
    EXPECT_EQ(button.DisabledColor(), clGrayText);
    EXPECT_EQ(button.BtnHiliteClr(), clBtnHighlight);
    EXPECT_EQ(button.BtnShadowClr(), clBtnShadow);
    EXPECT_EQ(button.TxtHiliteClr(), clBtnHighlight);
    EXPECT_EQ(button.TxtShadowClr(), clBtnShadow);
    EXPECT_EQ(button.BeginColor(), clNavy);
    EXPECT_EQ(button.EndColor(), clAqua);
    EXPECT_TRUE(button.SwapColors());
    EXPECT_TRUE(button.ShowFocus());
    EXPECT_EQ(button.GradientStyle(), gsVertCenter);
    EXPECT_EQ(button.TextStyle(), tsRaised);
    EXPECT_EQ(button.TextShadeType(), stLight);
    EXPECT_EQ(button.Presets(), None);
    EXPECT_EQ(button.Alignment(), taCenter);
    EXPECT_TRUE(button.TabStop());
    EXPECT_TRUE(button.IsUp());
    // The family is the one asked for, not the one the system resolves it to, so the font need not
    // be installed.
    EXPECT_EQ(button.font().family(), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(button.font().pointSize(), 8);
    EXPECT_EQ(button.FontColor(), clBlack);
    // This attribute tells Qt that the button paints all its pixels itself, so Qt does not clear
    // the background first.
    EXPECT_TRUE(button.testAttribute(Qt::WA_OpaquePaintEvent));
    EXPECT_FALSE(button.autoFillBackground());
}

TEST(TGradBtn, DefaultButtonGradientRows) {
    TGradBtn button;
    const QImage gradient = button.RenderGradientToImage();
    // The style mirrors the ramp about the middle row, so rows 0 and 24 agree. Neither end of the
    // ramp is reached exactly: the outer rows are already a step away from navy (0, 0, 128), and
    // row 12 stops one short of aqua (0, 255, 255) in green and blue.
    EXPECT_EQ(PixelAt(gradient, 30, 0), (StepRgb{0, 19, 137}));
    EXPECT_EQ(PixelAt(gradient, 30, 24), (StepRgb{0, 19, 137}));
    EXPECT_EQ(PixelAt(gradient, 30, 12), (StepRgb{0, 254, 254}));
}

TEST(TGradBtn, SystemBeginColourSplitsUnresolved) {
    TGradBtn button;
    button.SetBeginColor(clBtnFace);
    // A system colour is an index with a marker in its high byte, not an RGB value. The ramp takes
    // its low bytes as they stand, so clBtnFace, index 15, gives red 15 and no green or blue. Each
    // delta is end minus begin, with the default aqua as the end: 0 - 15, 255 - 0 and 255 - 0.
    EXPECT_EQ(button.Ramp().beginRed, 15);
    EXPECT_EQ(button.Ramp().beginGreen, 0);
    EXPECT_EQ(button.Ramp().beginBlue, 0);
    EXPECT_EQ(button.Ramp().deltaRed, 0 - 15);
    EXPECT_EQ(button.Ramp().deltaGreen, 255);
    EXPECT_EQ(button.Ramp().deltaBlue, 255);
}

struct BevelCase {
    int height;
    int value;
    int expected;  // BevelWidth after setting value on a button whose BevelWidth was 1
};

// GoogleTest finds this function by argument-dependent lookup and prints a failing case with it,
// instead of dumping the bytes of the struct.
void PrintTo(const BevelCase& c, std::ostream* os) { *os << "height " << c.height << ", value " << c.value; }

class BevelWidthBound : public ::testing::TestWithParam<BevelCase> {};

TEST_P(BevelWidthBound, OutOfRangeValuesAreIgnoredSilently) {
    TGradBtn button;
    // The height must be set first, because the accepted range depends on it. Shrinking the button
    // does not touch a bevel that is already set: at height 10 the default of 1 survives the
    // refused value 2.
    button.resize(75, GetParam().height);
    button.SetBevelWidth(GetParam().value);
    EXPECT_EQ(button.BevelWidth(), GetParam().expected);
}

// The cases on both sides of the limit fit a largest bevel of (height - 10) / 2 in whole numbers:
// height 25 takes 7 and refuses 8, height 40 takes 15 and refuses 16, and height 10 takes nothing
// above 0. A negative value is refused as well.
INSTANTIATE_TEST_SUITE_P(Values, BevelWidthBound,
                         ::testing::Values(BevelCase{25, 8, 1}, BevelCase{25, 7, 7}, BevelCase{25, 0, 0},
                                           BevelCase{25, -1, 1}, BevelCase{10, 2, 1}, BevelCase{10, 0, 0},
                                           BevelCase{40, 15, 15}, BevelCase{40, 16, 1}));

TEST(TGradBtn, OnATenPixelButtonOnlyNoBevelIsTaken) {
    TGradBtn button;
    button.resize(75, 10);
    // Leaves the default of 1 first. Otherwise the refused 1 below would look the same as an
    // accepted one.
    button.SetBevelWidth(0);
    EXPECT_EQ(button.BevelWidth(), 0);
    button.SetBevelWidth(1);
    EXPECT_EQ(button.BevelWidth(), 0);
}

TEST(TGradBtn, BevelLinesTakeTheirColours) {
    TGradBtn button;
    button.SetBevelWidth(2);
    button.SetBtnHiliteClr(RgbColor(250, 240, 230));
    button.SetBtnShadowClr(RgbColor(20, 30, 40));
    button.SetCaption(QString());
    const QImage face = button.RenderToImage();
    const StepRgb lit{250, 240, 230};
    const StepRgb shaded{20, 30, 40};
    // With a bevel of 2 there are two nested rings: k = 0 is the outermost and k = 1 the one
    // inside it. On the 75x25 button their far edges lie at column 74 - k and row 24 - k.
    for (int k : {0, 1}) {
        EXPECT_EQ(PixelAt(face, k, k), lit);           // top-left corner
        EXPECT_EQ(PixelAt(face, 40, k), lit);          // top line
        EXPECT_EQ(PixelAt(face, k, 12), lit);          // left line
        EXPECT_EQ(PixelAt(face, 74 - k, 12), shaded);  // right line
        EXPECT_EQ(PixelAt(face, 40, 24 - k), shaded);  // bottom line
        // Here a lit line and a shaded line meet, and the shaded colour takes the shared pixel.
        // This and the next check would notice a change in which line wins.
        EXPECT_EQ(PixelAt(face, 74 - k, k), shaded);   // top-right corner
        EXPECT_EQ(PixelAt(face, k, 24 - k), shaded);   // bottom-left corner
    }
    // Row 2 is the first row inside the bevel, and the caption is empty, so the bare gradient must
    // show there. A bevel drawn too thick would fail here.
    EXPECT_EQ(PixelAt(face, 40, 2), PixelAt(button.RenderGradientToImage(), 40, 2));
}

TEST(TGradBtn, PresetsAreIgnoredOutsideDesignMode) {
    TGradBtn button;
    // Comparing whole pictures also catches changes to visible properties that the getters below
    // do not ask about.
    const QImage before = button.RenderToImage();
    button.SetPresets(GoldCoast);
    EXPECT_EQ(button.Presets(), None);
    EXPECT_EQ(button.BeginColor(), clNavy);
    EXPECT_EQ(button.GradientStyle(), gsVertCenter);
    EXPECT_TRUE(SameFrame(before, button.RenderToImage()));
}

// The using declaration makes SetDesigning public for the tests and leaves the rest of the button
// as it is.
class DesignedGradBtn : public TGradBtn {
public:
    using TGradBtn::SetDesigning;
};

TEST(TGradBtn, PresetsApplyTheirRowWhileDesigning) {
    DesignedGradBtn button;
    button.SetDesigning(true);
    button.SetPresets(BrassedOff);
    EXPECT_EQ(button.Presets(), BrassedOff);
    EXPECT_EQ(button.BeginColor(), RgbColor(255, 255, 206));
    EXPECT_EQ(button.EndColor(), RgbColor(194, 194, 146));
    // Shows that a preset also recomputes the ramp and does not just store its colours: blue runs
    // from 206 to 146, a delta of -60.
    EXPECT_EQ(button.Ramp().deltaBlue, 146 - 206);
    EXPECT_EQ(button.GradientStyle(), gsElliptic);
    EXPECT_EQ(button.TextStyle(), tsNormal);
    EXPECT_EQ(button.DisabledColor(), clOlive);
    EXPECT_FALSE(button.SwapColors());
    EXPECT_EQ(button.font().family(), QStringLiteral("Verdana"));
    EXPECT_EQ(button.font().pointSize(), 9);
    EXPECT_EQ(button.FontColor(), clMaroon);

    // Applied on top of the first preset, so values that the first one set, such as SwapColors
    // false and tsNormal, have to be replaced.
    button.SetPresets(Aluminum);
    EXPECT_TRUE(button.SwapColors());
    EXPECT_EQ(button.TextStyle(), tsInset);
    EXPECT_EQ(button.TextShadeType(), stHeavy);
    EXPECT_TRUE(button.font().bold());
    EXPECT_EQ(button.BtnShadowClr(), clBlack);
    EXPECT_EQ(button.TxtHiliteClr(), clBtnHighlight);

    // None keeps the look it has.
    button.SetPresets(None);
    EXPECT_EQ(button.Presets(), None);
    EXPECT_EQ(button.TextStyle(), tsInset);
}

// ---- Caption passes ---------------------------------------------------------

struct CaptionCase {
    // Becomes the last part of the test's name, so it has to be unique and made of letters, digits
    // or underscores.
    const char* name;
    bool enabled;
    TTextStyle style;
    TShadeType shade;
    // This and the next two fields are expected results; the fields above, after the name, are
    // settings given to the button.
    bool hilite;
    bool shadow;
    int hiliteOffset;  // where the highlight pass lies relative to the face pass
};

void PrintTo(const CaptionCase& c, std::ostream* os) { *os << c.name; }

class CaptionPasses : public ::testing::TestWithParam<CaptionCase> {};

// Searches the picture for the colour of each pass instead of checking fixed places, so the result
// does not depend on where the font puts its strokes. The five colours all differ, so a matching
// pixel tells which pass drew it.
TEST_P(CaptionPasses, DrawsThePassesOfItsStyle) {
    const CaptionCase& c = GetParam();
    const StepRgb background{10, 20, 30};
    const StepRgb hilite{250, 250, 200};
    const StepRgb shadow{60, 60, 0};
    const StepRgb face{128, 0, 0};
    const StepRgb disabled{128, 128, 0};
    TGradBtn button;
    // Equal begin and end colours make the gradient flat, and a bevel of 0 adds no lines, so
    // pixels outside the caption have the background colour.
    button.SetBeginColor(RgbColor(10, 20, 30));
    button.SetEndColor(RgbColor(10, 20, 30));
    button.SetBevelWidth(0);
    button.SetTxtHiliteClr(RgbColor(250, 250, 200));
    button.SetTxtShadowClr(RgbColor(60, 60, 0));
    button.SetFontColor(RgbColor(128, 0, 0));
    button.SetDisabledColor(clOlive);
    button.SetTextStyle(c.style);
    button.SetTextShadeType(c.shade);
    button.setFont(CrispFont());
    button.SetCaption(QStringLiteral("WM"));
    button.setEnabled(c.enabled);
    const QImage image = button.RenderToImage();

    const StepRgb faceColor = c.enabled ? face : disabled;
    bool sawHilite = false, sawShadow = false, sawFace = false, sawOtherFace = false, hiliteAtOffset = false;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const StepRgb p = PixelAt(image, x, y);
            sawHilite |= p == hilite;
            sawShadow |= p == shadow;
            // Looks for the face colour of the opposite state: an enabled caption must not contain
            // the disabled colour, nor a disabled one the font colour.
            sawOtherFace |= p == (c.enabled ? disabled : face);
            if (p != faceColor) continue;
            sawFace = true;
            // Steps from a face pixel to where the highlight pass would have put the same pixel:
            // with offset -1, face pixel (20, 10) looks at (19, 9). A single hit is enough,
            // because the face itself covers the highlight where strokes are thicker than a pixel.
            const int hx = x + c.hiliteOffset, hy = y + c.hiliteOffset;
            if (hx >= 0 && hy >= 0 && hx < image.width() && hy < image.height())
                hiliteAtOffset |= PixelAt(image, hx, hy) == hilite;
        }
    }
    EXPECT_TRUE(sawFace);
    EXPECT_FALSE(sawOtherFace);
    EXPECT_EQ(sawHilite, c.hilite);
    EXPECT_EQ(sawShadow, c.shadow);
    if (c.hilite) {
        EXPECT_TRUE(hiliteAtOffset);
    }
    // The gradient shows around the caption in every case.
    EXPECT_EQ(PixelAt(image, 2, 2), background);
}

// Raised captions expect the highlight up and to the left, inset ones down and to the right, and
// heavy shading adds the shadow except with tsNormal. Disabled captions expect the highlight at +1
// whatever their style, even for tsNormal, which has none while enabled.
INSTANTIATE_TEST_SUITE_P(
    Cases, CaptionPasses,
    ::testing::Values(CaptionCase{"NormalLight", true, tsNormal, stLight, false, false, 0},
                      CaptionCase{"NormalHeavy", true, tsNormal, stHeavy, false, false, 0},
                      CaptionCase{"RaisedLight", true, tsRaised, stLight, true, false, -1},
                      CaptionCase{"RaisedHeavy", true, tsRaised, stHeavy, true, true, -1},
                      CaptionCase{"InsetLight", true, tsInset, stLight, true, false, +1},
                      CaptionCase{"InsetHeavy", true, tsInset, stHeavy, true, true, +1},
                      CaptionCase{"DisabledNormal", false, tsNormal, stLight, true, false, +1},
                      CaptionCase{"DisabledRaisedHeavy", false, tsRaised, stHeavy, true, true, +1}),
    [](const ::testing::TestParamInfo<CaptionCase>& info) { return std::string(info.param.name); });

TEST(TGradBtn, PressedCaptionMovesOnePixelRightAndDown) {
    TGradBtn button;
    // A press swaps the colours and reverses the bevel. With equal colours and no bevel neither is
    // visible, so the moved caption is the one difference left between the two pictures.
    button.SetBeginColor(RgbColor(90, 90, 90));
    button.SetEndColor(RgbColor(90, 90, 90));
    button.SetBevelWidth(0);
    button.SetTextStyle(tsNormal);
    button.setFont(CrispFont());
    button.SetCaption(QStringLiteral("OK"));
    const QImage raised = button.RenderToImage();
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_FALSE(button.IsUp());
    const QImage pressed = button.RenderToImage();

    bool anyCaption = false;
    // Stops one row and one column early, so that the shifted position x + 1, y + 1 stays inside
    // the picture.
    for (int y = 0; y + 1 < raised.height(); ++y) {
        for (int x = 0; x + 1 < raised.width(); ++x) {
            ASSERT_EQ(PixelAt(pressed, x + 1, y + 1), PixelAt(raised, x, y)) << x << "," << y;
            anyCaption |= PixelAt(raised, x, y) != StepRgb{90, 90, 90};
        }
    }
    // Two blank pictures would pass the shift check as well, so this makes sure that a caption was
    // drawn.
    EXPECT_TRUE(anyCaption);
}

// ---- Mouse --------------------------------------------------------------------

// Records the button's signals in order.
class SignalLog {
public:
    // The lambdas keep a pointer to this log and have no receiver that would end the connection,
    // so the log must stay where it is for as long as the button can send signals.
    explicit SignalLog(TGradBtn& button) {
        QObject::connect(&button, &TGradBtn::clicked, [this] { entries.push_back("click"); });
        QObject::connect(&button, &TGradBtn::mouseDown,
                         [this](Qt::MouseButton b, Qt::MouseButtons buttons, Qt::KeyboardModifiers, QPoint pos) {
                             entries.push_back(Describe("down", b, buttons, pos));
                         });
        QObject::connect(&button, &TGradBtn::mouseUp,
                         [this](Qt::MouseButton b, Qt::MouseButtons buttons, Qt::KeyboardModifiers, QPoint pos) {
                             entries.push_back(Describe("up", b, buttons, pos));
                         });
        QObject::connect(&button, &TGradBtn::mouseEntered, [this] { entries.push_back("enter"); });
        QObject::connect(&button, &TGradBtn::mouseLeft, [this] { entries.push_back("leave"); });
    }
    int Count(const std::string& what) const {
        int n = 0;
        for (const auto& e : entries) n += e == what;
        return n;
    }
    std::vector<std::string> entries;

private:
    // Builds entries such as "down L/L 10,10": the event, the button that caused it, "/L" if the
    // left button alone is held, then the position. A left release reads "up L 12,10", since the
    // button is no longer among those held.
    static std::string Describe(const char* what, Qt::MouseButton b, Qt::MouseButtons buttons, QPoint pos) {
        std::string s = what;
        s += b == Qt::LeftButton ? " L" : b == Qt::RightButton ? " R" : " ?";
        s += buttons == Qt::LeftButton ? "/L" : "";
        return s + " " + std::to_string(pos.x()) + "," + std::to_string(pos.y());
    }
};

TEST(TGradBtn, LeftPressSwapsColoursAndReversesTheBevel) {
    TGradBtn button;
    button.SetBtnHiliteClr(RgbColor(250, 240, 230));
    button.SetBtnShadowClr(RgbColor(20, 30, 40));
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(button.IsUp());
    EXPECT_EQ(button.BeginColor(), clAqua);
    EXPECT_EQ(button.EndColor(), clNavy);

    // An unpressed button given the swapped colours by hand serves as the reference, which shows
    // that the press also rebuilds the gradient and does more than exchange two properties.
    TGradBtn swapped;
    swapped.SetBeginColor(clAqua);
    swapped.SetEndColor(clNavy);
    EXPECT_TRUE(SameFrame(button.RenderGradientToImage(), swapped.RenderGradientToImage()));
    const QImage face = button.RenderToImage();
    // With the default bevel of 1 these two corners belong to the bevel, and their colours have
    // changed places.
    EXPECT_EQ(PixelAt(face, 0, 0), (StepRgb{20, 30, 40}));
    EXPECT_EQ(PixelAt(face, 74, 24), (StepRgb{250, 240, 230}));
}

TEST(TGradBtn, ReleaseOverTheButtonRaisesItThenClicksOnce) {
    TGradBtn button;
    SignalLog log(button);
    bool raisedAtClick = false;
    // Reads the state from inside the signal, because after the release the button is up whether
    // or not it was raised before the click.
    QObject::connect(&button, &TGradBtn::clicked, [&] { raisedAtClick = button.IsUp(); });
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(12, 10));
    // The click comes before the mouse-up signal, so a handler for mouseUp runs after those for
    // clicked.
    EXPECT_EQ(log.entries, (std::vector<std::string>{"down L/L 10,10", "click", "up L 12,10"}));
    EXPECT_TRUE(raisedAtClick);
    EXPECT_TRUE(button.IsUp());
    EXPECT_EQ(button.BeginColor(), clNavy);
    EXPECT_EQ(button.EndColor(), clAqua);
}

TEST(TGradBtn, ReleaseElsewhereRaisesWithoutAClick) {
    TGradBtn button;
    SignalLog log(button);
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10, 10));
    // The button is 75 pixels wide, so x = 200 lies well outside it.
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(200, 10));
    EXPECT_EQ(log.Count("click"), 0);
    EXPECT_TRUE(button.IsUp());
    EXPECT_EQ(button.BeginColor(), clNavy);
}

TEST(TGradBtn, DragOutAndBackInClicksOnce) {
    TGradBtn button;
    SignalLog log(button);
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(&button, QPoint(30, 12));
    EXPECT_FALSE(button.IsUp());

    QTest::mouseMove(&button, QPoint(120, 12));  // out: raised
    EXPECT_TRUE(button.IsUp());
    EXPECT_EQ(button.BeginColor(), clNavy);
    QTest::mouseMove(&button, QPoint(140, 40));  // still out: nothing more
    QTest::mouseMove(&button, QPoint(30, 12));   // in again: pressed
    EXPECT_FALSE(button.IsUp());
    EXPECT_EQ(button.BeginColor(), clAqua);

    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(30, 12));
    EXPECT_TRUE(button.IsUp());
    EXPECT_EQ(button.BeginColor(), clNavy);
    // Crossing the edge with the button held is reported as a release or a press at 0,0, followed
    // by "leave" or "enter". The second move outside adds no entry, and the real release at the
    // end carries its true position.
    EXPECT_EQ(log.entries, (std::vector<std::string>{"down L/L 10,10", "up L/L 0,0", "leave", "down L/L 0,0", "enter",
                                                     "click", "up L 30,12"}));
}

TEST(TGradBtn, DragOutAndReleaseOutsideGivesNoClick) {
    TGradBtn button;
    SignalLog log(button);
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(&button, QPoint(-5, 10));
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(-5, 10));
    EXPECT_EQ(log.entries, (std::vector<std::string>{"down L/L 10,10", "up L/L 0,0", "leave", "up L -5,10"}));
    EXPECT_TRUE(button.IsUp());
    // The colours went back when the pointer left. If the release outside swapped them again, the
    // button would end up with aqua as its begin colour.
    EXPECT_EQ(button.BeginColor(), clNavy);
}

TEST(TGradBtn, PlainPointerCrossingsOnlyReportEnterAndLeave) {
    TGradBtn button;
    SignalLog log(button);
    // The button is not shown, so no real pointer can cross it and the events are sent by hand.
    // With no mouse button held, they must not produce the up and down entries that a drag does.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&button, &enter);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&button, &leave);
    EXPECT_EQ(log.entries, (std::vector<std::string>{"enter", "leave"}));
    EXPECT_TRUE(button.IsUp());
}

TEST_F(ShownButton, RightPressTakesFocusWithoutPressing) {
    SignalLog log(*button);
    ASSERT_FALSE(button->hasFocus());
    QTest::mousePress(button, Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_TRUE(button->hasFocus());
    EXPECT_TRUE(button->IsUp());
    EXPECT_EQ(button->BeginColor(), clNavy);
    QTest::mouseRelease(button, Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_EQ(log.entries, (std::vector<std::string>{"down R 10,10", "up R 10,10"}));
}

TEST_F(ShownButton, LeftPressTakesFocus) {
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(button->hasFocus());
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(10, 10));
}

// ---- Keyboard -----------------------------------------------------------------

TEST(TGradBtn, EnterClicksOnceAndLeavesTheColours) {
    TGradBtn button;
    SignalLog log(button);
    QTest::keyClick(&button, Qt::Key_Return);
    // A click from the keyboard sends no mouseDown or mouseUp, so the log holds this one entry.
    EXPECT_EQ(log.entries, (std::vector<std::string>{"click"}));
    EXPECT_TRUE(button.IsUp());
    EXPECT_EQ(button.BeginColor(), clNavy);
    EXPECT_EQ(button.EndColor(), clAqua);
}

TEST(TGradBtn, OtherKeysDoNotClick) {
    TGradBtn button;
    SignalLog log(button);
    // Qt's own push buttons click on Space; this one must not.
    QTest::keyClick(&button, Qt::Key_Space);
    QTest::keyClick(&button, Qt::Key_A);
    EXPECT_EQ(log.Count("click"), 0);
}

TEST(TGradBtn, KeyPressHandlerCanCancelOrChangeTheKey) {
    TGradBtn button;
    SignalLog log(button);
    // The handler gets the character by reference before the button acts on it, so it can change
    // the outcome: 13 is the carriage return that Enter sends, and turning it into 0 cancels the
    // click.
    button.SetKeyPressHandler([](QChar& key) {
        if (key == QChar(13)) key = QChar(0);
    });
    QTest::keyClick(&button, Qt::Key_Return);
    EXPECT_EQ(log.Count("click"), 0);

    // The opposite direction: an ordinary letter turned into 13 clicks as Enter would. The log
    // still counts from the start, so the 1 below also confirms that the cancelled key added
    // nothing.
    button.SetKeyPressHandler([](QChar& key) {
        if (key == QLatin1Char('x')) key = QChar(13);
    });
    QTest::keyClick(&button, Qt::Key_X);
    EXPECT_EQ(log.Count("click"), 1);
}

TEST_F(ShownButton, AcceleratorClicksOnlyWhileEnabled) {
    SignalLog log(*button);
    button->SetCaption(QStringLiteral("&Go"));
    // The key goes to the window while the line edit has the focus, so the accelerator must work
    // without the button being focused.
    QTest::keyClick(&host, Qt::Key_G, Qt::AltModifier);
    EXPECT_EQ(log.Count("click"), 1);

    button->setEnabled(false);
    QTest::keyClick(&host, Qt::Key_G, Qt::AltModifier);
    EXPECT_EQ(log.Count("click"), 1);

    // A new caption brings its own letter.
    button->setEnabled(true);
    button->SetCaption(QStringLiteral("&Stop"));
    QTest::keyClick(&host, Qt::Key_G, Qt::AltModifier);
    QTest::keyClick(&host, Qt::Key_S, Qt::AltModifier);
    // Just one of the last two keys may count. If the old letter G still worked, the total would
    // be 3.
    EXPECT_EQ(log.Count("click"), 2);
}

TEST(TGradBtn, DisabledButtonStillPaintsItsGradient) {
    TGradBtn button;
    button.SetCaption(QString());
    button.setEnabled(false);
    const QImage face = button.RenderToImage();
    const QImage gradient = button.RenderGradientToImage();
    // Leaves out the outermost ring of pixels, where the default bevel of 1 lies.
    for (int y = 1; y < 24; ++y)
        for (int x = 1; x < 74; ++x) ASSERT_EQ(PixelAt(face, x, y), PixelAt(gradient, x, y));
}

// ---- Focus rectangle ------------------------------------------------------------

TEST_F(ShownButton, FocusRectangleLiesBevelWidthPlusTwoInside) {
    button->SetCaption(QString());
    button->SetBevelWidth(3);
    const QImage unfocused = button->RenderToImage();
    button->setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(button->hasFocus());
    const QImage focused = button->RenderToImage();

    // With a bevel of 3 the inset is 5, so the outline runs from (5, 5) to column 75 - 5 - 1 = 69
    // and row 25 - 5 - 1 = 19.
    const int inset = 3 + 2;
    const int right = 75 - inset - 1;
    const int bottom = 25 - inset - 1;
    int changed = 0;
    for (int y = 0; y < 25; ++y) {
        for (int x = 0; x < 75; ++x) {
            // Checks that pixels which differ lie on the outline, not that the whole outline
            // differs, so a dotted rectangle passes. The checks after the loop make sure that
            // something was drawn, the top-left corner included.
            if (PixelAt(focused, x, y) == PixelAt(unfocused, x, y)) continue;
            ++changed;
            const bool onOutline = ((x == inset || x == right) && y >= inset && y <= bottom) ||
                                   ((y == inset || y == bottom) && x >= inset && x <= right);
            EXPECT_TRUE(onOutline) << x << "," << y;
        }
    }
    EXPECT_GT(changed, 0);
    EXPECT_NE(PixelAt(focused, inset, inset), PixelAt(unfocused, inset, inset));

    button->SetShowFocus(false);
    // The button still has the focus here, so it is the property alone that removes the rectangle.
    EXPECT_TRUE(SameFrame(button->RenderToImage(), unfocused));
}

TEST_F(ShownButton, NoFocusRectangleWithoutTheFocus) {
    button->SetCaption(QString());
    const QImage unfocused = button->RenderToImage();
    button->setFocus();
    QCoreApplication::processEvents();
    // The button gains the focus and loses it again, and its picture must then match the one from
    // before, pixel for pixel.
    other->setFocus();
    QCoreApplication::processEvents();
    EXPECT_TRUE(SameFrame(button->RenderToImage(), unfocused));
}

}  // namespace
}  // namespace ondulix::ui
