// A main window under test: error and notice boxes are recorded instead of
// shown, and file dialogs answer with a name the test chooses.
#pragma once

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFileDialog>
#include <QStringList>
#include <memory>

#include "app/window/error_box.h"
#include "app/window/main_window.h"
#include "app/window/window_timer.h"

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace ondulix::testing {

// One tick of the preview's timer, and the frame it asked for painted as the
// event loop would paint it once the worker has made it.
inline void TickFrame(TfMain& window) {
    window.Timer1Timer();
    window.WaitForFrame();
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetErrorBoxShower([this](QWidget*, const QString& text) { errors << text; });
        SetNoticeBoxShower([this](QWidget*, const QString& text) { notices << text; });
        ForgetRememberedExport();  // each test starts as a first run
        window = std::make_unique<TfMain>();
        window->runFileDialog = [this](QFileDialog&) { return nextFileName; };
    }
    void TearDown() override {
        window.reset();
        SetErrorBoxShower(nullptr);
        SetNoticeBoxShower(nullptr);
    }

    void TickOnly(std::initializer_list<BoxId> boxes) {
        for (int e = 1; e <= kEffectCount; ++e) window->Box(Info(static_cast<Effect>(e)).box)->setChecked(false);
        for (BoxId b : boxes) window->Box(b)->setChecked(true);
    }
    bool Running() const { return window->Timer1->Enabled(); }

    std::unique_ptr<TfMain> window;
    QStringList errors;
    QStringList notices;
    QString nextFileName;
};

}  // namespace ondulix::testing
