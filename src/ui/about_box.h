// TfAbout: the About box, a small modal window with the program's name, its
// version and a gradient "OK" button.
//
// The main window makes one at start and shows it with exec() from
// Help > "About"; the box lives until the program ends. Its modal loop keeps
// the main window's timer running, so a preview goes on behind it.
#pragma once

#include <optional>

#include <QDialog>
#include <QPoint>
#include <QSize>

class QLabel;

namespace ondulix::ui {

class TGradBtn;

class TfAbout : public QDialog {
    Q_OBJECT

public:
    // The box's size with its frame, and the client size that gives it under a
    // classic sizeable frame (4-pixel borders, 19-pixel caption).
    static constexpr QSize kOuterSize{251, 134};
    static constexpr QSize kClientSize{243, 107};

    explicit TfAbout(QWidget* parent = nullptr);

    QLabel* Label1() const { return label1_; }
    TGradBtn* GradBtn1() const { return gradBtn1_; }

    // Centred on the screen the first time; afterwards where it was when it
    // was last closed. The focus is on "OK" whenever the box opens.
    void setVisible(bool visible) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private slots:
    void GradBtn1Click();

private:
    QLabel* label1_;
    TGradBtn* gradBtn1_;
    std::optional<QPoint> lastPosition_;
};

}  // namespace ondulix::ui
