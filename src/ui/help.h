// The help: the compiled guide Ondulix.chm and the same guide as HTML pages
// (index.html and the pages it links to), in one folder found from the
// program's own place.
//
// Help > "Contents" hands the .chm to the desktop where a program is
// registered for it (the usual case on Windows). Elsewhere, the common case on
// Linux, it shows the HTML guide in the program's own help window, or else in
// the browser; when none of that can be shown, a message box says where the
// guide is. It never fails silently.
#pragma once

#include <functional>

#include <QString>
#include <QStringList>

class QWidget;

namespace ondulix::ui {

// The folder that holds the running program, ending in a separator.
QString ProgramFolder();

// The folders the help is looked for in, in this order, each ending in a
// separator: "Help/" beside the program (the build tree, and a program
// unpacked anywhere), then "../share/ondulix/" from it (an installed program).
QStringList HelpFolders(const QString& programFolder);

// The first of HelpFolders that holds the guide (Ondulix.chm or index.html);
// empty when none does.
QString FindHelpFolder(const QString& programFolder);

// The compiled document and the HTML guide's first page in a help folder.
QString HelpDocumentPath(const QString& helpFolder);
QString HelpGuidePath(const QString& helpFolder);

// What the help needs from the desktop. Tests give their own.
struct HelpDesktop {
    // Whether a program is registered to open .chm documents.
    std::function<bool()> chmViewerRegistered;
    // Hands a file to the desktop's program for it; false when that failed.
    std::function<bool(const QString& path)> openDocument;
    // Shows the HTML guide in the program's own help window; false when the
    // page could not be read.
    std::function<bool(QWidget* owner, const QString& guidePath)> showGuideWindow;
    // Tells the user something, in a message box.
    std::function<void(QWidget* owner, const QString& text)> showMessage;
};

// The real desktop: xdg-mime (Linux) for the .chm viewer, QDesktopServices,
// the help window below and a message box.
HelpDesktop SystemHelpDesktop();

// Asks the desktop whether a program is registered for .chm documents; runs
// "xdg-mime query default" for the .chm types. Always true on Windows, where
// the shell opens compiled help itself.
bool ChmViewerRegistered();

// Shows (or raises) the program's help window with the page, owned by the
// owner; false when the page cannot be read.
bool ShowHelpWindow(QWidget* owner, const QString& guidePath);

// Help > "Contents".
void OpenHelpDocument(QWidget* owner);
void OpenHelpDocument(QWidget* owner, const QString& programFolder, const HelpDesktop& desktop);

}  // namespace ondulix::ui
