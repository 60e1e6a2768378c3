#include "app/window/error_box.h"

#include <QMessageBox>
#include <utility>

namespace ondulix {
namespace {
BoxShower& ErrorShower() {
    static BoxShower shower;
    return shower;
}
BoxShower& NoticeShower() {
    static BoxShower shower;
    return shower;
}
}  // namespace

QString WithPeriod(const QString& message) {
    if (!message.isEmpty() && message.back() > QChar('.')) return message + QChar('.');
    return message;
}

void ShowErrorBox(QWidget* parent, const QString& message) {
    const QString text = WithPeriod(message);
    if (ErrorShower()) return ErrorShower()(parent, text);
    QMessageBox::critical(parent, QStringLiteral("Ondulix"), text, QMessageBox::Ok);
}

void ShowNoticeBox(QWidget* parent, const QString& message) {
    if (NoticeShower()) return NoticeShower()(parent, message);
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Ondulix"), message, QMessageBox::Ok, parent);
    box.exec();
}

BoxShower SetErrorBoxShower(BoxShower shower) { return std::exchange(ErrorShower(), std::move(shower)); }
BoxShower SetNoticeBoxShower(BoxShower shower) { return std::exchange(NoticeShower(), std::move(shower)); }

}  // namespace ondulix
