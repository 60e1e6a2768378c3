// TGradBtn: a push button that paints itself with a colour gradient.
//
// The face is one of six gradient layouts (ui/gradient.h), framed by a bevel
// that flips when the button is pressed, with a caption that can be drawn
// plain, raised or inset, and a dotted focus rectangle. While pressed it can
// show its gradient with the two colours exchanged (SwapColors).
//
// Everything is drawn into an off-screen image of the button's size and shown
// with one copy, and the background is never erased, so the button does not
// flicker. RenderToImage runs the same drawing for inspection.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include <QImage>
#include <QString>
#include <QWidget>

#include "ui/color.h"
#include "ui/gradient.h"

class QPainter;

namespace ondulix::ui {

enum TTextStyle : std::uint8_t { tsNormal, tsRaised, tsInset };
enum TShadeType : std::uint8_t { stLight, stHeavy };
enum TPreset : std::uint8_t { None, Hideous, GoldCoast, LimeBox, Aluminum, SunRise, BrassedOff };
enum TAlignment : std::uint8_t { taLeftJustify, taRightJustify, taCenter };

// The gradient alone, as a button of that size and those colours paints it
// before its bevel and caption.
QImage PaintGradientImage(TGradientStyle style, const GradientRamp& ramp, int width, int height);

class TGradBtn : public QWidget {
    Q_OBJECT

public:
    // May change the typed character or cancel it by setting it to QChar(0).
    using KeyPressHandler = std::function<void(QChar& key)>;

    explicit TGradBtn(QWidget* owner = nullptr);

    int BevelWidth() const { return bevelWidth_; }
    TColor DisabledColor() const { return disabledColor_; }
    TColor BtnHiliteClr() const { return btnHiliteClr_; }
    TColor BtnShadowClr() const { return btnShadowClr_; }
    TColor TxtHiliteClr() const { return txtHiliteClr_; }
    TColor TxtShadowClr() const { return txtShadowClr_; }
    TColor BeginColor() const { return beginColor_; }
    TColor EndColor() const { return endColor_; }
    bool SwapColors() const { return swapColors_; }
    bool ShowFocus() const { return showFocus_; }
    TGradientStyle GradientStyle() const { return gradientStyle_; }
    TTextStyle TextStyle() const { return textStyle_; }
    TShadeType TextShadeType() const { return textShadeType_; }
    TPreset Presets() const { return presets_; }
    TAlignment Alignment() const { return alignment_; }
    const QString& Caption() const { return caption_; }
    TColor FontColor() const { return fontColor_; }
    bool TabStop() const { return tabStop_; }

    // Each setter does nothing when the value is the one already set.
    // BevelWidth takes only values from 0 to min(W div 2, H div 2) - 5 and
    // ignores any other without a word.
    void SetBevelWidth(int value);
    void SetDisabledColor(TColor value);
    void SetBtnHiliteClr(TColor value);
    void SetBtnShadowClr(TColor value);
    void SetTxtHiliteClr(TColor value);
    void SetTxtShadowClr(TColor value);
    void SetBeginColor(TColor value);
    void SetEndColor(TColor value);
    void SetSwapColors(bool value);  // shows at the next repaint
    void SetShowFocus(bool value);   // shows at the next repaint
    void SetGradientStyle(TGradientStyle value);
    void SetTextStyle(TTextStyle value);
    void SetTextShadeType(TShadeType value);
    // Presets apply only while a form is being designed; otherwise the value is
    // ignored and Presets stays None.
    void SetPresets(TPreset value);
    void SetAlignment(TAlignment value);
    void SetCaption(const QString& value);
    void SetFontColor(TColor value);
    void SetTabStop(bool value);
    void SetKeyPressHandler(KeyPressHandler handler) { keyPressHandler_ = std::move(handler); }

    // Drawn raised (true) or pressed (false).
    bool IsUp() const { return isUp; }
    // The split colour bytes the gradient is painted from.
    const GradientRamp& Ramp() const { return ramp_; }

    // The whole face as Paint shows it, and the gradient alone, before the
    // bevel, caption and focus rectangle are drawn over it.
    QImage RenderToImage() const;
    QImage RenderGradientToImage() const;

    // Exchanges BeginColor and EndColor; no repaint of its own.
    void SwapGradient();
    // Raises a pressed button, repaints, lets pending events run so the raised
    // look reaches the screen, then emits clicked().
    void Click();

signals:
    void clicked();
    void mouseDown(Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPoint pos);
    void mouseUp(Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPoint pos);
    void mouseMoved(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPoint pos);
    void mouseEntered();
    void mouseLeft();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

    // No form designer exists in this program, so this stays false; a build
    // with one would switch it on while a form is edited.
    bool IsDesigning() const { return designing_; }
    void SetDesigning(bool designing) { designing_ = designing; }

private:
    void UpdateColors();
    void MouseDown(Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPoint pos);
    void MouseUp(Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPoint pos);
    void KeyPress(QChar& key);
    void PointerEntered();
    void PointerLeft();
    void ApplyPreset(TPreset preset);
    void GrabAccelerator();

    void PaintBevel(QPainter& canvas) const;
    void PaintCaption(QPainter& canvas) const;
    static void PaintFocusRect(QImage& image, int left, int top, int right, int bottom);
    QColor Resolve(TColor c) const;

    GradientRamp ramp_;  // beginRed ... deltaBlue
    TColor disabledColor_;
    TColor btnHiliteClr_;
    TColor btnShadowClr_;
    TColor txtHiliteClr_;
    TColor txtShadowClr_;
    TColor beginColor_;
    TColor endColor_;
    bool swapColors_;
    bool showFocus_;
    TGradientStyle gradientStyle_;
    TTextStyle textStyle_;
    TShadeType textShadeType_;
    TAlignment alignment_;
    int bevelWidth_;
    bool isUp = true;
    bool clickDone = false;
    TPreset presets_ = None;

    QString caption_;
    TColor fontColor_ = clBlack;
    bool tabStop_ = true;
    KeyPressHandler keyPressHandler_;
    int acceleratorId_ = 0;
    bool designing_ = false;
    // Pointer tracking: Qt sends no enter or leave while a button is held down
    // on the control, so crossings are found from the moves as well.
    bool leftHeld_ = false;  // the left button went down here and is still down
    bool pointerInside_ = false;
};

}  // namespace ondulix::ui
