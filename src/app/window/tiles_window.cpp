/*
 * Tiles each frame into an image of the window's present size, keeps it and paints it at once; a
 * resize drops it, leaving the plain button colour.
 */
#include "app/window/tiles_window.h"

#include <QHideEvent>
#include <QPainter>

namespace ondulix {

TfTiles::TfTiles(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("fTiles"));
    setWindowTitle(QStringLiteral("Ondulix"));
    // Qt no longer clears the background, so paintEvent has to fill the whole rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    move(58, 64);
    resize(640, 480);
}

void TfTiles::DrawTiles(const FastDIB& frame) {
    QImage image(size(), QImage::Format_BGR888);
    image.fill(palette().color(QPalette::Button));
    frame.TileTo({image.bits(), image.width(), image.height(), image.bytesPerLine()}, 0, 0, image.width(),
                 image.height());
    shown_ = std::move(image);
    repaint();
}

void TfTiles::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    if (!shown_.isNull()) painter.drawImage(0, 0, shown_);
}

// A click anywhere in the window closes it.
void TfTiles::mousePressEvent(QMouseEvent*) { close(); }

void TfTiles::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Spontaneous hides come from the window system, as on minimising; only the program's own,
    // close() included, are announced.
    if (!event->spontaneous()) emit FormHide();
}

void TfTiles::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    shown_ = QImage();
}

}  // namespace ondulix
