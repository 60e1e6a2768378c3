// The GoogleTest main of every test program that builds widgets, with the
// QApplication they need. The tests run without a display: on the offscreen
// platform unless QT_QPA_PLATFORM names another, also when the test list is
// read at build time. What the window remembers across runs goes to a
// temporary folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // What the window remembers across runs (QSettings) goes to a folder of
    // this run's own, never to the user's configuration.
    QTemporaryDir config;
    if (config.isValid()) qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
