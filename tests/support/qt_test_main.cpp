// The GoogleTest main of every test program that builds widgets, with the
// QApplication they need. The tests run without a display: on the offscreen
// platform unless QT_QPA_PLATFORM names another, also when the test list is
// read at build time.
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
