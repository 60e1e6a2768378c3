// The window's own cost of showing one frame: the frame drawn into the Viewer's
// picture and the Viewer repainted at once, as the preview loop does on every
// tick, on Qt's offscreen platform.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>

#include <benchmark/benchmark.h>

#include "app/window/image_control.h"
#include "app/window/main_window.h"
#include "app/window/window_timer.h"
#include "app/window/qt_pictures.h"
#include "bench_picture.h"
#include "qt_app.h"

namespace ondulix::bench {
namespace {

void BM_ShowFrame(benchmark::State& state) {
    App();
    const FastDIB frame = BenchPicture(Width(state), Height(state));
    ImageControl view(ImageControl::Mode::AutoSize);
    view.SetPicture(ToImage(frame));
    view.show();
    QApplication::processEvents();
    for (auto _ : state) {
        frame.DrawTo(SurfaceOf(view.Picture()), 0, 0);
        view.repaint();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(frame.SizeBytes()));
}
// Real time: painting may wait on more than this thread's work.
BENCHMARK(BM_ShowFrame)->Args({1920, 1080})->UseRealTime()->Unit(benchmark::kMillisecond);

// The preview as a user runs it: a 1920 x 1080 picture in the Viewer, every
// effect ticked, an interval of 1 ms, the window's own timer driving the
// frames for two seconds. Reports the frames shown per second.
void BM_Preview(benchmark::State& state) {
    App();
    TfMain window;
    window.show();
    window.ViewerPictureArrived(ToImage(BenchPicture(Width(state), Height(state))));
    window.BufferPictureArrived(ToImage(BenchPicture(640, 480)));
    for (const EffectSpec& e : kEffects) window.session().Controls().SetBoxChecked(e.box, true);
    window.session().Controls().SetBoxChecked(BoxId::cbReflect, false);
    window.session().Controls().SetFieldText(FieldId::fxInterval, "1");
    for (auto _ : state) {
        window.bAnimateClick();
        QElapsedTimer clock;
        // The window's own event loop, which sleeps while it has nothing to do.
        QEventLoop loop;
        QTimer::singleShot(2000, &loop, &QEventLoop::quit);
        clock.start();
        loop.exec();
        window.bStopAnimateClick();
        state.counters["frames_per_second"] =
            static_cast<double>(window.session().FramesDrawn()) * 1000.0 / static_cast<double>(clock.elapsed());
    }
}
BENCHMARK(BM_Preview)->Args({1920, 1080})->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// How long the window's thread is kept from the user while a preview runs:
// a 3840 x 2160 picture with the effects ticked at start-up, an interval of
// 1 ms, and a probe timer asking for the thread every millisecond for three
// seconds. Reports the longest gap between two of the probe's turns (a menu,
// a brush stroke or a key waits that long at worst) and the frames shown.
void BM_PreviewStall(benchmark::State& state) {
    App();
    TfMain window;
    window.show();
    window.ViewerPictureArrived(ToImage(BenchPicture(Width(state), Height(state))));
    window.session().Controls().SetFieldText(FieldId::fxInterval, "1");
    for (auto _ : state) {
        window.bAnimateClick();
        QElapsedTimer clock, sinceLast;
        qint64 longest = 0;
        QTimer probe;
        probe.setTimerType(Qt::PreciseTimer);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            longest = std::max(longest, sinceLast.nsecsElapsed());
            sinceLast.restart();
        });
        QEventLoop loop;
        QTimer::singleShot(3000, &loop, &QEventLoop::quit);
        clock.start();
        sinceLast.start();
        probe.start(1);
        loop.exec();
        probe.stop();
        window.bStopAnimateClick();
        state.counters["longest_stall_ms"] = static_cast<double>(longest) / 1e6;
        state.counters["frames_per_second"] =
            static_cast<double>(window.session().FramesDrawn()) * 1000.0 / static_cast<double>(clock.elapsed());
    }
}
BENCHMARK(BM_PreviewStall)->Args({3840, 2160})->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ondulix::bench
