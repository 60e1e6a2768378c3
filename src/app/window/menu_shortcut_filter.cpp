#include "app/window/menu_shortcut_filter.h"

#include <QAction>
#include <QKeyEvent>
#include <QWidget>

namespace ondulix {

MenuShortcutFilter::MenuShortcutFilter(QWidget* window) : QObject(window), window_(window) {}

bool MenuShortcutFilter::IsMenuShortcut(const QKeyEvent* key) const {
    if (key->matches(QKeySequence::Undo)) return false;
    // A key that types a character (M, [, ]) is the field's text, except
    // while the mask is being painted: then the brush keys are the brush's
    // wherever the focus is, and never edit a field.
    const bool command = (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;
    const auto* paint = window_->findChild<QAction*>(QStringLiteral("PaintMask1"));
    const bool painting = paint != nullptr && paint->isChecked();
    if (!command && !painting && !key->text().isEmpty() && key->text().front().isPrint()) return false;
    const QKeySequence pressed(key->keyCombination());
    for (const QAction* action : window_->findChildren<QAction*>()) {
        for (const QKeySequence& shortcut : action->shortcuts()) {
            if (shortcut.matches(pressed) == QKeySequence::ExactMatch) return true;
        }
    }
    return false;
}

bool MenuShortcutFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride && IsMenuShortcut(static_cast<QKeyEvent*>(event))) {
        // Not accepting the override hands the key to the shortcut map.
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace ondulix
