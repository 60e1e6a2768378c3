// Help > "Contents": where the help is looked for, and which way it is shown
// on a desktop with or without a CHM viewer, through a desktop of the test's.
#include "ui/help.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QWidget>

namespace ondulix::ui {
namespace {

// A desktop that records what was asked of it and answers as told.
struct FakeDesktop {
    bool chmViewer = false;
    bool opens = true;        // openDocument succeeds
    bool windowShows = true;  // showGuideWindow succeeds
    QStringList calls;        // "open PATH", "window PATH", "message TEXT"
    std::vector<QWidget*> owners;

    HelpDesktop Desktop() {
        HelpDesktop d;
        d.chmViewerRegistered = [this] { return chmViewer; };
        d.openDocument = [this](const QString& path) {
            calls << "open " + path;
            return opens;
        };
        d.showGuideWindow = [this](QWidget* owner, const QString& path) {
            calls << "window " + path;
            owners.push_back(owner);
            return windowShows;
        };
        d.showMessage = [this](QWidget* owner, const QString& text) {
            calls << "message " + text;
            owners.push_back(owner);
        };
        return d;
    }
};

void WriteFile(const QString& path, const QByteArray& bytes = "x") {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A program folder "bin/" in a temporary prefix, with the help where the
// test puts it.
class HelpTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(prefix.isValid()); }
    QString Bin() const { return prefix.path() + "/bin/"; }
    QString BuildHelp() const { return Bin() + "Help/"; }
    QString SharedHelp() const { return prefix.path() + "/share/ondulix/"; }
    QTemporaryDir prefix;
};

TEST_F(HelpTest, LooksBesideTheProgramFirstThenInTheInstalledShareFolder) {
    EXPECT_EQ(HelpFolders(Bin()), (QStringList{BuildHelp(), SharedHelp()}));
    EXPECT_TRUE(ProgramFolder().endsWith(QLatin1Char('/')));

    EXPECT_EQ(FindHelpFolder(Bin()), QString());
    ASSERT_TRUE(QDir().mkpath(BuildHelp() + "Ondulix.chm"));  // a folder is no document
    EXPECT_EQ(FindHelpFolder(Bin()), QString());
    WriteFile(SharedHelp() + "index.html");
    EXPECT_EQ(FindHelpFolder(Bin()), SharedHelp());
    WriteFile(BuildHelp() + "index.html");
    EXPECT_EQ(FindHelpFolder(Bin()), BuildHelp());
    EXPECT_EQ(HelpDocumentPath(BuildHelp()), BuildHelp() + "Ondulix.chm");
    EXPECT_EQ(HelpGuidePath(BuildHelp()), BuildHelp() + "index.html");
}

TEST_F(HelpTest, EachDesktopGetsTheFirstWayThatWorks) {
    WriteFile(SharedHelp() + "Ondulix.chm");
    WriteFile(SharedHelp() + "index.html");
    const QString chm = SharedHelp() + "Ondulix.chm";
    const QString guide = SharedHelp() + "index.html";
    struct Case {
        const char* desktop;
        bool chmViewer, opens, windowShows;
        QStringList calls;
    };
    const Case cases[] = {
        {"a CHM viewer: the .chm is handed on", true, true, true, {"open " + chm}},
        {"no CHM viewer: the program's help window", false, true, true, {"window " + guide}},
        {"the viewer fails: the help window", true, false, true, {"open " + chm, "window " + guide}},
        {"no help window: the browser", false, true, false, {"window " + guide, "open " + guide}},
        {"nothing opens: a message naming the guide",
         true,
         false,
         false,
         {"open " + chm, "window " + guide, "open " + guide,
          "message The help could not be opened. The guide is " + guide}},
    };
    QWidget owner;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.desktop);
        FakeDesktop fake{c.chmViewer, c.opens, c.windowShows, {}, {}};
        OpenHelpDocument(&owner, Bin(), fake.Desktop());
        EXPECT_EQ(fake.calls, c.calls);
        for (QWidget* o : fake.owners) EXPECT_EQ(o, &owner);
    }
}

