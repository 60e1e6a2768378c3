/*
 * Paints a picture into a widget and reports left clicks on it. SetPicture and SetFitted settle
 * the widget's size and schedule a repaint, while code that writes through Picture() has to ask
 * for one itself.
 */
#include "app/window/image_control.h"

#include <QMouseEvent>
#include <QPainter>

#include "app/window/qt_pictures.h"

namespace ondulix {

ImageControl::ImageControl(Mode mode, QWidget* parent) : QWidget(parent), mode_(mode) {
    // Qt no longer clears the background before a paint, so paintEvent fills the control itself
    // when there is no picture.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ImageControl::SetPicture(const QImage& picture) {
    picture_ = picture.copy();
    if (mode_ == Mode::AutoSize && !fitted_) resize(picture_.size());
    update();
}

void ImageControl::SetFitted(bool fitted) {
    fitted_ = fitted;
    // Leaving the fitted state undoes the owner's size: a 640 x 480 picture shown at 320 x 240
    // returns to 640 x 480.
    if (mode_ == Mode::AutoSize && !fitted_) resize(picture_.size());
    update();
}

void ImageControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (picture_.isNull()) {
        painter.fillRect(rect(), palette().window());
        return;
    }
    // The pixels may have changed since the last paint without the control
    // being told (the preview draws straight into them), so convert afresh.
    const QImage* shown = &picture_;
    if (picture_.format() == QImage::Format_BGR888) {
        ToScreenFormat(picture_, screen_);
        shown = &screen_;
    }
    if (mode_ == Mode::Stretch) {
        painter.drawImage(rect(), *shown);
    } else if (fitted_ && size() != shown->size()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(rect(), *shown);
    } else {
        painter.drawImage(0, 0, *shown);
    }
}

void ImageControl::mousePressEvent(QMouseEvent* event) { pressed_ = event->button() == Qt::LeftButton; }

void ImageControl::mouseReleaseEvent(QMouseEvent* event) {
    // Dragging off the control before letting go cancels the click.
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    if (click) emit clicked();
}

}  // namespace ondulix
