// A flat spin edit for a whole number in a range, with the text rules of
// SpinEditModel: a typed whole number is clamped and rewritten at once, other
// text leaves the last value, an empty text stays empty. valueChanged fires
// only when the value really changes, whatever changed it.
#pragma once

#include <QAbstractSpinBox>

#include "app/engine/spin_edit_model.h"

namespace ondulix {

class FlatSpinEdit : public QAbstractSpinBox {
    Q_OBJECT
public:
    FlatSpinEdit(int minimum, int maximum, int value, QWidget* parent = nullptr);

    int value() const { return model_.Value(); }
    QString text() const;
    void setValue(int value);
    void setText(const QString& text);

    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

signals:
    void valueChanged(int value);
    // The text the spin edit holds changed (with its value or alone).
    void textChanged(const QString& text);

protected:
    StepEnabled stepEnabled() const override;

private:
    void Show();
    void Report(bool valueChanged, const std::string& textBefore);
    SpinEditModel model_;
    int minimum_, maximum_;
    bool showing_ = false;
};

}  // namespace ondulix