TEST_F(HelpTest, OnlyOneFormOfTheGuideIsEnough) {
    // The .chm alone, and no viewer: nothing to show, so the message names it.
    WriteFile(BuildHelp() + "Ondulix.chm");
    FakeDesktop fake;
    OpenHelpDocument(nullptr, Bin(), fake.Desktop());
    EXPECT_EQ(fake.calls,
              QStringList{"message The help could not be opened. The guide is " + BuildHelp() + "Ondulix.chm"});

    // The HTML guide alone, with a CHM viewer: the help window.
    QFile::remove(BuildHelp() + "Ondulix.chm");
    WriteFile(BuildHelp() + "index.html");
    FakeDesktop withViewer{true, true, true, {}, {}};
    OpenHelpDocument(nullptr, Bin(), withViewer.Desktop());
    EXPECT_EQ(withViewer.calls, QStringList{"window " + BuildHelp() + "index.html"});
}

TEST_F(HelpTest, MissingHelpSaysWhereItBelongs) {
    FakeDesktop fake{true, true, true, {}, {}};
    OpenHelpDocument(nullptr, Bin(), fake.Desktop());
    ASSERT_EQ(fake.calls.size(), 1);
    EXPECT_EQ(fake.calls[0], "message The help was not found. Its files (index.html, Ondulix.chm) belong in " +
                                 BuildHelp() + " or in " + SharedHelp() + ".");
}

TEST_F(HelpTest, HelpWindowShowsTheGuideAndIsReused) {
    WriteFile(BuildHelp() + "index.html",
              "<html><head><title>Guide</title></head><body><h1>Ondulix guide</h1>"
              "<p><a href=\"other.html\">More</a></p></body></html>");
    WriteFile(BuildHelp() + "other.html", "<html><body><h1>Another page</h1></body></html>");
    QWidget owner;
    ASSERT_TRUE(ShowHelpWindow(&owner, BuildHelp() + "index.html"));
    auto* window = owner.findChild<QWidget*>(QStringLiteral("HelpWindow"));
    ASSERT_NE(window, nullptr);
    auto* browser = window->findChild<QTextBrowser*>(QStringLiteral("HelpBrowser"));
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(window->isWindow());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(browser->toPlainText().contains("Ondulix guide"));

    // Back returns from a followed link, and Contents goes to the first page.
    auto* back = window->findChild<QPushButton*>(QStringLiteral("HelpBack"));
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->isEnabled());
    browser->setSource(QUrl(QStringLiteral("other.html")));
    EXPECT_TRUE(browser->toPlainText().contains("Another page"));
    ASSERT_TRUE(back->isEnabled());
    back->click();
    EXPECT_TRUE(browser->toPlainText().contains("Ondulix guide"));
    browser->setSource(QUrl(QStringLiteral("other.html")));
    window->findChild<QPushButton*>(QStringLiteral("HelpContents"))->click();
    EXPECT_TRUE(browser->toPlainText().contains("Ondulix guide"));

    window->close();
    ASSERT_TRUE(ShowHelpWindow(&owner, BuildHelp() + "index.html"));
    EXPECT_EQ(owner.findChildren<QTextBrowser*>().size(), 1);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(back->isEnabled());  // each opening starts a new history

    // Esc and Ctrl+W close it, whichever control has the focus.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        ASSERT_TRUE(ShowHelpWindow(&owner, BuildHelp() + "index.html"));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        browser->setFocus();
        QTest::keyClick(browser, static_cast<Qt::Key>(key[0].key()), key[0].keyboardModifiers());
        EXPECT_FALSE(window->isVisible()) << key.toString().toStdString();
    }

    // A page that cannot be read is reported, so the browser can be tried.
    EXPECT_FALSE(ShowHelpWindow(&owner, BuildHelp() + "missing.html"));
}

TEST_F(HelpTest, ChmViewerIsAskedOfXdgMime) {
    // A stand-in xdg-mime first on the PATH answers for the .chm types.
    const QString tools = prefix.path() + "/tools";
    const QString script = tools + "/xdg-mime";
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", tools.toLocal8Bit() + ":" + oldPath);
    const auto answer = [&](const QByteArray& body) {
        WriteFile(script, "#!/bin/sh\n" + body);
        QFile(script).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    };
    answer("[ \"$1 $2\" = \"query default\" ] && [ \"$3\" = application/x-chm ] && echo xchm.desktop\nexit 0\n");
    EXPECT_TRUE(ChmViewerRegistered());
    answer("exit 0\n");  // registered for neither type: an empty answer
    EXPECT_FALSE(ChmViewerRegistered());
    answer("echo kchmviewer.desktop; exit 1\n");  // a failing query is no answer
    EXPECT_FALSE(ChmViewerRegistered());
    qputenv("PATH", oldPath);
}

}  // namespace
}  // namespace ondulix::ui
