/*
 * Finds the help on disk and opens it by the first way that works. OpenHelpDocument takes a folder
 * from FindHelpFolder, then tries the compiled document, the guide in the help window and the
 * guide through the desktop, and ends in a message when these fail. Each attempt reports success
 * as a bool, and that result alone decides whether the next one runs. What touches the desktop
 * goes through the HelpDesktop functions, which SystemHelpDesktop fills with the real ones, while
 * the search for the folder reads the disk directly.
 */
#include "ui/help.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QUrl>

namespace ondulix::ui {
namespace {

const QString kDocumentName = QStringLiteral("Ondulix.chm");
const QString kGuideName = QStringLiteral("index.html");

// False for a missing path and also for a folder that happens to bear the name.
bool IsFile(const QString& path) { return QFileInfo(path).isFile(); }

}  // namespace

QString ProgramFolder() { return QCoreApplication::applicationDirPath() + QLatin1Char('/'); }

// The parts are simply joined, so programFolder must end in a separator. From "/usr/bin/" this
// gives "/usr/bin/Help/" and "/usr/share/ondulix/"; cleanPath resolves the ".." and leaves no
// separator at the end, so one is added. OpenHelpDocument indexes the first two entries for its
// message.
QStringList HelpFolders(const QString& programFolder) {
    return {programFolder + QStringLiteral("Help/"),
            QDir::cleanPath(programFolder + QStringLiteral("../share/ondulix")) + QLatin1Char('/')};
}

// Either file is enough, so an earlier folder with only the .chm wins over a later one that holds
// both.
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
        // False means a timeout or an xdg-mime that could not be started; either way the next type
        // is still asked. The wait blocks the caller, up to 5 seconds for each type.
        if (!query.waitForFinished(5000)) {
            query.kill();
            // Lets the killed process end before query is destroyed at the end of this pass.
            query.waitForFinished();
            continue;
        }
        // An answer that is blank after trimming means no default program, even when the exit code
        // is 0.
        if (query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0 &&
            !query.readAllStandardOutput().trimmed().isEmpty())
            return true;
    }
    return false;
#endif
}

bool ShowHelpWindow(QWidget* owner, const QString& guidePath) {
    // One help window per owner, kept (hidden) when closed and shown again:
    // the guide with Back, Forward and Contents above it, as a help viewer has.
    auto* window = owner != nullptr ? owner->findChild<QWidget*>(QStringLiteral("HelpWindow")) : nullptr;
    QTextBrowser* browser =
        window != nullptr ? window->findChild<QTextBrowser*>(QStringLiteral("HelpBrowser")) : nullptr;
    if (browser == nullptr) {
        // Qt::Window makes it a top-level window although it is a child of the owner, which
        // therefore finds it again by object name and deletes it in the end.
        window = new QWidget(owner, Qt::Window);
        window->setObjectName(QStringLiteral("HelpWindow"));
        window->setWindowTitle(QStringLiteral("Ondulix Help"));
        window->resize(760, 600);
        // Without an owner no later call could find the window again, so closing must free it.
        if (owner == nullptr) window->setAttribute(Qt::WA_DeleteOnClose);
        browser = new QTextBrowser(window);
        browser->setObjectName(QStringLiteral("HelpBrowser"));
        browser->setOpenExternalLinks(true);
        const auto button = [window](const char* name, const QString& caption, const QKeySequence& key) {
            auto* b = new QPushButton(caption, window);
            b->setObjectName(QLatin1String(name));
            b->setAutoDefault(false);
            b->setShortcut(key);
            return b;
        };
        QPushButton* back = button("HelpBack", QStringLiteral("< &Back"), QKeySequence::Back);
        QPushButton* forward = button("HelpForward", QStringLiteral("&Forward >"), QKeySequence::Forward);
        QPushButton* home = button("HelpContents", QStringLiteral("&Contents"), QKeySequence());
        // A new browser has no history; from here on the two signals connected below switch the
        // buttons.
        back->setEnabled(false);
        forward->setEnabled(false);
        QObject::connect(back, &QPushButton::clicked, browser, &QTextBrowser::backward);
        QObject::connect(forward, &QPushButton::clicked, browser, &QTextBrowser::forward);
        QObject::connect(home, &QPushButton::clicked, browser, &QTextBrowser::home);
        QObject::connect(browser, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
        QObject::connect(browser, &QTextBrowser::forwardAvailable, forward, &QPushButton::setEnabled);
        // Esc, Ctrl+W and the platform's Close close it, as they close a help
        // viewer; it is kept and shown again by the next Contents.
        for (const QKeySequence& key :
             {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(QKeySequence::Close)}) {
            auto* close = new QShortcut(key, window);
            close->setContext(Qt::WindowShortcut);
            QObject::connect(close, &QShortcut::activated, window, &QWidget::close);
        }
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(back);
        buttons->addWidget(forward);
        buttons->addWidget(home);
        buttons->addStretch();
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(4, 4, 4, 4);
        layout->addLayout(buttons);
        layout->addWidget(browser);
    }
    // An empty document is taken below as a failed load, so the text of an earlier showing must be
    // gone first.
    browser->clear();
    browser->clearHistory();
    // Made absolute because a relative programFolder would otherwise give a relative URL.
    browser->setSource(QUrl::fromLocalFile(QFileInfo(guidePath).absoluteFilePath()));
    if (browser->document()->isEmpty()) {
        // An owned window stays as a hidden or visible child and is reused by the next call; one
        // without an owner would leak here.
        if (owner == nullptr) delete window;
        return false;
    }
    window->show();
    // show() does nothing for a window that is already visible, perhaps behind others, so it is
    // also raised and activated.
    window->raise();
    window->activateWindow();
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

// Each way is tried only if its file exists. With index.html alone, the first test stops at IsFile
// and xdg-mime is never run; the guide then goes to the help window, and to the desktop only if
// that returns false.
void OpenHelpDocument(QWidget* owner, const QString& programFolder, const HelpDesktop& desktop) {
    const QString folder = FindHelpFolder(programFolder);
    if (folder.isEmpty()) {
        const QStringList places = HelpFolders(programFolder);
        // One arg() call with all four texts replaces the markers together, so a "%1" inside a
        // path is left as it is.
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
    // FindHelpFolder saw at least one of the two files, so without the guide the path shown is
    // that of the .chm.
    const QString where = QDir::toNativeSeparators(IsFile(guide) ? guide : document);
    desktop.showMessage(owner, QStringLiteral("The help could not be opened. The guide is %1").arg(where));
}

}  // namespace ondulix::ui
