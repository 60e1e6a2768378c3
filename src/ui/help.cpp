#include "ui/help.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QTextBrowser>
#include <QUrl>

namespace ondulix::ui {
namespace {

const QString kDocumentName = QStringLiteral("Ondulix.chm");
const QString kGuideName = QStringLiteral("index.html");

bool IsFile(const QString& path) { return QFileInfo(path).isFile(); }

}  // namespace

QString ProgramFolder() { return QCoreApplication::applicationDirPath() + QLatin1Char('/'); }

QStringList HelpFolders(const QString& programFolder) {
    return {programFolder + QStringLiteral("Help/"),
            QDir::cleanPath(programFolder + QStringLiteral("../share/ondulix")) + QLatin1Char('/')};
}

QString FindHelpFolder(const QString& programFolder) {
    for (const QString& folder : HelpFolders(programFolder))
        if (IsFile(HelpDocumentPath(folder)) || IsFile(HelpGuidePath(folder))) return folder;
    return {};
}

QString HelpDocumentPath(const QString& helpFolder) { return helpFolder + kDocumentName; }
QString HelpGuidePath(const QString& helpFolder) { return helpFolder + kGuideName; }

bool ChmViewerRegistered() {
#ifdef Q_OS_WIN
    return true;
#else
    // Desktops register CHM viewers under either name of the type.
    for (const QString& type : {QStringLiteral("application/vnd.ms-htmlhelp"), QStringLiteral("application/x-chm")}) {
        QProcess query;
        query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), type});
        if (!query.waitForFinished(5000)) {
            query.kill();
            query.waitForFinished();
            continue;
        }
        if (query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0 &&
            !query.readAllStandardOutput().trimmed().isEmpty())
            return true;
    }
    return false;
#endif
}

bool ShowHelpWindow(QWidget* owner, const QString& guidePath) {
    // One help window per owner, kept (hidden) when closed and shown again.
    auto* browser = owner != nullptr ? owner->findChild<QTextBrowser*>(QStringLiteral("HelpWindow")) : nullptr;
    if (browser == nullptr) {
        browser = new QTextBrowser(owner);
        browser->setObjectName(QStringLiteral("HelpWindow"));
        browser->setWindowFlag(Qt::Window);
        browser->setWindowTitle(QStringLiteral("Ondulix Help"));
        browser->setOpenExternalLinks(true);
        browser->resize(760, 600);
        if (owner == nullptr) browser->setAttribute(Qt::WA_DeleteOnClose);
    }
    browser->clear();
    browser->setSource(QUrl::fromLocalFile(QFileInfo(guidePath).absoluteFilePath()));
    if (browser->document()->isEmpty()) {
        if (owner == nullptr) delete browser;
        return false;
    }
    browser->show();
    browser->raise();
    browser->activateWindow();
    return true;
}

HelpDesktop SystemHelpDesktop() {
    HelpDesktop desktop;
    desktop.chmViewerRegistered = &ChmViewerRegistered;
    desktop.openDocument = [](const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    desktop.showGuideWindow = &ShowHelpWindow;
    desktop.showMessage = [](QWidget* owner, const QString& text) {
        QMessageBox::information(owner, QStringLiteral("Ondulix"), text, QMessageBox::Ok);
    };
    return desktop;
}

void OpenHelpDocument(QWidget* owner) { OpenHelpDocument(owner, ProgramFolder(), SystemHelpDesktop()); }

void OpenHelpDocument(QWidget* owner, const QString& programFolder, const HelpDesktop& desktop) {
    const QString folder = FindHelpFolder(programFolder);
    if (folder.isEmpty()) {
        const QStringList places = HelpFolders(programFolder);
        desktop.showMessage(owner, QStringLiteral("The help was not found. Its files (%1, %2) belong in %3 or in %4.")
                                       .arg(kGuideName, kDocumentName, QDir::toNativeSeparators(places[0]),
                                            QDir::toNativeSeparators(places[1])));
        return;
    }
    const QString document = HelpDocumentPath(folder);
    const QString guide = HelpGuidePath(folder);
    // The compiled help only where the desktop has a viewer for it: handed
    // to a desktop without one, it would open nothing and say nothing.
    if (IsFile(document) && desktop.chmViewerRegistered() && desktop.openDocument(document)) return;
    if (IsFile(guide) && (desktop.showGuideWindow(owner, guide) || desktop.openDocument(guide))) return;
    const QString where = QDir::toNativeSeparators(IsFile(guide) ? guide : document);
    desktop.showMessage(owner, QStringLiteral("The help could not be opened. The guide is %1").arg(where));
}

}  // namespace ondulix::ui
