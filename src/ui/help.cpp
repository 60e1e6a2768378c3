#include "ui/help.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace ondulix::ui {

QString HelpDocumentPath(const QString& programFolder) { return programFolder + QStringLiteral("Help/Ondulix.chm"); }

QString ProgramFolder() { return QCoreApplication::applicationDirPath() + QLatin1Char('/'); }

void OpenHelpDocument(QWidget* owner) {
    OpenHelpDocument(owner, ProgramFolder(), [](QWidget*, const QString& path) {
        // The desktop's answer is not examined: without a viewer nothing opens.
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    });
}

void OpenHelpDocument(QWidget* owner, const QString& programFolder, const DocumentOpener& opener) {
    const QString path = HelpDocumentPath(programFolder);
    // Checked first so that a missing document never brings up a desktop error.
    if (!QFileInfo(path).isFile()) return;
    opener(owner, path);
}

}  // namespace ondulix::ui
