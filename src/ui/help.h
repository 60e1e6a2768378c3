// The help document: "Help/Ondulix.chm" in the program's folder, handed to the
// desktop to open with whatever viewer it has for it.
#pragma once

#include <functional>

#include <QString>

class QWidget;

namespace ondulix::ui {

// Opens a document for the user; whether it worked is not reported.
using DocumentOpener = std::function<void(QWidget* owner, const QString& path)>;

// The document's path: the program's folder with its trailing separator,
// followed by "Help/Ondulix.chm".
QString HelpDocumentPath(const QString& programFolder);

// The folder that holds the running program, ending in a separator.
QString ProgramFolder();

// Help > "Contents". A missing document, or a desktop that cannot open it,
// shows nothing and changes nothing.
void OpenHelpDocument(QWidget* owner);
void OpenHelpDocument(QWidget* owner, const QString& programFolder, const DocumentOpener& opener);

}  // namespace ondulix::ui
