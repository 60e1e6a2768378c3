// Lets the main menu's shortcuts win over a text field's own claim on the same
// keys (Ctrl+E is "end of line" to a field, Ctrl+C and Ctrl+V its clipboard),
// so that every menu command works whichever control has the focus. Ctrl+Z
// stays the field's (it undoes the typing in the field that has the focus, and
// Undo Load Settings everywhere else), and so do keys that type a character,
// but for the mask brush's keys while the mask is being painted.
#pragma once

#include <QObject>

class QKeyEvent;
class QWidget;

namespace ondulix {

class MenuShortcutFilter : public QObject {
    Q_OBJECT
public:
    // The shortcuts are those of the window's actions.
    explicit MenuShortcutFilter(QWidget* window);
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool IsMenuShortcut(const QKeyEvent* key) const;

private:
    QWidget* window_;
};

}  // namespace ondulix
