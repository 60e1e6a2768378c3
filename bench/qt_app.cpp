#include "qt_app.h"

#include <memory>

#include <QApplication>

namespace ondulix::bench {
namespace {

// QApplication keeps a reference to argc and the argv strings for its life.
int argc = 1;
char name[] = "ondulix_bench";
char* argv[] = {name, nullptr};

std::unique_ptr<QApplication>& Instance() {
    static std::unique_ptr<QApplication> app;
    return app;
}

}  // namespace

QApplication& App() {
    std::unique_ptr<QApplication>& app = Instance();
    if (!app) {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QApplication>(argc, argv);
    }
    return *app;
}

void EndApp() { Instance().reset(); }

}  // namespace ondulix::bench
