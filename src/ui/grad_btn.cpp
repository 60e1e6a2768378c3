/*
 * Runs a push button from input to pixels. Mouse, key, focus and shortcut events change a small
 * shared state (isUp, clickDone, leftHeld_, pointerInside_ and the colours), and update() then
 * leads to paintEvent, which rebuilds the face as an image: gradient, bevel, caption, focus
 * outline, in that order. A press may exchange the two gradient colours, and raising the button
 * exchanges them back. The gradient is painted from ramp_, which is derived from those colours, so
 * UpdateColors has to follow a change to them. Click runs other events and outside handlers, so
 * event code checks a QPointer or returns directly afterwards.
 */
#include "ui/grad_btn.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QFont>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QShortcutEvent>

#include <utility>

namespace ondulix::ui {

namespace {

// Named bundles of look, for a form designer to apply in one go.
struct PresetRow {
    TPreset preset;
    TColor disabledColor;
    TColor beginColor;
    TColor endColor;
    int fontPoints;
    // A plain C string keeps the table constexpr; ApplyPreset builds the QFont from it.
    const char* fontName;
    TColor fontColor;
    bool fontBold;
    TGradientStyle gradientStyle;
    TShadeType textShadeType;
    TTextStyle textStyle;
    TColor txtHiliteClr;
    TColor txtShadowClr;
    TColor btnHiliteClr;
    TColor btnShadowClr;
    bool swapColors;
};

// Values are matched to the PresetRow fields by position, so a new field needs a value at the same
// place in each row. The order of the rows is free, because ApplyPreset searches by the preset
// field. None has no row.
constexpr PresetRow kPresetRows[] = {
    {Hideous, RgbColor(128, 128, 128), RgbColor(0, 0, 128), RgbColor(0, 255, 255), 8, "MS Sans Serif",
     RgbColor(0, 0, 0), false, gsVertCenter, stLight, tsRaised, clBtnHighlight, clBtnShadow, clBtnHighlight,
     clBtnShadow, true},
    {GoldCoast, RgbColor(187, 187, 0), RgbColor(255, 255, 0), RgbColor(128, 128, 0), 10, "Arial", RgbColor(187, 187, 0),
     true, gsVertical, stHeavy, tsRaised, RgbColor(255, 255, 191), RgbColor(113, 113, 0), RgbColor(255, 255, 179),
     RgbColor(97, 97, 97), true},
    {LimeBox, RgbColor(128, 128, 0), RgbColor(0, 0, 0), RgbColor(0, 255, 0), 8, "Courier", RgbColor(0, 128, 0), false,
     gsRectangle, stLight, tsRaised, RgbColor(172, 255, 172), RgbColor(0, 64, 0), clBtnHighlight, clBtnShadow, true},
    {Aluminum, RgbColor(128, 128, 128), RgbColor(206, 206, 206), RgbColor(95, 95, 95), 10, "Times New Roman",
     RgbColor(0, 0, 0), true, gsVertical, stHeavy, tsInset, clBtnHighlight, clBtnShadow, RgbColor(255, 255, 255),
     RgbColor(0, 0, 0), true},
    {SunRise, RgbColor(128, 128, 128), RgbColor(255, 255, 0), RgbColor(255, 0, 0), 8, "MS Sans Serif",
     RgbColor(64, 0, 0), true, gsHorizontal, stHeavy, tsRaised, RgbColor(230, 231, 207), RgbColor(176, 88, 0),
     clBtnHighlight, clBtnShadow, true},
    {BrassedOff, RgbColor(128, 128, 0), RgbColor(255, 255, 206), RgbColor(194, 194, 146), 9, "Verdana",
     RgbColor(128, 0, 0), false, gsElliptic, stLight, tsNormal, RgbColor(255, 255, 239), RgbColor(194, 194, 146),
     RgbColor(255, 255, 239), RgbColor(194, 194, 146), false},
};

// Draws the painters' solid fills with the outline pen off.
class CanvasFill final : public FillTarget {
public:
    // Both settings stay on the painter after this object is gone. That suits the later layers:
    // the bevel uses fillRect, which needs no pen, and the caption sets its own.
    explicit CanvasFill(QPainter& canvas) : canvas_(canvas) {
        canvas_.setPen(Qt::NoPen);
        canvas_.setRenderHint(QPainter::Antialiasing, false);
    }
    void FillRect(const Box& area, StepRgb color) override {
        // Box excludes its right and bottom edges, so the differences are the width and height:
        // left 0 and right 4 fill columns 0 to 3.
        canvas_.fillRect(QRect(area.left, area.top, area.right - area.left, area.bottom - area.top), ToQColor(color));
    }
    void FillEllipse(const Box& box, StepRgb color) override {
        // Nested ellipses shrink toward the centre, and the last box can close up completely.
        if (box.Empty()) return;
        canvas_.setBrush(ToQColor(color));
        canvas_.drawEllipse(QRectF(box.left, box.top, box.right - box.left, box.bottom - box.top));
    }

private:
    static QColor ToQColor(StepRgb c) { return QColor(c.red, c.green, c.blue); }
    QPainter& canvas_;
};

// Stores a property's new value; false when it was already set.
template <typename T>
bool Store(T& field, T value) {
    // The result tells the setter whether anything changed, so setting the same value again costs
    // no repaint.
    if (field == value) return false;
    field = value;
    return true;
}

// A freshly made bitmap is white until something is drawn on it.
QImage NewPaintBitmap(int width, int height) {
    // PaintFocusRect casts the rows of this image to QRgb, so the format has to stay at 32 bits a
    // pixel.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

}  // namespace

QImage PaintGradientImage(TGradientStyle style, const GradientRamp& ramp, int width, int height) {
    // A QPainter cannot work on an image without pixels, so the caller gets a null image for an
    // empty size.
    if (width <= 0 || height <= 0) return {};
    QImage paintBitmap = NewPaintBitmap(width, height);
    QPainter canvas(&paintBitmap);
    CanvasFill fill(canvas);
    PaintGradient(style, ramp, width, height, fill);
    return paintBitmap;
}

// The fields are set directly because the setters compare with the old value, and several of these
// fields have none before this point.
TGradBtn::TGradBtn(QWidget* owner) : QWidget(owner) {
    presets_ = None;
    disabledColor_ = clGrayText;
    beginColor_ = clNavy;
    endColor_ = clAqua;
    QFont captionFont(QStringLiteral("MS Sans Serif"));
    captionFont.setPointSize(8);
    setFont(captionFont);
    fontColor_ = clBlack;
    gradientStyle_ = gsVertCenter;
    textShadeType_ = stLight;
    textStyle_ = tsRaised;
    swapColors_ = true;
    txtHiliteClr_ = clBtnHighlight;
    txtShadowClr_ = clBtnShadow;
    btnHiliteClr_ = clBtnHighlight;
    btnShadowClr_ = clBtnShadow;
    // Needs both colours set above. Navy to aqua gives differences of 0 for red, 255 for green and
    // 127 for blue.
    UpdateColors();
    bevelWidth_ = 1;
    resize(75, 25);
    isUp = true;
    // Paint covers every pixel, so nothing behind the button is ever drawn first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    showFocus_ = true;
    SetTabStop(true);
    alignment_ = taCenter;
}

// Reads the stored bytes without a palette lookup, so the two gradient colours have to be plain
// ones; a system colour would enter the ramp as its number in red.
void TGradBtn::UpdateColors() { ramp_ = GradientRamp::Between(beginColor_, endColor_); }

// Exchanges the properties themselves, so BeginColor() returns the other colour while a swapped
// button is down. A second call restores both, which is how press and raise undo each other.
void TGradBtn::SwapGradient() {
    std::swap(beginColor_, endColor_);
    UpdateColors();
}

// ---- Properties -------------------------------------------------------------

void TGradBtn::SetBevelWidth(int value) {
    if (value == bevelWidth_) return;
    // At 75 by 25 the limits are 75 / 2 - 5 = 32 and 25 / 2 - 5 = 7, so 0 to 7 pass. With a side
    // under 10 the limit is negative and even 0 is refused. The check uses the size at the time of
    // the call; PaintBevel copes with a later shrink.
    if (value < 0 || value > width() / 2 - 5 || value > height() / 2 - 5) return;
    bevelWidth_ = value;
    update();
}

void TGradBtn::SetDisabledColor(TColor value) {
    if (Store(disabledColor_, value)) update();
}
void TGradBtn::SetBtnHiliteClr(TColor value) {
    if (Store(btnHiliteClr_, value)) update();
}
void TGradBtn::SetBtnShadowClr(TColor value) {
    if (Store(btnShadowClr_, value)) update();
}
void TGradBtn::SetTxtHiliteClr(TColor value) {
    if (Store(txtHiliteClr_, value)) update();
}
void TGradBtn::SetTxtShadowClr(TColor value) {
    if (Store(txtShadowClr_, value)) update();
}
void TGradBtn::SetBeginColor(TColor value) {
    if (!Store(beginColor_, value)) return;
    // The painters see only the ramp, so without this the next repaint would still show the old
    // colour.
    UpdateColors();
    update();
}
void TGradBtn::SetEndColor(TColor value) {
    if (!Store(endColor_, value)) return;
    UpdateColors();
    update();
}
// The flag is read only when the button goes down or comes up, so there is nothing to repaint
// here.
void TGradBtn::SetSwapColors(bool value) { swapColors_ = value; }
void TGradBtn::SetShowFocus(bool value) { showFocus_ = value; }
void TGradBtn::SetGradientStyle(TGradientStyle value) {
    if (Store(gradientStyle_, value)) update();
}
void TGradBtn::SetTextStyle(TTextStyle value) {
    if (Store(textStyle_, value)) update();
}
void TGradBtn::SetTextShadeType(TShadeType value) {
    if (Store(textShadeType_, value)) update();
}
void TGradBtn::SetAlignment(TAlignment value) {
    if (Store(alignment_, value)) update();
}
void TGradBtn::SetFontColor(TColor value) {
    if (Store(fontColor_, value)) update();
}

void TGradBtn::SetCaption(const QString& value) {
    if (caption_ == value) return;
    caption_ = value;
    // The shortcut comes from the caption's mnemonic, so it has to be renewed with the text.
    GrabAccelerator();
    update();
}

void TGradBtn::SetTabStop(bool value) {
    tabStop_ = value;
    // The mouse gives the focus in MouseDown, by the button's own rule.
    setFocusPolicy(value ? Qt::TabFocus : Qt::NoFocus);
}

void TGradBtn::SetPresets(TPreset value) {
    if (value == presets_) return;
    if (!IsDesigning()) return;
    presets_ = value;
    // Choosing None records the value but keeps the look the last preset left.
    if (value == None) return;
    ApplyPreset(value);
    // ApplyPreset writes the fields without their setters, so the ramp and the repaint are taken
    // care of here, once for the whole bundle.
    UpdateColors();
    update();
}

// Copies the matching row and changes nothing if there is none. Bevel width, alignment, caption
// and focus display are not part of a preset and keep their values.
void TGradBtn::ApplyPreset(TPreset preset) {
    for (const PresetRow& row : kPresetRows) {
        if (row.preset != preset) continue;
        disabledColor_ = row.disabledColor;
        beginColor_ = row.beginColor;
        endColor_ = row.endColor;
        QFont presetFont(QString::fromLatin1(row.fontName));
        presetFont.setPointSize(row.fontPoints);
        presetFont.setBold(row.fontBold);
        setFont(presetFont);
        fontColor_ = row.fontColor;
        gradientStyle_ = row.gradientStyle;
        textShadeType_ = row.textShadeType;
        textStyle_ = row.textStyle;
        txtHiliteClr_ = row.txtHiliteClr;
        txtShadowClr_ = row.txtShadowClr;
        btnHiliteClr_ = row.btnHiliteClr;
        btnShadowClr_ = row.btnShadowClr;
        swapColors_ = row.swapColors;
        return;
    }
}

// ---- Painting ---------------------------------------------------------------

QColor TGradBtn::Resolve(TColor c) const { return ResolveColor(c, palette()); }

QImage TGradBtn::RenderGradientToImage() const { return PaintGradientImage(gradientStyle_, ramp_, width(), height()); }

QImage TGradBtn::RenderToImage() const {
    const int w = width();
    const int h = height();
    if (w <= 0 || h <= 0) return {};
    QImage paintBitmap = NewPaintBitmap(w, h);
    {
        // The inner block ends the painter before PaintFocusRect changes the pixels directly.
        QPainter canvas(&paintBitmap);
        {
            CanvasFill fill(canvas);
            PaintGradient(gradientStyle_, ramp_, w, h, fill);
        }
        PaintBevel(canvas);
        PaintCaption(canvas);
    }
    // Drawn last because it inverts what is already there. With a bevel of 1 the inset is 3, so at
    // 75 by 25 the outline covers columns 3 to 71 and rows 3 to 21.
    if (!IsDesigning() && showFocus_ && hasFocus()) {
        const int inset = bevelWidth_ + 2;
        PaintFocusRect(paintBitmap, inset, inset, w - inset, h - inset);
    }
    return paintBitmap;
}

void TGradBtn::PaintBevel(QPainter& canvas) const {
    // Nested one-pixel outlines from the edge inward; the lit colour takes the
    // top and left lines, the other the bottom and right lines with both far
    // corners.
    const QColor lit = Resolve(isUp ? btnHiliteClr_ : btnShadowClr_);
    // Exchanging the two colours while the button is down makes the same lines look sunken.
    const QColor shaded = Resolve(isUp ? btnShadowClr_ : btnHiliteClr_);
    // At 75 by 25 the first outline has right 74 and bottom 24. The lit lines stop at column 73
    // and row 23, which leaves the corners (74, 0) and (0, 24) to the shaded lines.
    for (int k = 0; k < bevelWidth_; ++k) {
        const int left = k;
        const int top = k;
        const int right = width() - 1 - k;    // inclusive
        const int bottom = height() - 1 - k;  // inclusive
        // Each outline is two pixels smaller than the one before, so once one has no room the rest
        // have none either.
        if (right < left || bottom < top) break;
        canvas.fillRect(QRect(left, top, right - left, 1), lit);
        canvas.fillRect(QRect(left, top, 1, bottom - top), lit);
        canvas.fillRect(QRect(right, top, 1, bottom - top + 1), shaded);
        canvas.fillRect(QRect(left, bottom, right - left + 1, 1), shaded);
    }
}

void TGradBtn::PaintCaption(QPainter& canvas) const {
    // Has to come before the measuring below, which uses the painter's current font.
    canvas.setFont(font());
    // Measuring a fixed letter keeps the vertical position the same for every caption, whatever
    // its text. A height of 13 in a button 25 high gives top = 12 / 2 - 1 = 5.
    const int th = canvas.fontMetrics().size(0, QStringLiteral("W")).height();
    const int top = (height() - th) / 2 - 1;
    // Left 1, right W - 3 and bottom top + th - 1, the right and bottom excluded.
    QRect base(1, top, (width() - 3) - 1, th - 1);
    // The text moves one pixel right and down with the press.
    if (!isUp) base.translate(1, 1);

    // TextShowMnemonic hides the & and underlines the letter after it, the same letter
    // GrabAccelerator takes its shortcut from.
    int flags = Qt::AlignTop | Qt::TextExpandTabs | Qt::TextShowMnemonic;
    switch (alignment_) {
        case taLeftJustify:
            flags |= Qt::AlignLeft;
            break;
        case taRightJustify:
            flags |= Qt::AlignRight;
            break;
        case taCenter:
            flags |= Qt::AlignHCenter;
            break;
    }
    // Draws the caption once, moved diagonally by offset. The clip moves along and cuts off text
    // that is too long; save and restore keep clip and pen from reaching later drawing.
    const auto pass = [&](int offset, TColor color) {
        const QRect r = base.translated(offset, offset);
        canvas.save();
        canvas.setClipRect(r);
        canvas.setPen(Resolve(color));
        canvas.drawText(r, flags, caption_);
        canvas.restore();
    };

    // Heavy shading adds the shadow pass; light shading draws the highlight alone.
    const bool heavy = textShadeType_ == stHeavy;
    // A disabled button ignores textStyle_ and takes the inset arrangement with its own text
    // colour.
    if (!isEnabled()) {
        if (heavy) pass(0, txtShadowClr_);
        pass(2, txtHiliteClr_);
        pass(1, disabledColor_);
        return;
    }
    // Offset 0 lies up and left of the text, offset 2 down and right. Raised puts the highlight at
    // 0 and inset puts it at 2.
    switch (textStyle_) {
        case tsNormal:
            break;
        case tsRaised:
            pass(0, txtHiliteClr_);
            if (heavy) pass(2, txtShadowClr_);
            break;
        case tsInset:
            if (heavy) pass(0, txtShadowClr_);
            pass(2, txtHiliteClr_);
            break;
    }
    // Comes last so it covers the edges, and at offset 1 in each style, so changing the style does
    // not move the text.
    pass(1, fontColor_);
}

void TGradBtn::PaintFocusRect(QImage& image, int left, int top, int right, int bottom) {
    // The dotted focus outline: every other pixel of the outline inverted, so it
    // shows on any gradient. Right and bottom are excluded.
    if (right <= left || bottom <= top) return;
    const auto invert = [&](int x, int y) {
        // Counted from the outline's own corner, so the top left pixel is always inverted and the
        // dots run on evenly round the corners.
        if (((x - left) + (y - top)) % 2 != 0) return;
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Flips red, green and blue and leaves the top byte alone. A second flip would restore the
        // pixel, so the loops below must visit each one only once.
        row[x] ^= 0x00FFFFFFu;
    };
    for (int x = left; x < right; ++x) {
        invert(x, top);
        // In an outline one row high the bottom row is the top row, and inverting it again would
        // erase the dots.
        if (bottom - 1 != top) invert(x, bottom - 1);
    }
    // Skips the first and last rows, whose corners the loop above has done.
    for (int y = top + 1; y < bottom - 1; ++y) {
        invert(left, y);
        if (right - 1 != left) invert(right - 1, y);
    }
}

void TGradBtn::paintEvent(QPaintEvent*) {
    const QImage paintBitmap = RenderToImage();
    if (paintBitmap.isNull()) return;
    QPainter surface(this);
    surface.drawImage(0, 0, paintBitmap);
}

// ---- Pressing and clicking --------------------------------------------------

void TGradBtn::MouseDown(Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                         QPoint pos) {
    // Listeners hear of every press, including one with another button or while the button is
    // already down.
    emit mouseDown(button, buttons, modifiers, pos);
    // A further press while the button is down must not exchange the colours a second time.
    if (!isUp) return;
    // Only the left button pushes the face in; the others just give it the focus.
    if (button == Qt::LeftButton) {
        isUp = false;
        if (swapColors_) SwapGradient();
    }
    setFocus(Qt::MouseFocusReason);
    update();
}

void TGradBtn::MouseUp(Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPoint pos) {
    emit mouseUp(button, buttons, modifiers, pos);
    // On a release over the button mouseReleaseEvent runs Click first, which sets this flag; the
    // mouseUp signal has still gone out above.
    if (clickDone) {
        // The click that came first has raised the button already.
        clickDone = false;
        return;
    }
    // Reached with the button down when the pointer is dragged off it, for example; no click
    // follows from here.
    if (!isUp) {
        if (swapColors_) SwapGradient();
        isUp = true;
        update();
    }
}

void TGradBtn::Click() {
    // Keyboard and shortcut clicks usually find the button up, and then there is nothing to raise
    // and no release to mark.
    if (!isUp) {
        clickDone = true;
        if (swapColors_) SwapGradient();
        isUp = true;
    }
    update();
    // Let the raised look reach the screen before the handler runs, which may
    // take a while or open a window.
    const QPointer<TGradBtn> self(this);
    // update() only schedules the repaint; this call delivers it. Other waiting events run too,
    // and one of them may destroy the button, hence the check below.
    QCoreApplication::processEvents();
    if (!self) return;
    emit clicked();
}

void TGradBtn::KeyPress(QChar& key) {
    // The handler gets the character by reference before the test, so it can stop a Return or turn
    // another key into one.
    if (keyPressHandler_) keyPressHandler_(key);
    if (key == QChar(13)) Click();
}

void TGradBtn::PointerEntered() {
    pointerInside_ = true;
    // Dragging back in with the left button held presses the button again. Listeners receive a
    // mouseDown at (0, 0), not at the real position.
    if (leftHeld_) MouseDown(Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, QPoint(0, 0));
    emit mouseEntered();
}

void TGradBtn::PointerLeft() {
    pointerInside_ = false;
    // Raises the button without a click. leftHeld_ stays set, so coming back presses it again.
    if (leftHeld_) MouseUp(Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, QPoint(0, 0));
    emit mouseLeft();
}

void TGradBtn::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton) leftHeld_ = true;
    // The pointer is over the button now, whether or not an enter was seen.
    pointerInside_ = rect().contains(pos);
    MouseDown(event->button(), event->buttons(), event->modifiers(), pos);
}

