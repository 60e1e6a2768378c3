// An image control: shows its own copy of a picture, either at the picture's
// size (the control sizes itself to it) or stretched to the control.
#pragma once

#include <QImage>
#include <QWidget>

namespace ondulix {

class ImageControl : public QWidget {
    Q_OBJECT
public:
    enum class Mode { AutoSize, Stretch };
    ImageControl(Mode mode, QWidget* parent = nullptr);

    // The control keeps a copy: later changes of the caller's image never reach it.
    void SetPicture(const QImage& picture);
    // An AutoSize control that is fitted keeps the size its owner gives it and
    // shows the picture scaled to it; the picture itself keeps its size.
    void SetFitted(bool fitted);
    QImage& Picture() { return picture_; }
    const QImage& Picture() const { return picture_; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Mode mode_;
    bool fitted_ = false;
    QImage picture_;
    QImage screen_;  // picture_ as last painted, in the screen's format
    bool pressed_ = false;
};

}  // namespace ondulix
