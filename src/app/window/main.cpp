#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "app/engine/allocator.h"
#include "app/window/main_window.h"
#include "app/window/termination.h"
#include "ondulix_version.h"
#include "ui/help.h"

namespace {

const char* const kUsage =
    "Usage: ondulix [FILE]\n"
    "Animates a still picture with a chain of pixel-displacement effects.\n"
    "\n"
    "  FILE        a picture (PNG, JPEG or BMP) to open into the Viewer, a settings\n"
    "              file (.onx) to load, or a project (.ondulix) to open, as the File\n"
    "              menu's commands do\n"
    "  --version   the version\n"
    "  --help      this text and where the help is\n";

// --version and --help answer without a display; Qt's own options (such as
// -platform) are left to QApplication. Returns the exit status, or -1 to go on.
int AnswerInfoOptions(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("ondulix %s\n", ondulix::kVersion);
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            const QCoreApplication app(argc, argv);
            const QString folder = ondulix::ui::FindHelpFolder(ondulix::ui::ProgramFolder());
            std::printf("%s\nHelp: %s\n", kUsage,
                        folder.isEmpty() ? "not found beside the program"
                                         : QDir::toNativeSeparators(folder).toLocal8Bit().constData());
            return 0;
        }
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (const int status = AnswerInfoOptions(argc, argv); status >= 0) return status;
    ondulix::KeepFrameSizedBlocksInTheHeap();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ondulix"));
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.ondulix.Ondulix"));
    // What QApplication left: at most one file to open.
    QStringList files = QApplication::arguments().mid(1);
    const bool optionsEnded = !files.isEmpty() && files.front() == QStringLiteral("--");
    if (optionsEnded) files.removeFirst();
    if (files.size() > 1 || (!optionsEnded && !files.isEmpty() && files.front().startsWith(QLatin1Char('-')))) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    ondulix::TfMain fMain;
    ondulix::EndOnTerminationSignals(&fMain);
    // The main window starts centred on the screen. On a small screen or at a
    // large scale factor it takes the screen, less the window manager's frame,
    // and scrolls its controls.
    if (const QScreen* screen = fMain.screen()) {
        const QRect area = screen->availableGeometry();
        fMain.resize(fMain.size().boundedTo(area.size() - QSize(12, 48)));
        fMain.move(area.center() - QPoint(fMain.frameGeometry().width() / 2, fMain.frameGeometry().height() / 2));
    }
    fMain.show();
    // Opened once the window is up, so that an error box has it to stand on.
    if (!files.isEmpty()) QTimer::singleShot(0, &fMain, [&fMain, file = files.front()] { fMain.OpenFile(file); });
    return QApplication::exec();
}