void TGradBtn::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const Qt::MouseButton button = event->button();
    const Qt::MouseButtons buttons = event->buttons();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (button == Qt::LeftButton) {
        const bool pressedHere = leftHeld_;
        // Cleared before Click, which lets other events run; a pointer crossing handled there must
        // not count as a drag.
        leftHeld_ = false;
        // A click is a left release over the button after a left press on it;
        // it runs before the release's own handling.
        if (pressedHere && rect().contains(pos)) {
            const QPointer<TGradBtn> self(this);
            Click();
            // The clicked handler may have destroyed the button, for instance by closing its
            // window.
            if (!self) return;
        }
    }
    MouseUp(button, buttons, modifiers, pos);
}

void TGradBtn::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    emit mouseMoved(event->buttons(), event->modifiers(), pos);
    // Without a held left button, crossings are left to enterEvent and leaveEvent.
    if (!leftHeld_) return;
    const bool inside = rect().contains(pos);
    if (inside == pointerInside_) return;
    if (inside)
        PointerEntered();
    else
        PointerLeft();
}

void TGradBtn::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    // A press or a move may have noted the crossing already; the test keeps it from being reported
    // twice.
    if (!pointerInside_) PointerEntered();
}

void TGradBtn::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if (pointerInside_) PointerLeft();
}

