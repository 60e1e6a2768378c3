// A right-aligned single-line field for whole numbers. The control lock finds
// the effect fields by this class.
#pragma once

#include <QLineEdit>

namespace ondulix {

class NumberEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit NumberEdit(QWidget* parent = nullptr);
};

// Lets the main menu's picture shortcuts (Ctrl+C, Ctrl+V, Ctrl+B) win over a
// text field's own claim on those keys, so they always act on pictures.
class PictureShortcutFilter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace ondulix
