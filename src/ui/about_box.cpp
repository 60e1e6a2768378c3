/*
 * Builds the box once in the constructor and afterwards only shows and hides it. Both directions
 * pass through setVisible, which places the box before it appears and records its position before
 * it goes, so lastPosition_ carries the place from one showing to the next. The OK button's click
 * leads to close(), which hides the dialog and so takes the same path.
 */
#include "ui/about_box.h"

#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <QStringList>

#include "ondulix_version.h"
#include "ui/grad_btn.h"

namespace ondulix::ui {

namespace {

// The box's own icon: a small elliptic gradient in the OK button's colours.
QIcon AboutIcon() {
    // The same two colours and style are set on the button in the constructor; change them
    // together to keep icon and button alike.
    const GradientRamp ramp = GradientRamp::Between(RgbColor(208, 255, 206), RgbColor(146, 156, 194));
    return QIcon(QPixmap::fromImage(PaintGradientImage(gsElliptic, ramp, 32, 32)));
}

}  // namespace

// The label and the button are children of the box, so Qt deletes them with it.
TfAbout::TfAbout(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About Ondulix"));
    setWindowIcon(AboutIcon());
    // A box of one size: no maximise button, no resizing.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(kClientSize);

    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(240, 251, 255));
    setPalette(pal);
    setAutoFillBackground(true);

    QFont boxFont(QStringLiteral("MS Sans Serif"));
    boxFont.setPointSize(8);
    // Child widgets inherit this font; the label keeps it, while the button gets its own below.
    setFont(boxFont);

    // No background of its own, so the box's colour shows through.
    label1_ = new QLabel(this);
    label1_->setObjectName(QStringLiteral("Label1"));
    label1_->setGeometry(8, 3, 98, 91);
    label1_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label1_->setAutoFillBackground(false);
    QPalette labelPal = label1_->palette();
    labelPal.setColor(QPalette::WindowText, QColor(255, 0, 0));
    label1_->setPalette(labelPal);
    // The empty strings become blank lines between the entries once joined.
    label1_->setText(QStringList{QStringLiteral("Ondulix"), QString(),
                                 QStringLiteral("Version ") + QLatin1String(kVersion), QString(),
                                 QStringLiteral("Ondulix team"), QString(), QStringLiteral("2026")}
                         .join(QLatin1Char('\n')));

    gradBtn1_ = new TGradBtn(this);
    gradBtn1_->setObjectName(QStringLiteral("GradBtn1"));
    gradBtn1_->setGeometry(139, 35, 75, 25);
    gradBtn1_->SetCaption(QStringLiteral("OK"));
    gradBtn1_->SetBevelWidth(1);
    gradBtn1_->SetDisabledColor(clOlive);
    gradBtn1_->SetBtnHiliteClr(RgbColor(255, 255, 239));
    gradBtn1_->SetBtnShadowClr(RgbColor(194, 194, 146));
    gradBtn1_->SetTxtHiliteClr(RgbColor(255, 255, 239));
    gradBtn1_->SetTxtShadowClr(RgbColor(194, 194, 146));
    gradBtn1_->SetBeginColor(RgbColor(208, 255, 206));
    gradBtn1_->SetEndColor(RgbColor(146, 156, 194));
    gradBtn1_->SetGradientStyle(gsElliptic);
    gradBtn1_->SetTextStyle(tsNormal);
    QFont buttonFont(QStringLiteral("Verdana"));
    buttonFont.setPixelSize(12);
    gradBtn1_->setFont(buttonFont);
    gradBtn1_->SetFontColor(clMaroon);
    gradBtn1_->SetTabStop(true);
    connect(gradBtn1_, &TGradBtn::clicked, this, &TfAbout::GradBtn1Click);
}

void TfAbout::setVisible(bool visible) {
    // Only a real change of state counts: showing a visible box again does not move it, and hiding
    // a hidden one does not overwrite the stored position.
    if (visible && !isVisible()) {
        if (lastPosition_) {
            move(*lastPosition_);
        } else {
            const QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
            if (screen) {
                const QRect area = screen->geometry();
                // move() places the frame's corner, hence the outer size. On a 1920 x 1080 screen
                // at (0, 0) the box goes to (834, 473); adding the area's origin keeps it on the
                // right screen when there are several.
                move(area.x() + (area.width() - kOuterSize.width()) / 2,
                     area.y() + (area.height() - kOuterSize.height()) / 2);
            }
        }
        // The only control in the tab order: it has the focus whenever the box opens.
        gradBtn1_->setFocus(Qt::OtherFocusReason);
    } else if (!visible && isVisible()) {
        // Read while the box is still shown. pos() includes the frame, as move() does, so the box
        // does not creep by the frame's size at each opening.
        lastPosition_ = pos();
    }
    QDialog::setVisible(visible);
}

void TfAbout::keyPressEvent(QKeyEvent* event) {
    // The box closes by "OK" or its close box only, not by Escape.
    if (event->key() == Qt::Key_Escape) {
        // QDialog's own handler would reject the dialog on Escape, so the key is consumed before
        // reaching it.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfAbout::GradBtn1Click() { close(); }

}  // namespace ondulix::ui
