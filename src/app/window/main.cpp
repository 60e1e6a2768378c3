#include <QApplication>

#include "app/window/main_window.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ondulix"));
    ondulix::TfMain fMain;
    fMain.show();
    return QApplication::exec();
}
