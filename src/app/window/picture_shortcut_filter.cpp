#include "app/window/picture_shortcut_filter.h"

#include <QKeyEvent>

namespace ondulix {

bool PictureShortcutFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Paste) ||
            (key->modifiers() == Qt::ControlModifier && key->key() == Qt::Key_B)) {
            // Not accepting the override hands the key to the shortcut map.
            event->ignore();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace ondulix
