/*
 * Keeps a spin box's line edit in step with a model that holds both text and value. Typing,
 * stepping and setters all change the model first, then pass through Report, which refreshes the
 * line edit before emitting signals, so slots see settled state.
 */
#include "app/window/flat_spin_edit.h"

#include <QLineEdit>

namespace ondulix {

FlatSpinEdit::FlatSpinEdit(int minimum, int maximum, int value, QWidget* parent)
    : QAbstractSpinBox(parent), model_(minimum, maximum, value), minimum_(minimum), maximum_(maximum) {
    setFrame(false);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setKeyboardTracking(true);
    Show();
    // textEdited fires for user edits only, so the rewrite in Show does not re-enter setText.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString& typed) { setText(typed); });
}

QString FlatSpinEdit::text() const { return QString::fromStdString(model_.Text()); }

void FlatSpinEdit::Show() {
    const QString shown = text();
    // Rewriting equal text would still move the cursor to the end and clear the undo history.
    if (lineEdit()->text() != shown) {
        showing_ = true;
        lineEdit()->setText(shown);
        showing_ = false;
    }
}

void FlatSpinEdit::setValue(int value) {
    const std::string before = model_.Text();
    const bool changed = model_.SetValue(value);
    Report(changed, before);
}

void FlatSpinEdit::setText(const QString& text) {
    const std::string before = model_.Text();
    const bool changed = model_.SetText(text.toStdString());
    Report(changed, before);
}

void FlatSpinEdit::Report(bool valueChanged, const std::string& textBefore) {
    Show();
    // Text can change while the value stays, so each is compared separately.
    if (model_.Text() != textBefore) emit textChanged(text());
    if (valueChanged) emit this->valueChanged(model_.Value());
}

void FlatSpinEdit::stepBy(int steps) { setValue(model_.Value() + steps); }

// Every text is let through; the model decides at once what it means.
QValidator::State FlatSpinEdit::validate(QString&, int&) const { return QValidator::Acceptable; }

void FlatSpinEdit::fixup(QString&) const {}

QAbstractSpinBox::StepEnabled FlatSpinEdit::stepEnabled() const {
    StepEnabled e = StepNone;
    // With a range of 1 to 10, a value of 10 offers only down.
    if (model_.Value() < maximum_) e |= StepUpEnabled;
    if (model_.Value() > minimum_) e |= StepDownEnabled;
    return e;
}

}  // namespace ondulix
