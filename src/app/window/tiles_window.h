// The tiles window: frames tiled over its whole client area. It keeps only the
// last frame drawn, dropped whenever the window is resized, so an uncovered or
// enlarged area shows the window colour until the next frame.
#pragma once

#include <QImage>
#include <QWidget>

#include "image/fast_dib.h"

namespace ondulix {

class TfTiles : public QWidget {
    Q_OBJECT
public:
    explicit TfTiles(QWidget* parent = nullptr);

    // Tiles the frame over the client area as it is now.
    void DrawTiles(const FastDIB& frame);
    const QImage& Shown() const { return shown_; }

signals:
    void FormHide();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage shown_;
};

}  // namespace ondulix
