/*
 * Aligns the text right and centres it vertically; the rest is QLineEdit's.
 */
#include "app/window/number_edit.h"

namespace ondulix {

NumberEdit::NumberEdit(QWidget* parent) : QLineEdit(parent) { setAlignment(Qt::AlignRight | Qt::AlignVCenter); }

}  // namespace ondulix
