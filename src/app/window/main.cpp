#include <QApplication>
#include <QScreen>

#include "app/engine/allocator.h"
#include "app/window/main_window.h"

int main(int argc, char** argv) {
    ondulix::KeepFrameSizedBlocksInTheHeap();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ondulix"));
    ondulix::TfMain fMain;
    // The main window starts centred on the screen.
    if (const QScreen* screen = fMain.screen()) {
        const QRect area = screen->availableGeometry();
        fMain.move(area.center() - QPoint(fMain.frameGeometry().width() / 2, fMain.frameGeometry().height() / 2));
    }
    fMain.show();
    return QApplication::exec();
}
