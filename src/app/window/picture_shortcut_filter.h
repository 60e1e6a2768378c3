// Lets the main menu's picture shortcuts (Ctrl+C, Ctrl+V, Ctrl+B) win over a
// text field's own claim on those keys, so they always act on pictures.
#pragma once

#include <QObject>

namespace ondulix {

class PictureShortcutFilter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace ondulix
