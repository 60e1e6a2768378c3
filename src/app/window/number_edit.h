// A right-aligned single-line field for whole numbers.
#pragma once

#include <QLineEdit>

namespace ondulix {

class NumberEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit NumberEdit(QWidget* parent = nullptr);
};

}  // namespace ondulix
