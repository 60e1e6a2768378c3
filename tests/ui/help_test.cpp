// Opening the help document: the path it is looked for at, and nothing at all
// when it is not there.
#include "ui/help.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

namespace ondulix::ui {
namespace {

struct OpenerCalls {
    DocumentOpener Opener() {
        return [this](QWidget* owner, const QString& path) {
            owners.push_back(owner);
            paths.push_back(path);
        };
    }
    std::vector<QWidget*> owners;
    QStringList paths;
};

TEST(Help, DocumentLiesInTheHelpFolderBesideTheProgram) {
    EXPECT_EQ(HelpDocumentPath(QStringLiteral("/opt/ondulix/")), QStringLiteral("/opt/ondulix/Help/Ondulix.chm"));
    EXPECT_TRUE(ProgramFolder().endsWith(QLatin1Char('/')));
}

TEST(Help, MissingDocumentDoesNothing) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    OpenerCalls calls;
    OpenHelpDocument(nullptr, folder.path() + QLatin1Char('/'), calls.Opener());
    EXPECT_TRUE(calls.paths.isEmpty());

    // A folder of that name is no document either.
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("Help/Ondulix.chm")));
    OpenHelpDocument(nullptr, folder.path() + QLatin1Char('/'), calls.Opener());
    EXPECT_TRUE(calls.paths.isEmpty());
}

TEST(Help, PresentDocumentIsHandedToTheOpener) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("Help")));
    QFile document(folder.path() + QStringLiteral("/Help/Ondulix.chm"));
    ASSERT_TRUE(document.open(QIODevice::WriteOnly));
    document.close();

    QWidget owner;
    OpenerCalls calls;
    OpenHelpDocument(&owner, folder.path() + QLatin1Char('/'), calls.Opener());
    ASSERT_EQ(calls.paths.size(), 1);
    EXPECT_EQ(calls.paths.front(), folder.path() + QStringLiteral("/Help/Ondulix.chm"));
    EXPECT_EQ(calls.owners.front(), &owner);
}

TEST(Help, OpeningBesideThisTestProgramShowsNothing) {
    // No help document sits beside the test program, so the real opener is
    // never reached and no window appears.
    OpenHelpDocument(nullptr);
    SUCCEED();
}

}  // namespace
}  // namespace ondulix::ui