void TGradBtn::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    // Keys without text, such as the arrows, skip the handler and go to the default handling.
    if (text.isEmpty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    QChar key = text.front();
    const QPointer<TGradBtn> self(this);
    KeyPress(key);
    if (!self) return;
    // Tests the character as the handler left it: a cancelled key and Return stop here, others go
    // on to the default handling.
    if (key == QChar(0) || key == QChar(13))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

void TGradBtn::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    if (!IsDesigning()) update();
}

void TGradBtn::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    if (!IsDesigning()) update();
}

void TGradBtn::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // PaintCaption draws a disabled caption with other colours and passes.
    if (event->type() == QEvent::EnabledChange) update();
}

// ---- Accelerator ------------------------------------------------------------

void TGradBtn::GrabAccelerator() {
    // Without this the letter of the old caption would go on clicking the button. An id of 0 means
    // that no shortcut is held.
    if (acceleratorId_ != 0) releaseShortcut(acceleratorId_);
    acceleratorId_ = 0;
    // Qt reads "&Save" as Alt+S; a caption without a mnemonic gives an empty sequence and no
    // shortcut.
    const QKeySequence accelerator = QKeySequence::mnemonic(caption_);
    if (!accelerator.isEmpty()) acceleratorId_ = grabShortcut(accelerator);
}

bool TGradBtn::event(QEvent* event) {
    if (event->type() == QEvent::Shortcut && acceleratorId_ != 0) {
        const auto* shortcut = static_cast<QShortcutEvent*>(event);
        if (shortcut->shortcutId() == acceleratorId_ && isEnabled()) {
            Click();
            // Returns without touching a member, since the click may have destroyed the button.
            return true;
        }
    }
    return QWidget::event(event);
}

}  // namespace ondulix::ui
